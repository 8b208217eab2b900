// The wavelength-scan module: its page entries, its method and the handlers
// of the scan type, range and fixed-value entries. The result views are in
// WLScanResults.cpp, the measurement in WLScanMeasure.cpp.
#include "UCWLScan.h"

#include <mutex>
#include <QFrame>

#include "instrument/CZOLKProxy.h"
#include "kvbase/CAppServices.h"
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

// This is the ProgID under which this module class is registered.
const QString UCWLScan::kProgID = QStringLiteral("ZOLKWLScan.UCWLScan");

namespace {

// These are the frame settings passed to CAcqModuleBase when the module is constructed.
SAcqModuleTraits WLScanTraits() {
  SAcqModuleTraits traits;
  traits.ClassName = QStringLiteral("UCWLScan");
  traits.NewMethodSuffix = QStringLiteral(" Scan");
  traits.StatusBeforeInitSetup = true;
  traits.DesignWidth = 10575;
  traits.DesignHeight = 8955;
  return traits;
}

// These short aliases keep each row of the entry table below on one line.
constexpr int kList = KVEntry::CtrlChoiceList;
constexpr int kText = KVEntry::TypeText;
constexpr int kNumber = KVEntry::TypeNumber;
constexpr int kField = KVEntry::CtrlField;

// The four fixed-value entries (dE, Ex. WL, Em. WL and dWL) share one place, so only one can show
// at a time. The position of an item in the Scan type list (1 to 4) is the index used throughout
// this file.
const SEntryDesign kWLScanEntries[] = {
    {"KVEScanType", 150, 90, 2580, "Scan type", "", "{Excitation;Emission;SynchWL;SynchEnergy}", kText, kList, "", 1250, 330},
    {"KVEWLStart", 2970, 90, 2550, "Start", "nm", "", kNumber, kField, "0", 1550, 315},
    {"KVEWLEnd", 5910, 90, 2100, "End", "nm", "", kNumber, kField, "0", 1100, 315},
    {"KVEDeltaE", 150, 450, 2205, "dE", "cm-1", "", kNumber, kField, "0", 1250, 315},
    {"KVEExWl", 150, 450, 2205, "Ex. WL", "nm", "", kNumber, kField, "0", 1250, 330},
    {"KVEEmWl", 150, 450, 2205, "Em. WL", "nm", "", kNumber, kField, "0", 1250, 300},
    {"KVEDeltaL", 150, 450, 2205, "dWL", "nm", "", kNumber, kField, "0", 1250, 300},
    {"KVEWLSpeed", 2985, 450, 2550, "Speed", "nm/min", "[10;1500]", kNumber, kField, "0", 1550, 315},
    {"KVEGain", 5910, 450, 2100, "Gain", "", "{Medium;Low;High;Custom}", kText, kList, "", 1100, 330},
    {"KVEExSlit", 150, 810, 2205, "Ex. Slit", "nm", "", kNumber, kField, "0.0", 1250, 315},
    {"KVEEmSlit", 2985, 810, 2550, "Em. Slit", "nm", "", kNumber, kField, "0.0", 1550, 315},
    {"KVEAutoLamp", 5910, 810, 2100, "Auto Lamp", "", "{On;Off}", kText, kList, "", 1100, 330},
};

// The entries that show a setup key of the instrument panel, in the order
// their ranges are taken from the setup description.
const std::pair<const char*, const char*> kWLScanMirrors[] = {
    {"ExSlit", "KVEExSlit"}, {"EmSlit", "KVEEmSlit"}, {"ExWl", "KVEExWl"}, {"EmWl", "KVEEmWl"}};

// Method entries: entry, parameter, caption key.
const char* const kWLScanBindings[][3] = {
    {"KVEScanType", "ScanType", "Scan Type"}, {"KVEWLStart", "WLStart", "Scan Start"},
    {"KVEWLEnd", "WLEnd", "Scan End"},        {"KVEWLSpeed", "WLSpeed", "Scan Speed"},
    {"KVEAutoLamp", "AutoLamp", "AutoLampOff"},
};

// The fixed entry of each scan-type position, 1 to 4.
const char* const kFixedEntries[] = {"KVEEmWl", "KVEExWl", "KVEDeltaL", "KVEDeltaE"};

// These constants match the positions of Emission, SynchWL and SynchEnergy in the Scan type choice
// list. Position 1, Excitation, is used only as a literal case.
constexpr int32_t kEmissionScan = 2;
constexpr int32_t kSynchWLScan = 3;
constexpr int32_t kSynchEnergyScan = 4;

// This repeats the range given to KVEWLSpeed in its design. It is applied again after the setup
// description sets the other ranges.
const char* const kSpeedRange = "[10;1500]";

}  // namespace

