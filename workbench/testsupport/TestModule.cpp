#include "TestModule.h"

#include <QHash>

#include "kvbase/CAcqData.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/CUser.h"
#include "kvbase/CVector.h"
#include "platform/PlatformErrors.h"

namespace {

// Live holds QPointer, so the entry of a destroyed module reads as null rather than dangling;
// ResetScripts clears only ByKey and Journal, never Live.
struct SScripts {
  QHash<QString, CTestModule::Script> ByKey;  // "label.member" in lower case
  QHash<QString, QPointer<CTestModule>> Live;
  QStringList Journal;
};

// A function-local static, created on first use and shared by every module and test in the
// process.
SScripts& Scripts() {
  static SScripts scripts;
  return scripts;
}

// Lower-cased so that labels and member names match in any letter case: "Sampler" and
// "UpdateResultSampleInfo" give "sampler.updateresultsampleinfo".
QString ScriptKey(const QString& pLabel, const QString& pMember) {
  return (pLabel + QLatin1Char('.') + pMember).toLower();
}

// How an argument is written into the journal: a null object as "Nothing", a user as "CUser:" plus
// its login name, a record as its ClassID, another object as "Object", an array as "Array",
// anything else by ToString.
QString ArgText(const Variant& pArg) {
  if (pArg.IsObject()) {
    const auto object = pArg.ToObject();
    if (!object) return QStringLiteral("Nothing");
    if (auto user = std::dynamic_pointer_cast<CUser>(object)) return QStringLiteral("CUser:") + user->LoginName();
    if (auto record = std::dynamic_pointer_cast<CRecord>(object)) return record->ClassID();
    return QStringLiteral("Object");
  }
  if (pArg.IsArray()) return QStringLiteral("Array");
  return pArg.ToString();
}

// The sample-preparation keys that live in the acquisition sub-method
// beside the acquisition module's own settings.
const char* const kSamplerKeys[] = {"CalibType", "StartOn"};

}  // namespace

CTestModule::CTestModule(EKind pKind, const QString& pLabel, const QString& pModuleID, QWidget* pParent)
    : CAxControl(pParent), mKind(pKind), mLabel(pLabel), mModuleID(pModuleID) {
  setObjectName(QStringLiteral("UC") + pLabel);
  mMethod = NewMethod();
  // The codes DisplayPage raises as "<view>Selected" events, where 0 reports the view as not
  // shown; the manual kind has none, so its DisplayPage raises nothing.
  switch (mKind) {
    case EKind::Acq:
      mMenuCodes.insert(QStringLiteral("Graph"), 13);
      mMenuCodes.insert(QStringLiteral("Spread"), 0);
      break;
    case EKind::Calc:
      mMenuCodes.insert(QStringLiteral("Graph"), 0);
      mMenuCodes.insert(QStringLiteral("Spread"), 9);
      break;
    case EKind::SamplePrep:
      mMenuCodes.insert(QStringLiteral("Spread"), 141);
      break;
    case EKind::Report:
      mMenuCodes.insert(QStringLiteral("Report"), 7);
      break;
    case EKind::Manual:
      break;
  }
  // Runs after the menu codes are set, because the DisplayPage member reads mMenuCodes on each
  // call.
  DefineKindMembers();
  // Registered last; inserting replaces any earlier module with the same label, so Find returns
  // the newest.
  Scripts().Live.insert(mLabel.toLower(), this);
}

CTestModule::~CTestModule() {
  auto& live = Scripts().Live;
  auto it = live.find(mLabel.toLower());
  // Removes the entry only when it is this module or already null, so a newer module registered
  // under the same label stays findable after an older one is destroyed.
  if (it != live.end() && (it.value().isNull() || it.value() == this)) live.erase(it);
}

QStringList& CTestModule::Journal() { return Scripts().Journal; }

// The journal is copied and then cleared; without pWithArgs each call is cut at its first '(', so
// "Report.DisplayPage(1,False)" becomes "Report.DisplayPage".
QStringList CTestModule::TakeJournal(bool pWithArgs) {
  QStringList calls = Scripts().Journal;
  Scripts().Journal.clear();
  if (!pWithArgs) {
    for (QString& call : calls) call = call.section(QLatin1Char('('), 0, 0);
  }
  return calls;
}

