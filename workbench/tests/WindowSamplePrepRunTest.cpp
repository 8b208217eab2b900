// The workbench with the suite's own sample preparation and an acquisition
// module on the simulated instrument, as a lab runs them: a run that ends
// before its first item leaves the Samples tab as the user typed it, and
// says why it ended; a run that ends in the middle of an item is taken up
// by the next Start without doubling or mixing up any item.
#include <QLabel>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTextBrowser>
#include <QTest>

#include "kvbase/AppClock.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/testsupport/TestClock.h"
#include "kvcontrols/C1Tab.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "lumserver/testsupport/RecordingServer.h"
#include "kvbase/CConfig.h"
#include "platform/ModalDialog.h"
#include "platform/UserPrompt.h"
#include "platform/testsupport/EndSignals.h"
#include "services/ModInst.h"
#include "workbench/CrashCopy.h"
#include "workbench/DlgLoadModule.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"
#include "workbench/controls/testsupport/GridTyping.h"
#include "workbench/testsupport/HostedModuleTest.h"

namespace {

// An acquisition module: its row of the module list, its class, and the
// entries that shape its items.
struct SAcqModule {
  const char* ID;
  const char* ProgID;
  const char* ClassName;
  std::vector<HostedModuleTest::SEntryValue> Entries;
  int32_t RunsPerItem;  // instrument runs ("Run TD", "Run Scan") of one item
  const char* Read;     // the command that reads the points
};

const SAcqModule kRead{"ZOLKRead", "ZOLKRead.UCRead", "UCRead", {}, 0, "Get Int"};
// Items of several reads each: a time drive of 10 s, a scan of 200 nm, a
// map of two scans of 100 nm.
const SAcqModule kTimeDrive{"ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive",
                            {{"KVEDuration", -1, 10}, {"KVEInterval", -1, 1}}, 1, "Get TD.Intensity"};
const SAcqModule kScan{"ZOLKWLScan", "ZOLKWLScan.UCWLScan", "UCWLScan",
                       {{"KVEWLStart", -1, 400}, {"KVEWLEnd", -1, 600}, {"KVEWLSpeed", -1, 1500}}, 1,
                       "Get Scan.Intensity"};
const SAcqModule kMap{"ZOLKScan3D",
                      "ZOLKScan3D.UCScan3D",
                      "UCScan3D",
                      {{"KVEWLStart", 1, 450}, {"KVEWLEnd", 1, 550}, {"KVEWLStart", 2, 400}, {"KVEWLEnd", 2, 410},
                       {"KVEWLStep", -1, 10}},
                      2,
                      "Get Scan.Intensity"};

// Ends an item in its middle: pAction runs just before the read number
// AtRead (the second unless set; 0: the run command itself) of the
// instrument run number Run (counted from 1 over the test), or, with Move
// set, before the item comes: just as the plate starts its move number
// Move.
struct SItemEnding {
  int Run = 0;
  int Move = 0;
  std::function<void()> Action;
  int AtRead = 2;
  int Runs = 0;
  int Reads = 0;
  int Moves = 0;
  void See(const QString& pCommand, const QString& pRead) {
    if (pCommand == QLatin1String("Run TD") || pCommand == QLatin1String("Run Scan")) {
      ++Runs;
      Reads = 0;
      if (Move == 0 && AtRead == 0 && Runs == Run && Action) std::exchange(Action, nullptr)();
    } else if (Move == 0 && pCommand == pRead && Runs == Run && ++Reads == AtRead && Action) {
      std::exchange(Action, nullptr)();
    }
  }
  void SeeStarted(const QString& pCommand) {
    if (pCommand.startsWith(QLatin1String("SetM WPR.Pos=")) && ++Moves == Move && Action)
      std::exchange(Action, nullptr)();
  }
};

class CEndingServer : public CRecordingServer {
 public:
  CEndingServer(std::unique_ptr<IInstrumentServer> pInner, std::shared_ptr<QStringList> pLog,
                std::shared_ptr<SItemEnding> pEnding, QString pRead)
      : CRecordingServer(std::move(pInner), std::move(pLog)), mEnding(std::move(pEnding)), mRead(std::move(pRead)) {}
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override {
    mEnding->See(pCmd, mRead);
    return CRecordingServer::ExecCommand(pCmd, pAnsw);
  }
  QString StartCommand(const QString& pCmd) override {
    mEnding->SeeStarted(pCmd);
    return CRecordingServer::StartCommand(pCmd);
  }

 private:
  std::shared_ptr<SItemEnding> mEnding;
  QString mRead;
};

class WindowSamplePrepRunTest : public HostedModuleTest {
 protected:
  void TearDown() override {
    CModalDialog::SetRunner(mPreviousRunner);
    HostedModuleTest::TearDown();
  }

  // The acquisition module pModule with the suite's sample preparation,
  // the instrument with the sample accessory pSampleAcc (the simulator's
  // and the workbench's configuration alike), and the window on it. Every
  // instrument command goes into mCommands, and mEnding may end an item.
  // With pCalcAndReport the installation's calculation and presentation
  // modules are loaded too.
  void Open(const QString& pSampleAcc, const SAcqModule& pModule = kRead, bool pCalcAndReport = false) {
    SetUpHosting(QLatin1String(pModule.ID), QLatin1String(pModule.ProgID),
                 QStringLiteral("ZOLKSamplePrep.UCSamplePrep"));
    if (pCalcAndReport) AddCalcAndReportModules();
    if (HasFatalFailure()) return;
    const auto instrument = mInstrument;
    const auto commands = mCommands;
    const auto ending = mEnding;
    const QString read = QLatin1String(pModule.Read);
    CInstrumentServerFactory::SetFactory([=]() -> std::unique_ptr<IInstrumentServer> {
      return std::make_unique<CEndingServer>(std::make_unique<CLumServerObject>(instrument), commands, ending, read);
    });
    mInstrument->Initialize({{QStringLiteral("SampleAcc"), Variant(QLatin1Char('{') + pSampleAcc + QLatin1Char('}'))}});
    CAppServices::Wait(30);
    ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
    mWindow = std::make_unique<frmMain>();
    ModAppFct::State().MainWindow = mWindow.get();
    mWindow->Load();
    ModInst::InstrumentRef(1)->SetProp(QStringLiteral("SampleAcc"), Variant(pSampleAcc));
    mWindow->OnInstConfigChanged();
    // The sampler of the configuration before goes once the events run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetEntries(HostedModule(pModule.ClassName), pModule.Entries);
    if (pCalcAndReport) {
      ASSERT_EQ(mWindow->LoadCalcModule(QStringLiteral("KVCalc")), 0);
      ASSERT_EQ(mWindow->LoadReportModule(QStringLiteral("KVPresent")), 0);
    }
  }
  // What the user types on the Samples tab: no standards, the samples with
  // their ids and positions (rows typed for a run, not kept by the method:
  // not required), and the method's accessory values pAcc.
  // With standards pStds (id, position and concentration each) the
  // calibration is by references.
  void TypeSamples(const QList<QStringList>& pRows, const QString& pStartOn,
                   const QList<std::pair<QString, Variant>>& pAcc = {}, const QList<QStringList>& pStds = {}) {
    const auto method = std::dynamic_pointer_cast<CMethAcquis>(mWindow->WorkingProcess()->Entry(1)->Method());
    ASSERT_TRUE(method);
    method->SetParamValueOf(QStringLiteral("CalibType"), 4,
                            Variant(pStds.isEmpty() ? QStringLiteral("None") : QStringLiteral("References")));
    method->SetParamValueOf(QStringLiteral("StartOn"), 4, Variant(pStartOn));
    const auto column = [](const QString& pID, int32_t pType) {
      return CParamDef::Make(pID, pType, pID, QString(), 1, QString(), QString(), QString(), true, 0,
                             CParamDef::FlagEditable);
    };
    CGenericList& table = *method->SampleTable();
    table.Clear();
    for (const char* id : {"SampleID", "SamplePos", "Required"}) table.AddColumn(column(QLatin1String(id), 4));
    table.SetRowCount(static_cast<int32_t>(pRows.size()));
    for (int32_t r = 1; r <= pRows.size(); ++r) {
      table.SetValue(1, r, Variant(pRows[r - 1][0]));
      table.SetValue(2, r, Variant(pRows[r - 1].value(1)));
      table.SetValue(3, r, Variant(QStringLiteral("False")));
    }
    CGenericList& stds = *method->StdTable();
    stds.Clear();
    if (!pStds.isEmpty()) {
      stds.AddColumn(column(CDataServices::SampleIDKey(), CParamDef::TypeText));
      stds.AddColumn(column(CDataServices::PositionKey(), CParamDef::TypeText));
      stds.AddColumn(column(CDataServices::ConcKey(), CParamDef::TypeNumber));
    }
    stds.SetRowCount(static_cast<int32_t>(pStds.size()));
    for (int32_t r = 1; r <= pStds.size(); ++r) {
      stds.SetValue(1, r, Variant(pStds[r - 1][0]));
      stds.SetValue(2, r, Variant(pStds[r - 1][1]));
      stds.SetValue(3, r, Variant(pStds[r - 1][2].toDouble()));
    }
    for (const auto& [key, value] : pAcc) method->AccParams()->SetValueOf(key, value);
    ASSERT_EQ(mWindow->SamplePrep().LoadMethod(method), 0);
  }
  // Two standards or samples started by the sample-information file, their
  // ids pPrefix "1" and "2".
  void TypeFileRows(bool pStandards, const QString& pPrefix) {
    const QString one = pPrefix + QLatin1Char('1');
    const QString two = pPrefix + QLatin1Char('2');
    if (pStandards)
      TypeSamples({}, QStringLiteral("File"), {}, {{one, "A1", "10"}, {two, "A2", "40"}});
    else
      TypeSamples({{one, "A3"}, {two, "A4"}}, QStringLiteral("File"));
  }
  // The sample-information file, and the header and caption line of its
  // section for standards or samples.
  QString SampleInfoPath() const {
    return QDir(mProxy->Directory(QStringLiteral("Exchange"))).filePath(QStringLiteral("SampleInfo.Txt"));
  }
  static QByteArray FileSection(bool pStandards) {
    return pStandards ? "[Standards]\r\nStandard ID\r\n" : "[Samples]\r\nSample ID\r\n";
  }
  // What the sample-information file holds ("" for no file), and what it
  // holds with the samples pRecords.
  QString SampleInfoText() const {
    QFile file(SampleInfoPath());
    return QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
  }
  static QString SamplesFile(const char* pRecords) { return QString::fromUtf8(FileSection(false) + pRecords); }
  // The journals of records held beside the file, and their owner files.
  QStringList HeldJournals() const {
    return QFileInfo(SampleInfoPath()).dir().entryList({QStringLiteral(".SampleInfo.Held.*")},
                                                        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  // The ids of the items of pKind in the selected result, " not measured"
  // after those that are not.
  QStringList Items(int32_t pKind) const {
    QStringList items;
    const auto result = mWindow->SelectedResult();
    if (!result) return items;
    const auto data = result->AcqData(1);
    const int32_t count = pKind == CAcqData::ResStandard ? data->StdCount() : data->SampleCount();
    for (int32_t i = 1; i <= count; ++i)
      items << data->ItemInfo(pKind, i)->ValueOf(CDataServices::SampleIDKey()).ToString() +
                   (data->Measured(pKind, i) ? QString() : QStringLiteral(" not measured"));
    return items;
  }
  // A window of its own on the plate reader, its two rows started by the
  // file, and the file holding pRecords in the rows' section; the events
  // recorded when pRecordEvents.
  void OpenWithFileRows(bool pStandards, const QString& pPrefix, const QByteArray& pRecords,
                        bool pRecordEvents = false) {
    TearDown();
    SetUp();
    if (pRecordEvents) SetRecordEvents(QStringLiteral("True"));
    Open(QStringLiteral("WPR"), kTimeDrive);
    TypeFileRows(pStandards, pPrefix);
    QFile file(SampleInfoPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(FileSection(pStandards) + pRecords);
  }
  // A program on the same store that took the file's first record and was
  // killed before an item held it.
  void KilledHoldingARecord() {
    QProcess holder;
    holder.start(QStringLiteral(SAMPLEINFO_HELPER), {"hold", SampleInfoPath(), "take", "held"});
    ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().constData();
    ASSERT_EQ(holder.readLine().trimmed(), "at");
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(30000));
  }
  // The samples the Samples tab shows: "id@position" each.
  QStringList Samples() const {
    const ISamplePrepModule samplePrep = mWindow->SamplePrep();
    QStringList rows;
    const int32_t count = samplePrep.Call(QStringLiteral("NrSamples")).ToLong();
    KVSpread* grid = SampleGrid();
    for (int32_t r = 1; r <= count; ++r)
      rows << samplePrep.SampleID(r) + QLatin1Char('@') + (grid ? grid->Cell(2, r).ToString() : QString());
    return rows;
  }
  KVSpread* SampleGrid() const {
    QWidget* module = mWindow->SamplePrep().Extender()->Control();
    return module ? module->findChild<KVSpread*>(QStringLiteral("KVSSample")) : nullptr;
  }
  // "File"/"New Method", its modules confirmed as they are.
  void NewMethod() {
    mPreviousRunner =
        CModalDialog::SetRunner([](QDialog& pDialog) { dynamic_cast<DlgLoadModule&>(pDialog).OnOK(); });
    mWindow->MenuEntry(QStringLiteral("mnuFile"), 0)->trigger();
  }
  // Every sample prompt answered with pKey (Return starts, Esc stops).
  void AnswerPrompts(int pKey) {
    mPreviousRunner = CModalDialog::SetRunner([pKey](QDialog& pDialog) {
      QKeyEvent key(QEvent::KeyPress, pKey, Qt::NoModifier);
      QApplication::sendEvent(&pDialog, &key);
    });
  }
  static QString StopText() { return CErrorService::ErrorText(CDataServices::StopErrorNumber()); }
  static QStringList TextLines(const QString& pPath) {
    QFile file(pPath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(pPath);
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
  }
  // The newest file of the results folder matching pPattern.
  static QString NewestResultFile(const QString& pPattern) {
    const QDir folder(ModAppFct::ResultDirectory());
    const QStringList files = folder.entryList({pPattern}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : folder.filePath(files.first());
  }
  // The cells after the key of every line whose key is pKey.
  static QStringList Cells(const QStringList& pLines, const QString& pKey) {
    QStringList cells;
    for (const QString& line : pLines) {
      QStringList fields = line.split(QLatin1Char('\t'));
      if (fields.takeFirst() != pKey) continue;
      while (!fields.isEmpty() && fields.last().isEmpty()) fields.removeLast();
      cells << fields;
    }
    return cells;
  }

  CModalDialog::Runner mPreviousRunner;
  std::shared_ptr<QStringList> mCommands = std::make_shared<QStringList>();
  std::shared_ptr<SItemEnding> mEnding = std::make_shared<SItemEnding>();
};

TEST_F(WindowSamplePrepRunTest, APlateTypedForARefusedStartIsThereForTheNextStart) {
  Open(QStringLiteral("WPR"));
  ASSERT_NE(SampleGrid(), nullptr);
  TypeSamples({{"P1", "A1"}, {"P2", "A2"}, {"P3", "B5"}}, QStringLiteral("Keyboard"));
  const QStringList typed = Samples();
  ASSERT_EQ(typed, (QStringList{"P1@A1", "P2@A2", "P3@B5"}));
  ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("AccOffline=WPR")}), QString());

  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  const QString refused = mWindow->StatusPanel(2)->text();
  EXPECT_TRUE(refused.startsWith("Accessory does not respond") && refused.endsWith("(Reset WPR)"))
      << qPrintable(refused);
  EXPECT_EQ(mWindow->ExpData()->Grid()->NrRows(), 0);
  EXPECT_EQ(Samples(), typed);

  // The plate reader answers again: Start measures the plate.
  ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("AccOffline=")}), QString());
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  ASSERT_NE(mWindow->SelectedResult(), nullptr);
  EXPECT_EQ(mWindow->SelectedResult()->AcqData(1)->SampleCount(), 3);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
}

