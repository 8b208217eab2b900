// The window's modes and the routing of the context toolbars' commands.
#include <QMenu>

#include "frmMain.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "services/ModAppFct.h"
#include "workbench/controls/TBGraphic.h"
#include "workbench/controls/TBMain.h"
#include "workbench/controls/TBReport.h"
#include "workbench/controls/TBTable.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {
const char* const kAllTabs[] = {"TabSamples", "TabSetup", "TabCalc", "TabReport", "TabManual"};
}  // namespace

void frmMain::SetAppState(int32_t pMode) {
  mAppState = pMode;
  const bool locked = pMode != StateReady;
  // The error mode keeps menus and toolbars usable, so the user can still
  // close the window or load another method.
  const bool busy = pMode != StateReady && pMode != StateError;
  for (const char* tab : kAllTabs) mNavBar->SetTabLocked(QString::fromLatin1(tab), locked);
  mExpData->SetTabLocked(locked);
  mTBMain->LockUserAction(busy);
  mTBGraphic->LockUserAction(busy);
  mTBTable->LockUserAction(busy);
  mTBReport->LockUserAction(busy);
  UpdateMenus();
  switch (pMode) {
    case StateReady:
      mTBMain->SetStatusCanStart();
      break;
    case StateRunning:
      mTBMain->SetStatusStarted();
      break;
    default:
      mTBMain->SetStatusNoAcq();
      break;
  }
}

void frmMain::UpdateMenus() {
  const bool enabled = (mAppState == StateReady || mAppState == StateError) && !CBusyGuard::Busy();
  for (QMenu* menu : mTopMenus) {
    if (menu) menu->menuAction()->setEnabled(enabled);
  }
}

void frmMain::RouteToolbarCommand(const QString& pType, const QString& pCommand) {
  BeginAction();
  const QString tab = mNavBar->SelectedTab();
  const auto is = [&tab](const char* pTab) { return tab.compare(QLatin1String(pTab), Qt::CaseInsensitive) == 0; };
  IModuleControl module;
  if (is("TabSamples")) {
    module = SamplePrep();
  } else if (is("TabSetup")) {
    module = DataAcq();
  } else if (is("TabCalc")) {
    module = DataCalc();
  } else if (is("TabReport")) {
    module = Report();
  }
  // The manual control tab and an empty slot take no toolbar commands.
  if (!module.Loaded()) return;
  RunModuleCommand(pType, pCommand, [&] { return module.HandleMenuCommand(pType, pCommand); });
}

int32_t frmMain::RunModuleCommand(const QString& pType, const QString& pCommand, const std::function<int32_t()>& pCall) {
  int32_t error = 0;
  try {
    error = pCall();
  } catch (const KvError& raised) {
    error = raised.Number();
  }
  if (error == 0) return 0;
  // The failure takes the panel from whatever an earlier command closed
  // with ("Result saved successfully"); its context names the file and
  // the system's reason where the module's save gave them.
  const QString text = CErrorService::ErrorText(error);
  CAppServices::ShowError(text);
  ModAppFct::LogError(QStringLiteral("Error in ") + pType + QStringLiteral(" command ") + pCommand, text);
  return error;
}

void frmMain::ShowTab(const QString& pTabID) {
  HideContextToolbars();
  mNavBar->SelectTab(pTabID);
}

void frmMain::AttachProcessToResult(CResults& pResult, const std::shared_ptr<CProcess>& pProcess) {
  pResult.SetProcess(pProcess);
}

void frmMain::CollectMethodIntoResult(CResults& pResult) {
  auto process = std::make_shared<CProcess>();
  process->CopyFrom(*pResult.Process());
  CErrorService::Check(CollectMethodFromModules(process, false));
  AttachProcessToResult(pResult, process);
}
