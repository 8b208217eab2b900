// The 3D-scan module: its page entries, the coupling of the two scan types
// and the two-axis method. The map views are in Scan3DMap.cpp, the
// measurement in Scan3DMeasure.cpp.
#include "UCScan3D.h"

#include <cmath>
#include <utility>
#include <QFrame>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMathUtil.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "modules/acquisition/FLUtils.h"
#include "modules/acquisition/OneDimResultView.h"

// The program ID under which the host addresses this module.
const QString UCScan3D::kProgID = QStringLiteral("ZOLKScan3D.UCScan3D");

namespace {

// The traits handed to CAcqModuleBase. Auto-clear results are not read, and the table does not
// follow the graph's row when the page turns to it. The traits also set the class name, the suffix
// of new method names and the design size.
SAcqModuleTraits Scan3DTraits() {
  SAcqModuleTraits traits;
  traits.ClassName = QStringLiteral("UCScan3D");
  traits.NewMethodSuffix = QStringLiteral(" 3DScan");
  traits.ReadsAutoClearResults = false;
  traits.SyncRowOnTableSwitch = false;
  traits.DesignWidth = 12345;
  traits.DesignHeight = 10680;
  return traits;
}

// Scan types are stored as the index of the chosen item in this list and compared with Excitation
// and Emission. The order here must therefore agree with those values.
const char* const kScanTypeList = "{Excitation;Emission}";

// Names ending in "(n)" become element n of a control array when CreateEntries builds the entries.
// Start, End and scan type thus exist once per axis, while Speed and Step exist once for the page.
const SEntryDesign kScan3DEntries[] = {
    {"KVEScanType(1)", 150, 90, 2565, "Scan X-Axis", "", kScanTypeList, KVEntry::TypeText, KVEntry::CtrlChoiceList, "", 1200},
    {"KVEWLStart(1)", 3120, 90, 1785, "Start", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "", 1100},
    {"KVEWLEnd(1)", 5430, 90, 1665, "End", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "", 1000},
    {"KVEWLSpeed", 7620, 90, 2325, "Speed", "nm/min", "", KVEntry::TypeNumber, KVEntry::CtrlField, "", 1550},
    {"KVEScanType(2)", 150, 480, 2565, "Scan Y-Axis", "", kScanTypeList, KVEntry::TypeText, KVEntry::CtrlChoiceList, "", 1200},
    {"KVEWLStart(2)", 3120, 480, 1785, "Start", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "", 1100},
    {"KVEWLEnd(2)", 5430, 480, 1665, "End", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "", 1000},
    {"KVEWLStep", 7620, 510, 2325, "Step", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "", 1550},
    {"KVEExSlit", 150, 960, 2205, "Ex. Slit", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "0.0", 1200, 315},
    {"KVEGain", 3120, 930, 2070, "Gain", "", "{Medium;Low;High;Custom}", KVEntry::TypeText, KVEntry::CtrlChoiceList, "",
     1100},
    {"KVEEmSlit", 150, 1350, 2220, "Em. Slit", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "0.0", 1200, 315},
    {"KVEAutoLamp", 3120, 1320, 2070, "Auto Lamp", "", "{On;Off}", KVEntry::TypeText, KVEntry::CtrlChoiceList, "", 1100},
};

// Method entries in their order: entry, parameter, caption key.
const char* const kScan3DBindings[][3] = {
    {"KVEScanType(1)", "ScanType1", "Scan Type"}, {"KVEWLStart(1)", "WLStart1", "Scan Start"},
    {"KVEWLEnd(1)", "WLEnd1", "Scan End"},        {"KVEScanType(2)", "ScanType2", "Scan Type"},
    {"KVEWLStart(2)", "WLStart2", "Scan Start"},  {"KVEWLEnd(2)", "WLEnd2", "Scan End"},
    {"KVEWLSpeed", "WLSpeed1", "Scan Speed"},     {"KVEWLStep", "WLStep2", "Scan Step"},
    {"KVEAutoLamp", "AutoLamp", "AutoLampOff"},
};

// For example, ("KVEWLEnd", 2) gives "KVEWLEnd(2)", the form that EntryOf and SplitArrayName take
// apart again.
QString AxisEntryName(const char* pBase, int32_t pAxis) {
  return QLatin1String(pBase) + QLatin1Char('(') + QString::number(pAxis) + QLatin1Char(')');
}

// "KVEWLStart(1)" names element 1 of the control array KVEWLStart: the
// base name and the index, or the whole name and -1 for a single control.
std::pair<QString, int> SplitArrayName(const QString& pName) {
  // Example: "KVEWLStart(12)" has '(' at 10 and size 14. mid(11, 14 − 10 − 2) gives "12", so the
  // result is {"KVEWLStart", 12}. A name without both brackets keeps index −1.
  const int open = pName.indexOf(QLatin1Char('('));
  if (open < 0 || !pName.endsWith(QLatin1Char(')'))) return {pName, -1};
  return {pName.left(open), pName.mid(open + 1, pName.size() - open - 2).toInt()};
}

}  // namespace

