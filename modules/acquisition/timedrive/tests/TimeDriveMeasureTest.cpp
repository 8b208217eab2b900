// The time drive's run against a scripted instrument object, on the
// virtual clock.
#include "TimeDriveTestSupport.h"

#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"

namespace {

const QString kRead = QStringLiteral("Get TD.Intensity");
using Answer = std::pair<QString, QString>;
const Answer kEnd{QStringLiteral("EOD:No more data"), QString()};
const Answer kStopped{QStringLiteral("LumStopped:stopped"), QString()};
Answer Points(const char* pValues) { return {QString(), QString::fromLatin1(pValues)}; }

int32_t NumberOfKey(const char* pKey) {
  return CErrorService::ErrNumber(CErrorService::LookupError(QString::fromLatin1(pKey)));
}

}  // namespace

class TimeDriveRunTest : public TimeDriveTest {
 protected:
  void SetUp() override {
    TimeDriveTest::SetUp();
    ClearFlags();
  }
  void TearDown() override {
    ClearFlags();
    TimeDriveTest::TearDown();
  }
  static void ClearFlags() {
    CAppServices::SetAbortRequested(false);
    CDataServices::SetStopRequested(false);
  }
  // A run of the page's method over one standard "R1", on a fresh scripted
  // instrument object, set up and ready for MeasureSample.
  void StartRun() {
    mMethod = Method();
    mScript = Script();
    mData = RunData(*mMethod, {QStringLiteral("R1")}, {});
    ASSERT_EQ(mTD->InitMeasurement(mMethod, mData), 0);
    mEvents.clear();
  }
  int32_t MeasureStandard() { return mTD->MeasureSample(mMethod, CAcqData::ResStandard, 1, SampleInfo(QStringLiteral("R1"))); }

  std::shared_ptr<CMethAcquis> mMethod;
  std::shared_ptr<ServerScript> mScript;
  std::shared_ptr<CAcqData> mData;
};

TEST_F(TimeDriveRunTest, AContinuousItemKeepsWhatItReadHoweverItEnds) {
  const int32_t stoppedNumber = NumberOfKey("LumStopped");
  const int32_t readError = NumberOfKey("ReadErr");
  const Answer kOffline{QStringLiteral("ReadErr:instrument offline"), QString()};
  constexpr int32_t kAborted = INT32_MIN;
  struct Case {
    const char* Name;
    std::deque<Answer> Answers;
    int AbortAtRead;  // the abort flag comes during this read (from 1), 0 never
    int StopAtRead;   // the stop request likewise
    int32_t Result;   // kAborted: the abort number
    std::vector<double> Stored;  // empty: nothing stored
    int Stops;
    int Batches;  // reads that brought points onto the grid
  };
  const Case cases[] = {
      {"the end of the data ends the item, missing points marked", {Points(""), Points("1.5;2.5"), kEnd}, 0, 0, 0,
       {1, 2, kMissing, kMissing}, 0, 1},
      {"points beyond the grid go", {Points("1.5;2.5;3.5"), Points("4.5;5.5"), kEnd}, 0, 0, 0, {1, 2, 3, 4}, 0, 2},
      {"a stop ends the item well with what was read, stopping once",
       {Points("1.5"), Points("2.5"), Points("3.5"), kStopped}, 0, 2, 0, {1, 2, 3, kMissing}, 1, 3},
      {"an abort keeps what was read and fails the item", {Points("1.5"), kStopped}, 1, 0, kAborted,
       {1, kMissing, kMissing, kMissing}, 1, 1},
      {"an abort at the end of the data still fails the item", {Points("1.5;2.5;3.5;4.5"), kEnd}, 1, 0, kAborted,
       {1, 2, 3, 4}, 1, 1},
      {"a read that fails after points came keeps them", {Points("1.5;2.5"), kOffline}, 0, 0, readError,
       {1, 2, kMissing, kMissing}, 0, 1},
      {"a read that fails before any point stores nothing", {kStopped}, 0, 0, stoppedNumber, {}, 0, 0},
  };
  E("KVEBG").SetValue(Variant(0.5));
  SetGrid(3, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearFlags();
    StartRun();
    mScript->ExecInTurn[kRead] = c.Answers;
    int reads = 0;
    mScript->OnExec = [&](const QString& pCmd) {
      if (pCmd != kRead) return;
      ++reads;
      if (reads == c.AbortAtRead) CAppServices::SetAbortRequested(true);
      if (reads == c.StopAtRead) CDataServices::SetStopRequested(true);
    };
    EXPECT_EQ(MeasureStandard(), c.Result == kAborted ? CAppServices::AbortErrorNumber() : c.Result);
    EXPECT_EQ(mScript->Count(QStringLiteral("Stop")), c.Stops);
    EXPECT_EQ(mScript->Count(QStringLiteral("Exec Run TD")), 1);
    // Only an item that ended well counts as measured; the points it read
    // are in the data whatever the end, as the table shows them.
    EXPECT_EQ(mData->Measured(CAcqData::ResStandard, 1), c.Result == 0);
    if (c.Stored.empty()) {
      EXPECT_EQ(mData->RecordCount(), 0);
      EXPECT_TRUE(mEvents.isEmpty());
    } else {
      EXPECT_EQ(Stored(*mData, CAcqData::ResStandard, 1), c.Stored);
      std::vector<double> shown;
      for (int r = 1; r <= int(c.Stored.size()); ++r) shown.push_back(mTD->Spread()->Cell(mTD->Spread()->NrCols(), r).ToDouble());
      EXPECT_EQ(shown, c.Stored);
      // Each batch is stored as it comes, for the host's crash copy; the
      // host recalculates once the item ends.
      QStringList events(c.Batches, QStringLiteral("PointsStored"));
      events << QStringLiteral("NewDataAvail");
      EXPECT_EQ(mEvents, events);
    }
  }
  // Every item gets its column and curve, a failed one too.
  EXPECT_EQ(mTD->Graph()->CurveCount(), int(std::size(cases)));
}

