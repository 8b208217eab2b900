// The method commands (new, load, save) and the choice of another
// calculation or presentation module for the working method.
#include <algorithm>

#include "DlgLoadModule.h"
#include "frmMain.h"
#include "WorkbenchText.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/CUser.h"
#include "platform/Hourglass.h"
#include "platform/ModalDialog.h"
#include "services/CDBProxy.h"
#include "services/ModAppFct.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

using WorkbenchText::Text;
using WorkbenchText::RecordLine;

namespace {

// The key is passed through Text, so the status line shows the localised form of the English key.
void Status(const char* pKey) { CAppServices::ShowStatus(Text(pKey)); }

// The selection dialog with one caption and the lists whose current id is
// not "~"; false when the user cancelled.
bool AskModules(QWidget* pOwner, const char* pCaption, const QString& pAcq, const QString& pCalc,
                const QString& pReport, QString& pAcqID, QString& pCalcID, QString& pReportID) {
  DlgLoadModule dialog(pOwner);
  const auto& modules = ModAppFct::State().ModuleInfo;
  // Without a module list, the dialog is set up from a default-made CModuleInfo instead of
  // dereferencing a null pointer.
  dialog.Setup(modules ? *modules : CModuleInfo(), pAcq, pCalc, pReport);
  // Localised with the form; the caller's caption stands over it.
  dialog.setWindowTitle(Text(pCaption));
  CModalDialog::Run(dialog);
  // Cancelling leaves all three out-parameters untouched. When a caller passes one variable for
  // two lists, the later write, the report id, is what it holds.
  if (!dialog.Ok()) return false;
  pAcqID = dialog.SelectedAcquis();
  pCalcID = dialog.SelectedCalc();
  pReportID = dialog.SelectedReport();
  return true;
}

// The next start begins with this method. The method itself is loaded or
// saved by now, so a setting that cannot be stored is not the command's
// failure; it is logged.
void RememberMethodPath(const QString& pPath) {
  if (const int32_t error = ModAppFct::SetUserSetting(QStringLiteral("LastUsedMethod"), Variant(pPath)); error != 0)
    ModAppFct::LogError(QStringLiteral("Error storing LastUsedMethod"), CErrorService::ErrorText(error));
}

template <class T>
std::shared_ptr<T> EntryMethod(const CProcess& pProcess, int32_t pEntry) {
  // Entries are numbered from 1. An index of 0 or below, which is how a kind without an entry is
  // kept, or one past the count gives null without touching the process.
  if (pEntry < 1 || pEntry > pProcess.EntryCount()) return nullptr;
  // dynamic_pointer_cast yields null when the entry holds another type of method, so callers test
  // the result rather than the entry.
  return std::dynamic_pointer_cast<T>(pProcess.Entry(pEntry)->Method());
}

}  // namespace

// ---------------------------------------------------------------------------
// How a command that went well closes
// ---------------------------------------------------------------------------

void frmMain::CloseCommand(const QString& pText, int64_t pMark, const QString& pWhat) {
  CAppServices::ShowClosingStatus(pText, pMark);
  RecordWarnings(pMark, pWhat);
}

void frmMain::RecordWarnings(int64_t pMark, const QString& pWhat) {
  // Starting from the later of the command's mark and the last recording keeps a warning from
  // being logged twice. For example, mark 40 after a recording that ended at 55 reads only from
  // 55.
  const int64_t from = std::max(pMark, mWarningsRecorded);
  // The next call starts at the panel's present mark, so warnings read here are not recorded
  // again.
  mWarningsRecorded = CAppServices::PanelMark();
  // What a module logged itself as it showed it is in the log once.
  const QStringList logged = ModAppFct::ErrorsLoggedSince(from);
  for (const QString& warning : CAppServices::ErrorsSince(from))
    if (!logged.contains(warning)) ModAppFct::LogError(pWhat, warning);
}

// ---------------------------------------------------------------------------
// Method commands
// ---------------------------------------------------------------------------

