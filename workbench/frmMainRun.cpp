// The acquisition run: every standard and then every sample that sample
// preparation hands out is measured by the acquisition module into the
// selected result (continued or new), which is then saved automatically.
#include <algorithm>
#include <utility>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include "frmMain.h"
#include "CrashCopy.h"
#include "kvbase/AppClock.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CSignature.h"
#include "kvbase/CSignatureList.h"
#include "kvbase/CStringList.h"
#include "kvbase/CUser.h"
#include "platform/FileErrors.h"
#include "platform/SafeFile.h"
#include "services/CDBProxy.h"
#include "services/ModAppFct.h"
#include "services/ModMain.h"
#include "workbench/ExportAscii.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {

constexpr int32_t kResStandard = 1;
constexpr int32_t kResSample = 3;

// Values compare as values; texts without regard to letter case.
bool SameSetupValue(const Variant& pA, const Variant& pB) {
  if (pA.GetKind() == Variant::Kind::String && pB.GetKind() == Variant::Kind::String)
    return pA.ToString().compare(pB.ToString(), Qt::CaseInsensitive) == 0;
  return pA == pB;
}

bool AppOption(const QString& pKey, bool pDefault) {
  const auto& config = ModAppFct::State().AppConfig;
  const QString text = config ? config->GetText(pKey) : QString();
  if (text.trimmed().isEmpty()) return pDefault;
  try {
    return CConvert::ParseBool(text);
  } catch (const KvError&) {
    return pDefault;
  }
}

QString LoginName() {
  const auto& user = ModAppFct::State().CurrentUser;
  return user ? user->LoginName() : QString();
}

void StopIfRequested() {
  if (CDataServices::StopRequested()) CErrorService::Check(CDataServices::StopErrorNumber());
}

// An abort that came when no wait was left to end it (the Esc question
// answered after the item's last read, a close refused, or a module that
// keeps the points of an aborted item) ends the run before a further
// standard or sample is prepared or asked for, instead of going on with the
// abort still set. After the last item the run ends as it would anyway.
void EndIfAborted() {
  if (CAppServices::AbortRequested()) CErrorService::Check(CAppServices::AbortErrorNumber());
}

// Stored records and corrections: what a run adds to its result.
int64_t DataAmount(const CAcqData& pData) {
  return int64_t(std::max(0, pData.RecordCount())) + std::max(0, pData.CorrectionCount());
}

QString ItemID(const std::shared_ptr<CParamSet>& pInfo) {
  return pInfo ? pInfo->ValueOf(CDataServices::SampleIDKey()).ToString() : QString();
}

// An untested answer: its failure is not the run's.
template <class F>
void Untested(F&& pStep) {
  try {
    pStep();
  } catch (const KvError&) {
  }
}

constexpr int kMaxSaveCounter = 999;

// The name the automatic save gives pName and pStamp before its counter
// and extension: pName cut, by whole characters, so that the longest file
// it can become still fits.
QString ResultFileStem(const QString& pName, const QString& pStamp) {
  const QString longest = pStamp + QLatin1Char('_') + QString::number(kMaxSaveCounter) + QStringLiteral(".res");
  return CFileUtil::FitFileName(pName, CFileUtil::kMaxFileNameBytes - QFile::encodeName(longest).size()) + pStamp;
}

// Whether anything has the name: a file, a folder, or a symbolic link,
// also one that leads nowhere.
bool NameTaken(const QString& pPath) {
  const QFileInfo at(pPath);
  return at.exists() || at.isSymLink();
}

// The automatic save's path (without extension) in pFolder for pStem and
// the save's pCounter (1 for the first, then "_2", "_3", ...): inside the
// folder, and naming neither a record nor a text file, so that no earlier
// result is replaced. "" when no such path is left.
QString FreeResultBase(const QString& pFolder, const QString& pStem, int& pCounter) {
  for (; pCounter <= kMaxSaveCounter; ++pCounter) {
    const QString file = pStem + (pCounter == 1 ? QString() : QLatin1Char('_') + QString::number(pCounter));
    // One name of the folder, no folder of its own. The folder stays as the
    // store names it: a ".." in it, after a link, leads where the system
    // walks it, which the folder's text taken apart would not.
    if (CFileUtil::StripDirectory(file) != file) return QString();
    const QString base = pFolder + QLatin1Char('/') + file;
    if (!NameTaken(base + QStringLiteral(".res")) && !NameTaken(base + QStringLiteral(".txt"))) return base;
  }
  return QString();
}

}  // namespace