// The constructor calls ScanRangeError so the scan-range error is registered before any validation
// can raise it.
UCWLScan::UCWLScan(QWidget* pParent) : CAcqModuleBase(WLScanTraits(), pParent) { ScanRangeError(); }

// The static once_flag runs the registration a single time across all instances and threads. Every
// call after that only turns the stored handle into an error number.
int32_t UCWLScan::ScanRangeError() {
  static int32_t handle = 0;
  static std::once_flag once;
  std::call_once(once, [] {
    CZOLKProxy::RegisterMessages();
    CErrorService::RegisterError(QStringLiteral("AcqModule"), QStringLiteral("ScanRange"),
                                 QStringLiteral("Scan start wl >= scan end wl"), 0, handle);
  });
  return CErrorService::ErrNumber(handle);
}

// The scan type is 1-based. Any index outside 1 to 4 gives no fixed entry, and callers treat that
// as "no fixed value".
KVEntry* UCWLScan::FixedEntry(int32_t pScanType) const {
  if (pScanType < 1 || pScanType > int32_t(std::size(kFixedEntries))) return nullptr;
  return Entry(QLatin1String(kFixedEntries[pScanType - 1]));
}

// Returns the named entry's value as a number, converted by EntryNumberOf.
double UCWLScan::EntryNumber(const char* pName) const { return EntryNumberOf(Entry(QLatin1String(pName))); }

// The point count depends only on the span End − Start and kScanStep. ControlsToMethod uses the
// same count for the method's points.
int32_t UCWLScan::ScanGridCount() const {
  return OneDimResultView::GridCount(EntryNumber("KVEWLEnd") - EntryNumber("KVEWLStart"), kScanStep);
}

// ---------------------------------------------------------------------------
// The page's own entries
// ---------------------------------------------------------------------------

void UCWLScan::CreateEntries() {
  // The scan's page is smaller than the frame's: its own design places.
  Place(PgSetup(), 0, 0, 10455, 8835);
  // These coordinates are design units of this page, placed after the frame's own layout so they
  // replace it.
  Place(PnlResult(), -30, -30, 10395, 3945);
  Place(Spread(), 0, 0, 10260, 1935);
  Place(Graph(), 0, 0, 10275, 3855);
  Place(PnlSetup(), -30, 3960, 10395, 1260);
  Place(PnlInst(), -30, 5220, 10395, 3585);
  if (PanelControl()) Place(PanelControl(), 30, 30, 10215, 3435);
  Place(ShowDetailsButton(), 8310, 5730, 1845, 345);
  Place(HideDetailsButton(), 8310, 5370, 1845, 345);
  // Several rows can be selected at once in the table.
  Spread()->SetSelectionMode(KVSpread::Selection::MultipleRows);

  for (const SEntryDesign& design : kWLScanEntries) AddEntry(design);
  // Each listed setup key of the instrument panel is shown in its own entry, in the order the
  // table gives.
  for (const auto& [key, entry] : kWLScanMirrors) SetMirrorEntry(QLatin1String(key), Entry(QLatin1String(entry)));
  SetGainEntry(Entry(QStringLiteral("KVEGain")));
  SetAutoLampEntry(Entry(QStringLiteral("KVEAutoLamp")));
  // This leaves KVEEmWl (the fixed entry of position 1) showing until a scan type is applied.
  for (const char* name : {"KVEDeltaE", "KVEExWl", "KVEDeltaL"}) Entry(QLatin1String(name))->hide();

  // Only user edits are connected, so values set from code do not trigger these handlers.
  connect(Entry(QStringLiteral("KVEScanType")), &KVEntry::ItemChosen, this, &UCWLScan::ScanTypeChosen);
  connect(Entry(QStringLiteral("KVEWLStart")), &KVEntry::ValueChangedByUser, this, &UCWLScan::StartChanged);
  connect(Entry(QStringLiteral("KVEWLEnd")), &KVEntry::ValueChangedByUser, this, &UCWLScan::EndChanged);
  connect(Entry(QStringLiteral("KVEDeltaL")), &KVEntry::ValueChangedByUser, this, &UCWLScan::DeltaLChanged);
  connect(Entry(QStringLiteral("KVEDeltaE")), &KVEntry::ValueChangedByUser, this, &UCWLScan::DeltaEChanged);
}

