/*
 * Tests CZOLKProxy's command layer against a ScriptedServer: synchronous Exec commands, started
 * commands polled until the server ends them, property reads and writes routed by ID, setups
 * written and read item by item, and member calls by name. A keyed answer "Key:text" becomes the
 * error service's number for that key, and a failing command becomes the error context. Poll waits
 * are measured on TestClock, so expected milliseconds show how long each wait lasts. The
 * ProxyCommands fixture gives each test a fresh script and proxy, while the abort flag, stop
 * request and error context are global settings that some tests set.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "instrument/CZOLKProxy.h"
#include "instrument/testsupport/ProxyTestSupport.h"
#include "instrument/testsupport/ScriptedServer.h"

namespace {
// Maps a key to the number the error service assigns it, matching how the proxy maps keyed
// answers.
int32_t NumberOfKey(const QString& pKey) { return CErrorService::ErrNumber(CErrorService::LookupError(pKey)); }

// mScript is declared before mProxy, so it is initialised first and is ready when the proxy's
// server is built from it.
class ProxyCommands : public ::testing::Test {
 protected:
  std::shared_ptr<ServerScript> mScript = std::make_shared<ServerScript>();
  CZOLKProxy mProxy{std::make_unique<ScriptedServer>(mScript)};

  // Scripts "Get X" to return the given result with empty data and returns only the proxy's
  // number; the answer text is discarded.
  int32_t RunSynch(const QString& pResult) {
    mScript->Exec[QStringLiteral("Get X")] = {pResult, QString()};
    QString answer;
    return mProxy.ExecCommandSynch(QStringLiteral("Get X"), answer);
  }
};

TEST_F(ProxyCommands, KeyedAnswersBecomeTheKeysNumberWhateverTheirText) {
  int32_t handle = 0;
  // Registering RangeErr gives it a known handle, so the number the proxy returns can be checked
  // against ErrNumber(handle).
  CErrorService::RegisterError(QStringLiteral("LumServer"), QStringLiteral("RangeErr"),
                               QStringLiteral("Value out of range"), 0, handle);
  const int32_t registered = CErrorService::ErrNumber(handle);

  EXPECT_EQ(RunSynch(QString()), 0);
  EXPECT_EQ(RunSynch(QStringLiteral("RangeErr:Value out of range")), registered);
  // Only the text before the first colon is the key; a colon later in the message does not change
  // the number.
  EXPECT_EQ(RunSynch(QStringLiteral("RangeErr:another text: with a colon")), registered);

  // A key the table never held still gets one number, the same every time.
  const int32_t unknown = RunSynch(QStringLiteral("NeverSeenKey:whatever"));
  EXPECT_NE(unknown, 0);
  EXPECT_EQ(unknown, NumberOfKey(QStringLiteral("NeverSeenKey")));
  EXPECT_EQ(RunSynch(QStringLiteral("NeverSeenKey:other")), unknown);

  // ErrCodeEOD gives the same number the service assigns to the EOD key, which the read loop
  // treats as the normal end.
  EXPECT_EQ(mProxy.ErrCodeEOD(), NumberOfKey(QStringLiteral("EOD")));
}

TEST_F(ProxyCommands, FailureMakesTheCommandTheErrorContext) {
  CErrorService::SetContext(QString());
  // A success leaves the context as it was.
  EXPECT_EQ(RunSynch(QString()), 0);
  EXPECT_EQ(CErrorService::Context(), QString());

  EXPECT_NE(RunSynch(QStringLiteral("Bad:no")), 0);
  EXPECT_EQ(CErrorService::Context(), QStringLiteral("Get X"));

  // A broken automation call keeps the platform's number.
  mScript->Failing.insert(QStringLiteral("ExecCommand"));
  CErrorService::SetContext(QString());
  QString answer;
  EXPECT_EQ(mProxy.ExecCommandSynch(QStringLiteral("Set Lamp=On"), answer), PlatformError::ServerUnavailable);
  EXPECT_EQ(CErrorService::Context(), QStringLiteral("Set Lamp=On"));
}

// Write selects SendProperty over ReadProperty. ExpectedFirstCall is the first logged server call,
// and Polled says whether a single poll followed it.
struct RouteCase {
  const char* Name;
  bool Write;
  const char* ID;
  const char* ExpectedFirstCall;
  bool Polled;
};
void PrintTo(const RouteCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class PropertyRouting : public ProxyCommands, public ::testing::WithParamInterface<RouteCase> {};

// The "On" value is only used for writes. With no poll answers scripted, a started command here
// ends at its first poll, so a polled route logs exactly two entries.
TEST_P(PropertyRouting, StartedOrDirectByIdInAnyCase) {
  const RouteCase& c = GetParam();
  QString answer;
  if (c.Write)
    EXPECT_EQ(mProxy.SendProperty(QLatin1String(c.ID), QStringLiteral("On")), 0);
  else
    EXPECT_EQ(mProxy.ReadProperty(QLatin1String(c.ID), answer), 0);
  ASSERT_FALSE(mScript->Log.isEmpty());
  EXPECT_EQ(mScript->Log.first(), QLatin1String(c.ExpectedFirstCall));
  EXPECT_EQ(mScript->Count(QStringLiteral("Poll")), c.Polled ? 1 : 0);
  EXPECT_EQ(mScript->Log.size(), c.Polled ? 2 : 1);
}

// IDs are matched regardless of case. Writes to wavelengths and filters are started and polled,
// while Lamp and Int writes go through Exec. A read of Int is started and polled, but reads of
// Lamp and ExWl are direct.
INSTANTIATE_TEST_SUITE_P(
    Ids, PropertyRouting,
    ::testing::Values(RouteCase{"WriteExWL", true, "ExWL", "Start Set ExWL=On", true},
                      RouteCase{"WriteExwlLower", true, "exwl", "Start Set exwl=On", true},
                      RouteCase{"WriteEmWl", true, "EmWl", "Start Set EmWl=On", true},
                      RouteCase{"WriteExFilter", true, "ExFilter", "Start Set ExFilter=On", true},
                      RouteCase{"WriteEmFilter", true, "EmFilter", "Start Set EmFilter=On", true},
                      RouteCase{"WriteEmCutFilter", true, "EMCUTFILTER", "Start Set EMCUTFILTER=On", true},
                      RouteCase{"WriteLamp", true, "Lamp", "Exec Set Lamp=On", false},
                      RouteCase{"WriteInt", true, "Int", "Exec Set Int=On", false},
                      RouteCase{"ReadInt", false, "INT", "Start Get INT", true},
                      RouteCase{"ReadLamp", false, "Lamp", "Exec Get Lamp", false},
                      RouteCase{"ReadExWl", false, "ExWl", "Exec Get ExWl", false}),
    [](const ::testing::TestParamInfo<RouteCase>& pInfo) { return std::string(pInfo.param.Name); });

// A direct read returns the data part of the Exec answer. A started read such as Int returns the
// poll answer, e.g. "1520.5,25.0,0".
TEST_F(ProxyCommands, ReadsGiveTheServersAnswer) {
  mScript->Exec[QStringLiteral("Get Lamp")] = {QString(), QStringLiteral("On")};
  mScript->PollAnswer = QStringLiteral("1520.5,25.0,0");
  QString answer;
  EXPECT_EQ(mProxy.ReadProperty(QStringLiteral("Lamp"), answer), 0);
  EXPECT_EQ(answer, QStringLiteral("On"));
  EXPECT_EQ(mProxy.ReadProperty(QStringLiteral("Int"), answer), 0);
  EXPECT_EQ(answer, QStringLiteral("1520.5,25.0,0"));
}

// Polls are the poll answers in turn: "*Busy*" in any case means still running, "" ends with
// success and "Key:text" ends with that key's number. ExpectedMs is TestClock's time after the
// command.
struct PollCase {
  const char* Name;
  std::vector<const char*> Polls;
  bool Abort;
  bool StopRequest;
  bool GraceStop;
  int ExpectedPolls;
  int ExpectedStops;
  int64_t ExpectedMs;
  const char* FinalKey;  // nullptr: success
};
void PrintTo(const PollCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class PollLoop : public ProxyCommands, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollLoop, PollsUntilTheServerEndsTheCommand) {
  const PollCase& c = GetParam();
  for (const char* poll : c.Polls) mScript->Polls.push_back(QLatin1String(poll));
  // Both flags are set before the command starts, so the first poll already sees them.
  CAppServices::SetAbortRequested(c.Abort);
  CDataServices::SetStopRequested(c.StopRequest);
  QString answer;
  const QString command = QStringLiteral("Run Scan");
  const int32_t result =
      c.GraceStop ? mProxy.ExecCommandAsynchGraceStop(command, answer) : mProxy.ExecCommandAsynch(command, answer);

  EXPECT_EQ(result, c.FinalKey ? NumberOfKey(QLatin1String(c.FinalKey)) : 0);
  EXPECT_EQ(mScript->Count(QStringLiteral("Poll")), c.ExpectedPolls);
  EXPECT_EQ(mScript->Count(QStringLiteral("Stop")), c.ExpectedStops);
  // Each busy answer costs one 100 ms wait: three busy polls before the ending "" give 300 ms, and
  // a first poll that ends costs 0.
  EXPECT_EQ(TestClock().NowMs(), c.ExpectedMs);
  // The one emergency stop follows the first poll.
  if (c.ExpectedStops > 0) {
    // Log entry 0 is the Start, so entries 1 and 2 must be the first poll and then the stop.
    EXPECT_EQ(mScript->Log.mid(1, 2), QStringList({QStringLiteral("Poll"), QStringLiteral("Stop")}));
  }
  if (c.FinalKey) {
    EXPECT_EQ(CErrorService::Context(), command);
  }
}

// In AbortStopsOnce, the abort is set before the start. One Stop follows the first poll, polling
// continues to the empty answer, and the result is success because the server's final result is
// empty. In AbortKeepsTheServersResult, the server's "Stopped" key is returned instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, PollLoop,
    ::testing::Values(
        PollCase{"EndedAtFirstPollCostsNoWait", {""}, false, false, false, 1, 0, 0, nullptr},
        PollCase{"ThreeBusyPollsWaitTenthsOfASecond", {"*Busy*", "*BUSY*", "*busy*", ""}, false, false, false, 4, 0,
                 300, nullptr},
        PollCase{"KeyedFinalResultIsReturned", {"*Busy*", "ScanErr:jammed"}, false, false, false, 2, 0, 100,
                 "ScanErr"},
        PollCase{"AbortStopsOnce", {"*Busy*", "*Busy*", ""}, true, false, false, 3, 1, 200, nullptr},
        PollCase{"AbortKeepsTheServersResult", {"*Busy*", "Stopped:by user"}, true, false, false, 2, 1, 100,
                 "Stopped"},
        PollCase{"StopRequestIgnoredWithoutGrace", {"*Busy*", ""}, false, true, false, 2, 0, 100, nullptr},
        PollCase{"StopRequestStopsOnceWithGrace", {"*Busy*", "*Busy*", ""}, false, true, true, 3, 1, 200, nullptr},
        PollCase{"AbortStopsWithGraceToo", {"*Busy*", ""}, true, false, true, 2, 1, 100, nullptr}),
    [](const ::testing::TestParamInfo<PollCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(ProxyCommands, EscapeDuringAWaitStopsTheInstrumentAfterThatWait) {
  mScript->Polls = {QStringLiteral("*Busy*"), QStringLiteral("*Busy*"), QString()};
  // The user confirms Esc while the proxy waits after the first poll.
  mScript->OnPoll = [this] {
    // A PollTimes size of 1 means the hook is running in the first poll, so the abort appears
    // during the wait that follows it.
    if (mScript->PollTimes.size() == 1) CAppServices::SetAbortRequested(true);
  };
  QString answer;
  EXPECT_EQ(mProxy.ExecCommandAsynch(QStringLiteral("SetM Wl=300.0;400.0"), answer), 0);
  // The Stop is sent once, right after the first poll's wait. The two remaining answers are still
  // polled, and the empty last answer makes the result 0.
  EXPECT_EQ(mScript->Log, QStringList({QStringLiteral("Start SetM Wl=300.0;400.0"), QStringLiteral("Poll"),
                                       QStringLiteral("Stop"), QStringLiteral("Poll"), QStringLiteral("Poll")}));
}

TEST_F(ProxyCommands, RefusedStartIsNotPolled) {
  // The Start map gives the answer to the start itself, here a refusal.
  mScript->Start[QStringLiteral("Set ExWl=900")] = QStringLiteral("RangeErr:out of range");
  CErrorService::SetContext(QString());
  QString answer;
  EXPECT_EQ(mProxy.ExecCommandAsynch(QStringLiteral("Set ExWl=900"), answer), NumberOfKey(QStringLiteral("RangeErr")));
  EXPECT_EQ(mScript->Count(QStringLiteral("Poll")), 0);
  EXPECT_EQ(CErrorService::Context(), QStringLiteral("Set ExWl=900"));

  // StartCommandAsynch alone returns the same key number. A different command is then accepted, so
  // the refusal leaves the proxy free.
  EXPECT_EQ(mProxy.StartCommandAsynch(QStringLiteral("Set ExWl=900")), NumberOfKey(QStringLiteral("RangeErr")));
  EXPECT_EQ(mProxy.StartCommandAsynch(QStringLiteral("Set ExWl=500")), 0);
}

TEST_F(ProxyCommands, BrokenPollEndsTheWaitWithThePlatformNumber) {
  mScript->Polls = {QStringLiteral("*Busy*")};
  // The hook makes PollCommand fail from the first poll on, so the wait cannot continue.
  mScript->OnPoll = [this] { mScript->Failing.insert(QStringLiteral("PollCommand")); };
  QString answer;
  EXPECT_EQ(mProxy.ExecCommandAsynch(QStringLiteral("Run TD"), answer), PlatformError::ServerUnavailable);
  EXPECT_EQ(CErrorService::Context(), QStringLiteral("Run TD"));
  // The proxy is free again for the next command.
  mScript->Failing.clear();
  mScript->OnPoll = nullptr;
  EXPECT_EQ(mProxy.ExecCommandAsynch(QStringLiteral("Run TD"), answer), 0);
}

// A wait after StartCommandAsynch polls every 200 ms (0, 200, 400), not every 100 ms. It returns
// the final key's number but leaves the earlier context as it was, and its argument "kept" does
// not become the context.
TEST_F(ProxyCommands, WaitForAStartedMovePollsEveryFifthOfASecondWithoutContext) {
  EXPECT_EQ(mProxy.StartCommandAsynch(QStringLiteral("SetM Wl=300.0;400.0")), 0);
  mScript->Polls = {QStringLiteral("*Busy*"), QStringLiteral("*Busy*"), QStringLiteral("Jam:stuck")};
  CErrorService::SetContext(QStringLiteral("earlier"));
  EXPECT_EQ(mProxy.WaitCommandAsynch(QStringLiteral("kept")), NumberOfKey(QStringLiteral("Jam")));
  EXPECT_EQ(mScript->PollTimes, (std::vector<int64_t>{0, 200, 400}));
  EXPECT_EQ(CErrorService::Context(), QStringLiteral("earlier"));
}

TEST_F(ProxyCommands, SecondCommandWhileWaitingIsRefusedAsBusy) {
  mScript->Polls = {QStringLiteral("*Busy*"), QStringLiteral("*Busy*"), QString()};
  int32_t nestedStarted = -1;
  int32_t nestedPolled = -1;
  int32_t nestedDirect = -1;
  // A handler that runs during the wait (a timer, a button) sends its own
  // commands on the same proxy.
  mScript->OnPoll = [&] {
    // Only the first poll runs the nested calls, so each is tried once while the outer command is
    // still waiting.
    if (mScript->PollTimes.size() != 1) return;
    QString answer;
    nestedStarted = mProxy.ExecCommandAsynch(QStringLiteral("Set EmWl=500.0"), answer);
    nestedPolled = mProxy.WaitScanStartWL();
    nestedDirect = mProxy.ExecCommandSynch(QStringLiteral("Get Lamp"), answer);
  };
  QString answer;
  EXPECT_EQ(mProxy.ExecCommandAsynch(QStringLiteral("Set ExWl=300.0"), answer), 0);
  // Both the nested start and the nested WaitScanStartWL are refused with InstBusyError, and the
  // nested start never reaches the server. A synchronous Exec still goes through, and the outer
  // wait keeps polling its three answers.
  EXPECT_EQ(nestedStarted, CZOLKProxy::InstBusyError());
  EXPECT_EQ(nestedPolled, CZOLKProxy::InstBusyError());
  EXPECT_EQ(nestedDirect, 0);
  EXPECT_EQ(mScript->Count(QStringLiteral("Start Set EmWl=500.0")), 0);
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Get Lamp")), 1);
  EXPECT_EQ(mScript->Count(QStringLiteral("Poll")), 3);
  // The busy number maps back to the key InstBusy through the error service.
  EXPECT_EQ(CErrorService::Key(CZOLKProxy::InstBusyError()), QStringLiteral("InstBusy"));

  mScript->OnPoll = nullptr;
  // Once the wait is over and the hook is removed, the same command is accepted.
  EXPECT_EQ(mProxy.ExecCommandAsynch(QStringLiteral("Set EmWl=500.0"), answer), 0);
}

TEST_F(ProxyCommands, SetupWriteStopsAtTheFirstFailingItem) {
  // An empty set sends nothing and succeeds.
  CParamSet empty;
  EXPECT_EQ(mProxy.SendSetup(empty), 0);
  EXPECT_TRUE(mScript->Log.isEmpty());

  CParamSet setup;
  // The "0.0" format makes 5.0 go out as "ExSlit=5.0".
  setup.Add(MakeDef(QStringLiteral("ExSlit"), CParamDef::TypeNumber, QStringLiteral("0.0")), Variant(5.0));
  setup.Add(MakeDef(QStringLiteral("Lamp"), CParamDef::TypeText), Variant(QStringLiteral("On")));
  setup.Add(MakeDef(QStringLiteral("Voltage"), CParamDef::TypeNumber, QStringLiteral("0")), Variant(700.0));
  mScript->Exec[QStringLiteral("Set Lamp=On")] = {QStringLiteral("LampErr:lamp failed"), QString()};
  // Lamp's keyed failure ends the setup, so Voltage is never sent and the log holds just two
  // writes.
  EXPECT_EQ(mProxy.SendSetup(setup), NumberOfKey(QStringLiteral("LampErr")));
  EXPECT_EQ(mScript->Log, QStringList({QStringLiteral("Exec Set ExSlit=5.0"), QStringLiteral("Exec Set Lamp=On")}));
}

// A value that could add a second command is refused with InvalidCall before anything is sent, and
// the full command text becomes the context. A line end is refused for any property, while ";" and
// a second "=" are refused in a described setting.
TEST_F(ProxyCommands, ValuesThatWouldStartAnotherCommandAreNotSent) {
  const auto text = [](const char* pID) { return MakeDef(QString::fromLatin1(pID), CParamDef::TypeText); };
  const struct {
    const char* Name;
    std::function<int32_t()> Send;
    const char* Context;
  } cases[] = {
      {"a line end in any value",
       [&] { return mProxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("Off\nSet Voltage=999")); },
       "Set Lamp=Off\nSet Voltage=999"},
      {"a second field in a described setting",
       [&] { return mProxy.SendPropertyED(*text("Lamp"), Variant(QStringLiteral("Off;On"))); }, "Set Lamp=Off;On"},
      {"a second setting in a described setting",
       [&] { return mProxy.SendPropertyED(*text("EmFilter"), Variant(QStringLiteral("Clear=Voltage=999"))); },
       "Set EmFilter=Clear=Voltage=999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Send(), PlatformError::InvalidCall);
    EXPECT_EQ(CErrorService::Context(), QString::fromLatin1(c.Context));
  }
  EXPECT_TRUE(mScript->Log.isEmpty());
  // Several fields stay possible where a property takes them.
  EXPECT_EQ(mProxy.SendProperty(QStringLiteral("WPR.XYCorr"), QStringLiteral("1;0;1;0")), 0);
  // The context set by the refused cases is cleared for later tests.
  CErrorService::SetContext(QString());
}

TEST_F(ProxyCommands, SetupReadStoresUpToTheFirstFailingItem) {
  CParamSet status;
  status.Add(MakeDef(QStringLiteral("ExSlit"), CParamDef::TypeNumber), Variant(1.0));
  status.Add(MakeDef(QStringLiteral("Lamp"), CParamDef::TypeText), Variant(QStringLiteral("Off")));
  status.Add(MakeDef(QStringLiteral("Voltage"), CParamDef::TypeNumber), Variant(1.0));
  mScript->Exec[QStringLiteral("Get ExSlit")] = {QString(), QStringLiteral("2.5")};
  // Lamp's read fails, so its "garbage" data is not stored.
  mScript->Exec[QStringLiteral("Get Lamp")] = {QStringLiteral("LampErr:no lamp"), QStringLiteral("garbage")};
  // ExSlit takes the read 2.5, Lamp keeps "Off", and Voltage is never read and keeps 1.0.
  EXPECT_EQ(mProxy.ReadSetup(status), NumberOfKey(QStringLiteral("LampErr")));
  EXPECT_DOUBLE_EQ(status.Value(1).ToDouble(), 2.5);
  EXPECT_EQ(status.Value(2).ToString(), QStringLiteral("Off"));
  EXPECT_DOUBLE_EQ(status.Value(3).ToDouble(), 1.0);
}

TEST_F(ProxyCommands, FailedReadLeavesTheValueAndReportsItsOwnNumber) {
  // An error answer that happens to parse must not reach the value.
  mScript->Exec[QStringLiteral("Get Voltage")] = {QStringLiteral("Offline:no instrument"), QStringLiteral("0")};
  // Seeded with 650 so that an untouched value is visible after the failed read.
  Variant value(650.0);
  EXPECT_EQ(mProxy.ReadPropertyED(*MakeDef(QStringLiteral("Voltage"), CParamDef::TypeNumber), value),
            NumberOfKey(QStringLiteral("Offline")));
  EXPECT_DOUBLE_EQ(value.ToDouble(), 650.0);

  mScript->Exec[QStringLiteral("Get Voltage")] = {QString(), QStringLiteral("700")};
  // On success, the data "700" is parsed into the number value.
  EXPECT_EQ(mProxy.ReadPropertyED(*MakeDef(QStringLiteral("Voltage"), CParamDef::TypeNumber), value), 0);
  EXPECT_DOUBLE_EQ(value.ToDouble(), 700.0);
}

// Call looks members up by name regardless of case and takes arguments by position. An answer
// argument is written back into the Args passed in.
TEST_F(ProxyCommands, PanelMembersWorkByNameWithAnswersWrittenBack) {
  mScript->Exec[QStringLiteral("Get Lamp")] = {QString(), QStringLiteral("On")};
  mScript->PollAnswer = QStringLiteral("done");

  Args exec{Variant(QStringLiteral("Get Lamp")), Variant(QString())};
  EXPECT_EQ(mProxy.Call(QStringLiteral("execcommandsynch"), exec).ToLong(), 0);
  EXPECT_EQ(exec[1].ToString(), QStringLiteral("On"));

  Args started{Variant(QStringLiteral("Park Plate")), Variant()};
  EXPECT_EQ(mProxy.Call(QStringLiteral("ExecCommandAsynch"), started).ToLong(), 0);
  // The started command's answer is the poll answer "done".
  EXPECT_EQ(started[1].ToString(), QStringLiteral("done"));

  Args read{Variant(QStringLiteral("Lamp")), Variant(QString())};
  EXPECT_EQ(mProxy.Call(QStringLiteral("ReadProperty"), read).ToLong(), 0);
  EXPECT_EQ(read[1].ToString(), QStringLiteral("On"));

  EXPECT_EQ(mProxy.Call(QStringLiteral("SendProperty"), {Variant("Lamp"), Variant("Off")}).ToLong(), 0);

  // A definition is passed as an automation object wrapped in a Variant, and its "0.0" format
  // gives "ExSlit=2.5".
  Variant def(std::static_pointer_cast<CAutoObject>(MakeDef(QStringLiteral("ExSlit"), CParamDef::TypeNumber,
                                                         QStringLiteral("0.0"))));
  EXPECT_EQ(mProxy.Call(QStringLiteral("SendPropertyED"), {def, Variant(2.5)}).ToLong(), 0);

  // Both writes went through Exec; the filter drops the reads and the polls.
  EXPECT_EQ(mScript->Log.filter(QStringLiteral("Set ")),
            QStringList({QStringLiteral("Exec Set Lamp=Off"), QStringLiteral("Exec Set ExSlit=2.5")}));
}
}  // namespace
