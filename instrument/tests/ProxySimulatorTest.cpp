#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>

#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "lumserver/CLumClient.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "instrument/CZOLKProxy.h"
#include "lumserver/LumProtocol.h"
#include "instrument/testsupport/ProxyTestSupport.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/ReportInPause.h"
#include "kvbase/testsupport/ScopedEnv.h"
#include "kvbase/testsupport/TestClock.h"

// The proxy against the simulated instrument, in this process on the
// virtual clock and once through the lumserver program: what a module does
// from connecting to the end of a run.
namespace {
// Connects the instrument the way the manual module does.
void Connect(CZOLKProxy& pProxy) {
  CInstInfo info;
  info.AddProp(MakeDef(QStringLiteral("OpticalAcc"), CParamDef::TypeText), Variant(QStringLiteral("{EmMirror}")));
  pProxy.Reset();
  ASSERT_EQ(pProxy.Initialize(info), 0);
  ASSERT_EQ(pProxy.WaitInitialized(), 0);
}

// Reads a running acquisition's points every second until a read fails;
// returns the number that ended it.
int32_t ReadToEnd(CZOLKProxy& pProxy, const QString& pProperty, QStringList& pPoints) {
  for (int read = 0; read < 10000; ++read) {
    CAppServices::Wait(1.0);
    QString answer;
    const int32_t number = pProxy.ReadProperty(pProperty, answer);
    if (number != 0) return number;
    if (!answer.isEmpty()) pPoints += answer.split(QLatin1Char(';'));
  }
  return -1;
}

// Connect, read what the instrument is, move both monochromators, set the
// status up, then a short emission scan and a short time drive to their end
// of data.
void RunSession(CZOLKProxy& pProxy) {
  Connect(pProxy);
  EXPECT_TRUE(pProxy.IsInSimulation());

  CInstInfo info;
  ASSERT_EQ(pProxy.GetInstInfo(info), 0);
  EXPECT_FALSE(info.InstType().isEmpty());
  EXPECT_FALSE(info.SerialNo().isEmpty());
  EXPECT_GT(info.Props()->IndexOf(QStringLiteral("OpticalAcc")), 0);

  CSetupDesc desc;
  ASSERT_EQ(pProxy.GetInstSetupDesc(desc), 0);
  for (const char* id : {"Lamp", "LumMode", "PhosDelay", "PhosCycle", "PhosGate", "PhosFlash", "ExCorr", "ExWl", "EmWl",
                         "ExSlit", "EmSlit", "EmCutFilter", "EmMirror", "EmFilter", "ExFilter", "IntTime", "Voltage"})
    EXPECT_GT(desc.IndexOf(QLatin1String(id)), 0) << id;
  // The server's answer keys arrived with its message table.
  EXPECT_NE(CErrorService::Group(pProxy.ErrCodeEOD()), QStringLiteral("Instrument"));

  EXPECT_EQ(pProxy.SendProperty(QStringLiteral("ExWL"), QStringLiteral("350.0")), 0);
  EXPECT_EQ(pProxy.SendProperty(QStringLiteral("EmWl"), QStringLiteral("450.0")), 0);
  QString answer;
  EXPECT_EQ(pProxy.ReadProperty(QStringLiteral("exwl"), answer), 0);
  EXPECT_DOUBLE_EQ(answer.toDouble(), 350.0);
  EXPECT_EQ(pProxy.ReadProperty(QStringLiteral("Int"), answer), 0);
  EXPECT_EQ(answer.split(QLatin1Char(',')).size(), 3);

  CParamSet setup;
  setup.InitFromDesc(desc);
  ASSERT_EQ(pProxy.UpdateCurrSetup(setup), 0);
  EXPECT_DOUBLE_EQ(setup.ValueOf(QStringLiteral("ExWl")).ToDouble(), 350.0);
  EXPECT_DOUBLE_EQ(setup.ValueOf(QStringLiteral("EmWl")).ToDouble(), 450.0);

  // A method's status setup with the mirror in and automatic lamp.
  setup.SetValueOf(QStringLiteral("ExWl"), Variant(300.0));
  setup.SetValueOf(QStringLiteral("EmWl"), Variant(400.0));
  setup.SetValueOf(QStringLiteral("EmMirror"), Variant(QStringLiteral("In")));
  EXPECT_EQ(pProxy.SetupStatus(setup, true, desc), 0);
  ASSERT_EQ(pProxy.UpdateCurrSetup(setup), 0);
  EXPECT_DOUBLE_EQ(setup.ValueOf(QStringLiteral("ExWl")).ToDouble(), 300.0);
  EXPECT_EQ(setup.ValueOf(QStringLiteral("EmMirror")).ToString(), QStringLiteral("In"));
  EXPECT_EQ(setup.ValueOf(QStringLiteral("Lamp")).ToString(), QStringLiteral("Off"));

  ASSERT_EQ(pProxy.SetLock(true), 0);
  pProxy.SetSimConc(1, CParamSet());
  // The total emission mirror blocks the scanning emission side.
  ASSERT_EQ(pProxy.SendProperty(QStringLiteral("EmMirror"), QStringLiteral("Out")), 0);
  ASSERT_EQ(pProxy.SetupScan(2, 380, 400, 0.5, 1200, 350), 0);
  ASSERT_EQ(pProxy.ExecCommandSynch(QStringLiteral("Run Scan"), answer), 0);
  QStringList scan;
  EXPECT_EQ(ReadToEnd(pProxy, QStringLiteral("Scan.Intensity"), scan), pProxy.ErrCodeEOD());
  EXPECT_EQ(scan.size(), 41);
  // Back to the start while the data would be handed on.
  EXPECT_EQ(pProxy.GotoScanStartWLAsynch(), 0);
  EXPECT_EQ(pProxy.WaitScanStartWL(), 0);
  EXPECT_EQ(pProxy.ReadProperty(QStringLiteral("EmWl"), answer), 0);
  EXPECT_DOUBLE_EQ(answer.toDouble(), 380.0);

  ASSERT_EQ(pProxy.SetupTimedrive(1, 0, 10, 1, 0.5), 0);
  ASSERT_EQ(pProxy.ExecCommandSynch(QStringLiteral("Run TD"), answer), 0);
  QStringList drive;
  EXPECT_EQ(ReadToEnd(pProxy, QStringLiteral("TD.Intensity"), drive), pProxy.ErrCodeEOD());
  EXPECT_EQ(drive.size(), 11);
  EXPECT_EQ(pProxy.SetLock(false), 0);
}

class ProxyOnSimulator : public ::testing::Test {
 protected:
  void SetUp() override { CLumServerObject::InstallInProcess(); }
  void TearDown() override { CInstrumentServerFactory::SetFactory({}); }
};

TEST_F(ProxyOnSimulator, RunsASessionToTheEndOfData) {
  CZOLKProxy proxy;
  RunSession(proxy);
}

// The identity record of the acquisition modules fills from the
// instrument's properties alone.
TEST_F(ProxyOnSimulator, IdentityFillsFromTheInformationAndTheValidationStamp) {
  CParamSet identity;
  const std::pair<QString, int32_t> items[] = {{CDataServices::InstTypeKey(), CParamDef::TypeText},
                                               {CDataServices::InstNameKey(), CParamDef::TypeText},
                                               {CDataServices::InstIDKey(), CParamDef::TypeText},
                                               {CDataServices::LastValidatedKey(), CParamDef::TypeDate}};
  for (const auto& [id, type] : items) identity.Add(MakeDef(id, type), Variant());

  // A stored configuration validated on day 46000 starts the instrument,
  // so the server's echo of the configuration carries that date.
  CInstInfo info;
  info.SetValidationDate(46000.5);
  CZOLKProxy proxy;
  proxy.Reset();
  ASSERT_EQ(proxy.Initialize(info), 0);
  ASSERT_EQ(proxy.WaitInitialized(), 0);
  ASSERT_EQ(proxy.GetInstInfo(info), 0);
  identity.TakeValues(*info.Props());
  EXPECT_EQ(identity.ValueOf(CDataServices::InstTypeKey()).ToString(), info.InstType());
  EXPECT_EQ(identity.ValueOf(CDataServices::InstNameKey()).ToString(), QStringLiteral("ZOLK"));
  EXPECT_EQ(identity.ValueOf(CDataServices::InstIDKey()).ToString(), info.SerialNo());
  EXPECT_FALSE(info.SerialNo().isEmpty());
  EXPECT_EQ(identity.ValueOf(CDataServices::LastValidatedKey()).ToSerialDate(), 46000.5);

  // A validation stamps the instrument; the next read of its information
  // keeps the new date, not the one the server was started with.
  info.SetValidationDate(46100.25);
  ASSERT_EQ(proxy.GetInstInfo(info), 0);
  EXPECT_EQ(info.ValidationDate(), 46100.25);
  identity.TakeValues(*info.Props());
  EXPECT_EQ(identity.ValueOf(CDataServices::LastValidatedKey()).ToSerialDate(), 46100.25);
}

TEST_F(ProxyOnSimulator, AbortStopsAMoveAtOnce) {
  CZOLKProxy proxy;
  Connect(proxy);
  ASSERT_EQ(proxy.SendProperty(QStringLiteral("ExWl"), QStringLiteral("200.0")), 0);
  const int64_t start = TestClock().NowMs();
  CAppServices::SetAbortRequested(true);
  QString answer;
  proxy.ExecCommandAsynch(QStringLiteral("Set ExWl=800.0"), answer);
  // The stop after the first poll ends the move well before it would have
  // reached 800 nm.
  EXPECT_LE(TestClock().NowMs() - start, 200);
  CAppServices::SetAbortRequested(false);
  EXPECT_EQ(proxy.ReadProperty(QStringLiteral("ExWl"), answer), 0);
  EXPECT_LT(answer.toDouble(), 800.0);
}

TEST_F(ProxyOnSimulator, OnlyTheHoldersProxyReleasesTheLock) {
  auto module = std::make_unique<CZOLKProxy>();
  Connect(*module);
  ASSERT_EQ(module->SetLock(true), 0);
  {
    // Another library's proxy ends while the module measures.
    CZOLKProxy other;
    EXPECT_NE(other.SetLock(true), 0);
  }
  EXPECT_TRUE(module->Locked());
  module.reset();
  CZOLKProxy later;
  EXPECT_FALSE(later.Locked());
}

TEST(ProxyOnOfflineSimulator, WaitReportsTheInstrumentOffline) {
  SLumSimSettings settings;
  settings.Offline = true;
  CLumServerObject::InstallInProcess(std::make_shared<CLumInstrument>(settings));
  CZOLKProxy proxy;
  ASSERT_EQ(proxy.Initialize(CInstInfo()), 0);
  EXPECT_EQ(proxy.WaitInitialized(), CZOLKProxy::InstOfflineError());
  CInstrumentServerFactory::SetFactory({});
}

// An instrument that runs twenty times faster than real time is initialised
// after 0.15 s: the proxy takes it as ready one short poll after that, not
// at the next whole second.
TEST(ProxyOnFastSimulator, ReadyWithinAPollOfTheInstrumentsOwnInitialisation) {
  SLumSimSettings settings;
  settings.TimeScale = 0.05;
  CLumServerObject::InstallInProcess(std::make_shared<CLumInstrument>(settings));
  CZOLKProxy proxy;
  const int64_t start = TestClock().NowMs();
  ASSERT_EQ(proxy.Initialize(CInstInfo()), 0);
  ASSERT_EQ(proxy.WaitInitialized(), 0);
  const int64_t own = std::llround(CLumInstrument::kInitSeconds * settings.TimeScale * 1000);
  EXPECT_GE(TestClock().NowMs() - start, own);
  EXPECT_LE(TestClock().NowMs() - start, own + 200);
  CInstrumentServerFactory::SetFactory({});
}

// The same session through the lumserver program, started on demand by the
// proxy's instrument object. The instrument runs a million times faster than
// real time, so its moves and acquisitions are over by the next poll.
class ProxyThroughLumserver : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TAVRIX_LUMSERVER_NAME",
             QByteArray("tavrix-proxytest-") + QByteArray::number(QCoreApplication::applicationPid()));
    qputenv("TAVRIX_LUMSERVER_GRACE_MS", "0");
    qputenv("LUMSIM_TIME_SCALE", "0.000001");
    CInstrumentServerFactory::SetFactory({});
  }
  void TearDown() override {
    // A server that outlived its last client is ended by the id we started.
    const qint64 pid = CLumClient::StartedServerPid();
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    QLocalServer::removeServer(LumProtocol::SocketName());
    qunsetenv("TAVRIX_LUMSERVER_NAME");
    qunsetenv("TAVRIX_LUMSERVER_GRACE_MS");
    qunsetenv("LUMSIM_TIME_SCALE");
  }
};

TEST_F(ProxyThroughLumserver, RunsASessionToTheEndOfData) {
  CZOLKProxy proxy;
  RunSession(proxy);
}

// The server reports that it listens by connecting and closing at once.
// When that report comes while the proxy's instrument object waits in its
// pause, the connection is accepted there and seen to close before the
// wait looks again: the report is taken all the same, and the session runs
// on the server started.
TEST_F(ProxyThroughLumserver, AReportThatComesInThePauseStartsTheServer) {
  CReportInPause report(CLumClient::ServerProgram());
  CScopedEnv env;
  env.Set("TAVRIX_LUMSERVER", QFile::encodeName(report.Program()));
  std::unique_ptr<CZOLKProxy> proxy;
  ASSERT_EQ(ErrorOf([&proxy] { proxy = std::make_unique<CZOLKProxy>(); }), 0)
      << CErrorService::ErrorText(PlatformError::CannotCreateObject).toStdString();
  EXPECT_TRUE(report.CameInPause());
  RunSession(*proxy);
}
}  // namespace
