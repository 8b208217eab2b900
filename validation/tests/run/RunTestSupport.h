#pragma once
#include <functional>
#include <memory>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QStringList>

#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "services/CDBProxy.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvcontrols/KVGraph.h"
#include "validation/PnlResults.h"
#include "validation/ValidTBMain.h"
#include "validation/tests/ValidTestSupport.h"


// Notes every text the status panel is given.
class CStatusRecorder : public IStatusSink {
 public:
  void ShowPanelText(int32_t, const QString& pText) override { Texts.append(pText); }
  QStringList Texts;
};

// A validation run from the window on the simulated instrument, and what
// it leaves behind: rows, commands, events, the log file and the records.
class ValidRunTest : public ValidWindowTest {
 protected:
  void SetUp() override {
    ValidWindowTest::SetUp();
    SetRecordEvents(QStringLiteral("True"));
  }
  void TearDown() override {
    CAppServices::BindStatusPanel(static_cast<IStatusSink*>(nullptr), 0);
    if (mStopTimer) CAppClock::Instance().Cancel(mStopTimer);
    CAppServices::SetAbortRequested(false);
    CDataServices::SetStopRequested(false);
    ValidWindowTest::TearDown();
  }

  // The window, and the commands of its start-up forgotten.
  frmMain& Window() {
    frmMain& window = StartWindow();
    TakeCommands();
    return window;
  }
  // Closes the program, so that a table's next case starts afresh.
  void EndProgram() {
    EXPECT_TRUE(mWindow->close());
    mWindow.reset();
  }
  // A whole run with the sample prompt answered Start.
  void Run() {
    AnswerDialog<frmAddSample>([](frmAddSample& pDialog) { pDialog.OnStart(); });
    mWindow->RunValidation();
  }
  // pAct runs once, from inside a wait of the run, as soon as pWhen holds
  // (looked at every 0.5 s of clock time).
  void ActWhen(std::function<bool()> pWhen, std::function<void()> pAct) {
    auto check = std::make_shared<std::function<void()>>();
    *check = [this, pWhen, pAct, check]() {
      if (pWhen()) {
        mStopTimer = 0;
        pAct();
      } else {
        mStopTimer = CAppClock::Instance().Schedule(500, *check);
      }
    };
    mStopTimer = CAppClock::Instance().Schedule(500, *check);
  }
  // The points the run has read into a result curve (1..4) so far.
  int Points(int pCurve) const { return mWindow->ResultCurve(pCurve)->Y()->Count(); }
  bool Measuring(int pCurve) const {
    return mWindow->CurrentCurve() == mWindow->ResultCurve(pCurve) && Points(pCurve) > 0;
  }
  void PressStop() { mWindow->Toolbar()->Click(QStringLiteral("Stop")); }
  void PressEscAndConfirm() {
    mPrompt.AnswerMessageBox(MsgAnswer::Yes);
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(mWindow->Graph(), &event);
  }

  QString Row(int pRow) const { return mWindow->Results()->ResultText(pRow); }
  QString State(int pRow) const { return mWindow->Results()->StateText(pRow); }
  // The texts of rows 1..6 and the states of 1, 3, 5, 6.
  QStringList States() const { return {State(1), State(3), State(5), State(6)}; }

  // The commands since the last call without the data reads of a running
  // acquisition.
  QStringList TakeSetupCommands() {
    QStringList commands;
    for (const QString& command : TakeCommands())
      if (command != QLatin1String("Get Scan.Intensity") && command != QLatin1String("Get TD.Intensity"))
        commands.append(command);
    return commands;
  }

  QString ValidFolder() const { return mProxy->Directory(QStringLiteral("Validation")); }
  QString LogPath() const { return ValidFolder() + QStringLiteral("/Validation.txt"); }
  // The lines of "Validation.txt", each with its CR LF.
  QStringList LogLines() const {
    const QString text = QString::fromUtf8(ReadAll(LogPath()));
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype end = text.indexOf(QStringLiteral("\r\n")); end >= 0;
         end = text.indexOf(QStringLiteral("\r\n"), from)) {
      lines.append(text.mid(from, end + 2 - from));
      from = end + 2;
    }
    if (from < text.size()) lines.append(text.mid(from));
    return lines;
  }
  QStringList RecordFiles() const {
    return QDir(ValidFolder()).entryList({QStringLiteral("*.vld")}, QDir::Files, QDir::Name);
  }
  // The validation date of the instrument record as stored.
  double StoredValidationDate() {
    auto stored = std::make_shared<CInstInfo>();
    stored->SetInstType(mWindow->InstInfo()->InstType());
    stored->SetSerialNo(mWindow->InstInfo()->SerialNo());
    if (mProxy->LoadInstInfo(stored) != 0) return CConvert::NoValue(5);
    return stored->ValidationDate();
  }
  static QString AbortText() { return MessageText(CAppServices::AbortErrorNumber()); }
  // The number a key of the instrument's message table stands for.
  static int32_t InstrumentError(const QString& pKey) {
    return CErrorService::ErrNumber(CErrorService::LookupError(pKey));
  }

  int64_t mStopTimer = 0;
};