UCScan3D::UCScan3D(QWidget* pParent) : CAcqModuleBase(Scan3DTraits(), pParent) {}

KVEntry* UCScan3D::ScanTypeEntry(int32_t pAxis) const { return EntryOf(AxisEntryName("KVEScanType", pAxis)); }
KVEntry* UCScan3D::StartEntry(int32_t pAxis) const { return EntryOf(AxisEntryName("KVEWLStart", pAxis)); }
KVEntry* UCScan3D::EndEntry(int32_t pAxis) const { return EntryOf(AxisEntryName("KVEWLEnd", pAxis)); }

// Single controls come from the base class by name. An element of an array is searched for among
// the setup panel's direct children with the base name, matching on the index the localizer reads.
// The result is nullptr without a panel or a match, and callers such as LayOutMapTable check it.
KVEntry* UCScan3D::EntryOf(const QString& pName) const {
  const auto [base, index] = SplitArrayName(pName);
  if (index < 0) return Entry(pName);
  if (!PnlSetup()) return nullptr;
  for (KVEntry* entry : PnlSetup()->findChildren<KVEntry*>(base, Qt::FindDirectChildrenOnly))
    if (CLocalizer::ControlIndex(entry) == QString::number(index)) return entry;
  return nullptr;
}

double UCScan3D::EntryNumber(const QString& pName) const { return EntryNumberOf(EntryOf(pName)); }

// GridCount is given the signed span, and the direction is added afterwards. For example, start
// 600, end 400 and step 10 step downwards, giving 600, 590, … for as many points as GridCount
// yields.
std::vector<double> UCScan3D::AxisGrid(double pStart, double pEnd, double pStep) {
  const int32_t count = OneDimResultView::GridCount(pEnd - pStart, pStep);
  // An axis whose start lies above its end runs downwards: its points stay
  // between the two wavelengths the user named.
  const double step = pEnd < pStart ? -pStep : pStep;
  std::vector<double> points(count);
  for (int32_t k = 0; k < count; ++k) points[k] = pStart + step * k;
  return points;
}

// The x axis always uses the fixed kXStep. Only the y axis takes its step from the Step entry.
std::vector<double> UCScan3D::EntryGrid(int32_t pAxis) const {
  const double step = pAxis == 1 ? kXStep : EntryNumber(QStringLiteral("KVEWLStep"));
  return AxisGrid(EntryNumber(AxisEntryName("KVEWLStart", pAxis)), EntryNumber(AxisEntryName("KVEWLEnd", pAxis)), step);
}

// The measurement names each curve this way, and ExportSelectedCurve matches selected curves by
// the same name. Both must therefore format y identically, giving the item ID followed by the y
// value in brackets.
QString UCScan3D::MapCurveName(const QString& pItemID, double pY) {
  return pItemID + QLatin1Char('(') + CConvert::FormatDouble(pY, QString(), CConvert::kDisplayForm) + QLatin1Char(')');
}

// ---------------------------------------------------------------------------
// The page's own entries
// ---------------------------------------------------------------------------

