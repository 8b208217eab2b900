// The workbench program: the start-up sequence, then the main window. Until
// the workbench's own main window takes its place, a small window stands in
// for it; it runs the main window's load and close duties (option defaults,
// window position, shutdown) so that the whole sequence is in use.
#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "services/AppOptions.h"
#include "kvbase/CConfig.h"
#include "services/CDBProxy.h"
#include "kvbase/CUser.h"
#include "services/ModAppFct.h"
#include "services/ModMain.h"
#include "platform/GuiApplication.h"

namespace {

class frmMain : public QWidget {
 public:
  frmMain() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("KVAcquisition"));
    const CAppState& state = ModAppFct::State();
    const QString user = state.CurrentUser ? state.CurrentUser->DisplayName() : QString();
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Tavrix workbench\nUser: ") + user + QStringLiteral("\nComputer: ") +
                                 state.ComputerName + QStringLiteral("\nStore: ") +
                                 (state.DBProxy ? state.DBProxy->BaseDir() : QString()),
                             this);
    label->setObjectName(QStringLiteral("lblPlaceholder"));
    layout->addWidget(label);
    resize(480, 200);
  }

  // What the main window does when it loads, before it shows itself.
  void Load() {
    CAppState& state = ModAppFct::State();
    if (state.DBProxy) state.DBProxy->SetHWnd(this);
    ModAppOptions::AddDataOptionDefaults(state.AppConfig);
    ModAppOptions::AddDisplayOptionDefaults(state.UserConfig);
    ModAppOptions::RestoreWindowPos(this);
    show();
  }

 protected:
  void closeEvent(QCloseEvent* pEvent) override {
    if (!mClosed) {
      mClosed = true;
      ModAppOptions::SaveWindowPos(this);
      ModAppFct::State().MainWindow = nullptr;
      ModMain::ExitApplication();
    }
    pEvent->accept();
  }

 private:
  bool mClosed = false;
};

}  // namespace

int main(int argc, char** argv) {
  CGuiApplication app(argc, argv);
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
