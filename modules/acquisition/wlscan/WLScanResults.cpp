// The wavelength scan's result views: the table with its wavelength column
// and one column per item, the graph with one curve per item over
// wavelength, the 0.5 nm grid that follows Start and End, stored results
// shown again.
#include "UCWLScan.h"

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

constexpr int kWLScanColumnWidth = 1300;  // twips

std::shared_ptr<CParamDef> WavelengthColumnDef() {
  return CAppServices::NewParamDef(QStringLiteral("EmWl"), CParamDef::TypeNumber, CLocalizer::GetText(QStringLiteral("WL")),
                                   QStringLiteral("nm"), 1, QStringLiteral("0.0"), QString(), QString(), true, 0, 0);
}

}  // namespace

void UCWLScan::InitResultViews() {
  KVSpread& table = *Spread();
  table.Clear();
  table.SetNrRows(0);
  table.SetNrCols(0);
  table.AddColumn(WavelengthColumnDef(), kWLScanColumnWidth);

  KVGraph& graph = *Graph();
  graph.SetAxisCaption(1, CLocalizer::GetText(QStringLiteral("WL")));
  graph.SetAxisUnit(1, QStringLiteral("nm"));
  graph.SetAxisFormat(1, QStringLiteral("0.0"));
  graph.SetAxisMin(1, 400.0);
  graph.SetAxisMax(1, 700.0);
  graph.SetAxisCaption(2, CLocalizer::GetText(QStringLiteral("Int")));
  graph.SetAxisFormat(2, QStringLiteral("0.0000"));
  graph.SetAxisUnit(2, QStringLiteral("#"));
  graph.SetAxisMin(2, 0.0);
  graph.SetAxisMax(2, 500.0);
  graph.SetAutoMax(2, true);
}

void UCWLScan::LayScanGrid() {
  OneDimResultView::ResetGrid(*Spread(), EntryNumber("KVEWLStart"), kScanStep, ScanGridCount());
}

void UCWLScan::ClearResultGraph() {
  Graph()->Clear();
  Graph()->SetAxisMin(1, EntryNumber("KVEWLStart"));
  Graph()->SetAxisMax(1, EntryNumber("KVEWLEnd"));
}

void UCWLScan::ClearResultViews() {
  LayScanGrid();
  ClearResultGraph();
}

void UCWLScan::RegridTable() {
  // The table stays as far as it got; the user's next change grids again.
  Quietly("re-grid", [this] {
    OneDimResultView::RegridTable(*Spread(), EntryNumber("KVEWLStart"), kScanStep, ScanGridCount());
  });
}

void UCWLScan::SyncRowToCursor() { OneDimResultView::SyncRowToCursor(*Graph(), *Spread()); }

// The table shows the data's own grid; the graph's wavelength axis keeps the
// range of Start and End.
int32_t UCWLScan::ShowAcqData() { return ShowOneAxisData(kWLScanColumnWidth); }
