// The window's start-up: controls set up for the user, the method or result
// to begin with, the instrument with its modules, then the ready mode.
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>

#include "frmMain.h"
#include "WorkbenchText.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CConfig.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CUser.h"
#include "platform/Hourglass.h"
#include "services/AppOptions.h"
#include "services/CDBProxy.h"
#include "services/ModAppFct.h"
#include "services/ModInst.h"
#include "workbench/controls/TBMain.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

using WorkbenchText::Text;
using WorkbenchText::RecordLine;

namespace {

struct STabDef {
  const char* TabID;
  const char* CaptionKey;
  const char* Caption;
  bool Visible;
};

// In this order; the calculation and presentation tabs show while their
// module is there.
const STabDef kTabs[] = {
    {"TabSamples", "NavCol1", "Samples", true},     {"TabSetup", "NavCol2", "Acquisition", true},
    {"TabCalc", "NavCol3", "Calculations", false},  {"TabReport", "NavCol4", "Presentation", false},
    {"TabManual", "NavCol5", "Manual Control", true},
};

bool ReadsAsTrue(const QString& pText) {
  try {
    return CConvert::ParseBool(pText);
  } catch (const KvError&) {
    return false;
  }
}

}  // namespace

void frmMain::ParseCommandLine(const QString& pCommandLine, QString& pMethodPath, QString& pResultPath) {
  pMethodPath.clear();
  pResultPath.clear();
  const QString path = QString(pCommandLine).remove(QLatin1Char('"'));
  const QString extension = path.right(4);
  if (extension.compare(QLatin1String(".mth"), Qt::CaseInsensitive) == 0) {
    pMethodPath = path;
  } else if (extension.compare(QLatin1String(".res"), Qt::CaseInsensitive) == 0) {
    pResultPath = path;
  }
}

bool frmMain::LoadStartFile(const QString& pPath, bool pIsResult) {
  const int32_t error = pIsResult ? ImportResultRecord(pPath) : ImportMethodRecord(pPath);
  // The file's name goes with this failure only, not with later ones.
  const auto forgetContext = qScopeGuard([] { CErrorService::SetContext(QString()); });
  if (error == 0) return true;
  // Nothing named is not a failure; a named file that cannot be read is,
  // and the user learns why the window starts with another method.
  if (!pPath.isEmpty()) {
    const QString text = CErrorService::ErrorText(error);
    CAppServices::ShowError(text);
    ModAppFct::LogError((pIsResult ? QStringLiteral("Error loading result from ")
                                   : QStringLiteral("Error loading method from ")) + pPath,
                        text);
  }
  return false;
}

