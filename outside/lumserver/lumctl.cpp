// lumctl: sends instrument commands to this user's lumserver (starting it
// when none runs) and prints, per command, the result and the answer
// separated by "|". For demonstrations and the fault knobs:
//   lumctl "Set Sim.Noise=5" "Get ExWl"
//   lumctl --init "Get ExWl"
// --init first initialises the instrument with its default configuration
// (as a fresh installation holds it) and waits until it is ready; without
// it, a server no program has initialised answers that the instrument is
// not connected. The knobs of lumctl's own environment (LUMSIM_*) reach
// the server as they do from any program.
#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QStringList>

#include "kvbase/AppClock.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "CLumClient.h"

namespace {
// The initialisation takes 3 instrument seconds; a slow time scale makes
// that longer, so the wait gives up only after a minute of real time.
constexpr int64_t kInitTimeoutMs = 60000;
constexpr int kStatusPollMs = 100;

// Initialises with an empty configuration, which the instrument completes
// with its defaults, and waits while the status says it initialises.
// Returns the status it ended in.
int32_t Initialise(IInstrumentServer& pServer) {
  CParamSet config;
  CDataBuffer buffer;
  config.Save(buffer);
  pServer.Initialize(buffer.GetBytes());
  const auto pause = AppClockPause(kInitTimeoutMs);
  int32_t status = 1;
  double intensity = 0;
  double temp = 0;
  do {
    pServer.GetStatus(status, intensity, temp);
  } while (status == 1 && pause(kStatusPollMs));
  return status;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList commands = app.arguments().mid(1);
  const bool init = !commands.isEmpty() && commands.front() == QLatin1String("--init");
  if (init) {
    commands.removeFirst();
  }
  // Nothing to do, or an option it does not know ("--help"): the usage,
  // rather than a server started for nothing or "--help" sent as a command.
  const bool option = std::any_of(commands.cbegin(), commands.cend(),
                                  [](const QString& pCommand) { return pCommand.startsWith(u'-'); });
  if ((!init && commands.isEmpty()) || option) {
    std::fprintf(stderr, "usage: lumctl [--init] \"<instrument command>\"...\n");
    return 2;
  }
  try {
    CLumClient client;
    if (init) {
      const int32_t status = Initialise(client);
      if (status == 0) {
        std::fprintf(stderr, "lumctl: the instrument is offline after its initialisation\n");
      } else if (status == 1) {
        std::fprintf(stderr, "lumctl: the instrument is still initialising\n");
      }
    }
    for (const QString& command : commands) {
      QString answer;
      const QString result = client.ExecCommand(command, answer);
      std::printf("%s|%s\n", qPrintable(result), qPrintable(answer));
    }
  } catch (const KvError& e) {
    std::fprintf(stderr, "lumctl: %s\n", qPrintable(CErrorService::ErrorText(e.Number())));
    return 2;
  }
  return 0;
}
