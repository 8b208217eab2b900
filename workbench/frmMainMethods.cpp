// The method between the window and the modules (read, pushed into the
// modules, collected back, started anew) and the selected result's data
// handed to the modules.
#include "frmMain.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/CUser.h"
#include "services/CDBProxy.h"
#include "services/ModAppFct.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {

// The sub-method of entry pEntry, of class T; 91 when the entry holds none
// of that class.
template <class T>
std::shared_ptr<T> SubMethodAt(const CProcess& pProcess, int32_t pEntry) {
  auto method = std::dynamic_pointer_cast<T>(pProcess.Entry(pEntry)->Method());
  if (!method) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return method;
}

QString StampUser() {
  const auto& user = ModAppFct::State().CurrentUser;
  return user ? user->LoginName() : QString();
}

// Takes a module's collected sub-method into entry pEntry of pProcess: an
// unchanged one keeps its identity and stamps, a changed one is a new
// version with a fresh identity and a "Created" stamp of the user.
void TakeSubMethod(CProcess& pProcess, int32_t pEntry, const std::shared_ptr<CSubMethod>& pCollected) {
  const auto stored = std::dynamic_pointer_cast<CSubMethod>(pProcess.Entry(pEntry)->Method());
  if (stored && stored->IsEqual(*pCollected)) return;
  pCollected->SetIdentity(CAppServices::NewIdentity());
  pCollected->AddStamp(CDataServices::NewStamp(StampUser(), QStringLiteral("Created"), 1));
  if (stored) {
    stored->CopyFrom(*pCollected);
  } else {
    pProcess.SetEntry(pEntry, pCollected, 0);
  }
}

// The entry of pProcess that holds its sub-method of class TMethod, appended
// when the method has none. Found by class in the method itself: a
// result's method need not number its entries as the working method does
// (a calculator chosen after the measurement is in the working method
// only).
template <class TMethod>
int32_t EntryOfKind(CProcess& pProcess) {
  int32_t entry = pProcess.LastEntryOf(TMethod().ClassID());
  if (entry < 1) {
    pProcess.SetEntryCount(pProcess.EntryCount() + 1);
    entry = pProcess.EntryCount();
    pProcess.SetEntry(entry, std::make_shared<TMethod>(), 0);
  }
  return entry;
}

// A module's sub-method of class TMethod into its entry of pProcess;
// answers the entry.
template <class TMethod, class TModule>
int32_t CollectSubMethod(CProcess& pProcess, const TModule& pModule) {
  auto collected = std::make_shared<TMethod>();
  CErrorService::Check(pModule.UpdateMethod(collected));
  const int32_t entry = EntryOfKind<TMethod>(pProcess);
  TakeSubMethod(pProcess, entry, collected);
  return entry;
}

}  // namespace

// ---------------------------------------------------------------------------
// Methods
// ---------------------------------------------------------------------------

void frmMain::FindSubMethods() {
  // A method without an acquisition entry has none: another kind's
  // sub-method is never handed to the modules as the acquisition method.
  mAcqEntry = mWorkingProcess->LastEntryOf(QStringLiteral("CMethAcquis"));
  mCalcEntry = mWorkingProcess->LastEntryOf(QStringLiteral("CMethCalc"));
  mPresentEntry = mWorkingProcess->LastEntryOf(QStringLiteral("CMethPresent"));
}

