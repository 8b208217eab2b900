/*
 * Builds the holder library's error numbers: each function keeps its own static handle, registers
 * its message under "Holder" on the first call, and afterwards only looks the number up.
 */
#include "HolderErrors.h"

#include "kvbase/CErrorService.h"

namespace {
int32_t HolderMessage(int32_t& pHandle, const char* pKey, const char* pText) {
  // Zero marks a message not yet registered; RegisterError is handed the static handle itself to
  // fill.
  if (pHandle == 0)
    CErrorService::RegisterError(QStringLiteral("Holder"), QString::fromLatin1(pKey), QString::fromUtf8(pText), 0,
                                 pHandle);
  return CErrorService::ErrNumber(pHandle);
}
}  // namespace

namespace HolderError {
int32_t TooManyPositions() {
  static int32_t handle = 0;
  return HolderMessage(handle, "HolderTooManyPos", "A holder has at most 32767 positions, rows or columns");
}

int32_t BadID() {
  static int32_t handle = 0;
  return HolderMessage(handle, "HolderBadID",
                       "A position ID cannot hold \":\", \";\", \"{\", \"}\" or a line break");
}

int32_t BadPosition() {
  static int32_t handle = 0;
  return HolderMessage(handle, "HolderBadPos",
                       "A position needs X, Y, radius and depth as numbers between -1000000 and 1000000, "
                       "and a radius that is not negative");
}
}  // namespace HolderError
