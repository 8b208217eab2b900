// Quillet: the calculator program. Shows the curves this user's programs
// hand over; one instance per user, started on demand by the first hand-off.
//
//   Quillet [--name <socket>] [--ready <socket>] [--dump <file>] [--exit-after <n>]
//
// --ready names a socket of the starting client, which the program connects
// to once it listens (or once it finds another instance already running).
// --dump appends a line per curve taken (also $TAVRIX_QUILLET_DUMP);
// --exit-after ends the program after n hand-offs (also
// $TAVRIX_QUILLET_EXIT_AFTER). Runs without a display with
// QT_QPA_PLATFORM=offscreen.
#include <cstdio>
#include <QLocalSocket>
#include <QTimer>

#include "quillet/CQuilletCalc.h"
#include "CQuilletReceiver.h"
#include "CQuilletWindow.h"
#include "kvbase/AppClock.h"
#include "kvbase/CErrorService.h"
#include "kvbase/KvLocalService.h"
#include "platform/GuiApplication.h"
#include "platform/LocalService.h"

namespace {
// A second start hands over to the first: that one comes to the front.
void ShowFirstInstance(const QString& pName) {
  QLocalSocket socket;
  try {
    if (!KvLocalService::Connect(socket, pName, AppClockPause(1000))) return;
  } catch (const KvError& error) {
    std::fprintf(stderr, "Quillet: %s\n", qPrintable(CErrorService::ErrorText(error.Number())));
    return;
  }
  socket.write(LocalService::Frame(QByteArray()));
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
}
}  // namespace

int main(int argc, char** argv) {
  CGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  const QString name = LocalService::Option(args, "--name", CQuilletCalc::SocketName());
  const QString ready = LocalService::Option(args, "--ready");
  try {
    KvLocalService::CheckSocketName(name);
  } catch (const KvError& error) {
    std::fprintf(stderr, "Quillet: %s\n", qPrintable(CErrorService::ErrorText(error.Number())));
    return 1;
  }
  const QString dump = LocalService::Option(args, "--dump", qEnvironmentVariable("TAVRIX_QUILLET_DUMP"));
  const int exitAfter =
      LocalService::Option(args, "--exit-after", qEnvironmentVariable("TAVRIX_QUILLET_EXIT_AFTER")).toInt();

  CQuilletWindow window;
  window.SetDumpFile(dump);
  int handled = 0;
  CQuilletReceiver receiver([&window](const QByteArray& pBytes) { return window.Receive(pBytes); });
  QObject::connect(&receiver, &CQuilletReceiver::ShowRequested, &window, [&window]() {
    window.showNormal();
    window.raise();
    window.activateWindow();
  });
  QObject::connect(&receiver, &CQuilletReceiver::ConnectionRefused, &window, &CQuilletWindow::ReportRefused);
  QObject::connect(&receiver, &CQuilletReceiver::Handled, &app, [&]() {
    // Queued, so the answer is on its way before the program ends.
    if (exitAfter > 0 && ++handled >= exitAfter) QTimer::singleShot(0, &app, &QCoreApplication::quit);
  });

  bool otherRunning = false;
  if (!receiver.Listen(name, otherRunning)) {
    // Two clients started the program at the same moment: the first serves.
    LocalService::ReportReady(ready);
    if (otherRunning && ready.isEmpty()) ShowFirstInstance(name);
    return otherRunning ? 0 : 1;
  }
  window.show();
  LocalService::ReportReady(ready);
  return app.exec();
}
