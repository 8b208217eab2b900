// The calculation module: its statistics, and the module as the workbench
// reaches it, made by its ProgID and called by name.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableView>

#include "calc/CalcStatistics.h"
#include "calc/UCDataCalc.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CRights.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/CVector.h"
#include "kvbase/KvNoValue.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "platform/ProgIdRegistry.h"

namespace {

constexpr double kNo = kNoValueNumber;

// Axis pAxis of pMethod: one sub-axis, pID in nm, over pPoints.
void SetAxis(CMethAcquis& pMethod, int32_t pAxis, const char* pID, const std::vector<double>& pPoints) {
  pMethod.SetSubAxisCount(pAxis, 1);
  pMethod.SetAxisDef(pAxis, 1, CAppServices::NewParamDef(pID, 2, pID, "nm", 0, "0.0", "", "", true, 0, 0));
  pMethod.SetPointCount(pAxis, static_cast<int32_t>(pPoints.size()));
  for (size_t p = 0; p < pPoints.size(); ++p) pMethod.SetPointValue(pAxis, 1, static_cast<int32_t>(p) + 1, pPoints[p]);
}

// Data of pMethod with one channel and standards and samples of these IDs,
// nothing stored yet.
std::shared_ptr<CAcqData> DataOf(CMethAcquis& pMethod, const QStringList& pStds, const QStringList& pSamples) {
  pMethod.SetResultDefCount(1);
  pMethod.SetResultDef(1, CAppServices::NewResultDef("Int", 2, "Intensity", "", "0.00"));
  auto data = std::make_shared<CAcqData>();
  data->SetMethod(pMethod);
  data->SetupFromMethod();
  CParamSet info;
  info.Add(CAppServices::NewParamDef("SampleID", 4, "ID", "", 0, "", "", "", true, 0, 0), Variant(QString()));
  for (const QString& id : pStds) {
    info.SetValueOf("SampleID", Variant(id));
    data->AddStd(info);
  }
  for (const QString& id : pSamples) {
    info.SetValueOf("SampleID", Variant(id));
    data->AddSample(info);
  }
  return data;
}

// Data over an axis 10, 20, 30, 40: a standard "S1" and two samples, "A"
// with a missing point and "B" with none read.
std::shared_ptr<CAcqData> Data() {
  CMethAcquis method;
  method.SetAxisCount(1);
  SetAxis(method, 1, "WL", {10, 20, 30, 40});
  auto data = DataOf(method, {"S1"}, {"A", "B"});
  const double standard[] = {1, 3, 2, 4};
  for (int p = 1; p <= 4; ++p) data->StoreValues(1, p, CAcqData::ResStandard, CVector({standard[p - 1]}), 0);
  data->StoreValues(1, 1, CAcqData::ResSample, CVector({2}), 0);
  data->StoreValues(1, 2, CAcqData::ResSample, CVector({6}), 0);
  data->StoreValues(1, 4, CAcqData::ResSample, CVector({4}), 0);
  return data;
}

// Maps of a 3D scan: x 400, 410, 420 (emission), y steps 300 and 310
// (excitation); standard "R1" and sample "S1", each point 100 x item + 10 x
// y step + x point, the sample counting as item 2.
std::shared_ptr<CAcqData> MapData() {
  CMethAcquis method;
  method.SetAxisCount(2);
  SetAxis(method, 1, "EmWl", {400, 410, 420});
  SetAxis(method, 2, "ExWl", {300, 310});
  auto data = DataOf(method, {"R1"}, {"S1"});
  for (int32_t resType : {CAcqData::ResStandard, CAcqData::ResSample}) {
    const double item = resType == CAcqData::ResStandard ? 1 : 2;
    for (int32_t i = 1; i <= 2; ++i)
      for (int32_t j = 1; j <= 3; ++j) data->StoreMapValues(1, j, i, resType, CVector({100 * item + 10 * i + j}));
  }
  return data;
}

TEST(CalcStatistics, SmoothingTakesTheNeighboursThereAre) {
  struct SCase {
    const char* Meaning;
    std::vector<double> Values;
    int32_t Points;
    std::vector<double> Expected;
  };
  const SCase cases[] = {
      {"one point leaves the values", {1, 5, 3}, 1, {1, 5, 3}},
      {"three points, the ends take two", {1, 2, 3, 4, 5}, 3, {1.5, 2, 3, 4, 4.5}},
      {"an even count is the next odd one", {1, 2, 3, 4, 5}, 2, {1.5, 2, 3, 4, 4.5}},
      {"a missing point stays missing and counts for nobody", {2, kNo, 4}, 3, {2, kNo, 4}},
  };
  for (const SCase& c : cases) EXPECT_EQ(KVCalc::Smooth(c.Values, c.Points), c.Expected) << c.Meaning;
}

TEST(CalcStatistics, ResultsPerStandardAndSample) {
  const auto table = KVCalc::Calculate(*Data(), 1, 1, 1);
  ASSERT_EQ(table->RowCount(), 3);
  struct SRow {
    const char* Type;
    int32_t Item;
    const char* ID;
    int32_t Points;
    double Maximum, XAtMax, Mean, Area;
  };
  const SRow rows[] = {
      {"Standard", 1, "S1", 4, 4, 40, 2.5, 10 * (2 + 2.5 + 3)},
      // The missing third point: the trapezoid runs from 20 to 40.
      {"Sample", 1, "A", 3, 6, 20, 4, 10 * 4 + 20 * 5},
      {"Sample", 2, "B", 0, kNo, kNo, kNo, kNo},
  };
  for (int32_t r = 1; r <= 3; ++r) {
    const SRow& row = rows[r - 1];
    SCOPED_TRACE(row.ID);
    EXPECT_EQ(table->Value(KVCalc::ColType, r).ToString(), row.Type);
    EXPECT_EQ(table->Value(KVCalc::ColItem, r).ToLong(), row.Item);
    EXPECT_EQ(table->Value(KVCalc::ColSampleID, r).ToString(), row.ID);
    EXPECT_EQ(table->Value(KVCalc::ColPoints, r).ToLong(), row.Points);
    EXPECT_DOUBLE_EQ(table->Value(KVCalc::ColMaximum, r).ToDouble(), row.Maximum);
    EXPECT_DOUBLE_EQ(table->Value(KVCalc::ColXAtMax, r).ToDouble(), row.XAtMax);
    EXPECT_DOUBLE_EQ(table->Value(KVCalc::ColMean, r).ToDouble(), row.Mean);
    EXPECT_DOUBLE_EQ(table->Value(KVCalc::ColArea, r).ToDouble(), row.Area);
  }
  // A channel the data do not have.
  EXPECT_EQ(ErrorOf([] { KVCalc::Calculate(*Data(), 2, 1, 1); }), 9);
}

// Of a map, each item's values come from the curve of the chosen y step.
TEST(CalcStatistics, MapsGiveTheResultsOfTheChosenYStep) {
  const struct {
    int32_t YStep;
    double StdMaximum, SampleMean;
  } cases[] = {{1, 113, 212}, {2, 123, 222}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.YStep);
    const auto table = KVCalc::Calculate(*MapData(), 1, 1, c.YStep);
    ASSERT_EQ(table->RowCount(), 2);
    EXPECT_EQ(table->Value(KVCalc::ColPoints, 1).ToLong(), 3);
    EXPECT_DOUBLE_EQ(table->Value(KVCalc::ColMaximum, 1).ToDouble(), c.StdMaximum);
    EXPECT_DOUBLE_EQ(table->Value(KVCalc::ColXAtMax, 1).ToDouble(), 420);
    EXPECT_DOUBLE_EQ(table->Value(KVCalc::ColMean, 2).ToDouble(), c.SampleMean);
    EXPECT_DOUBLE_EQ(table->Value(KVCalc::ColArea, 2).ToDouble(), 20 * c.SampleMean);
  }
  // A y step the maps do not have.
  EXPECT_EQ(ErrorOf([] { KVCalc::Calculate(*MapData(), 1, 1, 3); }), 9);
  // A one-axis result has no y steps to choose from: the step is not asked.
  EXPECT_EQ(KVCalc::Calculate(*Data(), 1, 1, 3)->RowCount(), 3);
}

