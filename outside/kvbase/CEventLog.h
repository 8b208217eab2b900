#pragma once
#include <memory>
#include <QList>

#include "CEventEntry.h"
#include "CRecord.h"
#include "KvBaseExport.h"

// The events of one period, in the order they were recorded. The record
// name is made from the period, so every event of the same month (or day,
// or year) finds the same log.
class KVBASE_EXPORT CEventLog : public CRecord {
 public:
  enum PeriodKind : int32_t { kMonth = 0, kDay = 1, kYear = 2 };

  QString ClassID() const override { return QStringLiteral("CEventLog"); }

  // The period that holds pDate (a serial date): kind 0 the month
  // ("Events_2026-12"), 1 the day ("Events_2026-12-14"), 2 the year
  // ("Events_2026"). Another kind is an invalid call (5). Entries stay.
  void SetPeriod(double pDate, int32_t pKind);
  QString PeriodName() const { return mPeriod; }

  int32_t Count() const { return static_cast<int32_t>(mEntries.size()); }
  // A larger count appends empty entries; a smaller one drops the last.
  void SetCount(int32_t pCount);
  // The entry itself (not a copy); 9 outside 1..Count.
  std::shared_ptr<CEventEntry> Entry(int32_t pIndex) const;
  void SetEntry(int32_t pIndex, const std::shared_ptr<CEventEntry>& pEntry);

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  // The month's file grows by one appended entry per event, so recording
  // an event never rewrites the events before it.
  bool TakesAppendedItems() const override { return true; }
  void ReadAppendedItem(CDataBuffer& pBuffer) override;
  QString IDText() const override { return mPeriod; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mPeriod;
  QList<std::shared_ptr<CEventEntry>> mEntries;
};
