/*
 * Pins down the simulated detector reading. Each SignalCase starts from a default SLumOptics,
 * changes a few fields and expects LumSignal to give a count within a tolerance, with kDark as the
 * dark level in each expectation. Further tests check how LumNoiseSigma scales and where
 * LumRamanWl puts the Raman band. The bench tests then cover overrange readings, the text of
 * stored readings, and dark subtraction.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lumserver/LumSignal.h"
#include "LumTestBench.h"

namespace {
struct SignalCase {
  const char* Name;
  std::function<void(SLumOptics&)> Setup;
  double Expected;  // counts
  double Tolerance;
};

class SignalModel : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalModel, GivesTheReadingOfTheOpticalState) {
  const SignalCase& c = GetParam();
  SLumOptics optics;
  c.Setup(optics);
  EXPECT_NEAR(LumSignal(optics), c.Expected, c.Tolerance);
}

// Added to every lit expectation, and the whole reading where the lamp is off, a filter blocks the
// light or no scatter reaches the detector.
constexpr double kDark = 0.5;  // counts at 775 V

INSTANTIATE_TEST_SUITE_P(
    States, SignalModel,
    ::testing::Values(
        SignalCase{"SampleBandAtPanelDefaults", [](SLumOptics& o) { o.SimFactor = 1; }, 540 + kDark, 1.5},
        SignalCase{"SampleBandScalesWithSimFactor", [](SLumOptics& o) { o.SimFactor = 0.5; }, 270 + kDark, 1},
        SignalCase{"WaterRamanBand",
                   [](SLumOptics& o) {
                     o.ExWl = 350;
                     o.EmWl = LumRamanWl(350);
                   },
                   60 + kDark, 0.1},
        SignalCase{"RayleighWithNarrowSlits",
                   [](SLumOptics& o) {
                     // Expected: (400/350)^4 ≈ 1.706, times 300 and 0.25, plus the dark, which
                     // comes to about 128.4 counts.
                     o.ExWl = o.EmWl = 350;
                     o.ExSlit = o.EmSlit = 5;
                   },
                   300 * std::pow(400.0 / 350, 4) * 0.25 + kDark, 0.1},
        SignalCase{"LowerVoltageLowerGain",
                   [](SLumOptics& o) {
                     o.ExWl = 350;
                     o.EmWl = LumRamanWl(350);
                     // The dark scales with the gain too: (60 + 0.5) × (700/775)^7 ≈ 60.5 × 0.490
                     // ≈ 29.7 counts.
                     o.Voltage = 700;
                   },
                   (60 + kDark) * std::pow(700.0 / 775, 7), 0.1},
        SignalCase{"LampOffLeavesTheDark",
                   [](SLumOptics& o) {
                     o.SimFactor = 1;
                     o.LampOn = false;
                   },
                   kDark, 1e-9},
        SignalCase{"PhosphorescenceHasNoScatter", [](SLumOptics& o) {
                     o.Mode = ELumMode::Phos;
                     o.ExWl = o.EmWl = 350;
                   },
                   kDark, 1e-9},
        SignalCase{"BioluminescenceWithoutLamp",
                   [](SLumOptics& o) {
                     o.Mode = ELumMode::Biolum;
                     o.LampOn = false;
                     o.SimFactor = 1;
                     // With no lamp, the band at 560 nm still gives 200 counts over the dark in
                     // bioluminescence mode.
                     o.EmWl = 560;
                   },
                   200 + kDark, 1e-6},
        SignalCase{"CutOffFilterBlocksShorterLight",
                   [](SLumOptics& o) {
                     o.ExWl = o.EmWl = 350;
                     o.CutFilter = QStringLiteral("515");
                   },
                   kDark, 1e-6},
        SignalCase{"DarkFilterPosition",
                   [](SLumOptics& o) {
                     o.ExWl = o.EmWl = 350;
                     o.EmFilter = QStringLiteral("Dark");
                   },
                   kDark, 1e-9},
        SignalCase{"DarkSubtracted",
                   [](SLumOptics& o) {
                     o.LampOn = false;
                     // With the lamp off only the dark is left, and subtracting it leaves zero.
                     o.SubtractDark = true;
                   },
                   0, 1e-9},
        SignalCase{"LampDriftOverAnHour",
                   [](SLumOptics& o) {
                     o.ExWl = 350;
                     o.EmWl = LumRamanWl(350);
                     // Ten percent an hour over one hour lifts the Raman 60 counts to 66; the dark
                     // is not scaled.
                     o.DriftPerHour = 10;
                     o.LampHours = 1;
                   },
                   66 + kDark, 0.1}),
    [](const auto& pInfo) { return std::string(pInfo.param.Name); });

TEST(SignalModel, NoiseFollowsTheLightAndTheIntegrationTime) {
  // Quadrupling the second argument halves sigma, and five times the third argument gives five
  // times sigma.
  EXPECT_DOUBLE_EQ(LumNoiseSigma(400, 1, 1), 0.6);
  EXPECT_DOUBLE_EQ(LumNoiseSigma(400, 4, 1), 0.3);
  EXPECT_DOUBLE_EQ(LumNoiseSigma(400, 1, 5), 3.0);
  EXPECT_NEAR(LumRamanWl(350), 396.96, 0.01);
}

TEST(SignalModel, ReadingsInTheirStoredFormAndOverrange) {
  LumTestBench bench;
  // Zero order at full voltage: far beyond the detector's 10000 counts.
  struct Case {
    const char* Setup;
    const char* Expected;
  };
  // The cases run in order on one bench, so OverInvalid=True is still set when the third case
  // runs.
  for (const Case& c : {Case{"Set OverInvalid=False", "10000.00"}, Case{"Set OverInvalid=True", "~"},
                        Case{"Set Scan.HighResData=True", "~"}}) {
    // Excitation at 0 nm at 1000 V drives the reading past 10000 counts; the first comma-separated
    // field of the Int answer is the reading.
    ASSERT_EQ(bench.Exec(QStringLiteral("Set ExWl=0")), QString());
    ASSERT_EQ(bench.Exec(QStringLiteral("Set Voltage=1000")), QString());
    ASSERT_EQ(bench.Exec(QString::fromLatin1(c.Setup)), QString());
    QString answer;
    ASSERT_EQ(bench.Exec(QStringLiteral("Get Int"), &answer), QString());
    EXPECT_EQ(answer.section(QLatin1Char(','), 0, 0), QString::fromLatin1(c.Expected)) << c.Setup;
  }
  ASSERT_EQ(bench.Exec(QStringLiteral("Set Voltage=775")), QString());
  // Scan.HighResData=True, left over from the loop's last case, is still set, so an in-range
  // reading shows four decimals.
  ASSERT_EQ(bench.Exec(QStringLiteral("SetM Wl=350.0;397.0")), QString());
  QString answer;
  ASSERT_EQ(bench.Exec(QStringLiteral("Get Int"), &answer), QString());
  EXPECT_EQ(answer.section(QLatin1Char(','), 0, 0).section(QLatin1Char('.'), 1).size(), 4);  // high resolution
}

TEST(SignalModel, DarkCurrentMeasuredWithTheLampOffIsSubtracted) {
  LumTestBench bench;
  QString before;
  for (const char* cmd : {"Set Lamp=Off", "Set IntTime=100"}) {
    ASSERT_EQ(bench.Exec(QString::fromLatin1(cmd)), QString());
  }
  ASSERT_EQ(bench.Exec(QStringLiteral("Get Int"), &before), QString());
  for (const char* cmd : {"Set SubDC=On", "Run SubDC"}) {
    ASSERT_EQ(bench.Exec(QString::fromLatin1(cmd)), QString());
  }
  QString after;
  ASSERT_EQ(bench.Exec(QStringLiteral("Get Int"), &after), QString());
  // With the lamp off the reading is the dark level of about 0.5 counts; after Run SubDC the same
  // reading is about zero.
  EXPECT_NEAR(before.section(QLatin1Char(','), 0, 0).toDouble(), 0.5, 0.05);
  EXPECT_NEAR(after.section(QLatin1Char(','), 0, 0).toDouble(), 0, 0.05);
}
}  // namespace
