#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/Rounding.h"

// The small numeric helpers the callers name; kept inline because they are
// called in per-point loops.
class CMathUtil {
 public:
  static double Max(double pA, double pB) { return pA < pB ? pB : pA; }
  static double Min(double pA, double pB) { return pB < pA ? pB : pA; }
  static int32_t Max(int32_t pA, int32_t pB) { return pA < pB ? pB : pA; }
  static int32_t Min(int32_t pA, int32_t pB) { return pB < pA ? pB : pA; }
  static void Swap(double& pA, double& pB) {
    double t = pA;
    pA = pB;
    pB = t;
  }
  static void Swap(int32_t& pA, int32_t& pB) {
    int32_t t = pA;
    pA = pB;
    pB = t;
  }

  // To the nearest whole number, halves to the even neighbour; the rule
  // is the platform's (Rounding::HalfEven), by which a Double becomes a Long.
  static double RoundHalfEven(double pValue) { return Rounding::HalfEven(pValue); }

  // The points of a scan or time grid: the span over the interval, halves
  // to even, plus one. Kept in a double so that a grid asking for billions
  // of points can be told apart; 0 for an interval that is not positive,
  // the largest double for a span that does not divide into a number.
  static double GridPointCount(double pSpan, double pInterval) {
    if (!(pInterval > 0)) return 0;
    const double count = RoundHalfEven(std::abs(pSpan) / pInterval) + 1;
    return std::isfinite(count) ? count : std::numeric_limits<double>::max();
  }

  // Wavenumbers in cm-1 are 1e7 / nm. The wavelength that lies pDeltaE
  // (cm-1) away from pWl (nm) in wavenumber: the emission wavelength of a
  // scan at constant energy difference.
  static double WLAtEnergyShift(double pWl, double pDeltaE) { return pWl / (pWl * pDeltaE * 1e-7 + 1); }
  // The wavenumber difference of two wavelengths (nm), 1e7/pB - 1e7/pA in
  // cm-1: negative when pB is the longer one.
  static double EnergyShift(double pA, double pB) { return (pA - pB) / (pA * pB) * 1e7; }
};
