// The wavelength scan's run against a scripted instrument object, on the
// virtual clock.
#include "WLScanTestSupport.h"

#include <algorithm>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "instrument/CZOLKProxy.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVGraph.h"

namespace {

// Each read of scan data the scripted instrument receives; the scripts give their answers to it
// one per read, in turn, and the tests count reads by it.
const QString kScanRead = QStringLiteral("Get Scan.Intensity");
using ScanAnswer = std::pair<QString, QString>;
// A scripted answer holds an error text first and the value text second. This one, with no values,
// ends the data, and every scan that ends well stops on it.
const ScanAnswer kScanEnd{QStringLiteral("EOD:No more data"), QString()};
// A read that succeeds, carrying a semicolon-separated batch of intensities. An empty string is a
// read that brings no new point.
ScanAnswer ScanPoints(const char* pValues) { return {QString(), QString::fromLatin1(pValues)}; }

// Only the item's stored y values are returned, the wavelengths dropped. Compared against a list
// with kNoPoint, they show which grid points were never read.
std::vector<double> StoredScan(const CAcqData& pData, int32_t pResType, int32_t pItem) {
  CVector x;
  CVector y;
  pData.Curve(pResType, pItem, 1, x, y);
  return y.Values();
}

// The log as one text, so that a failed assertion prints all of it and contains() can search every
// entry at once.
QString LogText(const ServerScript& pScript) { return pScript.Log.join(QLatin1Char('\n')); }

}  // namespace

// The abort and stop flags are process-wide, set through static setters, so they are cleared
// before and after each test; otherwise one test's abort would end the next test's scan at once.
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
    // MeasureSample needs a run that InitMeasurement set up. The log and the event list are
    // emptied afterwards so that each test sees only its item's traffic.
    ASSERT_EQ(mWL->InitMeasurement(mMethod, mData), 0);
    mScript->Log.clear();
    mEvents.clear();
  }
  // The sample number is always 1: the one standard or the one sample of the run data.
  int32_t Measure(int32_t pResType, const char* pID) {
    return mWL->MeasureSample(mMethod, pResType, 1, SampleInfo(QLatin1String(pID)));
  }

  std::shared_ptr<CMethAcquis> mMethod;
  std::shared_ptr<ServerScript> mScript;
  std::shared_ptr<CAcqData> mData;
};

TEST_F(WLScanRunTest, PointsFillTheColumnAndCurveAsTheyComeAndAreStoredWhenTheScanEnds) {
  StartRun();
  // The first two reads bring nothing, the third brings all three grid points, and the fourth ends
  // the data.
  mScript->ExecInTurn[kScanRead] = {ScanPoints(""), ScanPoints(""), ScanPoints("12.5;13.0;13.4"), kScanEnd};
  int reads = 0;
  std::vector<double> shownAtThirdRead;
  mScript->OnExec = [&](const QString& pCmd) {
    // The fourth read goes out only after the third batch is shown, so the column is caught as
    // that batch left it, before the scan ends.
    if (pCmd == kScanRead && ++reads == 4) {
      shownAtThirdRead = ColumnOf(*mWL->Spread(), 2);
      // Four rows: the three points read and the first row beyond them, which must still show no
      // point.
      shownAtThirdRead.resize(4);
    }
  };
  ASSERT_EQ(Measure(CAcqData::ResStandard, "R1"), 0);
  EXPECT_EQ(reads, 4);
  EXPECT_EQ(shownAtThirdRead, (std::vector<double>{12.5, 13.0, 13.4, kNoPoint}));
  EXPECT_EQ(StoredScan(*mData, CAcqData::ResStandard, 1), (std::vector<double>{12.5, 13.0, 13.4}));
  EXPECT_TRUE(mData->Measured(CAcqData::ResStandard, 1));
  // A single event, raised when the item ends well and not once per batch.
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
  // The log ends with the move back to the start wavelength: either its start or a poll waiting
  // for it.
  EXPECT_TRUE(log.last().startsWith(QStringLiteral("Poll")) || log.last().startsWith(QStringLiteral("Start")))
      << LogText(*mScript).toStdString();
}