// Replaces any script for the same key; scripts are keyed by label, not instance, so they also
// apply to a module created later under that label.
void CTestModule::SetScript(const QString& pLabel, const QString& pMember, Script pScript) {
  Scripts().ByKey.insert(ScriptKey(pLabel, pMember), std::move(pScript));
}

void CTestModule::SetAnswer(const QString& pLabel, const QString& pMember, const Variant& pAnswer) {
  SetScript(pLabel, pMember, [pAnswer](CTestModule&, Args&) { return pAnswer; });
}

// Every later call of that member throws KvError(pError) until the script is replaced or
// ResetScripts runs.
void CTestModule::SetFailure(const QString& pLabel, const QString& pMember, int32_t pError) {
  SetScript(pLabel, pMember, [pError](CTestModule&, Args&) -> Variant { throw KvError(pError); });
}

void CTestModule::ResetScripts() {
  Scripts().ByKey.clear();
  Scripts().Journal.clear();
}

// Null for an unknown label and for a module already destroyed, through the QPointer's data().
CTestModule* CTestModule::Find(const QString& pLabel) { return Scripts().Live.value(pLabel.toLower()).data(); }

void CTestModule::EditMethod(const std::function<void(CRecord&)>& pEdit) {
  // The manual kind has no method, so the edit is then skipped.
  if (mMethod) pEdit(*mMethod);
}

// Names are kept lower-cased; a name never kept gives an empty Variant.
Variant CTestModule::Kept(const QString& pName) const { return mKept.value(pName.toLower()); }

void CTestModule::SetMenuCode(const QString& pView, int32_t pCode) { mMenuCodes.insert(pView, pCode); }

// Clearing the measured sets makes SelectNextStd and SelectNextSample start again from item 1.
void CTestModule::SetList(int32_t pStandards, int32_t pSamples) {
  mStandards = pStandards;
  mSamples = pSamples;
  mStdsMeasured.clear();
  mSamplesMeasured.clear();
}

void CTestModule::SetBatch(const QString& pBatchName, const QString& pFirstSampleID) {
  mBatchName = pBatchName;
  mFirstSampleID = pFirstSampleID;
}

// The call is journaled before the script or default runs, so a call whose script throws still
// appears in the journal; the script is looked up at call time, so one set after construction
// takes effect.
void CTestModule::Member(const char* pName, std::function<Variant(Args&)> pDefault) {
  const QString name = QString::fromLatin1(pName);
  DefineMethod(name, [this, name, pDefault](Args& pArgs) -> Variant {
    QStringList parts;
    for (const Variant& arg : pArgs) parts << ArgText(arg);
    Journal().append(mLabel + QLatin1Char('.') + name + QLatin1Char('(') + parts.join(QLatin1Char(',')) +
                     QLatin1Char(')'));
    const auto script = Scripts().ByKey.value(ScriptKey(mLabel, name));
    if (script) return script(*this, pArgs);
    return pDefault(pArgs);
  });
}

// The getter always answers an empty Variant; the setter journals the new value as the last
// argument, hands a script the arguments with the value appended and ignores its result, and
// otherwise calls pSet.
void CTestModule::Property(const char* pName, std::function<void(Args&, const Variant&)> pSet) {
  const QString name = QString::fromLatin1(pName);
  DefineProperty(
      name, [](Args&) { return Variant(); },
      [this, name, pSet](Args& pArgs, const Variant& pValue) {
        QStringList parts;
        for (const Variant& arg : pArgs) parts << ArgText(arg);
        parts << ArgText(pValue);
        Journal().append(mLabel + QLatin1Char('.') + name + QLatin1Char('(') + parts.join(QLatin1Char(',')) +
                         QLatin1Char(')'));
        const auto script = Scripts().ByKey.value(ScriptKey(mLabel, name));
        Args withValue = pArgs;
        withValue.push_back(pValue);
        if (script) {
          script(*this, withValue);
          return;
        }
        pSet(pArgs, pValue);
      });
}

// The lowest number from 1 to pCount not yet measured, or 0 when all are measured or pCount is 0
// or less: a count of 3 with {1, 3} measured gives 2.
int32_t CTestModule::NextItem(int32_t pCount, const QSet<int32_t>& pMeasured) {
  for (int32_t n = 1; n <= pCount; ++n) {
    if (!pMeasured.contains(n)) return n;
  }
  return 0;
}

