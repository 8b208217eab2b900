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

  // Identifiers of the information items that sample lists, measurement
  // modules and the workbench share.
  static QString SampleIDKey() { return QStringLiteral("SampleID"); }
  static QString PositionKey() { return QStringLiteral("SamplePos"); }
  static QString ConcKey() { return QStringLiteral("Expected"); }
  static QString RequiredKey() { return QStringLiteral("Required"); }
  static QString ExcludedKey() { return QStringLiteral("Excluded"); }
  static QString CommentKey() { return QStringLiteral("Comment"); }
  static QString DilutionKey() { return QStringLiteral("Dilution"); }
  // Items of the instrument-identity record.
  static QString InstTypeKey() { return QStringLiteral("Type"); }
  static QString InstNameKey() { return QStringLiteral("Name"); }
  static QString InstIDKey() { return QStringLiteral("ID"); }
  static QString LastValidatedKey() { return QStringLiteral("Last validated"); }
};