void UCScan3D::CreateEntries() {
  // The 3D scan's page as designed: a higher setup panel, the details
  // below it.
  Place(PgSetup(), 0, 0, 10665, 8385);
  Place(PnlResult(), -30, -30, 10365, 4245);
  Place(Spread(), 0, 0, 10260, 1935);
  Place(Graph(), 0, 0, 10305, 3855);
  Place(PnlSetup(), -30, 4260, 10350, 1800);
  Place(PnlInst(), -30, 6090, 10365, 3585);
  Place(ShowDetailsButton(), 8130, 6570, 1845, 345);
  Place(HideDetailsButton(), 8130, 6210, 1845, 345);
  // The panel control may be absent, and it is placed only when present.
  if (PanelControl()) Place(PanelControl(), 30, 30, 10215, 3435);
  // Only one curve can be selected at a time.
  Graph()->SetSelectionMode(KVGraph::Selection::Single);
  Graph()->SetLegendPosition(1);

  for (const SEntryDesign& design : kScan3DEntries) {
    KVEntry* entry = AddEntry(design);
    // The elements of a control array share their name and are told apart
    // by their index, as the language table addresses them.
    const auto [base, index] = SplitArrayName(entry->objectName());
    if (index < 0) continue;
    // For example, "KVEWLStart(1)" becomes an entry named "KVEWLStart" whose index property is 1.
    // This is the pair that EntryOf matches through ControlIndex.
    entry->setObjectName(base);
    entry->setProperty(CLocalizer::kIndexProperty, index);
  }
  SetMirrorEntry(QStringLiteral("ExSlit"), Entry(QStringLiteral("KVEExSlit")));
  SetMirrorEntry(QStringLiteral("EmSlit"), Entry(QStringLiteral("KVEEmSlit")));
  SetGainEntry(Entry(QStringLiteral("KVEGain")));
  SetAutoLampEntry(Entry(QStringLiteral("KVEAutoLamp")));

  // These connections come after the renaming, since the per-axis accessors find the elements only
  // by base name and index.
  for (int32_t axis = 1; axis <= 2; ++axis) {
    connect(ScanTypeEntry(axis), &KVEntry::ItemChosen, this, [this, axis] { ScanTypeChanged(axis); });
    connect(StartEntry(axis), &KVEntry::ValueChangedByUser, this, [this, axis] { StartChanged(axis); });
    connect(EndEntry(axis), &KVEntry::ValueChangedByUser, this, [this, axis] { EndChanged(axis); });
  }
}

// The start entry takes the panel's current setup value under the key of the wavelength this axis
// scans. Without a panel setup, the call fails with ObjectRequired.
void UCScan3D::TakePanelStartWL(int32_t pAxis) {
  const std::shared_ptr<CParamSet> setup = PanelSetup();
  if (!setup) CErrorService::Check(PlatformError::ObjectRequired);
  StartEntry(pAxis)->SetValue(setup->ValueOf(FLUtils::ScannedKey(ScanTypes(pAxis))));
}

// Both Start and End of the axis take the range of the setup description's item for the scanned
// wavelength. Without a description or such an item, the ranges stay as they are.
void UCScan3D::TakeAxisRange(int32_t pAxis) {
  const std::shared_ptr<CSetupDesc> desc = SetupDesc();
  const int32_t index = desc ? desc->IndexOf(FLUtils::ScannedKey(ScanTypes(pAxis))) : -1;
  if (index < 1) return;
  const QString range = desc->Item(index)->Range();
  StartEntry(pAxis)->SetRange(range);
  EndEntry(pAxis)->SetRange(range);
}

// The chosen item's index becomes the axis' scan type, and the axis then takes the range and panel
// start of that wavelength. A change of x forces y to the other type. For example, x set to
// Excitation makes y Emission, with y's entry, range and start following.
void UCScan3D::ScanTypeChanged(int32_t pAxis) {
  ReactToEdit([this, pAxis] {
    KVEntry* entry = ScanTypeEntry(pAxis);
    mScanTypes.at(pAxis - 1) = CStringUtil::IndexOfItem(entry->Value().ToString(), entry->Range());
    TakeAxisRange(pAxis);
    TakePanelStartWL(pAxis);
    // The y type is the user's free choice; only the x type moves y.
    if (pAxis != 1) return;
    ClearResultGraph();
    mScanTypes[1] = ScanTypes(1) == Excitation ? Emission : Excitation;
    KVEntry* yEntry = ScanTypeEntry(2);
    yEntry->SetValue(Variant(CStringUtil::ItemAt(ScanTypes(2), yEntry->Range())));
    TakeAxisRange(2);
    // As with the return to the start in MeasureExit, this step runs through Quietly instead of
    // failing the whole reaction.
    Quietly("y start from the panel", [this] { TakePanelStartWL(2); });
  });
}

