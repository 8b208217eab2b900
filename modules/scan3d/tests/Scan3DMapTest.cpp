// The 3D scan's map table and graph: laid out from the entries, a stored
// map shown again.
#include "Scan3DTestSupport.h"

#include "kvbase/CAcqData.h"
#include "kvbase/CCurve.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"

namespace {

// Acquisition data of pMethod with these standards and samples, every
// point of item n holding 1000 n + 10 y step + x point.
std::shared_ptr<CAcqData> StoredMaps(const CMethAcquis& pMethod, const QStringList& pStds, const QStringList& pSamples) {
  auto data = RunData(pMethod, pStds, pSamples);
  const auto fill = [&](int32_t pResType, int32_t pCount) {
    for (int32_t item = 1; item <= pCount; ++item) {
      for (int32_t i = 1; i <= pMethod.PointCount(2); ++i)
        for (int32_t j = 1; j <= pMethod.PointCount(1); ++j)
          data->StoreMapValues(item, j, i, pResType, CVector(std::vector<double>{1000.0 * item + 10 * i + j}));
      data->SetMeasured(pResType, item, true);
    }
  };
  fill(CAcqData::ResStandard, static_cast<int32_t>(pStds.size()));
  fill(CAcqData::ResSample, static_cast<int32_t>(pSamples.size()));
  return data;
}

}  // namespace

TEST_F(Scan3DTest, TheDefaultMapTableHasARowPerXAndAColumnPerY) {
  m3D->ClearAcqData();
  const KVSpread& table = *m3D->Spread();
  ASSERT_EQ(table.NrRows(), 401);
  ASSERT_EQ(table.NrCols(), 22);
  EXPECT_EQ(table.Cell(1, 1).ToDouble(), 400);
  EXPECT_EQ(table.Cell(1, 401).ToDouble(), 600);
  EXPECT_EQ(table.ColDef(1)->ID(), QStringLiteral("ExWl"));
  EXPECT_EQ(table.ColDef(2)->ID(), QStringLiteral("Int2"));
  EXPECT_EQ(table.ColDef(2)->Caption(), QStringLiteral("Int(400)"));
  EXPECT_EQ(table.ColDef(22)->ID(), QStringLiteral("Int22"));
  EXPECT_EQ(table.ColDef(22)->Caption(), QStringLiteral("Int(600)"));

  // Half a step over the last y adds none; less than half an x step gives
  // the start alone.
  SetAxis(2, 400, 605);
  SetAxis(1, 400, 400.2);
  m3D->ClearAcqData();
  EXPECT_EQ(table.NrCols(), 22);
  EXPECT_EQ(table.NrRows(), 1);
  EXPECT_EQ(m3D->Graph()->AxisMax(1), 400.2);
}

TEST_F(Scan3DTest, AStoredResultShowsTheMapOfItsLastSampleElseItsLastStandard) {
  SetAxis(1, 400, 401);
  SetAxis(2, 400, 420);
  const auto method = Method();
  ASSERT_EQ(m3D->LoadMethod(method), 0);
  const KVGraph& graph = *m3D->Graph();
  const KVSpread& table = *m3D->Spread();

  ASSERT_EQ(m3D->LoadAcqData(StoredMaps(*method, {"R1", "R2", "R3"}, {"S1", "S2"})), 0);
  ASSERT_EQ(graph.CurveCount(), 3);
  EXPECT_EQ(graph.CurveID(1), QStringLiteral("S2(400)"));
  EXPECT_EQ(graph.CurveID(3), QStringLiteral("S2(420)"));
  EXPECT_EQ(graph.Data().Curve(2).Y, (std::vector<double>{2021, 2022, 2023}));
  EXPECT_EQ(table.Cell(3, 2).ToDouble(), 2022);
  EXPECT_EQ(table.Cell(4, 3).ToDouble(), 2033);

  ASSERT_EQ(m3D->LoadMethod(method), 0);
  ASSERT_EQ(m3D->LoadAcqData(StoredMaps(*method, {"R1", "R2"}, {})), 0);
  ASSERT_EQ(graph.CurveCount(), 3);
  EXPECT_EQ(graph.CurveID(2), QStringLiteral("R2(410)"));

  ASSERT_EQ(m3D->LoadMethod(method), 0);
  EXPECT_EQ(m3D->LoadAcqData(StoredMaps(*method, {}, {})), 0);
  EXPECT_EQ(graph.CurveCount(), 0);
  EXPECT_TRUE(graph.RedrawEnabled());
}

// A map stopped in its second y step, shown again: the legend names the
// steps with data, as during the run; the table keeps a column for each.
TEST_F(Scan3DTest, AStoppedMapShowsCurvesOnlyForTheStepsItMeasured) {
  SetAxis(1, 400, 401);
  SetAxis(2, 400, 420);
  const auto method = Method();
  ASSERT_EQ(m3D->LoadMethod(method), 0);
  auto data = RunData(*method, {}, {"S1"});
  for (int32_t j = 1; j <= method->PointCount(1); ++j)
    data->StoreMapValues(1, j, 1, CAcqData::ResSample, CVector(std::vector<double>{10.0 + j}));
  data->StoreMapValues(1, 1, 2, CAcqData::ResSample, CVector(std::vector<double>{21}));
  ASSERT_EQ(m3D->LoadAcqData(data), 0);
  const KVGraph& graph = *m3D->Graph();
  ASSERT_EQ(graph.CurveCount(), 2);
  EXPECT_EQ(graph.CurveID(1), QStringLiteral("S1(400)"));
  EXPECT_EQ(graph.CurveID(2), QStringLiteral("S1(410)"));
  EXPECT_EQ(m3D->Spread()->NrCols(), 4);
}

