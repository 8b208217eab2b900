/*
 * Finds a calibration table through the configuration's own index and appends one by raising its
 * count, failing with Overflow at the int32 maximum.
 */
#include "CalibTables.h"

#include <limits>

#include "kvbase/CInstInfo.h"

int32_t FindCalibTable(const QString& pID, const CInstInfo& pConfig) { return pConfig.CalibIndex(pID); }

int32_t AddCalibTable(CInstInfo& pConfig) {
  const int32_t count = pConfig.CalibCount();
  if (count == std::numeric_limits<int32_t>::max()) throw KvError(PlatformError::Overflow);
  pConfig.SetCalibCount(count + 1);
  return pConfig.CalibCount();
}