// The panel shows the new start under the scanned key, and only the x start moves the graph's x
// minimum.
void UCScan3D::StartChanged(int32_t pAxis) {
  ReactToEdit([this, pAxis] {
    const Variant value = StartEntry(pAxis)->Value();
    PanelCall(QStringLiteral("DisplaySingleSetup"), Args{Variant(FLUtils::ScannedKey(ScanTypes(pAxis))), value});
    if (pAxis == 1) Graph()->SetAxisMin(1, EntryNumberOf(StartEntry(1)));
  });
}

// Only the x End moves the graph. A y End edit has no handler effect here.
void UCScan3D::EndChanged(int32_t pAxis) {
  if (pAxis != 1) return;
  ReactToEdit([this] { Graph()->SetAxisMax(1, EntryNumberOf(EndEntry(1))); });
}

// ---------------------------------------------------------------------------
// The method
// ---------------------------------------------------------------------------

void UCScan3D::BindMethodEntries() {
  CMethodEntries& entries = MethodEntries();
  // Entries bind in table order. WLSpeed1 goes to KVEWLSpeed and WLStep2 to KVEWLStep, so the
  // speed's ID names axis 1 and the step's names axis 2. For example, "Scan Start" for WLStart2
  // gets the caption of "Scan Start" followed directly by "2".
  for (const auto& binding : kScan3DBindings) {
    const QString id = QLatin1String(binding[1]);
    // The axis digit of the ID follows the localised caption without a
    // blank; Auto Lamp has none.
    const QChar last = id.back();
    const QString caption =
        CLocalizer::GetText(QLatin1String(binding[2]), QString()) + (last.isDigit() ? QString(last) : QString());
    entries.BindEntry(EntryOf(QLatin1String(binding[0])), id, caption);
  }
  // One number result, "Int" in unit "#", is defined for every map point.
  entries.AddResultDef(CAppServices::NewResultDef(QStringLiteral("Int"), CParamDef::TypeNumber,
                                                  CLocalizer::GetText(QStringLiteral("Int")), QStringLiteral("#"), QString()),
                       QString(), 1);
}

void UCScan3D::SetMethodDefaults() {
  const auto set = [this](const QString& pName, const Variant& pValue) { Entry(pName)->SetValue(pValue); };
  // The scan types are set before the entries so that TakeAxisRange already sees the new types.
  // Both axes default to 400–600 nm, with speed 1200 and step 10.
  mScanTypes = {Emission, Excitation};
  for (int32_t axis = 1; axis <= 2; ++axis) {
    KVEntry* type = ScanTypeEntry(axis);
    type->SetValue(Variant(CStringUtil::ItemAt(ScanTypes(axis), type->Range())));
    TakeAxisRange(axis);
    StartEntry(axis)->SetValue(Variant(int32_t(400)));
    EndEntry(axis)->SetValue(Variant(int32_t(600)));
  }
  set(QStringLiteral("KVEWLSpeed"), Variant(int32_t(1200)));
  set(QStringLiteral("KVEWLStep"), Variant(int32_t(10)));
}

// The base sets the common ranges first. Speed and Step then get fixed ranges, and each axis'
// Start and End get the range of the wavelength it scans, overriding what the base gave them.
void UCScan3D::SetEntryRanges(const CSetupDesc& pDesc) {
  // The slits take the description's ranges, Start and End those of the
  // monochromators their axes scan: a map reaches no further than the
  // instrument does.
  CAcqModuleBase::SetEntryRanges(pDesc);
  Entry(QStringLiteral("KVEWLSpeed"))->SetRange(QStringLiteral("[10;1500]"));
  Entry(QStringLiteral("KVEWLStep"))->SetRange(QStringLiteral("[1;20]"));
  for (int32_t axis = 1; axis <= 2; ++axis) TakeAxisRange(axis);
}