// The steps run in order. First every fixed entry is hidden and the current type's entry is shown.
// Next Start and End take the range of the scanned monochromator (Em. WL for Emission, otherwise
// Ex. WL). With no scan type both ranges are cleared. Last, Start and the fixed value are filled
// in from the panel's setup.
void UCWLScan::ApplyScanType() {
  for (const char* name : kFixedEntries) Entry(QLatin1String(name))->hide();
  QString range;
  KVEntry* fixed = FixedEntry(mScanTypeIndex);
  if (fixed) {
    fixed->show();
    // Start and End take the range of the scanned monochromator.
    range = Entry(mScanTypeIndex == kEmissionScan ? QStringLiteral("KVEEmWl") : QStringLiteral("KVEExWl"))->Range();
  }
  Entry(QStringLiteral("KVEWLStart"))->SetRange(range);
  Entry(QStringLiteral("KVEWLEnd"))->SetRange(range);
  const std::shared_ptr<CParamSet> setup = PanelSetup();
  // Without a panel setup the method raises ObjectRequired through the error service.
  if (!setup) CErrorService::Check(PlatformError::ObjectRequired);
  const Variant exWl = setup->ValueOf(QStringLiteral("ExWl"));
  const Variant emWl = setup->ValueOf(QStringLiteral("EmWl"));
  Entry(QStringLiteral("KVEWLStart"))->SetValue(mScanTypeIndex == kEmissionScan ? emWl : exWl);
  switch (mScanTypeIndex) {
    case 1: fixed->SetValue(emWl); break;
    case kEmissionScan: fixed->SetValue(exWl); break;
    // For example, with Ex 350 nm and Em 400 nm, dWL is 50 nm.
    case kSynchWLScan: fixed->SetValue(Variant(emWl.ToDouble() - exWl.ToDouble())); break;
    case kSynchEnergyScan: fixed->SetValue(Variant(CMathUtil::EnergyShift(exWl.ToDouble(), emWl.ToDouble()))); break;
    default: break;
  }
}

void UCWLScan::ScanTypeChosen() {
  // The index has to be updated before ApplyScanType, because that method reads mScanTypeIndex to
  // choose the entry and the range.
  ReactToEdit([this] {
    KVEntry* scanType = Entry(QStringLiteral("KVEScanType"));
    mScanTypeIndex = CStringUtil::IndexOfItem(scanType->Value().ToString(), scanType->Range());
    ApplyScanType();
    // Start or End may be empty or no number yet: the user hears which,
    // the scan type stays chosen.
    Graph()->SetAxisMin(1, EntryNumber("KVEWLStart"));
    Graph()->SetAxisMax(1, EntryNumber("KVEWLEnd"));
    // The table is re-gridded after Start has been reset, so the new rows start at the scan type's
    // Start.
    RegridTable();
  });
}

void UCWLScan::StartChanged() {
  ReactToEdit([this] {
    // The new Start is sent to the panel under the key of the monochromator being scanned, which
    // depends on the scan type.
    PanelCall(QStringLiteral("DisplaySingleSetup"),
              Args{Variant(FLUtils::ScannedKey(mScanTypeIndex)), Entry(QStringLiteral("KVEWLStart"))->Value()});
    Graph()->SetAxisMin(1, EntryNumber("KVEWLStart"));
    RegridTable();
  });
}

