// The wavelength scan's run against a scripted instrument object, on the
// virtual clock.
#include "WLScanTestSupport.h"

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "instrument/CZOLKProxy.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVGraph.h"

namespace {

const QString kScanRead = QStringLiteral("Get Scan.Intensity");
using ScanAnswer = std::pair<QString, QString>;
const ScanAnswer kScanEnd{QStringLiteral("EOD:No more data"), QString()};
ScanAnswer ScanPoints(const char* pValues) { return {QString(), QString::fromLatin1(pValues)}; }

std::vector<double> StoredScan(const CAcqData& pData, int32_t pResType, int32_t pItem) {
  CVector x;
  CVector y;
  pData.Curve(pResType, pItem, 1, x, y);
  return y.Values();
}

QString LogText(const ServerScript& pScript) { return pScript.Log.join(QLatin1Char('\n')); }

}  // namespace

class WLScanRunTest : public WLScanTest {
 protected:
  void SetUp() override {
    WLScanTest::SetUp();
    ClearFlags();
  }
  void TearDown() override {
    ClearFlags();
    WLScanTest::TearDown();
  }
  static void ClearFlags() {
    CAppServices::SetAbortRequested(false);
    CDataServices::SetStopRequested(false);
  }
  // A run of the page's method (400 to 401 nm: 3 points) over standard
  // "R1" and sample "S1", set up and ready for MeasureSample.
  void StartRun() {
    SetRange(400, 401);
    mMethod = Method();
    mScript = Script();
    mData = RunData(*mMethod, {QStringLiteral("R1")}, {QStringLiteral("S1")});
    ASSERT_EQ(mWL->InitMeasurement(mMethod, mData), 0);
    mScript->Log.clear();
    mEvents.clear();
  }
  int32_t Measure(int32_t pResType, const char* pID) {
    return mWL->MeasureSample(mMethod, pResType, 1, SampleInfo(QLatin1String(pID)));
  }

  std::shared_ptr<CMethAcquis> mMethod;
  std::shared_ptr<ServerScript> mScript;
  std::shared_ptr<CAcqData> mData;
};

TEST_F(WLScanRunTest, PointsFillTheColumnAndCurveAsTheyComeAndAreStoredWhenTheScanEnds) {
  StartRun();
  mScript->ExecInTurn[kScanRead] = {ScanPoints(""), ScanPoints(""), ScanPoints("12.5;13.0;13.4"), kScanEnd};
  int reads = 0;
  std::vector<double> shownAtThirdRead;
  mScript->OnExec = [&](const QString& pCmd) {
    if (pCmd == kScanRead && ++reads == 4) {
      shownAtThirdRead = ColumnOf(*mWL->Spread(), 2);
      shownAtThirdRead.resize(4);
    }
  };
  ASSERT_EQ(Measure(CAcqData::ResStandard, "R1"), 0);
  EXPECT_EQ(reads, 4);
  EXPECT_EQ(shownAtThirdRead, (std::vector<double>{12.5, 13.0, 13.4, kNoPoint}));
  EXPECT_EQ(StoredScan(*mData, CAcqData::ResStandard, 1), (std::vector<double>{12.5, 13.0, 13.4}));
  EXPECT_TRUE(mData->Measured(CAcqData::ResStandard, 1));
  EXPECT_EQ(mEvents, QStringList{QStringLiteral("NewDataAvail")});
  EXPECT_EQ(mWL->Graph()->CurveCount(), 1);
  // The lamp only around the scan, then back to the start.
  const QStringList& log = mScript->Log;
  const int lampOn = log.indexOf(QStringLiteral("Exec Set Lamp=On"));
  const int run = log.indexOf(QStringLiteral("Exec Run Scan"));
  const int lampOff = log.indexOf(QStringLiteral("Exec Set Lamp=Off"));
  ASSERT_GE(lampOn, 0) << LogText(*mScript).toStdString();
  EXPECT_LT(lampOn, run);
  EXPECT_GT(lampOff, run);
  EXPECT_TRUE(log.last().startsWith(QStringLiteral("Poll")) || log.last().startsWith(QStringLiteral("Start")))
      << LogText(*mScript).toStdString();
}

TEST_F(WLScanRunTest, TheEndOfDataAtOnceGivesAMeasuredItemWithoutPoints) {
  StartRun();
  mScript->ExecInTurn[kScanRead] = {kScanEnd};
  ASSERT_EQ(Measure(CAcqData::ResSample, "S1"), 0);
  EXPECT_TRUE(mData->Measured(CAcqData::ResSample, 1));
  EXPECT_EQ(mData->RecordCount(), 0);
  EXPECT_EQ(mEvents, QStringList{QStringLiteral("NewDataAvail")});
  EXPECT_EQ(mWL->Spread()->Contents()->ColDef(2)->ID(), QStringLiteral("IntS1"));
}

