/*
 * Tests the validation main window's report commands: sending the shown result curve to the
 * calculator, loading a saved validation record, copying the report text to the clipboard and
 * printing it. The WindowReport fixture adds a wall clock that can be made to advance one second
 * per reading, and a helper that lists the record files a run leaves in the proxy's "Validation"
 * directory. Each test drives the window through menu actions, toolbar clicks or direct commands,
 * answers file and print prompts in advance through mPrompt, and checks the status panel, the
 * event log or the recording calculator.
 */
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QPrinter>

#include "services/CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "platform/Desktop.h"
#include "platform/PlatformErrors.h"
#include "quillet/QuilletHandOff.h"
#include "quillet/testsupport/QuilletTestSupport.h"
#include "validation/core/ValidReport.h"
#include "validation/ValidTBMain.h"
#include "validation/tests/ValidTestSupport.h"

namespace {

class WindowReport : public ValidWindowTest {
 protected:
  // The wall clock the window reads: a second later at each reading.
  void TickingNow() {
    // mTicks is post-incremented, so readings come one second apart and two sends in a row get
    // different Created stamps. The lambda captures this, so the fixture must outlive every clock
    // reading.
    CWallClock::SetSource([this]() { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)).addSecs(mTicks++); });
  }
  QStringList ValidationRecords() const {
    // The folder is asked of the proxy on each call, so the list follows whatever directory the
    // test store uses.
    const QString folder = ModAppFct::State().DBProxy->Directory("Validation");
    QStringList paths;
    // Only regular files matching *.vld are kept, each joined to the folder with "/" to give a
    // full path.
    for (const QString& name : QDir(folder).entryList({"*.vld"}, QDir::Files)) paths.append(folder + "/" + name);
    return paths;
  }
  int mTicks = 0;
};

TEST_F(WindowReport, CalculatorGetsNothingBeforeACurveIsShown) {
  CRecordingCalculator calculator;
  frmMain& window = StartWindow();
  ASSERT_FALSE(window.CurrentCurve());
  window.MenuAction("mnuSendCalc")->trigger();
  // With no curve shown, the command stops before it links to the calculator at all.
  EXPECT_EQ(calculator.Links(), 0);
}

TEST_F(WindowReport, FailingCalculatorShowsItsErrorAndTheCommandEnds) {
  CRecordingCalculator calculator;
  frmMain& window = StartWindow();
  window.ShowResultCurve(1);
  ASSERT_TRUE(window.CurrentCurve());
  calculator.FailWith(PlatformError::PathFileAccess);
  // An empty context makes the status text comparable with the bare error text below.
  CErrorService::SetContext(QString());
  window.MenuAction("mnuSendCalc")->trigger();
  // One link was attempted, but the failure ends the command before anything is sent.
  EXPECT_EQ(calculator.Links(), 1);
  EXPECT_TRUE(calculator.Sent().empty());
  EXPECT_EQ(StatusPanel(), CErrorService::ErrorText(PlatformError::PathFileAccess));
}

TEST_F(WindowReport, AfterLoadingARecordItsRamanScanGoesToTheCalculatorOncePerSend) {
  // The clock is swapped before the window starts, so every reading the window takes comes from
  // the ticking source.
  TickingNow();
  frmMain& window = StartWindow();
  // A run leaves its record in the validation folder.
  RunWithDuring([]() {}, 1000);
  const QStringList records = ValidationRecords();
  ASSERT_EQ(records.size(), 1);

  mPrompt.AnswerOpenFile(records.first());
  window.MenuAction("mnuLoad")->trigger();
  // Exactly one open-file prompt was shown, and its title, starting folder and extension are
  // checked below.
  ASSERT_EQ(mPrompt.Asked().size(), 1);
  const auto& asked = mPrompt.Asked().first().File;
  EXPECT_EQ(asked.Title, "Load Validation Data");
  EXPECT_EQ(asked.InitialFolder, ModAppFct::State().DBProxy->Directory("Validation"));
  EXPECT_EQ(asked.DefaultExtension, "vld");
  ASSERT_EQ(window.CurrentCurve(), window.ResultCurve(1));

  CRecordingCalculator calculator;
  window.SendResultsToCalculator();
  // Two sends in a row must each produce a hand-off. The loaded data stays in place, so the point
  // counts match.
  window.SendResultsToCalculator();
  ASSERT_EQ(calculator.Sent().size(), 2u);
  const auto first = QuilletHandOff::Read(calculator.Sent()[0]);
  const auto second = QuilletHandOff::Read(calculator.Sent()[1]);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0].SampleID, "Sealed Water Cell");
  EXPECT_EQ(first[0].Analyst, mWindowsUser);
  EXPECT_EQ(first[0].CurveID, window.ResultCurve(1)->ID());
  EXPECT_GT(first[0].Points, 0);
  EXPECT_EQ(second[0].Points, first[0].Points);
  // Each send reads the ticking clock anew, so the two creation stamps differ.
  EXPECT_NE(first[0].Created, second[0].Created);
}