// The module made as the workbench makes it.
class CalcModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mControl.reset(CProgIdRegistry::Instance().CreateControl("KVCalc.UCDataCalc", nullptr));
    ASSERT_TRUE(mControl);
    mControl->SetEventSink([this](const QString& pName, Args& pArgs) {
      mEvents << pName + (pArgs.empty() ? QString() : "=" + pArgs[0].ToString());
    });
  }
  int32_t Status(const QString& pMember, Args pArgs = {}) { return mControl->Call(pMember, pArgs).ToLong(); }
  static Variant Obj(const std::shared_ptr<CAutoObject>& pObject) { return Variant(pObject); }

  std::unique_ptr<CAxControl> mControl;
  QStringList mEvents;
};

TEST_F(CalcModuleTest, KeepsItsMethodAndCalculatesTheDataItIsGiven) {
  auto method = std::make_shared<CMethCalc>();
  method->SetName("Peaks");
  method->SetModuleTag("KVCalc:1.00.00");
  method->SetParamValueOf("Smoothing", 3, Variant(int32_t(3)));
  EXPECT_EQ(Status("LoadMethod", {Obj(method)}), 0);
  auto collected = std::make_shared<CMethCalc>();
  EXPECT_EQ(Status("UpdateMethod", {Obj(collected)}), 0);
  EXPECT_TRUE(collected->IsEqual(*method));

  EXPECT_EQ(Status("LoadAcqData", {Obj(Data())}), 0);
  EXPECT_EQ(Status("ReCalculate"), 0);
  auto results = mControl->Get("DataRef").ToObjectAs<CGenericList>();
  ASSERT_TRUE(results);
  ASSERT_EQ(results->RowCount(), 3);
  // Smoothed over three points: 1,3,2,4 gives 2,2,3,3.
  EXPECT_DOUBLE_EQ(results->Value(KVCalc::ColMaximum, 1).ToDouble(), 3);
  EXPECT_EQ(static_cast<UCDataCalc*>(mControl.get())->Graph()->CurveCount(), 3);

  // A wrong object is refused with a number, not a crash.
  EXPECT_EQ(Status("LoadMethod", {Variant(QString("no method"))}), PlatformError::TypeMismatch);
  EXPECT_EQ(Status("LoadMethod", {Obj(std::make_shared<CMethAcquis>())}), PlatformError::TypeMismatch);
  mControl->Call("ClearResults");
  EXPECT_EQ(mControl->Get("DataRef").ToObjectAs<CGenericList>()->RowCount(), 0);
}

