/*
 * Registers each workbench control message with the error service on its first use, and returns
 * its error number on every call.
 */
#include "WbErrors.h"

#include "kvbase/CErrorService.h"

namespace WbError {
namespace {
// A handle of 0 means the message is not registered yet. RegisterError fills the caller's static
// handle, so later calls only look up the number.
int32_t Registered(int32_t& pHandle, const char* pGroup, const char* pKey, const char* pText) {
  if (pHandle == 0) {
    CErrorService::RegisterError(QString::fromLatin1(pGroup), QString::fromLatin1(pKey), QString::fromLatin1(pText), 0,
                                 pHandle);
  }
  return CErrorService::ErrNumber(pHandle);
}
}  // namespace

int32_t NameInUse() {
  static int32_t handle = 0;
  return Registered(handle, "UCNavBar", "NameInUse", "A control of this name already exists");
}

int32_t ZoomNotListed() {
  static int32_t handle = 0;
  return Registered(handle, "TBReport", "ZoomNotListed", "The zoom factor is not one of the listed values");
}
}  // namespace WbError
