// The window's modes and the routing of context toolbar commands to the
// module of the current tab.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "WorkbenchTestSupport.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvcontrols/C1Tab.h"
#include "kvcontrols/KVSpread.h"
#include "workbench/controls/CPicButton.h"
#include "workbench/controls/TBGraphic.h"
#include "workbench/controls/TBMain.h"
#include "workbench/controls/TBReport.h"
#include "workbench/controls/TBTable.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"
#include "workbench/controls/testsupport/WbTestSupport.h"

namespace {

class WindowStateTest : public WorkbenchTest {};

TEST_F(WindowStateTest, EachModeLocksWhatItShould) {
  frmMain& window = StartWindow();
  window.ShowTab("TabSetup");
  struct SCase {
    int32_t Mode;
    bool Locked;  // tabs' modules and the result list
    bool Busy;    // toolbars' user actions and the menus
    bool StartEnabled;
  };
  const SCase cases[] = {
      {frmMain::StateError, true, false, false},
      {frmMain::StateStarting, true, true, false},
      {frmMain::StateReady, false, false, true},
      {frmMain::StateRunning, true, true, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    CTestModule::TakeJournal(true);
    window.SetAppState(c.Mode);
    EXPECT_EQ(window.AppState(), c.Mode);
    // The shown module takes the lock through DisplayPage.
    EXPECT_TRUE(CTestModule::TakeJournal(true).contains(QString("AcqA.DisplayPage(1,%1)").arg(c.Locked ? "True" : "False")));
    EXPECT_EQ(window.ExpData()->Grid()->isEnabled(), !c.Locked);
    for (QMenu* menu : {window.TopMenu("mnuFileTop"), window.TopMenu("mnuHelpTop")})
      EXPECT_EQ(menu->menuAction()->isEnabled(), !c.Busy);
    // A locked toolbar keeps its data and method buttons from the user.
    EXPECT_EQ(window.MainToolbar()->IsButtonEnabled(::TBMain::LoadMethod), !c.Busy);
    EXPECT_EQ(window.MainToolbar()->IsButtonEnabled(::TBMain::Start), c.StartEnabled);
  }
  // The running mode leaves Stop to the user.
  window.SetAppState(frmMain::StateRunning);
  EXPECT_TRUE(window.MainToolbar()->IsButtonEnabled(::TBMain::Stop));
}

TEST_F(WindowStateTest, NoSecondCommandStartsWhileOneWaits) {
  frmMain& window = StartWindow();
  auto result = Result("R1", window.WorkingProcess());
  window.ExpData()->AddResult(result);
  window.ExpData()->SelectResult(1);
  {
    const CBusyGuard waiting;
    EXPECT_FALSE(window.TopMenu("mnuFileTop")->menuAction()->isEnabled());
    CTestModule::TakeJournal();
    window.OnMainToolbar("NewData", "0");
    window.OnResultsToolbar("DelResult", "");
    window.OnContextToolbar("Graph", "Copy", "");
    EXPECT_EQ(mDesktop.Beeps(), 3);
    EXPECT_TRUE(CTestModule::TakeJournal().isEmpty());
    EXPECT_EQ(window.ExpData()->Selected(), 1);
  }
  EXPECT_TRUE(window.TopMenu("mnuFileTop")->menuAction()->isEnabled());
  window.OnMainToolbar("NewData", "0");
  EXPECT_EQ(window.ExpData()->Selected(), 0);
}

TEST_F(WindowStateTest, ContextToolbarCommandsGoToTheModuleOfTheCurrentTab) {
  StartProgram();
  // A method with calculation and presentation, so every tab has a module.
  auto process = Method("M", {AcqMethod("TestAcqA", "M"), SubMethod<CMethCalc>("TestCalc", "C"),
                             SubMethod<CMethPresent>("TestReport", "P")});
  frmMain& window = OpenWindow(WriteRecordFile("m", process, "mth"));
  struct SCase {
    const char* Tab;
    const char* Label;  // nullptr: dropped
  };
  const SCase cases[] = {{"TabSamples", "Sampler"}, {"TabSetup", "AcqA"}, {"TabCalc", "Calc"},
                         {"TabReport", "Report"},   {"TabManual", nullptr}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Tab);
    window.ShowTab(c.Tab);
    CTestModule::TakeJournal(true);
    window.RouteToolbarCommand("Graph", "Copy");
    const QStringList calls = CTestModule::TakeJournal(true);
    if (c.Label) {
      EXPECT_EQ(calls, QStringList{QString(c.Label) + ".HandleMenuCommand(Graph,Copy)"});
    } else {
      EXPECT_TRUE(calls.isEmpty()) << qPrintable(calls.join('|'));
    }
  }
  // The calculator removed while its tab is shown: the window goes to the
  // acquisition tab, whose module takes the command.
  window.ShowTab("TabCalc");
  ASSERT_EQ(window.LoadCalcModule(""), 0);
  EXPECT_EQ(window.NavBar()->SelectedTab(), "TabSetup");
  CTestModule::TakeJournal();
  window.RouteToolbarCommand("Table", "Paste");
  EXPECT_EQ(CTestModule::TakeJournal(true), QStringList{"AcqA.HandleMenuCommand(Table,Paste)"});
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
  // A module that fails the command: its text in the error panel.
  window.ShowTab("TabSetup");
  CTestModule::SetFailure("AcqA", "HandleMenuCommand", PlatformError::InvalidCall);
  window.RouteToolbarCommand("Graph", "Copy");
  EXPECT_EQ(window.StatusPanel(2)->text(), MessageText(PlatformError::InvalidCall));
}

TEST_F(WindowStateTest, AToolbarButtonIsRoutedAsItsIdWithItsStatus) {
  frmMain& window = StartWindow();
  ASSERT_EQ(window.NavBar()->SelectedTab(), "TabSetup");
  ASSERT_FALSE(window.GraphToolbar()->isHidden());  // the module reported its graph
  const int cursor = window.GraphToolbar()->ButtonIndex("ShowCursorX");
  const int copy = window.GraphToolbar()->ButtonIndex("Copy");
  ASSERT_GT(cursor, 0);
  ASSERT_GT(copy, 0);
  CTestModule::TakeJournal(true);
  window.OnContextToolbar("Graph", "Copy", "");
  window.OnContextToolbar("Graph", "ShowCursorX", "True");
  EXPECT_EQ(CTestModule::TakeJournal(true), (QStringList{"AcqA.HandleMenuCommand(Graph,Copy)",
                                                         "AcqA.HandleMenuCommand(Graph,ShowCursorX=True)"}));
  // The same through the user's click on the toolbar.
  Click(window.GraphToolbar()->Button(copy));
  EXPECT_EQ(CTestModule::TakeJournal(true), QStringList{"AcqA.HandleMenuCommand(Graph,Copy)"});
}

TEST_F(WindowStateTest, ShowTabOfTheCurrentTabHidesTheContextToolbarsAndRaisesNothing) {
  frmMain& window = StartWindow();
  window.ShowTab("TabSetup");
  window.ShowTableToolbar(9);
  ASSERT_FALSE(window.TableToolbar()->isHidden());
  CTestModule::TakeJournal();
  window.ShowTab("TabSetup");
  EXPECT_TRUE(window.TableToolbar()->isHidden());
  EXPECT_TRUE(window.GraphToolbar()->isHidden());
  // No TabSelected: nothing was collected from the modules.
  EXPECT_TRUE(CTestModule::TakeJournal().isEmpty());
}

}  // namespace
