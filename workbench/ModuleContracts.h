#pragma once
#include <cstdint>
#include <memory>
#include <QPointer>
#include <QString>

#include "platform/AxControl.h"
#include "platform/SafeFile.h"

class CAcqData;
class CConfig;
class CGenericList;
class CInstInfo;
class CKeyedList;
class CMethAcquis;
class CMethCalc;
class CMethPresent;
class CParamSet;
class CProcess;
class CRecord;
class CResults;
class CRights;
class CUser;

// The workbench's view of the modules it hosts. A module is a control made
// by ProgID and known only by its member names; these classes name the
// members the workbench calls on each kind, with the argument types the
// modules expect, so that the window reads as calls and not as strings.
//
// Every call goes by name to the object behind the extender. A member the
// module lacks raises "member not found" (438), a module without object
// "object variable not set" (91), and an error the module raises reaches
// the caller as the KvError it is; a failure of any other kind inside the
// module is turned into "automation error" (440), so nothing but the
// system's numbers leaves a module. Action members answer the module's
// status number, 0 for success; the caller decides whether to check it.
//
// What the host hands over that belongs to the whole process (the user's
// configuration, rights and the logged-in user) goes as a copy: a module
// may keep or change what it is given, but it cannot replace or alter the
// process's own objects through the argument.
class IModuleControl {
 public:
  explicit IModuleControl(CExtender* pExtender = nullptr) : mExtender(pExtender) {}

  CExtender* Extender() const { return mExtender.data(); }
  bool Loaded() const { return mExtender && mExtender->Object(); }
  // The module's object; 91 when the slot is empty.
  CAutoObject& Object() const;

  Variant Call(const QString& pMember, Args& pArgs) const;
  Variant Call(const QString& pMember, Args&& pArgs = {}) const { return Call(pMember, pArgs); }
  // A property write ("StdMeasured(n) = True").
  void Let(const QString& pMember, const Variant& pValue, Args&& pArgs = {}) const;
  // A member that answers a status number.
  int32_t Status(const QString& pMember, Args&& pArgs = {}) const;

  // Members every kind offers.
  int32_t SetupModule(const CConfig& pUserCfg, const CRights& pRights) const;
  void LocalizeControl() const;
  int32_t DisplayPage(int32_t pPageID, bool pLocked) const;
  // A command of the user's (a context toolbar's button, a function key's
  // instrument command): the module's status number, which the window
  // shows and records through RunModuleCommand.
  int32_t HandleMenuCommand(const QString& pType, const QString& pCommand) const;
  int32_t Terminate() const;
  void ReleaseExtender() const;

 protected:
  static Variant Obj(const std::shared_ptr<CRecord>& pRecord);

 private:
  QPointer<CExtender> mExtender;
};

// The members the acquisition modules share (time drive, scans, read).
class IAcqModule : public IModuleControl {
 public:
  using IModuleControl::IModuleControl;
  int32_t SetInstrument(int32_t pIndex, const std::shared_ptr<CInstInfo>& pInstInfo) const;
  QString UsedInstType(int32_t pIndex) const;
  int32_t UpdateConfigDisplay() const;
  void ClearMethod() const;
  int32_t LoadMethod(const std::shared_ptr<CMethAcquis>& pMethod) const;
  int32_t UpdateMethod(const std::shared_ptr<CMethAcquis>& pMethod) const;
  bool CorrectionRequired(const std::shared_ptr<CMethAcquis>& pMethod, const std::shared_ptr<CAcqData>& pData) const;
  int32_t MeasureCorrection(const std::shared_ptr<CMethAcquis>& pMethod, const std::shared_ptr<CAcqData>& pData) const;
  int32_t InitMeasurement(const std::shared_ptr<CMethAcquis>& pMethod, const std::shared_ptr<CAcqData>& pData) const;
  int32_t MeasureSample(const std::shared_ptr<CMethAcquis>& pMethod, int32_t pResType, int32_t pSampleNo,
                        const std::shared_ptr<CParamSet>& pSampleInfo) const;
  int32_t ExitMeasurement(const std::shared_ptr<CMethAcquis>& pMethod) const;
  void ClearAcqData() const;
  int32_t LoadAcqData(const std::shared_ptr<CAcqData>& pData) const;
  void GetSelectedCurves(const std::shared_ptr<CKeyedList>& pInfo, const std::shared_ptr<CKeyedList>& pCurve) const;
};

// The sample-preparation module: the list of standards and samples and the
// sampler of the instrument's sample accessory.
class ISamplePrepModule : public IModuleControl {
 public:
  using IModuleControl::IModuleControl;
  void SetConfigDir(const QString& pConfigDir) const;
  void SetExchangeDir(const QString& pExchangeDir) const;
  int32_t SetInstrument(int32_t pIndex, const std::shared_ptr<CInstInfo>& pInstInfo) const;
  int32_t UpdateConfigDisplay() const;
  void ClearMethod() const;
  int32_t LoadMethod(const std::shared_ptr<CMethAcquis>& pMethod) const;
  int32_t UpdateMethod(const std::shared_ptr<CMethAcquis>& pMethod) const;
  int32_t ResetSampleInfo(const std::shared_ptr<CMethAcquis>& pMethod) const;
  // Writes the list's information into the data; pHasChanged tells whether
  // anything differed. A failure the module raises comes back as its
  // number: the host decides, the module's error never unwinds through it.
  int32_t UpdateResultSampleInfo(const std::shared_ptr<CAcqData>& pData, bool& pHasChanged) const;
  int32_t LoadSampleInfo(const std::shared_ptr<CAcqData>& pData) const;
  void RemoveSamples() const;
  // Back from a run's result view to editing, every row kept: the run
  // ended before anything went into a result.
  void LeaveResultView() const;

