#include <gtest/gtest.h>

#include <cmath>

#include "lumserver/LumSignal.h"
#include "LumTestBench.h"

namespace {
// Arms a scan the way the proxy's scan setup does: move to the start pair,
// write the scan properties, enable.
void SetupScan(LumTestBench& pBench, int pType, double pStart, double pEnd, double pSpeed, double pEx, double pEm) {
  ASSERT_EQ(pBench.Exec(QStringLiteral("SetM Wl=%1;%2").arg(pEx, 0, 'f', 1).arg(pEm, 0, 'f', 1)), QString());
  for (const QString& cmd : {QStringLiteral("Set Scan.Type=%1").arg(pType), QStringLiteral("Set Scan.Start=%1").arg(pStart),
                             QStringLiteral("Set Scan.End=%1").arg(pEnd), QStringLiteral("Set Scan.Interval=0.5"),
                             QStringLiteral("Set Scan.Speed=%1").arg(pSpeed), QStringLiteral("Enable Scan")}) {
    ASSERT_EQ(pBench.Exec(cmd), QString()) << cmd.toStdString();
  }
}

struct ScanCase {
  const char* Name;
  int Type;
  double Start;
  double End;
  double Ex;  // where the gratings stand at Run Scan
  double Em;
  double SimFactor;  // the sample band's share
  double PeakWl;     // scanned wavelength of the expected maximum
};

class ScanTypes : public ::testing::TestWithParam<ScanCase> {};

// Each scan type delivers exactly its grid and then the end of data, and its
// data show the band the type's path crosses.
TEST_P(ScanTypes, DeliverTheGridThenEndOfData) {
  const ScanCase& c = GetParam();
  LumTestBench bench;
  ASSERT_EQ(bench.Exec(QStringLiteral("Set SimFactor=%1").arg(c.SimFactor)), QString());
  SetupScan(bench, c.Type, c.Start, c.End, 120, c.Ex, c.Em);
  ASSERT_EQ(bench.Exec(QStringLiteral("Run Scan")), QString());
  QStringList points;
  EXPECT_EQ(bench.ReadAll(QStringLiteral("Scan.Intensity"), points), QStringLiteral("LumEOD"));
  const int expected = static_cast<int>(std::nearbyint(std::abs(c.End - c.Start) / 0.5)) + 1;
  ASSERT_EQ(points.size(), expected);
  const int top = LumTestBench::PeakIndex(points);
  const double direction = c.End >= c.Start ? 1 : -1;
  EXPECT_NEAR(c.Start + direction * 0.5 * top, c.PeakWl, 3.0);
  // The end of data stays until the next Run.
  EXPECT_EQ(bench.Exec(QStringLiteral("Get Scan.Intensity")), QStringLiteral("LumEOD"));
}

INSTANTIATE_TEST_SUITE_P(
    Types, ScanTypes,
    ::testing::Values(
        // Excitation scan at em 397: the Rayleigh line passes at ex 397.
        ScanCase{"Excitation", 1, 380, 420, 380, 397, 0, 397},
        // Emission scan at ex 350: the water Raman band at 396.96.
        ScanCase{"EmissionRaman", 2, 380, 420, 350, 380, 0, LumRamanWl(350)},
        // Emission scan downwards through the Rayleigh line.
        ScanCase{"EmissionDownwards", 2, 370, 330, 350, 370, 0, 350},
        // Constant offset of 90 nm crosses the sample band at 380/470.
        ScanCase{"ConstantOffset", 3, 360, 400, 360, 450, 1, 380},
        // Constant wavenumber difference 1e7/380 - 1e7/470: the same band.
        ScanCase{"ConstantWavenumber", 4, 360, 400, 360, 1e7 / (1e7 / 360 - (1e7 / 380 - 1e7 / 470)), 1, 380}),
    [](const auto& pInfo) { return std::string(pInfo.param.Name); });

TEST(Scan, PointsArriveAtTheScanSpeedAcrossReads) {
  LumTestBench bench;
  // 120 nm/min at 0.5 nm: one point per 0.25 s, 81 points in 20.25 s.
  SetupScan(bench, 2, 380, 420, 120, 350, 380);
  ASSERT_EQ(bench.Exec(QStringLiteral("Run Scan")), QString());
  QString answer;
  EXPECT_EQ(bench.Exec(QStringLiteral("Get Scan.Intensity"), &answer), QString());
  EXPECT_EQ(answer, QString());
  TestClock().Advance(1000);
  EXPECT_EQ(bench.Exec(QStringLiteral("Get Scan.Intensity"), &answer), QString());
  EXPECT_EQ(answer.split(QLatin1Char(';')).size(), 4);
  EXPECT_FALSE(answer.endsWith(QLatin1Char(';')));
  TestClock().Advance(10000);
  EXPECT_EQ(bench.Exec(QStringLiteral("Get Scan.Intensity"), &answer), QString());
  EXPECT_EQ(answer.split(QLatin1Char(';')).size(), 40);
  // Optics stay put while the scan runs; the lamp and reads do not.
  EXPECT_EQ(bench.Exec(QStringLiteral("Set ExSlit=5")), QStringLiteral("LumInstBusy"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Lamp=On")), QString());
  TestClock().Advance(10000);
  EXPECT_EQ(bench.Exec(QStringLiteral("Get Scan.Intensity"), &answer), QString());
  EXPECT_EQ(answer.split(QLatin1Char(';')).size(), 37);
  EXPECT_EQ(bench.Exec(QStringLiteral("Get Scan.Intensity"), &answer), QStringLiteral("LumEOD"));
  // The scanned grating rests at the end.
  bench.Exec(QStringLiteral("Get EmWl"), &answer);
  EXPECT_EQ(answer, QStringLiteral("420.0"));
}

TEST(Scan, FixedWavelengthIsTakenAtRunNotAtEnable) {
  LumTestBench bench;
  // A 3D scan: the same armed emission scan, run at two excitations.
  SetupScan(bench, 2, 330, 370, 600, 340, 330);
  ASSERT_EQ(bench.Exec(QStringLiteral("Run Scan")), QString());
  QStringList first;
  ASSERT_EQ(bench.ReadAll(QStringLiteral("Scan.Intensity"), first), QStringLiteral("LumEOD"));
  ASSERT_EQ(bench.Exec(QStringLiteral("SetM Wl=360.0;330.0")), QString());
  ASSERT_EQ(bench.Exec(QStringLiteral("Run Scan")), QString());
  QStringList second;
  ASSERT_EQ(bench.ReadAll(QStringLiteral("Scan.Intensity"), second), QStringLiteral("LumEOD"));
  ASSERT_EQ(first.size(), 81);
  ASSERT_EQ(second.size(), 81);
  auto peak = [](const QStringList& pPoints) { return 330 + 0.5 * LumTestBench::PeakIndex(pPoints); };
  EXPECT_NEAR(peak(first), 340, 1.5);
  EXPECT_NEAR(peak(second), 360, 1.5);
}

TEST(Scan, EmergencyStopMidScanGivesTheMeasuredPointsThenStopped) {
  LumTestBench bench;
  SetupScan(bench, 2, 380, 420, 120, 350, 380);
  ASSERT_EQ(bench.Exec(QStringLiteral("Run Scan")), QString());
  TestClock().Advance(2000);
  QString answer;
  ASSERT_EQ(bench.Exec(QStringLiteral("Get Scan.Intensity"), &answer), QString());
  EXPECT_EQ(answer.split(QLatin1Char(';')).size(), 8);
  TestClock().Advance(1000);
  bench.Object.EmergencyStop();
  TestClock().Advance(5000);
  // The four points measured before the stop, once.
  ASSERT_EQ(bench.Exec(QStringLiteral("Get Scan.Intensity"), &answer), QString());
  EXPECT_EQ(answer.split(QLatin1Char(';')).size(), 4);
  // Then "stopped", never the end of data, until the next Run.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bench.Exec(QStringLiteral("Get Scan.Intensity"), &answer), QStringLiteral("LumStopped"));
  }
  // The scanned grating stayed where the scan had got to (3 s at 2 nm/s).
  bench.Exec(QStringLiteral("Get EmWl"), &answer);
  EXPECT_NEAR(answer.toDouble(), 386, 0.6);
  ASSERT_EQ(bench.Exec(QStringLiteral("Run Scan")), QString());
  QStringList points;
  EXPECT_EQ(bench.ReadAll(QStringLiteral("Scan.Intensity"), points), QStringLiteral("LumEOD"));
  EXPECT_EQ(points.size(), 81);
}

TEST(Scan, PathOutsideTheRangeIsRefusedBeforeAnyPoint) {
  LumTestBench bench;
  // Constant offset of 150 nm: the emission would have to reach 950 nm.
  SetupScan(bench, 3, 600, 800, 600, 600, 750);
  EXPECT_EQ(bench.Exec(QStringLiteral("Run Scan")), QStringLiteral("LumInvValue"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Get Scan.Intensity")), QStringLiteral("LumEOD"));
}

struct DriveCase {
  const char* Name;
  double End;
  double Interval;
  int Points;
};

class TimeDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(TimeDrive, DeliversItsGridThenEndOfData) {
  const DriveCase& c = GetParam();
  LumTestBench bench;
  for (const QString& cmd : {QStringLiteral("Set TD.Type=FixWave"), QStringLiteral("Set TD.Start=0.0"),
                             QStringLiteral("Set TD.End=%1").arg(c.End), QStringLiteral("Set TD.Interval=%1").arg(c.Interval),
                             QStringLiteral("Set TD.Resp=-10"), QStringLiteral("Enable TD"), QStringLiteral("Run TD")}) {
    ASSERT_EQ(bench.Exec(cmd), QString()) << cmd.toStdString();
  }
  QStringList points;
  EXPECT_EQ(bench.ReadAll(QStringLiteral("TD.Intensity"), points), QStringLiteral("LumEOD"));
  EXPECT_EQ(points.size(), c.Points);
  EXPECT_EQ(bench.Exec(QStringLiteral("Get TD.Intensity")), QStringLiteral("LumEOD"));
}

INSTANTIATE_TEST_SUITE_P(Grids, TimeDrive,
                         ::testing::Values(DriveCase{"HalfRoundsToEvenDown", 1.25, 0.5, 3},
                                           DriveCase{"HalfRoundsToEvenUp", 1.75, 0.5, 5},
                                           DriveCase{"ValidationLength", 600, 0.1, 6001},
                                           DriveCase{"SinglePointPerSecond", 10, 1, 11}),
                         [](const auto& pInfo) { return std::string(pInfo.param.Name); });

TEST(TimeDrive, RefusesTheMissingValueMarkersOfAMethod) {
  LumTestBench bench;
  ASSERT_EQ(bench.Exec(QStringLiteral("Set TD.End=-1")), QString());
  ASSERT_EQ(bench.Exec(QStringLiteral("Set TD.Interval=-1")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Enable TD")), QStringLiteral("LumInvValue"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Run TD")), QStringLiteral("LumNotEnabled"));
}

TEST(TimeDrive, StopEndsTheDriveWithTheMeasuredPoints) {
  LumTestBench bench;
  for (const char* cmd : {"Set TD.End=100", "Set TD.Interval=1", "Set TD.Resp=0.9", "Enable TD", "Run TD"}) {
    ASSERT_EQ(bench.Exec(QString::fromLatin1(cmd)), QString()) << cmd;
  }
  TestClock().Advance(4500);  // points at 0, 1, 2, 3 and 4 s
  bench.Object.EmergencyStop();
  QString answer;
  ASSERT_EQ(bench.Exec(QStringLiteral("Get TD.Intensity"), &answer), QString());
  EXPECT_EQ(answer.split(QLatin1Char(';')).size(), 5);
  EXPECT_EQ(bench.Exec(QStringLiteral("Get TD.Intensity")), QStringLiteral("LumStopped"));
  // Enable starts over: nothing to read, the end of data.
  ASSERT_EQ(bench.Exec(QStringLiteral("Enable TD")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Get TD.Intensity")), QStringLiteral("LumEOD"));
}
}  // namespace