void UCWLScan::EndChanged() {
  ReactToEdit([this] {
    Graph()->SetAxisMax(1, EntryNumber("KVEWLEnd"));
    RegridTable();
  });
}

void UCWLScan::DeltaLChanged() {
  Quietly("dWL to the panel", [this] {
    // The emission wavelength is set to Start + dWL. For example, Start 350 and dWL 50 give Em. WL
    // 400. Errors are caught by Quietly and not shown to the user.
    PanelCall(QStringLiteral("DisplaySingleSetup"),
              Args{Variant(QStringLiteral("EmWl")), Variant(EntryNumber("KVEDeltaL") + EntryNumber("KVEWLStart"))});
  });
}

void UCWLScan::DeltaEChanged() {
  Quietly("dE to the panel", [this] {
    // The emission wavelength is derived from Start and the energy shift dE using CMathUtil.
    PanelCall(QStringLiteral("DisplaySingleSetup"),
              Args{Variant(QStringLiteral("EmWl")),
                   Variant(CMathUtil::WLAtEnergyShift(EntryNumber("KVEWLStart"), EntryNumber("KVEDeltaE")))});
  });
}

void UCWLScan::SetupChanged(const CParamSet& pSetup) {
  // Slits, wavelengths and gain as the frame takes them.
  CAcqModuleBase::SetupChanged(pSetup);
  // dWL follows the panel whatever the scan type; dE only when a scan type
  // is applied.
  Entry(QStringLiteral("KVEDeltaL"))->SetValue(Variant(EntryNumber("KVEEmWl") - EntryNumber("KVEExWl")));
  // Start follows Em. WL during an Emission scan and Ex. WL otherwise. This is the same choice
  // that ApplyScanType makes.
  Entry(QStringLiteral("KVEWLStart"))
      ->SetValue(Entry(mScanTypeIndex == kEmissionScan ? QStringLiteral("KVEEmWl") : QStringLiteral("KVEExWl"))->Value());
}

// ---------------------------------------------------------------------------
// The method
// ---------------------------------------------------------------------------

void UCWLScan::BindMethodEntries() {
  // Each binding links an entry to a method parameter, with a localized caption. The method then
  // gets one numeric result definition, "Int".
  CMethodEntries& entries = MethodEntries();
  for (const auto& binding : kWLScanBindings)
    entries.BindEntry(Entry(QLatin1String(binding[0])), QLatin1String(binding[1]), CLocalizer::GetText(QLatin1String(binding[2])));
  entries.AddResultDef(CAppServices::NewResultDef(QStringLiteral("Int"), CParamDef::TypeNumber,
                                                  CLocalizer::GetText(QStringLiteral("Int")), QStringLiteral("#"), QString()),
                       QStringLiteral("0.0000"), 1);
}

void UCWLScan::SetMethodDefaults() {
  KVEntry* scanType = Entry(QStringLiteral("KVEScanType"));
  // The index is set before the list value and before ApplyScanType, because that method reads
  // mScanTypeIndex and not the entry's text.
  mScanTypeIndex = kEmissionScan;
  scanType->SetValue(Variant(CStringUtil::ItemAt(kEmissionScan, scanType->Range())));
  Quietly("scan type", [this] { ApplyScanType(); });
  Entry(QStringLiteral("KVEWLStart"))->SetValue(Variant(int32_t(400)));
  Entry(QStringLiteral("KVEWLEnd"))->SetValue(Variant(int32_t(700)));
  Entry(QStringLiteral("KVEWLSpeed"))->SetValue(Variant(int32_t(1500)));
  // In an Emission scan the emission monochromator is the one scanned, so the panel is sent the
  // default Start of 400 as Em. WL.
  PanelCall(QStringLiteral("DisplaySingleSetup"),
            Args{Variant(QStringLiteral("EmWl")), Entry(QStringLiteral("KVEWLStart"))->Value()});
}

