/*
 * Keeps the process-wide stop flag in a file-local variable and registers the "System"/"Stop"
 * message, whose number callers report when a measurement is stopped.
 */
#include "CDataServices.h"

#include "CErrorService.h"

namespace {
bool gStop = false;
}

bool CDataServices::StopRequested() { return gStop; }
void CDataServices::SetStopRequested(bool pStop) { gStop = pStop; }

int32_t CDataServices::StopError(int32_t& pHandle) {
  return CErrorService::RegisterError(QStringLiteral("System"), QStringLiteral("Stop"),
                                      QStringLiteral("The measurement was stopped"), 0, pHandle);
}

int32_t CDataServices::StopErrorNumber() {
  int32_t handle = 0;
  // Registration finds an existing group and key, so every call gives the same number.
  StopError(handle);
  return CErrorService::ErrNumber(handle);
}
