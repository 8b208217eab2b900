#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LumSignal.h"
#include "LumTestBench.h"

namespace {
// What a validation run judges, measured the way the validation program
// measures it with its default parameters (QR6).
struct Outcome {
  double RamanPeak = 0;
  double RamanMax = 0;
  double SignalToNoise = std::numeric_limits<double>::quiet_NaN();
  double Drift = 0;  // % per hour
  double Scatter1 = 0;
  double Scatter2 = 0;
  QString Error;  // key of a failed step

  bool RamanPasses() const { return RamanPeak >= 392 && RamanPeak <= 402; }
  bool NoisePasses() const { return !std::isnan(SignalToNoise) && SignalToNoise >= 500; }
  bool Scatter1Passes() const { return Scatter1 >= 346 && Scatter1 <= 354; }
  bool Scatter2Passes() const { return Scatter2 >= 546 && Scatter2 <= 554; }
};

class Validation {
 public:
  explicit Validation(LumTestBench& pBench) : mBench(pBench) {}

  Outcome Run() {
    Outcome out;
    const bool simulation = mBench.Object.InSimulation();
    for (const char* cmd : {"Set LumMode=Fluor", "Set Lamp=On", "Set ExCorr=On", "Set EmCutFilter=Clear",
                            "Set ExFilter=Clear", "Set EmFilter=Clear", "Set Scan.HighResData=False"}) {
      if (!Step(cmd, out)) return out;
    }
    // Raman scan: emission 380-420 nm at excitation 350 nm, slits 10/10.
    QStringList y;
    if (!Scan(380, 420, 350, 10, 775, simulation, y, out)) return out;
    Peak(380, y, out.RamanPeak, out.RamanMax);
    // Time drive at the Raman peak, 600 s every 0.1 s, response 10 s.
    const QString peak = QString::number(out.RamanPeak, 'f', 1);
    for (const QString& cmd : QStringList{QStringLiteral("Set ExWl=350.0"), QStringLiteral("Set EmWl=") + peak,
                               QStringLiteral("Set ExSlit=10.0"), QStringLiteral("Set EmSlit=10.0"),
                               QStringLiteral("Set Voltage=775"), QStringLiteral("Set TD.Type=FixWave"),
                               QStringLiteral("Set TD.Start=0.0"), QStringLiteral("Set TD.End=600.0"),
                               QStringLiteral("Set TD.Interval=0.10"), QStringLiteral("Set TD.Resp=-10.0"),
                               QStringLiteral("Enable TD")}) {
      if (!Step(cmd, out)) return out;
    }
    if (simulation) {
      mBench.Exec(QStringLiteral("Set ExWl=") + peak);
    }
    if (!Step(QStringLiteral("Run TD"), out)) return out;
    QStringList points;
    const QString end = mBench.ReadAll(QStringLiteral("TD.Intensity"), points);
    if (end != QLatin1String("LumEOD")) {
      out.Error = end;
      return out;
    }
    Fit(points, out);
    // Scatter scans at 350 and 550 nm, slits 5/5.
    if (!Scan(330, 370, 350, 5, 775, false, y, out)) return out;
    double max = 0;
    Peak(330, y, out.Scatter1, max);
    if (!Scan(530, 570, 550, 5, 775, false, y, out)) return out;
    Peak(530, y, out.Scatter2, max);
    return out;
  }

 private:
  bool Step(const QString& pCmd, Outcome& pOut) {
    const QString key = mBench.Exec(pCmd);
    if (!key.isEmpty()) {
      pOut.Error = key;
      return false;
    }
    return true;
  }
  bool Step(const char* pCmd, Outcome& pOut) { return Step(QString::fromLatin1(pCmd), pOut); }