void frmMain::StartNewMethod() {
  QString acq;
  QString calc;
  QString report;
  // Each list opens on the module currently loaded for its kind.
  if (!AskModules(this, "New Method", ModuleId(EModule::Acq), ModuleId(EModule::Calc), ModuleId(EModule::Report), acq,
                  calc, report))
    return;
  // The hourglass lasts until the method returns, on the error path too.
  const CHourglass hourglass;
  // Taken before any step, so CloseCommand shows and records only what this command raised.
  const int64_t mark = CAppServices::PanelMark();
  try {
    Status("Creating new Method...");
    // No result stays selected while the method and its modules are replaced.
    mExpData->SelectResult(0);
    // Check throws on a non-zero return, so the reset, the ready state and the Setup tab are
    // reached only after the modules have loaded.
    CErrorService::Check(LoadMethodModules(acq, calc, report));
    CErrorService::Check(ResetMethod());
    SetAppState(StateReady);
    ShowTab(QStringLiteral("TabSetup"));
    mNavBar->UpdateCurrTab();
    CloseCommand(Text("Created Method successfully"), mark, QStringLiteral("Warning creating new method"));
    ModAppFct::LogEvent(QStringLiteral("Created new method"));
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    ModAppFct::LogError(QStringLiteral("Error creating new method"), text);
  }
}

void frmMain::LoadMethodFile() {
  QString path;
  // Any non-zero answer from the dialog ends the command before any state changes.
  if (ModAppFct::Store().DlgImportRecord(Text("Open Method"), QString(), ModAppFct::MethodDirectory(), QStringLiteral("mth"),
                              path) != 0)
    return;
  const CHourglass hourglass;
  const int64_t mark = CAppServices::PanelMark();
  try {
    Status("Loading Method...");
    mExpData->SelectResult(0);
    // The record is read into the working method first, then pushed into the loaded modules. The
    // path is remembered only after both succeed.
    CErrorService::Check(ImportMethodRecord(path));
    CErrorService::Check(PushMethodToModules());
    RememberMethodPath(path);
    SetAppState(StateReady);
    ShowTab(QStringLiteral("TabSetup"));
    mNavBar->UpdateCurrTab();
    CloseCommand(Text("Loaded Method successfully"), mark, QStringLiteral("Warning loading method from ") + path);
    ModAppFct::LogEvent(QStringLiteral("Loaded method ") + RecordLine(*mWorkingProcess) + QStringLiteral(" <= ") +
                        path);
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    ModAppFct::LogError(QStringLiteral("Error loading method from ") + path, text);
  }
}

void frmMain::SaveMethodFile() {
  // The dialog starts from the method's own name with the .mth extension, and it may return
  // another path.
  QString path = mWorkingProcess->Name() + QStringLiteral(".mth");
  if (ModAppFct::Store().DlgExportRecord(Text("Save Method"), QString(), ModAppFct::MethodDirectory(), QStringLiteral("mth"),
                              path, QStringLiteral("CProcess")) != 0)
    return;
  const CHourglass hourglass;
  try {
    Status("Saving Method...");
    // The modules write their current settings into the working method before it is renamed and
    // exported.
    CErrorService::Check(CollectMethodFromModules(mWorkingProcess, true));
    // The method takes the file's bare name; for example, a path ending in Assay.mth names it
    // Assay.
    mWorkingProcess->SetName(CFileUtil::StripExtension(CFileUtil::StripDirectory(path)));
    // Aux text and data are emptied before the export, so the file carries neither.
    mWorkingProcess->SetAuxText(QString());
    mWorkingProcess->SetAuxData(QByteArray());
    CErrorService::Check(ExportMethodRecord(path));
    RememberMethodPath(path);
    Status("Saved Method successfully");
    // The log line describes mStoredProcess, the stamped copy that ExportMethodRecord wrote, not
    // the working method.
    ModAppFct::LogEvent(QStringLiteral("Saved method ") + RecordLine(*mStoredProcess) + QStringLiteral(" => ") +
                        path);
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    ModAppFct::LogError(QStringLiteral("Error saving method ") + mWorkingProcess->Name() + QStringLiteral(" => ") + path,
                        text);
  }
}

