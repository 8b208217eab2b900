/*
 * Turns curves and parameter sets into the verdicts and display texts of the result rows. A scan
 * passes when its peak X lies within the set's limits, and a time drive when its signal-to-noise
 * reaches the minimum. Both are built on ModFit, and a NoValue or non-finite number counts as
 * without value.
 */
#include "ValidEvaluation.h"

#include <cmath>

#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CErrorService.h"
#include "ModFit.h"

namespace {
// 10^7 / 3380: the water Raman band lies 3380 per centimetre below the
// excitation.
constexpr double kRamanK = 1.0e7 / 3380.0;
constexpr double kPercentPerHour = 360000.0;  // 3600 s per hour times 100 %

bool HasValue(double pValue) { return std::isfinite(pValue) && !CConvert::IsNoValue(pValue); }
}  // namespace

ValidEvaluation::ScanOutcome ValidEvaluation::JudgeScan(const CCurve& pCurve, const CScanParams& pSet) {
  // Starts without value, so a scan without points is never judged on
  // what an earlier scan found.
  ScanOutcome outcome;
  ModFit::FindPeak(pCurve, outcome.PeakX, outcome.Max, outcome.Height);
  outcome.Passed = InLimits(outcome.PeakX, pSet.Min, pSet.Max);
  return outcome;
}

ValidEvaluation::TDOutcome ValidEvaluation::JudgeTD(const CCurve& pCurve, double pRamanMax, int32_t pMinSN) {
  TDOutcome outcome;
  double slope = 0, intercept = 0, resSD = 0, correlation = 0;
  // A fit that failed has measured nothing: no drift of 0.0 then.
  if (ModFit::LinearFit(*pCurve.X(), *pCurve.Y(), slope, intercept, resSD, correlation) != 0) return outcome;
  const bool maxKnown = HasValue(pRamanMax);
  // A slope of 0.001 per second on a Raman maximum of 50 gives 0.001 * 360000 / 50 = 7.2 % per
  // hour.
  if (maxKnown && pRamanMax > 0) outcome.Drift = slope * kPercentPerHour / pRamanMax;
  // An exact fit leaves resSD without value, so S/N stays without value and the drive fails.
  if (maxKnown && HasValue(resSD) && resSD > 0) outcome.SignalToNoise = pRamanMax / resSD;
  outcome.Passed = HasValue(outcome.SignalToNoise) && outcome.SignalToNoise >= pMinSN;
  return outcome;
}

bool ValidEvaluation::InLimits(double pValue, double pMin, double pMax) {
  return HasValue(pValue) && pValue >= pMin && pValue <= pMax;
}

double ValidEvaluation::RamanShiftedExWl(double pExWl) {
  if (!HasValue(pExWl)) return CConvert::NoValue();
  // With K about 2958.6, an excitation of 350 nm gives about 397 nm; ExWl equal to K divides by
  // zero and yields no value.
  const double shifted = pExWl * kRamanK / (kRamanK - pExWl);
  return std::isfinite(shifted) ? shifted : CConvert::NoValue();
}

QString ValidEvaluation::FormatRow(int32_t pRow, double pValue) {
  QString pattern;
  switch (pRow) {
    case RamanPeakRow:
    case RamanHeightRow:
    case Scatter1Row:
    case Scatter2Row: pattern = QStringLiteral("##0.0"); break;
    case SignalToNoiseRow: pattern = QStringLiteral("#000:1"); break;
    case DriftRow: pattern = QStringLiteral("0.0"); break;
    // Any other row number goes to CErrorService::Check as a subscript error.
    default: CErrorService::Check(PlatformError::SubscriptOutOfRange);
  }
  return CConvert::FormatDouble(pValue, pattern, CConvert::kDisplayForm);
}