TEST_F(WindowReport, LoadOfAMissingFileShowsTheErrorAndChangesNothing) {
  frmMain& window = StartWindow();
  const QString inst = Label("LblInst");
  mPrompt.AnswerOpenFile(mDir.path() + "/nowhere.vld");
  window.LoadCommand();
  EXPECT_FALSE(StatusPanel().isEmpty());
  // A failed load leaves the instrument label and the reload mark as they were.
  EXPECT_EQ(Label("LblInst"), inst);
  EXPECT_FALSE(window.ReloadMark());
}

TEST_F(WindowReport, CopyPutsTheReportTextOnTheClipboardExceptDuringARun) {
  frmMain& window = StartWindow();
  window.InfoLabel("LblComment")->setText("cell 4");
  CDesktop::SetClipboardText("before");
  window.Toolbar()->Click("CopyClip");
  const QString copied = CDesktop::ClipboardText();
  EXPECT_EQ(copied, ValidReport::ClipboardText(window.ReportView()));
  EXPECT_TRUE(copied.contains("Company:           Brekkeson"));
  // The comment label's text comes last in the report, followed by a CRLF line end.
  EXPECT_TRUE(copied.endsWith("cell 4\r\n"));

  // While running neither the clipboard nor the printer is touched (a print
  // dialog would be an unexpected prompt).
  RunWithDuring([&]() {
    CDesktop::SetClipboardText("during");
    // A result of 0 while running means nothing was copied. The clipboard check two lines down
    // confirms it.
    EXPECT_EQ(window.CopyResultsText(), 0);
    window.PrintResults();
    EXPECT_EQ(CDesktop::ClipboardText(), "during");
    // Asking for an abort after the checks lets the run end.
    CAppServices::SetAbortRequested(true);
  });
}

TEST_F(WindowReport, PrintButtonPrintsTheReportToTheChosenFile) {
  frmMain& window = StartWindow();
  const QString pdf = mDir.path() + "/report.pdf";
  // The print-setup answer points the printer at a PDF file, so a successful print can be seen as
  // that file existing.
  mPrompt.AnswerPrintSetup([pdf](QPrinter& pPrinter) {
    pPrinter.setOutputFormat(QPrinter::PdfFormat);
    pPrinter.setOutputFileName(pdf);
  });
  window.Toolbar()->Click("Print");
  EXPECT_TRUE(QFile::exists(pdf));
  // A cancelled dialog prints nothing and reports nothing.
  QFile::remove(pdf);
  mPrompt.CancelPrintSetup();
  // The status panel is cleared first, so the empty check below proves that a cancelled print
  // shows nothing.
  CAppServices::ShowError(QString());
  window.PrintResults();
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_TRUE(StatusPanel().isEmpty());
}

// A printout that cannot be written (here into a "folder" that is a plain
// file) is shown and recorded, naming the file and the system's reason.
TEST_F(WindowReport, APrintoutThatCannotBeWrittenIsShownAndRecorded) {
  SetRecordEvents("True");
  frmMain& window = StartWindow();
  const QString plain = mDir.path() + "/plain";
  QFile file(plain);
  // An empty regular file is created at "plain", so writing "plain/report.pdf" fails with ENOTDIR.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString pdf = plain + "/report.pdf";
  mPrompt.AnswerPrintSetup([pdf](QPrinter& pPrinter) {
    pPrinter.setOutputFormat(QPrinter::PdfFormat);
    pPrinter.setOutputFileName(pdf);
  });
  window.Toolbar()->Click("Print");
  const QString shown = StatusPanel();
  // The shown text must contain "(" followed by the output path, the failing parent path and the
  // system's text for ENOTDIR.
  EXPECT_TRUE(shown.contains("(" + pdf + ": " + plain + ": " + QString::fromLocal8Bit(std::strerror(ENOTDIR))))
      << qPrintable(shown);
  ASSERT_FALSE(EventTexts().isEmpty());
  // The recorded event is the fixed prefix followed by exactly what the status panel shows.
  EXPECT_EQ(EventTexts().last(), "Error printing results: " + shown);
}

}  // namespace
