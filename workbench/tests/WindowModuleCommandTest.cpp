// Every command the user gives a module through the window (the context
// toolbars' buttons, a function key's instrument commands): a failure the
// module answers or raises is shown in the error panel, in the place of
// what an earlier command closed with, and recorded in the event log,
// naming the file and the system's reason.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QPrinter>
#include <QTableView>

#include "WorkbenchTestSupport.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CVector.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "kvcontrols/KVSpread.h"
#include "platform/PlatformErrors.h"
#include "workbench/controls/CPicButton.h"
#include "workbench/controls/TBReport.h"
#include "workbench/controls/UCResults.h"
#include "workbench/controls/testsupport/WbTestSupport.h"
#include "workbench/testsupport/HostedModuleTest.h"

namespace {

// A file in a "folder" that is a plain file: no account, root included,
// can make it, and the system says why.
QString UnderAPlainFile(const QString& pDir, const QString& pName) {
  const QString plain = pDir + QStringLiteral("/plain");
  QFile file(plain);
  if (!file.exists() && file.open(QIODevice::WriteOnly)) file.close();
  return plain + QLatin1Char('/') + pName;
}

// Why a file UnderAPlainFile cannot be written: the plain file is named.
QString PlainFileReason(const QString& pDir) {
  return pDir + QStringLiteral("/plain: ") + QString::fromLocal8Bit(std::strerror(ENOTDIR));
}

// What a failed module command leaves: its text in the panel, naming
// pFile and the system's reason, which begins with pReason, and the same
// text in the event log under the command.
void ExpectShownAndRecorded(const frmMain& pWindow, const QStringList& pEvents, const QString& pCommand,
                            const QString& pFile, const QString& pReason) {
  const QString shown = pWindow.StatusPanel(2)->text();
  EXPECT_TRUE(shown.contains(QLatin1Char('(') + pFile + QStringLiteral(": ") + pReason)) << qPrintable(shown);
  EXPECT_TRUE(shown.endsWith(QLatin1Char(')'))) << qPrintable(shown);
  ASSERT_FALSE(pEvents.isEmpty());
  EXPECT_EQ(pEvents.last(), QStringLiteral("Error in ") + pCommand + QStringLiteral(": ") + shown);
}

class WindowModuleCommandTest : public WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    SetRecordEvents("True");
  }
};

TEST_F(WindowModuleCommandTest, AReportExportOrPrintThatFailsIsShownAndRecorded) {
  StartProgram();
  auto process = Method("Assay", {AcqMethod("TestAcqA", "Assay"), SubMethod<CMethPresent>("KVPresent", "Sheet")});
  frmMain& window = OpenWindow(WriteRecordFile("assay", process, "mth"));
  ASSERT_EQ(window.ModuleId(frmMain::EModule::Report), "KVPresent");
  auto result = Result("Run1", window.WorkingProcess());
  auto data = result->AcqData(1);
  CParamSet info;
  info.Add(CAppServices::NewParamDef("SampleID", 4, "ID", "", 0, "", "", "", true, 0, 0), Variant("S-17"));
  data->StoreValues(data->AddSample(info), 1, CAcqData::ResSample, CVector({2.0}), 0);
  window.ExpData()->AddResult(result);
  window.ExpData()->SelectResult(1);
  window.ShowTab("TabReport");
  ASSERT_FALSE(window.ReportToolbar()->isHidden());

  // The result folder as a store shared by a group has it (set-group-id,
  // the group writing, no sticky bit), and the user's private notes, where
  // a link another member planted there leads.
  const QString folder = ModAppFct::ResultDirectory();
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
  const QString notes = mDir.path() + "/notes.txt";
  WriteAll(notes, "private notes");
  const struct {
    const char* Button;
    const char* Name;
    std::function<void(const QString&)> Answer;  // the user's choice of file
  } commands[] = {
      {"Export", "Run1.html", [this](const QString& pPath) { mPrompt.AnswerSaveFile(pPath); }},
      {"Print", "Run1.pdf",
       [this](const QString& pPath) {
         mPrompt.AnswerPrintSetup([pPath](QPrinter& pPrinter) {
           pPrinter.setOutputFormat(QPrinter::PdfFormat);
           pPrinter.setOutputFileName(pPath);
         });
       }},
  };
  const struct {
    const char* Meaning;
    std::function<QString(const QString& pName)> Target;  // "": not to be made here
    QString Reason;
  } failures[] = {
      {"in a folder that is a plain file", [&](const QString& pName) { return UnderAPlainFile(folder, pName); },
       PlainFileReason(folder)},
      {"at a link another member planted",
       [&](const QString& pName) {
         const QString link = folder + "/" + pName;
         QFile::remove(link);
         return CSharedFolder::PlantForeignLink(notes, link) ? link : QString();
       },
       "a symbolic link another account made"},
  };
  for (const auto& f : failures) {
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(c.Button) + ", " + f.Meaning);
      const QString file = f.Target(QLatin1String(c.Name));
      if (file.isEmpty()) GTEST_SKIP() << "this account cannot make a link another account owns";
      // An earlier command's closing text stands in the panel.
      mPrompt.AnswerSaveFile(folder + "/Run1.res");
      window.ExportResult();
      ASSERT_EQ(window.StatusPanel(2)->text(), "Result saved successfully");
      c.Answer(file);
      Click(window.ReportToolbar()->Button(window.ReportToolbar()->ButtonIndex(c.Button)));
      ExpectShownAndRecorded(window, EventTexts(), QStringLiteral("Report command ") + c.Button, file, f.Reason);
      EXPECT_EQ(ReadAll(notes), "private notes");
    }
  }
  EXPECT_EQ(mPrompt.MessageTexts(), QStringList{});
}