int32_t frmMain::ExportMethodRecord(const QString& pPath) {
  try {
    // The file gets a copy, not the working method. mStoredProcess takes the working method's
    // content, then a Created stamp with the current user's login (empty without a user), then a
    // new identity. A failure comes back as its error number instead of throwing.
    mStoredProcess->CopyFrom(*mWorkingProcess);
    const auto& user = ModAppFct::State().CurrentUser;
    mStoredProcess->AddStamp(
        CDataServices::NewStamp(user ? user->LoginName() : QString(), QStringLiteral("Created"), 1));
    mStoredProcess->SetIdentity(CAppServices::NewIdentity());
    CErrorService::Check(ModAppFct::Store().ExportRecord(pPath, mStoredProcess));
    // The caption changes only once the file has been written.
    UpdateCaption(mStoredProcess->Name());
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// ---------------------------------------------------------------------------
// Another calculation or presentation module
// ---------------------------------------------------------------------------

void frmMain::SelectCalculator() {
  // unused receives the acquisition and report ids, which are discarded. "~" keeps those two lists
  // out of the dialog.
  QString unused;
  QString id;
  if (!AskModules(this, "Select Calculator", QStringLiteral("~"), ModuleId(EModule::Calc), QStringLiteral("~"), unused,
                  id, unused))
    return;
  const CHourglass hourglass;
  try {
    Status("Selecting new Calculator...");
    CErrorService::Check(LoadCalcModule(id));
    const ICalcModule calc = DataCalc();
    // When no calculation module ends up loaded, the method's entries and the module's state are
    // left alone.
    if (calc.Loaded()) {
      if (mCalcEntry < 1) {
        // A method without a calculation entry gets one appended. Its number is kept in
        // mCalcEntry, so later selections reuse that entry.
        mWorkingProcess->SetEntryCount(mWorkingProcess->EntryCount() + 1);
        mCalcEntry = mWorkingProcess->EntryCount();
      }
      // The calculation starts anew, also with the same module again.
      mWorkingProcess->SetEntry(mCalcEntry, std::make_shared<CMethCalc>(), 0);
      calc.ClearMethod();
      // The order is set-up from the acquisition method, then the selected result's acquisition
      // data at index 1, then a recalculation. Each of the first two steps is skipped when its
      // source is missing.
      if (const auto acquis = EntryMethod<CMethAcquis>(*mWorkingProcess, mAcqEntry)) calc.SetupFromAcquisMethod(acquis);
      if (const auto result = SelectedResult()) calc.LoadAcqData(result->AcqData(1));
      calc.ReCalculate();
    }
    mNavBar->UpdateCurrTab();
    // An empty text clears the "Selecting new Calculator..." status left by the start of the
    // command.
    CAppServices::ShowStatus(QString());
    ModAppFct::LogEvent(QStringLiteral("Selected new calculator ") + id);
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    ModAppFct::LogError(QStringLiteral("Error selecting new calculator"), text);
  }
}

void frmMain::SelectPresentation() {
  QString unused;
  QString id;
  if (!AskModules(this, "Select Presentation", QStringLiteral("~"), QStringLiteral("~"), ModuleId(EModule::Report),
                  unused, unused, id))
    return;
  const CHourglass hourglass;
  try {
    Status("Selecting new Report...");
    CErrorService::Check(LoadReportModule(id));
    const IPresentModule report = Report();
    if (report.Loaded()) {
      // The same entry pattern as the calculator, kept in mPresentEntry.
      if (mPresentEntry < 1) {
        mWorkingProcess->SetEntryCount(mWorkingProcess->EntryCount() + 1);
        mPresentEntry = mWorkingProcess->EntryCount();
      }
      // The new method is kept in a local so that UpdateMethod below fills this same object after
      // the module is cleared and set up.
      const auto method = std::make_shared<CMethPresent>();
      mWorkingProcess->SetEntry(mPresentEntry, method, 0);
      report.ClearMethod();
      if (const auto acquis = EntryMethod<CMethAcquis>(*mWorkingProcess, mAcqEntry))
        report.SetupFromAcquisMethod(acquis);
      // The presentation is set up from both earlier entries, each only when its entry exists and
      // holds that type of method.
      if (const auto calc = EntryMethod<CMethCalc>(*mWorkingProcess, mCalcEntry)) report.SetupFromCalcMethod(calc);
      // The module writes its cleared method into the new entry.
      report.UpdateMethod(method);
      if (const auto result = SelectedResult()) report.LoadResult(result);
      // Calculated data reaches the report only while a calculation module is loaded.
      if (DataCalc().Loaded()) report.LoadCalcData(DataCalc().DataRef());
    }
    mNavBar->UpdateCurrTab();
    CAppServices::ShowError(QString());
    ModAppFct::LogEvent(QStringLiteral("Selected new report ") + id);
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    // Failures after the new report module loaded leave it loaded and its entry already replaced.
    ModAppFct::LogError(QStringLiteral("Error selecting new report"), text);
  }
}