TEST_F(CalcModuleTest, TheUsersEditRecalculatesAndIsReported) {
  auto* calc = static_cast<UCDataCalc*>(mControl.get());
  auto rights = std::make_shared<CRights>();
  rights->Reset();
  EXPECT_EQ(Status("SetupModule", {Obj(std::make_shared<CConfig>()), Obj(rights)}), 0);
  mControl->Call("ClearMethod");
  EXPECT_EQ(Status("LoadAcqData", {Obj(Data())}), 0);
  EXPECT_EQ(Status("DisplayPage", {Variant(int32_t(1)), Variant(false)}), 0);
  EXPECT_EQ(mEvents, (QStringList{"GraphSelected=121", "SpreadSelected=0"}));
  mEvents.clear();
  auto* smoothing = calc->findChild<QSpinBox*>("KVESmoothing");
  ASSERT_TRUE(smoothing && smoothing->isEnabled());
  smoothing->setValue(3);
  EXPECT_EQ(mEvents, QStringList{"NewDataAvail"});
  auto collected = std::make_shared<CMethCalc>();
  mControl->Call("UpdateMethod", {Obj(collected)});
  EXPECT_EQ(collected->ParamValueOf("Smoothing", Variant()).ToLong(), 3);
  // Locked, or without the right to create methods: no edits.
  mControl->Call("DisplayPage", {Variant(int32_t(1)), Variant(true)});
  EXPECT_FALSE(smoothing->isEnabled());
  EXPECT_EQ(Status("SetupModule", {Obj(std::make_shared<CConfig>()), Obj(std::make_shared<CRights>())}), 0);
  mControl->Call("DisplayPage", {Variant(int32_t(1)), Variant(false)});
  EXPECT_FALSE(smoothing->isEnabled());
  // The results view.
  mEvents.clear();
  calc->ShowView(2);
  EXPECT_EQ(mEvents, (QStringList{"GraphSelected=0", "SpreadSelected=9"}));
}

