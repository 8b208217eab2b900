/*
 * Runs a whole LumValidationRun against a LumTestBench whose simulation is bent by "Set Sim.*"
 * knobs, and checks which pass rows of the outcome hold: Raman peak, signal to noise, and the two
 * scatter rows. The parameterised cases expect every row to pass at defaults and each knob to
 * spoil only its rows. Further tests cover drift, a read that fails mid-run and a setup the run
 * refuses.
 */
#include <gtest/gtest.h>

#include "LumValidationRun.h"

namespace {
// One case: the knobs to apply, whether the light source is opened as "Simulation" or through the
// port Com1, and the verdict expected for each row.
struct KnobCase {
  const char* Name;
  const char* Knobs;  // "Set Sim.<name>=<value>" commands separated by "|"; "" for none
  bool Simulation;
  bool Raman;
  bool Noise;
  bool Scatter1;
  bool Scatter2;
};

class ValidationOutcome : public ::testing::TestWithParam<KnobCase> {};

TEST_P(ValidationOutcome, PassesAtDefaultsAndFailsExactlyTheRowsAKnobSpoils) {
  const KnobCase& c = GetParam();
  SLumSimSettings settings;
  // Com1 is listed among the simulated ports so that cases with Simulation false have a port to
  // open.
  settings.Ports = QStringList{QStringLiteral("Com1")};
  LumTestBench bench(settings, {{QStringLiteral("ComPortLS"),
                                 c.Simulation ? QStringLiteral("Simulation") : QStringLiteral("Com1")}});
  // SkipEmptyParts turns an empty Knobs string into no commands at all.
  for (const QString& knob : QString::fromLatin1(c.Knobs).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    ASSERT_EQ(bench.Exec(knob), QString()) << knob.toStdString();
  }
  const LumValidationOutcome out = LumValidationRun(bench).Run();
  // A run that ended with an error has no verdicts to check, so the case stops here.
  ASSERT_EQ(out.Error, QString());
  EXPECT_EQ(out.RamanPasses(), c.Raman) << out.RamanPeak;
  EXPECT_EQ(out.NoisePasses(), c.Noise) << out.SignalToNoise;
  EXPECT_EQ(out.Scatter1Passes(), c.Scatter1) << out.Scatter1;
  EXPECT_EQ(out.Scatter2Passes(), c.Scatter2) << out.Scatter2;
}

// Each case is named by its Name field in the test output.
INSTANTIATE_TEST_SUITE_P(
    Knobs, ValidationOutcome,
    ::testing::Values(KnobCase{"SimulationDefaults", "", true, true, true, true, true},
                      KnobCase{"RealPathDefaults", "", false, true, true, true, true},
                      // Wavelength errors, with a quiet detector so that the
                      // verdict depends on the offset alone. Peaks seen 4.5 nm
                      // high: the Raman row still passes, both scatters fail.
                      KnobCase{"EmissionOffBy4_5", "Set Sim.EmWlError=-4.5|Set Sim.Noise=0.2", true, true, true, false, false},
                      KnobCase{"EmissionOffBy6", "Set Sim.EmWlError=-6|Set Sim.Noise=0.2", true, false, true, false, false},
                      KnobCase{"ExcitationOffBy6", "Set Sim.ExWlError=6|Set Sim.Noise=0.2", true, false, true, false, false},
                      KnobCase{"NoisyDetector", "Set Sim.Noise=5", true, true, false, true, true},
                      KnobCase{"NoisyDetectorRealPath", "Set Sim.Noise=5", false, true, false, true, true}),
    [](const auto& pInfo) { return std::string(pInfo.param.Name); });

TEST(ValidationOutcome, DriftShowsInTheDriftRowOnly) {
  struct Case {
    double Drift;
    double Expected;
  };
  // A small and a large drift: the tolerance 0.1 plus 5 % gives ±0.125 at 0.5 and ±2.6 at 50.
  for (const Case& c : {Case{0.5, 0.5}, Case{50, 50}}) {
    SLumSimSettings settings;
    settings.Drift = c.Drift;
    LumTestBench bench(settings);
    const LumValidationOutcome out = LumValidationRun(bench).Run();
    ASSERT_EQ(out.Error, QString());
    EXPECT_NEAR(out.Drift, c.Expected, 0.1 + c.Expected * 0.05);
    // Even at 50 the noise and Raman rows still pass, so drift shows only in its own row.
    EXPECT_TRUE(out.NoisePasses()) << out.SignalToNoise;
    EXPECT_TRUE(out.RamanPasses());
  }
}

TEST(ValidationOutcome, FailingReadEndsTheRunWithItsKey) {
  LumTestBench bench;
  // The run ends with exactly the key the knob names for the failing read.
  ASSERT_EQ(bench.Exec(QStringLiteral("Set Sim.FailNext=Scan.Intensity:LumAccOffline")), QString());
  EXPECT_EQ(LumValidationRun(bench).Run().Error, QStringLiteral("LumAccOffline"));
}

TEST(ValidationOutcome, FiveNmSlitsOnAQR4AreRefused) {
  SLumSimSettings settings;
  settings.Model = QStringLiteral("QR4");
  LumTestBench bench(settings);
  // On the QR4 model the run ends with LumInvValue instead of verdicts.
  EXPECT_EQ(LumValidationRun(bench).Run().Error, QStringLiteral("LumInvValue"));
}
}  // namespace
