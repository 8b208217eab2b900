// lumserver: serves the one simulated spectrometer to every instrument
// object of every program of this user, over a local socket. Started on
// demand by the first client; ends when the last client has gone and none
// came back within the grace period.
//
//   lumserver [--name <socket>] [--ready <socket>] [--grace <ms>]
//
// --ready names a socket of the starting client, which the server connects
// to once it listens (or once it finds another server already running).
// The simulation's start-up settings come from the LUMSIM_* environment;
// every client hands over the knobs of its own environment when it connects.
#include <cstdio>
#include <QCoreApplication>
#include <QStringList>

#include "CLumInstrument.h"
#include "CLumSocketServer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/KvLocalService.h"
#include "platform/LocalService.h"
#include "LumProtocol.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const QString name = LocalService::Option(args, "--name", LumProtocol::SocketName());
  const QString ready = LocalService::Option(args, "--ready", QString());
  try {
    KvLocalService::CheckSocketName(name);
  } catch (const KvError& error) {
    std::fprintf(stderr, "lumserver: %s\n", qPrintable(CErrorService::ErrorText(error.Number())));
    return 1;
  }
  bool graceOk = false;
  int64_t grace = LocalService::Option(args, "--grace", qEnvironmentVariable("TAVRIX_LUMSERVER_GRACE_MS")).toLongLong(&graceOk);

  // A knob that does not fit keeps its default; the client that started
  // the server hands it over again and is refused with the reason.
  QStringList refused;
  const SLumSimSettings settings = SLumSimSettings::FromEnvironment(&refused);
  for (const QString& knob : refused) {
    std::fprintf(stderr, "lumserver: setting refused: %s\n", qPrintable(knob));
  }
  CLumSocketServer server(std::make_shared<CLumInstrument>(settings));
  server.SetGracePeriod(graceOk && grace >= 0 ? grace : 10000);
  QObject::connect(&server, &CLumSocketServer::Idle, &app, &QCoreApplication::quit);
  bool otherRunning = false;
  if (!server.Listen(name, otherRunning)) {
    // Two clients started a server at the same moment: the first one serves.
    LocalService::ReportReady(ready);
    return otherRunning ? 0 : 1;
  }
  LocalService::ReportReady(ready);
  return app.exec();
}
