#pragma once
#include <QString>

#include "platform/Variant.h"

// The missing-value marker: a finite number that no reading takes, so that
// callers can compare with it by equality (a NaN would never compare equal).
// Numbers and dates share it; a Boolean has no marker (False) and a text's
// marker is "".
inline constexpr double kNoValueNumber = -1.0e30;

// The marker of a parameter data type (1 Boolean, 2 number, 3 integer,
// 4 text, 5 date).
inline Variant KvNoValueOf(int32_t pDataType) {
  switch (pDataType) {
    case 1: return Variant(false);
    case 4: return Variant(QString());
    case 5: return Variant::FromSerialDate(kNoValueNumber);
    default: return Variant(kNoValueNumber);
  }
}
