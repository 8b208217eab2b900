// The host contract of the acquisition modules: the members the workbench
// calls by name, the instrument, the identity record and the export of the
// selected curves. The setup page is in AcqSetupPage.cpp.
#include "AcqModuleBase.h"

#include "FLUtils.h"

#include <algorithm>
#include <utility>
#include <QFrame>

#include "instrument/CZOLKProxy.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CConfig.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamDef.h"
#include "kvbase/COnlineResult.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRights.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CStringList.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVGraphAxes.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "platform/Desktop.h"
#include "platform/Diagnostics.h"
#include "platform/Hourglass.h"

namespace {

// The arguments of a member called by name, read inside the member's own
// failure handling: an argument that is missing or of the wrong kind is
// that member's failure like any other.
template <class T>
std::shared_ptr<T> ObjectArg(const Args& pArgs, size_t pIndex) {
  // The argument must hold an object: a number, a text or an empty slot raises TypeMismatch
  // through the error service. Only then is it converted to the wanted class.
  const Variant& arg = ArgAt(pArgs, pIndex);
  if (!arg.IsObject()) CErrorService::Check(PlatformError::TypeMismatch);
  return arg.ToObjectAs<T>();
}

// A reference that must be there.
template <class T>
T& Required(const std::shared_ptr<T>& pObject) {
  // A null pointer raises ObjectRequired instead of being dereferenced, so a missing collaborator
  // becomes a numbered failure that the caller's handler can return.
  if (!pObject) CErrorService::Check(PlatformError::ObjectRequired);
  return *pObject;
}

}  // namespace

// Only KvError is caught, and its number goes to the debug log under the given label. Any other
// exception still leaves the body and the caller.
void CAcqModuleBase::Quietly(const char* pWhat, const std::function<void()>& pBody) {
  try {
    pBody();
  } catch (const KvError& error) {
    qCDebug(lcUi) << "acquisition module:" << pWhat << "failed with" << error.Number();
  }
}

// The object name is taken from the traits, and every member the host calls by name is registered
// here. No part of the page exists until StartUp runs.
CAcqModuleBase::CAcqModuleBase(const SAcqModuleTraits& pTraits, QWidget* pParent)
    : CAxControl(pParent), mTraits(pTraits) {
  setObjectName(mTraits.ClassName);
  DefineContract();
}

CAcqModuleBase::~CAcqModuleBase() {
  // The panel goes with the page; its extender must not call back into a
  // module that is half gone.
  if (mPanel) mPanel->SetEventHandler(nullptr);
}

// Each step runs in its own Quietly, so a failure in one does not skip the ones after it.
// CreateSurface comes first because the view switch below needs the graph and the table it makes.
void CAcqModuleBase::StartUp() {
  // Every step is tried; a module that could not make a part of its page
  // still answers its members.
  Quietly("start-up", [this] { CreateSurface(); });
  // Modules whose traits say no result graph show the table instead. The views are switched only
  // when both exist, since CreateSurface may have failed.
  mGraphShown = mTraits.ResultGraph;
  if (!mGraphShown && mGraph && mSpread) {
    mGraph->hide();
    mSpread->show();
  }
  // The method entries are set up before CreateEntries and BindMethodEntries, which run a few
  // steps below and rely on them.
  mMethodEntries.InitMethodEntries();
  // The info and set-up description exist from start-up on, so UpdateConfigDisplay can use them
  // before the host ever calls SetInstrument.
  mInstInfo = std::make_shared<CInstInfo>();
  mSetupDesc = std::make_shared<CSetupDesc>();
  Quietly("start-up", [this] { BuildIdentity(); });
  Quietly("start-up", [this] { InitResultViews(); });
  Quietly("start-up", [this] { CreateEntries(); });
  Quietly("start-up", [this] { BindMethodEntries(); });
  resize(CTwips::ToPixelsX(mTraits.DesignWidth), CTwips::ToPixelsY(mTraits.DesignHeight));
}

// Builds the four identity parameters: instrument type, name and ID as text, and last-validated as
// a date. Each has a translated caption and an empty text value; UpdateConfigDisplay later fills
// the values from the instrument info.
void CAcqModuleBase::BuildIdentity() {
  struct SItem {
    QString ID;
    int32_t DataType;
    const char* Caption;
  };
  const SItem items[] = {
      {CDataServices::InstTypeKey(), CParamDef::TypeText, "Type"},
      {CDataServices::InstNameKey(), CParamDef::TypeText, "Name"},
      {CDataServices::InstIDKey(), CParamDef::TypeText, "ID"},
      {CDataServices::LastValidatedKey(), CParamDef::TypeDate, "Last validated"},
  };
  // The set is filled locally and stored only at the end, so a failure partway leaves mIdentity as
  // it was (null at start-up).
  auto identity = std::make_shared<CParamSet>();
  for (const SItem& item : items) {
    identity->Add(CAppServices::NewParamDef(item.ID, item.DataType, CLocalizer::GetText(QLatin1String(item.Caption)),
                                            QString(), 1, QString(), QString(), QString(), true, 0, 0),
                  Variant(QString()));
  }
  mIdentity = identity;
}

