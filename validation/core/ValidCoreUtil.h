#pragma once
#include <cmath>
#include <cstdint>
#include <QString>

#include "kvbase/CErrorService.h"
#include "kvbase/CMathUtil.h"

// Small helpers the validation's window-free parts share.
namespace ValidCoreUtil {
// Halves to even, one rule for the whole suite.
inline double RoundHalfEven(double pValue) { return CMathUtil::RoundHalfEven(pValue); }

// Registers a message (or finds it) and answers its number.
inline int32_t MessageNumber(const QString& pGroup, const QString& pKey, const QString& pText) {
  int32_t handle = 0;
  CErrorService::RegisterError(pGroup, pKey, pText, 0, handle);
  return CErrorService::ErrNumber(handle);
}
}  // namespace ValidCoreUtil
