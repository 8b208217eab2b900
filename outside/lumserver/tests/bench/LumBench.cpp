// Prints how long a whole simulated validation takes in real time on the
// virtual clock, and the command round trip to a lumserver program.
#include <chrono>
#include <cstdio>
#include <QCoreApplication>

#include "lumserver/CLumClient.h"
#include "lumserver/tests/LumValidationRun.h"

namespace {
// Set before LumTestBench is built; TestClock dereferences it, so nothing may call TestClock
// before main sets it.
CVirtualClock* gClock = nullptr;

double MillisecondsSince(std::chrono::steady_clock::time_point pStart) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pStart).count();
}
}  // namespace

// Gives the bench and validation code the same virtual clock this program installs.
CVirtualClock& TestClock() { return *gClock; }

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);

  auto clock = std::make_unique<CVirtualClock>();
  gClock = clock.get();
  CAppClock::Install(std::move(clock));
  // Timing starts before the bench is built, so initialisation counts toward the real time
  // printed.
  const auto start = std::chrono::steady_clock::now();
  LumTestBench bench;
  const LumValidationOutcome out = LumValidationRun(bench).Run();
  // Real milliseconds are set against instrument seconds, NowMs divided by 1000.
  std::printf("validation: %.1f ms real for %.0f s instrument time; Raman %.1f nm, S/N %.0f, drift %.2f %%/h, "
              "scatter %.1f / %.1f nm%s\n",
              MillisecondsSince(start), static_cast<double>(TestClock().NowMs()) / 1000, out.RamanPeak,
              out.SignalToNoise, out.Drift, out.Scatter1, out.Scatter2,
              out.Error.isEmpty() ? "" : qPrintable(QStringLiteral(", error ") + out.Error));

  // The socket part runs on the real clock against a server of its own.
  CAppClock::Install(nullptr);
  // The server name carries this process id, so the bench's own server does not meet another one.
  qputenv("TAVRIX_LUMSERVER_NAME", QByteArray("tavrix-lumbench-") + QByteArray::number(app.applicationPid()));
  qputenv("TAVRIX_LUMSERVER_GRACE_MS", "0");
  qputenv("LUMSIM_TIME_SCALE", "0.000001");
  try {
    CLumClient client;
    QString answer;
    // The first command runs outside the timed loop, so connecting is not counted.
    client.ExecCommand(QStringLiteral("Get Lamp"), answer);
    constexpr int kRounds = 2000;
    const auto trips = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
      client.ExecCommand(QStringLiteral("Get Lamp"), answer);
    }
    // Milliseconds times 1000 divided by the rounds gives microseconds per command: 100 ms over
    // 2000 commands prints 50.0.
    std::printf("socket round trip: %.1f us per command (%d commands)\n", MillisecondsSince(trips) * 1000 / kRounds,
                kRounds);
  } catch (const KvError& e) {
    // A failed client call ends the bench with exit code 1.
    std::printf("socket round trip: no server (error %d)\n", e.Number());
    return 1;
  }
  return 0;
}