// ---------------------------------------------------------------------------
// Members by name
// ---------------------------------------------------------------------------

void CAcqModuleBase::DefineContract() {
  // Members that report a status go through AnswerStatus. Members with no result run inside
  // Quietly, so their failure is only logged and the host gets an empty Variant.
  const auto method = [](const char* pName) { return QString::fromLatin1(pName); };
  DefineMethod(method("AvailPages"), [this](Args&) { return Variant(Variant::ObjectRef(AvailPages())); });
  DefineMethod(method("DisplayPage"), [this](Args& a) {
    Quietly("DisplayPage", [&] { DisplayPage(ArgAt(a, 0).ToLong(), ArgAt(a, 1).ToBool()); });
    return Variant();
  });
  DefineMethod(method("SetupModule"), [this](Args& a) {
    return AnswerStatus([&] { return SetupModule(ObjectArg<CConfig>(a, 0), ObjectArg<CRights>(a, 1)); });
  });
  DefineProperty(method("NrUsedInstruments"), [this](Args&) { return Variant(NrUsedInstruments()); });
  // With no argument, instrument index 1 is asked.
  DefineProperty(method("UsedInstType"), [this](Args& a) {
    return Variant(UsedInstType(a.empty() ? 1 : a[0].ToLong()));
  });
  DefineMethod(method("SetInstrument"), [this](Args& a) {
    return AnswerStatus([&] {
      // The second argument is read only for index 1. Other indexes pass null, so calling them
      // without an info object is no failure.
      const int32_t index = ArgAt(a, 0).ToLong();
      return SetInstrument(index, index == 1 ? ObjectArg<CInstInfo>(a, 1) : nullptr);
    });
  });
  DefineMethod(method("LocalizeControl"), [this](Args&) {
    LocalizeControl();
    return Variant();
  });
  DefineMethod(method("UpdateConfigDisplay"), [this](Args&) { return Variant(UpdateConfigDisplay()); });
  DefineMethod(method("ClearMethod"), [this](Args&) {
    ClearMethod();
    return Variant();
  });
  DefineMethod(method("LoadMethod"), [this](Args& a) {
    return AnswerStatus([&] { return LoadMethod(ObjectArg<CMethAcquis>(a, 0)); });
  });
  DefineMethod(method("UpdateMethod"), [this](Args& a) {
    return AnswerStatus([&] { return UpdateMethod(ObjectArg<CMethAcquis>(a, 0)); });
  });
  DefineMethod(method("InitMeasurement"), [this](Args& a) {
    return AnswerStatus([&] { return InitMeasurement(ObjectArg<CMethAcquis>(a, 0), ObjectArg<CAcqData>(a, 1)); });
  });
  DefineMethod(method("ExitMeasurement"), [this](Args& a) {
    return AnswerStatus([&] { return ExitMeasurement(ObjectArg<CMethAcquis>(a, 0)); });
  });
  DefineMethod(method("MeasureSample"), [this](Args& a) {
    return AnswerStatus([&] {
      return MeasureSample(ObjectArg<CMethAcquis>(a, 0), ArgAt(a, 1).ToLong(), ArgAt(a, 2).ToLong(),
                           ObjectArg<CParamSet>(a, 3));
    });
  });
  DefineMethod(method("MeasureSetup"), [this](Args& a) {
    // Only the fourth argument is read, and it defaults to 0 when fewer than four are given. The
    // base version ignores all of them and answers 0.
    int32_t setupIdx = a.size() > 3 ? a[3].ToLong() : 0;
    return Variant(MeasureSetup(0, 0, nullptr, setupIdx));
  });
  // Both are called with null method and data; the base versions answer false and 0 without
  // looking at them.
  DefineMethod(method("CorrectionRequired"), [this](Args&) { return Variant(CorrectionRequired(nullptr, nullptr)); });
  DefineMethod(method("MeasureCorrection"), [this](Args&) { return Variant(MeasureCorrection(nullptr, nullptr)); });
  DefineMethod(method("ClearAcqData"), [this](Args&) {
    ClearAcqData();
    return Variant();
  });
  DefineMethod(method("LoadAcqData"), [this](Args& a) {
    return AnswerStatus([&] { return LoadAcqData(ObjectArg<CAcqData>(a, 0)); });
  });
  DefineMethod(method("GetSelectedCurves"), [this](Args& a) {
    Quietly("GetSelectedCurves", [&] { GetSelectedCurves(ObjectArg<CKeyedList>(a, 0), ObjectArg<CKeyedList>(a, 1)); });
    return Variant();
  });
  DefineMethod(method("HandleMenuCommand"), [this](Args& a) {
    // At least two arguments are required. The command is written back into the second one, so the
    // host sees any change HandleMenuCommand made to it.
    RequireArgs(a, 2);
    const QString type = a[0].ToString();
    QString command = a[1].ToString();
    HandleMenuCommand(type, command);
    a[1] = Variant(command);
    return Variant();
  });
  DefineMethod(method("Terminate"), [this](Args&) { return Variant(Terminate()); });
  DefineMethod(method("ReleaseExtender"), [this](Args&) {
    ReleaseExtender();
    return Variant();
  });
}

