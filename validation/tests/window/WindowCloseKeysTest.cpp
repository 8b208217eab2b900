/*
 * Tests how the validation main window ends and what its keys do. A close during start-up or a run
 * is refused with a beep. System end signals and the Exit menu close the window and store the
 * company name and instrument ID without asking. Esc always asks, and F2 and F3 send lamp commands
 * only while idle. The fixture types keys into the window's graph and filters the recorded
 * instrument commands down to lamp switches. Actions scheduled on the application clock fire while
 * the window waits.
 */
#include <QApplication>
#include <QKeyEvent>

#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvcontrols/KVGraph.h"
#include "platform/testsupport/EndSignals.h"
#include "validation/tests/ValidTestSupport.h"

namespace {

class WindowCloseKeys : public ValidWindowTest {
 protected:
  // A key as the user types it into one of the window's controls.
  void Press(int pKey) {
    // Keys go to the graph, a control inside the window, so the window's key handling is reached
    // as it would be from typing.
    QKeyEvent event(QEvent::KeyPress, pKey, Qt::NoModifier);
    QApplication::sendEvent(mWindow->Graph(), &event);
  }
  // Takes every command since the last take, so a call also throws away the commands that are not
  // lamp commands.
  QStringList LampCommands() {
    QStringList lamp;
    for (const QString& command : TakeCommands())
      if (command.startsWith("Set Lamp=")) lamp.append(command);
    return lamp;
  }
};

TEST_F(WindowCloseKeys, CloseDuringLoadBeepsAndKeepsTheWindow) {
  // The window is built by hand instead of with StartWindow, so that Load and its wait run under
  // the test's control.
  StartProgram();
  mWindow = std::make_unique<frmMain>();
  ModAppFct::State().MainWindow = mWindow.get();
  bool closed = true;
  bool loading = false;
  // Inside the wait for the initialised instrument.
  CAppClock::Instance().Schedule(200, [&]() {
    loading = mWindow->Loading();
    closed = mWindow->close();
  });
  // Load waits for the instrument, and the scheduled close fires 200 ms of clock time into that
  // wait.
  mWindow->Load();
  EXPECT_TRUE(loading);
  EXPECT_FALSE(closed);
  EXPECT_EQ(mDesktop.Beeps(), 1);
  // The refused close leaves the current user in place, and the later close clears it.
  EXPECT_TRUE(ModAppFct::State().CurrentUser);
  // Closing afterwards asks nothing and stores.
  EXPECT_TRUE(mWindow->close());
  EXPECT_TRUE(mPrompt.Asked().isEmpty());
  // A successful close stores the instrument ID in the system settings.
  EXPECT_EQ(StoredSystemSetting("InstID"), "ZOLK#QR6-0001");
  EXPECT_FALSE(ModAppFct::State().CurrentUser);
}

TEST_F(WindowCloseKeys, CloseDuringARunIsRefusedAndTheRunEndsThroughItsAbort) {
  frmMain& window = StartWindow();
  bool closed = true;
  // The close runs from inside the run's wait. The run then ends through its abort, so afterwards
  // it is neither running nor passed.
  RunWithDuring([&]() { closed = window.close(); });
  EXPECT_FALSE(closed);
  EXPECT_EQ(mDesktop.Beeps(), 1);
  EXPECT_FALSE(window.Running());
  EXPECT_FALSE(window.Passed());
  // The program is still there to be closed now.
  EXPECT_TRUE(ModAppFct::State().CurrentUser);
  EXPECT_TRUE(window.Proxy());
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(ModAppFct::State().CurrentUser);
  EXPECT_FALSE(window.Proxy());
}

// A logout, a shutdown or Ctrl+C closes the window as its close does and
// asks no one: idle, in the middle of a run, which ends through its abort,
// and with the sample prompt open, which is cancelled. A second signal
// that comes while the close waits is ignored: the close saves all.
TEST_F(WindowCloseKeys, ASignalFromTheSystemClosesTheWindowAsItsCloseDoes) {
  enum class EWhile { Idle, Run, Prompt, Twice };
  const struct {
    const char* Meaning;
    EWhile While;
  } situations[] = {
      {"idle", EWhile::Idle},
      {"a run waits", EWhile::Run},
      {"the sample prompt is open", EWhile::Prompt},
      {"a second signal comes during the close", EWhile::Twice}};
  // Each signal in kEndSignals meets each of the four situations.
  for (const SEndSignal& sig : kEndSignals) {
    for (const auto& c : situations) {
      SCOPED_TRACE(std::string(sig.Name) + ", " + c.Meaning);
      // Tearing down and setting up again by hand gives every pair a fresh program, a fresh window
      // and a fresh beep count.
      TearDown();
      SetUp();
      frmMain& window = StartWindow();
      const QString company = QStringLiteral("Ended by ") + QLatin1String(sig.Name);
      // A company name unique to the signal shows that the close stored this case's settings.
      window.InfoLabel("LblComp")->setText(company);
      const int beeps = mDesktop.Beeps();
      switch (c.While) {
        case EWhile::Idle: ::raise(sig.Number); break;
        case EWhile::Twice:
          // Inside the close's last look at the events.
          CAppClock::Instance().Schedule(50, [&sig]() { ::raise(sig.Number); });
          ::raise(sig.Number);
          break;
        case EWhile::Run: RunWithDuring([&sig]() { ::raise(sig.Number); }); break;
        case EWhile::Prompt:
          // The prompt is opened and the signal raised, and a 0.1 s wait gives the close time to
          // act on it. If the prompt stayed open, Start is pressed so that the run goes on instead
          // of waiting on it.
          AnswerDialog<frmAddSample>([&sig](frmAddSample& pDialog) {
            pDialog.open();
            ::raise(sig.Number);
            CAppServices::Wait(0.1);
            EXPECT_FALSE(pDialog.isVisible()) << "the prompt stayed open";
            if (pDialog.isVisible()) pDialog.OnStart();
          });
          window.RunValidation();
          break;
      }
      // A second of waiting lets the close triggered by the signal finish before the window is
      // checked.
      CAppServices::Wait(1);
      EXPECT_FALSE(window.Running());
      EXPECT_FALSE(window.Passed());
      // No beep is expected: the window does not refuse a close that comes from a system signal.
      EXPECT_EQ(mDesktop.Beeps(), beeps);
      EXPECT_TRUE(mPrompt.Asked().isEmpty());
      EXPECT_FALSE(ModAppFct::State().CurrentUser) << "the window did not close";
      EXPECT_FALSE(window.Proxy());
      EXPECT_EQ(StoredAppSetting("CompanyName"), company);
      EXPECT_EQ(StoredSystemSetting("InstID"), "ZOLK#QR6-0001");
    }
  }
}

TEST_F(WindowCloseKeys, ExitMenuClosesTheSameWay) {
  frmMain& window = StartWindow();
  window.InfoLabel("LblComp")->setText("Menu Exit Ltd");
  window.MenuAction("mnuExit")->trigger();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(StoredAppSetting("CompanyName"), "Menu Exit Ltd");
}

TEST_F(WindowCloseKeys, EscAlwaysAsksAndYesLeavesTheAbortFlagSet) {
  frmMain& window = StartWindow();
  ASSERT_FALSE(window.Running());
  // No comes first, while the flag is still clear, and Yes then sets the flag.
  for (const int32_t answer : {MsgAnswer::No, MsgAnswer::Yes}) {
    mPrompt.AnswerMessageBox(answer);
    Press(Qt::Key_Escape);
    EXPECT_EQ(CAppServices::AbortRequested(), answer == MsgAnswer::Yes);
  }
  ASSERT_EQ(mPrompt.MessageTexts().size(), 2);
  EXPECT_EQ(mPrompt.MessageTexts().first(), "Do you really want to interrupt the measurement?");
}

TEST_F(WindowCloseKeys, F2AndF3SwitchTheLampOnlyWhenNotRunning) {
  frmMain& window = StartWindow();
  TakeCommands();
  Press(Qt::Key_F2);
  Press(Qt::Key_F3);
  // While idle, F2 sends Lamp=On and F3 sends Lamp=Off.
  EXPECT_EQ(LampCommands(), (QStringList{"Set Lamp=On", "Set Lamp=Off"}));

  QStringList duringRun;
  RunWithDuring([&]() {
    TakeCommands();
    Press(Qt::Key_F2);
    Press(Qt::Key_F3);
    duringRun = LampCommands();
    // End the run here.
    CAppServices::SetAbortRequested(true);
  });
  // The abort was requested from inside the run's wait, so the run ends, and no lamp command was
  // sent while it ran.
  EXPECT_TRUE(duringRun.isEmpty());
  EXPECT_FALSE(window.Running());
}

TEST_F(WindowCloseKeys, F2BeforeTheProxyExistsDoesNothing) {
  StartProgram();
  mWindow = std::make_unique<frmMain>();
  // Without Load there is no proxy yet, so F2 has no instrument to send to.
  ASSERT_FALSE(mWindow->Proxy());
  Press(Qt::Key_F2);
  EXPECT_TRUE(TakeCommands().isEmpty());
}

}  // namespace
