/*
 * Tests CZOLKProxy against a ScriptedServer that shares one ServerScript with the test. The test
 * fills the script with statuses to hand out, operations that must fail and canned answers. It
 * then checks what the proxy returns and the script's Log of calls. The cases cover the wait for
 * initialisation on the virtual clock, the offline message, releasing the lock when a proxy ends,
 * the simple pass-through calls, and the simulation factor sent for standards and samples.
 */
#include <gtest/gtest.h>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "instrument/CZOLKProxy.h"
#include "instrument/testsupport/ProxyTestSupport.h"
#include "instrument/testsupport/ScriptedServer.h"

namespace {

// One row of the initialisation wait. Statuses are handed out one per poll; by the case names, 0
// reads as offline, 1 as still initialising and 2 as ready. Abort is set before the wait starts,
// and StatusFails makes the GetStatus call break. Expected is called when the case runs and gives
// the number the wait must return.
struct InitWaitCase {
  const char* Name;
  std::deque<int32_t> Statuses;
  bool Abort;
  bool StatusFails;
  int Waits;  // status polls waited out before the answer
  int32_t (*Expected)();
};
// Lets gtest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const InitWaitCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class InitWait : public ::testing::TestWithParam<InitWaitCase> {};

TEST_P(InitWait, PollsTheStatusInShortStepsWhileInitialising) {
  const InitWaitCase& c = GetParam();
  auto script = std::make_shared<ServerScript>();
  script->Statuses = c.Statuses;
  if (c.StatusFails) script->Failing.insert(QStringLiteral("GetStatus"));
  CAppServices::SetAbortRequested(c.Abort);
  CZOLKProxy proxy(std::make_unique<ScriptedServer>(script));
  EXPECT_EQ(proxy.WaitInitialized(), c.Expected());
  // The virtual clock advances only while the proxy waits, so elapsed time counts the polls. For
  // example, ReadyAfterThreeWaits answers 1, 1, 1 and then 2: three waits of kInitPollSeconds
  // before the ready answer ends the loop.
  EXPECT_EQ(TestClock().NowMs(), std::llround(c.Waits * CZOLKProxy::kInitPollSeconds * 1000));
}

// The two abort cases end with zero waits, even when the first status is ready, so the abort is
// checked before the status answer is acted on. A broken status call ends the wait at once with
// ServerUnavailable.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitWait,
    ::testing::Values(
        InitWaitCase{"OfflineAtOnce", {0}, false, false, 0, &CZOLKProxy::InstOfflineError},
        InitWaitCase{"ReadyAfterThreeWaits", {1, 1, 1, 2}, false, false, 3, [] { return 0; }},
        InitWaitCase{"OfflineAfterInitialising", {1, 0}, false, false, 1, &CZOLKProxy::InstOfflineError},
        InitWaitCase{"AbortWinsOverReady", {2}, true, false, 0, &CAppServices::AbortErrorNumber},
        InitWaitCase{"AbortEndsTheWait", {1}, true, false, 0, &CAppServices::AbortErrorNumber},
        InitWaitCase{"BrokenStatusCall", {2}, false, true, 0, [] { return PlatformError::ServerUnavailable; }}),
    [](const ::testing::TestParamInfo<InitWaitCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(ProxyMessages, OfflineMessageIsTheProxysOwn) {
  // With the context cleared, the number resolves to the proxy's own group, key and English text.
  CErrorService::SetContext(QString());
  const int32_t number = CZOLKProxy::InstOfflineError();
  EXPECT_EQ(CErrorService::Group(number), QStringLiteral("AcqModule"));
  EXPECT_EQ(CErrorService::Key(number), QStringLiteral("InstOffline"));
  EXPECT_EQ(CErrorService::ErrorText(number), QStringLiteral("Instrument is offline"));
}

TEST(ProxyLifetime, EndingAProxyReleasesItsLockOnly) {
  auto script = std::make_shared<ServerScript>();
  {
    CZOLKProxy proxy(std::make_unique<ScriptedServer>(script));
    EXPECT_EQ(proxy.SetLock(true), 0);
  }
  // Ending the proxy sends the release that undoes its lock, logged as "Lock 0" after the "Lock 1"
  // of the request.
  EXPECT_EQ(script->Log, QStringList({QStringLiteral("Lock 1"), QStringLiteral("Lock 0")}));

  // A server that went away does not keep the proxy from ending.
  script->Failing.insert(QStringLiteral("SetLock"));
  { CZOLKProxy proxy(std::make_unique<ScriptedServer>(script)); }

  // Without an instrument object there is nothing to release.
  { CZOLKProxy proxy(std::unique_ptr<IInstrumentServer>{}); }
  // Neither the proxy whose release call breaks nor the one without a server adds to the log or
  // raises while ending.
  EXPECT_EQ(script->Log.size(), 2);
}

TEST(ProxyLifetime, LockAnswerAndPassThroughs) {
  auto script = std::make_shared<ServerScript>();
  CZOLKProxy proxy(std::make_unique<ScriptedServer>(script));
  // A "key:text" answer is turned into the error number registered for the key before the colon.
  script->LockResult = QStringLiteral("LockErr:locked by another client");
  EXPECT_EQ(proxy.SetLock(true), CErrorService::ErrNumber(CErrorService::LookupError(QStringLiteral("LockErr"))));
  script->LockState = true;
  EXPECT_TRUE(proxy.Locked());

  int32_t status = 0;
  double intensity = 0;
  double temp = 0;
  // The expected values are the script's default status answers, passed through unchanged.
  proxy.GetStatus(status, intensity, temp);
  EXPECT_EQ(status, 2);
  EXPECT_DOUBLE_EQ(intensity, 1234.5);
  EXPECT_DOUBLE_EQ(temp, 25.0);

  proxy.Reset();
  proxy.EmergencyStop();
  // mid(1) skips the entry left by the lock request above.
  EXPECT_EQ(script->Log.mid(1), QStringList({QStringLiteral("Reset"), QStringLiteral("Stop")}));

  // Members without a result raise a broken call.
  script->Failing.insert(QStringLiteral("EmergencyStop"));
  // Calls that return nothing report a broken server call by throwing a KvError instead of
  // returning a number.
  try {
    proxy.EmergencyStop();
    FAIL() << "a broken call must raise";
  } catch (const KvError& error) {
    EXPECT_EQ(error.Number(), PlatformError::ServerUnavailable);
  }
}

// Sample information with a SampleID and, when pWithConc is set, a numeric concentration under the
// key CDataServices::ConcKey().
CParamSet SampleInfo(bool pWithConc, const Variant& pConc = Variant(50.0)) {
  CParamSet info;
  auto id = std::make_shared<CParamDef>();
  id->SetID(QStringLiteral("SampleID"));
  info.Add(id, Variant(QStringLiteral("Std 1")));
  if (pWithConc) {
    auto conc = std::make_shared<CParamDef>();
    conc->SetID(CDataServices::ConcKey());
    conc->SetDataType(CParamDef::TypeNumber);
    info.Add(conc, pConc);
  }
  return info;
}

QString SentFactor(const ServerScript& pScript) {
  const QStringList sent = pScript.Log.filter(QStringLiteral("Exec Set SimFactor="));
  return sent.size() == 1 ? sent.first().mid(QStringLiteral("Exec Set SimFactor=").size()) : QStringLiteral("<none>");
}

// Concentration 50 on a standard (type 1) sends 0.5. Samples (type 3) get a factor in [0.1, 0.9),
// drawn from the seeded generator.
TEST(ProxySimulation, FactorFollowsConcentrationForStandardsAndIsRandomForSamples) {
  auto script = std::make_shared<ServerScript>();
  CZOLKProxy proxy(std::make_unique<ScriptedServer>(script));
  proxy.SeedRandom(42);

  proxy.SetSimConc(1, SampleInfo(true));
  EXPECT_EQ(SentFactor(*script), QStringLiteral("0.5"));
  // A standard without a concentration, or whose concentration is
  // missing, gets the same fixed factor; the marker never reaches the
  // command.
  for (const CParamSet& info : {SampleInfo(false), SampleInfo(true, Variant(CConvert::NoValue(2))),
                                SampleInfo(true, Variant())}) {
    script->Log.clear();
    proxy.SetSimConc(1, info);
    EXPECT_EQ(SentFactor(*script), QStringLiteral("5"));
  }
  for (int i = 0; i < 20; ++i) {
    script->Log.clear();
    proxy.SetSimConc(3, SampleInfo(true));
    const double factor = SentFactor(*script).toDouble();
    EXPECT_GE(factor, 0.1);
    EXPECT_LT(factor, 0.9);
  }
  script->Log.clear();
  // SetSimVal sends its value as the factor unchanged.
  proxy.SetSimVal(7, 0.25);
  EXPECT_EQ(SentFactor(*script), QStringLiteral("0.25"));

  // A refused factor changes nothing for the caller.
  script->Log.clear();
  script->Exec[QStringLiteral("Set SimFactor=0.5")] = {QStringLiteral("Locked:locked"), QString()};
  EXPECT_NO_THROW(proxy.SetSimConc(1, SampleInfo(true)));
}

TEST(ProxySimulation, NothingIsSentToARealInstrument) {
  auto script = std::make_shared<ServerScript>();
  script->Simulation = false;
  CZOLKProxy proxy(std::make_unique<ScriptedServer>(script));
  proxy.SetSimConc(1, SampleInfo(true));
  proxy.SetSimConc(3, SampleInfo(true));
  proxy.SetSimVal(1, 0.3);
  // With the script not in simulation, none of the three calls reaches the server.
  EXPECT_TRUE(script->Log.isEmpty());
}
}  // namespace
