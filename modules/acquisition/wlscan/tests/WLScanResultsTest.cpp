// The wavelength scan's result table and graph: the 0.5 nm grid from Start,
// re-sampled when the range changes, stored results shown again.
#include "WLScanTestSupport.h"

#include "kvbase/CAppServices.h"
#include "kvbase/CCurve.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVGraphAxes.h"

namespace {

// Appends a number column with ID "IntS1" and width 1300 and fills it from row 1 down with
// pValues. The column's rows come from the grid already in the table. It returns the new column's
// index so a test can address it.
int AddItemColumn(KVSpread& pTable, const std::vector<double>& pValues) {
  const int col = pTable.AddColumn(CAppServices::NewParamDef(QStringLiteral("IntS1"), 2, QStringLiteral("Int(A)"), QString(),
                                                             1, QString(), QString(), QString(), true, 0, 0),
                                   1300);
  for (size_t r = 0; r < pValues.size(); ++r) pTable.SetCell(col, int(r) + 1, Variant(pValues[r]));
  return col;
}

}  // namespace

// A module made directly rather than through the fixture's SetUpModule still gets its design
// views. The table has only the EmWl wavelength column and no rows. The graph's x axis runs
// 400–700 nm, and its y axis has a design maximum of 500 with automatic maximum on. The scan type
// index starts at 0.
TEST_F(WLScanTest, TheViewsStartWithTheWavelengthColumnAndTheDesignAxes) {
  auto fresh = std::unique_ptr<UCWLScan>(CAcqModuleBase::Make<UCWLScan>(nullptr));
  EXPECT_EQ(fresh->Spread()->NrCols(), 1);
  EXPECT_EQ(fresh->Spread()->NrRows(), 0);
  EXPECT_EQ(fresh->Spread()->Contents()->ColDef(1)->ID(), QStringLiteral("EmWl"));
  const KVGraph& graph = *fresh->Graph();
  EXPECT_EQ(graph.AxisMin(1), 400);
  EXPECT_EQ(graph.AxisMax(1), 700);
  EXPECT_EQ(graph.Axes()->Axis(1).Unit, QStringLiteral("nm"));
  EXPECT_EQ(graph.Axes()->Axis(2).Format, QStringLiteral("0.0000"));
  EXPECT_EQ(graph.AxisMax(2), 500);
  EXPECT_TRUE(graph.AutoMax(2));
  EXPECT_EQ(fresh->ScanTypeIndex(), 0);
}

// End lies below Start here, yet the grid still counts up from Start in 0.5 nm steps. The item
// column and the curve are dropped. The x axis takes Start and End as they stand, so its minimum
// (700) lies above its maximum (400).
TEST_F(WLScanTest, AClearLaysTheGridFromStartUpwardWhicheverWayTheRangePoints) {
  KVSpread& table = *mWL->Spread();
  AddItemColumn(table, {1, 2, 3});
  mWL->Graph()->AddCurve(QStringLiteral("R1"));
  SetRange(700, 400);
  mWL->ClearAcqData();
  EXPECT_EQ(table.NrCols(), 1);
  // The span is |400 − 700| = 300 nm, which at 0.5 nm makes 600 steps and so 601 points. Counting
  // from 700 upward, the last point is 700 + 600 × 0.5 = 1000.
  ASSERT_EQ(table.NrRows(), 601);
  EXPECT_EQ(table.Cell(1, 1).ToDouble(), 700);
  EXPECT_EQ(table.Cell(1, 601).ToDouble(), 1000);
  EXPECT_EQ(mWL->Graph()->CurveCount(), 0);
  EXPECT_EQ(mWL->Graph()->AxisMin(1), 700);
  EXPECT_EQ(mWL->Graph()->AxisMax(1), 400);
}

TEST_F(WLScanTest, ANewRangeResamplesTheItemColumns) {
  KVSpread& table = *mWL->Spread();
  SetRange(400, 401);
  // Only EndChanged is called, so the grid is 400, 400.5 and 401. The next two columns go onto
  // those three rows, and the second has its middle point missing.
  mWL->EndChanged();
  ASSERT_EQ(ColumnOf(table, 1), (std::vector<double>{400, 400.5, 401}));
  AddItemColumn(table, {10, 20, 30});
  AddItemColumn(table, {10, kNoPoint, 30});

  // A wider range: missing before the old start, the old values from it on.
  E("KVEWLStart").SetValue(Variant(399.0));
  // The new start 399 adds two grid points before the old start 400. No old value exists for them,
  // so they are missing. From 400 on, the old values stay in place.
  mWL->StartChanged();
  EXPECT_EQ(ColumnOf(table, 1), (std::vector<double>{399, 399.5, 400, 400.5, 401}));
  EXPECT_EQ(ColumnOf(table, 2), (std::vector<double>{kNoPoint, kNoPoint, 10, 20, 30}));
  EXPECT_EQ(mWL->Graph()->AxisMin(1), 399);

  // A start between old points: halfway values (0.75 nm is one and a half
  // steps: two, the last point beyond the old grid); a missing neighbour
  // makes both new neighbours missing.
  E("KVEWLStart").SetValue(Variant(400.25));
  // Item 1: 400.25 lies halfway between 400 (10) and 400.5 (20), giving 15. 400.75 lies between 20
  // and 30, giving 25. 401.25 is past the old end, so it is missing. Item 2 has its 400.5 point
  // missing, and both 400.25 and 400.75 border it.
  mWL->StartChanged();
  EXPECT_EQ(ColumnOf(table, 1), (std::vector<double>{400.25, 400.75, 401.25}));
  EXPECT_EQ(ColumnOf(table, 2), (std::vector<double>{15, 25, kNoPoint}));
  EXPECT_EQ(ColumnOf(table, 3), (std::vector<double>{kNoPoint, kNoPoint, kNoPoint}));
}

