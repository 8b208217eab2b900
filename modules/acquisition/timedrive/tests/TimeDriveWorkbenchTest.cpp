// The time drive hosted by the workbench window as an installation hosts
// it: made by its ProgID from libZOLKTimeDrive.so, run over the standards
// and samples of sample preparation on the simulated instrument.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "kvbase/AppClock.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CResults.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "quillet/QuilletHandOff.h"
#include "quillet/testsupport/QuilletTestSupport.h"
#include "workbench/testsupport/HostedModuleTest.h"
#include "TimeDriveTestSupport.h"

class TimeDriveWorkbenchTest : public HostedModuleTest {
 protected:
  void SetUp() override {
    HostedModuleTest::SetUp();
    SetUpHosting(QStringLiteral("ZOLKTD"), QStringLiteral("ZOLKTimeDrive.UCTimeDrive"));
  }

  // The window with the time drive on its acquisition tab, over a
  // 20 s drive every 1 s, two standards and two samples to measure.
  QWidget& OpenWithTimeDrive(bool pSingleRead) {
    QWidget& module = OpenWindowWithModule("UCTimeDrive", 2, 2);
    Entry(module, "KVEDuration").SetValue(Variant(20.0));
    Entry(module, "KVEInterval").SetValue(Variant(1.0));
    KVEntry& singleRead = Entry(module, "KVESingleRead");
    if (singleRead.Value().ToBool() != pSingleRead) singleRead.Check()->click();
    EXPECT_EQ(Entry(module, "KVEIntTime").isVisibleTo(&module), pSingleRead);
    return module;
  }
  static KVEntry& Entry(QWidget& pModule, const char* pName) {
    return *pModule.findChild<KVEntry*>(QLatin1String(pName));
  }
  std::shared_ptr<CAcqData> Result() const { return mWindow->SelectedResult()->AcqData(1); }
};

TEST_F(TimeDriveWorkbenchTest, ARunMeasuresEveryStandardAndSampleContinuouslyOrBySingleReads) {
  for (bool singleRead : {false, true}) {
    SCOPED_TRACE(singleRead ? "single reads" : "continuous");
    QWidget& module = OpenWithTimeDrive(singleRead);
    mWindow->StartAcquisition();
    const auto data = Result();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->StdCount(), 2);
    ASSERT_EQ(data->SampleCount(), 2);
    for (int32_t resType : {CAcqData::ResStandard, CAcqData::ResSample}) {
      for (int32_t item = 1; item <= 2; ++item) {
        EXPECT_TRUE(data->Measured(resType, item));
        const std::vector<double> values = StoredValues(*data, resType, item);
        ASSERT_EQ(values.size(), 21u);
        EXPECT_FALSE(CConvert::IsNoValue(values.back()));
      }
    }
    EXPECT_EQ(module.findChild<KVGraph*>(QStringLiteral("KVGResult"))->CurveCount(), 4);
    EXPECT_EQ(module.findChild<KVSpread*>(QStringLiteral("KVSResult"))->NrCols(), 5);
    mWindow.reset();
    ModMain::ExitApplication();
  }
}

// Every curve of the run selected on the graph and sent by Actions/Send
// Curves: the calculator gets each standard and each sample with the
// points that item read, the second of each kind as well as the first.
TEST_F(TimeDriveWorkbenchTest, SendCurvesHandsEveryItemItsOwnPoints) {
  QWidget& module = OpenWithTimeDrive(false);
  mWindow->StartAcquisition();
  const auto data = Result();
  ASSERT_NE(data, nullptr);
  KVGraph* graph = module.findChild<KVGraph*>(QStringLiteral("KVGResult"));
  ASSERT_EQ(graph->CurveCount(), 4);
  for (int curve = 1; curve <= graph->CurveCount(); ++curve) graph->SelectCurve(curve, curve > 1);

  CRecordingCalculator calculator;
  mWindow->ShowTab(QStringLiteral("TabSetup"));
  mWindow->MenuEntry(QStringLiteral("mnuActions"), 1)->trigger();
  ASSERT_EQ(calculator.Sent().size(), 1u) << CAppServices::ErrorShown().toStdString();
  const auto handed = QuilletHandOff::Read(calculator.Sent().front());
  ASSERT_EQ(handed.size(), 4u);
  size_t next = 0;
  for (int32_t resType : {CAcqData::ResStandard, CAcqData::ResSample}) {
    for (int32_t item = 1; item <= 2; ++item) {
      SCOPED_TRACE(item);
      const QuilletHandOff::SItem& pair = handed[next++];
      EXPECT_EQ(pair.SampleID, data->ItemInfo(resType, item)->ValueOf(QStringLiteral("SampleID")).ToString());
      EXPECT_EQ(pair.Curve->Y()->Values(), StoredValues(*data, resType, item));
    }
    // Each item read points of its own, so a curve of another item shows.
    EXPECT_NE(StoredValues(*data, resType, 1), StoredValues(*data, resType, 2));
  }
}

TEST_F(TimeDriveWorkbenchTest, StopKeepsThePointsReadSoFar) {
  OpenWithTimeDrive(false);
  // The user's Stop, 5 s into the first standard.
  CAppClock::Instance().Schedule(5000, [this] { mWindow->StopAcquisition(); });
  mWindow->StartAcquisition();
  const auto data = Result();
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->Measured(CAcqData::ResStandard, 1));
  const std::vector<double> values = StoredValues(*data, CAcqData::ResStandard, 1);
  ASSERT_EQ(values.size(), 21u);
  EXPECT_FALSE(CConvert::IsNoValue(values.front()));
  EXPECT_TRUE(CConvert::IsNoValue(values.back()));
  EXPECT_EQ(data->StdCount() + data->SampleCount(), 1);  // the run ended there
}

TEST_F(TimeDriveWorkbenchTest, AnAbortEndsTheRunWithoutTheItemItInterrupted) {
  OpenWithTimeDrive(true);
  // Esc, confirmed, while the module waits for its sixth read.
  CAppClock::Instance().Schedule(5500, [] { CAppServices::SetAbortRequested(true); });
  mWindow->StartAcquisition();
  EXPECT_FALSE(CAppServices::AbortRequested());  // the run is over and took the flag back
  const auto results = mWindow->SelectedResult();
  const auto data = results && results->AcqDataCount() > 0 ? results->AcqData(1) : nullptr;
  EXPECT_FALSE(data && data->StdCount() > 0 && data->Measured(CAcqData::ResStandard, 1));
}
