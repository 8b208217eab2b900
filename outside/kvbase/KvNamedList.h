#pragma once
#include <memory>
#include <QList>

#include "CRecord.h"
#include "KvMemberTable.h"
#include "KvRecordList.h"

// A record that holds a numbered list (from 1) of named records: the right
// groups and the project groups. T needs Name().
template <class T> class KvNamedList : public CRecord {
 public:
  int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
  // A larger count appends empty groups; a smaller one drops the last.
  void SetCount(int32_t pCount) { KvList::Resize(mItems, pCount); }
  // Compared without regard to case; -1 when absent.
  int32_t IndexOf(const QString& pName) const {
    return KvList::IndexOfName(mItems, pName, [](const std::shared_ptr<T>& g) { return g->Name(); });
  }
  // The group itself (not a copy). An index outside 1..Count raises 9, so a
  // lookup that found nothing never stands for another group.
  std::shared_ptr<T> Item(int32_t pIndex) const {
    KvList::CheckIndex(pIndex, mItems.size());
    return mItems[pIndex - 1];
  }
  int32_t Add(const std::shared_ptr<T>& pItem) {
    if (!pItem) CErrorService::Check(PlatformError::ObjectRequired);
    KvList::CheckNewCount(Count() + 1);
    mItems.append(pItem);
    return Count();
  }
  void Remove(int32_t pIndex) {
    KvList::CheckIndex(pIndex, mItems.size());
    mItems.removeAt(pIndex - 1);
  }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override { KvList::WriteRecords(pBuffer, mItems); }
  void ReadItems(CDataBuffer& pBuffer, int32_t) override { mItems = KvList::ReadRecords<T>(pBuffer); }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override {
    using Self = KvNamedList<T>;
    static const CMemberTable<Self> members =
        CMemberTable<Self>()
            .Get("Count", [](Self& o, Args&) { return Variant(o.Count()); })
            .Let("Count", [](Self& o, Args&, const Variant& v) { o.SetCount(v.ToLong()); })
            .Get("IndexOf", [](Self& o, Args& a) { return Variant(o.IndexOf(ArgAt(a, 0).ToString())); })
            .Get("Item", [](Self& o, Args& a) { return Variant(Variant::ObjectRef(o.Item(ArgAt(a, 0).ToLong()))); })
            .Get("Add",
                 [](Self& o, Args& a) { return Variant(o.Add(ArgAt(a, 0).template ToObjectAs<T>())); })
            .Get("Remove", [](Self& o, Args& a) {
              o.Remove(ArgAt(a, 0).ToLong());
              return Variant();
            });
    return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
           CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
  }

  QList<std::shared_ptr<T>> mItems;
};
