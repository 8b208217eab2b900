// The validation program: the suite's start-up sequence with the program's
// own keys, then its one window.
#include "services/CDBProxy.h"
#include "services/ModAppFct.h"
#include "services/ModMain.h"
#include "services/SuiteApplication.h"
#include "ValidStartup.h"
#include "frmMain.h"

int main(int argc, char** argv) {
  CSuiteApplication app(argc, argv);
  QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIX_VERSION));
  switch (ModMain::Start(Validation::ValidStartup::Keys())) {
    case StartupResult::Ready:
      break;
    case StartupResult::PrevInstance:
      return 0;
    default:
      return 1;
  }
  Validation::frmMain window;
  CAppState& state = ModAppFct::State();
  state.MainWindow = &window;
  if (state.DBProxy) state.DBProxy->SetHWnd(&window);
  window.Load();
  return app.exec();
}