int32_t frmMain::ImportMethodRecord(const QString& pPath) {
  try {
    CErrorService::Check(ModAppFct::Store().ImportRecord(pPath, mStoredProcess));
    mWorkingProcess->CopyFrom(*mStoredProcess);
    FindSubMethods();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

QString frmMain::SubMethodModuleId(int32_t pEntry) const {
  if (pEntry <= 0) return QString();
  const auto method = std::dynamic_pointer_cast<CSubMethod>(mWorkingProcess->Entry(pEntry)->Method());
  if (!method) return QString();
  QString tag = method->AppId();
  return CStringUtil::GetToken(tag, QStringLiteral(":"));
}

int32_t frmMain::LoadMethodModules(const QString& pAcqID, const QString& pCalcID, const QString& pReportID) {
  try {
    CErrorService::Check(LoadAcqModule(pAcqID));
    CErrorService::Check(LoadCalcModule(pCalcID));
    CErrorService::Check(LoadReportModule(pReportID));
    UpdateCaption(mWorkingProcess->Name());
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t frmMain::PushMethodToModules() {
  try {
    // A method without an acquisition part keeps the acquisition module
    // there is, or gets the first one: the window never works without.
    QString acqID = SubMethodModuleId(mAcqEntry);
    if (acqID.isEmpty() && ModuleId(EModule::Acq).isEmpty()) acqID = DefaultModuleId(QStringLiteral("ModAcq"));
    CErrorService::Check(LoadMethodModules(acqID, SubMethodModuleId(mCalcEntry), SubMethodModuleId(mPresentEntry)));
    std::shared_ptr<CMethAcquis> acquis;
    if (mAcqEntry > 0) {
      acquis = SubMethodAt<CMethAcquis>(*mWorkingProcess, mAcqEntry);
      CErrorService::Check(SamplePrep().LoadMethod(acquis));
      CErrorService::Check(DataAcq().LoadMethod(acquis));
    }
    std::shared_ptr<CMethCalc> calc;
    if (mCalcEntry > 0) {
      calc = SubMethodAt<CMethCalc>(*mWorkingProcess, mCalcEntry);
      CErrorService::Check(DataCalc().LoadMethod(calc));
      if (acquis) DataCalc().SetupFromAcquisMethod(acquis);
    }
    if (mPresentEntry > 0) {
      const IPresentModule report = Report();
      CErrorService::Check(report.LoadMethod(SubMethodAt<CMethPresent>(*mWorkingProcess, mPresentEntry)));
      mWorkingProcess = report.SetProcessInfo(mWorkingProcess);
      if (acquis) report.SetupFromAcquisMethod(acquis);
      if (calc) report.SetupFromCalcMethod(calc);
    }
    UpdateCaption(CFileUtil::StripDirectory(mWorkingProcess->Name()));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t frmMain::CollectMethodFromModules(const std::shared_ptr<CProcess>& pProcess, bool pWithAcquisition) {
  try {
    // The window's entry numbers are those of its working method; another
    // method (a result's) is written by the classes of its own entries.
    const bool working = pProcess == mWorkingProcess;
    if (pWithAcquisition) {
      // Sample preparation and the acquisition module write into the same
      // sub-method, in this order.
      auto collected = std::make_shared<CMethAcquis>();
      CErrorService::Check(SamplePrep().UpdateMethod(collected));
      CErrorService::Check(DataAcq().UpdateMethod(collected));
      // A method without an acquisition part gets one after its other
      // entries, which keep their numbers.
      const int32_t entry = EntryOfKind<CMethAcquis>(*pProcess);
      TakeSubMethod(*pProcess, entry, collected);
      if (working) mAcqEntry = entry;
      pProcess->SetInstType(DataAcq().UsedInstType(1));
    }
    // A kind without module leaves its entry in the method, but the
    // method no longer names it.
    if (ModuleId(EModule::Calc).isEmpty()) {
      if (working) mCalcEntry = -1;
    } else {
      const int32_t entry = CollectSubMethod<CMethCalc>(*pProcess, DataCalc());
      if (working) mCalcEntry = entry;
    }
    if (ModuleId(EModule::Report).isEmpty()) {
      if (working) mPresentEntry = -1;
    } else {
      const int32_t entry = CollectSubMethod<CMethPresent>(*pProcess, Report());
      if (working) mPresentEntry = entry;
    }
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t frmMain::ResetMethod() {
  try {
    if (SamplePrep().Loaded()) SamplePrep().ClearMethod();
    if (DataAcq().Loaded()) DataAcq().ClearMethod();
    if (DataCalc().Loaded()) DataCalc().ClearMethod();
    if (Report().Loaded()) Report().ClearMethod();
    mAcqEntry = -1;
    mCalcEntry = -1;
    mPresentEntry = -1;
    // The new method starts from what the modules show now; a missing
    // module leaves its part out.
    mWorkingProcess->SetEntryCount(0);
    CollectMethodFromModules(mWorkingProcess, true);
    mWorkingProcess->SetName(CLocalizer::GetText(QStringLiteral("New "), QString()));
    UpdateCaption(mWorkingProcess->Name());
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// ---------------------------------------------------------------------------
// Result data
// ---------------------------------------------------------------------------

std::shared_ptr<CResults> frmMain::SelectedResult() const {
  return std::dynamic_pointer_cast<CResults>(mExpData->SelResultRef());
}

int32_t frmMain::ImportResultRecord(const QString& pPath) {
  try {
    auto result = std::make_shared<CResults>();
    CErrorService::Check(ModAppFct::Store().ImportRecord(pPath, result));
    mExpData->SetSelected(mExpData->AddResult(result));
    // As the list took it: under a name no other result of it has.
    NoteResultInFile(result, pPath);
    mStoredProcess->CopyFrom(*result->Process());
    mWorkingProcess->CopyFrom(*mStoredProcess);
    FindSubMethods();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t frmMain::PushResultToModules() {
  try {
    const auto result = SelectedResult();
    if (!result) return 0;
    const auto data = result->AcqData(1);
    CErrorService::Check(SamplePrep().LoadSampleInfo(data));
    CErrorService::Check(DataAcq().LoadAcqData(data));
    const ICalcModule calc = DataCalc();
    if (calc.Loaded()) {
      CErrorService::Check(calc.LoadAcqData(data));
      CErrorService::Check(calc.ReCalculate());
    }
    const IPresentModule report = Report();
    if (report.Loaded()) {
      CErrorService::Check(report.LoadResult(result));
      if (calc.Loaded()) CErrorService::Check(report.LoadCalcData(calc.DataRef()));
      CErrorService::Check(report.GenerateReport());
    }
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void frmMain::ClearData() {
  mExpData->SetSelected(0);
  ClearModuleData(true);
}

void frmMain::ClearModuleData(bool pClearAcqData) {
  // Each step on its own: an empty module or a failing call does not keep
  // the others from being cleared.
  const auto attempt = [](const auto& pStep) {
    try {
      pStep();
    } catch (const KvError&) {
    }
  };
  attempt([&] {
    if (mKeepSampleList)
      SamplePrep().LeaveResultView();
    else
      SamplePrep().RemoveSamples();
  });
  if (pClearAcqData) attempt([&] { DataAcq().ClearAcqData(); });
  if (DataCalc().Loaded()) attempt([&] { DataCalc().ClearResults(); });
  if (Report().Loaded()) {
    attempt([&] { Report().ClearResults(); });
    attempt([&] { Report().GenerateReport(); });
  }
}
