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
  // Intensities run far beyond the start range: the axis grows to the
  // highest reading, so a new page never draws its curves off the graph.
  // A method that keeps its own axis still sets it when loaded.
  graph.SetAutoMax(2, true);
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

int32_t UCTimeDrive::ShowAcqData() { return ShowOneAxisData(kTimeDriveColumnWidth); }
