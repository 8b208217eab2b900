// The window's start-up: the command line, the method or result it begins
// with, the instrument and its modules, the user's rights, and a start-up
// that fails.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>

#include "WorkbenchTestSupport.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CUser.h"
#include "services/ModInst.h"
#include "workbench/controls/TBMain.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {

TEST(WorkbenchCommandLine, NamesAMethodOrAResultByItsExtension) {
  struct SCase {
    const char* Meaning;
    const char* CommandLine;
    const char* Method;
    const char* Result;
  };
  const SCase cases[] = {
      {"quoted path with blanks, capital extension", "\"/data/my methods/Scan A.MTH\"", "/data/my methods/Scan A.MTH",
       ""},
      {"result", "/data/r1.res", "", "/data/r1.res"},
      {"result in mixed case", "R1.Res", "", "R1.Res"},
      {"other extension", "/data/r1.txt", "", ""},
      {"extra words after the path", "/data/a.mth -v", "", ""},
      {"nothing", "", "", ""},
  };
  for (const SCase& c : cases) {
    QString method = "stale";
    QString result = "stale";
    frmMain::ParseCommandLine(QString::fromUtf8(c.CommandLine), method, result);
    EXPECT_EQ(method, QString::fromUtf8(c.Method)) << c.Meaning;
    EXPECT_EQ(result, QString::fromUtf8(c.Result)) << c.Meaning;
  }
}

class WindowStartTest : public WorkbenchTest {};

TEST_F(WindowStartTest, WithNothingToLoadTheFirstAcquisitionModuleStartsANewMethod) {
  SetRecordEvents("True");
  frmMain& window = StartWindow();
  EXPECT_EQ(window.AppState(), frmMain::StateReady);
  EXPECT_FALSE(window.StartingUp());
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Manual), "TESTManual");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::SamplePrep), "TESTSampler");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Acq), "TestAcqA");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Calc), "");
  EXPECT_EQ(window.NavBar()->SelectedTab(), "TabSetup");
  EXPECT_EQ(window.windowTitle(), "Tavrix: New ");
  // The new method is what the modules show: one acquisition entry.
  ASSERT_EQ(window.WorkingProcess()->EntryCount(), 1);
  EXPECT_EQ(window.WorkingProcess()->Entry(1)->ClassName(), "CMethAcquis");
  EXPECT_EQ(window.AcqEntry(), 1);
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
  EXPECT_EQ(window.StatusPanel(1)->text(), ModAppFct::State().CurrentUser->DisplayName());
  // Nothing was read, so nothing is recorded as loaded.
  EXPECT_TRUE(EventTexts().contains("Created new method"));
  for (const QString& text : EventTexts()) EXPECT_FALSE(text.startsWith("Loaded method")) << qPrintable(text);
}

}  // namespace