// A list longer than the plate: the plate gives each row a well of its own
// (a well named again goes to the first row that names it) and has none
// left for the rows past its 96 wells. Start refuses such a list before
// the plate moves, naming the first row without a well; a list that fills
// the plate is measured to its last well.
TEST_F(WindowSamplePrepRunTest, StartRefusesAListLongerThanThePlateNamingTheFirstRowWithoutAWell) {
  // Rows pCount of pPrefix1, pPrefix2, ... on the wells A1 to H12 in the
  // plate's order, then from A1 again.
  const auto rows = [](int pCount, const QString& pPrefix, bool pStandards) {
    QList<QStringList> typed;
    for (int i = 0; i < pCount; ++i) {
      const int well = i % 96;
      typed << QStringList{pPrefix + QString::number(i + 1),
                           QChar(QLatin1Char('A' + well % 8)) + QString::number(well / 8 + 1)};
      if (pStandards) typed.last() << QStringLiteral("10");
    }
    return typed;
  };
  const struct {
    const char* Meaning;
    int Samples;
    int Standards;  // by references
    const char* Refused;  // "" when the run measures every row
  } cases[] = {
      {"96 samples", 96, 0, ""},
      {"100 samples", 100, 0, "The sampler has no free position left for this item (Sample Info, row 97, Pos)"},
      {"98 standards", 0, 98, "The sampler has no free position left for this item (Standard Info, row 97, Pos)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    TearDown();
    SetUp();
    mCommands->clear();
    Open(QStringLiteral("WPR"));
    TypeSamples(rows(c.Samples, QStringLiteral("X"), false), QStringLiteral("Keyboard"), {},
                rows(c.Standards, QStringLiteral("S"), true));
    const QStringList typed = Samples();
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString::fromLatin1(c.Refused));
    if (*c.Refused) {
      EXPECT_EQ(mWindow->ExpData()->Grid()->NrRows(), 0);
      EXPECT_TRUE(mCommands->filter(QStringLiteral("WPR")).isEmpty()) << "the plate did not move";
      EXPECT_EQ(Samples(), typed);
      continue;
    }
    ASSERT_NE(mWindow->SelectedResult(), nullptr);
    EXPECT_EQ(mWindow->SelectedResult()->AcqData(1)->SampleCount(), c.Samples);
    EXPECT_EQ(mCommands->filter(QStringLiteral("SetM WPR.Pos=")).last(), "SetM WPR.Pos=112.1;75.5") << "H12 last";
  }
}

// Six samples measured on the plate, their result loaded once the changer
// of four cells has taken the plate's place: the last two rows have no
// cell left, but they are measured and never brought again. Start finds
// nothing left to measure instead of refusing them.
TEST_F(WindowSamplePrepRunTest, AMeasuredRowWithoutAPositionIsNotRefused) {
  Open(QStringLiteral("WPR"));
  TypeSamples({{"X1", "A1"}, {"X2", "A2"}, {"X3", "A3"}, {"X4", "A4"}, {"X5", "A5"}, {"X6", "A6"}},
              QStringLiteral("Keyboard"));
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  ASSERT_EQ(mWindow->StatusPanel(2)->text(), "");
  const QString saved = NewestResultFile(QStringLiteral("*.res"));
  ASSERT_FALSE(saved.isEmpty());

  ModInst::InstrumentRef(1)->SetProp(QStringLiteral("SampleAcc"), Variant(QStringLiteral("CellChanger4")));
  mWindow->OnInstConfigChanged();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  mPrompt.AnswerOpenFile(saved);
  mWindow->LoadResultFile();
  ASSERT_EQ(Items(CAcqData::ResSample), (QStringList{"X1", "X2", "X3", "X4", "X5", "X6"}));
  ASSERT_EQ(Samples().mid(4), (QStringList{"X5@", "X6@"}));

  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), "Nothing left to measure");
}

TEST_F(WindowSamplePrepRunTest, EscAtTheTemperatureWaitKeepsTheSamplesAndSaysThePeltierStaysSet) {
  Open(QStringLiteral("CellHolder;Peltier"));
  TypeSamples({}, QStringLiteral("Keyboard"), {{QStringLiteral("TempSet"), Variant(37.0)}});
  KVEntry* count = mWindow->SamplePrep().Extender()->Control()->findChild<KVEntry*>(QStringLiteral("KVENrSamples"));
  ASSERT_NE(count, nullptr);
  count->UserEdit(QStringLiteral("2"));
  const QStringList typed = Samples();
  ASSERT_EQ(typed, (QStringList{"@1", "@2"}));
  // The user confirms Esc while the cell warms up.
  TestClock().Schedule(3000, [] { CAppServices::SetAbortRequested(true); });
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), StopText() + " (Peltier still set to 37.0 °C)");
  EXPECT_EQ(mWindow->ExpData()->Grid()->NrRows(), 0);
  EXPECT_EQ(Samples(), typed);
  EXPECT_EQ(count->Value().ToLong(), 2) << "No. Samples stays as the user set it";
}

// Declining the prompt says one thing whichever sample it offered. A run
// whose list is measured and that the operator ends at the further sample
// offered has finished; one ended at a listed sample has not.
TEST_F(WindowSamplePrepRunTest, DecliningThePromptForASampleSaysTheUserStoppedTheRun) {
  const struct {
    const char* Meaning;
    QList<QStringList> Samples;
    int Accepted;  // prompts answered with Return before the Esc
    const char* Ended;
    int32_t Measured;
  } cases[] = {
      {"the first listed sample", {{"X1", "1"}, {"X2", "1"}}, 0, "Stopped acquisiton: User stop requested", 0},
      {"the second listed sample", {{"X1", "1"}, {"X2", "1"}}, 1, "Stopped acquisiton: User stop requested", 1},
      {"the sample after the list", {{"X1", "1"}}, 1, "Finished acquisiton", 1},
      {"the first sample of an empty list", {}, 0, "Finished acquisiton", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    TearDown();
    SetUp();
    SetRecordEvents(QStringLiteral("True"));
    // The operator inserts each sample by hand and is prompted for each.
    Open(QStringLiteral("CellHolder"));
    TypeSamples(c.Samples, QStringLiteral("Keyboard"));
    int prompts = 0;
    mPreviousRunner = CModalDialog::SetRunner([&prompts, accepted = c.Accepted](QDialog& pDialog) {
      QKeyEvent key(QEvent::KeyPress, prompts++ < accepted ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&pDialog, &key);
    });
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    EXPECT_EQ(mWindow->StatusPanel(2)->text(), "User stop requested");
    EXPECT_EQ(EventTexts().last(), QLatin1String(c.Ended));
    const auto result = mWindow->SelectedResult();
    EXPECT_EQ(result ? result->AcqData(1)->SampleCount() : 0, c.Measured);
  }
}

// A set-up the instrument refuses after the module locked it: the
// instrument is given back, and another client may use it at once.
TEST_F(WindowSamplePrepRunTest, AStartWhoseSetUpIsRefusedGivesTheInstrumentBack) {
  Open(QStringLiteral("WPR"));
  TypeSamples({{"P1", "A1"}}, QStringLiteral("Keyboard"));
  ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("FailNext=ExSlit:LumInvValue")}), QString());
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  const QString refused = mWindow->StatusPanel(2)->text();
  EXPECT_TRUE(refused.endsWith("(Set ExSlit=10.0)")) << qPrintable(refused);
  EXPECT_TRUE(mCommands->contains(QStringLiteral("Set ExSlit=10.0")));
  EXPECT_FALSE(mInstrument->Locked());
}

// ---------------------------------------------------------------------------
// An item that ends early, then Start again
// ---------------------------------------------------------------------------

enum class EEnd { Abort, Failure, Stop };

struct SEarlyEnd {
  const SAcqModule* Module;
  EEnd End;
  int32_t ResType;  // the first standard or the first sample ends early
};

void PrintTo(const SEarlyEnd& pCase, std::ostream* pOut) {
  *pOut << pCase.Module->ClassName << (pCase.End == EEnd::Abort ? " Esc" : pCase.End == EEnd::Stop ? " Stop" : " offline")
        << (pCase.ResType == CAcqData::ResStandard ? " in a standard" : " in a sample");
}