// A parameter set whose sample ID is the prefix and number, as "Std2" for prefix "Std" and number
// 2.
Variant CTestModule::ItemInfo(const QString& pPrefix, int32_t pNumber) {
  auto info = std::make_shared<CParamSet>();
  info->SetValueOf(CDataServices::SampleIDKey(), Variant(pPrefix + QString::number(pNumber)));
  return Variant(Variant::ObjectRef(info));
}

// Acquisition and sample preparation both get a CMethAcquis; for label "AcqA" and module
// "TestAcqA" the method is named "New AcqA" with tag "TestAcqA:1.00".
std::shared_ptr<CRecord> CTestModule::NewMethod() const {
  std::shared_ptr<CSubMethod> method;
  switch (mKind) {
    case EKind::Acq:
    case EKind::SamplePrep:
      method = std::make_shared<CMethAcquis>();
      break;
    case EKind::Calc:
      method = std::make_shared<CMethCalc>();
      break;
    case EKind::Report:
      method = std::make_shared<CMethPresent>();
      break;
    case EKind::Manual:
      return nullptr;
  }
  method->SetName(QStringLiteral("New ") + mLabel);
  method->SetModuleTag(mModuleID + QStringLiteral(":1.00"));
  return method;
}

void CTestModule::WriteMethodInto(CRecord& pTarget) const {
  if (!mMethod) return;
  // Sample preparation writes only its kSamplerKeys values present in its own method, leaving the
  // rest of the target as it was.
  if (mKind == EKind::SamplePrep) {
    auto& target = dynamic_cast<CMethAcquis&>(pTarget);
    const auto& mine = static_cast<const CMethAcquis&>(*mMethod);
    for (const char* key : kSamplerKeys) {
      const QString id = QString::fromLatin1(key);
      if (mine.ParamIndex(id) > 0) target.SetParamValueOf(id, 4, mine.ParamValueOf(id, Variant()));
    }
    return;
  }
  // The window calls the sampler's UpdateMethod before the acquisition module's, so without saving
  // and restoring these keys the full copy would drop what the sampler just wrote.
  if (mKind == EKind::Acq) {
    // The acquisition module writes its own settings and leaves those that
    // sample preparation wrote before it.
    auto& target = dynamic_cast<CMethAcquis&>(pTarget);
    QList<std::pair<QString, Variant>> samplerValues;
    for (const char* key : kSamplerKeys) {
      const QString id = QString::fromLatin1(key);
      if (target.ParamIndex(id) > 0) samplerValues.append({id, target.ParamValueOf(id, Variant())});
    }
    target.CopyFrom(*mMethod);
    for (const auto& [id, value] : samplerValues) target.SetParamValueOf(id, 4, value);
    return;
  }
  pTarget.CopyFrom(*mMethod);
}

