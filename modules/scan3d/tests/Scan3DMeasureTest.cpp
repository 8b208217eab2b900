// The 3D scan's run against a scripted instrument object, on the virtual
// clock.
#include "Scan3DTestSupport.h"

#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CMatrix.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"

namespace {

const QString kRead = QStringLiteral("Get Scan.Intensity");
using Answer = std::pair<QString, QString>;
const Answer kEnd{QStringLiteral("EOD:No more data"), QString()};
Answer Data(const char* pValues) { return {QString(), QString::fromLatin1(pValues)}; }

const double kMissing = CConvert::NoValue(2);

}  // namespace

class Scan3DRunTest : public Scan3DTest {
 protected:
  void SetUp() override {
    Scan3DTest::SetUp();
    ClearFlags();
    // A small map: x 400, 400.5, 401; y as the test sets it.
    SetAxis(1, 400, 401);
  }
  void TearDown() override {
    ClearFlags();
    Scan3DTest::TearDown();
  }
  static void ClearFlags() {
    CAppServices::SetAbortRequested(false);
    CDataServices::SetStopRequested(false);
  }
  // A run of the page's method over one sample "S1" on a fresh scripted
  // instrument object, set up and ready for MeasureSample.
  void StartRun() {
    mMethod = Method();
    mScript = Script();
    mData = RunData(*mMethod, {}, {QStringLiteral("S1")});
    ASSERT_EQ(m3D->InitMeasurement(mMethod, mData), 0);
    mScript->Log.clear();
    mEvents.clear();
  }
  int32_t MeasureSample() { return m3D->MeasureSample(mMethod, CAcqData::ResSample, 1, SampleInfo(QStringLiteral("S1"))); }
  // The instrument's log without the polls of the moves and the simulated
  // signal of the sample.
  QStringList Commands() const {
    QStringList commands = mScript->Log;
    commands.removeAll(QStringLiteral("Poll"));
    commands.removeIf([](const QString& pEntry) { return pEntry.startsWith(QLatin1String("Exec Set SimFactor")); });
    return commands;
  }
  // The stored map of the sample, column by column.
  std::vector<std::vector<double>> StoredMap() const {
    CVector x;
    CMatrix map;
    mData->Map(CAcqData::ResSample, 1, 1, x, map);
    std::vector<std::vector<double>> columns;
    for (int32_t i = 1; i <= map.ColCount(); ++i) columns.push_back(map.Column(i)->Values());
    return columns;
  }

  std::shared_ptr<CMethAcquis> mMethod;
  std::shared_ptr<ServerScript> mScript;
  std::shared_ptr<CAcqData> mData;
};

TEST_F(Scan3DRunTest, InitMeasurementSetsTheInstrumentUpForTheXScanAtTheFirstY) {
  SetAxis(2, 300, 320);
  E("KVEWLSpeed").SetValue(Variant(600));
  mMethod = Method();
  mScript = Script();
  mData = RunData(*mMethod, {}, {QStringLiteral("S1")});
  ASSERT_EQ(m3D->InitMeasurement(mMethod, mData), 0);
  const QStringList log = Commands();
  EXPECT_EQ(log.front(), QStringLiteral("Lock 1"));
  // x on the emission monochromator: excitation at the first y.
  EXPECT_TRUE(log.contains(QStringLiteral("Start SetM Wl=300.0;400.0"))) << log.join(QLatin1Char('\n')).toStdString();
  for (const char* command : {"Exec Set Scan.Type=2", "Exec Set Scan.Start=400.0", "Exec Set Scan.End=401.0",
                              "Exec Set Scan.Interval=0.5", "Exec Set Scan.Speed=600", "Exec Enable Scan"})
    EXPECT_TRUE(log.contains(QLatin1String(command))) << command;
  EXPECT_FALSE(log.contains(QStringLiteral("Exec Set Lamp=On")));
}