class WindowEarlyEndTest : public WindowSamplePrepRunTest, public ::testing::WithParamInterface<SEarlyEnd> {};

// Two standards of known concentration and two samples; the first standard
// or sample ends early by Esc, by the instrument going offline or by Stop.
// The next Start measures what is left; the list's information goes into
// the result and the result is saved. Each item holds the measurement of
// its own row, named and placed as that row, and none is doubled.
TEST_P(WindowEarlyEndTest, TheNextStartTakesUpTheItemAndItemsStayOneToOneWithRows) {
  const SEarlyEnd& c = GetParam();
  Open(QStringLiteral("WPR"), *c.Module);
  TypeSamples({{"X1", "A3"}, {"X2", "A4"}}, QStringLiteral("Keyboard"), {},
              {{"S1", "A1", "10"}, {"S2", "A2", "40"}});
  const int firstItem = c.ResType == CAcqData::ResStandard ? 1 : 3;
  mEnding->Run = (firstItem - 1) * std::max(1, c.Module->RunsPerItem) + 1;
  mEnding->Action = [this, end = c.End] {
    switch (end) {
      case EEnd::Abort: CAppServices::SetAbortRequested(true); break;
      case EEnd::Failure: mInstrument->ApplyEnvironment({QStringLiteral("Offline=1")}); break;
      case EEnd::Stop: mWindow->OnMainToolbar(QStringLiteral("Stop"), QString()); break;
    }
  };
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  ASSERT_EQ(mEnding->Action, nullptr) << "the item ran to its end before its second read";
  const QString ended = mWindow->StatusPanel(2)->text();
  EXPECT_NE(ended, "");
  // A failure names the read that failed.
  if (c.End == EEnd::Failure) {
    EXPECT_TRUE(ended.endsWith(QLatin1String(" (") + QLatin1String(c.Module->Read) + QLatin1Char(')')))
        << qPrintable(ended);
  }
  // The instrument answers again once it has ended what it was running.
  ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("Offline=0")}), QString());
  CAppServices::Wait(30);

  // The crash copy is the result after every batch: looked at every
  // quarter of a second, a copy that has caught up with the data holds the
  // same points under the same information (the item taken back has lost
  // its old ones there too), and at the end it holds the result.
  const auto copyIsResult = [&](bool pEnd) {
    const auto result = mWindow->SelectedResult();
    std::shared_ptr<CRecord> read;
    const QString path = CCrashCopy::PathFor(mProxy->Directory("Temporary"), mWindowsUser);
    if (!result || CDataServices::LoadRecordFile(path, read) != 0) return false;
    const auto copy = std::dynamic_pointer_cast<CResults>(read);
    EXPECT_TRUE(copy);
    if (!copy) return false;
    const CAcqData& held = *copy->AcqData(1);
    const CAcqData& data = *result->AcqData(1);
    if (!pEnd && held.RecordCount() != data.RecordCount()) return false;
    EXPECT_EQ(held.RecordCount(), data.RecordCount());
    for (int32_t r = 1; r <= std::min(held.RecordCount(), data.RecordCount()); ++r) {
      const CAcqRecord& a = held.Record(r);
      const CAcqRecord& b = data.Record(r);
      EXPECT_TRUE(a.Item == b.Item && a.ResType == b.ResType && a.Point == b.Point && a.Point2 == b.Point2 &&
                  a.Values == b.Values)
          << "record " << r << " at " << CAppServices::Clock();
    }
    for (const int32_t kind : {CAcqData::ResStandard, CAcqData::ResSample}) {
      const int32_t count = kind == CAcqData::ResStandard ? held.StdCount() : held.SampleCount();
      if (pEnd) EXPECT_EQ(count, kind == CAcqData::ResStandard ? data.StdCount() : data.SampleCount());
      for (int32_t i = 1; i <= count; ++i) {
        EXPECT_EQ(held.ItemInfo(kind, i)->ValueOf(CDataServices::SampleIDKey()).ToString(),
                  data.ItemInfo(kind, i)->ValueOf(CDataServices::SampleIDKey()).ToString())
            << "at " << CAppServices::Clock();
      }
    }
    return true;
  };
  int caughtUp = 0;
  int64_t timer = 0;
  std::function<void()> look = [&] {
    timer = CAppClock::Instance().Schedule(250, look);
    if (copyIsResult(false)) ++caughtUp;
  };
  timer = CAppClock::Instance().Schedule(250, look);
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  CAppClock::Instance().Cancel(timer);
  EXPECT_GT(caughtUp, 0);
  EXPECT_TRUE(copyIsResult(true));
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
  ASSERT_NE(mWindow->SelectedResult(), nullptr);
  EXPECT_EQ(mWindow->ExpData()->Grid()->NrRows(), 1) << "the second Start continues the result";
  // The graph shows the result as it is: the points the early end left are
  // gone from it as from the data.
  if (c.Module != &kMap) {
    QStringList curves;
    for (const KVGraph* graph : HostedModule(c.Module->ClassName).findChildren<KVGraph*>())
      for (int k = 1; k <= graph->CurveCount(); ++k) curves << graph->CurveID(k);
    EXPECT_EQ(curves, (QStringList{"S1", "S2", "X1", "X2"}));
  }
  ASSERT_EQ(mWindow->SyncSampleInfoOnTabLeave(QStringLiteral("TabSamples"), mWindow->SelectedResult()), 0);
  const QString path = QDir(ModAppFct::ResultDirectory()).filePath(QStringLiteral("Saved.res"));
  mPrompt.AnswerSaveFile(path);
  mWindow->ExportResult();
  ASSERT_EQ(mWindow->ImportResultRecord(path), 0);
  const auto data = mWindow->SelectedResult()->AcqData(1);
  ASSERT_TRUE(data->Name().startsWith("Saved")) << qPrintable(data->Name());

  // "id@position@concentration", and "measured" with its points.
  const auto items = [&data](int32_t pResType) {
    QStringList texts;
    const int32_t count = pResType == CAcqData::ResStandard ? data->StdCount() : data->SampleCount();
    for (int32_t i = 1; i <= count; ++i) {
      const auto info = data->ItemInfo(pResType, i);
      QString text = info->ValueOf(CDataServices::SampleIDKey()).ToString() + QLatin1Char('@') +
                     info->ValueOf(CDataServices::PositionKey()).ToString();
      if (pResType == CAcqData::ResStandard) text += QLatin1Char('@') + info->ValueOf(CDataServices::ConcKey()).ToString();
      texts << text + (data->Measured(pResType, i) ? QString() : QStringLiteral(" not measured"));
    }
    return texts;
  };
  EXPECT_EQ(items(CAcqData::ResStandard), (QStringList{"S1@A1@10", "S2@A2@40"}));
  EXPECT_EQ(items(CAcqData::ResSample), (QStringList{"X1@A3", "X2@A4"}));
  // Each item's points are its own measurement's: every point of an item
  // measured to its end, and a standard's signal follows its concentration
  // (S2 has four times S1's).
  std::map<std::pair<int32_t, int32_t>, std::pair<int, double>> points;  // (kind, item) -> count, sum
  for (int32_t r = 1; r <= data->RecordCount(); ++r) {
    const CAcqRecord& record = data->Record(r);
    auto& [count, sum] = points[{record.ResType, record.Item}];
    ++count;
    if (!CConvert::IsNoValue(record.Values.front())) sum += record.Values.front();
  }
  EXPECT_EQ(points.size(), 4u);
  const int perItem = data->PointCount(1) * std::max(1, data->ScanDimCount() > 1 ? data->PointCount(2) : 1);
  for (const auto& [item, counted] : points) {
    const bool stoppedHere = c.End == EEnd::Stop && item.first == c.ResType && item.second == 1;
    if (!stoppedHere) {
      EXPECT_EQ(counted.first, perItem) << "kind " << item.first << " item " << item.second;
    }
  }
  const double ratio = points[{CAcqData::ResStandard, 2}].second / points[{CAcqData::ResStandard, 1}].second;
  const bool stoppedStandard = c.End == EEnd::Stop && c.ResType == CAcqData::ResStandard;
  if (!stoppedStandard) {
    EXPECT_GT(ratio, 2.5);
    EXPECT_LT(ratio, 6.0);
  }
}

const SEarlyEnd kEarlyEnds[] = {
    {&kTimeDrive, EEnd::Abort, CAcqData::ResStandard}, {&kTimeDrive, EEnd::Abort, CAcqData::ResSample},
    {&kTimeDrive, EEnd::Failure, CAcqData::ResStandard}, {&kTimeDrive, EEnd::Failure, CAcqData::ResSample},
    {&kTimeDrive, EEnd::Stop, CAcqData::ResStandard}, {&kTimeDrive, EEnd::Stop, CAcqData::ResSample},
    {&kScan, EEnd::Abort, CAcqData::ResStandard},      {&kScan, EEnd::Abort, CAcqData::ResSample},
    {&kScan, EEnd::Failure, CAcqData::ResStandard},    {&kScan, EEnd::Failure, CAcqData::ResSample},
    {&kScan, EEnd::Stop, CAcqData::ResStandard},       {&kScan, EEnd::Stop, CAcqData::ResSample},
    {&kMap, EEnd::Abort, CAcqData::ResStandard},       {&kMap, EEnd::Abort, CAcqData::ResSample},
    {&kMap, EEnd::Failure, CAcqData::ResStandard},     {&kMap, EEnd::Failure, CAcqData::ResSample},
    {&kMap, EEnd::Stop, CAcqData::ResStandard},        {&kMap, EEnd::Stop, CAcqData::ResSample},
};

INSTANTIATE_TEST_SUITE_P(Modules, WindowEarlyEndTest, ::testing::ValuesIn(kEarlyEnds),
                         [](const ::testing::TestParamInfo<SEarlyEnd>& pInfo) {
                           const SEarlyEnd& c = pInfo.param;
                           return std::string(c.Module->ClassName) +
                                  (c.End == EEnd::Abort ? "Esc" : c.End == EEnd::Stop ? "Stop" : "Offline") +
                                  (c.ResType == CAcqData::ResStandard ? "InAStandard" : "InASample");
                         });

// ---------------------------------------------------------------------------
// The sample-information file's records and an item that ends early
// ---------------------------------------------------------------------------

