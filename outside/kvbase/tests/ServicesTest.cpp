/*
 * Checks the process-wide services. These are the error registry, which turns module and key into
 * handles, numbers and texts, and the application clock with its waits. Also covered are the
 * status and error panels, including how background failures share a panel with a command's texts.
 * The rest checks the initial flags, the user name, new identities, the busy guard with its
 * followers, and the wall clock that dates stamps. The calls are static, so bound panels, the
 * error context and the busy flag carry over from one step to the next, and tests unbind the
 * panels they bind.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <QCloseEvent>
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "platform/Desktop.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CSignature.h"
#include "kvbase/testsupport/TestClock.h"

// Registering the same module and key again returns the first handle and keeps the first text, so
// "other text" never becomes the message. LookupError finds a key without case, and for a key
// never registered it still answers a handle, the same one on every lookup.
TEST(ErrorService, RegisteredNumbersAreStableAndDistinct) {
  int32_t h1 = 0, h2 = 0, again = 0;
  CErrorService::RegisterError("AcqModule", "InstOffline", "Instrument is offline", 0, h1);
  CErrorService::RegisterError("Fit", "TooFewPts", "Too few points", 0, h2);
  CErrorService::RegisterError("AcqModule", "InstOffline", "other text", 0, again);
  EXPECT_EQ(h1, again);
  EXPECT_NE(CErrorService::ErrNumber(h1), CErrorService::ErrNumber(h2));
  EXPECT_EQ(CErrorService::LookupError("instoffline"), h1);
  EXPECT_EQ(CErrorService::ErrorText(CErrorService::ErrNumber(h1)), "Instrument is offline");
  int32_t unknown = CErrorService::LookupError("NoLamp", "Lamp is off");
  EXPECT_EQ(CErrorService::LookupError("NoLamp", "other"), unknown);
}

// Check(0) does nothing, and any other number is thrown as a KvError carrying that number. Number
// 62 has a text even though nothing here registered it.
TEST(ErrorService, CheckRaisesOnlyNonZero) {
  EXPECT_NO_THROW(CErrorService::Check(0));
  try {
    CErrorService::Check(62);
    FAIL();
  } catch (const KvError& e) {
    EXPECT_EQ(e.Number(), 62);
  }
  EXPECT_EQ(CErrorService::ErrorText(62), "Input past end of file");
}

// The clock counts hundredths of a second: a 3-second wait ends at 300, and the 1000 ms timer
// fires at 100, 200 and 300. The first firing waits 0.5 s inside the outer wait and finishes at
// 150. The outer wait still ends at 300 instead of adding the nested half second.
TEST(AppClock, WaitCostsNoRealTimeAndHandlesEventsMeanwhile) {
  int fired = 0;
  int nestedDoneAt = -1;
  CAppTimer timer;
  timer.SetInterval(1000);
  QObject::connect(&timer, &CAppTimer::Timeout, [&] {
    ++fired;
    if (fired == 1) {
      // A handler that waits itself while the outer wait goes on.
      CAppServices::Wait(0.5);
      nestedDoneAt = CAppServices::Clock();
    }
  });
  timer.Start();
  CAppServices::Wait(3.0);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(nestedDoneAt, 150);
  EXPECT_EQ(CAppServices::Clock(), 300);
}

// WaitUntil advances the clock to the given count. A count already passed, 100 after 250, returns
// without moving it.
TEST(AppClock, WaitUntilComparesAcrossTheWrap) {
  CAppServices::WaitUntil(250);
  EXPECT_EQ(CAppServices::Clock(), 250);
  CAppServices::WaitUntil(100);  // already past: returns at once
  EXPECT_EQ(CAppServices::Clock(), 250);
}

// SetContext appends its text in parentheses to every error text until an empty context clears it.
// Number 0 has an empty text, and a number with no known text reads "Error " followed by the
// number.
TEST(ErrorService, ContextFollowsTheTextOnOneLineUntilCleared) {
  int32_t handle = 0;
  CErrorService::RegisterError("System", "DBNoRecord", "Record does not exist", 0, handle);
  const int32_t number = CErrorService::ErrNumber(handle);
  CErrorService::SetContext("/store/Data/Methods/a.mth");
  EXPECT_EQ(CErrorService::ErrorText(number), "Record does not exist (/store/Data/Methods/a.mth)");
  CErrorService::SetContext("");
  EXPECT_EQ(CErrorService::ErrorText(number), "Record does not exist");
  EXPECT_EQ(CErrorService::ErrorText(0), "");
  EXPECT_EQ(CErrorService::ErrorText(123456), "Error 123456");
}

// A handle never registered, whether 0, negative or far too large, still maps to a nonzero number
// keyed UnknownHandle. Check therefore raises instead of passing, and all bad handles share that
// one number.
TEST(ErrorService, UnknownHandleGivesItsOwnNumberNotZero) {
  for (int32_t bad : {0, -5, 1 << 30}) {
    int32_t number = CErrorService::ErrNumber(bad);
    EXPECT_NE(number, 0);
    EXPECT_EQ(CErrorService::Key(number), "UnknownHandle");
    EXPECT_THROW(CErrorService::Check(number, "*"), KvError);
  }
  EXPECT_EQ(CErrorService::ErrNumber(0), CErrorService::ErrNumber(-5));
}

// AbortError and StopError return registered handles, the same on each call, with different
// numbers. AbortErrorNumber and StopErrorNumber answer those numbers without a handle.
TEST(ErrorService, AbortAndStopMessagesAreDistinct) {
  int32_t abort = 0, stop = 0, again = 0;
  CAppServices::AbortError(abort);
  CDataServices::StopError(stop);
  CAppServices::AbortError(again);
  EXPECT_EQ(abort, again);
  EXPECT_NE(CErrorService::ErrNumber(abort), CErrorService::ErrNumber(stop));
  // The numbers stand for their own messages, never for an unknown handle.
  EXPECT_EQ(CAppServices::AbortErrorNumber(), CErrorService::ErrNumber(abort));
  EXPECT_EQ(CDataServices::StopErrorNumber(), CErrorService::ErrNumber(stop));
  EXPECT_EQ(CErrorService::Key(CDataServices::StopErrorNumber()), "Stop");
}

// A host's status bar with numbered panels.
class StatusBarProbe : public IStatusSink {
 public:
  // Last text per panel number; a panel never written reads as an empty QString through QHash's
  // operator[].
  QHash<int32_t, QString> Panels;
  void ShowPanelText(int32_t pPanel, const QString& pText) override { Panels[pPanel] = pText; }
};

// Each kind of text goes to the panel number it was bound to. Status text bound to a QLabel is
// written there, and after the label is destroyed ShowStatus still records the text that
// StatusShown answers. Binding nullptr stops panel output, while ErrorShown still keeps the latest
// error.
TEST(AppServices, ErrorAndStatusTextsReachTheBoundPanel) {
  StatusBarProbe bar;
  CAppServices::BindErrorPanel(&bar, 2);
  CAppServices::BindStatusPanel(&bar, 1);
  CAppServices::ShowStatus("Measuring sample 3");
  CAppServices::ShowError("Instrument is offline");
  EXPECT_EQ(bar.Panels[1], "Measuring sample 3");
  EXPECT_EQ(bar.Panels[2], "Instrument is offline");
  CAppServices::ShowError("");
  EXPECT_EQ(bar.Panels[2], "");

  {
    QLabel label;
    CAppServices::BindStatusPanel(&label);
    CAppServices::ShowStatus("Ready");
    EXPECT_EQ(label.text(), "Ready");
  }
  CAppServices::ShowStatus("after the label is gone");  // must not touch the destroyed label
  EXPECT_EQ(CAppServices::StatusShown(), "after the label is gone");

  CAppServices::BindErrorPanel(nullptr, 0);
  CAppServices::ShowError("kept only");
  EXPECT_EQ(bar.Panels[2], "");
  EXPECT_EQ(CAppServices::ErrorShown(), "kept only");
  CAppServices::BindStatusPanel(nullptr);
}

// Where error and status share one panel (the workbench's status bar): a
// failure or warning a command showed stays in front of a background
// failure until the user clears it or another text follows, and a change
// found in the background clears nothing else; a text is taken back only
// while it is the last one shown.
TEST(AppServices, ABackgroundFailureNeverCoversACommandsFailure) {
  // Both kinds are bound to panel 1, so each text replaces the one before it. ShowBackgroundError
  // answers 0 when it left the panel as it was, either because a command's failure stays in front
  // or because the same words already show. Otherwise it answers a nonzero mark.
  StatusBarProbe bar;
  CAppServices::BindErrorPanel(&bar, 1);
  CAppServices::BindStatusPanel(&bar, 1);
  const QString run = "Server unavailable (Get TD.Intensity)";
  const QString tick = "Server unavailable";
  const struct {
    const char* Meaning;
    std::function<void()> Before;
    QString Shown;      // after the background failure
    QString Withdrawn;  // after the background reading worked again
    QString Cleared;    // after a background clear instead of the failure
  } cases[] = {
      {"a command's failure", [&] { CAppServices::ShowError(run); }, run, run, run},
      {"a failure of the same wording", [&] { CAppServices::ShowError(tick); }, tick, tick, tick},
      {"the failure cleared by the user",
       [&] {
         CAppServices::ShowError(run);
         CAppServices::ShowError("");
       },
       tick, "", ""},
      {"the failure covered by a later status",
       [&] {
         CAppServices::ShowError(run);
         CAppServices::ShowStatus("Measuring sample 3");
       },
       tick, "", "Measuring sample 3"},
      {"an earlier background failure", [&] { CAppServices::ShowBackgroundError("Instrument is offline"); }, tick,
       "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    CAppServices::ShowError("");
    c.Before();
    // Each case starts from an empty panel, so only its Before step decides what the background
    // failure meets.
    const int64_t shown = CAppServices::ShowBackgroundError(tick);
    EXPECT_EQ(bar.Panels[1], c.Shown);
    EXPECT_EQ(shown != 0, c.Shown != c.Withdrawn);
    // The reading works again: it takes back its own text only.
    CAppServices::WithdrawError(shown);
    EXPECT_EQ(bar.Panels[1], c.Withdrawn);

    CAppServices::ShowError("");
    c.Before();
    // ClearBackgroundError empties the panel only when a background failure is what shows, so a
    // command's failure or a later status stays.
    CAppServices::ClearBackgroundError();
    EXPECT_EQ(bar.Panels[1], c.Cleared);
  }

  // A command's own text taken back while it is the last shown; a later
  // text of another's stays, and so does a later status.
  CAppServices::ShowError("No curve selected");
  // A mark taken right after a text identifies that text, and withdrawing it clears the panel
  // because nothing followed.
  CAppServices::WithdrawError(CAppServices::PanelMark());
  EXPECT_EQ(bar.Panels[1], "");
  CAppServices::ShowError("No curve selected");
  int64_t hint = CAppServices::PanelMark();
  // The same words shown again count as a later text, so the earlier mark no longer takes them
  // back.
  CAppServices::ShowError("No curve selected");
  CAppServices::WithdrawError(hint);
  EXPECT_EQ(bar.Panels[1], "No curve selected");
  CAppServices::ShowError("No curve selected");
  hint = CAppServices::PanelMark();
  // A later status also survives the withdrawal, and ErrorShown reads empty once the status has
  // followed the error.
  CAppServices::ShowStatus("Data restored successfully");
  CAppServices::WithdrawError(hint);
  EXPECT_EQ(bar.Panels[1], "Data restored successfully");
  EXPECT_EQ(CAppServices::ErrorShown(), "");
  CAppServices::BindErrorPanel(nullptr, 0);
  CAppServices::BindStatusPanel(nullptr, 0);
}

// What a command showed since its mark, each text once; background
// failures are not the command's.
TEST(AppServices, ErrorsSinceAMarkAreTheCommandsWarnings) {
  // ErrorsSince lists the error texts shown after a mark in order of first showing, each text
  // once. Statuses, empty clears and background failures are left out, so the repeated polarizer
  // text appears only once, first. A mark taken now has nothing after it.
  CAppServices::ShowError("before");
  const int64_t mark = CAppServices::PanelMark();
  EXPECT_EQ(CAppServices::ErrorsSince(mark), QStringList());
  CAppServices::ShowError("The filter wheels have no polarizers (Polarization)");
  CAppServices::ShowStatus("Loading...");
  CAppServices::ShowBackgroundError("Server unavailable");
  CAppServices::ShowError("");
  CAppServices::ShowError("Positions dropped");
  CAppServices::ShowError("The filter wheels have no polarizers (Polarization)");
  EXPECT_EQ(CAppServices::ErrorsSince(mark),
            QStringList({"The filter wheels have no polarizers (Polarization)", "Positions dropped"}));
  EXPECT_EQ(CAppServices::ErrorsSince(CAppServices::PanelMark()), QStringList());
}

// Initialize answers 0 and clears the abort, busy and stop flags whatever earlier code set.
TEST(AppServices, InitializeClearsTheFlags) {
  CAppServices::SetAbortRequested(true);
  CAppServices::SetBusy(true);
  CDataServices::SetStopRequested(true);
  EXPECT_EQ(CAppServices::Initialize(), 0);
  EXPECT_FALSE(CAppServices::AbortRequested());
  EXPECT_FALSE(CAppServices::Busy());
  EXPECT_FALSE(CDataServices::StopRequested());
}

// With USER set to another name, WindowsUser still answers the account of the effective user id;
// USER is restored afterwards.
TEST(AppServices, UserComesFromTheProcessNotTheEnvironment) {
  const QByteArray saved = qgetenv("USER");
  qputenv("USER", "someone-else");
  EXPECT_EQ(CAppServices::WindowsUser(), QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
  qputenv("USER", saved);
}

// Each identity is a GUID in braces with uppercase hex digits, and 100 calls give 100 different
// texts.
TEST(AppServices, NewIdentityIsAFreshGuidText) {
  QSet<QString> seen;
  const QRegularExpression guid("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
  for (int i = 0; i < 100; ++i) {
    QString id = CAppServices::NewIdentity();
    EXPECT_TRUE(guid.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100);
}

// Follow calls the handler at once with the current state, false, and then on each change of Busy.
// The inner guard changes nothing, so leaving it is not heard, and the list is false, true, false.
TEST(BusyGuard, GuardsNestAndFollowersHearEachChangeOnce) {
  QObject window;
  QList<bool> heard;
  CBusyGuard::Follow(&window, [&heard](bool pBusy) { heard << pBusy; });
  {
    const CBusyGuard outer;
    {
      const CBusyGuard inner;
      EXPECT_TRUE(CAppServices::Busy());
    }
    EXPECT_TRUE(CAppServices::Busy()) << "the outer command still waits";
  }
  EXPECT_FALSE(CAppServices::Busy());
  EXPECT_EQ(heard, (QList<bool>{false, true, false})) << "the state at once, then each change";

  // The flag of the services counts as well; a follower's context that is
  // gone hears nothing more.
  {
    // While this context object lives, its follower hears SetBusy. Once the object is destroyed,
    // only the window's follower hears the next change.
    QObject gone;
    bool called = false;
    CBusyGuard::Follow(&gone, [&called](bool) { called = true; });
    // Follow already called the handler with the current state; resetting lets the check see only
    // the SetBusy change.
    called = false;
    CAppServices::SetBusy(true);
    EXPECT_TRUE(called);
  }
  CAppServices::SetBusy(false);
  // SetBusy counts like a guard, so the window's follower adds true and then false.
  EXPECT_EQ(heard, (QList<bool>{false, true, false, true, false}));
}

// While idle both refusals answer false, the close event stays accepted, and there is no beep.
// With a guard alive each refusal answers true and beeps once, and the close is ignored, giving
// two beeps.
TEST(BusyGuard, CommandsAndClosingAreRefusedWithABeepWhileBusy) {
  CRecordingDesktop desktop;
  QCloseEvent idleClose;
  EXPECT_FALSE(CBusyGuard::RefuseCommand());
  EXPECT_FALSE(CBusyGuard::RefuseClose(&idleClose));
  EXPECT_TRUE(idleClose.isAccepted());
  EXPECT_EQ(desktop.Beeps(), 0);

  const CBusyGuard busy;
  QCloseEvent busyClose;
  EXPECT_TRUE(CBusyGuard::RefuseCommand());
  EXPECT_TRUE(CBusyGuard::RefuseClose(&busyClose));
  EXPECT_FALSE(busyClose.isAccepted());
  EXPECT_EQ(desktop.Beeps(), 2);
}

// Event entries and new stamps take their Date from the installed source, as the serial of that
// date and time. SetSource(nullptr) returns Now to the system clock, checked to within 60 seconds.
TEST(WallClock, StampsTakeTheirDateFromTheInstalledSource) {
  const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
  CWallClock::SetSource([when]() { return when; });
  const double serial = Variant::SerialFromDateTime(when);
  EXPECT_EQ(CEventEntry().Date(), serial);
  EXPECT_EQ(CDataServices::NewStamp("ann", "Create", 0)->Date(), serial);
  CWallClock::SetSource(nullptr);
  EXPECT_LE(qAbs(CWallClock::Now().secsTo(QDateTime::currentDateTime())), 60) << "back on the system's clock";
}
