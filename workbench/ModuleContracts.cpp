/*
 * Turns the typed members of the module interfaces into by-name calls on the object behind each
 * interface's extender. Every member packs its arguments into an Args list and goes through Call,
 * Let or Status. Records are wrapped by Obj, and everything else is wrapped as a Variant. Object
 * resolves the module's object first, and ModuleGuarded lets only KvError leave a module's code. A
 * few members read by-reference arguments back out of the same Args list after the call returns.
 * Two optional members are probed with HasMember before they are called.
 */
#include "ModuleContracts.h"

#include "kvbase/CAcqData.h"
#include "kvbase/CConfig.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CRights.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/CUser.h"
#include "platform/PlatformErrors.h"

namespace {
const QString kSetupModule = QStringLiteral("SetupModule");
}  // namespace

// mExtender is a QPointer, so it reads as null once the extender has been destroyed. A missing
// extender and an extender without an object both throw ObjectVariableNotSet, so a caller never
// receives a null reference.
CAutoObject& IModuleControl::Object() const {
  CAutoObject* object = mExtender ? mExtender->Object() : nullptr;
  if (!object) throw KvError(PlatformError::ObjectVariableNotSet);
  return *object;
}

namespace {

// A module's own failure of another kind must not unwind through the
// host's handlers as something they cannot read.
template <class F>
auto ModuleGuarded(F&& pCall) {
  // A KvError is rethrown unchanged, so its number reaches the caller. Any std::exception becomes
  // AutomationError, and its message is dropped. The lambda's return value is passed through as
  // is.
  try {
    return pCall();
  } catch (const KvError&) {
    throw;
  } catch (const std::exception&) {
    throw KvError(PlatformError::AutomationError);
  }
}

}  // namespace

// pArgs is taken by non-const reference so that values the module writes into by-reference
// arguments stay in the caller's list. PerformSamplePrep, UpdateResultSampleInfo and
// SetProcessInfo read those values back.
Variant IModuleControl::Call(const QString& pMember, Args& pArgs) const {
  CAutoObject& object = Object();
  return ModuleGuarded([&] { return object.Call(pMember, pArgs); });
}

// The lambda's 0 is discarded. Only a thrown error tells the caller that the property write
// failed.
void IModuleControl::Let(const QString& pMember, const Variant& pValue, Args&& pArgs) const {
  CAutoObject& object = Object();
  ModuleGuarded([&] {
    object.Let(pMember, pValue, std::move(pArgs));
    return 0;
  });
}

// An empty answer, from a member that returns nothing, counts as 0 (success). Any other answer is
// converted with ToLong: an answer of 5 gives 5. Errors thrown by Call are not turned into status
// numbers; they propagate as KvError.
int32_t IModuleControl::Status(const QString& pMember, Args&& pArgs) const {
  const Variant answer = Call(pMember, pArgs);
  return answer.IsEmpty() ? 0 : answer.ToLong();
}

// A null pointer becomes an empty ObjectRef instead of failing here. Whether the module accepts a
// missing object is left to the module.
Variant IModuleControl::Obj(const std::shared_ptr<CRecord>& pRecord) {
  return pRecord ? Variant(Variant::ObjectRef(pRecord)) : Variant(Variant::ObjectRef());
}

int32_t IModuleControl::SetupModule(const CConfig& pUserCfg, const CRights& pRights) const {
  // The configuration goes by reference: whatever the module writes back
  // stays with the copy.
  return Status(kSetupModule, Args{Obj(pUserCfg.CloneRecord()), Obj(pRights.CloneRecord())});
}

// The module's answer is discarded. Only an error raised by the module reaches the caller.
void IModuleControl::LocalizeControl() const { Call(QStringLiteral("LocalizeControl")); }

// The page ID and the lock flag go as plain Variants. The module decides what an unknown page ID
// means.
int32_t IModuleControl::DisplayPage(int32_t pPageID, bool pLocked) const {
  return Status(QStringLiteral("DisplayPage"), Args{Variant(pPageID), Variant(pLocked)});
}

int32_t IModuleControl::HandleMenuCommand(const QString& pType, const QString& pCommand) const {
  return Status(QStringLiteral("HandleMenuCommand"), Args{Variant(pType), Variant(pCommand)});
}

