// The time-drive module: its page entries, its method and the handlers of
// its own entries. The result views are in TimeDriveResults.cpp, the
// measurement in TimeDriveMeasure.cpp.
#include "UCTimeDrive.h"

#include <mutex>
#include <QFrame>

#include "instrument/CZOLKProxy.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/COnlineResult.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CConvert.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVGraphAxes.h"
#include "modules/acquisition/FLUtils.h"
#include "modules/acquisition/OneDimResultView.h"
#include "panel/PanelLook.h"

const QString UCTimeDrive::kProgID = QStringLiteral("ZOLKTimeDrive.UCTimeDrive");

namespace {

// Gives the base class the class name and the suffix added to the names of new methods; the
// constructor passes these on.
SAcqModuleTraits TimeDriveTraits() {
  SAcqModuleTraits traits;
  traits.ClassName = QStringLiteral("UCTimeDrive");
  traits.NewMethodSuffix = QStringLiteral(" Timedrive");
  return traits;
}

// Each row gives an entry's name, its position and width in twips, its caption and unit, and
// optionally a range, type, control and format. Response and Int. Time sit at the same spot (5580,
// 150), so SetSingleReadMode keeps only one of them visible.
const SEntryDesign kTimeDriveEntries[] = {
    {"KVEDuration", 150, 150, 2235, "Duration", "s"},
    {"KVEInterval", 2910, 150, 2265, "Interval", "s", "[0.02;99.98]"},
    {"KVEResponse", 5580, 150, 2175, "Response", "s"},
    {"KVEIntTime", 5580, 150, 2175, "Int. Time", "s", ">0"},
    {"KVESingleRead", 8070, 150, 1545, "Single Read", "", "{TRUE;FALSE}", KVEntry::TypeBoolean, KVEntry::CtrlCheckBox, "",
     1200},
    {"KVEExWL", 150, 540, 2235, "Ex. WL", "nm"},
    {"KVEEmWL", 2910, 540, 2265, "Em. WL", "nm"},
    {"KVEGain", 5580, 540, 2190, "Gain", "", "{Medium;Low;High;Custom}", KVEntry::TypeText, KVEntry::CtrlChoiceList},
    {"KVEBG", 8070, 570, 1170, "BG", "", "", KVEntry::TypeNumber, KVEntry::CtrlField, "", 360},
    {"KVEAutoLamp", 5580, 900, 2190, "Auto Lamp", "", "{On;Off}", KVEntry::TypeText, KVEntry::CtrlChoiceList},
    {"KVEExSlit", 150, 930, 2235, "Ex. Slit", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "0.0"},
    {"KVEEmSlit", 2910, 930, 2265, "Em. Slit", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "0.0"},
};

// The entries that show a setup key of the instrument panel, in the order
// their ranges are taken from the setup description.
const std::pair<const char*, const char*> kTimeDriveMirrors[] = {
    {"ExSlit", "KVEExSlit"}, {"EmSlit", "KVEEmSlit"}, {"ExWl", "KVEExWL"}, {"EmWl", "KVEEmWL"}};

// Method entries: entry, parameter, caption key.
const char* const kTimeDriveBindings[][3] = {
    {"KVEDuration", "TDEnd", "Duration"},  {"KVEInterval", "TDStep", "Interval"},
    {"KVEResponse", "Response", "Response"}, {"KVEIntTime", "IntTime", "IntTime"},
    {"KVEBG", "BG", "Background"},          {"KVEAutoLamp", "AutoLamp", "AutoLampOff"},
    {"KVESingleRead", "SingleReadMode", "SingleReadMode"},
};

// SetSingleReadMode switches the Interval between these two ranges: the normal one, or at least
// one second between reads in single-read mode.
const char* const kIntervalRange = "[0.02;9.98]";
const char* const kSingleReadIntervalRange = ">=1";

}  // namespace

// Calling TooManyPointsError here registers the module's message while the page is built, before
// any validation or method write needs its number.
UCTimeDrive::UCTimeDrive(QWidget* pParent) : CAcqModuleBase(TimeDriveTraits(), pParent) { TooManyPointsError(); }