// ---------------------------------------------------------------------------
// Start and stop
// ---------------------------------------------------------------------------

void frmMain::StartAcquisition() {
  // A run starts from a new result when it cannot continue the selected
  // one; the list may rename it to keep names unique.
  const auto addNewResult = [this] {
    mRunResult = NewResultObject(MakeResultName(), mWorkingProcess);
    mExpData->SetSelected(mExpData->AddResult(mRunResult));
  };
  mRunEndError.clear();
  mSaveError.clear();
  mHeldRecordsError.clear();
  mRunResult.reset();
  mRunDataBefore = 0;
  mRunRewritesBefore = 0;
  // What the status bar says from here on is this run's: a message, or the
  // failing file or command, left by an earlier action or run would read as
  // one of its own.
  CErrorService::SetContext(QString());
  CAppServices::ShowError(QString());
  CAppServices::ShowStatus(QString());
  try {
    ShowTab(QStringLiteral("TabSetup"));
    // Pending edits of the acquisition module and of the sample list first.
    SyncMethodOnTabLeave(QStringLiteral("TabSetup"), mWorkingProcess);
    Untested([&] { SyncSampleInfoOnTabLeave(QStringLiteral("TabSamples"), SelectedResult()); });
    SetAppState(StateRunning);
    CErrorService::Check(CollectMethodFromModules(mWorkingProcess, true));
    CErrorService::Check(SamplePrep().Validate());

    bool changed = false;
    bool newResult = true;
    CheckResultReuse(changed, newResult);
    if (newResult) addNewResult();
    const auto method = std::dynamic_pointer_cast<CMethAcquis>(mWorkingProcess->Entry(mAcqEntry)->Method());
    if (!method || !SelectedResult()) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    const bool correction = DataAcq().CorrectionRequired(method, SelectedResult()->AcqData(1));
    // A correction is never measured into a continued result.
    if (correction && !newResult) addNewResult();
    if (changed) {
      Untested([&] { SamplePrep().ResetSampleInfo(method); });
      const auto& userConfig = ModAppFct::State().UserConfig;
      if (userConfig && userConfig->Values()->ValueOf(QStringLiteral("AutoClearResults")).ToBool())
        DataAcq().ClearAcqData();
    }
    // Every standard and sample measured already: the instrument is not
    // set up for nothing, and the result is not saved again unchanged.
    if (!correction && SamplePrep().SelectNextStd() < 1 && SamplePrep().SelectNextSample() < 1)
      CErrorService::Check(ModMain::ErrNumber(QStringLiteral("DataAcq"), QStringLiteral("NothingToMeasure")));
    ModAppFct::LogEvent(QStringLiteral("Started acquisition ") + SelectedResult()->Process()->Name());

    const auto data = SelectedResult()->AcqData(1);
    mRunDataBefore = DataAmount(*data);
    mRunRewritesBefore = data->Rewrites();
    CErrorService::Check(InitAcquisition(method, data));
    StartTempResult();
    if (correction) CErrorService::Check(MeasureBaseline(method, data));
    CErrorService::Check(MeasureAllItems(method));

    RemoveUnusedRunResult();
    mExpData->DisplayTable();
    ModAppFct::LogEvent(QStringLiteral("Finished acquisiton"));
    SetAppState(StateReady);
    // A failed automatic save stays in front of the user: the result is
    // not where the user believes it is.
    CAppServices::ShowError(mSaveError.isEmpty() ? mRunEndError : mSaveError);
    CErrorService::SetContext(QString());
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    // A set-up or a correction that failed after the module took the
    // instrument gives it back, as the end of the items does.
    ExitMeasurement();
    Untested([&] {
      RemoveUnusedRunResult();
      mExpData->DisplayTable();
    });
    ModAppFct::LogEvent(QStringLiteral("Stopped acquisiton: ") + text);
    SetAppState(StateReady);
    CAppServices::ShowError(mSaveError.isEmpty() ? text : mSaveError);
    // The failing command is named in the text shown; it must not follow
    // a later message that names none.
    CErrorService::SetContext(QString());
  }
}

