// The 3D scan's map views: the table with one row per x wavelength and one
// column per y step, the graph with one curve per y step, both laid out
// from the entries; a stored map shown again on its own axes.
#include "UCScan3D.h"

#include <algorithm>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMatrix.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "modules/acquisition/FLUtils.h"

namespace {

constexpr int kMapColumnWidth = 1300;  // twips

std::shared_ptr<CParamDef> MapNumberColumnDef(const QString& pID, const QString& pCaption, const QString& pUnit,
                                              const QString& pFormat) {
  return CAppServices::NewParamDef(pID, CParamDef::TypeNumber, pCaption, pUnit, 1, pFormat, QString(), QString(), true,
                                   0, 0);
}

}  // namespace

void UCScan3D::InitResultViews() {
  KVSpread& table = *Spread();
  table.Clear();
  table.SetNrRows(0);
  table.SetNrCols(0);
  table.AddColumn(MapNumberColumnDef(QStringLiteral("ExWl"), CLocalizer::GetText(QStringLiteral("WL")),
                                     QStringLiteral("nm"), QStringLiteral("0.0")),
                  kMapColumnWidth);

  KVGraph& graph = *Graph();
  graph.SetAxisMin(1, 400);
  graph.SetAxisMax(1, 600);
  graph.SetAxisCaption(1, QStringLiteral("EmWl"));
  graph.SetAxisUnit(1, QStringLiteral("nm"));
  graph.SetAxisMax(2, 1000);
  graph.SetAxisCaption(2, QStringLiteral("Int"));
  graph.SetAxisUnit(2, QStringLiteral("#"));
  graph.Clear();
}

void UCScan3D::LayOutMapTable() {
  // Only entries that make a valid method are laid out: a range of a
  // hundred thousand nanometres, or twenty thousand y steps, would hold the
  // page for seconds over a map that no run measures. Each entry that does
  // not hold shows its mark.
  bool valid = true;
  for (const char* name : {"KVEWLStart(1)", "KVEWLEnd(1)", "KVEWLStart(2)", "KVEWLEnd(2)", "KVEWLStep"}) {
    KVEntry* entry = EntryOf(QLatin1String(name));
    if (!entry) CErrorService::Check(PlatformError::ObjectRequired);
    valid = entry->IsValid() && valid;
  }
  if (!valid) {
    LayOutMap({}, {});
    return;
  }
  LayOutMap(EntryGrid(1), EntryGrid(2));
}

void UCScan3D::LayOutMap(const std::vector<double>& pX, const std::vector<double>& pY) {
  KVSpread& table = *Spread();
  table.SetNrRows(0);
  const int columns = static_cast<int>(pY.size()) + 1;
  table.SetNrCols(columns);
  const QString intensity = CLocalizer::GetText(QStringLiteral("Intensity"), QStringLiteral("Int"));
  for (int c = 2; c <= columns; ++c) {
    table.SetColDef(c, MapNumberColumnDef(QStringLiteral("Int") + QString::number(c),
                                          intensity + QLatin1Char('(') +
                                              CConvert::FormatDouble(pY[c - 2], QString(), CConvert::kDisplayForm) +
                                              QLatin1Char(')'),
                                          QString(), QString()));
  }
  table.SetNrRows(static_cast<int>(pX.size()));
  for (int r = 1; r <= static_cast<int>(pX.size()); ++r) table.SetCell(1, r, Variant(pX[r - 1]));
}

void UCScan3D::ResetGraph(const QString& pXAxisID) {
  KVGraph& graph = *Graph();
  graph.Clear();
  graph.SetAxisCaption(1, CLocalizer::GetText(pXAxisID));
  graph.SetAxisMin(1, EntryNumber(QStringLiteral("KVEWLStart(1)")));
  graph.SetAxisMax(1, EntryNumber(QStringLiteral("KVEWLEnd(1)")));
}

void UCScan3D::ClearResultGraph() { ResetGraph(FLUtils::ScannedKey(ScanTypes(1))); }

void UCScan3D::ClearResultViews() {
  LayOutMapTable();
  ClearResultGraph();
}