// The choice lists (scan types, gain, auto lamp) are not in this list. A failing entry reports its
// error number instead of throwing.
int32_t UCScan3D::ValidateControls() {
  try {
    std::vector<KVEntry*> entries;
    for (const char* name : {"KVEExSlit", "KVEEmSlit", "KVEWLStart(1)", "KVEWLEnd(1)", "KVEWLSpeed", "KVEWLStart(2)",
                             "KVEWLEnd(2)", "KVEWLStep"})
      entries.push_back(EntryOf(QLatin1String(name)));
    CheckEntries(entries);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// Start and End carry the same captions on both axes. A refused one is therefore named with its
// axis' scan-type caption in front, for example "Scan Y-Axis: Start".
QString UCScan3D::RefusedEntryName(const KVEntry& pEntry) const {
  for (int32_t axis = 1; axis <= 2; ++axis) {
    const KVEntry* type = ScanTypeEntry(axis);
    if (type && (&pEntry == StartEntry(axis) || &pEntry == EndEntry(axis)))
      return type->Caption() + QStringLiteral(": ") + pEntry.Caption();
  }
  return CAcqModuleBase::RefusedEntryName(pEntry);
}

// The method is filled in this order: the bound entries, the graph's y axis, the instrument setup,
// and then two axes. Each axis has one sub-axis, the wavelength definition of its scan type and
// its grid as 1-based point values. A KvError from any step is returned as its number.
int32_t UCScan3D::ControlsToMethod(CMethAcquis& pMethod) {
  try {
    MethodEntries().EntriesToMethod(pMethod);
    StoreGraphYAxis(pMethod);
    FLUtils::StoreSetupInMethod(pMethod, *InstrumentSetup());
    pMethod.SetAxisCount(2);
    for (int32_t axis = 1; axis <= 2; ++axis) {
      // A step of 0 (Copy Method does not validate) fails here, before the
      // axis takes a grid of no points.
      const std::vector<double> points = EntryGrid(axis);
      pMethod.SetSubAxisCount(axis, 1);
      pMethod.SetAxisDef(axis, 1, FLUtils::WavelengthAxisDef(ScanTypes(axis)));
      pMethod.SetPointCount(axis, static_cast<int32_t>(points.size()));
      for (size_t k = 0; k < points.size(); ++k) pMethod.SetPointValue(axis, 1, static_cast<int32_t>(k) + 1, points[k]);
    }
    StampMethod(pMethod, QStringLiteral("Scan3D"), QStringLiteral("ZOLKScan3D:1.00.00"));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// The panel shows the method's setup before the entries take their values. The scan types are then
// read back from the entries' texts so that the range, map table and graph below use the method's
// types.
int32_t UCScan3D::MethodToControls(const CMethAcquis& pMethod) {
  try {
    PanelCall(QStringLiteral("DisplaySetup"), Args{Variant(Variant::ObjectRef(pMethod.SetupValues()))});
    // A parameter that does not fit its entry leaves that entry alone.
    MethodEntries().MethodToEntries(pMethod);
    TakeAutoLampFromMethod(pMethod);
    for (int32_t axis = 1; axis <= 2; ++axis) {
      KVEntry* type = ScanTypeEntry(axis);
      mScanTypes.at(axis - 1) = CStringUtil::IndexOfItem(type->Value().ToString(), type->Range());
      TakeAxisRange(axis);
    }
    // The map table is laid out from the entries just taken, and the graph is reset to the x
    // scan's axis.
    LayOutMapTable();
    ClearResultGraph();
    TakeGraphYAxis(pMethod);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// Only sample results feed the online graph.
void UCScan3D::SetOnlineResult(CMethAcquis& pMethod) {
  // Maps of standards are not what the online graph shows.
  SetOnlineGraph(pMethod, QStringLiteral("Online Result"), QStringLiteral("Sample"));
}
