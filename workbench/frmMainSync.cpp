// What the window does when the user leaves a tab, leaves or picks a result,
// clicks a toolbar or the status bar, and when a module raises an event: the
// modules' edits go back into the working method and the selected result,
// and a selected result goes out to every module.
#include "frmMain.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/CUser.h"
#include "platform/Desktop.h"
#include "platform/Hourglass.h"
#include "services/ModAppFct.h"
#include "workbench/controls/FontArg.h"
#include "workbench/controls/TBGraphic.h"
#include "workbench/controls/TBReport.h"
#include "workbench/controls/TBTable.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {

void ShowErrorOf(const KvError& pError) { CAppServices::ShowError(CErrorService::ErrorText(pError.Number())); }

// A collected sub-method that differs from the stored one becomes a new
// version of it: fresh identity, "Created" stamp of the user, copied in.
// Answers whether it differed.
bool TakeIfChanged(CSubMethod& pStored, CSubMethod& pCollected) {
  if (pStored.IsEqual(pCollected)) return false;
  const auto& user = ModAppFct::State().CurrentUser;
  pCollected.SetIdentity(CAppServices::NewIdentity());
  pCollected.AddStamp(CDataServices::NewStamp(user ? user->LoginName() : QString(), QStringLiteral("Created"), 1));
  pStored.CopyFrom(pCollected);
  return true;
}

template <class T>
std::shared_ptr<T> StoredSubMethod(const CProcess& pProcess, int32_t pEntry) {
  auto method = std::dynamic_pointer_cast<T>(pProcess.Entry(pEntry)->Method());
  if (!method) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return method;
}

}  // namespace

// ---------------------------------------------------------------------------
// Leaving a tab
// ---------------------------------------------------------------------------

void frmMain::OnTabSelected() {
  BeginAction();
  HideContextToolbars();
  // A run owns the modules: a tab click only shows another page.
  if (mAppState == StateRunning) return;
  const CHourglass hourglass;
  try {
    const QString left = mNavBar->PreviousTab();
    CErrorService::Check(SyncMethodOnTabLeave(left, mWorkingProcess));
    CErrorService::Check(SyncSampleInfoOnTabLeave(left, SelectedResult()));
  } catch (const KvError& error) {
    ShowErrorOf(error);
  }
}

