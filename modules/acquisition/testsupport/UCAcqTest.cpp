/*
 * Fills the acquisition frame's hooks for a test module: entries placed from a design table, a
 * method built from those entries and read back into them, and the table and graph kept in step
 * with the data. ControlsToMethod turns Reads and Interval into a one-axis time grid and stores
 * the instrument setup, and MethodToControls shows the setup, fills the entries and rebuilds the
 * time column. In a run, MeasureInit loads the data and resets the views, and each MeasureItem
 * reads every point, stores it, marks the item and adds its column and curve. The table's first
 * column is always the time column made by ClearResultViews, and items are added after it.
 */
#include "UCAcqTest.h"

#include "instrument/CZOLKProxy.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/COnlineResult.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVGraphAxes.h"
#include "kvcontrols/KVSpread.h"
#include "modules/acquisition/FLUtils.h"

const QString UCAcqTest::kProgID = QStringLiteral("ZOLKAcqTest.UCAcqTest");

namespace {
// The frame takes this module's class name and its new-method suffix from these traits.
SAcqModuleTraits AcqTestTraits() {
  SAcqModuleTraits traits;
  traits.ClassName = QStringLiteral("UCAcqTest");
  traits.NewMethodSuffix = QStringLiteral(" Test");
  return traits;
}

// Each row gives an entry's name, position, width, caption and unit, and optionally its allowed
// values, value type, control kind and display format.
const SEntryDesign kEntries[] = {
    {"KVEReads", 150, 150, 2235, "Reads", "", "[1;100]"},
    {"KVEInterval", 2910, 150, 2265, "Interval", "s", "[0.1;60]"},
    {"KVEIntTime", 5580, 150, 2175, "Int. Time", "s", ">0"},
    {"KVEExWL", 150, 540, 2235, "Ex. WL", "nm"},
    {"KVEEmWL", 2910, 540, 2265, "Em. WL", "nm"},
    {"KVEGain", 5580, 540, 2190, "Gain", "", "{Medium;Low;High;Custom}", KVEntry::TypeText, KVEntry::CtrlChoiceList},
    {"KVEAutoLamp", 5580, 900, 2190, "Auto Lamp", "", "{On;Off}", KVEntry::TypeText, KVEntry::CtrlChoiceList},
    {"KVEExSlit", 150, 930, 2235, "Ex. Slit", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "0.0"},
    {"KVEEmSlit", 2910, 930, 2265, "Em. Slit", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "0.0"},
};

// Mirror entries and their setup keys.
const std::pair<const char*, const char*> kMirrors[] = {
    {"KVEExWL", "ExWl"}, {"KVEEmWL", "EmWl"}, {"KVEExSlit", "ExSlit"}, {"KVEEmSlit", "EmSlit"}, {"KVEIntTime", "IntTime"},
};

constexpr int kColumnWidth = 1300;  // twips
}  // namespace

UCAcqTest::UCAcqTest(QWidget* pParent) : CAcqModuleBase(AcqTestTraits(), pParent) {}

// The same definition serves as the method's time axis and as the table's first column, so both
// show read times in seconds with one decimal.
std::shared_ptr<CParamDef> UCAcqTest::TimeAxisDef() const {
  return CAppServices::NewParamDef(QStringLiteral("Time"), CParamDef::TypeNumber, CLocalizer::GetText(QStringLiteral("Time")),
                                   QStringLiteral("s"), 1, QStringLiteral("0.0"), QString(), QString(), true, 0, 0);
}

// The entries must exist before any Entry lookup, so they are added first. The mirrors tie entries
// to setup keys, and the cap keeps the integration time within the interval.
void UCAcqTest::CreateEntries() {
  for (const SEntryDesign& design : kEntries) AddEntry(design);
  for (const auto& [entry, key] : kMirrors) SetMirrorEntry(QLatin1String(key), Entry(QLatin1String(entry)));
  SetGainEntry(Entry(QStringLiteral("KVEGain")));
  SetAutoLampEntry(Entry(QStringLiteral("KVEAutoLamp")));
  CapEntryAt(Entry(QStringLiteral("KVEIntTime")), Entry(QStringLiteral("KVEInterval")));
}