int32_t UCScan3D::ShowAcqData() {
  const CAcqData& data = Data();
  // One map at a time: the last sample's, else the last standard's. What
  // showing it reports does not fail the load.
  if (data.SampleCount() > 0)
    ShowMap(data, CAcqData::ResSample, data.SampleCount());
  else if (data.StdCount() > 0)
    ShowMap(data, CAcqData::ResStandard, data.StdCount());
  return 0;
}

int32_t UCScan3D::ShowMap(const CAcqData& pData, int32_t pResType, int32_t pIndex) {
  KVGraph& graph = *Graph();
  try {
    const int32_t count = pResType == CAcqData::ResStandard ? pData.StdCount()
                          : pResType == CAcqData::ResSample ? pData.SampleCount()
                                                            : 0;
    if (pIndex < 1 || pIndex > count) return 0;
    CVector x;
    CMatrix map;
    const QString id = pResType == CAcqData::ResStandard ? pData.StdID(pIndex) : pData.SampleID(pIndex);
    pData.Map(pResType, pIndex, 1, x, map);
    const CParamDefRef xDef = pData.AxisDef(1, 1);
    if (!xDef) CErrorService::Check(PlatformError::ObjectRequired);
    std::vector<double> y(static_cast<size_t>(map.ColCount()));
    for (int32_t i = 1; i <= map.ColCount(); ++i) y[static_cast<size_t>(i - 1)] = pData.AxisValue(2, 1, i);
    // The map stands under the wavelengths it was measured at, whatever the
    // entries say now (a result shown without its method).
    LayOutMap(x.Values(), y);
    graph.SetRedraw(false);
    ResetGraph(xDef->ID());
    KVSpread& table = *Spread();
    for (int32_t i = 1; i <= map.ColCount(); ++i) {
      const CVector& column = *map.Column(i);
      // A y step that was never measured (a stopped map) has no line: as
      // during the run, the legend names only the steps with data.
      const auto& values = column.Values();
      if (std::any_of(values.begin(), values.end(), [](double pValue) { return !CConvert::IsNoValue(pValue); }))
        graph.SetCurveData(graph.AddCurve(MapCurveName(id, y[static_cast<size_t>(i - 1)])), x, column);
      const int32_t rows = std::min<int32_t>(column.Count(), table.NrRows());
      for (int32_t j = 1; j <= rows; ++j) table.SetCell(i + 1, j, Variant(column.Item(j)));
    }
    graph.SetRedraw(true);
    return 0;
  } catch (const KvError& error) {
    graph.SetRedraw(true);
    return error.Number();
  }
}

void UCScan3D::ExportSelectedCurve(const QString& pItemID, int32_t pResType, int32_t pIndex,
                                   const CSelectedCurves& pSelected, CKeyedList& pInfo, CKeyedList& pCurve) {
  CAcqModuleBase::ExportSelectedCurve(pItemID, pResType, pIndex, pSelected, pInfo, pCurve);
  const CAcqData& data = Data();
  CVector x;
  CMatrix map;
  bool mapRead = false;
  // Every pair is made before either list takes it, so that a failure
  // leaves the lists paired.
  std::vector<std::pair<CParamSetRef, CCurveRef>> pairs;
  for (int32_t i = 1; i <= data.PointCount(2); ++i) {
    const QString name = MapCurveName(pItemID, data.AxisValue(2, 1, i));
    if (!pSelected.Holds(name)) continue;
    if (!mapRead) {
      data.Map(pResType, pIndex, 1, x, map);
      mapRead = true;
    }
    if (i > map.ColCount()) break;
    const auto curve = NewExportCurve(name);
    curve->X()->SetValues(x.Values());
    curve->Y()->SetValues(map.Column(i)->Values());
    pairs.emplace_back(data.ItemInfo(pResType, pIndex), curve);
  }
  const QString key = CConvert::FormatLong(pIndex, QString());
  for (const auto& [info, curve] : pairs) {
    pInfo.Add(key, Variant(Variant::ObjectRef(info)));
    pCurve.Add(key, Variant(Variant::ObjectRef(curve)));
  }
}