void frmMain::Load() {
  mStartingUp = true;
  // The start-up waits for the instrument: no command starts meanwhile.
  const CBusyGuard busy;
  // What the start shows that nothing recorded (the instrument that the
  // manual control could not connect, a result the modules could not
  // take) is recorded as a command's warnings are.
  const int64_t mark = CAppServices::PanelMark();
  const QString shownWhat = QStringLiteral("Warning starting application");
  try {
    CAppState& state = ModAppFct::State();
    CLocalizer::LocalizeForm(this);
    CAppServices::BindErrorPanel(mPanels[1]);
    CAppServices::BindStatusPanel(mPanels[1]);
    if (state.DBProxy) state.DBProxy->SetHWnd(this);
    CAppServices::SetAbortRequested(false);
    mModuleIds[static_cast<int>(EModule::Acq)].clear();
    mModuleIds[static_cast<int>(EModule::Report)].clear();
    SetAppState(StateStarting);

    mNavBar->SetParent(this);
    for (const STabDef& tab : kTabs)
      mNavBar->AddTab(QString::fromLatin1(tab.TabID), Text(tab.CaptionKey, tab.Caption), tab.Visible);
    mExpData->SetCaption(Text("ExpCap", "Experiment Data"));
    mExpData->SetColCaption(1, Text("ExpCol1", "Name"));
    mExpData->SetColCaption(2, Text("ExpCol2", "Comment"));
    mSplitRatio = 1.0;

    QString methodPath;
    QString resultPath;
    if (!mCommandLineSet) mCommandLine = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    ParseCommandLine(mCommandLine, methodPath, resultPath);

    const auto& user = state.CurrentUser;
    mPanels[0]->setText(user ? user->DisplayName() : QString());
    const bool mayCreate = MayCreateMethods();
    TopMenu(QStringLiteral("mnuActionsTop"))->menuAction()->setVisible(mayCreate);
    TopMenu(QStringLiteral("mnuOptionsTop"))->menuAction()->setVisible(mayCreate);
    for (int index : {0, 2, 3, 8, 9, 10, 11}) MenuEntry(QStringLiteral("mnuFile"), index)->setVisible(mayCreate);
    if (!mayCreate) mTBMain->Setup(-1);

    mStoredProcess = std::make_shared<CProcess>();
    mWorkingProcess = std::make_shared<CProcess>();
    ModAppOptions::AddDataOptionDefaults(state.AppConfig);
    ModAppOptions::AddDisplayOptionDefaults(state.UserConfig);
    if (mayCreate && state.UserConfig && ReadsAsTrue(state.UserConfig->GetText(QStringLiteral("DisplayExpData"))))
      mSplitRatio = 0.8;
    ModAppOptions::RestoreWindowPos(this);
    show();
    ArrangeForm();
    // The window shows at once; the method, the instrument and its modules
    // (a server to start, libraries to load) follow under the hourglass.
    CAppServices::PaintNow(*this);
    const CHourglass hourglass;

    // The method to begin with: a result named on the command line, else a
    // method named there, else the method last used.
    bool resultLoaded = false;
    bool methodLoaded = false;
    QString methodTried;
    const QString errorBefore = CAppServices::ErrorShown();
    if (!resultPath.isEmpty()) resultLoaded = LoadStartFile(resultPath, true);
    if (!resultLoaded && !methodPath.isEmpty()) {
      methodTried = methodPath;
      methodLoaded = LoadStartFile(methodPath, false);
    }
    if (!resultLoaded && !methodLoaded) {
      methodTried = ModAppFct::GetUserSetting(QStringLiteral("LastUsedMethod"), QString());
      methodLoaded = LoadStartFile(methodTried, false);
    }
    const QString startError = CAppServices::ErrorShown() != errorBefore ? CAppServices::ErrorShown() : QString();

    // The instrument and its modules: without them the window cannot work.
    ModInst::ClearInstruments();
    CErrorService::Check(SelectInstrument(ModInst::CurrentInstID()));

    bool pushed = false;
    if (resultLoaded || methodLoaded) {
      const int32_t error = PushMethodToModules();
      pushed = error == 0;
      if (!pushed) {
        const QString text = CErrorService::ErrorText(error);
        CAppServices::ShowError(text);
        ModAppFct::LogError(QStringLiteral("Error loading method from ") + (resultLoaded ? resultPath : methodTried),
                            text);
      }
    }
    if (!pushed) {
      LoadMethodModules(DefaultModuleId(QStringLiteral("ModAcq")), QString(), QString());
      ResetMethod();
    }
    // Only what was really read is recorded as loaded.
    if (pushed && resultLoaded) {
      // The result stays in the list whatever a module makes of its data.
      if (const int32_t error = PushResultToModules(); error != 0)
        CAppServices::ShowError(CErrorService::ErrorText(error));
      const auto result = SelectedResult();
      if (result) ModAppFct::LogEvent(QStringLiteral("Loaded result ") + RecordLine(*result) + QStringLiteral(" <= ") + resultPath);
    } else if (pushed) {
      ModAppFct::LogEvent(QStringLiteral("Loaded method ") + RecordLine(*mStoredProcess) + QStringLiteral(" <= ") + methodTried);
    } else {
      ModAppFct::LogEvent(QStringLiteral("Created new method"));
    }
    UpdateCaption(mWorkingProcess->Name());
    SetAppState(StateReady);
    ShowTab(QStringLiteral("TabSetup"));
    // Connecting the instrument clears the status bar that the errors
    // share: why the window did not start with the file named is shown
    // again, unless a later error took its place.
    if (!startError.isEmpty() && mPanels[1]->text().isEmpty()) CAppServices::ShowError(startError);
    RecordWarnings(mark, shownWhat);
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    RecordWarnings(mark, shownWhat);
    CAppServices::ShowError(text);
    ModAppFct::LogError(QStringLiteral("Error starting application"), text);
    SetAppState(StateError);
  }
  mStartingUp = false;
}
