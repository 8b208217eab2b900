#pragma once
#include <cmath>

namespace Rounding {
// To the nearest whole number, halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4), whatever rounding mode the floating-point unit is in: how a
// Double becomes a Long, and how the layers above take whole numbers and
// point counts. Inline, since it is called in per-point loops.
inline double HalfEven(double pValue) {
  if (!std::isfinite(pValue)) return pValue;
  const double floor = std::floor(pValue);
  const double diff = pValue - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}
}  // namespace Rounding