// Another program hands over three records for two listed standards or
// samples. The run ends while the first is measured, or after the second
// row took its record but before the plate has brought its item: the plate
// does not answer, the instrument goes offline, or the user presses Esc.
// The run says why it ended. The next Start measures each row with the
// record it took, and the third record stays in the file: no record handed
// over is lost.
TEST_F(WindowSamplePrepRunTest, ARowStartedAgainKeepsTheRecordItTookFromTheSampleInfoFile) {
  enum class EEnding { PlateSilent, Offline, Esc };
  const struct {
    const char* Meaning;
    int32_t Kind;
    int Run;   // the run ends in the first item's measurement,
    int Move;  // or as the plate starts for the second row
    EEnding Ending;
    const char* Named;  // the end of the message the run leaves
  } cases[] = {
      {"offline in the first standard", CAcqData::ResStandard, 1, 0, EEnding::Offline, "(Get TD.Intensity)"},
      {"offline in the first sample", CAcqData::ResSample, 1, 0, EEnding::Offline, "(Get TD.Intensity)"},
      {"plate silent for the second standard", CAcqData::ResStandard, 0, 2, EEnding::PlateSilent,
       "(SetM WPR.Pos=23.3;11)"},
      {"plate silent for the second sample", CAcqData::ResSample, 0, 2, EEnding::PlateSilent,
       "(SetM WPR.Pos=41;11)"},
      {"offline as the plate starts for the second standard", CAcqData::ResStandard, 0, 2, EEnding::Offline,
       "(SetM WPR.Pos=23.3;11)"},
      {"offline as the plate starts for the second sample", CAcqData::ResSample, 0, 2, EEnding::Offline,
       "(SetM WPR.Pos=41;11)"},
      {"Esc while the plate brings the second standard", CAcqData::ResStandard, 0, 2, EEnding::Esc,
       "(SetM WPR.Pos=23.3;11)"},
      {"Esc while the plate brings the second sample", CAcqData::ResSample, 0, 2, EEnding::Esc,
       "(SetM WPR.Pos=41;11)"},
  };
  for (const auto& c : cases) {
    const bool standards = c.Kind == CAcqData::ResStandard;
    SCOPED_TRACE(c.Meaning);
    ASSERT_NO_FATAL_FAILURE(OpenWithFileRows(standards, standards ? QStringLiteral("S") : QStringLiteral("X"),
                                             "F1\r\nF2\r\nF3\r\n[EOF]\r\n"));
    const QByteArray header = FileSection(standards);
    QFile file(SampleInfoPath());
    *mEnding = SItemEnding{};
    mEnding->Run = c.Run;
    mEnding->Move = c.Move;
    mEnding->Action = [this, ending = c.Ending] {
      switch (ending) {
        case EEnding::PlateSilent: mInstrument->ApplyEnvironment({QStringLiteral("AccOffline=WPR")}); break;
        case EEnding::Offline: mInstrument->ApplyEnvironment({QStringLiteral("Offline=1")}); break;
        // The user confirms Esc once the plate is on its way.
        case EEnding::Esc: TestClock().Schedule(100, [] { CAppServices::SetAbortRequested(true); }); break;
      }
    };
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    ASSERT_EQ(mEnding->Action, nullptr) << "the run never came where it is to end";
    const QString ended = mWindow->StatusPanel(2)->text();
    EXPECT_NE(ended, "");
    EXPECT_TRUE(ended.endsWith(QLatin1String(c.Named))) << qPrintable(ended);
    ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("Offline=0"), QStringLiteral("AccOffline=")}), QString());
    CAppServices::Wait(30);

    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
    ASSERT_NE(mWindow->SelectedResult(), nullptr);
    const auto data = mWindow->SelectedResult()->AcqData(1);
    QStringList items;
    std::map<int32_t, int> points;
    for (int32_t r = 1; r <= data->RecordCount(); ++r)
      if (data->Record(r).ResType == c.Kind) ++points[data->Record(r).Item];
    const int32_t count = standards ? data->StdCount() : data->SampleCount();
    for (int32_t i = 1; i <= count; ++i) {
      items << data->ItemInfo(c.Kind, i)->ValueOf(CDataServices::SampleIDKey()).ToString() +
                   (data->Measured(c.Kind, i) ? QString() : QStringLiteral(" not measured"));
      EXPECT_EQ(points[i], data->PointCount(1)) << "item " << i;
    }
    EXPECT_EQ(items, (QStringList{"F1", "F2"}));
    if (!standards) EXPECT_EQ(Samples(), (QStringList{"F1@A3", "F2@A4"}));
    // The third record is still there.
    const QByteArray left = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("no file");
    file.close();
    EXPECT_EQ(QString::fromUtf8(left), QString::fromUtf8(header + "F3\r\n[EOF]\r\n"));
  }
}

// The plate does not bring the second row after it took its record from
// the file, so no item holds that record; then the program closes, or
// another method's list replaces the rows. The record goes back to the
// head of its section, before the records still waiting, or into a file
// made anew when it was the last; with no record kept the file stays as
// the run left it. A record that cannot go back is named in the error
// panel and, once, in the event log, also where a command of the window
// logs the warnings it showed.
TEST_F(WindowSamplePrepRunTest, ARecordNoItemHoldsGoesBackToTheSampleInfoFile) {
  enum class EDrop { Close, OtherList, NewMethod };
  const struct {
    const char* Meaning;
    int32_t Kind;
    bool Kept;           // the plate fails for the second row
    const char* Records; // what the file holds to begin with
    EDrop Drop;
    const char* Left;    // what the file holds afterwards ("" for no file)
    // Another program's file in its place before the record goes back,
    // which has no place for it: the file stays so, and the error panel
    // names the record.
    const char* Meanwhile = nullptr;
  } cases[] = {
      {"a standard, the program closes", CAcqData::ResStandard, true, "F1\r\nF2\r\nF3\r\n[EOF]\r\n", EDrop::Close,
       "F2\r\nF3\r\n[EOF]\r\n"},
      {"a sample, the program closes", CAcqData::ResSample, true, "F1\r\nF2\r\nF3\r\n[EOF]\r\n", EDrop::Close,
       "F2\r\nF3\r\n[EOF]\r\n"},
      {"the last standard, the program closes", CAcqData::ResStandard, true, "F1\r\nF2\r\n", EDrop::Close, "F2\r\n"},
      {"the last sample, the program closes", CAcqData::ResSample, true, "F1\r\nF2\r\n[EOF]\r\n", EDrop::Close,
       "F2\r\n"},
      {"a standard, another list", CAcqData::ResStandard, true, "F1\r\nF2\r\nF3\r\n[EOF]\r\n", EDrop::OtherList,
       "F2\r\nF3\r\n[EOF]\r\n"},
      {"a sample, another list", CAcqData::ResSample, true, "F1\r\nF2\r\nF3\r\n[EOF]\r\n", EDrop::OtherList,
       "F2\r\nF3\r\n[EOF]\r\n"},
      {"the last standard, another list", CAcqData::ResStandard, true, "F1\r\nF2\r\n[EOF]\r\n", EDrop::OtherList,
       "F2\r\n"},
      {"the last sample, another list", CAcqData::ResSample, true, "F1\r\nF2\r\n", EDrop::OtherList, "F2\r\n"},
      {"nothing kept, the program closes", CAcqData::ResSample, false, "F1\r\nF2\r\nF3\r\n[EOF]\r\n", EDrop::Close,
       "F3\r\n[EOF]\r\n"},
      {"a sample, a file without samples, the program closes", CAcqData::ResSample, true, "F1\r\nF2\r\n",
       EDrop::Close, "", "[Standards]\r\nStandard ID\r\nS9\r\n"},
      {"a standard, a file under other captions, another list", CAcqData::ResStandard, true, "F1\r\nF2\r\n",
       EDrop::OtherList, "", "[Standards]\r\nComment\tStandard ID\r\nC\tS9\r\n"},
      {"a sample, a file without samples, New Method", CAcqData::ResSample, true, "F1\r\nF2\r\n",
       EDrop::NewMethod, "", "[Standards]\r\nStandard ID\r\nS9\r\n"},
  };
  for (const auto& c : cases) {
    const bool standards = c.Kind == CAcqData::ResStandard;
    SCOPED_TRACE(c.Meaning);
    ASSERT_NO_FATAL_FAILURE(OpenWithFileRows(standards, QStringLiteral("S"), c.Records, true));
    *mEnding = SItemEnding{};
    if (c.Kept) {
      mEnding->Move = 2;
      mEnding->Action = [this] { mInstrument->ApplyEnvironment({QStringLiteral("AccOffline=WPR")}); };
    }
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    ASSERT_EQ(mEnding->Action, nullptr) << "the plate never started for the second row";
    ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("AccOffline=")}), QString());
    if (c.Meanwhile) {
      QFile::remove(SampleInfoPath());
      QFile file(SampleInfoPath());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.Meanwhile);
    }
    const int64_t mark = CAppServices::PanelMark();

    switch (c.Drop) {
      case EDrop::Close:
        mPrompt.AnswerMessageBox(MsgAnswer::Yes);
        ASSERT_TRUE(mWindow->close());
        break;
      case EDrop::OtherList: TypeFileRows(standards, QStringLiteral("T")); break;
      case EDrop::NewMethod: NewMethod(); break;
    }
    QFile file(SampleInfoPath());
    const QByteArray left = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QByteArray expected = c.Meanwhile ? QByteArray(c.Meanwhile)
                                            : (*c.Left ? FileSection(standards) + c.Left : QByteArray());
    EXPECT_EQ(QString::fromUtf8(left), QString::fromUtf8(expected));
    const QString named =
        "A record could not go back to the sample information file: \"F2\" (" + SampleInfoPath() + ")";
    EXPECT_EQ(CAppServices::ErrorsSince(mark), c.Meanwhile ? QStringList{named} : QStringList());
    EXPECT_EQ(EventTexts().filter(QStringLiteral("could not go back")),
              c.Meanwhile ? QStringList{"Error in sample preparation: " + named} : QStringList());
  }
}

// In a run that measures into a new result, the instrument goes offline as
// the first sample's run starts, or that run's first read fails: the run
// ends without a point, and its empty result goes. The record the row took
// from the file stays with the row, also on disk: the next Start measures
// the row with it and takes no further record for it; the program's close
// or a new method gives it back to the head of the file, once. After the
// close no journal holds a record, and nothing measured went back.
TEST_F(WindowSamplePrepRunTest, ARecordWhoseItemGetsNoPointStaysWithItsRowOrGoesBackOnce) {
  enum class EThen { Start, Close, NewMethod };
  const struct {
    const char* Meaning;
    int32_t Kind;
    const char* Fault;  // the simulator's setting that ends the run
    int AtRead;         // 0: as the run command is sent; 1: the first read
    EThen Then;
    const char* Named;  // the end of the message the run leaves
    const char* Left;   // what the file holds at the end
  } cases[] = {
      {"a sample, offline as the run starts, Start again", CAcqData::ResSample, "Offline=1", 0, EThen::Start,
       "(Run TD)", "F3\r\n[EOF]\r\n"},
      {"a sample, the first read fails, Start again", CAcqData::ResSample, "FailNext=TD.Intensity:LumInvValue", 1,
       EThen::Start, "(Get TD.Intensity)", "F3\r\n[EOF]\r\n"},
      {"a standard, offline as the run starts, Start again", CAcqData::ResStandard, "Offline=1", 0, EThen::Start,
       "(Run TD)", "F3\r\n[EOF]\r\n"},
      {"a sample, offline as the run starts, the program closes", CAcqData::ResSample, "Offline=1", 0, EThen::Close,
       "(Run TD)", "F1\r\nF2\r\nF3\r\n[EOF]\r\n"},
      {"a sample, the first read fails, New Method", CAcqData::ResSample, "FailNext=TD.Intensity:LumInvValue", 1,
       EThen::NewMethod, "(Get TD.Intensity)", "F1\r\nF2\r\nF3\r\n[EOF]\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const bool standards = c.Kind == CAcqData::ResStandard;
    const auto fileHolds = [standards](const char* pRecords) {
      return QString::fromUtf8(FileSection(standards) + pRecords);
    };
    ASSERT_NO_FATAL_FAILURE(OpenWithFileRows(standards, QStringLiteral("X"), "F1\r\nF2\r\nF3\r\n[EOF]\r\n"));
    *mEnding = SItemEnding{};
    mEnding->Run = 1;
    mEnding->AtRead = c.AtRead;
    mEnding->Action = [this, fault = QString::fromLatin1(c.Fault)] { mInstrument->ApplyEnvironment({fault}); };
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    ASSERT_EQ(mEnding->Action, nullptr) << "the run never came where it is to end";
    const QString ended = mWindow->StatusPanel(2)->text();
    EXPECT_TRUE(ended.endsWith(QLatin1String(c.Named))) << qPrintable(ended);
    EXPECT_EQ(mWindow->ExpData()->Grid()->NrRows(), 0) << "the run's empty result stays";
    if (!standards) EXPECT_EQ(Samples(), (QStringList{"F1@A3", "X2@A4"}));
    EXPECT_EQ(SampleInfoText(), fileHolds("F2\r\nF3\r\n[EOF]\r\n"));
    ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("Offline=0")}), QString());
    CAppServices::Wait(30);

    switch (c.Then) {
      case EThen::Start:
        mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
        EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
        EXPECT_EQ(Items(c.Kind), (QStringList{"F1", "F2"}));
        break;
      case EThen::Close: break;
      case EThen::NewMethod:
        NewMethod();
        EXPECT_EQ(SampleInfoText(), fileHolds(c.Left));
        break;
    }
    mPrompt.AnswerMessageBox(MsgAnswer::Yes);
    ASSERT_TRUE(mWindow->close());
    EXPECT_EQ(SampleInfoText(), fileHolds(c.Left));
    EXPECT_EQ(HeldJournals(), QStringList());
  }
}