// Axis 1 is time and axis 2 is intensity, scaled automatically. The final clear leaves the table
// holding only its time column.
void UCAcqTest::InitResultViews() {
  Graph()->SetAxisCaption(1, CLocalizer::GetText(QStringLiteral("Time")));
  Graph()->SetAxisUnit(1, QStringLiteral("s"));
  Graph()->SetAxisCaption(2, CLocalizer::GetText(QStringLiteral("Int")));
  Graph()->SetAxisUnit(2, QStringLiteral("#"));
  Graph()->SetAutoMax(2, true);
  ClearResultViews();
}

// Only Reads, Interval (as ReadStep) and Auto Lamp are method entries; the mirror entries reach
// the method through the stored instrument setup instead.
void UCAcqTest::BindMethodEntries() {
  CMethodEntries& entries = MethodEntries();
  entries.BindEntry(Entry(QStringLiteral("KVEReads")), QStringLiteral("Reads"), CLocalizer::GetText(QStringLiteral("Reads")));
  entries.BindEntry(Entry(QStringLiteral("KVEInterval")), QStringLiteral("ReadStep"),
                    CLocalizer::GetText(QStringLiteral("Interval")));
  entries.BindEntry(Entry(QStringLiteral("KVEAutoLamp")), QStringLiteral("AutoLamp"),
                    CLocalizer::GetText(QStringLiteral("AutoLampOff")));
  entries.AddResultDef(CAppServices::NewResultDef(QStringLiteral("Int"), CParamDef::TypeNumber,
                                                  CLocalizer::GetText(QStringLiteral("Int")), QStringLiteral("#"), QString()),
                       QString(), 1);
}

// A new method reads three times, one second apart, so its grid is 0, 1, 2.
void UCAcqTest::SetMethodDefaults() {
  Entry(QStringLiteral("KVEReads"))->SetValue(Variant(int32_t(3)));
  Entry(QStringLiteral("KVEInterval"))->SetValue(Variant(1.0));
}