TEST_F(Scan3DRunTest, EachYStepScansStoresAndMovesOnWithTheLampOnlyWhileItScans) {
  SetAxis(2, 400, 410);
  for (const bool autoLamp : {true, false}) {
    SCOPED_TRACE(autoLamp ? "auto lamp" : "lamp as set up");
    E("KVEAutoLamp").SetValue(Variant(autoLamp ? QStringLiteral("On") : QStringLiteral("Off")));
    m3D->LoadMethod(Method());
    StartRun();
    mScript->ExecInTurn[kRead] = {Data(""), Data("1;2"), Data("3"), kEnd, Data("4;5;6"), kEnd};
    int reads = 0;
    std::vector<std::vector<double>> storedAtThirdRead;
    QStringList eventsAtThirdRead;
    mScript->OnExec = [&](const QString& pCmd) {
      if (pCmd != kRead || ++reads != 3) return;
      storedAtThirdRead = StoredMap();
      eventsAtThirdRead = mEvents;
    };
    ASSERT_EQ(MeasureSample(), 0);
    // The batch read before is stored, and the host told, while the x scan
    // goes on: a crash copy made then holds it.
    EXPECT_EQ(storedAtThirdRead, (std::vector<std::vector<double>>{{1, 2, kMissing}, {kMissing, kMissing, kMissing}}));
    EXPECT_EQ(eventsAtThirdRead, QStringList{QStringLiteral("PointsStored")});

    QStringList step1 = {QStringLiteral("Exec Run Scan"), QStringLiteral("Exec Get Scan.Intensity"),
                         QStringLiteral("Exec Get Scan.Intensity"), QStringLiteral("Exec Get Scan.Intensity"),
                         QStringLiteral("Exec Get Scan.Intensity")};
    QStringList step2 = {QStringLiteral("Exec Run Scan"), QStringLiteral("Exec Get Scan.Intensity"),
                         QStringLiteral("Exec Get Scan.Intensity")};
    if (autoLamp) {
      step1.prepend(QStringLiteral("Exec Set Lamp=On"));
      step1.append(QStringLiteral("Exec Set Lamp=Off"));
      step2.prepend(QStringLiteral("Exec Set Lamp=On"));
      step2.append(QStringLiteral("Exec Set Lamp=Off"));
    }
    // The next y after the first step; the first y again after the last.
    const QStringList expected = step1 + QStringList{QStringLiteral("Start SetM Wl=410.0;400.0")} + step2 +
                                 QStringList{QStringLiteral("Start SetM Wl=400.0;400.0")};
    EXPECT_EQ(Commands(), expected);

    EXPECT_EQ(StoredMap(), (std::vector<std::vector<double>>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_TRUE(mData->Measured(CAcqData::ResSample, 1));
    EXPECT_EQ(mEvents, (QStringList{QStringLiteral("PointsStored"), QStringLiteral("PointsStored"),
                                    QStringLiteral("NewDataAvail"), QStringLiteral("PointsStored"),
                                    QStringLiteral("NewDataAvail")}));
    const KVGraph& graph = *m3D->Graph();
    ASSERT_EQ(graph.CurveCount(), 2);
    EXPECT_EQ(graph.CurveID(2), QStringLiteral("S1(410)"));
    EXPECT_EQ(graph.Data().Curve(2).Y, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(m3D->Spread()->Cell(2, 3).ToDouble(), 3);
    EXPECT_EQ(m3D->Spread()->Cell(3, 1).ToDouble(), 4);
  }
}

TEST_F(Scan3DRunTest, AShortScanStoresWhatCameAndTheReadsComeOnceASecond) {
  SetAxis(2, 400, 400);
  StartRun();
  mScript->ExecInTurn[kRead] = {Data("7"), Data("8"), kEnd};
  std::vector<int32_t> readTimes;
  mScript->OnExec = [&](const QString& pCmd) {
    if (pCmd == kRead) readTimes.push_back(CAppServices::Clock());
  };
  ASSERT_EQ(MeasureSample(), 0);
  EXPECT_EQ(StoredMap(), (std::vector<std::vector<double>>{{7, 8, kMissing}}));
  ASSERT_EQ(readTimes.size(), 3u);
  EXPECT_EQ(readTimes[1] - readTimes[0], 100);
  EXPECT_EQ(readTimes[2] - readTimes[1], 100);
}

TEST_F(Scan3DRunTest, AStopEndsTheItemAfterTheStepUnderWayAndAnAbortAtOnce) {
  SetAxis(2, 400, 430);  // four steps
  struct Case {
    const char* Name;
    bool Abort;  // else a stop request
    size_t StoredSteps;
    int Scans;
    const char* Says;  // the text of the item's answer
    bool Measured;     // the item counts as measured
  };
  const Case cases[] = {
      {"a stop in the third step keeps three steps", false, 3, 3, "The measurement was stopped", true},
      {"an abort in the third step stops the instrument and keeps what it read", true, 3, 3,
       "The measurement was interrupted", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearFlags();
    StartRun();
    // Whether the map counts as measured when the host hears of new data
    // (the host copies the data then).
    std::vector<bool> measuredAtEvents;
    QString lastEvent;
    m3D->SetEventSink([&](const QString& pName, Args&) {
      lastEvent = pName;
      measuredAtEvents.push_back(mData->Measured(CAcqData::ResSample, 1));
    });
    mScript->Exec[kRead] = kEnd;
    int scans = 0;
    mScript->OnExec = [&](const QString& pCmd) {
      if (pCmd == QLatin1String("Run Scan")) {
        mScript->ExecInTurn[kRead] = {Data("1;2;3")};
        if (++scans == 3) (c.Abort ? CAppServices::SetAbortRequested(true) : CDataServices::SetStopRequested(true));
      }
    };
    const int32_t result = MeasureSample();
    EXPECT_EQ(result, c.Abort ? CAppServices::AbortErrorNumber() : CDataServices::StopErrorNumber());
    CErrorService::SetContext(QString());
    EXPECT_EQ(CErrorService::ErrorText(result), QLatin1String(c.Says));
    EXPECT_EQ(scans, c.Scans);
    EXPECT_EQ(mScript->Count(QStringLiteral("Stop")), c.Abort ? 1 : 0);
    const std::vector<std::vector<double>> map = StoredMap();
    size_t stored = 0;
    for (const auto& column : map)
      if (column.front() == 1) ++stored;
    EXPECT_EQ(stored, c.StoredSteps);
    // An aborted map is not measured, whatever steps it completed; one
    // that Stop ended is, and the host hears of it; no step under way
    // counts.
    EXPECT_EQ(mData->Measured(CAcqData::ResSample, 1), c.Measured);
    ASSERT_FALSE(measuredAtEvents.empty());
    std::vector<bool> expected(measuredAtEvents.size(), false);
    expected.back() = c.Measured;
    EXPECT_EQ(measuredAtEvents, expected);
    EXPECT_EQ(lastEvent, QStringLiteral("NewDataAvail"));
    EXPECT_EQ(m3D->Graph()->CurveCount(), 3);
  }
}

TEST_F(Scan3DRunTest, AScanThatFailsKeepsWhatItReadAndTheStepsBefore) {
  SetAxis(2, 400, 420);  // three steps
  StartRun();
  // Whether the map counts as measured when the host hears of new data
  // (the host copies the data then).
  std::vector<bool> measuredAtEvents;
  m3D->SetEventSink([&](const QString& pName, Args&) {
    mEvents << pName;
    measuredAtEvents.push_back(mData->Measured(CAcqData::ResSample, 1));
  });
  // The instrument goes offline in the second step, after one point.
  mScript->ExecInTurn[kRead] = {Data("1;2;3"), kEnd, Data("4"), {QStringLiteral("ReadErr:instrument offline"), QString()}};
  EXPECT_EQ(MeasureSample(), CErrorService::ErrNumber(CErrorService::LookupError(QStringLiteral("ReadErr"))));
  CErrorService::SetContext(QString());
  EXPECT_EQ(StoredMap(), (std::vector<std::vector<double>>{{1, 2, 3}, {4, kMissing, kMissing}, {kMissing, kMissing, kMissing}}));
  // The graph and the table show what the data hold; the host hears of it.
  EXPECT_EQ(m3D->Graph()->Data().Curve(2).Y, (std::vector<double>{4}));
  EXPECT_EQ(m3D->Spread()->Cell(3, 1).ToDouble(), 4);
  EXPECT_EQ(mEvents, (QStringList{QStringLiteral("PointsStored"), QStringLiteral("NewDataAvail"),
                                  QStringLiteral("PointsStored"), QStringLiteral("NewDataAvail")}));
  // A map under way is never measured, nor one that failed, whatever steps
  // it completed.
  EXPECT_EQ(measuredAtEvents, (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(mData->Measured(CAcqData::ResSample, 1));

  // A lamp that does not go on for the second step fails the map the same
  // way.
  StartRun();
  mScript->ExecInTurn[kRead] = {Data("1;2;3"), kEnd};
  mScript->ExecInTurn[QStringLiteral("Set Lamp=On")] = {{QString(), QString()}, {QStringLiteral("LampErr:lamp failed"), QString()}};
  EXPECT_EQ(MeasureSample(), CErrorService::ErrNumber(CErrorService::LookupError(QStringLiteral("LampErr"))));
  CErrorService::SetContext(QString());
  EXPECT_EQ(StoredMap().front(), (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(mData->Measured(CAcqData::ResSample, 1));
}

TEST_F(Scan3DRunTest, ExitAfterAFailedSetUpMovesNothing) {
  mMethod = Method();
  mScript = Script();
  mData = RunData(*mMethod, {}, {QStringLiteral("S1")});
  mScript->LockResult = QStringLiteral("LockErr:in use");
  EXPECT_NE(m3D->InitMeasurement(mMethod, mData), 0);
  mScript->Log.clear();
  EXPECT_EQ(m3D->ExitMeasurement(mMethod), 0);
  EXPECT_FALSE(mScript->Log.join(QLatin1Char('\n')).contains(QStringLiteral("Wl="))) << Commands().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(mScript->Log.last(), QStringLiteral("Lock 0"));
}

TEST_F(Scan3DRunTest, ExitMeasurementReturnsToTheStartAndUnlocksWhateverTheInstrumentSays) {
  SetAxis(2, 400, 410);
  StartRun();
  ASSERT_EQ(m3D->ExitMeasurement(mMethod), 0);
  const QStringList log = Commands();
  EXPECT_TRUE(log.contains(QStringLiteral("Start SetM Wl=400.0;400.0")) || log.contains(QStringLiteral("Exec SetM Wl=400.0;400.0")))
      << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(log.back(), QStringLiteral("Lock 0"));

  StartRun();
  mScript->Failing = {QStringLiteral("ExecCommand"), QStringLiteral("StartCommand"), QStringLiteral("SetLock")};
  EXPECT_EQ(m3D->ExitMeasurement(mMethod), 0);
  // Without an instrument at all it still answers 0.
  m3D->SetInstrument(2, nullptr);
}
