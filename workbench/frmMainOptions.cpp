// The function keys F2 to F12, the data and display option dialogs and the
// About box of the workbench window.
#include <QScopedValueRollback>

#include "frmMain.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CConfig.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CRights.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/CUser.h"
#include "platform/Diagnostics.h"
#include "platform/ModalDialog.h"
#include "platform/PlatformErrors.h"
#include "services/ModAppFct.h"
#include "workbench/DlgAbout.h"
#include "workbench/DlgFctKeys.h"
#include "workbench/DlgOptions.h"
#include "workbench/controls/UCResults.h"

namespace {

// Shows a failure of an option command in the status bar and records it.
void ReportOptionError(const KvError& pError, const char* pEvent) {
  const QString text = CErrorService::ErrorText(pError.Number());
  CAppServices::ShowError(text);
  ModAppFct::LogError(CLocalizer::GetText(QString::fromLatin1(pEvent), QString()), text);
}

std::shared_ptr<CConfig> RequiredConfig(const std::shared_ptr<CConfig>& pConfig) {
  if (!pConfig) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return pConfig;
}

}  // namespace

// ---------------------------------------------------------------------------
// Function keys
// ---------------------------------------------------------------------------

void frmMain::EditShortcutKeys() {
  try {
    CAppState& state = ModAppFct::State();
    const auto appConfig = RequiredConfig(state.AppConfig);
    const auto userConfig = RequiredConfig(state.UserConfig);
    DlgFctKeys dialog(mInstTypeIsLA, this);
    dialog.Setup(*appConfig, *userConfig);
    CModalDialog::Run(dialog);
    if (!dialog.Ok()) return;
    dialog.Update(*appConfig, *userConfig);
    CErrorService::Check(ModAppFct::SaveAppConfig());
    CErrorService::Check(ModAppFct::SaveUserConfig());
  } catch (const KvError& error) {
    ReportOptionError(error, "Error saving user configuration");
  }
}

QString frmMain::FunctionKeyValue(int32_t pKey) const {
  const CAppState& state = ModAppFct::State();
  const CConfig none;
  return DlgFctKeys::FunctionKeyEntry(state.AppConfig ? *state.AppConfig : none,
                                      state.UserConfig ? *state.UserConfig : none, pKey);
}