// The instrument goes offline as the run starts on an item that took its
// record from the file: on the cell holder the first sample past the list,
// on the plate the second sample or standard. The automatic save holds that
// item without a point, and the close gives its record back to the file.
// As after a lost server, the next session loads the save and starts it:
// the row takes a record again, the one at the head of the file (the one
// given back, or the next when another workbench took that meanwhile),
// which the row and its item show. The next run takes what is left: each
// record is measured once, and the event log says so once.
TEST_F(WindowSamplePrepRunTest, ASavedItemWithoutAPointTakesARecordAgain) {
  const struct {
    const char* Meaning;
    const char* SampleAcc;
    int32_t Kind;
    int Run;                // the instrument run that finds it offline
    const char* Meanwhile;  // the records another workbench leaves in the file after the close
    QStringList Saved;      // the items of the automatic save
    QStringList Loaded;     // the loaded save's items, once measured
    QStringList Shown;      // the samples the Samples tab shows then
    QStringList Measured;   // what the event log says was measured
  } cases[] = {
      {"the cell holder", "CellHolder", CAcqData::ResSample, 3, nullptr, {"F1", "F2", "F3 not measured"},
       {"F1", "F2", "F3"}, {"F1@1", "F2@2", "F3@3"}, {"sample F1", "sample F2", "sample F3"}},
      {"the plate", "WPR", CAcqData::ResSample, 2, nullptr, {"F1", "F2 not measured"}, {"F1", "F2"},
       {"F1@A3", "F2@A4"}, {"sample F1", "sample F2", "sample F3"}},
      {"the plate, another workbench takes the record given back", "WPR", CAcqData::ResSample, 2, "F3\r\n",
       {"F1", "F2 not measured"}, {"F1", "F3"}, {"F1@A3", "F3@A4"}, {"sample F1", "sample F3"}},
      // A standard without a record left keeps its listed information.
      {"the plate, a standard", "WPR", CAcqData::ResStandard, 2, nullptr, {"F1", "F2 not measured"}, {"F1", "F2"},
       {}, {"standard F1", "standard F2", "standard F3", "standard X2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const bool standards = c.Kind == CAcqData::ResStandard;
    // A record of the other section keeps the file once these are taken:
    // the rows find their section empty instead of waiting for a file.
    const auto fileHolds = [standards](const char* pRecords) {
      return QString::fromUtf8(FileSection(standards) + pRecords + FileSection(!standards) + "Y9\r\n");
    };
    const auto typeRows = [&] {
      if (QLatin1String(c.SampleAcc) == QLatin1String("CellHolder"))
        TypeSamples({{"X1", "1"}, {"X2", "1"}}, QStringLiteral("File"));
      else
        TypeFileRows(standards, QStringLiteral("X"));
    };
    TearDown();
    SetUp();
    SetRecordEvents(QStringLiteral("True"));
    Open(QLatin1String(c.SampleAcc), kTimeDrive);
    ModAppFct::State().AppConfig->SetText(QStringLiteral("AutoSaveBinary"), QStringLiteral("True"));
    typeRows();
    {
      QFile file(SampleInfoPath());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(fileHolds("F1\r\nF2\r\nF3\r\n").toUtf8());
    }
    *mEnding = SItemEnding{};
    mEnding->Run = c.Run;
    mEnding->AtRead = 0;
    mEnding->Action = [this] { mInstrument->ApplyEnvironment({QStringLiteral("Offline=1")}); };
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    ASSERT_EQ(mEnding->Action, nullptr) << "the run never came where it is to end";
    const QString ended = mWindow->StatusPanel(2)->text();
    EXPECT_TRUE(ended.endsWith(QLatin1String("(Run TD)"))) << qPrintable(ended);
    const QString saved = NewestResultFile(QStringLiteral("*.res"));
    ASSERT_NE(saved, QString()) << "no automatic save";
    mPrompt.AnswerMessageBox(MsgAnswer::Yes);
    ASSERT_TRUE(mWindow->close());
    mWindow.reset();
    ASSERT_EQ(SampleInfoText(), fileHolds(c.Run == 3 ? "F3\r\n" : "F2\r\nF3\r\n")) << "the close gives the record back";
    if (c.Meanwhile) {
      QFile file(SampleInfoPath());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(fileHolds(c.Meanwhile).toUtf8());
    }

    Open(QLatin1String(c.SampleAcc), kTimeDrive);
    mPrompt.AnswerOpenFile(saved);
    mWindow->LoadResultFile();
    ASSERT_EQ(CAppServices::ErrorShown(), QString());
    EXPECT_EQ(Items(c.Kind), c.Saved);
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
    EXPECT_EQ(Items(c.Kind), c.Loaded);
    if (!standards) EXPECT_EQ(Samples(), c.Shown);

    typeRows();
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
    EXPECT_EQ(SampleInfoText(), fileHolds(""));
    QStringList measured;
    for (const QString& text : EventTexts().filter(QStringLiteral("Measured ")))
      measured << text.section(QLatin1Char(' '), 1);
    EXPECT_EQ(measured, c.Measured);
  }
}

// No file can hold the run's items: a link stands in the crash copy's
// place, and the result is not saved automatically. The journal keeps the
// measured standards' or samples' records while the program runs (a kill
// now loses the points, not the records); neither a new method nor the
// close gives them back to the file, and after the close no journal holds
// them.
TEST_F(WindowSamplePrepRunTest, ARecordMeasuredWhileNoFileHoldsItsItemNeverGoesBack) {
  for (const int32_t kind : {CAcqData::ResSample, CAcqData::ResStandard}) {
    const bool standards = kind == CAcqData::ResStandard;
    const QString left = QString::fromUtf8(FileSection(standards) + "F3\r\n[EOF]\r\n");
    for (const bool newMethod : {false, true}) {
      SCOPED_TRACE(std::string(standards ? "standards, " : "samples, ") +
                   (newMethod ? "New Method, then the close" : "the close"));
      ASSERT_NO_FATAL_FAILURE(OpenWithFileRows(standards, QStringLiteral("X"), "F1\r\nF2\r\nF3\r\n[EOF]\r\n"));
      ModAppFct::State().AppConfig->SetText(QStringLiteral("AutoSaveBinary"), QStringLiteral("False"));
      const QString copy = CCrashCopy::PathFor(mProxy->Directory(QStringLiteral("Temporary")), mWindowsUser);
      QFile::remove(copy);
      ASSERT_TRUE(QFile::link(mDir.filePath(QStringLiteral("elsewhere.res")), copy));
      mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
      EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
      EXPECT_EQ(Items(kind), (QStringList{"F1", "F2"}));
      EXPECT_NE(HeldJournals(), QStringList());

      if (newMethod) {
        NewMethod();
        EXPECT_EQ(SampleInfoText(), left);
      }
      mPrompt.AnswerMessageBox(MsgAnswer::Yes);
      ASSERT_TRUE(mWindow->close());
      EXPECT_EQ(SampleInfoText(), left);
      EXPECT_EQ(HeldJournals(), QStringList());
    }
  }
}

// The journal that keeps the first sample's record until a file holds its
// item cannot be written when the crash copy has the item's first points (a
// folder stands in its place): the failure is shown and logged as a failed
// save is, once, and the record stays the item's. The journal is mended
// while the item is measured, and lets go at the next batch: the run ends
// well. Or it stays as it is: the second sample cannot take its record,
// which stays in the file, and the run ends showing why the journal failed;
// so it does when the instrument goes offline in the first sample, whose
// points the crash copy holds although the item is not measured to its end.
// Once the program has closed, no journal holds a record, and the first
// sample's record never went back.
TEST_F(WindowSamplePrepRunTest, AJournalThatCannotLetGoIsShownAndLoggedAndNoMeasuredRecordComesBack) {
  const struct {
    const char* Meaning;
    bool MendedInTheRun;
    QStringList Measured;
    const char* Left;
    bool EndsInTheItem = false;  // the instrument goes offline in the first sample
  } cases[] = {
      {"mended while the item is measured", true, {"F1", "F2"}, "F3\r\n[EOF]\r\n"},
      {"mended after the run", false, {"F1"}, "F2\r\nF3\r\n[EOF]\r\n"},
      {"the run ends in the item, mended after it", false, {"F1 not measured"}, "F2\r\nF3\r\n[EOF]\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    ASSERT_NO_FATAL_FAILURE(OpenWithFileRows(false, QStringLiteral("X"), "F1\r\nF2\r\nF3\r\n[EOF]\r\n", true));
    QString journal;
    *mEnding = SItemEnding{};
    mEnding->Run = 1;
    mEnding->AtRead = 1;
    mEnding->Action = [&] {
      QStringList held = HeldJournals();
      held.removeIf([](const QString& pName) { return pName.endsWith(QLatin1String(".Owner")); });
      ASSERT_EQ(held.size(), 1) << "no journal keeps the record";
      journal = QFileInfo(SampleInfoPath()).dir().filePath(held.first());
      ASSERT_TRUE(QFile::remove(journal));
      ASSERT_TRUE(QDir().mkdir(journal));
      if (c.MendedInTheRun) TestClock().Schedule(3000, [&journal] { QDir().rmdir(journal); });
      if (c.EndsInTheItem)
        TestClock().Schedule(3000, [this] { mInstrument->ApplyEnvironment({QStringLiteral("Offline=1")}); });
    };
    const int events = EventTexts().size();
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    ASSERT_EQ(mEnding->Action, nullptr);
    ASSERT_FALSE(journal.isEmpty());
    QStringList logged = EventTexts().mid(events);
    logged.removeIf([](const QString& pText) { return !pText.startsWith(QLatin1String("Error saving")); });
    ASSERT_EQ(logged.size(), 1) << qPrintable(logged.join('\n'));
    const QString failure = logged.first().section(QStringLiteral(": "), 1);
    EXPECT_EQ(logged.first(), "Error saving sample information records: " + failure);
    EXPECT_TRUE(failure.contains(journal + QStringLiteral(": Is a directory"))) << qPrintable(failure);
    EXPECT_EQ(mWindow->StatusPanel(2)->text(), c.MendedInTheRun ? QString() : failure);
    EXPECT_EQ(Items(CAcqData::ResSample), c.Measured);

    ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("Offline=0")}), QString());
    QDir().rmdir(journal);
    mPrompt.AnswerMessageBox(MsgAnswer::Yes);
    ASSERT_TRUE(mWindow->close());
    EXPECT_EQ(SampleInfoText(), SamplesFile(c.Left));
    EXPECT_EQ(HeldJournals(), QStringList());
  }
}

// A message box that the system's signal finds open: the user's answer
// comes too late, the box gives the one that changes nothing.
class CSignalInBox : public IUserPrompt {
 public:
  CSignalInBox(int pSignal, int32_t pLateAnswer) : mSignal(pSignal), mLateAnswer(pLateAnswer) {
    mPrevious = CUserPrompt::Set(this);
  }
  ~CSignalInBox() override { CUserPrompt::Set(mPrevious); }
  int32_t MessageBox(const MessageBoxRequest& pRequest) override {
    Asked << pRequest.Text;
    ::raise(mSignal);
    CAppServices::Wait(0.1);
    return mLateAnswer;
  }
  std::optional<QString> OpenFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<QString> SaveFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<QString> BrowseFolder(QWidget*, const QString&, const QString&) override { return std::nullopt; }
  bool PrintSetup(QWidget*, QPrinter&) override { return false; }
  std::optional<QString> InputText(const TextInputRequest&) override { return std::nullopt; }
  QStringList Asked;

 private:
  int mSignal;
  int32_t mLateAnswer;
  IUserPrompt* mPrevious = nullptr;
};

