/*
 * Drives a bench instrument through a fixed validation sequence and scores the result. Run sends
 * setup commands, then a Raman emission scan, a 600 s time drive at the Raman peak and two scatter
 * scans. Each command goes through Step or Scan, which stop at the first refused command and
 * record its key in the outcome's Error. The Raman peak found by the first scan sets the time
 * drive's EmWl, and its height feeds Fit, which turns the time-drive points into drift and
 * signal-to-noise. The outcome's Passes methods then judge each figure against fixed windows.
 */
#pragma once
#include <cmath>
#include <limits>

#include "lumserver/LumSignal.h"
#include "LumTestBench.h"

// What a validation run judges, measured the way the validation program
// measures it with its default parameters (QR6).
struct LumValidationOutcome {
  double RamanPeak = 0;
  double RamanMax = 0;
  // NaN until Fit finds a nonzero spread of residuals, so NoisePasses fails when the fit was
  // skipped or the data was perfectly flat.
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

class LumValidationRun {
 public:
  explicit LumValidationRun(LumTestBench& pBench) : mBench(pBench) {}

  LumValidationOutcome Run() {
    LumValidationOutcome out;
    // In simulation there is no water cell, so the Raman scan and the time drive move the
    // excitation onto the Raman band instead.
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
    // Sent after all time-drive parameters and just before Run TD, and its result is not checked.
    if (simulation) {
      mBench.Exec(QStringLiteral("Set ExWl=") + peak);
    }
    if (!Step(QStringLiteral("Run TD"), out)) return out;
    QStringList points;
    const QString end = mBench.ReadAll(QStringLiteral("TD.Intensity"), points);
    // Any ending other than end-of-data, including ReadAll's own "<no end>", becomes the outcome's
    // error and stops the run.
    if (end != QLatin1String("LumEOD")) {
      out.Error = end;
      return out;
    }
    Fit(points, out);
    // Scatter scans at 350 and 550 nm, slits 5/5.
    if (!Scan(330, 370, 350, 5, 775, false, y, out)) return out;
    // Receives the scatter heights, which the outcome does not keep.
    double max = 0;
    Peak(330, y, out.Scatter1, max);
    if (!Scan(530, 570, 550, 5, 775, false, y, out)) return out;
    Peak(530, y, out.Scatter2, max);
    return out;
  }

 private:
  bool Step(const QString& pCmd, LumValidationOutcome& pOut) {
    const QString key = mBench.Exec(pCmd);
    if (!key.isEmpty()) {
      pOut.Error = key;
      return false;
    }
    return true;
  }
  bool Step(const char* pCmd, LumValidationOutcome& pOut) { return Step(QString::fromLatin1(pCmd), pOut); }

  bool Scan(double pStart, double pEnd, double pEx, double pSlit, double pVoltage, bool pShiftToRaman,
            QStringList& pY, LumValidationOutcome& pOut) {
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
    // Scans step 0.5 nm, so index 34 in a scan that starts at 380 gives 397.0 nm.
    pWl = pStart + 0.5 * top;
    // An empty scan gives index 0 and a height of 0.
    pMax = pY.isEmpty() ? 0 : pY[top].toDouble();
  }

  static void Fit(const QStringList& pPoints, LumValidationOutcome& pOut) {
    const size_t n = static_cast<size_t>(pPoints.size());
    // 600 s every 0.1 s gives 6001 points, from time 0 to 600 inclusive; any other count leaves
    // Drift at 0 and SignalToNoise at NaN.
    if (n != 6001) {
      return;  // the fit of the validation needs the whole grid
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    std::vector<double> y(n);
    for (size_t i = 0; i < n; ++i) {
      // x is the time of the point in seconds.
      const double x = 0.1 * static_cast<double>(i);
      y[i] = pPoints[static_cast<qsizetype>(i)].toDouble();
      sx += x; sy += y[i]; sxx += x * x; sxy += x * y[i];
    }
    // Least-squares slope of the line, in counts per second.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    double ss = 0;
    for (size_t i = 0; i < n; ++i) {
      const double r = y[i] - (intercept + slope * 0.1 * static_cast<double>(i));
      ss += r * r;
    }
    // Divides by n - 2 because the line has two fitted parameters.
    const double sd = std::sqrt(ss / static_cast<double>(n - 2));
    // Counts per second times 3600 s and 100 %, relative to the Raman height: a slope of 0.001
    // counts/s on a height of 60 gives 6 % per hour.
    pOut.Drift = slope * 360000 / pOut.RamanMax;
    if (sd > 0) pOut.SignalToNoise = pOut.RamanMax / sd;
  }

  LumTestBench& mBench;
};