TEST_F(TimeDriveRunTest, ALongItemReportsEveryFiveMinutesWithItsPointsSoFarStored) {
  SetGrid(700, 1);
  StartRun();
  mScript->Exec[kRead] = Points("1");
  int reads = 0;
  mScript->OnExec = [&](const QString& pCmd) {
    if (pCmd == kRead && ++reads == 701) mScript->ExecInTurn[kRead] = {kEnd};
  };
  const int32_t start = CAppServices::Clock();
  std::vector<std::pair<int32_t, int32_t>> reports;  // seconds after the start, points stored
  std::vector<int32_t> batches;  // points stored at each PointsStored
  mTD->SetEventSink([&](const QString& pName, Args&) {
    if (pName == QLatin1String("NewDataAvail"))
      reports.emplace_back((CAppServices::Clock() - start) / 100, mData->RecordCount());
    if (pName == QLatin1String("PointsStored")) batches.push_back(mData->RecordCount());
  });
  ASSERT_EQ(MeasureStandard(), 0);
  // Every read's point is in the data as it comes, not only at the report.
  ASSERT_EQ(batches.size(), 700u);
  for (size_t i = 0; i < batches.size(); ++i) ASSERT_EQ(batches[i], int32_t(i + 1));
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].first, 300);
  EXPECT_EQ(reports[0].second, 300);  // a copy saved now holds them
  EXPECT_EQ(reports[1].first, 600);
  EXPECT_EQ(reports[1].second, 600);
  EXPECT_EQ(reports[2].second, 701);
  EXPECT_TRUE(mData->Measured(CAcqData::ResStandard, 1));
}

TEST_F(TimeDriveRunTest, SingleReadsComeOnTheGridWithTheLampOnlyAroundEachRead) {
  E("KVESingleRead").SetValue(Variant(true));
  mTD->SetSingleReadMode(true);
  SetGrid(20, 10);
  E("KVEIntTime").SetValue(Variant(0.5));
  E("KVEBG").SetValue(Variant(10.0));
  StartRun();
  // Set up without the instrument's own time drive.
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Enable TD")), 0);
  mScript->PollAnswer = QStringLiteral("110,25.0,1");
  mScript->Log.clear();
  const int64_t start = CAppClock::Instance().NowMs();
  ASSERT_EQ(MeasureStandard(), 0);
  EXPECT_EQ(Stored(*mData, CAcqData::ResStandard, 1), (std::vector<double>{100, 100, 100}));
  ASSERT_EQ(mScript->Count(QStringLiteral("Start Get Int")), 3);
  std::vector<int64_t> readAt;
  for (int64_t ms : mScript->PollTimes) readAt.push_back((ms - start + 500) / 1000);
  readAt.erase(std::unique(readAt.begin(), readAt.end()), readAt.end());
  EXPECT_EQ(readAt, (std::vector<int64_t>{0, 10, 20}));
  // The integration time in the stored form; the lamp on and off around
  // every read, off once more after the last and at the item's end.
  EXPECT_TRUE(mScript->Log.contains(QStringLiteral("Exec Set IntTime=0.5")));
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Set Lamp=On")), 3);
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Set Lamp=Off")), 5);
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Run TD")), 0);
  EXPECT_TRUE(mData->Measured(CAcqData::ResStandard, 1));
}