  bool Scan(double pStart, double pEnd, double pEx, double pSlit, double pVoltage, bool pShiftToRaman,
            QStringList& pY, Outcome& pOut) {
    const QString slit = QString::number(pSlit, 'f', 1);
    for (const QString& cmd :
         QStringList{QStringLiteral("Set ExSlit=") + slit, QStringLiteral("Set EmSlit=") + slit,
          QStringLiteral("Set Voltage=%1").arg(pVoltage),
          QStringLiteral("SetM Wl=%1;%2").arg(pEx, 0, 'f', 1).arg(pStart, 0, 'f', 1), QStringLiteral("Set Scan.Type=2"),
          QStringLiteral("Set Scan.Start=%1").arg(pStart, 0, 'f', 1), QStringLiteral("Set Scan.End=%1").arg(pEnd, 0, 'f', 1),
          QStringLiteral("Set Scan.Interval=0.5"), QStringLiteral("Set Scan.Speed=120"), QStringLiteral("Enable Scan")}) {
      if (!Step(cmd, pOut)) return false;
    }
    if (pShiftToRaman) {
      // The simulation's stand-in for a water cell: look at the scatter of
      // an excitation moved onto the Raman band.
      mBench.Exec(QStringLiteral("Set ExWl=") + QString::number(LumRamanWl(pEx), 'f', 1));
    }
    if (!Step(QStringLiteral("Run Scan"), pOut)) return false;
    QStringList points;
    const QString end = mBench.ReadAll(QStringLiteral("Scan.Intensity"), points);
    if (end != QLatin1String("LumEOD")) {
      pOut.Error = end;
      return false;
    }
    pY = points;
    return true;
  }

  static void Peak(double pStart, const QStringList& pY, double& pWl, double& pMax) {
    const int top = LumTestBench::PeakIndex(pY);
    pWl = pStart + 0.5 * top;
    pMax = pY.isEmpty() ? 0 : pY[top].toDouble();
  }

  static void Fit(const QStringList& pPoints, Outcome& pOut) {
    const size_t n = static_cast<size_t>(pPoints.size());
    if (n != 6001) {
      return;  // the fit of the validation needs the whole grid
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    std::vector<double> y(n);
    for (size_t i = 0; i < n; ++i) {
      const double x = 0.1 * static_cast<double>(i);
      y[i] = pPoints[static_cast<qsizetype>(i)].toDouble();
      sx += x; sy += y[i]; sxx += x * x; sxy += x * y[i];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    double ss = 0;
    for (size_t i = 0; i < n; ++i) {
      const double r = y[i] - (intercept + slope * 0.1 * static_cast<double>(i));
      ss += r * r;
    }
    const double sd = std::sqrt(ss / static_cast<double>(n - 2));
    pOut.Drift = slope * 360000 / pOut.RamanMax;
    if (sd > 0) pOut.SignalToNoise = pOut.RamanMax / sd;
  }

  LumTestBench& mBench;
};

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
  settings.Ports = QStringList{QStringLiteral("Com1")};
  LumTestBench bench(settings, {{QStringLiteral("ComPortLS"),
                                 c.Simulation ? QStringLiteral("Simulation") : QStringLiteral("Com1")}});
  for (const QString& knob : QString::fromLatin1(c.Knobs).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    ASSERT_EQ(bench.Exec(knob), QString()) << knob.toStdString();
  }
  const Outcome out = Validation(bench).Run();
  ASSERT_EQ(out.Error, QString());
  EXPECT_EQ(out.RamanPasses(), c.Raman) << out.RamanPeak;
  EXPECT_EQ(out.NoisePasses(), c.Noise) << out.SignalToNoise;
  EXPECT_EQ(out.Scatter1Passes(), c.Scatter1) << out.Scatter1;
  EXPECT_EQ(out.Scatter2Passes(), c.Scatter2) << out.Scatter2;
}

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
  for (const Case& c : {Case{0.5, 0.5}, Case{50, 50}}) {
    SLumSimSettings settings;
    settings.Drift = c.Drift;
    LumTestBench bench(settings);
    const Outcome out = Validation(bench).Run();
    ASSERT_EQ(out.Error, QString());
    EXPECT_NEAR(out.Drift, c.Expected, 0.1 + c.Expected * 0.05);
    EXPECT_TRUE(out.NoisePasses()) << out.SignalToNoise;
    EXPECT_TRUE(out.RamanPasses());
  }
}

TEST(ValidationOutcome, FailingReadEndsTheRunWithItsKey) {
  LumTestBench bench;
  ASSERT_EQ(bench.Exec(QStringLiteral("Set Sim.FailNext=Scan.Intensity:LumAccOffline")), QString());
  EXPECT_EQ(Validation(bench).Run().Error, QStringLiteral("LumAccOffline"));
}

TEST(ValidationOutcome, FiveNmSlitsOnAQR4AreRefused) {
  SLumSimSettings settings;
  settings.Model = QStringLiteral("QR4");
  LumTestBench bench(settings);
  EXPECT_EQ(Validation(bench).Run().Error, QStringLiteral("LumInvValue"));
}
}  // namespace
