// lumserver: serves the one simulated spectrometer to every instrument
// object of every program of this user, over a local socket. Started on
// demand by the first client; ends when the last client has gone and none
// came back within the grace period.
//
//   lumserver [--name <socket>] [--ready <socket>] [--grace <ms>]
//
// --ready names a socket of the starting client, which the server connects
// to once it listens (or once it finds another server already running).
// The simulation's start-up settings come from the LUMSIM_* environment.
#include <QCoreApplication>
#include <QLocalSocket>
#include <QStringList>

#include "CLumInstrument.h"
#include "CLumSocketServer.h"
#include "LumProtocol.h"

namespace {
QString Option(const QStringList& pArgs, const char* pName, const QString& pDefault) {
  const qsizetype at = pArgs.indexOf(QLatin1String(pName));
  return at >= 0 && at + 1 < pArgs.size() ? pArgs[at + 1] : pDefault;
}

void ReportReady(const QString& pReadyName) {
  if (pReadyName.isEmpty()) {
    return;
  }
  QLocalSocket socket;
  socket.connectToServer(pReadyName);
  socket.waitForConnected(2000);
  socket.disconnectFromServer();
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const QString name = Option(args, "--name", LumProtocol::SocketName());
  const QString ready = Option(args, "--ready", QString());
  bool graceOk = false;
  int64_t grace = Option(args, "--grace", qEnvironmentVariable("TAVRIX_LUMSERVER_GRACE_MS")).toLongLong(&graceOk);

  CLumSocketServer server(std::make_shared<CLumInstrument>(SLumSimSettings::FromEnvironment()));
  server.SetGracePeriod(graceOk && grace >= 0 ? grace : 10000);
  QObject::connect(&server, &CLumSocketServer::Idle, &app, &QCoreApplication::quit);
  bool otherRunning = false;
  if (!server.Listen(name, otherRunning)) {
    // Two clients started a server at the same moment: the first one serves.
    ReportReady(ready);
    return otherRunning ? 0 : 1;
  }
  ReportReady(ready);
  return app.exec();
}