void CTestModule::DefineKindMembers() {
  // A default that stores the first argument under the lower-cased member name, an empty Variant
  // when there is none, for Kept to return.
  const auto keep = [this](const char* pName) {
    return [this, pName](Args& pArgs) -> Variant {
      mKept.insert(QString::fromLatin1(pName).toLower(), pArgs.empty() ? Variant() : pArgs[0]);
      return Variant(int32_t(0));
    };
  };
  const auto zero = [](Args&) { return Variant(int32_t(0)); };
  const auto none = [](Args&) { return Variant(); };
  // Keeps the CloneRecord of the given record; a missing or non-record argument throws
  // ObjectRequired.
  const auto loadMethod = [this](Args& pArgs) -> Variant {
    auto method = ArgAt(pArgs, 0).ToObjectAs<CRecord>();
    if (!method) throw KvError(PlatformError::ObjectRequired);
    mMethod = method->CloneRecord();
    return Variant(int32_t(0));
  };
  const auto updateMethod = [this](Args& pArgs) -> Variant {
    auto target = ArgAt(pArgs, 0).ToObjectAs<CRecord>();
    if (!target) throw KvError(PlatformError::ObjectRequired);
    WriteMethodInto(*target);
    return Variant(int32_t(0));
  };
  // Drops the module's edits by going back to a fresh NewMethod.
  const auto clearMethod = [this](Args&) {
    mMethod = NewMethod();
    return Variant(int32_t(0));
  };
  const auto setInstrument = [this](Args& pArgs) -> Variant {
    // The information object is taken only when the first argument is 1; other values leave
    // mInstInfo unchanged.
    if (ArgAt(pArgs, 0).ToLong() == 1) mInstInfo = ArgAt(pArgs, 1).ToObjectAs<CInstInfo>();
    return Variant(int32_t(0));
  };

  Member("SetupModule", keep("SetupModule"));
  Member("LocalizeControl", none);
  // Views are reported in the order Graph, Spread, Report: an acquisition module raises
  // GraphSelected with 13, then SpreadSelected with 0.
  Member("DisplayPage", [this](Args& pArgs) -> Variant {
    RequireArgs(pArgs, 2);
    // Each view reports its menu code, the one not shown with 0; the
    // order is that of the real modules.
    for (const char* view : {"Graph", "Spread", "Report"}) {
      const QString name = QString::fromLatin1(view);
      if (mMenuCodes.contains(name)) RaiseEvent(name + QStringLiteral("Selected"), Args{Variant(mMenuCodes.value(name))});
    }
    return Variant(int32_t(0));
  });
  Member("HandleMenuCommand", [this](Args& pArgs) -> Variant {
    RequireArgs(pArgs, 2);
    // Keeps "first:second", so a call with "Report" and "Zoom=150" keeps "Report:Zoom=150".
    mKept.insert(QStringLiteral("handlemenucommand"), Variant(pArgs[0].ToString() + QLatin1Char(':') + pArgs[1].ToString()));
    return Variant();
  });
  Member("Terminate", zero);
  Member("ReleaseExtender", none);

  switch (mKind) {
    case EKind::Acq:
      Member("SetInstrument", setInstrument);
      Member("UsedInstType", [](Args&) { return Variant(QStringLiteral("TEST")); });
      Member("UpdateConfigDisplay", zero);
      Member("ClearMethod", clearMethod);
      Member("LoadMethod", loadMethod);
      Member("UpdateMethod", updateMethod);
      Member("CorrectionRequired", [](Args&) { return Variant(false); });
      Member("MeasureCorrection", zero);
      Member("InitMeasurement", [this](Args& pArgs) -> Variant {
        // The second argument becomes the data that MeasureSample writes into; without it
        // MeasureSample throws ObjectVariableNotSet.
        mRunData = ArgAt(pArgs, 1).ToObjectAs<CAcqData>();
        return Variant(int32_t(0));
      });
      // One point per item, its value the item number.
      Member("MeasureSample", [this](Args& pArgs) -> Variant {
        RequireArgs(pArgs, 4);
        if (!mRunData) throw KvError(PlatformError::ObjectVariableNotSet);
        // Each measured item gets a single value equal to its number: item 3 stores 3.0.
        const int32_t item = pArgs[2].ToLong();
        mRunData->StoreValues(item, 1, pArgs[1].ToLong(), CVector({double(item)}), 0);
        return Variant(int32_t(0));
      });
      Member("ExitMeasurement", zero);
      Member("ClearAcqData", none);
      Member("LoadAcqData", keep("LoadAcqData"));
      Member("GetSelectedCurves", none);
      break;
    case EKind::SamplePrep:
      Member("SetConfigDir", keep("SetConfigDir"));
      Member("SetExchangeDir", keep("SetExchangeDir"));
      Member("SetInstrument", setInstrument);
      Member("UpdateConfigDisplay", zero);
      Member("ClearMethod", clearMethod);
      Member("LoadMethod", loadMethod);
      Member("UpdateMethod", updateMethod);
      Member("ResetSampleInfo", zero);
      Member("Validate", zero);
      Member("InitalizeSampler", zero);
      Member("PerformCorrectionPrep", zero);
      Member("SelectNextStd", [this](Args&) { return Variant(NextItem(mStandards, mStdsMeasured)); });
      Member("PerformStdPrep", zero);
      Member("StdInfo", [](Args& pArgs) { return ItemInfo(QStringLiteral("Std"), ArgAt(pArgs, 0).ToLong()); });
      Property("StdMeasured", [this](Args& pArgs, const Variant& pValue) {
        if (pValue.ToBool()) mStdsMeasured.insert(ArgAt(pArgs, 0).ToLong());
      });
      Member("SelectNextSample", [this](Args&) { return Variant(NextItem(mSamples, mSamplesMeasured)); });
      Member("PerformSamplePrep", zero);
      Member("SampleInfo",
             [](Args& pArgs) { return ItemInfo(QStringLiteral("Sample"), ArgAt(pArgs, 0).ToLong()); });
      Property("SampleMeasured", [this](Args& pArgs, const Variant& pValue) {
        if (pValue.ToBool()) mSamplesMeasured.insert(ArgAt(pArgs, 0).ToLong());
      });
      Member("ReleaseSample", zero);
      Member("ParkSampler", zero);
      Member("BatchName", [this](Args&) { return Variant(mBatchName); });
      Member("SampleID", [this](Args&) { return Variant(mFirstSampleID); });
      // The list goes with its samples, as the real module's does.
      Member("RemoveSamples", [this](Args&) -> Variant {
        SetList(0, 0);
        return Variant();
      });
      Member("LeaveResultView", none);
      Member("LoadSampleInfo", keep("LoadSampleInfo"));
      // Answers through its second argument with mSampleInfoChanged, which the window reads to
      // decide whether the result's data go to the modules again.
      Member("UpdateResultSampleInfo", [this](Args& pArgs) -> Variant {
        RequireArgs(pArgs, 2);
        pArgs[1] = Variant(mSampleInfoChanged);
        return Variant(int32_t(0));
      });
      // Defines ImportGenericList, ExportGenericList and the Standard and Sample pairs; importing
      // an empty table keeps the list held before.
      for (const char* kind : {"Generic", "Standard", "Sample"}) {
        const QString list = QString::fromLatin1(kind);
        Member(("Import" + list + "List").toLatin1().constData(), [this, list](Args& pArgs) -> Variant {
          const auto table = ArgAt(pArgs, 0).ToObjectAs<CGenericList>();
          if (!table) throw KvError(PlatformError::ObjectRequired);
          if (table->RowCount() > 0) SetInfoList(list, table);
          return Variant(int32_t(0));
        });
        Member(("Export" + list + "List").toLatin1().constData(), [this, list](Args& pArgs) -> Variant {
          const auto table = ArgAt(pArgs, 0).ToObjectAs<CGenericList>();
          if (!table) throw KvError(PlatformError::ObjectRequired);
          // The caller's table is emptied first, so a kind never imported exports as an empty
          // table.
          table->Clear();
          if (const auto mine = InfoList(list)) table->CopyFrom(*mine);
          return Variant();
        });
      }
      break;
    case EKind::Manual:
      Member("SetConfigDir", keep("SetConfigDir"));
      Member("SetInstrument", setInstrument);
      Member("ConnectInstrument", zero);
      Member("UpdateConfigDisplay", zero);
      break;
    case EKind::Calc:
      Member("ClearMethod", clearMethod);
      Member("LoadMethod", loadMethod);
      Member("UpdateMethod", updateMethod);
      Member("SetupFromAcquisMethod", none);
      Member("LoadAcqData", keep("LoadAcqData"));
      Member("ReCalculate", zero);
      Member("ClearResults", none);
      Member("GetSelectedCurves", none);
      {
        // One result set per module, created here and returned on every read of DataRef.
        auto data = std::make_shared<CResultSet>();
        DefineProperty(QStringLiteral("DataRef"), [this, data](Args&) {
          // DataRef is defined through DefineProperty, not Property, so it journals itself here as
          // "Calc.DataRef()".
          Journal().append(mLabel + QStringLiteral(".DataRef()"));
          return Variant(Variant::ObjectRef(data));
        });
      }
      break;
    case EKind::Report:
      Member("SetTempDir", keep("SetTempDir"));
      Member("SetResultDir", keep("SetResultDir"));
      Member("SetUser", keep("SetUser"));
      Member("ClearMethod", clearMethod);
      Member("LoadMethod", loadMethod);
      Member("UpdateMethod", updateMethod);
      Member("SetProcessInfo", keep("SetProcessInfo"));
      Member("SetupFromAcquisMethod", none);
      Member("SetupFromCalcMethod", none);
      Member("LoadResult", keep("LoadResult"));
      Member("LoadCalcData", keep("LoadCalcData"));
      Member("GenerateReport", zero);
      Member("ClearResults", none);
      break;
  }
}

// Null for a kind no import has stored.
std::shared_ptr<CGenericList> CTestModule::InfoList(const QString& pKind) const { return mInfoLists.value(pKind); }

void CTestModule::SetInfoList(const QString& pKind, const std::shared_ptr<CGenericList>& pList) {
  // The list is stored as a copy, so later changes to the caller's table do not reach it.
  auto copy = std::make_shared<CGenericList>();
  copy->CopyFrom(*pList);
  mInfoLists.insert(pKind, copy);
}