TEST_F(WLScanRunTest, TheEndOfDataAtOnceGivesAMeasuredItemWithoutPoints) {
  StartRun();
  // The data ends at the very first read, so no point is ever stored.
  mScript->ExecInTurn[kScanRead] = {kScanEnd};
  ASSERT_EQ(Measure(CAcqData::ResSample, "S1"), 0);
  EXPECT_TRUE(mData->Measured(CAcqData::ResSample, 1));
  EXPECT_EQ(mData->RecordCount(), 0);
  EXPECT_EQ(mEvents, QStringList{QStringLiteral("NewDataAvail")});
  // The item still gets its column, with the ID "Int" followed by the sample's ID.
  EXPECT_EQ(mWL->Spread()->Contents()->ColDef(2)->ID(), QStringLiteral("IntS1"));
}

TEST_F(WLScanRunTest, AnAbortedOrFailedScanKeepsWhatItReadAsTheViewsShowIt) {
  // The error number that the instrument's "LumStopped" answer turns into.
  const int32_t stopped = CErrorService::ErrNumber(CErrorService::LookupError(QStringLiteral("LumStopped")));
  const ScanAnswer kStopped{QStringLiteral("LumStopped:stopped"), QString()};
  struct Case {
    const char* Name;
    std::deque<ScanAnswer> Answers;
    int AbortAtRead;  // Esc answered Yes during this read (from 1), 0 never
    int32_t Result;   // 0 here: the abort number
    std::vector<double> Kept;
  };
  // Kept is the item's column after the run, on the 3-point grid; kNoPoint marks a grid point that
  // was never read. An Esc still makes the item's answer the abort number, even when every point
  // had already been read.
  const Case cases[] = {
      {"a read that fails after points came", {ScanPoints("1;2"), kStopped}, 0, stopped, {1, 2, kNoPoint}},
      {"Esc during the scan", {ScanPoints("1"), ScanPoints("2"), kStopped}, 1, 0, {1, 2, kNoPoint}},
      {"Esc once the whole scan is read", {ScanPoints("12.5;13.0;13.4"), kScanEnd}, 1, 0, {12.5, 13.0, 13.4}},
      {"a failure before any point", {kStopped}, 0, stopped, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared for each case, since the previous case's abort would otherwise stop this scan at its
    // first read.
    ClearFlags();
    StartRun();
    mWL->ClearAcqData();  // the table on the run's grid
    mScript->ExecInTurn[kScanRead] = c.Answers;
    int reads = 0;
    mScript->OnExec = [&](const QString& pCmd) {
      if (pCmd == kScanRead && ++reads == c.AbortAtRead) CAppServices::SetAbortRequested(true);
    };
    EXPECT_EQ(Measure(CAcqData::ResStandard, "R1"), c.Result != 0 ? c.Result : CAppServices::AbortErrorNumber());
    // The item's answer says it did not end well; it is not measured, yet
    // the data, the table and the graph hold the same points.
    EXPECT_FALSE(mData->Measured(CAcqData::ResStandard, 1));
    // One record for each point actually read, so a gap adds none.
    EXPECT_EQ(mData->RecordCount(), static_cast<int32_t>(std::count_if(c.Kept.begin(), c.Kept.end(),
                                                                       [](double v) { return v != kNoPoint; })));
    // A scan that read nothing raises no event and leaves nothing to compare.
    if (c.Kept.empty()) {
      EXPECT_TRUE(mEvents.isEmpty());
      continue;
    }
    EXPECT_EQ(StoredScan(*mData, CAcqData::ResStandard, 1), c.Kept);
    EXPECT_EQ(ColumnOf(*mWL->Spread(), 2), c.Kept);
    std::vector<double> shown = mWL->Graph()->Data().Curve(1).Y;
    // The curve may hold fewer values than the grid, so it is padded with kNoPoint to compare it
    // with the column.
    shown.resize(c.Kept.size(), kNoPoint);
    EXPECT_EQ(shown, c.Kept);
    // The host hears of the new points; the lamp stays for ExitMeasurement.
    EXPECT_EQ(mEvents, QStringList{QStringLiteral("NewDataAvail")});
    EXPECT_EQ(mScript->Count(QStringLiteral("Exec Set Lamp=Off")), 0);
  }
}

TEST_F(WLScanRunTest, PointsBeyondTheGridAreNeitherShownNorStored) {
  StartRun();
  mWL->ClearAcqData();  // the table on the run's grid
  // Six values arrive over three reads for a 3-point grid; 4, 5 and 6 fall outside it.
  mScript->ExecInTurn[kScanRead] = {ScanPoints("1;2"), ScanPoints("3;4;5"), ScanPoints("6"), kScanEnd};
  ASSERT_EQ(Measure(CAcqData::ResStandard, "R1"), 0);
  EXPECT_EQ(StoredScan(*mData, CAcqData::ResStandard, 1), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(mData->RecordCount(), 3);
  // ClearAcqData put the table on the run's 3-row grid, and the surplus points add no rows.
  EXPECT_EQ(mWL->Spread()->NrRows(), 3);
  EXPECT_EQ(ColumnOf(*mWL->Spread(), 2), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(mWL->Graph()->Data().Curve(1).Y, (std::vector<double>{1, 2, 3}));
}

TEST_F(WLScanRunTest, TheToolbarsStopLetsTheScanFinish) {
  StartRun();
  mScript->ExecInTurn[kScanRead] = {ScanPoints("1"), ScanPoints("2"), ScanPoints("3"), kScanEnd};
  // The stop is requested before the scan starts, yet all three points are read and no "Stop" is
  // sent, since only the abort stops the instrument.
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
  // The wavelength column plus two item columns. Both carry the ID IntR1, and only the caption and
  // the curve ID name the run.
  ASSERT_EQ(contents->ColCount(), 3);
  EXPECT_EQ(contents->ColDef(2)->ID(), QStringLiteral("IntR1"));
  EXPECT_EQ(contents->ColDef(3)->ID(), QStringLiteral("IntR1"));
  EXPECT_EQ(contents->ColDef(3)->Caption(), QStringLiteral("Int(Run1.R1)"));
  ASSERT_EQ(mWL->Graph()->CurveCount(), 2);
  EXPECT_EQ(mWL->Graph()->CurveID(2), QStringLiteral("Run1.R1"));
}

TEST_F(WLScanRunTest, TheScanIsSetUpFromTheMethodWithDefaultsForWhatItLacks) {
  // The page's scan type, not the bare method, gives Scan.Type=1. Every other value sent is
  // MeasureInit's default for a missing key.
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
  // Position 1 of the AutoLamp list is Off.
  E("KVEAutoLamp").UserChoose(1);  // Off
  ASSERT_FALSE(mWL->AutoLamp());
  StartRun();
  mScript->ExecInTurn[kScanRead] = {kScanEnd};
  ASSERT_EQ(Measure(CAcqData::ResStandard, "R1"), 0);
  EXPECT_EQ(mWL->ExitMeasurement(mMethod), 0);
  EXPECT_FALSE(LogText(*mScript).contains(QStringLiteral("Lamp"))) << LogText(*mScript).toStdString();
  // Unlocking is the last thing the run's end does.
  EXPECT_EQ(mScript->Log.last(), QStringLiteral("Lock 0"));
}

TEST_F(WLScanRunTest, ExitAfterAFailedSetUpMovesNothingAndUnlocks) {
  SetRange(400, 401);
  mMethod = Method();
  mScript = Script();
  // The run data holds only a standard.
  mData = RunData(*mMethod, {QStringLiteral("R1")}, {});
  // A first run that got its scan set up, then one refused its lock: the
  // second run's end must not drive back to the first run's start.
  for (const bool locks : {false, true}) {
    SCOPED_TRACE(locks ? "after a run that was set up" : "on a new instrument object");
    mScript->LockResult = QStringLiteral("LockErr:in use");
    // A refused lock fails the set-up. MeasureInit has already forgotten the start recorded by the
    // previous iteration's run, so the end that follows has nothing to move back to.
    EXPECT_NE(mWL->InitMeasurement(mMethod, mData), 0);
    mScript->Log.clear();
    EXPECT_EQ(mWL->ExitMeasurement(mMethod), 0);
    const QString log = LogText(*mScript);
    EXPECT_FALSE(log.contains(QStringLiteral("Wl="))) << log.toStdString();
    // Even after a failed set-up, the end switches the lamp off first and unlocks last.
    EXPECT_EQ(mScript->Log.first(), QStringLiteral("Exec Set Lamp=Off"));
    EXPECT_EQ(mScript->Log.last(), QStringLiteral("Lock 0"));

    mScript->LockResult.clear();
    ASSERT_EQ(mWL->InitMeasurement(mMethod, mData), 0);
    mScript->Log.clear();
    EXPECT_EQ(mWL->ExitMeasurement(mMethod), 0);
    // A set-up that succeeded records the start, and the end drives both monochromators back to
    // 400 nm.
    EXPECT_TRUE(LogText(*mScript).contains(QStringLiteral("Wl=400.0;400.0"))) << LogText(*mScript).toStdString();
  }
}
