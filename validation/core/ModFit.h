#pragma once
#include <cstdint>

class CCurve;
class CVector;

// The numerics of a validation: the peak of a scan and the straight line
// through a time drive.
class ModFit {
 public:
  // Registers "Fit"/"TooFewPts" and "Fit"/"InvData"; may be repeated.
  static void RegisterMessages();
  static int32_t TooFewPtsError();
  static int32_t InvDataError();

  // The first strictly highest point of the curve's Y: its X, the maximum
  // and the height (maximum minus the lowest Y). A curve without points
  // writes nothing. Raises 9 when the peak lies beyond the X vector.
  static void FindPeak(const CCurve& pCurve, double& pPeakX, double& pMax, double& pHeight);
  static void MeanValue(const CVector& pVector, double& pMean);

  // Least squares in one pass. Returns 0, "TooFewPts" (fewer than 2 X),
  // "InvData" (a Y without value, all X equal) or 9 (fewer Y than X).
  // Slope starts at 0, the residual standard deviation and the
  // correlation without value; the intercept is written only on success.
  static int32_t LinearFit(const CVector& pX, const CVector& pY, double& pSlope, double& pIntercept,
                           double& pResSD, double& pCorrelation);
};
