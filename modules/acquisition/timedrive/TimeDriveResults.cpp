// The time drive's result views: the table with its Time column and one
// column per item, the graph with one curve per item over time, the grid
// that follows Duration and Interval, stored results shown again.
#include "UCTimeDrive.h"

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "modules/acquisition/OneDimResultView.h"

namespace {

constexpr int kTimeDriveColumnWidth = 1300;  // twips

std::shared_ptr<CParamDef> TimeColumnDef() {
  return CAppServices::NewParamDef(QStringLiteral("Time"), CParamDef::TypeNumber, CLocalizer::GetText(QStringLiteral("Time")),
                                   QStringLiteral("s"), 1, QStringLiteral("0.0"), QString(), QString(), true, 0, 0);
}

}  // namespace

void UCTimeDrive::InitResultViews() {
  KVSpread& table = *Spread();
  table.Clear();
  table.SetNrRows(0);
  table.SetNrCols(0);
  table.AddColumn(TimeColumnDef(), kTimeDriveColumnWidth);

  KVGraph& graph = *Graph();
  graph.SetAxisCaption(1, CLocalizer::GetText(QStringLiteral("Time")));
  graph.SetAxisUnit(1, QStringLiteral("s"));
  graph.SetAxisMin(1, 0);
  graph.SetAxisMax(1, 10);
  graph.SetAxisCaption(2, CLocalizer::GetText(QStringLiteral("Int")));
  graph.SetAxisUnit(2, QStringLiteral("#"));
  graph.SetAxisMin(2, 0);
  graph.SetAxisMax(2, 100);
}

void UCTimeDrive::ResetTimeGrid() {
  const double duration = EntryNumber("KVEDuration");
  const double interval = EntryNumber("KVEInterval");
  OneDimResultView::ResetGrid(*Spread(), 0, interval, OneDimResultView::GridCount(duration, interval));
}

void UCTimeDrive::ClearResultGraph() {
  Graph()->Clear();
  Graph()->SetAxisMax(1, EntryNumber("KVEDuration"));
}

void UCTimeDrive::ClearResultViews() {
  ResetTimeGrid();
  ClearResultGraph();
}

void UCTimeDrive::RegridTable() {
  // The table stays as far as it got; the user's next change grids again.
  Quietly("re-grid", [this] {
    const double duration = EntryNumber("KVEDuration");
    const double interval = EntryNumber("KVEInterval");
    OneDimResultView::RegridTable(*Spread(), 0, interval, OneDimResultView::GridCount(duration, interval));
  });
}

void UCTimeDrive::SyncRowToCursor() { OneDimResultView::SyncRowToCursor(*Graph(), *Spread()); }

int32_t UCTimeDrive::ShowAcqData() {
  KVGraph& graph = *Graph();
  try {
    ClearResultViews();
    graph.SetRedraw(false);
    const CAcqData& data = Data();
    KVSpread& table = *Spread();
    const int32_t points = data.PointCount(1);
    table.SetNrRows(points);
    for (int32_t r = 1; r <= points; ++r) table.SetCell(1, r, Variant(data.AxisValue(1, 1, r)));
    const auto showItems = [&](int32_t pResType, int32_t pCount, const QString& pColumnPrefix) {
      for (int32_t s = 1; s <= pCount; ++s) {
        const QString name = CurveName(pResType == CAcqData::ResStandard ? data.StdID(s) : data.SampleID(s));
        CVector x;
        CVector y;
        data.Curve(pResType, s, 1, x, y);
        graph.SetCurveData(graph.AddCurve(name), x, y);
        const int column = table.AddColumn(
            CAppServices::NewParamDef(pColumnPrefix + CConvert::FormatLong(s),
                                      CParamDef::TypeNumber,
                                      CLocalizer::GetText(QStringLiteral("Int")) + QLatin1Char('(') + name + QLatin1Char(')'),
                                      QString(), 1, QString(), QString(), QString(), true, 0, 0),
            kTimeDriveColumnWidth);
        for (int32_t r = 1; r <= points && r <= y.Count(); ++r) table.SetCell(column, r, Variant(y.Item(r)));
      }
    };
    showItems(CAcqData::ResStandard, data.StdCount(), QStringLiteral("IntR"));
    showItems(CAcqData::ResSample, data.SampleCount(), QStringLiteral("IntS"));
    graph.SetRedraw(true);
    return 0;
  } catch (const KvError& error) {
    // What was shown so far stays, and the graph draws again.
    graph.SetRedraw(true);
    return error.Number();
  }
}
