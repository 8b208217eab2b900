// Reports how soon after the instrument's own initialisation the proxy
// takes it as ready, beside that initialisation time measured in the same
// run: the status read straight from the instrument object every
// millisecond, which is when a caller could know it at the earliest. Each
// start is measured on the simulated instrument in this process and
// through a lumserver program of the bench's own, at a twentieth of real
// time (0.15 s) and at real time (3 s).
// Run: zolkproxy_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>
#include <QCoreApplication>

#include "instrument/CZOLKProxy.h"
#include "kvbase/CInstInfo.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/IInstrumentServer.h"
#include "kvbase/testsupport/BenchReport.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point pStart) {
  return std::chrono::duration<double, std::milli>(Clock::now() - pStart).count();
}

CInstInfo WithTimeScale(double pScale) {
  CInstInfo info;
  info.SetProp(QStringLiteral("SimTimeScale"), Variant(QString::number(pScale)));
  return info;
}

// From Initialize until the instrument object itself first reports a status
// other than "initialising", read every millisecond.
double OwnInitialisation(double pScale) {
  const auto server = CInstrumentServerFactory::Create();
  CZOLKProxy proxy(CInstrumentServerFactory::Create());
  proxy.Reset();
  const auto start = Clock::now();
  if (proxy.Initialize(WithTimeScale(pScale)) != 0) return -1;
  int32_t status = 1;
  double intensity = 0;
  double temp = 0;
  while (status == 1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server->GetStatus(status, intensity, temp);
  }
  return MillisecondsSince(start);
}

// From Initialize until WaitInitialized answers.
double ProxyReady(double pScale) {
  CZOLKProxy proxy(CInstrumentServerFactory::Create());
  proxy.Reset();
  const auto start = Clock::now();
  if (proxy.Initialize(WithTimeScale(pScale)) != 0 || proxy.WaitInitialized() != 0) return -1;
  return MillisecondsSince(start);
}

void Report(const char* pWhere, double pScale, int pRounds) {
  std::vector<double> own;
  std::vector<double> ready;
  for (int round = 0; round < pRounds; ++round) {
    own.push_back(OwnInitialisation(pScale));
    ready.push_back(ProxyReady(pScale));
  }
  const double ownMs = Median(own);
  const double readyMs = Median(ready);
  std::printf("%-34s scale %-5g instrument ready %7.1f ms, proxy ready %7.1f ms: %+6.1f ms (%d rounds)\n", pWhere,
              pScale, ownMs, readyMs, readyMs - ownMs, pRounds);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("%.0f ms between two status reads while the instrument initialises\n",
              CZOLKProxy::kInitPollSeconds * 1000);

  CLumServerObject::InstallInProcess(std::make_shared<CLumInstrument>(SLumSimSettings()));
  Report("simulated instrument in process", 0.05, 7);
  Report("simulated instrument in process", 1, 1);

  // A lumserver program of the bench's own, started by the first object
  // and ended at once after the last.
  CInstrumentServerFactory::SetFactory({});
  qputenv("TAVRIX_LUMSERVER_NAME", QByteArray("tavrix-proxybench-") + QByteArray::number(app.applicationPid()));
  qputenv("TAVRIX_LUMSERVER_GRACE_MS", "0");
  try {
    const auto keep = CInstrumentServerFactory::Create();
    Report("through the lumserver program", 0.05, 7);
    Report("through the lumserver program", 1, 1);
  } catch (const KvError& error) {
    std::printf("through the lumserver program: no server (error %d)\n", error.Number());
    return 1;
  }
  return 0;
}