TEST_F(TimeDriveRunTest, AStopBeforeTheFirstSingleReadStoresOnlyMissingPointsAndAnAbortKeepsTheReadsBefore) {
  E("KVESingleRead").SetValue(Variant(true));
  mTD->SetSingleReadMode(true);
  SetGrid(20, 10);
  StartRun();
  CDataServices::SetStopRequested(true);
  EXPECT_EQ(MeasureStandard(), 0);
  EXPECT_EQ(Stored(*mData, CAcqData::ResStandard, 1), (std::vector<double>{kMissing, kMissing, kMissing}));
  EXPECT_TRUE(mData->Measured(CAcqData::ResStandard, 1));
  EXPECT_EQ(mScript->Count(QStringLiteral("Start Get Int")), 0);

  ClearFlags();
  StartRun();
  mScript->PollAnswer = QStringLiteral("50,25.0,0");
  // Esc while the module waits for the second read.
  CAppClock::Instance().Schedule(5000, [] { CAppServices::SetAbortRequested(true); });
  EXPECT_EQ(MeasureStandard(), CAppServices::AbortErrorNumber());
  EXPECT_EQ(mScript->Count(QStringLiteral("Start Get Int")), 1);
  EXPECT_EQ(Stored(*mData, CAcqData::ResStandard, 1), (std::vector<double>{50, kMissing, kMissing}));
  EXPECT_FALSE(mData->Measured(CAcqData::ResStandard, 1));
  EXPECT_EQ(mEvents, (QStringList{QStringLiteral("PointsStored"), QStringLiteral("NewDataAvail")}));
}

TEST_F(TimeDriveRunTest, ASingleReadWithALampThatDoesNotGoOnFailsInsteadOfReadingDark) {
  E("KVESingleRead").SetValue(Variant(true));
  mTD->SetSingleReadMode(true);
  SetGrid(20, 10);
  ASSERT_TRUE(mTD->AutoLamp());
  StartRun();
  mScript->PollAnswer = QStringLiteral("50,25.0,0");
  // The lamp goes on for the first read, not for the second.
  int lampOn = 0;
  mScript->OnExec = [&](const QString& pCmd) {
    if (pCmd == QLatin1String("Set Lamp=On") && ++lampOn == 2)
      mScript->Exec[QStringLiteral("Set Lamp=On")] = {QStringLiteral("LampErr:no ignition"), QString()};
  };
  EXPECT_EQ(MeasureStandard(), NumberOfKey("LampErr"));
  EXPECT_EQ(mScript->Count(QStringLiteral("Start Get Int")), 1);
  EXPECT_EQ(Stored(*mData, CAcqData::ResStandard, 1), (std::vector<double>{50, kMissing, kMissing}));
  EXPECT_FALSE(mData->Measured(CAcqData::ResStandard, 1));
}

TEST_F(TimeDriveRunTest, TheRunSetsUpTheTimeDriveAndEndsUnlockedWithTheLampOff) {
  SetGrid(3, 1);
  mMethod = Method();
  mScript = Script();
  mData = RunData(*mMethod, {QStringLiteral("R1")}, {});
  ASSERT_EQ(mTD->InitMeasurement(mMethod, mData), 0);
  for (const char* sent : {"Lock 1", "Exec Set Lamp=Off", "Exec Set TD.Type=FixWave", "Exec Set TD.Start=0.0",
                           "Exec Set TD.End=3.0", "Exec Set TD.Interval=1.00", "Exec Set TD.Resp=0.9", "Exec Enable TD"})
    EXPECT_TRUE(mScript->Log.contains(QLatin1String(sent))) << sent << "\n" << mScript->Log.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(mData->InstInfo(1)->ValueOf(QStringLiteral("InstSerial")).ToString(), QStringLiteral("QR6-0042"));

  // A method that lacks the time drive's values sends -1 for them.
  auto bare = std::make_shared<CMethAcquis>();
  mScript->Log.clear();
  ASSERT_EQ(mTD->InitMeasurement(bare, mData), 0);
  EXPECT_TRUE(mScript->Log.contains(QStringLiteral("Exec Set TD.End=-1.0")));

  mScript->Log.clear();
  mScript->Exec[QStringLiteral("Set Lamp=Off")] = {QStringLiteral("LampErr:broken"), QString()};
  EXPECT_EQ(mTD->ExitMeasurement(mMethod), 0);
  EXPECT_EQ(mScript->Log, (QStringList{QStringLiteral("Exec Set Lamp=Off"), QStringLiteral("Lock 0")}));
}