void frmMain::ExecuteFunctionKey(int32_t pKey) {
  if (pKey < DlgFctKeys::kFirstKey || pKey > DlgFctKeys::kLastKey) return;
  // During start-up, a run or after an error the keys do nothing.
  if (mAppState != StateReady) return;
  // A key's commands wait for the instrument: none starts while another
  // command waits, and the window stays open until they are done.
  if (CBusyGuard::RefuseCommand()) return;
  const CBusyGuard busy;
  BeginAction();
  try {
    QString rest = FunctionKeyValue(pKey);
    const QString caption = CStringUtil::GetToken(rest, QStringLiteral(":"));
    CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Function Key"), QString()) + QStringLiteral(" (") +
                             QString::number(pKey) + QStringLiteral(") ") + caption);
    const QString type = CStringUtil::GetToken(rest, QStringLiteral(":"));
    const bool instrument = SameId(type, QStringLiteral("Instrument"));
    const bool method = SameId(type, QStringLiteral("Method"));
    while (!rest.isEmpty()) {
      const QString command = CStringUtil::GetToken(rest, QStringLiteral(";"));
      if (instrument) {
        // Each command's failure is shown and recorded; the next command
        // follows in any case.
        const QString type = QStringLiteral("InstCmd");
        RunModuleCommand(type, command, [&] { return Manual().HandleMenuCommand(type, command); });
      } else if (method) {
        CErrorService::Check(ExecuteMethodCommand(command));
      }
    }
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

int32_t frmMain::ExecuteMethodCommand(const QString& pCommand) {
  if (!SameId(pCommand, QStringLiteral("Baseline"))) return 0;
  // The baseline is a measurement: the window is in its running mode
  // meanwhile, so that neither Start nor another key begins a second one
  // on the same module and result, while Stop and Esc still end it.
  const int32_t modeBefore = mAppState;
  SetAppState(StateRunning);
  std::shared_ptr<CMethAcquis> method;
  // Without a selected result the baseline goes into a new one, which
  // joins the list only when it got data: a baseline that fails leaves no
  // empty result behind, and nothing the list would clear on its removal
  // is touched.
  std::shared_ptr<CResults> newResult;
  int32_t error = 0;
  try {
    if (mAcqEntry > 0 && mAcqEntry <= mWorkingProcess->EntryCount())
      method = std::dynamic_pointer_cast<CMethAcquis>(mWorkingProcess->Entry(mAcqEntry)->Method());
    if (!method) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    CErrorService::Check(DataAcq().UpdateMethod(method));
    if (mExpData->Selected() <= 0) newResult = NewResultObject(MakeResultName(), mWorkingProcess);
    const auto result = newResult ? newResult : SelectedResult();
    if (!result) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    const auto data = result->AcqData(1);
    CErrorService::Check(InitAcquisition(method, data));
    CErrorService::Check(MeasureBaseline(method, data));
    CErrorService::Check(DataAcq().ExitMeasurement(method));
  } catch (const KvError& failure) {
    error = failure.Number();
    // The measurement's own failure is the one to report, with the command
    // that failed, not one of the clean-up's.
    const CErrorContextKeeper firstFailure;
    try {
      DataAcq().ExitMeasurement(method);
    } catch (const KvError&) {
    }
  }
  // The baseline ended the measurement it began itself, on either path.
  mMeasuring.reset();
  // As after a run, the sampler is parked, unless the user aborted: then
  // everything stays where it stopped. A failure keeps its context.
  if (!CAppServices::AbortRequested()) {
    const CErrorContextKeeper failure;
    try {
      SamplePrep().ParkSampler();
    } catch (const KvError&) {
      // A sampler that cannot park leaves the baseline measured.
    }
  }
  if (newResult) {
    const auto data = newResult->AcqData(1);
    bool joined = false;
    if (data->RecordCount() > 0 || data->CorrectionCount() > 0) {
      try {
        mExpData->SetSelected(mExpData->AddResult(newResult));
        mExpData->DisplayTable();
        joined = true;
      } catch (const KvError& failure) {
        if (error == 0) error = failure.Number();
      }
    }
    // The sampler's set-up showed the new result: one that did not join
    // the list is let go by the modules as a run's unused result is, and
    // the Samples tab shows the typed list for editing again.
    if (!joined) {
      const CErrorContextKeeper failure;
      const QScopedValueRollback keep(mKeepSampleList, true);
      ClearData();
    }
  }
  {
    // The modules shown again in the old mode begin actions of their own;
    // the failure keeps its context for the message.
    const CErrorContextKeeper failure;
    SetAppState(modeBefore);
  }
  // The bar ends with what the baseline did, not with the acquisition
  // module's set-up text; a failure is shown by the key's caller.
  if (error == 0) CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Measured Baseline")));
  return error;
}

// ---------------------------------------------------------------------------
// Data and display options
// ---------------------------------------------------------------------------

void frmMain::EditDataOptions() {
  try {
    const auto config = RequiredConfig(ModAppFct::State().AppConfig);
    DlgDataOpt dialog(this);
    dialog.Setup(*config);
    CModalDialog::Run(dialog);
    if (!dialog.Ok()) return;
    dialog.Update(*config);
    CErrorService::Check(ModAppFct::SaveAppConfig());
    ModAppFct::LogEvent(QStringLiteral("Saved data options"));
  } catch (const KvError& error) {
    ReportOptionError(error, "Error saving data options");
  }
}

void frmMain::EditDisplayOptions() {
  try {
    CAppState& state = ModAppFct::State();
    const auto config = RequiredConfig(state.UserConfig);
    DlgDisplayOpt dialog(this);
    dialog.Setup(*config);
    CModalDialog::Run(dialog);
    if (!dialog.Ok()) return;
    dialog.Update(*config);
    // The choice holds for the session whether or not it can be saved (a
    // configuration that could not be read at start never is).
    // The acquisition module reads "AutoClearResults" at its set-up. It
    // gets a copy: the window keeps its own configuration. Without a module
    // there is nothing to set up, and the options are saved all the same.
    if (DataAcq().Loaded()) {
      try {
        const auto rights = state.CurrentUser ? state.CurrentUser->Rights() : std::make_shared<CRights>();
        DataAcq().SetupModule(*config, *rights);
      } catch (const KvError& failure) {
        qCWarning(lcUi) << "The acquisition module did not take the display options:"
                        << CErrorService::ErrorText(failure.Number());
      }
    }
    mSplitRatio = CConvert::ParseBool(config->GetText(QStringLiteral("DisplayExpData"))) ? 0.8 : 1.0;
    ArrangeForm();
    CErrorService::Check(ModAppFct::SaveUserConfig());
    ModAppFct::LogEvent(QStringLiteral("Saved display options"));
  } catch (const KvError& error) {
    ReportOptionError(error, "Error saving display options");
  }
}

// ---------------------------------------------------------------------------
// About
// ---------------------------------------------------------------------------

void frmMain::ShowAbout() {
  DlgAbout dialog(this);
  CModalDialog::Run(dialog);
}