// std::call_once runs the registration once per process, even if several pages are built on
// different threads; the static handle keeps what RegisterError returned, and each call turns it
// into the error number again.
int32_t UCTimeDrive::TooManyPointsError() {
  static int32_t handle = 0;
  static std::once_flag once;
  std::call_once(once, [] {
    CZOLKProxy::RegisterMessages();
    CErrorService::RegisterError(QStringLiteral("AcqModule"), QStringLiteral("TDTooManyPoints"),
                                 QStringLiteral("More than 10000 data points required: increase data interval or "
                                                "decrease duration"),
                                 0, handle);
  });
  return CErrorService::ErrNumber(handle);
}

// The method's time axis, like the table's Time column, is numeric, in seconds, with precision 1,
// but it has no format string.
std::shared_ptr<CParamDef> UCTimeDrive::TimeAxisDef() {
  return CAppServices::NewParamDef(QStringLiteral("Time"), CParamDef::TypeNumber, CLocalizer::GetText(QStringLiteral("Time")),
                                   QStringLiteral("s"), 1, QString(), QString(), QString(), true, 0, 0);
}

// Reads the named entry's current value as a number; Duration and Interval are read this way
// everywhere.
double UCTimeDrive::EntryNumber(const char* pName) const { return EntryNumberOf(Entry(QLatin1String(pName))); }

// ---------------------------------------------------------------------------
// The page's own entries
// ---------------------------------------------------------------------------

void UCTimeDrive::CreateEntries() {
  // The entries must exist before the mirror, gain, auto-lamp and capping calls below, because
  // each of them looks entries up by name.
  for (const SEntryDesign& design : kTimeDriveEntries) AddEntry(design);
  // A step of 0.02 matches the non-single-read mode; SetSingleReadMode changes it to 1 and back
  // again.
  Entry(QStringLiteral("KVEInterval"))->SetInterval(QStringLiteral("0.02"));
  for (const auto& [key, entry] : kTimeDriveMirrors) SetMirrorEntry(QLatin1String(key), Entry(QLatin1String(entry)));
  SetGainEntry(Entry(QStringLiteral("KVEGain")));
  SetAutoLampEntry(Entry(QStringLiteral("KVEAutoLamp")));
  CapEntryAt(Entry(QStringLiteral("KVEIntTime")), Entry(QStringLiteral("KVEInterval")));
  // Single-read mode starts off, so Response is shown and Int. Time is hidden until the check box
  // turns the mode on.
  Entry(QStringLiteral("KVEIntTime"))->hide();

  mBGRead = new KVButton(PnlSetup());
  mBGRead->setObjectName(QStringLiteral("KVBG"));
  mBGRead->SetCaption(QStringLiteral("Read"));
  mBGRead->setFont(PanelLook::Font(9, true));
  // Places the Read button beside the BG entry; coordinates and sizes are in twips, like the entry
  // table.
  Place(mBGRead, 9270, 540, 855, 375);

  connect(Entry(QStringLiteral("KVESingleRead")), &KVEntry::ItemChosen, this, [this] {
    Quietly("single read", [this] { SetSingleReadMode(Entry(QStringLiteral("KVESingleRead"))->Value().ToBool()); });
  });
  connect(Entry(QStringLiteral("KVEDuration")), &KVEntry::ValueChangedByUser, this, &UCTimeDrive::DurationChanged);
  connect(Entry(QStringLiteral("KVEInterval")), &KVEntry::ValueChangedByUser, this, &UCTimeDrive::IntervalChanged);
  connect(mBGRead, &KVButton::Clicked, this, &UCTimeDrive::ReadBackground);
}

void UCTimeDrive::SetSingleReadMode(bool pOn) {
  mSingleRead = pOn;
  // Response and Int. Time share one place.
  Entry(QStringLiteral("KVEResponse"))->setVisible(!pOn);
  Entry(QStringLiteral("KVEIntTime"))->setVisible(pOn);
  KVEntry* interval = Entry(QStringLiteral("KVEInterval"));
  interval->SetRange(QLatin1String(pOn ? kSingleReadIntervalRange : kIntervalRange));
  interval->SetInterval(pOn ? QStringLiteral("1") : QStringLiteral("0.02"));
}