  // The run, in the order the workbench calls them. A select member answers
  // the number of the next standard or sample, below 1 when there is none.
  int32_t Validate() const;
  int32_t InitalizeSampler() const;
  int32_t PerformCorrectionPrep() const;
  int32_t SelectNextStd() const;
  // pTakenBack: the row's item holds points of an earlier run that ended
  // it early, and is measured again. The row keeps the information it
  // took then (a record of the sample-information file is never taken a
  // second time); only then is a second argument, True, passed.
  int32_t PerformStdPrep(int32_t pStdNr, bool pTakenBack = false) const;
  std::shared_ptr<CParamSet> StdInfo(int32_t pStdNr) const;
  void SetStdMeasured(int32_t pStdNr, bool pMeasured) const;
  int32_t SelectNextSample() const;
  // pSampleNr by reference: below 1 afterwards when the module has no
  // further sample after all.
  int32_t PerformSamplePrep(int32_t& pSampleNr, bool pTakenBack = false) const;
  std::shared_ptr<CParamSet> SampleInfo(int32_t pSampleNr) const;
  void SetSampleMeasured(int32_t pSampleNr, bool pMeasured) const;
  int32_t ReleaseSample() const;
  int32_t ParkSampler() const;
  // A file on disk (the crash copy, the automatic save) now holds pData:
  // the module lets go of the records of the sample-information file that
  // items with points there hold. 0 when the module keeps no such records
  // (also when it has no such member), else the module's status.
  int32_t ResultSaved(const std::shared_ptr<CAcqData>& pData) const;
  // 0 for a module that does not ask.
  int32_t ResultSaving(const std::shared_ptr<CAcqData>& pData, const SafeFile::SPublished& pInto) const;
  QString BatchName() const;
  QString SampleID(int32_t pSampleNr) const;

  // The sample-information exchange: pKind "Generic", "Standard" or
  // "Sample" names the member (ImportSampleList, ...). An import reads the
  // table into the module's list; an export fills the table.
  int32_t ImportList(const QString& pKind, const std::shared_ptr<CGenericList>& pTable) const;
  int32_t ExportList(const QString& pKind, const std::shared_ptr<CGenericList>& pTable) const;
};

// The manual control module: it owns the workbench's connection to the
// instrument.
class IManualModule : public IModuleControl {
 public:
  using IModuleControl::IModuleControl;
  void SetConfigDir(const QString& pConfigDir) const;
  int32_t SetInstrument(int32_t pIndex, const std::shared_ptr<CInstInfo>& pInstInfo) const;
  int32_t ConnectInstrument() const;
  int32_t UpdateConfigDisplay() const;
};

// The calculation module.
class ICalcModule : public IModuleControl {
 public:
  using IModuleControl::IModuleControl;
  void ClearMethod() const;
  int32_t LoadMethod(const std::shared_ptr<CMethCalc>& pMethod) const;
  int32_t UpdateMethod(const std::shared_ptr<CMethCalc>& pMethod) const;
  void SetupFromAcquisMethod(const std::shared_ptr<CMethAcquis>& pMethod) const;
  int32_t LoadAcqData(const std::shared_ptr<CAcqData>& pData) const;
  int32_t ReCalculate() const;
  // The calculation data that the presentation module takes.
  Variant DataRef() const;
  void ClearResults() const;
  // Fills the two lists as the acquisition modules do: per selected curve
  // its item's information and a curve, pairing by position.
  int32_t GetSelectedCurves(const std::shared_ptr<CKeyedList>& pInfo, const std::shared_ptr<CKeyedList>& pCurve) const;
};

// The presentation module.
class IPresentModule : public IModuleControl {
 public:
  using IModuleControl::IModuleControl;
  void SetTempDir(const QString& pTempDir) const;
  // Where the report's export starts: the folder results are saved in.
  void SetResultDir(const QString& pResultDir) const;
  // The module sees a copy of the logged-in user.
  void SetUser(const CUser& pUser) const;
  void ClearMethod() const;
  int32_t LoadMethod(const std::shared_ptr<CMethPresent>& pMethod) const;
  int32_t UpdateMethod(const std::shared_ptr<CMethPresent>& pMethod) const;
  // The module may hand back another process object; the answer is the
  // process to work with from now on (pProcess when it handed back none).
  std::shared_ptr<CProcess> SetProcessInfo(const std::shared_ptr<CProcess>& pProcess) const;
  void SetupFromAcquisMethod(const std::shared_ptr<CMethAcquis>& pMethod) const;
  void SetupFromCalcMethod(const std::shared_ptr<CMethCalc>& pMethod) const;
  int32_t LoadResult(const std::shared_ptr<CResults>& pResult) const;
  int32_t LoadCalcData(const Variant& pCalcData) const;
  int32_t GenerateReport() const;
  void ClearResults() const;
};
