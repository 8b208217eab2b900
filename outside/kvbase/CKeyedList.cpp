/*
 * Stores ordered key/item pairs in a vector, with 1-based accessors that check the index and a
 * linear search that ignores case and returns the first match. Serialisation writes the count,
 * then each key followed by its item through KvWriteItem. That function prefixes each item with a
 * flag telling a plain variant from a record block.
 */
#include "CKeyedList.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CKeyedList)

void KvWriteItem(CDataBuffer& pBuffer, const Variant& pItem) {
  // Plain values are written as a false flag and then the variant.
  if (!pItem.IsObject()) {
    pBuffer.WriteBool(false);
    pBuffer.WriteVariant(pItem);
    return;
  }
  auto record = pItem.ToObjectAs<CRecord>();
  // A non-record object raises before anything is written for this item.
  if (!record) CErrorService::Check(PlatformError::TypeMismatch);
  pBuffer.WriteBool(true);
  record->Save(pBuffer);
}

Variant KvReadItem(CDataBuffer& pBuffer) {
  // A true flag means a record block follows, rebuilt through KvReadAnyRecord and wrapped as an
  // object.
  if (!pBuffer.ReadBool()) return pBuffer.ReadVariant();
  return Variant(Variant::ObjectRef(KvReadAnyRecord(pBuffer)));
}

int32_t CKeyedList::Add(const QString& pKey, const Variant& pItem) {
  // No key check, so duplicates are kept; the returned count is the new item's position.
  mItems.push_back(Entry{pKey, pItem});
  return Count();
}

Variant CKeyedList::Item(int32_t pIndex) const {
  KvCheckIndex(pIndex, Count());
  return mItems[static_cast<size_t>(pIndex - 1)].Item;
}

QString CKeyedList::Key(int32_t pIndex) const {
  KvCheckIndex(pIndex, Count());
  return mItems[static_cast<size_t>(pIndex - 1)].Key;
}

int32_t CKeyedList::IndexOf(const QString& pKey) const {
  for (size_t i = 0; i < mItems.size(); ++i)
    if (mItems[i].Key.compare(pKey, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i + 1);
  return -1;
}

Variant CKeyedList::ItemOf(const QString& pKey) const {
  int32_t index = IndexOf(pKey);
  return index > 0 ? mItems[static_cast<size_t>(index - 1)].Item : Variant();
}

void CKeyedList::Remove(int32_t pIndex) {
  KvCheckIndex(pIndex, Count());
  mItems.erase(mItems.begin() + (pIndex - 1));
}

void CKeyedList::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteLong(Count());
  for (const Entry& entry : mItems) {
    pBuffer.WriteString(entry.Key);
    KvWriteItem(pBuffer, entry.Item);
  }
}

void CKeyedList::ReadItems(CDataBuffer& pBuffer, int32_t) {
  // Entries are read into a local vector and moved in only at the end, so a failed read leaves the
  // list as it was.
  int32_t count = pBuffer.ReadCount(6);
  std::vector<Entry> items;
  items.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    QString key = pBuffer.ReadString();
    items.push_back(Entry{key, KvReadItem(pBuffer)});
  }
  mItems = std::move(items);
}

bool CKeyedList::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                          Variant& pResult) {
  using T = CKeyedList;
  // Add, Remove and Clear are exposed as Get members and so are called as methods; Remove and
  // Clear return Empty.
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Count", [](T& o, Args&) { return Variant(o.Count()); })
          .Get("Item", [](T& o, Args& a) { return o.Item(ArgAt(a, 0).ToLong()); })
          .Get("Key", [](T& o, Args& a) { return Variant(o.Key(ArgAt(a, 0).ToLong())); })
          .Get("IndexOf", [](T& o, Args& a) { return Variant(o.IndexOf(ArgAt(a, 0).ToString())); })
          .Get("Add", [](T& o, Args& a) { return Variant(o.Add(ArgAt(a, 0).ToString(), ArgAt(a, 1))); })
          .Get("Remove", [](T& o, Args& a) { o.Remove(ArgAt(a, 0).ToLong()); return Variant(); })
          .Get("Clear", [](T& o, Args&) { o.Clear(); return Variant(); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