int32_t IModuleControl::Terminate() const { return Status(QStringLiteral("Terminate")); }

void IModuleControl::ReleaseExtender() const { Call(QStringLiteral("ReleaseExtender")); }

// ---------------------------------------------------------------------------

int32_t IAcqModule::SetInstrument(int32_t pIndex, const std::shared_ptr<CInstInfo>& pInstInfo) const {
  return Status(QStringLiteral("SetInstrument"), Args{Variant(pIndex), Obj(pInstInfo)});
}

QString IAcqModule::UsedInstType(int32_t pIndex) const {
  // The answer is converted to a string whatever type the module returns.
  return Call(QStringLiteral("UsedInstType"), Args{Variant(pIndex)}).ToString();
}

int32_t IAcqModule::UpdateConfigDisplay() const { return Status(QStringLiteral("UpdateConfigDisplay")); }

void IAcqModule::ClearMethod() const { Call(QStringLiteral("ClearMethod")); }

int32_t IAcqModule::LoadMethod(const std::shared_ptr<CMethAcquis>& pMethod) const {
  return Status(QStringLiteral("LoadMethod"), Args{Obj(pMethod)});
}

int32_t IAcqModule::UpdateMethod(const std::shared_ptr<CMethAcquis>& pMethod) const {
  return Status(QStringLiteral("UpdateMethod"), Args{Obj(pMethod)});
}

bool IAcqModule::CorrectionRequired(const std::shared_ptr<CMethAcquis>& pMethod,
                                    const std::shared_ptr<CAcqData>& pData) const {
  // The answer is a flag, not a status, so it goes through Call and ToBool instead of Status.
  return Call(QStringLiteral("CorrectionRequired"), Args{Obj(pMethod), Obj(pData)}).ToBool();
}

int32_t IAcqModule::MeasureCorrection(const std::shared_ptr<CMethAcquis>& pMethod,
                                      const std::shared_ptr<CAcqData>& pData) const {
  return Status(QStringLiteral("MeasureCorrection"), Args{Obj(pMethod), Obj(pData)});
}

int32_t IAcqModule::InitMeasurement(const std::shared_ptr<CMethAcquis>& pMethod,
                                    const std::shared_ptr<CAcqData>& pData) const {
  return Status(QStringLiteral("InitMeasurement"), Args{Obj(pMethod), Obj(pData)});
}

int32_t IAcqModule::MeasureSample(const std::shared_ptr<CMethAcquis>& pMethod, int32_t pResType, int32_t pSampleNo,
                                  const std::shared_ptr<CParamSet>& pSampleInfo) const {
  // The arguments are passed in this order: method, result type, sample number, sample
  // information.
  return Status(QStringLiteral("MeasureSample"),
                Args{Obj(pMethod), Variant(pResType), Variant(pSampleNo), Obj(pSampleInfo)});
}

int32_t IAcqModule::ExitMeasurement(const std::shared_ptr<CMethAcquis>& pMethod) const {
  return Status(QStringLiteral("ExitMeasurement"), Args{Obj(pMethod)});
}

void IAcqModule::ClearAcqData() const { Call(QStringLiteral("ClearAcqData")); }

int32_t IAcqModule::LoadAcqData(const std::shared_ptr<CAcqData>& pData) const {
  return Status(QStringLiteral("LoadAcqData"), Args{Obj(pData)});
}

void IAcqModule::GetSelectedCurves(const std::shared_ptr<CKeyedList>& pInfo,
                                   const std::shared_ptr<CKeyedList>& pCurve) const {
  Call(QStringLiteral("GetSelectedCurves"), Args{Obj(pInfo), Obj(pCurve)});
}

// ---------------------------------------------------------------------------

void ISamplePrepModule::SetConfigDir(const QString& pConfigDir) const {
  Call(QStringLiteral("SetConfigDir"), Args{Variant(pConfigDir)});
}

void ISamplePrepModule::SetExchangeDir(const QString& pExchangeDir) const {
  Call(QStringLiteral("SetExchangeDir"), Args{Variant(pExchangeDir)});
}

