/*
 * Computes what a validation judges its curves by: the highest Y of a curve with its X and span,
 * the mean of a vector, and a least-squares line with its correlation and residual spread.
 * Failures come back as message numbers registered under "Fit" by static locals, so
 * RegisterMessages only forces that registration early. Vectors are 1-based throughout.
 */
#include "ModFit.h"

#include <cmath>

#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CVector.h"
#include "ValidCoreUtil.h"

namespace {
int32_t RegisterFitMessage(const char* pKey, const char* pText) {
  return ValidCoreUtil::MessageNumber(QStringLiteral("Fit"), QString::fromLatin1(pKey), QString::fromLatin1(pText));
}

bool Finite(double pA, double pB = 0, double pC = 0) {
  return std::isfinite(pA) && std::isfinite(pB) && std::isfinite(pC);
}
}  // namespace

void ModFit::RegisterMessages() {
  TooFewPtsError();
  InvDataError();
}

int32_t ModFit::TooFewPtsError() {
  // Registered at the first call only; later calls return the stored number.
  static const int32_t number = RegisterFitMessage("TooFewPts", "Too few points available to calculate fit");
  return number;
}

int32_t ModFit::InvDataError() {
  static const int32_t number = RegisterFitMessage("InvData", "Cannot calculate fit from data");
  return number;
}

void ModFit::FindPeak(const CCurve& pCurve, double& pPeakX, double& pMax, double& pHeight) {
  const CVector& y = *pCurve.Y();
  const int32_t n = y.Count();
  if (n < 1) return;
  // Both extremes start at the first Y, and position moves only on a strictly greater value, so
  // ties keep the earliest index.
  double maximum = y.Item(1);
  double minimum = maximum;
  int32_t position = 1;
  for (int32_t i = 1; i <= n; ++i) {
    const double value = y.Item(i);
    if (value > maximum) {
      maximum = value;
      position = i;
    }
    if (value < minimum) minimum = value;
  }
  // Raises 9 before any output is written when X is shorter.
  const double peakX = pCurve.X()->Item(position);
  pMax = maximum;
  pHeight = maximum - minimum;
  pPeakX = peakX;
}

void ModFit::MeanValue(const CVector& pVector, double& pMean) {
  pMean = 0;
  const int32_t n = pVector.Count();
  // An empty vector leaves the mean at 0 rather than dividing by zero.
  if (n < 1) return;
  double sum = 0;
  for (double value : pVector.Values()) sum += value;
  pMean = sum / n;
}

int32_t ModFit::LinearFit(const CVector& pX, const CVector& pY, double& pSlope, double& pIntercept,
                          double& pResSD, double& pCorrelation) {
  pSlope = 0;
  pResSD = CConvert::NoValue();
  pCorrelation = CConvert::NoValue();

  const int32_t n = pX.Count();
  if (n < 2) return TooFewPtsError();
  // Y is checked against X's count before any sum, so a shorter Y, or one holding a Y without
  // value, returns before anything else is computed.
  for (int32_t i = 1; i <= n; ++i) {
    if (i > pY.Count()) return PlatformError::SubscriptOutOfRange;
    if (CConvert::IsNoValue(pY.Item(i))) return InvDataError();
  }

  // One pass, no centring: the sums as they come.
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const double x = pX.Item(i);
    const double y = pY.Item(i);
    sx += x;
    sy += y;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
  }
  // With X 1,2,3 and Y 2,4,6 the sums 6, 12, 14, 56 and 28 give Sxx 2, Syy 8 and Sxy 4, hence
  // slope 2, intercept 0 and correlation 1.
  const double Sxx = sxx - sx * sx / n;
  const double Syy = syy - sy * sy / n;
  const double Sxy = sxy - sx * sy / n;
  if (!Finite(Sxx, Syy, Sxy)) return PlatformError::Overflow;
  // All X equal make Sxx zero, and both slope and intercept divide by it.
  if (Sxx == 0) return InvDataError();

  const double slope = Sxy / Sxx;
  if (!Finite(slope)) return PlatformError::Overflow;
  pSlope = slope;
  const double intercept = (sy * sxx - sx * sxy) / n / Sxx;
  if (!Finite(intercept)) return PlatformError::Overflow;
  pIntercept = intercept;

  const double product = Sxx * Syy;
  if (!Finite(product)) return PlatformError::Overflow;
  if (product > 0) pCorrelation = Sxy / std::sqrt(product);

  // The residual variance needs a third point; an exact fit such as the example gives 0, which
  // leaves pResSD without value.
  if (n > 2) {
    const double v = (product - Sxy * Sxy) / Sxx / (n - 2);
    if (!Finite(v)) return PlatformError::Overflow;
    if (v > 0) pResSD = std::sqrt(v);
  }
  return 0;
}