void frmMain::StopAcquisition() {
  CDataServices::SetStopRequested(true);
  ModAppFct::LogEvent(QStringLiteral("Stopped data acquisition"));
}

// ---------------------------------------------------------------------------
// Continue the selected result or make a new one
// ---------------------------------------------------------------------------

void frmMain::CheckResultReuse(bool& pChanged, bool& pNewResult) {
  pChanged = false;
  pNewResult = true;
  const auto result = SelectedResult();
  if (!result) return;
  pChanged = true;
  const auto working = std::dynamic_pointer_cast<CMethAcquis>(mWorkingProcess->Entry(mAcqEntry)->Method());
  const auto process = result->Process();
  if (!working || !process || mAcqEntry > process->EntryCount()) return;
  const auto used = std::dynamic_pointer_cast<CMethAcquis>(process->Entry(mAcqEntry)->Method());
  if (used && AcqMethodsEqual(*working, *used)) {
    pChanged = false;
    pNewResult = false;
  }
}

bool frmMain::AcqMethodsEqual(const CMethAcquis& pA, const CMethAcquis& pB) {
  if (pA.ParamCount() != pB.ParamCount()) return false;
  for (int32_t i = 1; i <= pA.ParamCount(); ++i) {
    if (!SameSetupValue(pA.ParamValue(i), pB.ParamValue(i))) return false;
  }
  if (pA.AxisCount() != pB.AxisCount()) return false;
  for (int32_t axis = 1; axis <= pA.AxisCount(); ++axis) {
    const auto a = pA.AxisTable(axis);
    const auto b = pB.AxisTable(axis);
    // Another number of sub-axes is data of another shape.
    if (a->RowCount() != b->RowCount() || a->ColCount() != b->ColCount()) return false;
    for (int32_t col = 1; col <= a->ColCount(); ++col) {
      const auto defA = a->ColDef(col);
      const auto defB = b->ColDef(col);
      if (bool(defA) != bool(defB) || (defA && !defA->IsEqual(*defB))) return false;
      for (int32_t row = 1; row <= a->RowCount(); ++row) {
        if (!SameSetupValue(a->Value(col, row), b->Value(col, row))) return false;
      }
    }
  }
  return true;
}

void frmMain::CopyAcqMethodTables(CMethAcquis& pTarget, const CMethAcquis& pSource) {
  pTarget.SetupValues()->TakeValues(*pSource.SetupValues());
  pTarget.SetAxisCount(pSource.AxisCount());
  for (int32_t axis = 1; axis <= pSource.AxisCount(); ++axis) pTarget.AxisTable(axis)->CopyFrom(*pSource.AxisTable(axis));
}

bool frmMain::SelectedResultEmpty() const {
  const auto result = SelectedResult();
  return !result || ResultEmpty(*result);
}

bool frmMain::ResultEmpty(const CResults& pResult) {
  const auto data = pResult.AcqData(1);
  return data->RecordCount() <= 0 && data->CorrectionCount() <= 0;
}

bool frmMain::RunAddedData() const {
  const auto result = SelectedResult();
  if (!result) return false;
  // An item measured again replaces its points: as many as before, but
  // new ones.
  const CAcqData& data = *result->AcqData(1);
  return DataAmount(data) > mRunDataBefore || data.Rewrites() != mRunRewritesBefore;
}

void frmMain::RemoveUnusedRunResult() {
  const auto made = std::exchange(mRunResult, nullptr);
  if (!made || SelectedResult() != made || !SelectedResultEmpty()) return;
  // The list reports the removal as a cleared result, which empties the
  // modules; the standards and samples the user typed for this run stay
  // for the next Start, which is what a user who mends the cause of a
  // refused start presses next.
  const QScopedValueRollback keep(mKeepSampleList, true);
  mExpData->RemoveResult(mExpData->Selected());
}