// Only the mirror entries and the integration time are checked. CheckEntries reports a bad one by
// throwing, and the error's number becomes the result.
int32_t UCAcqTest::ValidateControls() {
  try {
    std::vector<KVEntry*> entries;
    for (const char* name : {"KVEExWL", "KVEEmWL", "KVEExSlit", "KVEEmSlit", "KVEIntTime"})
      entries.push_back(Entry(QLatin1String(name)));
    CheckEntries(entries);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// The bound entries are copied first, then the setup, then the grid. With Reads 3 and Interval
// 1.5, the points are 0, 1.5 and 3 seconds.
int32_t UCAcqTest::ControlsToMethod(CMethAcquis& pMethod) {
  try {
    MethodEntries().EntriesToMethod(pMethod);
    FLUtils::StoreSetupInMethod(pMethod, *InstrumentSetup());
    const int32_t reads = Entry(QStringLiteral("KVEReads"))->Value().ToLong();
    const double interval = Entry(QStringLiteral("KVEInterval"))->Value().ToDouble();
    pMethod.SetAxisCount(1);
    pMethod.SetSubAxisCount(1, 1);
    pMethod.SetAxisDef(1, 1, TimeAxisDef());
    pMethod.SetPointCount(1, reads);
    for (int32_t j = 1; j <= pMethod.PointCount(1); ++j) pMethod.SetPointValue(1, 1, j, (j - 1) * interval);
    pMethod.SetMethodType(QStringLiteral("AcqTest"));
    pMethod.SetSetupCount(1);
    pMethod.SetSetup(1, Identity()->Clone());
    pMethod.SetName(MethodName());
    pMethod.SetModuleTag(QStringLiteral("ZOLKAcqTest:1.00.00"));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCAcqTest::MethodToControls(const CMethAcquis& pMethod) {
  try {
    // The panel shows the method's setup values before the entries are filled. The auto-lamp state
    // is then taken from its entry, and the time column is rebuilt from the method's grid.
    PanelCall(QStringLiteral("DisplaySetup"), Args{Variant(Variant::ObjectRef(pMethod.SetupValues()))});
    MethodEntries().MethodToEntries(pMethod);
    TakeAutoLampFromEntry();
    ResetTimeColumn(pMethod);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCAcqTest::SetOnlineResult(CMethAcquis& pMethod) {
  SetOnlineGraph(pMethod, QStringLiteral("Online Result"), QStringLiteral("Any"));
}

void UCAcqTest::ClearResultViews() {
  Spread()->Clear();
  Spread()->AddColumn(TimeAxisDef(), kColumnWidth);
  Graph()->Clear();
}

// A method without an axis leaves just the empty time column; otherwise there is one row per read
// time.
void UCAcqTest::ResetTimeColumn(const CMethAcquis& pMethod) {
  ClearResultViews();
  if (pMethod.AxisCount() < 1) return;
  Spread()->SetNrRows(pMethod.PointCount(1));
  for (int32_t j = 1; j <= pMethod.PointCount(1); ++j) Spread()->SetCell(1, j, Variant(pMethod.PointValue(1, 1, j)));
}

// The column id is IntR or IntS followed by the index, for example IntS2 for sample 2. The table
// grows when an item has more points than rows, and is never shrunk.
void UCAcqTest::ShowItem(int32_t pResType, int32_t pIndex) {
  const CAcqData& data = Data();
  const QString id = pResType == CAcqData::ResStandard ? data.StdID(pIndex) : data.SampleID(pIndex);
  CVector x;
  CVector y;
  data.Curve(pResType, pIndex, 1, x, y);
  const QString columnID = (pResType == CAcqData::ResStandard ? QStringLiteral("IntR") : QStringLiteral("IntS")) +
                           CConvert::FormatLong(pIndex, QString());
  const int column = Spread()->AddColumn(
      CAppServices::NewParamDef(columnID, CParamDef::TypeNumber,
                                CLocalizer::GetText(QStringLiteral("Int")) + QLatin1Char('(') + CurveName(id) + QLatin1Char(')'),
                                QStringLiteral("#"), 1, QString(), QString(), QString(), true, 0, 0),
      kColumnWidth);
  if (Spread()->NrRows() < y.Count()) Spread()->SetNrRows(y.Count());
  for (int32_t j = 1; j <= y.Count(); ++j) Spread()->SetCell(column, j, Variant(y.Item(j)));
  const int curve = Graph()->AddCurve(CurveName(id));
  Graph()->SetCurveData(curve, x, y);
}

// Everything is redrawn from the data: first the time column from the data's method, then all
// standards, then all samples. The columns follow that order.
int32_t UCAcqTest::ShowAcqData() {
  try {
    const CAcqData& data = Data();
    ResetTimeColumn(*data.Method());
    for (int32_t i = 1; i <= data.StdCount(); ++i) ShowItem(CAcqData::ResStandard, i);
    for (int32_t i = 1; i <= data.SampleCount(); ++i) ShowItem(CAcqData::ResSample, i);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// The data is loaded before BeginMeasurement, and the time column is then reset, so measured items
// add their columns beside a fresh grid.
int32_t UCAcqTest::MeasureInit(CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pAcqData) {
  try {
    LoadAcqData(pAcqData);
    BeginMeasurement(pMethod, pAcqData);
    ResetTimeColumn(pMethod);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// The interval comes from ReadStep and defaults to 1 s. The wait falls between reads, never before
// the first. An abort is checked before each read and turns into the abort error number. Every
// result type is stored, but only standards and samples are marked measured.
int32_t UCAcqTest::MeasureItem(CMethAcquis& pMethod, int32_t pResType, int32_t pSampleNo,
                               const std::shared_ptr<CParamSet>&) {
  try {
    CZOLKProxy& proxy = InstProxy();
    CAcqData& data = Data();
    const double interval = pMethod.ParamValueOf(QStringLiteral("ReadStep"), Variant(1.0)).ToDouble();
    CVector point(std::vector<double>(1, 0.0));
    for (int32_t j = 1; j <= pMethod.PointCount(1); ++j) {
      if (j > 1) CAppServices::Wait(interval);
      if (CAppServices::AbortRequested()) CErrorService::Check(CAppServices::AbortErrorNumber());
      QString answer;
      CErrorService::Check(proxy.ReadProperty(QStringLiteral("Int"), answer));
      // "intensity,temperature,event": the first field.
      point.SetItem(1, CConvert::ParseDouble(answer.section(QLatin1Char(','), 0, 0)));
      data.StoreValues(pSampleNo, j, pResType, point, 0);
    }
    if (pResType == CAcqData::ResStandard || pResType == CAcqData::ResSample) data.SetMeasured(pResType, pSampleNo, true);
    ShowItem(pResType, pSampleNo);
    RaiseNewDataAvail();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCAcqTest::MeasureExit(CMethAcquis&) {
  // Always 0: the run is over whatever the instrument says now.
  EndMeasurement();
  return 0;
}
