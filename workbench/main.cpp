// The workbench program: the suite's start-up sequence with the program's
// own keys, then its main window.
#include "frmMain.h"
#include "services/ModAppFct.h"
#include "services/ModMain.h"
#include "services/SuiteApplication.h"

int main(int argc, char** argv) {
  CSuiteApplication app(argc, argv);
  QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIX_VERSION));
  CStartupKeys keys;
  keys.AppName = QStringLiteral("KVAcquisition");
  keys.ShortName = QStringLiteral("Acquis");
  keys.Messages = ModMain::WorkbenchMessages();
  switch (ModMain::Start(keys)) {
    case StartupResult::Ready:
      break;
    case StartupResult::PrevInstance:
      return 0;
    default:
      return 1;
  }
  frmMain window;
  ModAppFct::State().MainWindow = &window;
  window.Load();
  return app.exec();
}