// A result shown without its method: the map stands under the wavelengths
// it was measured at, not under those the entries give now.
TEST_F(Scan3DTest, AStoredMapIsLaidOutOnItsOwnAxes) {
  SetAxis(1, 400, 402);
  SetAxis(2, 300, 330);
  const auto method = Method();
  // The page now holds another method: x on the other monochromator, a
  // smaller map at other wavelengths.
  ChooseScanType(1, "Excitation");
  SetAxis(1, 500, 501);
  SetAxis(2, 600, 610);
  m3D->ClearAcqData();
  ASSERT_EQ(m3D->LoadAcqData(StoredMaps(*method, {}, {"S1"})), 0);
  const KVSpread& table = *m3D->Spread();
  ASSERT_EQ(table.NrRows(), 5);
  ASSERT_EQ(table.NrCols(), 5);
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(table.Cell(1, r).ToDouble(), 400 + 0.5 * (r - 1)) << "row " << r;
  for (int c = 2; c <= 5; ++c) {
    EXPECT_EQ(table.ColDef(c)->Caption(), QStringLiteral("Int(%1)").arg(300 + 10 * (c - 2))) << "column " << c;
    // 1000 for the item, 10 per y step, 1 per x point.
    EXPECT_EQ(table.Cell(c, 5).ToDouble(), 1000 + 10 * (c - 1) + 5) << "column " << c;
  }
  const KVGraph& graph = *m3D->Graph();
  ASSERT_EQ(graph.CurveCount(), 4);
  EXPECT_EQ(graph.CurveID(4), QStringLiteral("S1(330)"));
  EXPECT_EQ(graph.Data().Curve(4).X, (std::vector<double>{400, 400.5, 401, 401.5, 402}));
  // The x axis names the emission side that was scanned.
  EXPECT_EQ(graph.Data().Axis(1).Caption, QStringLiteral("EmWl"));

  // Shown again, the map replaces the one before.
  ASSERT_EQ(m3D->LoadAcqData(StoredMaps(*method, {"R1"}, {})), 0);
  EXPECT_EQ(graph.CurveCount(), 4);
  EXPECT_EQ(graph.CurveID(1), QStringLiteral("R1(300)"));
}

// The graph names a map's curves by item and y step; a selected one goes
// to the host as that step's curve with the item's information.
TEST_F(Scan3DTest, SelectedMapCurvesAreHandedOutAsTheirYStepsCurves) {
  SetAxis(1, 400, 401);
  SetAxis(2, 400, 420);
  const auto method = Method();
  ASSERT_EQ(m3D->LoadMethod(method), 0);
  ASSERT_EQ(m3D->LoadAcqData(StoredMaps(*method, {"R1"}, {"S1", "S2"})), 0);
  KVGraph& graph = *m3D->Graph();
  auto infos = std::make_shared<CKeyedList>();
  auto curves = std::make_shared<CKeyedList>();
  m3D->GetSelectedCurves(infos, curves);
  EXPECT_EQ(curves->Count(), 0);

  // The page now scans x on the other side; the curves still are what was
  // measured.
  ChooseScanType(1, "Excitation");
  ASSERT_EQ(m3D->LoadAcqData(StoredMaps(*method, {"R1"}, {"S1", "S2"})), 0);
  // The map's graph selects one curve at a time.
  graph.SelectCurve(3);
  m3D->GetSelectedCurves(infos, curves);
  graph.SelectCurve(1);
  m3D->GetSelectedCurves(infos, curves);
  ASSERT_EQ(infos->Count(), 2);
  ASSERT_EQ(curves->Count(), 2);
  const auto first = curves->Item(1).ToObjectAs<CCurve>();
  const auto second = curves->Item(2).ToObjectAs<CCurve>();
  EXPECT_EQ(first->ID(), QStringLiteral("S2(420)"));
  EXPECT_EQ(second->ID(), QStringLiteral("S2(400)"));
  EXPECT_EQ(second->XDef()->ID(), QStringLiteral("EmWl"));  // the data's own x axis
  EXPECT_EQ(second->X()->Values(), (std::vector<double>{400, 400.5, 401}));
  EXPECT_EQ(second->Y()->Values(), (std::vector<double>{2011, 2012, 2013}));
  EXPECT_EQ(first->Y()->Values(), (std::vector<double>{2031, 2032, 2033}));
  for (int32_t i = 1; i <= 2; ++i) {
    EXPECT_EQ(infos->Key(i), QStringLiteral("2"));
    EXPECT_EQ(infos->Item(i).ToObjectAs<CParamSet>()->ValueOf(QStringLiteral("SampleID")).ToString(),
              QStringLiteral("S2"));
  }
}