int32_t frmMain::SyncMethodOnTabLeave(const QString& pTabID, const std::shared_ptr<CProcess>& pProcess) {
  try {
    if (SameId(pTabID, QStringLiteral("TabSamples")) || SameId(pTabID, QStringLiteral("TabSetup"))) {
      auto collected = std::make_shared<CMethAcquis>();
      // The answers are not examined: a module that cannot give its method
      // leaves what it could write, and the user keeps working.
      SamplePrep().UpdateMethod(collected);
      DataAcq().UpdateMethod(collected);
      // A method without an acquisition part takes the collected one as
      // a new entry.
      if (mAcqEntry < 1) {
        pProcess->SetEntryCount(pProcess->EntryCount() + 1);
        mAcqEntry = pProcess->EntryCount();
        pProcess->SetEntry(mAcqEntry, std::make_shared<CMethAcquis>(), 0);
      }
      const auto stored = StoredSubMethod<CMethAcquis>(*pProcess, mAcqEntry);
      if (!TakeIfChanged(*stored, *collected)) return 0;
      if (DataCalc().Loaded()) DataCalc().SetupFromAcquisMethod(collected);
      if (Report().Loaded()) {
        Report().SetupFromAcquisMethod(collected);
        Report().GenerateReport();
      }
    } else if (SameId(pTabID, QStringLiteral("TabCalc"))) {
      auto collected = std::make_shared<CMethCalc>();
      DataCalc().UpdateMethod(collected);
      const auto stored = StoredSubMethod<CMethCalc>(*pProcess, mCalcEntry);
      if (!TakeIfChanged(*stored, *collected)) return 0;
      if (Report().Loaded()) {
        Report().SetupFromCalcMethod(collected);
        Report().LoadCalcData(DataCalc().DataRef());
        Report().GenerateReport();
      }
    }
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t frmMain::SyncSampleInfoOnTabLeave(const QString& pTabID, const std::shared_ptr<CResults>& pResult) {
  if (!SameId(pTabID, QStringLiteral("TabSamples")) || !pResult) return 0;
  const auto data = pResult->AcqData(1);
  bool changed = false;
  CErrorService::Check(SamplePrep().UpdateResultSampleInfo(data, changed));
  if (!changed) return 0;
  DataAcq().LoadAcqData(data);
  const ICalcModule calc = DataCalc();
  if (calc.Loaded()) {
    calc.LoadAcqData(data);
    calc.ReCalculate();
  }
  const IPresentModule report = Report();
  if (!report.Loaded()) return 0;
  report.LoadResult(pResult);
  if (calc.Loaded()) report.LoadCalcData(calc.DataRef());
  report.GenerateReport();
  return 0;
}

std::shared_ptr<CResults> frmMain::ResultAsShown() {
  if (mAppState == StateRunning) return SelectedResult();
  mExpData->UpdateResults();
  const auto result = SelectedResult();
  CErrorService::Check(SyncSampleInfoOnTabLeave(mNavBar->SelectedTab(), result));
  return result;
}

// ---------------------------------------------------------------------------
// The result list
// ---------------------------------------------------------------------------

void frmMain::OnResultUnselected(int32_t pIndex) {
  BeginAction();
  if (pIndex <= 0) return;
  try {
    // The list still names the result being left.
    const auto result = SelectedResult();
    if (!result) return;
    CollectMethodIntoResult(*result);
    CErrorService::Check(SyncSampleInfoOnTabLeave(mNavBar->SelectedTab(), result));
  } catch (const KvError& error) {
    ShowErrorOf(error);
  }
}

void frmMain::OnResultSelected(int32_t pIndex) {
  BeginAction();
  if (pIndex <= 0) {
    ClearData();
    return;
  }
  const CHourglass hourglass;
  const int64_t mark = CAppServices::PanelMark();
  try {
    CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Restoring Data..."), QString()));
    const auto result = SelectedResult();
    if (!result) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    mStoredProcess->CopyFrom(*result->Process());
    mWorkingProcess->CopyFrom(*mStoredProcess);
    FindSubMethods();
    CErrorService::Check(PushMethodToModules());
    CErrorService::Check(PushResultToModules());
    mNavBar->UpdateCurrTab();
    SetAppState(StateReady);
    CloseCommand(CLocalizer::GetText(QStringLiteral("Data restored successfully"), QString()), mark,
                 QStringLiteral("Warning restoring data"));
  } catch (const KvError& error) {
    ShowErrorOf(error);
  }
}

void frmMain::OnStatusPanelClick() { CAppServices::ShowError(QString()); }

// ---------------------------------------------------------------------------
// Toolbars
// ---------------------------------------------------------------------------

void frmMain::OnMainToolbar(const QString& pButtonID, const QString&) {
  // Stop only asks the run to end; the other buttons are commands.
  if (SameId(pButtonID, QStringLiteral("Stop"))) {
    BeginAction();
    StopAcquisition();
    return;
  }
  static const std::pair<const char*, void (frmMain::*)()> commands[] = {
      {"Start", &frmMain::StartAcquisition},    {"NewMethod", &frmMain::StartNewMethod},
      {"LoadMethod", &frmMain::LoadMethodFile}, {"SaveMethod", &frmMain::SaveMethodFile},
      {"NewData", &frmMain::ClearData},         {"LoadData", &frmMain::LoadResultFile},
      {"SaveData", &frmMain::ExportResult},
  };
  for (const auto& [id, command] : commands) {
    if (SameId(pButtonID, QLatin1String(id))) RunCommand(command);
  }
}

void frmMain::OnResultsToolbar(const QString& pButtonID, const QString&) {
  static const std::pair<const char*, void (frmMain::*)()> commands[] = {
      {"NewExp", &frmMain::ClearExperimentAsk},
      {"LoadExp", &frmMain::LoadExperimentFile},
      {"SaveExp", &frmMain::SaveExperimentFile},
  };
  for (const auto& [id, command] : commands) {
    if (SameId(pButtonID, QLatin1String(id))) {
      RunCommand(command);
      return;
    }
  }
  if (CBusyGuard::RefuseCommand()) return;
  BeginAction();
  try {
    if (SameId(pButtonID, QStringLiteral("DelResult"))) mExpData->RemoveResult(mExpData->Selected());
  } catch (const KvError& error) {
    ShowErrorOf(error);
  }
}

void frmMain::OnContextToolbar(const QString& pType, const QString& pButtonID, const QString& pStatus) {
  if (CBusyGuard::RefuseCommand()) return;
  BeginAction();
  try {
    if (pType == QLatin1String("Report")) {
      // The report's two pages are the window's to switch, not a command
      // for the module.
      const int32_t page = SameId(pButtonID, QStringLiteral("ShowTemplate")) ? 1
                           : SameId(pButtonID, QStringLiteral("ShowReport")) ? 2
                                                                             : 0;
      if (page != 0) {
        RunModuleCommand(pType, pButtonID, [this, page] { return Report().DisplayPage(page, false); });
        return;
      }
    }
    RouteToolbarCommand(pType, pStatus.isEmpty() ? pButtonID : pButtonID + QLatin1Char('=') + pStatus);
  } catch (const KvError& error) {
    ShowErrorOf(error);
  }
}

// ---------------------------------------------------------------------------
// Module events
// ---------------------------------------------------------------------------

bool frmMain::MayCreateMethods() {
  const auto& user = ModAppFct::State().CurrentUser;
  return user && user->HasRight(QStringLiteral("CProcess"), QStringLiteral("Create"));
}

void frmMain::DeleteExcludedSamples() {
  // The module's button is off by then; the event may still come, from a
  // click queued before the run began or from another host.
  if (mAppState == StateRunning) {
    CDesktop::Beep();
    return;
  }
  if (!MayCreateMethods()) CErrorService::Check(PlatformError::PermissionDenied);
  const auto result = SelectedResult();
  if (!result) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  const auto data = result->AcqData(1);
  bool changed = false;
  SamplePrep().UpdateResultSampleInfo(data, changed);
  data->DeleteExcluded();
  CErrorService::Check(SamplePrep().LoadSampleInfo(data));
}

void frmMain::OnModuleEvent(EModule pKind, const QString& pName, Args& pArgs) {
  if (mUnloaded) return;
  // A module raises its events in the middle of what it does, a run's item
  // among them, on its failure path too (an item that fails hands over the
  // points it kept): the failing command it has named must still be named
  // when its answer reaches the run.
  const CErrorContextKeeper moduleContext;
  BeginAction();
  const auto is = [&pName](const char* pEvent) { return SameId(pName, QLatin1String(pEvent)); };
  // A batch of points stored during an item: only the crash copy follows
  // it, as often as the instrument delivers; the recalculation and the
  // report wait for NewDataAvail.
  if (pKind == EModule::Acq && is("PointsStored")) {
    SaveTempResult();
    return;
  }
  const Variant value = pArgs.empty() ? Variant() : pArgs[0];
  // The context toolbars serve the module on the current tab: a module
  // elsewhere that selects its own table or graph (the sample list after a
  // new instrument configuration, say) must not put its buttons, whose
  // commands would go to the shown module, over another tab.
  const bool shown = SameId(mNavBar->SelectedTab(), TabOf(pKind));
  try {
    switch (pKind) {
      case EModule::Manual:
        if (is("InstConfigChanged")) {
          // A result being left keeps its edits; then the modules' data go.
          mExpData->SelectResult(0);
          OnInstConfigChanged();
        } else if (is("SaveInstConfig")) {
          SaveInstrumentConfig();
        }
        break;
      case EModule::Report:
        if (is("ReportSelected")) {
          if (shown) ShowReportToolbar(value.ToLong());
        } else if (is("FontChanged")) {
          mTBReport->UpdateFont(FontFromObject(value));
        } else if (is("ZoomChanged")) {
          mTBReport->UpdateZoom(value.ToDouble());
        }
        break;
      case EModule::SamplePrep:
        if (is("SpreadSelected")) {
          if (shown) ShowTableToolbar(value.ToLong());
        } else if (is("DeleteExcludedSamples")) {
          RunCommand(&frmMain::DeleteExcludedSamples);
        } else if (is("ImportSampleInfo")) {
          RunCommand(&frmMain::ImportSampleInfoFile);
        } else if (is("ExportSampleInfo")) {
          RunCommand(&frmMain::ExportSampleInfoFile);
        }
        break;
      case EModule::Acq:
      case EModule::Calc:
        if (is("GraphSelected")) {
          if (shown) ShowGraphToolbar(value.ToLong());
        } else if (is("SpreadSelected")) {
          if (shown) ShowTableToolbar(value.ToLong());
        } else if (is("NewDataAvail")) {
          const ICalcModule calc = DataCalc();
          const IPresentModule report = Report();
          if (pKind == EModule::Acq) {
            // During a run, after the module stored new points in the
            // selected result: a crash copy, then recalculate and report.
            const auto result = SelectedResult();
            if (!result) return;
            SaveTempResult();
            if (calc.Loaded()) {
              calc.LoadAcqData(result->AcqData(1));
              calc.ReCalculate();
            }
            if (report.Loaded()) {
              report.LoadResult(result);
              if (calc.Loaded()) report.LoadCalcData(calc.DataRef());
              report.GenerateReport();
            }
          } else if (report.Loaded()) {
            report.LoadCalcData(calc.DataRef());
            report.GenerateReport();
          }
        }
        break;
    }
  } catch (const KvError& error) {
    ShowErrorOf(error);
  }
}