// The fixture's grid runs from 400 in 0.5 nm steps with 601 rows. Row 225 is 400 + 224 × 0.5 = 512
// nm, the grid point next to 512.3. A cursor at 750 lies past the last point and selects the last
// row, 601. A hidden cursor selects no row.
TEST_F(WLScanTest, TheTableShowsTheRowUnderTheGraphsCursor) {
  KVGraph& graph = *mWL->Graph();
  const struct {
    const char* Name;
    bool Shown;
    double At;
    QList<int> Rows;
  } cases[] = {
      {"between two grid points", true, 512.3, {225}},
      {"beyond the end", true, 750, {601}},
      {"hidden cursor", false, 512.3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cursor is read when the page turns to the table, so each case moves it on the graph page
    // first.
    mWL->SwitchToGraph();
    graph.SetShowCursor(1, c.Shown);
    graph.SetCursorPos(1, c.At);
    mWL->SwitchToTable();
    EXPECT_EQ(mWL->Spread()->SelectedRows(), c.Rows);
  }
}

// The method is made at 400–401, and then the entries are moved to 300–700 before the load. The
// table keeps the data's three points and gets a standard column (IntR1) and a sample column
// (IntS1). The x axis follows the entries instead. Redraw must be back on after the load.
TEST_F(WLScanTest, StoredDataShowTheirOwnGridWhileTheAxisFollowsTheEntries) {
  SetRange(400, 401);
  auto method = Method();
  auto data = RunData(*method, {QStringLiteral("R1")}, {QStringLiteral("S1")});
  // j is the grid point, 1 to 3. Each point gets one standard value (11–13) and one sample value
  // (21–23).
  for (int32_t j = 1; j <= 3; ++j) {
    data->StoreValues(1, j, CAcqData::ResStandard, CVector(std::vector<double>{double(10 + j)}), 0);
    data->StoreValues(1, j, CAcqData::ResSample, CVector(std::vector<double>{double(20 + j)}), 0);
  }
  SetRange(300, 700);
  ASSERT_EQ(mWL->LoadAcqData(data), 0);
  KVSpread& table = *mWL->Spread();
  EXPECT_EQ(ColumnOf(table, 1), (std::vector<double>{400, 400.5, 401}));
  ASSERT_EQ(table.NrCols(), 3);
  EXPECT_EQ(table.Contents()->ColDef(2)->ID(), QStringLiteral("IntR1"));
  EXPECT_EQ(table.Contents()->ColDef(3)->ID(), QStringLiteral("IntS1"));
  EXPECT_EQ(ColumnOf(table, 3), (std::vector<double>{21, 22, 23}));
  EXPECT_EQ(mWL->Graph()->CurveCount(), 2);
  EXPECT_EQ(mWL->Graph()->AxisMin(1), 300);
  EXPECT_EQ(mWL->Graph()->AxisMax(1), 700);
  EXPECT_TRUE(mWL->Graph()->RedrawEnabled());
}

// The curves handed to the calculator are what the scan measured: an
// emission spectrum stays one after the page turned to excitation scans.
TEST_F(WLScanTest, HandedOutCurvesKeepTheAxisOfTheScanThatMadeThem) {
  // The method is made while the page scans emission, so its axis is EmWl. The page then turns to
  // excitation before loading. The exported curve must still carry EmWl and the data's own 400–401
  // grid.
  SetRange(400, 401);
  const auto method = Method();
  ASSERT_EQ(method->AxisDef(1, 1)->ID(), QStringLiteral("EmWl"));
  auto data = RunData(*method, {}, {QStringLiteral("S1")});
  for (int32_t j = 1; j <= 3; ++j)
    data->StoreValues(1, j, CAcqData::ResSample, CVector(std::vector<double>{double(20 + j)}), 0);
  ChooseScanType("Excitation");
  ASSERT_EQ(mWL->LoadAcqData(data), 0);
  // The data hold only sample S1, so curve 1 is its curve and the only one exported.
  mWL->Graph()->SelectCurve(1);
  auto infos = std::make_shared<CKeyedList>();
  auto curves = std::make_shared<CKeyedList>();
  mWL->GetSelectedCurves(infos, curves);
  ASSERT_EQ(curves->Count(), 1);
  const auto curve = curves->Item(1).ToObjectAs<CCurve>();
  EXPECT_EQ(curve->XDef()->ID(), QStringLiteral("EmWl"));
  EXPECT_EQ(curve->X()->Values(), (std::vector<double>{400, 400.5, 401}));
  EXPECT_EQ(curve->Y()->Values(), (std::vector<double>{21, 22, 23}));
}