std::shared_ptr<CResults> frmMain::NewResultObject(const QString& pName, const std::shared_ptr<CProcess>& pProcess) {
  auto result = std::make_shared<CResults>();
  // Each step on its own: one that fails leaves the others.
  // The result keeps a copy of the method it was measured with: later
  // edits of the working method must not change it.
  Untested([&] {
    auto process = std::make_shared<CProcess>();
    process->CopyFrom(*pProcess);
    result->SetProcess(process);
  });
  result->SetName(pName);
  result->SetIdentity(CAppServices::NewIdentity());
  Untested([&] { result->AddStamp(CDataServices::NewStamp(LoginName(), QStringLiteral("Created"), 1)); });
  Untested([&] {
    const auto stamp = result->Stamps()->Current();
    if (stamp) result->SetComment(QStringLiteral("Created ") + CConvert::FormatDate(stamp->Date()));
  });
  return result;
}

// ---------------------------------------------------------------------------
// The run's steps
// ---------------------------------------------------------------------------

int32_t frmMain::InitAcquisition(const std::shared_ptr<CMethAcquis>& pMethod, const std::shared_ptr<CAcqData>& pData) {
  try {
    CDataServices::SetStopRequested(false);
    CAppServices::SetAbortRequested(false);
    pData->AddStamp(CDataServices::NewStamp(LoginName(), QStringLiteral("Created"), 1));
    pData->SetIdentity(CAppServices::NewIdentity());
    CErrorService::Check(SamplePrep().InitalizeSampler());
    // The module may take the instrument before its set-up fails: from here
    // on the run ends with ExitMeasurement, whatever happens.
    mMeasuring = pMethod;
    CErrorService::Check(DataAcq().InitMeasurement(pMethod, pData));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t frmMain::MeasureBaseline(const std::shared_ptr<CMethAcquis>& pMethod, const std::shared_ptr<CAcqData>& pData) {
  // What the sampler brought for the correction (the autosampler's first
  // vial pumped into the cell, the sipper's filling) is given back as each
  // item is, also when the correction fails; after an abort the sampler
  // stays where it is.
  try {
    CErrorService::Check(SamplePrep().PerformCorrectionPrep());
    CErrorService::Check(DataAcq().MeasureCorrection(pMethod, pData));
    ModAppFct::LogEvent(QStringLiteral("Measured Baseline"));
    CErrorService::Check(SamplePrep().ReleaseSample());
    return 0;
  } catch (const KvError& error) {
    // The message names the step that ended the correction, not the
    // release after it.
    const CErrorContextKeeper firstFailure;
    if (!CAppServices::AbortRequested()) Untested([&] { SamplePrep().ReleaseSample(); });
    return error.Number();
  }
}

int32_t frmMain::MeasureAllItems(const std::shared_ptr<CMethAcquis>& pMethod) {
  const ISamplePrepModule sampler = SamplePrep();
  const IAcqModule acquisition = DataAcq();
  // The data is looked up anew each time: the selected result owns it.
  const auto data = [this] {
    const auto result = SelectedResult();
    if (!result) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    return result->AcqData(1);
  };
  // An item is under way from its preparation until its release: a run
  // that fails meanwhile gives it back, and only then.
  bool underWay = false;
  const auto release = [&] {
    underWay = false;
    CErrorService::Check(sampler.ReleaseSample());
  };
  // Row pRow of the list measured into its item. The list ticks the row
  // exactly when the data counts the item measured: also when the module's
  // answer is a stop after a complete part (a 3D map after its step), and
  // never for an item that ended early, which the row's next measurement
  // takes back.
  // The module shows each item it measures beside what it showed before,
  // also an item taken back, whose earlier points are still drawn: once the
  // run has ended, the result is shown anew as it is.
  bool renewed = false;
  const auto showRenewed = [&] {
    if (renewed) Untested([&] { acquisition.LoadAcqData(data()); });
  };
  const auto measure = [&](int32_t pResType, int32_t pRow, const std::shared_ptr<CParamSet>& pInfo) {
    if (!pInfo) CErrorService::Check(PlatformError::ObjectRequired);
    const auto before = data();
    const int32_t items = pResType == kResStandard ? before->StdCount() : before->SampleCount();
    const int32_t item = ItemOfRow(*before, pResType, pRow, *pInfo);
    if (item <= items) renewed = true;
    const int32_t answer = acquisition.MeasureSample(pMethod, pResType, item, pInfo);
    const auto measured = data();
    if (answer == 0) measured->SetMeasured(pResType, item, true);
    if (measured->Measured(pResType, item)) {
      if (pResType == kResStandard) {
        sampler.SetStdMeasured(pRow, true);
        ModAppFct::LogEvent(QStringLiteral("Measured standard ") + ItemID(pInfo));
      } else {
        sampler.SetSampleMeasured(pRow, true);
        ModAppFct::LogEvent(QStringLiteral("Measured sample ") + ItemID(pInfo));
      }
    }
    CErrorService::Check(answer);
  };
  try {
    // Standards: a stop is noticed once the next one is chosen, before it
    // is prepared.
    for (;;) {
      const int32_t n = sampler.SelectNextStd();
      if (n < 1) break;
      EndIfAborted();
      StopIfRequested();
      underWay = true;
      // A row whose item is taken back with points keeps the information
      // it took for it: the sample-information file's record is measured,
      // not lost.
      CErrorService::Check(sampler.PerformStdPrep(n, TakesBackItemWithPoints(*data(), kResStandard, n)));
      measure(kResStandard, n, sampler.StdInfo(n));
      release();
    }
    // Samples: a stop is noticed after each sample is released.
    for (;;) {
      int32_t n = sampler.SelectNextSample();
      if (n < 1) break;
      EndIfAborted();
      underWay = true;
      const int32_t prepared = sampler.PerformSamplePrep(n, TakesBackItemWithPoints(*data(), kResSample, n));
      if (n < 1) {
        // No further sample: the operator declined the one offered beyond
        // the list (which the status bar says as it says every declined
        // prompt), or the sample-information file holds none. The list
        // is measured: the run has finished.
        underWay = false;
        if (prepared != 0) mRunEndError = CErrorService::ErrorText(prepared);
        break;
      }
      CErrorService::Check(prepared);
      measure(kResSample, n, sampler.SampleInfo(n));
      release();
      StopIfRequested();
    }
    AutoSaveResult();
    ExitMeasurement();
    showRenewed();
    Untested([&] { sampler.ParkSampler(); });
    // An abort asked while nothing waited (a close refused during the run)
    // has nothing left to stop: it must not stop the next command.
    CAppServices::SetAbortRequested(false);
    return 0;
  } catch (const KvError& error) {
    // The clean-up below talks to an instrument that may be gone as well;
    // the message names the failure that ended the run, not the last step
    // of the clean-up.
    const CErrorContextKeeper firstFailure;
    // After an abort the sampler stays where it is: the user wanted
    // everything to stop at once.
    const bool aborted = CAppServices::AbortRequested();
    CAppServices::SetAbortRequested(false);
    AutoSaveResult();
    ExitMeasurement();
    showRenewed();
    if (!aborted) {
      if (underWay) Untested([&] { sampler.ReleaseSample(); });
      Untested([&] { sampler.ParkSampler(); });
    }
    return error.Number();
  }
}

void frmMain::ExitMeasurement() {
  const auto method = std::exchange(mMeasuring, nullptr);
  if (!method) return;
  // A non-zero answer (the instrument may still be locked) is what the
  // status bar shows after a run that ended well.
  Untested([&] {
    const int32_t error = DataAcq().ExitMeasurement(method);
    if (error != 0) mRunEndError = CErrorService::ErrorText(error);
  });
}

bool frmMain::TakesBackItem(const CAcqData& pData, int32_t pResType, int32_t pRow) {
  // Rows and items are one to one: item r holds what row r measured, which
  // is how the list's information finds its item. A row that is measured
  // again was not measured to its end: its item is taken back.
  const int32_t items = pResType == kResStandard ? pData.StdCount() : pData.SampleCount();
  return pRow >= 1 && pRow <= items && !pData.Measured(pResType, pRow);
}

bool frmMain::TakesBackItemWithPoints(const CAcqData& pData, int32_t pResType, int32_t pRow) {
  // Only points make a record the item's for good. An item without a point
  // holds none: a record this program still keeps for the row, sample
  // preparation knows of; one an item loaded from a file was saved with
  // went back to the sample-information file when its program closed, and
  // the row takes a record again.
  return TakesBackItem(pData, pResType, pRow) && pData.HoldsPoints(pResType, pRow);
}

int32_t frmMain::ItemOfRow(CAcqData& pData, int32_t pResType, int32_t pRow, const CParamSet& pInfo) {
  if (TakesBackItem(pData, pResType, pRow)) {
    pData.RenewItem(pResType, pRow, pInfo);
    return pRow;
  }
  return pResType == kResStandard ? pData.AddStd(pInfo) : pData.AddSample(pInfo);
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

int32_t frmMain::SaveTempResult() {
  if (SelectedResultEmpty()) return 0;
  WriteCrashCopy(&CCrashCopy::Update);
  return 0;
}

void frmMain::StartTempResult() {
  mCrashCopyFailureLogged = false;
  WriteCrashCopy(&CCrashCopy::Start);
}

void frmMain::WriteCrashCopy(void (CCrashCopy::*pWrite)(const std::shared_ptr<CResults>&, const SafeFile::FWatch&)) {
  // The copy's failure is not the run's, nor may its file name turn up in
  // the message of a failure the run reports.
  const CErrorContextKeeper keep;
  std::shared_ptr<CResults> written;
  PlatformError::CFileContext context;
  try {
    const auto result = ResultAsShown();
    const auto& store = ModAppFct::State().DBProxy;
    if (!result || !store) return;
    // The crash copy belongs to the store: a link planted in its place is
    // refused, never written through (CCrashCopy writes and appends to the
    // regular file only).
    MakeCrashCopy(*store);
    ((*mCrashCopy).*pWrite)(result, SavingWatch(result));
    written = result;
  } catch (const KvError& error) {
    // A crash copy that cannot be written does not stop the run, but the
    // user learns from the event log that a crash would lose it: once a
    // run, with the reason (the failing file named).
    if (mCrashCopyFailureLogged) return;
    mCrashCopyFailureLogged = true;
    LogCrashCopyFailure(error.Number(), context);
  }
  if (written) TellResultSaved(written);
}

SafeFile::FWatch frmMain::SavingWatch(const std::shared_ptr<CResults>& pResult) {
  return [this, pResult](const SafeFile::SPublished& pPublished) {
    // Told in the middle of a write, which goes on whatever the journal
    // answers. A journal that cannot note the file cannot let go either,
    // unless only its folder is read-only (a let-go then ends its entries in
    // place): the let-go after the write reports what stays wrong.
    const CErrorContextKeeper keep;
    Untested([&] {
      const ISamplePrepModule sampler = SamplePrep();
      if (sampler.Loaded()) sampler.ResultSaving(pResult->AcqData(1), pPublished);
    });
  };
}

void frmMain::TellResultSaved(const std::shared_ptr<CResults>& pResult) {
  // The journal's failure is not the run's, nor may its file turn up in
  // the message of a failure the run reports.
  const CErrorContextKeeper keep;
  CErrorService::SetContext(QString());
  int32_t error = 0;
  try {
    const ISamplePrepModule sampler = SamplePrep();
    if (sampler.Loaded()) error = sampler.ResultSaved(pResult->AcqData(1));
  } catch (const KvError& failure) {
    error = failure.Number();
  }
  HeldRecordsAnswer(error);
}

void frmMain::HeldRecordsAnswer(int32_t pError) {
  if (pError == 0) {
    if (!mHeldRecordsError.isEmpty() && mSaveError == mHeldRecordsError) mSaveError.clear();
    mHeldRecordsError.clear();
    return;
  }
  if (!mHeldRecordsError.isEmpty()) return;
  // A record whose journal keeps it would be given back to be measured
  // again after a crash: the user learns it as of any save that failed.
  mHeldRecordsError = CErrorService::ErrorText(pError);
  if (mSaveError.isEmpty()) mSaveError = mHeldRecordsError;
  CAppServices::ShowError(mHeldRecordsError);
  ModAppFct::LogError(QStringLiteral("Error saving sample information records"), mHeldRecordsError);
}

void frmMain::AutoSaveResult() {
  QString name;
  std::shared_ptr<CResults> saved;
  try {
    // A run that added nothing leaves the result, and the files saved of
    // it, as they were.
    if (!RunAddedData()) return;
    const auto result = ResultAsShown();
    const auto data = result->AcqData(1);
    name = result->Name();
    saved = result;
    const auto& store = ModAppFct::State().DBProxy;
    if (!store) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    const bool binary = AppOption(QStringLiteral("AutoSaveBinary"), true);
    const bool ascii = AppOption(QStringLiteral("AutoSaveAscii"), false);
    // A text copy that cannot be made is reported once the record is
    // saved, which it does not keep from being saved.
    QByteArray text;
    const int32_t textError = ascii ? ExportAscii::DataText(data, text) : 0;
    const QString folder = ModAppFct::ResultDirectory();
    const QString stem =
        ResultFileStem(MakeResultName(), CConvert::FormatDate(CWallClock::Now(), QStringLiteral("(hh.nn.ss_dd.mm.yyyy)")));
    // Each file is made only under a name nothing has: another workbench
    // that saves into the folder in the same second takes the next name,
    // and a link planted under one is never written through.
    QString base;
    int32_t textWrite = 0;
    for (int counter = 1; base.isEmpty(); ++counter) {
      const QString candidate = FreeResultBase(folder, stem, counter);
      if (candidate.isEmpty()) {
        CErrorService::SetContext(folder);
        CErrorService::Check(PlatformError::BadFileName);
      }
      const QString record = candidate + QStringLiteral(".res");
      if (binary) {
        result->SetName(CFileUtil::StripDirectory(candidate));
        const SafeFile::CPublishWatch watch(SavingWatch(result));
        const int32_t error = store->ExportNewRecord(record, result);
        if (error == PlatformError::FileExists) continue;
        CErrorService::Check(error);
        NoteResultInFile(result, record);
      }
      if (ascii && textError == 0) {
        // The text holds the items where no record does: the record's note
        // must not give way to a file that may never be written.
        const SafeFile::CPublishWatch watch(binary ? SafeFile::FWatch() : SavingWatch(result));
        textWrite = SafeFile::Create(candidate + QStringLiteral(".txt"), text, SafeFile::EAccess::Shared);
        if (textWrite == PlatformError::FileExists) {
          // The text's name was taken meanwhile: the record just made
          // moves on with it to the next name.
          if (binary) SafeFile::Remove(record);
          continue;
        }
      }
      base = candidate;
    }
    // Each event names the file as it is on disk, for the user to type.
    if (binary) {
      name = result->Name();
      ModAppFct::LogEvent(QStringLiteral("Saved result ") + name + QStringLiteral(" (") + result->Identity() +
                          QStringLiteral(") => ") + base + QStringLiteral(".res"));
    }
    if (binary || (ascii && textError == 0 && textWrite == 0)) TellResultSaved(result);
    if (ascii) {
      CErrorService::Check(textError != 0 ? textError : textWrite);
      ModAppFct::LogEvent(QStringLiteral("Exported ") + name + QStringLiteral(" => ") + base + QStringLiteral(".txt"));
    }
    mExpData->DisplayTable();
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CErrorService::SetContext(QString());
    // The result keeps the name it had: one of a file never written would
    // read as saved.
    if (saved && saved->Name() != name) {
      saved->SetName(name);
      Untested([&] { mExpData->DisplayTable(); });
    }
    mSaveError = text;
    CAppServices::ShowError(text);
    ModAppFct::LogEvent(QStringLiteral("Error saving ") + name + QStringLiteral(" :") + text);
  }
}

QString frmMain::MakeResultName() const {
  const auto& config = ModAppFct::State().AppConfig;
  const QString mask = config ? config->GetText(QStringLiteral("ResultNameMask")) : QString();
  const auto has = [&mask](char pLetter) { return mask.contains(QLatin1Char(pLetter), Qt::CaseInsensitive); };
  // Each part is typed somewhere (a batch name, an exchange file, a method
  // or user name), yet the name becomes a file name: it keeps no
  // separator, reserved character or run of dots. An empty part stays
  // empty.
  const auto part = [](const QString& pText) -> QString {
    return (pText.isEmpty() ? QString() : CFileUtil::SafeFileName(pText)) + QLatin1Char('_');
  };
  QString name;
  if (has('B')) name += part(SamplePrep().BatchName());
  if (has('S')) name += part(SamplePrep().SampleID(1));
  if (has('T')) name += part(mWorkingProcess->Name());
  if (has('A')) {
    const auto& user = ModAppFct::State().CurrentUser;
    name += part(user ? user->DisplayName() : QString());
  }
  if (name.isEmpty() || name == QLatin1String("_")) name = QStringLiteral("Result_");
  name.chop(1);
  return name;
}
