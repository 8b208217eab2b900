// While one of the window's commands waits (the start-up, a port change, a
// run), the program's events go on: the window must neither close nor
// start a second command then.
#include <QAction>
#include <QMenuBar>

#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "validation/ValidTBMain.h"
#include "validation/tests/ValidTestSupport.h"

namespace {

class WindowBusy : public ValidWindowTest {
 protected:
  // What the window offers at a moment: the menu bar and Start.
  struct SOffer {
    bool Menus = false;
    bool Start = false;
  };
  SOffer Offered() const {
    return {mWindow->menuBar()->isEnabled(), mWindow->Toolbar()->IsButtonEnabled("Start")};
  }
  // Runs pDuring pAtMs of clock time from now, inside whatever waits then.
  void During(int64_t pAtMs, std::function<void()> pDuring) { CAppClock::Instance().Schedule(pAtMs, std::move(pDuring)); }
  bool RunStarted(const QStringList& pCommands) const { return pCommands.contains("Set LumMode=Fluor"); }
};

TEST_F(WindowBusy, StartAndRunDuringTheStartUpsWaitAreRefused) {
  StartProgram();
  mWindow = std::make_unique<frmMain>();
  ModAppFct::State().MainWindow = mWindow.get();
  SOffer during;
  bool runEntryOn = false;
  QStringList commandsDuring;
  During(200, [&]() {
    ASSERT_TRUE(mWindow->Loading());
    during = Offered();
    // The disabled button, the button's report as it would come, and the
    // menu entry as its shortcut reaches it.
    mWindow->Toolbar()->Click("Start");
    Q_EMIT mWindow->Toolbar()->StatusChanged("Start", "0");
    runEntryOn = mWindow->MenuAction("mnuRun")->isEnabled();
    mWindow->MenuAction("mnuRun")->trigger();
    commandsDuring = TakeCommands();
  });
  mWindow->Load();
  EXPECT_FALSE(during.Menus);
  EXPECT_FALSE(during.Start);
  EXPECT_FALSE(RunStarted(commandsDuring)) << commandsDuring.join(", ").toStdString();
  // Refused with a beep: the report, and the menu entry unless it is off.
  EXPECT_EQ(mDesktop.Beeps(), runEntryOn ? 2 : 1);
  const SOffer after = Offered();
  EXPECT_TRUE(after.Menus);
  EXPECT_TRUE(after.Start);
  EXPECT_FALSE(CAppServices::Busy());
}

TEST_F(WindowBusy, ClosingDuringThePortChangesInitialisationIsRefusedAndEndsItsWait) {
  frmMain& window = StartWindow();
  AnswerPort("Simulation");
  bool busy = false;
  bool closed = true;
  During(200, [&]() {
    busy = CAppServices::Busy();
    closed = window.close();
  });
  window.SetComPort();
  EXPECT_TRUE(busy);
  EXPECT_FALSE(closed);
  EXPECT_EQ(mDesktop.Beeps(), 1);
  // The close asked the wait to end, on a window that is still whole; the
  // user closes again.
  ASSERT_TRUE(window.Proxy());
  EXPECT_EQ(StatusPanel(), "The measurement was interrupted");
  EXPECT_FALSE(window.Toolbar()->IsButtonEnabled("Start"));
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.Proxy());
}

TEST_F(WindowBusy, APortChangeIsNotEndedByAStopAskedBeforeIt) {
  frmMain& window = StartWindow();
  CAppServices::SetAbortRequested(true);  // Esc answered Yes with nothing to stop
  AnswerPort("Simulation");
  window.SetComPort();
  EXPECT_EQ(window.InstInfo()->SerialNo(), "QR6-0001");
  EXPECT_TRUE(window.Toolbar()->IsButtonEnabled("Start"));
}

TEST_F(WindowBusy, APortChangeCannotBeStartedFromInsideItself) {
  frmMain& window = StartWindow();
  // One answer only: a second port dialog would fail the test.
  AnswerPort("Simulation");
  SOffer during;
  During(200, [&]() {
    during = Offered();
    window.MenuAction("mnuComPort")->trigger();
    window.MenuAction("mnuAbout")->trigger();
  });
  window.MenuAction("mnuComPort")->trigger();
  EXPECT_FALSE(during.Menus);
  EXPECT_FALSE(during.Start);
  EXPECT_EQ(mDesktop.Beeps(), 2);
  // Afterwards each entry has its own state back.
  EXPECT_TRUE(window.menuBar()->isEnabled());
  EXPECT_TRUE(window.MenuAction("mnuRun")->isEnabled());
  EXPECT_TRUE(window.Toolbar()->IsButtonEnabled("Start"));
}

TEST_F(WindowBusy, DuringARunOnlyStopAndEscReachTheWindow) {
  frmMain& window = StartWindow();
  SOffer during;
  bool stopOffered = false;
  RunWithDuring([&]() {
    during = Offered();
    stopOffered = window.Toolbar()->IsButtonEnabled("Stop");
    window.MenuAction("mnuCompany")->trigger();
    window.Toolbar()->Click("Print");
    window.Toolbar()->Click("Stop");
  });
  EXPECT_FALSE(during.Menus);
  EXPECT_FALSE(during.Start);
  EXPECT_TRUE(stopOffered);
  EXPECT_EQ(mDesktop.Beeps(), 2) << "the company name and printing are refused";
  EXPECT_FALSE(window.Running());
  EXPECT_FALSE(window.Passed()) << "Stop ended the run";
}

}  // namespace