// Clamps the duration, not the interval, when the grid would have too many intervals. For example,
// interval 0.1 and duration 2000 give 20000 > 10000, so the duration becomes 1000. The axis is
// read after the clamp, so it follows the clamped value.
void UCTimeDrive::DurationChanged() {
  ReactToEdit([this] {
    KVEntry* duration = Entry(QStringLiteral("KVEDuration"));
    const double interval = EntryNumber("KVEInterval");
    if (EntryNumber("KVEDuration") / interval > kMaxIntervals) duration->SetValue(Variant(interval * kMaxIntervals));
    Graph()->SetAxisMax(1, EntryNumber("KVEDuration"));
    RegridTable();
  });
}

// Here the interval gives way instead. For example, duration 60 and interval 0.001 give 60000
// intervals, so the interval is set to 60 / 10000 = 0.006.
void UCTimeDrive::IntervalChanged() {
  ReactToEdit([this] {
    KVEntry* interval = Entry(QStringLiteral("KVEInterval"));
    const double duration = EntryNumber("KVEDuration");
    if (duration / EntryNumber("KVEInterval") > kMaxIntervals) interval->SetValue(Variant(duration / kMaxIntervals));
    RegridTable();
  });
}

// Asks the instrument for "Int" and keeps only the first comma-separated token as the background.
// For example, the answer "110,25.0,1" sets BG to 110.
void UCTimeDrive::ReadBackground() {
  ReadOutsideRun([this] {
    QString answer;
    CErrorService::Check(InstProxy().ReadProperty(QStringLiteral("Int"), answer));
    Entry(QStringLiteral("KVEBG"))->SetValue(Variant(CConvert::ParseDouble(CStringUtil::GetToken(answer, QStringLiteral(",")))));
  });
}

// ---------------------------------------------------------------------------
// The method
// ---------------------------------------------------------------------------

void UCTimeDrive::BindMethodEntries() {
  // Each binding ties an entry to a method parameter under a localized caption. The two result
  // definitions give every time point a numeric "Int" and a boolean "Event".
  CMethodEntries& entries = MethodEntries();
  for (const auto& binding : kTimeDriveBindings)
    entries.BindEntry(Entry(QLatin1String(binding[0])), QLatin1String(binding[1]), CLocalizer::GetText(QLatin1String(binding[2])));
  entries.AddResultDef(CAppServices::NewResultDef(QStringLiteral("Int"), CParamDef::TypeNumber,
                                                  CLocalizer::GetText(QStringLiteral("Int")), QStringLiteral("#"), QString()),
                       QString(), 1);
  entries.AddResultDef(CAppServices::NewResultDef(QStringLiteral("Event"), CParamDef::TypeBoolean,
                                                  CLocalizer::GetText(QStringLiteral("Event")), QString(), QString()),
                       QString(), 1);
}

void UCTimeDrive::SetMethodDefaults() {
  // The mode is set before the Interval gets 0.1, so the Interval carries the non-single-read
  // range and step when that value arrives.
  Entry(QStringLiteral("KVESingleRead"))->SetValue(Variant(false));
  SetSingleReadMode(false);
  Entry(QStringLiteral("KVEDuration"))->SetValue(Variant(int32_t(60)));
  Entry(QStringLiteral("KVEInterval"))->SetValue(Variant(0.1));
  Entry(QStringLiteral("KVEResponse"))->SetValue(Variant(0.9));
  Entry(QStringLiteral("KVEIntTime"))->SetValue(Variant(int32_t(1)));
  Entry(QStringLiteral("KVEBG"))->SetValue(Variant(int32_t(0)));
}

void UCTimeDrive::SetEntryRanges(const CSetupDesc& pDesc) {
  // Duration only has to be positive; the base class sets the mirror entries' ranges from the
  // setup description.
  Entry(QStringLiteral("KVEDuration"))->SetRange(QStringLiteral(">0"));
  // The mirror entries, in their order; a key the description lacks
  // leaves its entry's range as it was.
  CAcqModuleBase::SetEntryRanges(pDesc);
}

