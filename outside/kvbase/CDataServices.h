#pragma once
#include <cstdint>
#include <QString>

#include "KvBaseExport.h"

// Process-wide data services: the stop request that the toolbar's Stop
// button sets and that measurement loops test.
class KVBASE_EXPORT CDataServices {
 public:
  static bool StopRequested();
  static void SetStopRequested(bool pStop);
  // The handle of the message "The measurement was stopped".
  static int32_t StopError(int32_t& pHandle);
};