void UCWLScan::SetEntryRanges(const CSetupDesc& pDesc) {
  // The mirror entries, in their order; a key the description lacks
  // leaves its entry's range as it was. Start and End follow at the next
  // scan type applied.
  CAcqModuleBase::SetEntryRanges(pDesc);
  // The speed range is not taken from the setup description. It is reset here to the module's own
  // limits.
  Entry(QStringLiteral("KVEWLSpeed"))->SetRange(QLatin1String(kSpeedRange));
}

int32_t UCWLScan::ValidateControls() {
  try {
    // Only the slits and the current type's fixed entry are checked. Any entry that fails raises
    // its error, and the catch returns that error's number.
    std::vector<KVEntry*> entries{Entry(QStringLiteral("KVEExSlit")), Entry(QStringLiteral("KVEEmSlit"))};
    if (KVEntry* fixed = FixedEntry(mScanTypeIndex)) entries.push_back(fixed);
    CheckEntries(entries);
    // A Start that is not below End is rejected. For example, Start 700 with End 400 gives the
    // scan-range error, and equal values are rejected too.
    if (EntryNumber("KVEWLStart") >= EntryNumber("KVEWLEnd")) CErrorService::Check(ScanRangeError(), QStringLiteral("*"));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCWLScan::ControlsToMethod(CMethAcquis& pMethod) {
  try {
    MethodEntries().EntriesToMethod(pMethod);
    // With no fixed entry, the method stores WLFixed as 0.
    const KVEntry* fixed = FixedEntry(mScanTypeIndex);
    pMethod.SetParamValueOf(QStringLiteral("WLFixed"), CParamDef::TypeNumber,
                            Variant(fixed ? fixed->Value().ToDouble() : 0.0));
    StoreGraphYAxis(pMethod);
    FLUtils::StoreSetupInMethod(pMethod, *InstrumentSetup());
    pMethod.SetAxisCount(1);
    pMethod.SetSubAxisCount(1, 1);
    pMethod.SetAxisDef(1, 1, FLUtils::WavelengthAxisDef(mScanTypeIndex));
    // The grid runs upward from Start whichever way the range points.
    const double start = EntryNumber("KVEWLStart");
    pMethod.SetPointCount(1, ScanGridCount());
    // Point j lies at Start + (j − 1) × kScanStep, so point 1 is exactly Start.
    for (int32_t j = 1; j <= pMethod.PointCount(1); ++j) pMethod.SetPointValue(1, 1, j, start + (j - 1) * kScanStep);
    // The method is stamped with its type and module tag after its contents are written.
    StampMethod(pMethod, QStringLiteral("FLScan"), QStringLiteral("ZOLKWLScan:1.00.00"));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// Setting the panel's setup first lets its setup-changed handling refresh the mirrored entries.
// After that, the method's parameters go into the bound entries.
int32_t UCWLScan::MethodToControls(const CMethAcquis& pMethod) {
  try {
    // The panel's SetupChanged refreshes slits, wavelengths, gain, dWL and
    // Start at once.
    PanelCall(QStringLiteral("DisplaySetup"), Args{Variant(Variant::ObjectRef(pMethod.SetupValues()))});
    // A parameter that does not fit its entry leaves that entry alone.
    MethodEntries().MethodToEntries(pMethod);
    TakeAutoLampFromEntry();
    KVEntry* scanType = Entry(QStringLiteral("KVEScanType"));
    // The scan type is read back from the list entry's text, so it matches what MethodToEntries
    // placed there.
    mScanTypeIndex = CStringUtil::IndexOfItem(scanType->Value().ToString(), scanType->Range());
    // The fixed value and Start come back from the method's instrument
    // setup, through the panel.
    ApplyScanType();
    // The table grid is rebuilt from the restored Start and End, and the result graph is cleared.
    // The method's y-axis is then applied last.
    LayScanGrid();
    ClearResultGraph();
    TakeGraphYAxis(pMethod);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCWLScan::SetOnlineResult(CMethAcquis& pMethod) {
  // Online results are shown as a graph named "Online Results".
  SetOnlineGraph(pMethod, QStringLiteral("Online Results"), QStringLiteral("Any"));
}