// A logout, a shutdown or Ctrl+C ends the workbench as its close does,
// whatever it is doing, and asks no one: the record a row holds after a
// failed move is back in the sample-information file, a run that waits
// ends and its automatic save is written, a sample prompt or a message box
// open gives the answer that changes nothing, and the settings are saved.
// A further signal that comes while the close waits for the run to stop
// (a session that sends SIGTERM and then SIGHUP) does not begin the close
// again from inside it, which would leave the program running for good.
TEST_F(WindowSamplePrepRunTest, ASignalFromTheSystemEndsTheWorkbenchAsItsCloseDoes) {
  enum class EWhile { Idle, RecordHeld, RunWaits, SignalAgain, SamplePrompt, MessageBox };
  const struct {
    const char* Meaning;
    EWhile While;
    int32_t Measured;  // samples in the result
    bool RunEnds;      // the signal ends a run, whose automatic save follows
  } situations[] = {
      {"idle after a run", EWhile::Idle, 2, false},
      {"a row holds a record after a failed move", EWhile::RecordHeld, 1, false},
      {"a run waits for the instrument", EWhile::RunWaits, 1, true},
      {"a further signal while the close stops a run", EWhile::SignalAgain, 1, true},
      {"a sample prompt is open in a run", EWhile::SamplePrompt, 1, true},
      {"a message box is open", EWhile::MessageBox, 2, false},
  };
  for (const SEndSignal& sig : kEndSignals) {
    for (const auto& c : situations) {
      SCOPED_TRACE(std::string(sig.Name) + ", " + c.Meaning);
      *mEnding = SItemEnding{};
      if (c.While == EWhile::RecordHeld) {
        ASSERT_NO_FATAL_FAILURE(OpenWithFileRows(false, QStringLiteral("S"), "F1\r\nF2\r\nF3\r\n[EOF]\r\n"));
      } else {
        TearDown();
        SetUp();
        const bool runWaits = c.While == EWhile::RunWaits || c.While == EWhile::SignalAgain;
        ASSERT_NO_FATAL_FAILURE(Open(QString::fromLatin1(c.While == EWhile::SamplePrompt ? "CellHolder" : "WPR"),
                                     runWaits ? kTimeDrive : kRead));
        TypeSamples({{"X1", "A3"}, {"X2", "A4"}}, QStringLiteral("Keyboard"));
      }
      CAppState& state = ModAppFct::State();
      state.AppConfig->SetText(QStringLiteral("AutoSaveBinary"), QStringLiteral("True"));
      state.AppConfig->SetText(QStringLiteral("EndedBy"), QLatin1String(sig.Name));
      state.UserConfig->SetText(QStringLiteral("EndedBy"), QLatin1String(sig.Name));
      const QDir results(ModAppFct::ResultDirectory());
      const auto saved = [&results] { return results.entryList({QStringLiteral("*.res")}, QDir::Files).size(); };
      qsizetype savedBefore = 0;
      std::unique_ptr<CSignalInBox> box;

      switch (c.While) {
        case EWhile::Idle:
          mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
          ASSERT_EQ(mWindow->StatusPanel(2)->text(), "");
          savedBefore = saved();
          ::raise(sig.Number);
          break;
        case EWhile::RecordHeld:
          mEnding->Move = 2;
          mEnding->Action = [this] { mInstrument->ApplyEnvironment({QStringLiteral("AccOffline=WPR")}); };
          mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
          ASSERT_EQ(mEnding->Action, nullptr) << "the plate never started for the second row";
          ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("AccOffline=")}), QString());
          savedBefore = saved();
          ::raise(sig.Number);
          break;
        case EWhile::RunWaits:
        case EWhile::SignalAgain:
          // In the second sample's time drive; the further one while the
          // close waits its tenth of a second for the run to notice.
          TestClock().Schedule(15000, [&sig] { ::raise(sig.Number); });
          if (c.While == EWhile::SignalAgain) TestClock().Schedule(15010, [] { ::raise(SIGHUP); });
          mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
          break;
        case EWhile::SamplePrompt: {
          // The operator inserts the first sample; the second prompt is
          // open when the signal comes, and no one is there to answer it.
          int prompts = 0;
          mPreviousRunner = CModalDialog::SetRunner([&prompts, &sig](QDialog& pDialog) {
            pDialog.open();
            if (++prompts == 2) {
              ::raise(sig.Number);
              CAppServices::Wait(0.1);
              EXPECT_FALSE(pDialog.isVisible()) << "the prompt stayed open";
            }
            if (!pDialog.isVisible()) return;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&pDialog, &key);
          });
          mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
          break;
        }
        case EWhile::MessageBox:
          mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
          savedBefore = saved();
          // OK would clear the experiment.
          box = std::make_unique<CSignalInBox>(sig.Number, MsgAnswer::OK);
          mWindow->OnResultsToolbar(QStringLiteral("NewExp"), QString());
          ASSERT_EQ(box->Asked.size(), 1);
          break;
      }
      CAppServices::Wait(1);

      EXPECT_EQ(state.CurrentUser, nullptr) << "the window did not close";
      EXPECT_EQ(mDesktop.Beeps(), 0);
      if (box) EXPECT_EQ(box->Asked.size(), 1) << "the close asked";
      const auto result = mWindow->SelectedResult();
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result->AcqData(1)->SampleCount(), c.Measured);
      EXPECT_EQ(saved(), savedBefore + (c.RunEnds ? 1 : 0)) << "the automatic save";
      for (const auto& config : {std::make_pair(&CDBProxy::LoadAppConfig, QStringLiteral("KVAcquisition")),
                                 std::make_pair(&CDBProxy::LoadUserConfig, mWindowsUser)}) {
        auto stored = std::make_shared<CConfig>();
        EXPECT_EQ(((*mProxy).*config.first)(config.second, stored), 0);
        EXPECT_EQ(stored->GetText(QStringLiteral("EndedBy")), sig.Name) << "the settings";
      }
      QFile file(SampleInfoPath());
      const QByteArray left = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      if (c.While == EWhile::RecordHeld) EXPECT_EQ(left, FileSection(false) + "F2\r\nF3\r\n[EOF]\r\n");
      box.reset();
    }
  }
}