TEST_F(WLScanRunTest, AFailedReadKeepsWhatWasShownButStoresNothing) {
  StartRun();
  mScript->ExecInTurn[kScanRead] = {ScanPoints("1;2"), {QStringLiteral("LumStopped:stopped"), QString()}};
  EXPECT_NE(Measure(CAcqData::ResStandard, "R1"), 0);
  EXPECT_EQ(ColumnOf(*mWL->Spread(), 2).front(), 1);
  EXPECT_EQ(mData->RecordCount(), 0);
  EXPECT_FALSE(mData->Measured(CAcqData::ResStandard, 1));
  EXPECT_TRUE(mEvents.isEmpty());
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Set Lamp=Off")), 0);  // ExitMeasurement's
}

TEST_F(WLScanRunTest, TheToolbarsStopLetsTheScanFinish) {
  StartRun();
  mScript->ExecInTurn[kScanRead] = {ScanPoints("1"), ScanPoints("2"), ScanPoints("3"), kScanEnd};
  CDataServices::SetStopRequested(true);
  ASSERT_EQ(Measure(CAcqData::ResStandard, "R1"), 0);
  EXPECT_EQ(StoredScan(*mData, CAcqData::ResStandard, 1), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(mScript->Count(QStringLiteral("Stop")), 0);
}

TEST_F(WLScanRunTest, AnItemMeasuredAgainGetsASecondColumnAndCurveNamedAfterTheRun) {
  mWL->SetupModule(UserConfig(false), Rights(true));  // results kept: names prefixed
  StartRun();
  for (int i = 0; i < 2; ++i) {
    mScript->ExecInTurn[kScanRead] = {kScanEnd};
    ASSERT_EQ(Measure(CAcqData::ResStandard, "R1"), 0);
  }
  const auto contents = mWL->Spread()->Contents();
  ASSERT_EQ(contents->ColCount(), 3);
  EXPECT_EQ(contents->ColDef(2)->ID(), QStringLiteral("IntR1"));
  EXPECT_EQ(contents->ColDef(3)->ID(), QStringLiteral("IntR1"));
  EXPECT_EQ(contents->ColDef(3)->Caption(), QStringLiteral("Int(Run1.R1)"));
  ASSERT_EQ(mWL->Graph()->CurveCount(), 2);
  EXPECT_EQ(mWL->Graph()->CurveID(2), QStringLiteral("Run1.R1"));
}

TEST_F(WLScanRunTest, TheScanIsSetUpFromTheMethodWithDefaultsForWhatItLacks) {
  SetPanelWavelengths(350, 450);
  ChooseScanType("Excitation");
  StartRun();
  auto bare = std::make_shared<CMethAcquis>();
  mScript->Log.clear();
  ASSERT_EQ(mWL->InitMeasurement(bare, mData), 0);
  const QString log = LogText(*mScript);
  for (const char* sent : {"Scan.Type=1", "Scan.Start=400.0", "Scan.End=600.0", "Scan.Interval=0.5", "Scan.Speed=1200"})
    EXPECT_TRUE(log.contains(QLatin1String(sent))) << sent << "\n" << log.toStdString();
  // The emission monochromator waits at the default fixed 400 nm.
  EXPECT_EQ(mWL->Proxy()->ExStartWL(), 400);
  EXPECT_EQ(mWL->Proxy()->EmStartWL(), 400);
}

TEST_F(WLScanRunTest, WithoutAutoLampNoLampCommandGoesOutAndTheRunEndsAtTheStartUnlocked) {
  E("KVEAutoLamp").UserChoose(1);  // Off
  ASSERT_FALSE(mWL->AutoLamp());
  StartRun();
  mScript->ExecInTurn[kScanRead] = {kScanEnd};
  ASSERT_EQ(Measure(CAcqData::ResStandard, "R1"), 0);
  EXPECT_EQ(mWL->ExitMeasurement(mMethod), 0);
  EXPECT_FALSE(LogText(*mScript).contains(QStringLiteral("Lamp"))) << LogText(*mScript).toStdString();
  EXPECT_EQ(mScript->Log.last(), QStringLiteral("Lock 0"));
}

TEST_F(WLScanRunTest, ExitAfterAFailedSetUpStillReturnsToTheStoredStartAndUnlocks) {
  SetRange(400, 401);
  mMethod = Method();
  mScript = Script();
  mData = RunData(*mMethod, {QStringLiteral("R1")}, {});
  mScript->LockResult = QStringLiteral("LockErr:in use");
  EXPECT_NE(mWL->InitMeasurement(mMethod, mData), 0);
  mScript->Log.clear();
  EXPECT_EQ(mWL->ExitMeasurement(mMethod), 0);
  const QString log = LogText(*mScript);
  EXPECT_TRUE(log.contains(QStringLiteral("Wl=0.0;0.0"))) << log.toStdString();
  EXPECT_EQ(mScript->Log.first(), QStringLiteral("Exec Set Lamp=Off"));
  EXPECT_EQ(mScript->Log.last(), QStringLiteral("Lock 0"));
}
