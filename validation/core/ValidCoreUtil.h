#pragma once
#include <cmath>
#include <cstdint>
#include <QString>

#include "kvbase/CErrorService.h"

// Small helpers the validation's window-free parts share.
namespace ValidCoreUtil {
// To the nearest whole number, halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4), whatever rounding mode the floating-point unit is in: how
// point counts are taken and whole numbers written.
inline double RoundHalfEven(double pValue) {
  if (!std::isfinite(pValue)) return pValue;
  const double floor = std::floor(pValue);
  const double diff = pValue - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// Registers a message (or finds it) and answers its number.
inline int32_t MessageNumber(const QString& pGroup, const QString& pKey, const QString& pText) {
  int32_t handle = 0;
  CErrorService::RegisterError(pGroup, pKey, pText, 0, handle);
  return CErrorService::ErrNumber(handle);
}
}  // namespace ValidCoreUtil