// ---------------------------------------------------------------------------
// The contract
// ---------------------------------------------------------------------------

std::shared_ptr<CStringList> CAcqModuleBase::AvailPages() const {
  // Each entry is "number;translated caption;key". Page 1 is the set-up page and page 2 the online
  // page, which gives the page numbers DisplayPage receives.
  auto pages = std::make_shared<CStringList>();
  pages->Add(CConvert::FormatLong(1, QString()) + QLatin1Char(';') + CLocalizer::GetText(QStringLiteral("Setup")) +
             QStringLiteral(";Setup"));
  pages->Add(CConvert::FormatLong(2, QString()) + QLatin1Char(';') + CLocalizer::GetText(QStringLiteral("Online")) +
             QStringLiteral(";Online"));
  return pages;
}

// Rights are required on every call. The user configuration is required only when the traits read
// AutoClearResults. With AutoClearResults off, mPrefixNames turns on and CurveName prefixes item
// IDs with the data set's name. A missing object comes back as its failure number.
int32_t CAcqModuleBase::SetupModule(const std::shared_ptr<CConfig>& pUserCfg, const std::shared_ptr<CRights>& pRights) {
  try {
    mMayEditMethods = Required(pRights).HasRight(QStringLiteral("CProcess"), QStringLiteral("Create"));
    if (mTraits.ReadsAutoClearResults) {
      const CParamSetRef values = Required(pUserCfg).Values();
      mPrefixNames = !Required(values).ValueOf(QStringLiteral("AutoClearResults")).ToBool();
    }
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// The same type is answered for every index.
QString CAcqModuleBase::UsedInstType(int32_t) const { return QStringLiteral("ZOLK"); }

// Indexes other than 1 are accepted and ignored. For index 1 the info is stored as given, even
// null, and a new proxy replaces the old one on every call. A null info fails later, where
// Required(mInstInfo) is used.
int32_t CAcqModuleBase::SetInstrument(int32_t pIndex, const std::shared_ptr<CInstInfo>& pInstInfo) {
  try {
    if (pIndex != 1) return 0;
    mInstInfo = pInstInfo;
    // The old proxy goes first, so its lock is given back before the new
    // instrument object is made.
    mProxy.reset();
    mProxy = std::make_shared<CZOLKProxy>();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// The localizer's answer gates the panel: when the control's own section is not translated, the
// panel's LocalizeControl is never called.
void CAcqModuleBase::LocalizeControl() {
  // Without its section, nothing is translated, not even the panel.
  if (!CLocalizer::LocalizeControl(this, mTraits.ClassName)) return;
  Quietly("LocalizeControl", [this] { PanelCall(QStringLiteral("LocalizeControl")); });
}

// Order matters here. The description is read from the instrument first, then the panel gets the
// info, the configuration, the status and the set-up, then the identity takes the instrument's
// values, and the entry ranges come from the description. A failure returns its number and skips
// every later step.
int32_t CAcqModuleBase::UpdateConfigDisplay() {
  try {
    // Before SetInstrument(1), InstProxy has no proxy and this fails with ObjectRequired.
    CSetupDesc& desc = Required(mSetupDesc);
    // The proxy drops its own failures: an instrument that does not answer
    // leaves the description as it was.
    InstProxy().GetInstSetupDesc(desc);
    const Variant info = Variant(Variant::ObjectRef(mInstInfo));
    const Variant descRef = Variant(Variant::ObjectRef(mSetupDesc));
    PanelCall(QStringLiteral("InitConfig"), Args{info});
    PanelCall(QStringLiteral("DisplayConfig"));
    // The modules never ask the instrument here: the panel always shows it
    // ready.
    if (mTraits.StatusBeforeInitSetup) {
      PanelCall(QStringLiteral("DisplayStatus"), Args{Variant(int32_t(2))});
      PanelCall(QStringLiteral("InitSetup"), Args{descRef});
    } else {
      PanelCall(QStringLiteral("InitSetup"), Args{descRef});
      PanelCall(QStringLiteral("DisplayStatus"), Args{Variant(int32_t(2))});
    }
    // A null instrument info fails here, after the panel has already been told the configuration
    // and set-up.
    Required(mIdentity).TakeValues(Required(Required(mInstInfo).Props()));
    SetEntryRanges(desc);
    LayOut();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// Everything runs in one Quietly, so a failed step skips the rest. The method name becomes the
// translated "New" plus the module's suffix. The lamp entry takes item 1 of its range, and
// mAutoLamp is reset to true to match.
void CAcqModuleBase::ClearMethod() {
  Quietly("ClearMethod", [this] {
    mMethodName = CLocalizer::GetText(QStringLiteral("New")) + mTraits.NewMethodSuffix;
    PanelCall(QStringLiteral("Clear"));
    mAutoLamp = true;
    if (mAutoLampEntry) mAutoLampEntry->SetValue(Variant(CStringUtil::ItemAt(1, mAutoLampEntry->Range())));
    SetMethodDefaults();
    ClearAcqData();
  });
}

// The name is taken before the controls. SetOnlineResult runs last and only if MethodToControls
// did not raise.
int32_t CAcqModuleBase::LoadMethod(const std::shared_ptr<CMethAcquis>& pMethod) {
  try {
    CMethAcquis& method = Required(pMethod);
    mMethodName = method.Name();
    // A parameter that does not reach its entry does not fail the load.
    MethodToControls(method);
    SetOnlineResult(method);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// A non-zero answer from ValidateControls becomes the returned failure number, and then the
// controls are never written into the method. The online result is set only after a successful
// write.
int32_t CAcqModuleBase::UpdateMethod(const std::shared_ptr<CMethAcquis>& pMethod) {
  try {
    CMethAcquis& method = Required(pMethod);
    // Refused before the entries are judged: without the instrument's
    // set-up their ranges are unknown, and the set-up is what to mend.
    InstrumentSetup();
    CErrorService::Check(ValidateControls());
    CErrorService::Check(ControlsToMethod(method));
    SetOnlineResult(method);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// Only the method is required; the data pointer goes on to MeasureInit as given.
int32_t CAcqModuleBase::InitMeasurement(const std::shared_ptr<CMethAcquis>& pMethod,
                                        const std::shared_ptr<CAcqData>& pAcqData) {
  try {
    return MeasureInit(Required(pMethod), pAcqData);
  } catch (const KvError& error) {
    return error.Number();
  }
}

// The method must be present; MeasureExit's own status is what the host receives.
int32_t CAcqModuleBase::ExitMeasurement(const std::shared_ptr<CMethAcquis>& pMethod) {
  try {
    return MeasureExit(Required(pMethod));
  } catch (const KvError& error) {
    return error.Number();
  }
}

// The sample info is passed on unchecked; only the method must be present.
int32_t CAcqModuleBase::MeasureSample(const std::shared_ptr<CMethAcquis>& pMethod, int32_t pResType,
                                      int32_t pSampleNo, const std::shared_ptr<CParamSet>& pSampleInfo) {
  try {
    return MeasureItem(Required(pMethod), pResType, pSampleNo, pSampleInfo);
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CAcqModuleBase::MeasureSetup(int32_t, int32_t, const std::shared_ptr<CParamSet>&, int32_t&) { return 0; }

bool CAcqModuleBase::CorrectionRequired(const std::shared_ptr<CMethAcquis>&, const std::shared_ptr<CAcqData>&) {
  return false;
}

int32_t CAcqModuleBase::MeasureCorrection(const std::shared_ptr<CMethAcquis>&, const std::shared_ptr<CAcqData>&) {
  return 0;
}

// Only the views are emptied; mAcqData is kept, so Data() still answers the last data loaded.
void CAcqModuleBase::ClearAcqData() { ClearResultViews(); }

// A null pointer is stored too, and then Data() fails with ObjectRequired wherever it is used.
int32_t CAcqModuleBase::LoadAcqData(const std::shared_ptr<CAcqData>& pData) {
  try {
    // Kept before it is shown: data that cannot be shown are still the
    // module's data.
    mAcqData = pData;
    return ShowAcqData();
  } catch (const KvError& error) {
    return error.Number();
  }
}

// Data() and both lists are required before the selection is read, so a missing one adds nothing.
// Standards are offered first, then samples, each numbered from 1.
void CAcqModuleBase::GetSelectedCurves(const std::shared_ptr<CKeyedList>& pInfo,
                                       const std::shared_ptr<CKeyedList>& pCurve) {
  // Curves come only from a graph.
  if (!mTraits.ResultGraph) return;
  const CAcqData& data = Data();
  CKeyedList& info = Required(pInfo);
  CKeyedList& curves = Required(pCurve);
  // The selection is read once for all items; a missing graph fails here, before any item is
  // exported.
  const CSelectedCurves selected(mGraph, data);
  const auto exportItem = [&](const QString& pItemID, int32_t pResType, int32_t pIndex) {
    // A failing item ends for that item only; the others are still handed.
    Quietly("ExportSelectedCurve", [&] { ExportSelectedCurve(pItemID, pResType, pIndex, selected, info, curves); });
  };
  for (int32_t i = 1; i <= data.StdCount(); ++i) exportItem(data.StdID(i), CAcqData::ResStandard, i);
  for (int32_t i = 1; i <= data.SampleCount(); ++i) exportItem(data.SampleID(i), CAcqData::ResSample, i);
}

// Names are grouped under their case-folded form, and duplicates are kept. For example, a
// selection of "Std1" and "STD1" gives the key "std1" holding both names.
CAcqModuleBase::CSelectedCurves::CSelectedCurves(const KVGraph* pGraph, const CAcqData& pData) : mData(pData) {
  if (!pGraph) CErrorService::Check(PlatformError::ObjectRequired);
  const auto selection = pGraph->CurrentSelection();
  for (int32_t i = 1; i <= selection->Count(); ++i) {
    const QString name = pGraph->CurveID(selection->CurveIndex(i));
    mNames[name.toCaseFolded()].append(name);
  }
}

// Only names in the folded group are compared without case. For example, "std1" finds the group
// and matches "Std1".
bool CAcqModuleBase::CSelectedCurves::Holds(const QString& pName) const {
  // The folded form finds the names to compare; the comparison decides.
  const auto found = mNames.constFind(pName.toCaseFolded());
  if (found == mNames.constEnd()) return false;
  for (const QString& name : *found)
    if (name.compare(pName, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Standards use cache slot 0, and every other result type uses slot 1. All curves of that kind are
// read on the first call and reused for later items. The index is 1-based and checked: index 3
// with two curves read fails. X is derived from the number of Y values.
void CAcqModuleBase::CSelectedCurves::Curve(int32_t pResType, int32_t pIndex, CVector& pX, CVector& pY) const {
  const size_t kind = pResType == CAcqData::ResStandard ? 0 : 1;
  if (!mRead[kind]) {
    mData.Curves(pResType, 1, mCurves[kind]);
    mRead[kind] = true;
  }
  KvCheckIndex(pIndex, static_cast<int32_t>(mCurves[kind].size()));
  pY.SetValues(mCurves[kind][static_cast<size_t>(pIndex - 1)].Values());
  mData.CurveX(pY.Count(), pX);
}

// With prefixing, data named "Run" and item "S1" give "Run.S1"; without it, "S1". BeginItem and
// ShowOneAxisData name their curves through this too, so Holds can find them in the selection.
QString CAcqModuleBase::CurveName(const QString& pItemID) const {
  if (!mPrefixNames) return pItemID;
  return Data().Name() + QLatin1Char('.') + pItemID;
}

// An item whose name is not in the graph selection is skipped without error.
void CAcqModuleBase::ExportSelectedCurve(const QString& pItemID, int32_t pResType, int32_t pIndex,
                                         const CSelectedCurves& pSelected, CKeyedList& pInfo, CKeyedList& pCurve) {
  const CAcqData& data = Data();
  if (!pSelected.Holds(CurveName(pItemID))) return;

  // Both are made before either list takes anything.
  const CParamSetRef itemInfo = data.ItemInfo(pResType, pIndex);
  const auto curve = NewExportCurve(pItemID);
  pSelected.Curve(pResType, pIndex, *curve->X(), *curve->Y());

  // Both lists use the item's index, formatted, as the key for this item.
  const QString key = CConvert::FormatLong(pIndex, QString());
  pInfo.Add(key, Variant(Variant::ObjectRef(itemInfo)));
  pCurve.Add(key, Variant(Variant::ObjectRef(curve)));
}

// The X definition is the first sub-axis of the first scan dimension. With no scan dimension, or
// no sub-axis, the curve has no X definition.
std::shared_ptr<CParamDef> CAcqModuleBase::ExportXDef() const {
  const CAcqData& data = Data();
  if (data.ScanDimCount() < 1 || data.SubAxisCount(1) < 1) return nullptr;
  return data.AxisDef(1, 1);
}

// The Y axis is made from the method entries' first result definition; with none, the export of
// this item fails with ObjectRequired.
std::shared_ptr<CCurve> CAcqModuleBase::NewExportCurve(const QString& pID) const {
  auto curve = std::make_shared<CCurve>();
  curve->SetID(pID);
  curve->SetXDef(ExportXDef());
  const CResultDefListRef resultDefs = mMethodEntries.ResultDefs();
  if (!resultDefs || resultDefs->Count() < 1) CErrorService::Check(PlatformError::ObjectRequired);
  curve->SetYDef(CAppServices::NewAxisDef(*resultDefs->Item(1), nullptr));
  return curve;
}

// Type names are compared without case. Types other than Graph and Table are ignored. Graph
// commands are ignored in modules without a result graph. The command goes to DoCommand by
// reference and comes back to the host.
void CAcqModuleBase::HandleMenuCommand(const QString& pType, QString& pCommand) {
  if (pType.compare(QLatin1String("Graph"), Qt::CaseInsensitive) == 0) {
    if (!mTraits.ResultGraph) return;
    if (!mGraph) CErrorService::Check(PlatformError::ObjectRequired);
    mGraph->DoCommand(pCommand);
  } else if (pType.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0) {
    // Only the text before the first '=' is compared, trimmed and without case: "save = x" counts
    // as Save.
    if (!mSpread) CErrorService::Check(PlatformError::ObjectRequired);
    // The host's Save gets the save's failure, to show and record it.
    if (pCommand.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("Save"), Qt::CaseInsensitive) == 0)
      CErrorService::Check(SaveTable());
    else
      mSpread->DoCommand(pCommand);
  }
}

int32_t CAcqModuleBase::Terminate() { return 0; }

// mReleased is set before anything else. Only page controls with no CAxControl between them and
// the page are collected. For example, a spread in a plain frame on the page counts, but a control
// inside that spread does not.
void CAcqModuleBase::ReleaseExtender() {
  mReleased = true;
  QList<CAutoObject*> children;
  for (QObject* child : findChildren<QObject*>()) {
    // Only the page's own controls; a control's inner parts are its own
    // business.
    auto* control = dynamic_cast<CAxControl*>(child);
    if (!control) continue;
    QWidget* parent = control->parentWidget();
    bool nested = false;
    for (; parent && parent != this; parent = parent->parentWidget())
      if (dynamic_cast<CAxControl*>(parent)) nested = true;
    if (!nested) children << control;
  }
  // Each child's failure is caught on its own, so one child's failure does not stop the others
  // from being released.
  for (CAutoObject* child : children) {
    try {
      child->Call(QStringLiteral("ReleaseExtender"));
    } catch (const KvError& error) {
      // A control without the member has no extender to release.
      if (error.Number() != PlatformError::MemberNotFound)
        qCDebug(lcUi) << "acquisition module: ReleaseExtender of a child failed with" << error.Number();
    }
  }
  // The panel's handler is cleared and the method entries are released after the children.
  if (mPanel) mPanel->SetEventHandler(nullptr);
  mMethodEntries.ReleaseMethodEntries();
}

// ---------------------------------------------------------------------------
// For the module
// ---------------------------------------------------------------------------

CZOLKProxy& CAcqModuleBase::InstProxy() const { return Required(mProxy); }

// Fails with ObjectRequired until LoadAcqData or KeepAcqData has stored data.
CAcqData& CAcqModuleBase::Data() const { return Required(mAcqData); }

// Runs in order: reach the instrument, lock it, keep the data, stamp the identity as instrument 1,
// attach the correction, then set up with the method's values and the lamp choice. The first
// failure raises, and the steps after it do not run.
void CAcqModuleBase::BeginMeasurement(const CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pData) {
  // A server that ended since the last run is reached again, or started,
  // and its instrument brought up with this workbench's configuration.
  CZOLKProxy& proxy = InstProxy();
  CErrorService::Check(proxy.ReachInstrument(Required(mInstInfo)));
  CErrorService::Check(proxy.SetLock(true));
  KeepAcqData(pData);
  CAcqData& data = Data();
  data.SetInstInfo(1, Required(mIdentity));
  FLUtils::AttachEmCorrection(data, Required(mInstInfo));
  CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Setting up instrument...")));
  CErrorService::Check(proxy.SetupStatus(Required(pMethod.SetupValues()), mAutoLamp, Required(mSetupDesc)));
}

// Without a proxy there is nothing to end. Each step has its own Quietly, so the unlock still runs
// when turning the lamp off or the caller's step fails. The caller's step runs while the
// instrument is still locked.
void CAcqModuleBase::EndMeasurement(const std::function<void()>& pBeforeUnlock) {
  if (!mProxy) return;
  Quietly("end of the run", [this] {
    if (mAutoLamp) mProxy->SendProperty(QStringLiteral("Lamp"), QStringLiteral("Off"));
  });
  if (pBeforeUnlock) Quietly("end of the run", pBeforeUnlock);
  Quietly("end of the run", [this] { mProxy->SetLock(false); });
}

// Nothing runs while the busy guard refuses commands. The set-up comes from the panel with the
// lamp choice off.
void CAcqModuleBase::ReadOutsideRun(const std::function<void()>& pReads) {
  if (CBusyGuard::RefuseCommand()) return;
  CBusyGuard busy;
  CHourglass hourglass;
  try {
    CZOLKProxy& proxy = InstProxy();
    // A failure of the set-up or the reads is held back until the lamp has been sent off, and is
    // raised only after that.
    int32_t failure = 0;
    try {
      CErrorService::Check(proxy.SetupStatus(Required(PanelSetup()), false, Required(mSetupDesc)));
      pReads();
    } catch (const KvError& error) {
      failure = error.Number();
    }
    if (mAutoLamp) {
      const CErrorContextKeeper failed;
      proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("Off"));
    }
    // A zero here means success and raises nothing. Any failure ends at ShowError and is never
    // passed to the caller.
    CErrorService::Check(failure);
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

// The selector key is "axis ID;result ID", made from the method's first axis and first result. The
// result count is set to 1 before the graph check, so a missing graph fails after the count has
// changed.
void CAcqModuleBase::SetOnlineGraph(CMethAcquis& pMethod, const QString& pTitleKey, const QString& pKind) const {
  pMethod.SetOnlineResultCount(1);
  std::shared_ptr<CResultSelector> selector;
  CDataServices::NewResultSelector(QString(), QStringLiteral("Acq"), pKind,
                                   Required(pMethod.AxisDef(1, 1)).ID() + QLatin1Char(';') + Required(pMethod.ResultDef(1)).ID(),
                                   selector);
  if (!mGraph) CErrorService::Check(PlatformError::ObjectRequired);
  pMethod.SetOnlineResult(1, CDataServices::NewOnlineGraph(CLocalizer::GetText(pTitleKey), selector,
                                                           Variant(Variant::ObjectRef(mGraph->Axes())), QString()));
}

void CAcqModuleBase::RaiseNewDataAvail() { RaiseEvent(QStringLiteral("NewDataAvail")); }

void CAcqModuleBase::RaisePointsStored() { RaiseEvent(QStringLiteral("PointsStored")); }

// Stores the graph's second axis (minimum, maximum, auto-maximum) as accessory values of the
// method; TakeGraphYAxis reads them back.
void CAcqModuleBase::StoreGraphYAxis(CMethAcquis& pMethod) const {
  if (!mGraph) CErrorService::Check(PlatformError::ObjectRequired);
  pMethod.SetAccValueOf(QStringLiteral("YAxisMin"), CParamDef::TypeNumber, Variant(mGraph->AxisMin(2)));
  pMethod.SetAccValueOf(QStringLiteral("YAxisMax"), CParamDef::TypeNumber, Variant(mGraph->AxisMax(2)));
  pMethod.SetAccValueOf(QStringLiteral("YAutoMax"), CParamDef::TypeBoolean, Variant(mGraph->AutoMax(2)));
}

// Each value defaults to the graph's current one, so a method without them leaves the axis as it
// is.
void CAcqModuleBase::TakeGraphYAxis(const CMethAcquis& pMethod) {
  if (!mGraph) CErrorService::Check(PlatformError::ObjectRequired);
  KVGraph& graph = *mGraph;
  graph.SetAxisMin(2, pMethod.AccValueOf(QStringLiteral("YAxisMin"), Variant(graph.AxisMin(2))).ToDouble());
  graph.SetAxisMax(2, pMethod.AccValueOf(QStringLiteral("YAxisMax"), Variant(graph.AxisMax(2))).ToDouble());
  graph.SetAutoMax(2, pMethod.AccValueOf(QStringLiteral("YAutoMax"), Variant(graph.AutoMax(2))).ToBool());
}

// A missing AutoLamp parameter counts as "Off". Only "On", in any case, gives true.
bool CAcqModuleBase::MethodAutoLamp(const CMethAcquis& pMethod) {
  return pMethod.ParamValueOf(QStringLiteral("AutoLamp"), Variant(QStringLiteral("Off")))
             .ToString()
             .compare(QLatin1String("On"), Qt::CaseInsensitive) == 0;
}

// The method gets exactly one set-up, taken from the identity by Clone, and the name now shown by
// the module.
void CAcqModuleBase::StampMethod(CMethAcquis& pMethod, const QString& pType, const QString& pModuleTag) const {
  pMethod.SetMethodType(pType);
  pMethod.SetSetupCount(1);
  pMethod.SetSetup(1, Required(mIdentity).Clone());
  pMethod.SetName(mMethodName);
  pMethod.SetModuleTag(pModuleTag);
}

// The column ID is "IntS" for samples and "IntR" for any other type, followed by the formatted
// item number.
std::shared_ptr<CParamDef> CAcqModuleBase::ItemColumnDef(int32_t pResType, int32_t pItemNo, const QString& pCaption) {
  const QString id = (pResType == CAcqData::ResSample ? QStringLiteral("IntS") : QStringLiteral("IntR")) +
                     CConvert::FormatLong(pItemNo);
  return CAppServices::NewParamDef(id, CParamDef::TypeNumber, pCaption, QString(), 1, QString(), QString(), QString(),
                                   true, 0, 0);
}

int CAcqModuleBase::AddItemColumn(int32_t pResType, int32_t pItemNo, const QString& pCaption, int pWidth) {
  return Spread()->AddColumn(ItemColumnDef(pResType, pItemNo, pCaption), pWidth);
}

// The name comes from the sample's ID through CurveName. The proxy gets the sample's concentration
// data before the column and the curve are added. The returned views tie the table column and the
// graph curve to this item for ShowItemPoints.
CAcqModuleBase::SItemViews CAcqModuleBase::BeginItem(int32_t pResType, int32_t pItemNo, const CParamSet& pSampleInfo,
                                                     int pColumnWidth) {
  SItemViews views;
  views.Name = CurveName(pSampleInfo.ValueOf(CDataServices::SampleIDKey()).ToString());
  CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Measure sample:")) + QLatin1Char(' ') + views.Name);
  InstProxy().SetSimConc(pResType, pSampleInfo);
  views.Column = AddItemColumn(pResType, pItemNo,
                               CLocalizer::GetText(QStringLiteral("Intensity"), QStringLiteral("Int")) +
                                   QLatin1Char('(') + views.Name + QLatin1Char(')'),
                               pColumnWidth);
  views.Curve = Graph()->AddCurve(views.Name);
  return views;
}

// Rows are 1-based; only rows from pFrom on are written, so a caller can pass just the new points.
// The graph curve gets the whole vectors each time.
void CAcqModuleBase::ShowItemPoints(const SItemViews& pViews, const CVector& pGrid, const CVector& pValues,
                                    int32_t pFrom) {
  for (int32_t i = pFrom; i <= pValues.Count(); ++i) Spread()->SetCell(pViews.Column, i, Variant(pValues.Item(i)));
  Graph()->SetCurveData(pViews.Curve, pGrid, pValues);
}

// The graph stops drawing and the table gets one row per point of axis 1. Column 1 gets the axis
// values. Standards come first, then samples.
int32_t CAcqModuleBase::ShowOneAxisData(int pColumnWidth) {
  KVGraph& graph = *Graph();
  KVSpread& table = *Spread();
  // The items' columns go into the table together once their curves are
  // drawn, their cells told to the view as one change: a table of
  // thousands of items would otherwise lay its header out again for every
  // column and draw every cell on its own.
  std::vector<std::shared_ptr<CParamDef>> columns;
  std::vector<CVector> values;
  // The pending lists are emptied before use, so the call again in the error handler adds nothing
  // twice. Rows are capped at the table's: with 100 rows, a curve of 120 values fills 100 cells.
  const auto addColumns = [&] {
    const auto defs = std::exchange(columns, {});
    const auto cells = std::exchange(values, {});
    const KVSpreadModel::CBatch batch(table.Model());
    const int first = table.AddColumns(defs, pColumnWidth);
    for (size_t c = 0; c < cells.size(); ++c) {
      const int32_t rows = std::min(table.NrRows(), cells[c].Count());
      for (int32_t r = 1; r <= rows; ++r) table.SetCell(first + static_cast<int>(c), r, Variant(cells[c].Item(r)));
    }
  };
  try {
    ClearResultViews();
    graph.SetRedraw(false);
    const CAcqData& data = Data();
    const int32_t points = data.PointCount(1);
    table.SetNrRows(points);
    {
      const KVSpreadModel::CBatch batch(table.Model());
      for (int32_t r = 1; r <= points; ++r) table.SetCell(1, r, Variant(data.AxisValue(1, 1, r)));
    }
    CVector x;
    for (const int32_t resType : {int32_t(CAcqData::ResStandard), int32_t(CAcqData::ResSample)}) {
      std::vector<CVector> y;
      data.Curves(resType, 1, y);
      for (int32_t s = 1; s <= static_cast<int32_t>(y.size()); ++s) {
        // Named through CurveName, as GetSelectedCurves expects.
        const QString name = CurveName(resType == CAcqData::ResStandard ? data.StdID(s) : data.SampleID(s));
        // Curves over an axis share their X.
        if (x.Count() != y[s - 1].Count()) data.CurveX(y[s - 1].Count(), x);
        graph.SetCurveData(graph.AddCurve(name), x, y[s - 1]);
        columns.push_back(ItemColumnDef(
            resType, s, CLocalizer::GetText(QStringLiteral("Int")) + QLatin1Char('(') + name + QLatin1Char(')')));
        // The values are moved only after the graph has its curve and X has been read from their
        // count.
        values.push_back(std::move(y[s - 1]));
      }
    }
    addColumns();
    graph.SetRedraw(true);
    return 0;
  } catch (const KvError& error) {
    // What was shown so far stays, and the graph draws again.
    Quietly("ShowOneAxisData", addColumns);
    graph.SetRedraw(true);
    return error.Number();
  }
}
