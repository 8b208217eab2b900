#pragma once
#include <functional>

#include "platform/PlatformErrors.h"

// The error number pFn fails with, 0 when it does not fail.
inline int32_t ErrorOf(const std::function<void()>& pFn) {
  try {
    pFn();
  } catch (const KvError& e) {
    return e.Number();
  }
  return 0;
}