// Each way the window hands a module a command, to each module that takes
// commands: what the module answers or raises is shown and recorded alike.
TEST_F(WindowModuleCommandTest, EveryRoutedModuleCommandShowsAndRecordsItsFailure) {
  frmMain& window = StartFullWindow();
  ModAppFct::State().AppConfig->SetText("KeyF2", "Lamp On:Instrument:Set Lamp=On");
  const QString file = mDir.path() + "/out.txt";
  const struct {
    const char* Meaning;
    const char* Tab;  // shown before the module is set to fail
    const char* Module;
    const char* Member;
    const char* Command;  // as the event log names it
    std::function<void()> Give;
  } routes[] = {
      {"table toolbar on the Samples tab", "TabSamples", "Sampler", "HandleMenuCommand", "Table command Save",
       [&] { window.OnContextToolbar("Table", "Save", ""); }},
      {"graph toolbar on the Setup tab", "TabSetup", "AcqA", "HandleMenuCommand", "Graph command Copy",
       [&] { window.OnContextToolbar("Graph", "Copy", ""); }},
      {"table toolbar on the Calculation tab", "TabCalc", "Calc", "HandleMenuCommand", "Table command Copy",
       [&] { window.OnContextToolbar("Table", "Copy", ""); }},
      {"report toolbar", "TabReport", "Report", "HandleMenuCommand", "Report command Export",
       [&] { window.OnContextToolbar("Report", "Export", ""); }},
      {"report page switch", "TabReport", "Report", "DisplayPage", "Report command ShowTemplate",
       [&] { window.OnContextToolbar("Report", "ShowTemplate", ""); }},
      {"function key", "TabSetup", "Manual", "HandleMenuCommand", "InstCmd command Set Lamp=On",
       [&] { window.ExecuteFunctionKey(2); }},
  };
  const struct {
    const char* Meaning;
    bool Raised;
  } answers[] = {{"answered", false}, {"raised", true}};
  for (const auto& r : routes) {
    for (const auto& a : answers) {
      SCOPED_TRACE(std::string(r.Meaning) + ", " + a.Meaning);
      const bool raised = a.Raised;
      CTestModule::ResetScripts();
      window.ShowTab(r.Tab);
      CTestModule::SetScript(r.Module, r.Member, [&](CTestModule&, Args&) -> Variant {
        CErrorService::SetContext(file + ": No space left on device");
        if (raised) throw KvError(PlatformError::DeviceIO);
        return Variant(PlatformError::DeviceIO);
      });
      CAppServices::ShowStatus("Result saved successfully");
      r.Give();
      const QString text = MessageText(PlatformError::DeviceIO) + " (" + file + ": No space left on device)";
      EXPECT_EQ(window.StatusPanel(2)->text(), text);
      EXPECT_EQ(EventTexts().last(), QStringLiteral("Error in ") + r.Command + QStringLiteral(": ") + text);
    }
  }
  // A command that goes well shows and records nothing.
  CTestModule::ResetScripts();
  const QStringList events = EventTexts();
  CAppServices::ShowStatus("before");
  window.ShowTab("TabSetup");
  window.OnContextToolbar("Graph", "Copy", "");
  EXPECT_EQ(window.StatusPanel(2)->text(), "before");
  EXPECT_EQ(EventTexts(), events);
  EXPECT_EQ(mPrompt.MessageTexts(), QStringList{});
}

// The suite's own acquisition and sample preparation modules, whose table
// Save asks for its file: a save that fails comes back to the window.
class WindowModuleTableSaveTest : public HostedModuleTest {
 protected:
  void SetUp() override {
    HostedModuleTest::SetUp();
    SetRecordEvents("True");
  }
};

TEST_F(WindowModuleTableSaveTest, ATableSaveThatFailsIsShownAndRecorded) {
  SetUpHosting("ZOLKRead", "ZOLKRead.UCRead", "ZOLKSamplePrep.UCSamplePrep");
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  mWindow = std::make_unique<frmMain>();
  ModAppFct::State().MainWindow = mWindow.get();
  mWindow->Load();
  frmMain& window = *mWindow;
  const QString folder = ModAppFct::ResultDirectory();
  const struct {
    const char* Tab;
    std::function<void()> Prepare;
  } tabs[] = {
      {"TabSetup", [] {}},
      {"TabSamples",
       [&window] {
         // The user clicks into the samples' grid, which the table
         // commands then work on.
         KVSpread* grid = window.findChild<KVSpread*>("KVSSample");
         ASSERT_NE(grid, nullptr);
         QFocusEvent in(QEvent::FocusIn);
         QApplication::sendEvent(grid->View(), &in);
       }},
  };
  for (const auto& t : tabs) {
    SCOPED_TRACE(t.Tab);
    window.ShowTab(t.Tab);
    t.Prepare();
    const QString file = UnderAPlainFile(folder, QStringLiteral("table.txt"));
    CAppServices::ShowStatus("Result saved successfully");
    mPrompt.AnswerSaveFile(file);
    window.OnContextToolbar("Table", "Save", "");
    EXPECT_FALSE(QFile::exists(file));
    ExpectShownAndRecorded(window, EventTexts(), QStringLiteral("Table command Save"), file, PlainFileReason(folder));
  }
  EXPECT_EQ(mPrompt.MessageTexts(), QStringList{});
}

}  // namespace
