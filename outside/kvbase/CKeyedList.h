#pragma once
#include <vector>
#include <QString>

#include "CRecord.h"

// An ordered list of items under text keys. A key may stand more than once:
// callers pair two lists by position (the information and the curves of
// the same standard or sample), not by key. Positions are 1-based; keys are
// compared without regard to case.
class KVBASE_EXPORT CKeyedList : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CKeyedList"); }
  int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
  // Appends; an object is kept by reference. Returns the new position.
  int32_t Add(const QString& pKey, const Variant& pItem);
  Variant Item(int32_t pIndex) const;
  QString Key(int32_t pIndex) const;
  // The first position with the key; -1 when absent.
  int32_t IndexOf(const QString& pKey) const;
  // The item of the first position with the key; Empty when absent.
  Variant ItemOf(const QString& pKey) const;
  void Remove(int32_t pIndex);
  void Clear() { mItems.clear(); }

 protected:
  // Values travel as variants, objects as their record block; an object that is not a record cannot be saved (13).
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  struct Entry {
    QString Key;
    Variant Item;
  };
  std::vector<Entry> mItems;
};

using CKeyedListRef = std::shared_ptr<CKeyedList>;

// A variant that may hold a record, in a buffer: what lists of mixed items
// (keyed lists, table cells) store.
KVBASE_EXPORT void KvWriteItem(CDataBuffer& pBuffer, const Variant& pItem);
KVBASE_EXPORT Variant KvReadItem(CDataBuffer& pBuffer);