int32_t UCTimeDrive::ValidateControls() {
  try {
    std::vector<KVEntry*> entries;
    // Only the visible one of Response and Int. Time is checked, as chosen by the current mode.
    for (const char* name : {"KVEExWL", "KVEEmWL", "KVEExSlit", "KVEEmSlit", "KVEDuration", "KVEInterval",
                             mSingleRead ? "KVEIntTime" : "KVEResponse"})
      entries.push_back(Entry(QLatin1String(name)));
    CheckEntries(entries);
    // Exactly 10000 intervals pass: 10001 points.
    if (EntryNumber("KVEDuration") / EntryNumber("KVEInterval") > kMaxIntervals)
      CErrorService::Check(TooManyPointsError(), QStringLiteral("*"));
    return 0;
  } catch (const KvError& error) {
    // Errors are thrown as KvError throughout; the caller gets the error number, and 0 means
    // success.
    return error.Number();
  }
}

// Writes the entries, the graph's Y axis, the instrument setup and the one time axis, then the
// time grid. The grid is checked here again because this method can run without ValidateControls.
int32_t UCTimeDrive::ControlsToMethod(CMethAcquis& pMethod) {
  try {
    MethodEntries().EntriesToMethod(pMethod);
    StoreGraphYAxis(pMethod);
    FLUtils::StoreSetupInMethod(pMethod, *InstrumentSetup());
    pMethod.SetAxisCount(1);
    pMethod.SetSubAxisCount(1, 1);
    pMethod.SetAxisDef(1, 1, TimeAxisDef());
    // Whoever writes a method without validating first (Copy Method) still
    // gets no grid from an interval of 0 or of millions of points.
    const double duration = EntryNumber("KVEDuration");
    const double interval = EntryNumber("KVEInterval");
    // Written as !(interval > 0) so that NaN is refused as well as 0 and negatives, before
    // anything divides by the interval.
    if (!(interval > 0)) RefuseEntry(*Entry(QStringLiteral("KVEInterval")), CMethodEntries::InvalidEntryError());
    if (duration / interval > kMaxIntervals) CErrorService::Check(TooManyPointsError(), QStringLiteral("*"));
    pMethod.SetPointCount(1, OneDimResultView::GridCount(duration, interval));
    // Points are numbered from 1 and start at time 0. For example, a duration of 3 and an interval
    // of 1 give 4 points at 0, 1, 2 and 3.
    for (int32_t j = 1; j <= pMethod.PointCount(1); ++j) pMethod.SetPointValue(1, 1, j, (j - 1) * interval);
    StampMethod(pMethod, QStringLiteral("FLTD"), QStringLiteral("ZOLKTD:1.00.00"));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCTimeDrive::MethodToControls(const CMethAcquis& pMethod) {
  try {
    // The panel shows the method's setup values first, then the entries take the method's
    // parameters.
    PanelCall(QStringLiteral("DisplaySetup"), Args{Variant(Variant::ObjectRef(pMethod.SetupValues()))});
    // A parameter that does not fit its entry leaves that entry alone.
    MethodEntries().MethodToEntries(pMethod);
    // The mode is reapplied from the loaded check box, so visibility, range and step match that
    // box.
    SetSingleReadMode(Entry(QStringLiteral("KVESingleRead"))->Value().ToBool());
    TakeAutoLampFromEntry();
    // The table grid and the graph's time axis are rebuilt from the loaded Duration and Interval.
    // The Y axis comes last, after the graph has been cleared.
    ResetTimeGrid();
    ClearResultGraph();
    TakeGraphYAxis(pMethod);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCTimeDrive::SetOnlineResult(CMethAcquis& pMethod) {
  // The online result goes to the graph under the caption "Online Result", with "Any" passed as
  // the item kind.
  SetOnlineGraph(pMethod, QStringLiteral("Online Result"), QStringLiteral("Any"));
}