TEST_F(CalcModuleTest, SelectedCurvesPairTheirInformationByItemNumber) {
  auto* calc = static_cast<UCDataCalc*>(mControl.get());
  mControl->Call("LoadAcqData", {Obj(Data())});
  mControl->Call("ReCalculate");
  auto infos = std::make_shared<CKeyedList>();
  auto curves = std::make_shared<CKeyedList>();
  mControl->Call("GetSelectedCurves", {Obj(infos), Obj(curves)});
  EXPECT_EQ(infos->Count(), 0);  // nothing selected, nothing added
  calc->Graph()->SelectCurve(2);
  mControl->Call("GetSelectedCurves", {Obj(infos), Obj(curves)});
  ASSERT_EQ(infos->Count(), 1);
  ASSERT_EQ(curves->Count(), 1);
  EXPECT_EQ(infos->Key(1), "1");
  EXPECT_EQ(curves->Key(1), "1");
  EXPECT_EQ(infos->Item(1).ToObjectAs<CParamSet>()->ValueOf("SampleID").ToString(), "A");
}

TEST_F(CalcModuleTest, AMapResultOffersItsYStepsAndCalculatesTheChosenOne) {
  auto* calc = static_cast<UCDataCalc*>(mControl.get());
  mControl->Call("ClearMethod");
  QComboBox& steps = *calc->YStepList();
  EXPECT_TRUE(steps.isHidden());

  EXPECT_EQ(Status("LoadAcqData", {Obj(MapData())}), 0);
  EXPECT_EQ(Status("ReCalculate"), 0);
  EXPECT_FALSE(steps.isHidden());
  ASSERT_EQ(steps.count(), 2);
  EXPECT_EQ(steps.itemText(0), "300 nm");
  EXPECT_EQ(steps.itemText(1), "310 nm");
  EXPECT_EQ(steps.currentIndex(), 0);
  auto results = [&] { return mControl->Get("DataRef").ToObjectAs<CGenericList>(); };
  EXPECT_DOUBLE_EQ(results()->Value(KVCalc::ColMaximum, 2).ToDouble(), 213);
  EXPECT_EQ(calc->Graph()->Data().Curve(2).Y, (std::vector<double>{211, 212, 213}));

  mEvents.clear();
  steps.setCurrentIndex(1);
  EXPECT_EQ(mEvents, QStringList{"NewDataAvail"});
  EXPECT_DOUBLE_EQ(results()->Value(KVCalc::ColMaximum, 2).ToDouble(), 223);
  EXPECT_EQ(calc->Graph()->Data().Curve(2).Y, (std::vector<double>{221, 222, 223}));
  auto collected = std::make_shared<CMethCalc>();
  mControl->Call("UpdateMethod", {Obj(collected)});
  EXPECT_EQ(collected->ParamValueOf("YStep", Variant()).ToLong(), 2);

  // A one-axis result has none to offer.
  EXPECT_EQ(Status("LoadAcqData", {Obj(Data())}), 0);
  EXPECT_TRUE(steps.isHidden());
  EXPECT_EQ(Status("ReCalculate"), 0);
  EXPECT_EQ(results()->RowCount(), 3);
}

