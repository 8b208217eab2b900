#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include <QString>

#include "KvBaseExport.h"

class CRecord;
class CResultSelector;
class COnlineGraph;
class COnlineTable;
class CGenericList;
class CParamDef;
class Variant;
class CSignature;

// Process-wide data services: the stop request that the toolbar's Stop
// button sets and that measurement loops test.
class KVBASE_EXPORT CDataServices {
 public:
  static bool StopRequested();
  static void SetStopRequested(bool pStop);
  // The handle of the message "The measurement was stopped".
  static int32_t StopError(int32_t& pHandle);
  // Its error number.
  static int32_t StopErrorNumber();

  // Identifiers of the information items that sample lists, measurement
  // modules and the workbench share.
  static QString SampleIDKey() { return QStringLiteral("SampleID"); }
  static QString PositionKey() { return QStringLiteral("SamplePos"); }
  static QString ConcKey() { return QStringLiteral("Expected"); }
  static QString RequiredKey() { return QStringLiteral("Required"); }
  static QString ExcludedKey() { return QStringLiteral("Excluded"); }
  static QString MeasuredKey() { return QStringLiteral("Measured"); }
  static QString CommentKey() { return QStringLiteral("Comment"); }
  static QString DilutionKey() { return QStringLiteral("Dilution"); }
  // Items of the instrument-identity record. They are the ids of the
  // instrument's information properties (CInstInfo::Props), so the record
  // fills from them by CParamSet::TakeValues; their captions are "Type",
  // "Name", "ID" and "Last validated".
  static QString InstTypeKey() { return QStringLiteral("InstType"); }
  static QString InstNameKey() { return QStringLiteral("InstName"); }
  static QString InstIDKey() { return QStringLiteral("InstSerial"); }
  static QString LastValidatedKey() { return QStringLiteral("LastValidated"); }

  // Record services (CDataServicesRecords.cpp).
  // A stamp of pUser for pAction dated now.
  static std::shared_ptr<CSignature> NewStamp(const QString& pUser, const QString& pAction, int32_t pFlag);
  // Both answer 0 or the error number of the failure; they raise nothing.
  // Writes pRecord as a record file: written to a temporary file beside
  // pPath and renamed over it, so a failed save leaves the old file whole.
  [[nodiscard]] static int32_t SaveRecordFile(const QString& pPath, const CRecord& pRecord);
  // Reads a record file into pRecord. With pRecord empty, a record of the
  // file's class is made and handed back; a record of another class fails
  // with "DBInvRecType". A failed load leaves pRecord as it was.
  [[nodiscard]] static int32_t LoadRecordFile(const QString& pPath, std::shared_ptr<CRecord>& pRecord);
  // The fixed record type number of a class identifier; 0 when unknown.
  static int32_t RecordTypeOf(const QString& pClassID);
  // A selector of results for an online display (see CResultSelector).
  static void NewResultSelector(const QString& pFilter, const QString& pSource, const QString& pKind,
                                const QString& pItems, std::shared_ptr<CResultSelector>& pSelector);
  // An online result definition: a graph titled pTitle of what pSelector
  // selects, on the graph axes pAxes.
  static std::shared_ptr<COnlineGraph> NewOnlineGraph(const QString& pTitle,
                                                      const std::shared_ptr<CResultSelector>& pSelector,
                                                      const Variant& pAxes, const QString& pOptions);
  // A table layout: a table without rows whose columns take copies of
  // pColumns' definitions, in order.
  static std::shared_ptr<CGenericList> NewTableLayout(const std::vector<std::shared_ptr<CParamDef>>& pColumns);
  // An online result definition shown as a table of what pSelector selects,
  // laid out by pLayout.
  static std::shared_ptr<COnlineTable> NewOnlineTable(const QString& pTitle,
                                                      const std::shared_ptr<CResultSelector>& pSelector,
                                                      const std::shared_ptr<CGenericList>& pLayout,
                                                      const QString& pOptions);
};