int32_t ISamplePrepModule::SetInstrument(int32_t pIndex, const std::shared_ptr<CInstInfo>& pInstInfo) const {
  return Status(QStringLiteral("SetInstrument"), Args{Variant(pIndex), Obj(pInstInfo)});
}

int32_t ISamplePrepModule::UpdateConfigDisplay() const { return Status(QStringLiteral("UpdateConfigDisplay")); }

void ISamplePrepModule::ClearMethod() const { Call(QStringLiteral("ClearMethod")); }

int32_t ISamplePrepModule::LoadMethod(const std::shared_ptr<CMethAcquis>& pMethod) const {
  return Status(QStringLiteral("LoadMethod"), Args{Obj(pMethod)});
}

int32_t ISamplePrepModule::UpdateMethod(const std::shared_ptr<CMethAcquis>& pMethod) const {
  return Status(QStringLiteral("UpdateMethod"), Args{Obj(pMethod)});
}

int32_t ISamplePrepModule::ResetSampleInfo(const std::shared_ptr<CMethAcquis>& pMethod) const {
  return Status(QStringLiteral("ResetSampleInfo"), Args{Obj(pMethod)});
}

// pHasChanged is cleared first, so it is false on every path where the module fails.
int32_t ISamplePrepModule::UpdateResultSampleInfo(const std::shared_ptr<CAcqData>& pData, bool& pHasChanged) const {
  pHasChanged = false;
  try {
    // The second argument starts as False. The module reports a change by writing into this slot
    // by reference.
    Args args{Obj(pData), Variant(false)};
    const Variant answer = Call(QStringLiteral("UpdateResultSampleInfo"), args);
    // The slot is read only while the list still holds two entries; otherwise pHasChanged stays
    // false.
    pHasChanged = args.size() > 1 && args[1].ToBool();
    return answer.IsEmpty() ? 0 : answer.ToLong();
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t ISamplePrepModule::LoadSampleInfo(const std::shared_ptr<CAcqData>& pData) const {
  return Status(QStringLiteral("LoadSampleInfo"), Args{Obj(pData)});
}

void ISamplePrepModule::RemoveSamples() const { Call(QStringLiteral("RemoveSamples")); }

void ISamplePrepModule::LeaveResultView() const { Call(QStringLiteral("LeaveResultView")); }

int32_t ISamplePrepModule::Validate() const { return Status(QStringLiteral("Validate")); }

int32_t ISamplePrepModule::InitalizeSampler() const { return Status(QStringLiteral("InitalizeSampler")); }

int32_t ISamplePrepModule::PerformCorrectionPrep() const { return Status(QStringLiteral("PerformCorrectionPrep")); }

// Read through Call rather than Status because the answer is a row number, not a status. The
// conversion goes straight through ToLong.
int32_t ISamplePrepModule::SelectNextStd() const { return Call(QStringLiteral("SelectNextStd")).ToLong(); }

// The second argument is appended only for a row that was taken back. Standard 3 goes as (3)
// normally and as (3, True) when taken back.
int32_t ISamplePrepModule::PerformStdPrep(int32_t pStdNr, bool pTakenBack) const {
  Args args{Variant(pStdNr)};
  if (pTakenBack) args.push_back(Variant(true));
  return Status(QStringLiteral("PerformStdPrep"), std::move(args));
}

std::shared_ptr<CParamSet> ISamplePrepModule::StdInfo(int32_t pStdNr) const {
  return Call(QStringLiteral("StdInfo"), Args{Variant(pStdNr)}).ToObjectAs<CParamSet>();
}

void ISamplePrepModule::SetStdMeasured(int32_t pStdNr, bool pMeasured) const {
  // A property write with an index, meaning StdMeasured(pStdNr) = pMeasured.
  Let(QStringLiteral("StdMeasured"), Variant(pMeasured), Args{Variant(pStdNr)});
}

int32_t ISamplePrepModule::SelectNextSample() const { return Call(QStringLiteral("SelectNextSample")).ToLong(); }

int32_t ISamplePrepModule::PerformSamplePrep(int32_t& pSampleNr, bool pTakenBack) const {
  // args is kept as a named list so the sample number the module writes back by reference can be
  // read after the call.
  Args args{Variant(pSampleNr)};
  if (pTakenBack) args.push_back(Variant(true));
  const Variant answer = Call(QStringLiteral("PerformSamplePrep"), args);
  // For example, a module that answers 0 and sets the number to 0 leaves pSampleNr at 0, so the
  // caller sees that there is no further sample. An empty list leaves pSampleNr unchanged.
  if (!args.empty()) pSampleNr = args[0].ToLong();
  return answer.IsEmpty() ? 0 : answer.ToLong();
}

std::shared_ptr<CParamSet> ISamplePrepModule::SampleInfo(int32_t pSampleNr) const {
  return Call(QStringLiteral("SampleInfo"), Args{Variant(pSampleNr)}).ToObjectAs<CParamSet>();
}

void ISamplePrepModule::SetSampleMeasured(int32_t pSampleNr, bool pMeasured) const {
  // The same indexed property write as SetStdMeasured, for the sample rows.
  Let(QStringLiteral("SampleMeasured"), Variant(pMeasured), Args{Variant(pSampleNr)});
}

int32_t ISamplePrepModule::ReleaseSample() const { return Status(QStringLiteral("ReleaseSample")); }

int32_t ISamplePrepModule::ParkSampler() const { return Status(QStringLiteral("ParkSampler")); }

// The HasMember probe makes this member optional: a module without it yields 0 instead of an
// error. Object still throws when there is no module object at all.
int32_t ISamplePrepModule::ResultSaved(const std::shared_ptr<CAcqData>& pData) const {
  const QString member = QStringLiteral("ResultSaved");
  return Object().HasMember(member) ? Status(member, Args{Obj(pData)}) : 0;
}

int32_t ISamplePrepModule::ResultSaving(const std::shared_ptr<CAcqData>& pData,
                                        const SafeFile::SPublished& pInto) const {
  const QString member = QStringLiteral("ResultSaving");
  // Optional in the same way as ResultSaved. The published file's text is decoded from UTF-8
  // before it is handed to the module as a string.
  return Object().HasMember(member) ? Status(member, Args{Obj(pData), Variant(QString::fromUtf8(pInto.Text()))}) : 0;
}

QString ISamplePrepModule::BatchName() const { return Call(QStringLiteral("BatchName")).ToString(); }

QString ISamplePrepModule::SampleID(int32_t pSampleNr) const {
  return Call(QStringLiteral("SampleID"), Args{Variant(pSampleNr)}).ToString();
}

int32_t ISamplePrepModule::ImportList(const QString& pKind, const std::shared_ptr<CGenericList>& pTable) const {
  // The member name is built by concatenation: pKind "Sample" calls ImportSampleList. pKind is not
  // checked here, so a kind without a matching member fails with whatever error Call raises.
  return Status(QStringLiteral("Import") + pKind + QStringLiteral("List"), Args{Obj(pTable)});
}

int32_t ISamplePrepModule::ExportList(const QString& pKind, const std::shared_ptr<CGenericList>& pTable) const {
  return Status(QStringLiteral("Export") + pKind + QStringLiteral("List"), Args{Obj(pTable)});
}

// ---------------------------------------------------------------------------

void IManualModule::SetConfigDir(const QString& pConfigDir) const {
  Call(QStringLiteral("SetConfigDir"), Args{Variant(pConfigDir)});
}

int32_t IManualModule::SetInstrument(int32_t pIndex, const std::shared_ptr<CInstInfo>& pInstInfo) const {
  return Status(QStringLiteral("SetInstrument"), Args{Variant(pIndex), Obj(pInstInfo)});
}

int32_t IManualModule::ConnectInstrument() const { return Status(QStringLiteral("ConnectInstrument")); }

int32_t IManualModule::UpdateConfigDisplay() const { return Status(QStringLiteral("UpdateConfigDisplay")); }

// ---------------------------------------------------------------------------

void ICalcModule::ClearMethod() const { Call(QStringLiteral("ClearMethod")); }

int32_t ICalcModule::LoadMethod(const std::shared_ptr<CMethCalc>& pMethod) const {
  return Status(QStringLiteral("LoadMethod"), Args{Obj(pMethod)});
}

int32_t ICalcModule::UpdateMethod(const std::shared_ptr<CMethCalc>& pMethod) const {
  return Status(QStringLiteral("UpdateMethod"), Args{Obj(pMethod)});
}

void ICalcModule::SetupFromAcquisMethod(const std::shared_ptr<CMethAcquis>& pMethod) const {
  Call(QStringLiteral("SetupFromAcquisMethod"), Args{Obj(pMethod)});
}

int32_t ICalcModule::LoadAcqData(const std::shared_ptr<CAcqData>& pData) const {
  return Status(QStringLiteral("LoadAcqData"), Args{Obj(pData)});
}

int32_t ICalcModule::ReCalculate() const { return Status(QStringLiteral("ReCalculate")); }

// Read as a property through Get, not called. The raw Variant is returned without conversion,
// ready to be passed on to IPresentModule::LoadCalcData.
Variant ICalcModule::DataRef() const { return Object().Get(QStringLiteral("DataRef")); }

void ICalcModule::ClearResults() const { Call(QStringLiteral("ClearResults")); }

// Unlike the acquisition version, this one returns the module's status number.
int32_t ICalcModule::GetSelectedCurves(const std::shared_ptr<CKeyedList>& pInfo,
                                       const std::shared_ptr<CKeyedList>& pCurve) const {
  return Status(QStringLiteral("GetSelectedCurves"), Args{Obj(pInfo), Obj(pCurve)});
}

// ---------------------------------------------------------------------------

void IPresentModule::SetTempDir(const QString& pTempDir) const {
  Call(QStringLiteral("SetTempDir"), Args{Variant(pTempDir)});
}

void IPresentModule::SetResultDir(const QString& pResultDir) const {
  Call(QStringLiteral("SetResultDir"), Args{Variant(pResultDir)});
}

void IPresentModule::SetUser(const CUser& pUser) const {
  // By reference in the contract; a user handed back stays with the copy,
  // so a module cannot change who is logged in or what they may do.
  Call(QStringLiteral("SetUser"), Args{Obj(pUser.CloneRecord())});
}

void IPresentModule::ClearMethod() const { Call(QStringLiteral("ClearMethod")); }

int32_t IPresentModule::LoadMethod(const std::shared_ptr<CMethPresent>& pMethod) const {
  return Status(QStringLiteral("LoadMethod"), Args{Obj(pMethod)});
}

int32_t IPresentModule::UpdateMethod(const std::shared_ptr<CMethPresent>& pMethod) const {
  return Status(QStringLiteral("UpdateMethod"), Args{Obj(pMethod)});
}

// The process goes in an Args list that is kept after the call, so a replacement the module writes
// into the argument can be read back.
std::shared_ptr<CProcess> IPresentModule::SetProcessInfo(const std::shared_ptr<CProcess>& pProcess) const {
  Args args{Obj(pProcess)};
  Call(QStringLiteral("SetProcessInfo"), args);
  // Only a process object is taken back; anything else leaves the host's.
  auto answer = args.empty() || !args[0].IsObject() ? nullptr : args[0].ToObjectAs<CProcess>();
  // When the module writes back nothing, or writes back an object that does not convert to
  // CProcess, answer is null and the host's own pProcess is returned.
  return answer ? answer : pProcess;
}

void IPresentModule::SetupFromAcquisMethod(const std::shared_ptr<CMethAcquis>& pMethod) const {
  Call(QStringLiteral("SetupFromAcquisMethod"), Args{Obj(pMethod)});
}

void IPresentModule::SetupFromCalcMethod(const std::shared_ptr<CMethCalc>& pMethod) const {
  Call(QStringLiteral("SetupFromCalcMethod"), Args{Obj(pMethod)});
}

int32_t IPresentModule::LoadResult(const std::shared_ptr<CResults>& pResult) const {
  return Status(QStringLiteral("LoadResult"), Args{Obj(pResult)});
}

int32_t IPresentModule::LoadCalcData(const Variant& pCalcData) const {
  // The Variant is forwarded unwrapped, as the single argument.
  return Status(QStringLiteral("LoadCalcData"), Args{pCalcData});
}

// 0 from an empty answer means the report was generated; any other number is the module's own
// status.
int32_t IPresentModule::GenerateReport() const { return Status(QStringLiteral("GenerateReport")); }

void IPresentModule::ClearResults() const { Call(QStringLiteral("ClearResults")); }