// A program on the same store killed after it took a record from the file
// and before an item held it: the workbench that starts next gives the
// record back, and its run measures it and saves its result. So also on a
// store the ini file names past a link and "..": the killed program's
// journal, the give-back, the take and the automatic save all find the
// folders the system walks the name to, and nothing goes where the name's
// text would lead.
TEST_F(WindowSamplePrepRunTest, ARecordAKilledProgramHeldGoesBackWhenTheWorkbenchStarts) {
  for (const bool pastALink : {false, true}) {
    SCOPED_TRACE(pastALink ? "a store named past a link and \"..\"" : "the store as made");
    if (pastALink) {
      TearDown();
      SetUp();
    }
    const QString decoy = pastALink ? NameStorePastALink() : QString();
    const QByteArray original = FileSection(false) + "F1\r\nF2\r\n[EOF]\r\n";
    {
      QFile file(SampleInfoPath());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(original);
    }
    ASSERT_NO_FATAL_FAILURE(KilledHoldingARecord());
    QFile file(SampleInfoPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.readAll(), FileSection(false) + "F2\r\n[EOF]\r\n");
    file.close();

    Open(QStringLiteral("WPR"), kTimeDrive);
    ModAppFct::State().AppConfig->SetText(QStringLiteral("AutoSaveBinary"), QStringLiteral("True"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Without the record back, the run would wait for the file until Stop.
    ASSERT_EQ(file.readAll(), original);
    file.close();
    TypeFileRows(false, QStringLiteral("X"));
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
    const auto data = mWindow->SelectedResult()->AcqData(1);
    QStringList items;
    for (int32_t i = 1; i <= data->SampleCount(); ++i)
      items << data->ItemInfo(CAcqData::ResSample, i)->ValueOf(CDataServices::SampleIDKey()).ToString();
    EXPECT_EQ(items, (QStringList{"F1", "F2"}));
    EXPECT_FALSE(QFile::exists(SampleInfoPath()));
    EXPECT_EQ(QFileInfo(NewestResultFile(QStringLiteral("*.res"))).fileName(),
              mWindow->SelectedResult()->Name() + ".res");
    if (pastALink) EXPECT_EQ(FilesBelow(decoy), QStringList());
  }
}

// A program on the store killed while it held a record, and the file
// written anew meanwhile without the record's section, or under other
// captions: the workbench that starts next names the record in the error
// panel and the event log, once, as a record its own program could not
// give back is named, and the journal keeps it for when the file has its
// place again.
TEST_F(WindowSamplePrepRunTest, ARecordAKilledProgramHeldThatCannotGoBackIsNamed) {
  const struct {
    const char* Meaning;
    QByteArray Meanwhile;
  } cases[] = {
      {"the section gone", "[Standards]\r\nStandard ID\r\nS1\r\n"},
      {"other captions", "[Samples]\r\nComment\tSample ID\r\nc\tG1\r\nc\tG2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    TearDown();
    SetUp();
    SetRecordEvents(QStringLiteral("True"));
    QFile file(SampleInfoPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(FileSection(false) + "F1\r\nF2\r\n");
    file.close();
    ASSERT_NO_FATAL_FAILURE(KilledHoldingARecord());
    ASSERT_TRUE(QFile::remove(SampleInfoPath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.Meanwhile);
    file.close();

    const int64_t mark = CAppServices::PanelMark();
    Open(QStringLiteral("WPR"), kTimeDrive);
    const QString named =
        "A record could not go back to the sample information file: \"F1\" (" + SampleInfoPath() + ")";
    EXPECT_EQ(mWindow->StatusPanel(2)->text(), named);
    EXPECT_EQ(CAppServices::ErrorsSince(mark), QStringList{named});
    const auto logged = [this] { return EventTexts().filter(QStringLiteral("could not go back")); };
    EXPECT_EQ(logged(), QStringList{"Error in sample preparation: " + named});
    // The takes of a run look again, and say it no more.
    TypeFileRows(false, QStringLiteral("X"));
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    EXPECT_EQ(logged().size(), 1);
    const QDir exchange = QFileInfo(SampleInfoPath()).dir();
    EXPECT_EQ(exchange.entryList({QStringLiteral(".SampleInfo.Held.*")}, QDir::Files | QDir::Hidden).size(), 2)
        << "the journal and its owner file keep the record";
  }
}

// A loaded result whose last sample holds its points but is not marked
// measured (a copy written just before the mark): Start measures that
// sample again, its new points in place of the old, no more of them than
// before, and the run's result is saved automatically all the same.
TEST_F(WindowSamplePrepRunTest, ARunThatMeasuresAnItemAgainIsSavedAutomatically) {
  Open(QStringLiteral("WPR"), kTimeDrive);
  TypeSamples({{"X1", "A3"}, {"X2", "A4"}}, QStringLiteral("Keyboard"));
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  ASSERT_EQ(mWindow->StatusPanel(2)->text(), "");
  const auto measured = mWindow->SelectedResult()->AcqData(1);
  ASSERT_EQ(measured->SampleCount(), 2);
  const int32_t points = measured->RecordCount();
  std::shared_ptr<CRecord> read;
  ASSERT_EQ(CDataServices::LoadRecordFile(NewestResultFile(QStringLiteral("*.res")), read), 0);
  const auto copy = std::dynamic_pointer_cast<CResults>(read);
  ASSERT_TRUE(copy);
  copy->AcqData(1)->SetMeasured(CAcqData::ResSample, 2, false);
  const QString left = QDir(ModAppFct::ResultDirectory()).filePath(QStringLiteral("Left.res"));
  ASSERT_EQ(CDataServices::SaveRecordFile(left, *copy), 0);
  mPrompt.AnswerOpenFile(left);
  mWindow->LoadResultFile();
  ASSERT_EQ(CAppServices::ErrorShown(), QString());

  const QDir results(ModAppFct::ResultDirectory());
  const auto saved = [&results] { return results.entryList({QStringLiteral("*.res")}, QDir::Files).size(); };
  const qsizetype before = saved();
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
  const auto data = mWindow->SelectedResult()->AcqData(1);
  EXPECT_TRUE(data->Measured(CAcqData::ResSample, 2));
  EXPECT_EQ(data->RecordCount(), points) << "the sample's points replaced, none added";
  EXPECT_EQ(saved(), before + 1) << "the automatic save";
}

// What outside programs read of a result: the item's information and its
// flags. Two standards and two samples are measured, the run going through
// or stopped in the first sample and started again.
struct SInfoRun {
  const SAcqModule* Module;
  bool Stopped;
};

void PrintTo(const SInfoRun& pCase, std::ostream* pOut) {
  *pOut << pCase.Module->ClassName << (pCase.Stopped ? " stopped and started again" : " never stopped");
}

class WindowItemInfoTest : public WindowSamplePrepRunTest, public ::testing::WithParamInterface<SInfoRun> {
 protected:
  // The selected result exported as text under pName, line by line.
  QStringList Exported(const QString& pName) {
    const QString path = QDir(ModAppFct::ResultDirectory()).filePath(pName + QStringLiteral(".txt"));
    mPrompt.AnswerSaveFile(path);
    mWindow->ExportResult();
    return TextLines(path);
  }
};

// The export says of each item what the data say: measured, not excluded,
// and for a sample whether its row belongs to the method, the same before
// and after a visit to the Samples tab, in the automatically saved text and
// in the result file read back.
TEST_P(WindowItemInfoTest, AnItemReadsTheSameWheneverAndWhereverItsResultIsWritten) {
  const SInfoRun& c = GetParam();
  Open(QStringLiteral("WPR"), *c.Module);
  ModAppFct::State().AppConfig->SetText(QStringLiteral("AutoSaveBinary"), QStringLiteral("True"));
  ModAppFct::State().AppConfig->SetText(QStringLiteral("AutoSaveAscii"), QStringLiteral("True"));
  TypeSamples({{"X1", "A3"}, {"X2", "A4"}}, QStringLiteral("Keyboard"), {}, {{"S1", "A1", "10"}, {"S2", "A2", "40"}});
  if (c.Stopped) {
    mEnding->Run = 2 * std::max(1, c.Module->RunsPerItem) + 1;
    mEnding->Action = [this] { mWindow->OnMainToolbar(QStringLiteral("Stop"), QString()); };
  }
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  if (c.Stopped) {
    ASSERT_EQ(mEnding->Action, nullptr);
    ASSERT_EQ(mWindow->SelectedResult()->AcqData(1)->SampleCount(), 1);
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  }
  ASSERT_EQ(mWindow->StatusPanel(2)->text(), "");
  const auto data = mWindow->SelectedResult()->AcqData(1);
  ASSERT_EQ(data->StdCount(), 2);
  ASSERT_EQ(data->SampleCount(), 2);

  const QStringList before = Exported(QStringLiteral("Before"));
  EXPECT_EQ(Cells(before, QStringLiteral("Measured")), QStringList(4, QStringLiteral("True")));
  // A map's block names its flag "Excluded", a table "Exclude".
  EXPECT_EQ(Cells(before, QStringLiteral("Exclude")) + Cells(before, QStringLiteral("Excluded")),
            QStringList(4, QStringLiteral("False")));
  EXPECT_EQ(Cells(before, QStringLiteral("Required")), QStringList(2, QStringLiteral("False")));
  EXPECT_EQ(TextLines(NewestResultFile(QStringLiteral("*.txt"))), before) << "the automatically saved text";

  mWindow->ShowTab(QStringLiteral("TabSamples"));
  mWindow->ShowTab(QStringLiteral("TabSetup"));
  EXPECT_EQ(Exported(QStringLiteral("After")), before) << "after a visit to the Samples tab";

  ASSERT_EQ(mWindow->ImportResultRecord(NewestResultFile(QStringLiteral("*.res"))), 0);
  EXPECT_EQ(Exported(QStringLiteral("ReadBack")), before) << "the automatically saved result read back";
}

const SInfoRun kInfoRuns[] = {{&kTimeDrive, false}, {&kTimeDrive, true}, {&kMap, false}, {&kMap, true}};

INSTANTIATE_TEST_SUITE_P(Modules, WindowItemInfoTest, ::testing::ValuesIn(kInfoRuns),
                         [](const ::testing::TestParamInfo<SInfoRun>& pInfo) {
                           return std::string(pInfo.param.Module->ClassName) +
                                  (pInfo.param.Stopped ? "StoppedAndStartedAgain" : "NeverStopped");
                         });

// What the Samples tab shows is what every save holds, whether the tab was
// left before or not: the user ticks "Exclude" for the measured sample X1
// and renames it "Y1" on the tab, leaving the cell with Return or still
// typing in it, and saves at once by one of the window's commands.
class WindowSamplesEditSaveTest : public WindowSamplePrepRunTest {
 protected:
  // "id" of the first sample of pData, "id excluded" when it is.
  static QString FirstSample(const CAcqData& pData) {
    if (pData.SampleCount() < 1) return QStringLiteral("no sample");
    return pData.ItemInfo(CAcqData::ResSample, 1)->ValueOf(CDataServices::SampleIDKey()).ToString() +
           (pData.Excluded(CAcqData::ResSample, 1) ? QStringLiteral(" excluded") : QString());
  }
  // The same of a result or an experiment file (its first result).
  static QString FirstSampleOfFile(const QString& pPath) {
    std::shared_ptr<CRecord> read;
    if (CDataServices::LoadRecordFile(pPath, read) != 0) return QStringLiteral("unreadable ") + pPath;
    auto result = std::dynamic_pointer_cast<CResults>(read);
    if (const auto experiment = std::dynamic_pointer_cast<CExperiment>(read))
      result = experiment->Count() > 0 ? experiment->Item(1) : nullptr;
    return result ? FirstSample(*result->AcqData(1)) : QStringLiteral("no result");
  }
  // The same of a text export.
  static QString FirstSampleOfText(const QString& pPath) {
    const QStringList lines = TextLines(pPath);
    return Cells(lines, QStringLiteral("Sample ID")).value(0) +
           (Cells(lines, QStringLiteral("Exclude")).value(0) == QLatin1String("True") ? QStringLiteral(" excluded")
                                                                                        : QString());
  }
  QString ResultFile(const char* pName) const { return QDir(ModAppFct::ResultDirectory()).filePath(QLatin1String(pName)); }
};

TEST_F(WindowSamplesEditSaveTest, EverySaveHoldsWhatTheSamplesTabShows) {
  const struct {
    const char* Command;
    // Saves by the command; answers the first sample as the file holds it.
    std::function<QString()> Save;
    const char* Held;
  } saves[] = {
      {"Save Data as text, main toolbar",
       [this] {
         mPrompt.AnswerSaveFile(ResultFile("Saved.txt"));
         mWindow->OnMainToolbar(QStringLiteral("SaveData"), QString());
         return FirstSampleOfText(ResultFile("Saved.txt"));
       },
       "Y1 excluded"},
      {"Save Data as a result file, File menu",
       [this] {
         mPrompt.AnswerSaveFile(ResultFile("Saved.res"));
         mWindow->MenuEntry(QStringLiteral("mnuFile"), 6)->trigger();
         return FirstSampleOfFile(ResultFile("Saved.res"));
       },
       "Y1 excluded"},
      // The file names each curve by its item's id; it keeps no flags.
      {"Save Data as a time-drive file, main toolbar",
       [this] {
         mPrompt.AnswerSaveFile(ResultFile("Saved.td"));
         mWindow->OnMainToolbar(QStringLiteral("SaveData"), QString());
         QFile file(ResultFile("Saved.td"));
         if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("not written");
         const QByteArray bytes = file.readAll();
         return QString::fromLatin1(bytes.contains("Y1") ? "Y1" : bytes.contains("X1") ? "X1" : "no id");
       },
       "Y1"},
      {"Save Experiment, results toolbar",
       [this] {
         mPrompt.AnswerSaveFile(ResultFile("Saved.exp"));
         mWindow->OnResultsToolbar(QStringLiteral("SaveExp"), QString());
         return FirstSampleOfFile(ResultFile("Saved.exp"));
       },
       "Y1 excluded"},
      {"Save Experiment, File menu",
       [this] {
         mPrompt.AnswerSaveFile(ResultFile("Saved.exp"));
         mWindow->MenuEntry(QStringLiteral("mnuFile"), 10)->trigger();
         return FirstSampleOfFile(ResultFile("Saved.exp"));
       },
       "Y1 excluded"},
      {"the automatic save of the next Start",
       [this] {
         mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
         return FirstSampleOfFile(NewestResultFile(QStringLiteral("*.res")));
       },
       "Y1 excluded"},
      {"the crash copy of the next Start",
       [this] {
         mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
         return FirstSampleOfFile(CCrashCopy::PathFor(mProxy->Directory(QStringLiteral("Temporary")), mWindowsUser));
       },
       "Y1 excluded"},
  };
  for (const auto& save : saves) {
    for (const bool leaveCell : {true, false}) {
      SCOPED_TRACE(std::string(save.Command) + (leaveCell ? ", the cell left" : ", still typing in the cell"));
      TearDown();
      SetUp();
      Open(QStringLiteral("WPR"), kTimeDrive);
      TypeSamples({{"X1", "A3"}, {"X2", "A4"}}, QStringLiteral("Keyboard"));
      // A first run stopped after X1: X2 is left for the next Start.
      *mEnding = SItemEnding();
      mEnding->Run = 1;
      mEnding->Action = [this] { mWindow->OnMainToolbar(QStringLiteral("Stop"), QString()); };
      mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
      ASSERT_EQ(mWindow->SelectedResult()->AcqData(1)->SampleCount(), 1);
      ASSERT_EQ(FirstSample(*mWindow->SelectedResult()->AcqData(1)), "X1");

      mWindow->show();
      mWindow->ShowTab(QStringLiteral("TabSamples"));
      KVSpread* grid = SampleGrid();
      ASSERT_NE(grid, nullptr);
      const int excluded = grid->ColIndex(CDataServices::ExcludedKey());
      ASSERT_GT(excluded, 0);
      ClickCell(*grid, excluded, 1);
      QTest::keyClick(grid->View(), Qt::Key_Space);
      ASSERT_TRUE(grid->Cell(excluded, 1).ToBool()) << "the tick is shown";
      const int id = grid->ColIndex(CDataServices::SampleIDKey());
      TypeIntoCell(*grid, id, 1, QStringLiteral("Y1"), leaveCell);
      if (leaveCell) ASSERT_EQ(grid->Cell(id, 1).ToString(), "Y1");

      EXPECT_EQ(save.Save(), save.Held);
      EXPECT_EQ(grid->Cell(id, 1).ToString(), "Y1") << "the tab shows what was typed";
    }
  }
}

// A session that the system ends (a logout, a shutdown) while a result
// holds changes no file has loses none of them: the result, with what the
// Samples tab shows, is kept as a crash copy beside the others, and the
// event log names the copy. A result as it was loaded or last saved is
// kept by no copy; nor is anything by the user's own close, which asked.
TEST_F(WindowSamplesEditSaveTest, ASignalKeepsEachResultWithChangesNoFileHas) {
  // The user ticks "Exclude" for X1 and renames it "Y1" on the tab.
  const auto edit = [this](bool pLeaveCell) {
    mWindow->show();
    mWindow->ShowTab(QStringLiteral("TabSamples"));
    KVSpread* grid = SampleGrid();
    ASSERT_NE(grid, nullptr);
    ClickCell(*grid, grid->ColIndex(CDataServices::ExcludedKey()), 1);
    QTest::keyClick(grid->View(), Qt::Key_Space);
    TypeIntoCell(*grid, grid->ColIndex(CDataServices::SampleIDKey()), 1, QStringLiteral("Y1"), pLeaveCell);
  };
  const auto load = [this](const char* pName, int pMenuEntry) {
    const auto before = mWindow->SelectedResult();
    mPrompt.AnswerOpenFile(ResultFile(pName));
    mWindow->MenuEntry(QStringLiteral("mnuFile"), pMenuEntry)->trigger();
    ASSERT_NE(mWindow->SelectedResult(), before) << "nothing loaded";
  };
  const auto save = [this](const char* pName, int pMenuEntry) {
    mPrompt.AnswerSaveFile(ResultFile(pName));
    mWindow->MenuEntry(QStringLiteral("mnuFile"), pMenuEntry)->trigger();
  };
  // A file of the run's result, written by another program, loaded.
  const auto loadCopy = [&] {
    ASSERT_EQ(CDataServices::SaveRecordFile(ResultFile("Copy.res"), *mWindow->SelectedResult()), 0);
    load("Copy.res", 5);
  };
  const struct {
    const char* Meaning;
    bool AutoSave;
    std::function<void()> After;  // the first run
    QStringList Kept;             // the first sample of each copy kept
    bool ByTheUser = false;       // closed by its close box, not by a signal
  } cases[] = {
      {"an id changed, the cell left", true, [&] { edit(true); }, {"Y1 excluded"}},
      {"an id still being typed", true, [&] { edit(false); }, {"Y1 excluded"}},
      {"nothing changed since the automatic save", true, [] {}, {}},
      {"an edit saved by Save Data",
       true,
       [&] {
         edit(false);
         save("Saved.res", 6);
       },
       {}},
      {"an edit saved by Save Experiment",
       true,
       [&] {
         edit(false);
         save("Saved.exp", 10);
       },
       {}},
      // A command no menu offers: the result as a record of the store.
      {"an edit saved by Save Result",
       true,
       [&] {
         edit(false);
         mPrompt.AnswerSaveFile(mProxy->Directory(QStringLiteral("Results")) + QStringLiteral("/Stored.res"));
         mWindow->SaveResultToDatabase();
       },
       {}},
      {"an experiment loaded",
       true,
       [&] {
         save("Saved.exp", 10);
         load("Saved.exp", 9);
       },
       {}},
      {"a run not saved automatically", false, [] {}, {"X1"}},
      {"a run not saved automatically, a file loaded after", false, [&] { loadCopy(); }, {"X1"}},
      {"a run not saved automatically, a file loaded after and changed",
       false,
       [&] {
         loadCopy();
         edit(true);
       },
       {"X1", "Y1 excluded"}},
      {"the user's own close after an edit", true, [&] { edit(true); }, {}, true},
  };
  int signal = 0;
  for (const auto& c : cases) {
    const SEndSignal& sig = kEndSignals[signal++ % 2];
    SCOPED_TRACE(std::string(c.Meaning) + (c.ByTheUser ? "" : std::string(", ") + sig.Name));
    TearDown();
    SetUp();
    SetRecordEvents(QStringLiteral("True"));
    Open(QStringLiteral("WPR"), kTimeDrive);
    ModAppFct::State().AppConfig->SetText(QStringLiteral("AutoSaveBinary"), c.AutoSave ? "True" : "False");
    TypeSamples({{"X1", "A3"}, {"X2", "A4"}}, QStringLiteral("Keyboard"));
    // Stopped after X1, as in every save above.
    *mEnding = SItemEnding();
    mEnding->Run = 1;
    mEnding->Action = [this] { mWindow->OnMainToolbar(QStringLiteral("Stop"), QString()); };
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    ASSERT_EQ(mWindow->SelectedResult()->AcqData(1)->SampleCount(), 1);
    ASSERT_NO_FATAL_FAILURE(c.After());

    if (c.ByTheUser) {
      mPrompt.AnswerMessageBox(MsgAnswer::Yes);
      EXPECT_TRUE(mWindow->close());
    } else {
      ::raise(sig.Number);
      CAppServices::Wait(1);
    }
    EXPECT_EQ(ModAppFct::State().CurrentUser, nullptr) << "the window did not close";

    const QDir temporary(mProxy->Directory(QStringLiteral("Temporary")));
    const QStringList copies = temporary.entryList({QStringLiteral("TempData_*(*)*.res")}, QDir::Files);
    QStringList kept;
    QStringList paths;
    for (const QString& copy : copies) {
      paths << temporary.filePath(copy);
      kept << FirstSampleOfFile(paths.last());
    }
    EXPECT_EQ(kept, c.Kept);
    QStringList named;
    for (const QString& event : EventTexts())
      if (event.startsWith(QLatin1String("Kept unsaved result "))) named << event.section(QStringLiteral(" => "), -1);
    EXPECT_EQ(named, paths) << "the event log names each copy";
  }
}

// A standard's id still being typed on the Samples tab when Save Method is
// chosen is in the saved method, as it is in a saved result.
TEST_F(WindowSamplesEditSaveTest, SaveMethodHoldsTheCellStillBeingTyped) {
  Open(QStringLiteral("WPR"), kTimeDrive);
  TypeSamples({}, QStringLiteral("Keyboard"), {}, {{"S1", "A1", "10"}, {"S2", "A2", "40"}});
  mWindow->show();
  mWindow->ShowTab(QStringLiteral("TabSamples"));
  QWidget* module = mWindow->SamplePrep().Extender()->Control();
  KVSpread* grid = module ? module->findChild<KVSpread*>(QStringLiteral("KVSStd")) : nullptr;
  ASSERT_NE(grid, nullptr);
  TypeIntoCell(*grid, grid->ColIndex(CDataServices::SampleIDKey()), 1, QStringLiteral("T1"), false);

  const QString path = QDir(ModAppFct::MethodDirectory()).filePath(QStringLiteral("Typed.mth"));
  mPrompt.AnswerSaveFile(path);
  mWindow->MenuEntry(QStringLiteral("mnuFile"), 2)->trigger();
  std::shared_ptr<CRecord> read;
  ASSERT_EQ(CDataServices::LoadRecordFile(path, read), 0);
  const auto process = std::dynamic_pointer_cast<CProcess>(read);
  ASSERT_TRUE(process);
  const int32_t entry = process->LastEntryOf(QStringLiteral("CMethAcquis"));
  ASSERT_GT(entry, 0);
  const auto method = std::dynamic_pointer_cast<CMethAcquis>(process->Entry(entry)->Method());
  ASSERT_TRUE(method);
  const CGenericList& stds = *method->StdTable();
  ASSERT_GT(stds.IndexOf(CDataServices::SampleIDKey()), 0);
  ASSERT_EQ(stds.RowCount(), 2);
  EXPECT_EQ(stds.Value(stds.IndexOf(CDataServices::SampleIDKey()), 1).ToString(), "T1");
}

// With the calculation and presentation modules, a hand-over from the
// Samples tab makes the report anew but leaves its page, which nobody sees
// then, as it was: laying out a report of thousands of rows costs most of
// a hand-over. The page shows the tab's last edit as it appears; an export
// holds it too.
TEST_F(WindowSamplesEditSaveTest, TheReportPageShowsTheLastEditOnlyAsItAppears) {
  Open(QStringLiteral("WPR"), kTimeDrive, true);
  TypeSamples({{"X1", "A3"}, {"X2", "A4"}}, QStringLiteral("Keyboard"));
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  ASSERT_EQ(Items(CAcqData::ResSample), (QStringList{"X1", "X2"}));
  mWindow->show();
  const IPresentModule report = mWindow->Report();
  QWidget* module = report.Extender()->Control();
  const auto* page = module ? module->findChild<QTextBrowser*>(QStringLiteral("TxtReport")) : nullptr;
  ASSERT_NE(page, nullptr);
  // The user clicks a tab.
  const auto click = [this](const char* pTab) {
    const QStringList tabs = {"TabSamples", "TabSetup", "TabCalc", "TabReport", "TabManual"};
    mWindow->NavBar()->Strip()->SetCurrTab(static_cast<int>(tabs.indexOf(QLatin1String(pTab))));
  };
  click("TabReport");
  const QString seen = page->toPlainText();
  ASSERT_TRUE(seen.contains(QStringLiteral("X1"))) << qPrintable(seen);

  const struct {
    const char* Meaning;
    std::function<void()> HandOver;
  } handOvers[] = {
      {"leaving the tab", [&] { click("TabSetup"); }},
      {"Save Data on the tab",
       [this] {
         mPrompt.AnswerSaveFile(ResultFile("Saved.res"));
         mWindow->OnMainToolbar(QStringLiteral("SaveData"), QString());
       }},
  };
  QString typed;
  for (const auto& handOver : handOvers) {
    SCOPED_TRACE(handOver.Meaning);
    click("TabSamples");
    KVSpread* grid = SampleGrid();
    ASSERT_NE(grid, nullptr);
    typed = QStringLiteral("Y%1").arg(&handOver - handOvers + 1);
    TypeIntoCell(*grid, grid->ColIndex(CDataServices::SampleIDKey()), 1, typed, true);
    handOver.HandOver();
    EXPECT_EQ(Items(CAcqData::ResSample), (QStringList{typed, "X2"}));
    const QString html = report.Object().Get(QStringLiteral("ReportHtml")).ToString();
    EXPECT_TRUE(html.contains(QStringLiteral("<td>") + typed + QStringLiteral("</td>"))) << qPrintable(html);
    EXPECT_EQ(page->toPlainText(), seen) << "the page nobody sees was laid out anew";
  }

  click("TabReport");
  EXPECT_TRUE(page->toPlainText().contains(typed)) << qPrintable(page->toPlainText());
  EXPECT_FALSE(page->toPlainText().contains(QStringLiteral("X1"))) << qPrintable(page->toPlainText());
  mPrompt.AnswerSaveFile(ResultFile("Report.html"));
  mWindow->OnContextToolbar(QStringLiteral("Report"), QStringLiteral("Export"), QString());
  QFile exported(ResultFile("Report.html"));
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(exported.readAll()).contains(QStringLiteral("<td>") + typed + QStringLiteral("</td>")));
}

class WindowCrashCopyLoadTest : public WindowSamplePrepRunTest, public ::testing::WithParamInterface<const SAcqModule*> {};

// The crash copy as a kill in the middle of an item leaves it (a map after
// its first step), loaded with Load Data: the item is not measured, its row
// is not ticked, and Start measures it again to its end.
TEST_P(WindowCrashCopyLoadTest, AnItemCopiedInItsMiddleIsMeasuredAgainByTheNextStart) {
  const SAcqModule& module = *GetParam();
  Open(QStringLiteral("WPR"), module);
  TypeSamples({{"X1", "A3"}}, QStringLiteral("Keyboard"));
  const QString copy = CCrashCopy::PathFor(mProxy->Directory("Temporary"), mWindowsUser);
  const QString left = QDir(ModAppFct::ResultDirectory()).filePath(QStringLiteral("Left.res"));
  mEnding->Run = std::max(1, module.RunsPerItem);
  mEnding->Action = [&] { ASSERT_TRUE(QFile::copy(copy, left)); };
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  ASSERT_EQ(mEnding->Action, nullptr);
  ASSERT_EQ(mWindow->StatusPanel(2)->text(), "");

  mPrompt.AnswerOpenFile(left);
  mWindow->LoadResultFile();
  EXPECT_EQ(CAppServices::ErrorShown(), QString());
  const auto loaded = mWindow->SelectedResult()->AcqData(1);
  ASSERT_EQ(loaded->SampleCount(), 1);
  EXPECT_GT(loaded->RecordCount(), 0);
  EXPECT_FALSE(loaded->Measured(CAcqData::ResSample, 1));
  ASSERT_NE(SampleGrid(), nullptr);
  EXPECT_FALSE(SampleGrid()->Cell(1, 1).ToBool()) << "the row is ticked";

  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
  const auto data = mWindow->SelectedResult()->AcqData(1);
  ASSERT_EQ(data->SampleCount(), 1);
  EXPECT_TRUE(data->Measured(CAcqData::ResSample, 1));
  const int perItem = data->PointCount(1) * (data->ScanDimCount() > 1 ? data->PointCount(2) : 1);
  ASSERT_EQ(data->RecordCount(), perItem) << "the item whole, once";
  for (int32_t r = 1; r <= data->RecordCount(); ++r)
    EXPECT_FALSE(CConvert::IsNoValue(data->Record(r).Values.front())) << "point " << r;
}

INSTANTIATE_TEST_SUITE_P(Modules, WindowCrashCopyLoadTest, ::testing::Values(&kTimeDrive, &kScan, &kMap),
                         [](const ::testing::TestParamInfo<const SAcqModule*>& pInfo) {
                           return std::string(pInfo.param->ClassName);
                         });

}  // namespace
