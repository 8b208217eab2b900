/*
 * Implements CEventLog, a record holding a period name and an ordered list of event entries.
 * SetPeriod derives the name from a serial date. WriteItems writes the name and then the entries,
 * while ReadItems reads both into locals before replacing the fields. ReadAppendedItem adds one
 * entry read from an appended item to the end. Dispatch publishes the period, count and entries by
 * name and then falls back to CRecord.
 */
#include "CEventLog.h"

#include <QDateTime>

#include "CDataBuffer.h"
#include "KvMemberTable.h"
#include "KvRecordList.h"

KV_REGISTER_RECORD(CEventLog)

void CEventLog::SetPeriod(double pDate, int32_t pKind) {
  const QDate day = Variant::DateTimeFromSerial(pDate).date();
  // An invalid date raises InvalidCall before the name is touched.
  if (!day.isValid()) CErrorService::Check(PlatformError::InvalidCall);
  QString format;
  switch (pKind) {
    case kMonth: format = QStringLiteral("yyyy-MM"); break;
    case kDay: format = QStringLiteral("yyyy-MM-dd"); break;
    case kYear: format = QStringLiteral("yyyy"); break;
    // An unknown kind raises here as well, so mPeriod keeps its old value.
    default: CErrorService::Check(PlatformError::InvalidCall);
  }
  mPeriod = QStringLiteral("Events_") + day.toString(format);
}

// KvList resizes the list: a larger count adds empty entries, and a smaller one drops the last.
void CEventLog::SetCount(int32_t pCount) { KvList::Resize(mEntries, pCount); }

std::shared_ptr<CEventEntry> CEventLog::Entry(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mEntries.size());
  return mEntries[pIndex - 1];
}

void CEventLog::SetEntry(int32_t pIndex, const std::shared_ptr<CEventEntry>& pEntry) {
  KvList::CheckIndex(pIndex, mEntries.size());
  // The index is checked before the null test, so a bad index with a null entry reports the index
  // error.
  if (!pEntry) CErrorService::Check(PlatformError::ObjectRequired);
  mEntries[pIndex - 1] = pEntry;
}

void CEventLog::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mPeriod);
  KvList::WriteRecords(pBuffer, mEntries);
}

void CEventLog::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString period = pBuffer.ReadString();
  auto entries = KvList::ReadRecords<CEventEntry>(pBuffer);
  mPeriod = period;
  // Both fields are replaced only after the name and every entry have been read.
  mEntries = entries;
}

// Each appended item holds one entry, which goes after those already read, keeping the order of
// recording.
void CEventLog::ReadAppendedItem(CDataBuffer& pBuffer) { mEntries.append(KvReadRecord<CEventEntry>(pBuffer)); }

bool CEventLog::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                         Variant& pResult) {
  static const CMemberTable<CEventLog> members =
      CMemberTable<CEventLog>()
          .Get("SetPeriod",
               [](CEventLog& o, Args& a) {
                 // With only a date given, the kind defaults to 0, the month.
                 o.SetPeriod(ArgAt(a, 0).ToSerialDate(), a.size() > 1 ? a[1].ToLong() : 0);
                 return Variant();
               })
          .Get("Count", [](CEventLog& o, Args&) { return Variant(o.Count()); })
          .Let("Count", [](CEventLog& o, Args&, const Variant& v) { o.SetCount(v.ToLong()); })
          .Get("Entry", [](CEventLog& o, Args& a) { return Variant(Variant::ObjectRef(o.Entry(ArgAt(a, 0).ToLong()))); })
          .Let("Entry", [](CEventLog& o, Args& a, const Variant& v) {
            // A value that is not a CEventEntry reaches SetEntry as null and is refused there.
            o.SetEntry(ArgAt(a, 0).ToLong(), v.ToObjectAs<CEventEntry>());
          });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
