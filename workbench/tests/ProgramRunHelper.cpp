// The workbench program on the store TAVRIX_CFG names, for the tests that
// end it in the middle of a run: it starts as the program does, on the
// simulated instrument in its own process, and its user sets the Samples
// tab to two samples started by "Sample Info File" and presses Start.
//   (no argument)     the run goes to its end: prints "ended" and goes on
//                     as the program does, until the system ends it
//   <command> <n>     stops just before the workbench sends the instrument
//                     command <command> for the n-th time: prints "at" and
//                     waits there until it is killed
//   <command> <n> on  stops there as well, and goes on with the run once a
//                     line comes on its standard input
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <QApplication>

#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvcontrols/KVEntry.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/LumSimSettings.h"
#include "lumserver/testsupport/RecordingServer.h"
#include "services/ModAppFct.h"
#include "services/ModMain.h"
#include "services/SuiteApplication.h"
#include "workbench/frmMain.h"

namespace {

class CStoppingServer : public CRecordingServer {
 public:
  CStoppingServer(std::unique_ptr<IInstrumentServer> pInner, QString pCommand, int pNth, bool pGoesOn)
      : CRecordingServer(std::move(pInner), std::make_shared<QStringList>()), mCommand(std::move(pCommand)),
        mNth(pNth), mGoesOn(pGoesOn) {}
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override {
    See(pCmd);
    return CRecordingServer::ExecCommand(pCmd, pAnsw);
  }
  QString StartCommand(const QString& pCmd) override {
    See(pCmd);
    return CRecordingServer::StartCommand(pCmd);
  }

 private:
  void See(const QString& pCmd) {
    if (pCmd != mCommand || ++Seen() != mNth) return;
    std::printf("at\n");
    std::fflush(stdout);
    char line[8];
    if (mGoesOn && std::fgets(line, sizeof line, stdin)) return;
    for (;;) ::pause();
  }
  // Counted over every instrument object of the program.
  static int& Seen() {
    static int seen = 0;
    return seen;
  }
  QString mCommand;
  int mNth;
  bool mGoesOn;
};

}  // namespace

int main(int argc, char** argv) {
  CSuiteApplication app(argc, argv);
  // Virtual time, as in the tests: each of the run's waits (the time
  // drive's reads a second apart) passes at once, on the program's clock
  // and the simulated instrument's alike.
  CAppClock::Install(std::make_unique<CVirtualClock>());
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 1 && args.size() != 3 && !(args.size() == 4 && args[3] == QLatin1String("on"))) return 2;
  const QString command = args.value(1);
  const int nth = args.value(2).toInt();
  const bool goesOn = args.size() == 4;
  const auto instrument = std::make_shared<CLumInstrument>(SLumSimSettings::FromEnvironment());
  CInstrumentServerFactory::SetFactory([=]() -> std::unique_ptr<IInstrumentServer> {
    return std::make_unique<CStoppingServer>(std::make_unique<CLumServerObject>(instrument), command, nth, goesOn);
  });

  CStartupKeys keys;
  keys.AppName = QStringLiteral("KVAcquisition");
  keys.ShortName = QStringLiteral("Acquis");
  keys.Messages = ModMain::WorkbenchMessages();
  if (ModMain::Start(keys) != StartupResult::Ready) return 1;
  frmMain window;
  ModAppFct::State().MainWindow = &window;
  window.Load();
  QWidget* samples = window.SamplePrep().Extender()->Control();
  auto* startOn = samples ? samples->findChild<KVEntry*>(QStringLiteral("KVEStartOn")) : nullptr;
  auto* count = samples ? samples->findChild<KVEntry*>(QStringLiteral("KVENrSamples")) : nullptr;
  if (!startOn || !count) return 1;
  startOn->UserChoose(2);
  count->UserEdit(QStringLiteral("2"));
  window.OnMainToolbar(QStringLiteral("Start"), QString());
  std::fprintf(stderr, "%s\n", qPrintable(window.StatusPanel(2)->text()));
  std::printf("ended\n");
  std::fflush(stdout);
  return app.exec();
}