// Without an axis (a read) each item's curve runs over the point numbers up
// to its own highest point: its results and its curve in the graph stop
// there, however far the other items' curves run.
TEST_F(CalcModuleTest, CurvesWithoutAnAxisEndAtTheirItemsHighestPoint) {
  auto* calc = static_cast<UCDataCalc*>(mControl.get());
  CMethAcquis method;
  auto data = DataOf(method, {"R1"}, {"S1", "S2"});
  data->StoreValues(2, 3, CAcqData::ResSample, CVector({4}), 0);
  data->StoreValues(1, 2, CAcqData::ResStandard, CVector({5}), 0);
  data->StoreValues(1, 1, CAcqData::ResSample, CVector({2}), 0);
  data->StoreValues(2, 1, CAcqData::ResSample, CVector({6}), 0);
  mControl->Call("LoadAcqData", {Obj(data)});
  ASSERT_EQ(Status("ReCalculate"), 0);
  const auto results = mControl->Get("DataRef").ToObjectAs<CGenericList>();
  ASSERT_EQ(results->RowCount(), 3);
  const struct {
    const char* ID;
    int32_t Points;
    double XAtMax, Area;
    std::vector<double> X, Y;
  } items[] = {
      {"R1", 1, 2, kNo, {1, 2}, {kNo, 5}},
      {"S1", 1, 1, kNo, {1}, {2}},
      {"S2", 2, 1, 2 * (6 + 4) / 2.0, {1, 2, 3}, {6, kNo, 4}},
  };
  ASSERT_EQ(calc->Graph()->CurveCount(), 3);
  for (int32_t r = 1; r <= 3; ++r) {
    const auto& item = items[r - 1];
    SCOPED_TRACE(item.ID);
    EXPECT_EQ(results->Value(KVCalc::ColSampleID, r).ToString(), item.ID);
    EXPECT_EQ(results->Value(KVCalc::ColPoints, r).ToLong(), item.Points);
    EXPECT_DOUBLE_EQ(results->Value(KVCalc::ColXAtMax, r).ToDouble(), item.XAtMax);
    EXPECT_DOUBLE_EQ(results->Value(KVCalc::ColArea, r).ToDouble(), item.Area);
    EXPECT_EQ(calc->Graph()->Data().Curve(r).X, item.X);
    EXPECT_EQ(calc->Graph()->Data().Curve(r).Y, item.Y);
  }
}

// What the user sees: captions in full, and room above the highest curve.
TEST_F(CalcModuleTest, CaptionsShowInFullAndTheCurvesStayOffTheFrame) {
  auto* calc = static_cast<UCDataCalc*>(mControl.get());
  calc->resize(900, 600);
  calc->show();
  mControl->Call("LoadAcqData", {Obj(Data())});
  mControl->Call("ReCalculate");
  QTableView& view = *calc->Table()->View();
  const QFontMetrics header(view.horizontalHeader()->font());
  for (int col = 0; col < view.model()->columnCount(); ++col) {
    const QString caption = view.model()->headerData(col, Qt::Horizontal).toString();
    EXPECT_GT(view.columnWidth(col), header.horizontalAdvance(caption)) << caption.toStdString();
  }
  double low = 0;
  double high = 0;
  calc->Graph()->Data().PresentEnds(2, low, high);
  EXPECT_EQ(low, 0);
  EXPECT_GT(high, 6);  // above the highest point, sample A's
  calc->hide();
}

// Readings less their background go below 0 when the background was the
// larger: the intensity axis follows them down, with room below the lowest
// point as above the highest, and a curve that lies wholly below 0 is
// still drawn inside the frame.
TEST_F(CalcModuleTest, CurvesBelowZeroTakeTheIntensityAxisDownWithThem) {
  struct Case {
    const char* Name;
    std::vector<double> Values;
    double Lowest;
    double Highest;
  };
  const Case cases[] = {
      {"above 0", {1, 3, 2, 4}, 1, 4},
      {"dipping below 0", {-2, 3, 1, 4}, -2, 4},
      {"wholly below 0", {-66, -64, -65, -65.5}, -66, -64},
      {"flat below 0", {-5, -5, -5, -5}, -5, -5},
  };
  auto* calc = static_cast<UCDataCalc*>(mControl.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CMethAcquis method;
    method.SetAxisCount(1);
    SetAxis(method, 1, "Time", {0, 1, 2, 3});
    auto data = DataOf(method, {"Blank"}, {});
    for (int p = 1; p <= 4; ++p) data->StoreValues(1, p, CAcqData::ResStandard, CVector({c.Values[p - 1]}), 0);
    mControl->Call("LoadAcqData", {Obj(data)});
    mControl->Call("ReCalculate");
    double low = 0;
    double high = 0;
    calc->Graph()->Data().PresentEnds(2, low, high);
    EXPECT_LT(low, c.Lowest);
    EXPECT_GT(high, c.Highest);
    // The baseline stays where it was whenever the curves leave it room.
    if (c.Lowest >= 0) {
      EXPECT_EQ(low, 0);
    }
  }
}

}  // namespace
