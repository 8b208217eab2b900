/*
 * Holds a list of plain values numbered from 1 in a std::vector, and gives it the record's save,
 * load and by-name members. Subclasses supply only how one item is written and read and the least
 * number of bytes an item takes. Item, SetItem and Remove check the index first. Dispatch turns a
 * Variant into T as a bool, or otherwise as text.
 */
#pragma once
#include <utility>
#include <vector>

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CRecord.h"
#include "KvMemberTable.h"

// The shared body of the plain value lists (texts, flags): 1-based
// positions, Add answers the new position.
template <class T> class TKvValueList : public CRecord {
 public:
  int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
  int32_t Add(const T& pValue) {
    mItems.push_back(pValue);
    return Count();
  }
  T Item(int32_t pIndex) const {
    // Position 1 maps to mItems[0]; an index outside 1..Count is refused before the vector is
    // touched.
    KvCheckIndex(pIndex, Count());
    return mItems[static_cast<size_t>(pIndex - 1)];
  }
  void SetItem(int32_t pIndex, const T& pValue) {
    KvCheckIndex(pIndex, Count());
    mItems[static_cast<size_t>(pIndex - 1)] = pValue;
  }
  // A value made for the list goes in without a copy.
  void SetItem(int32_t pIndex, T&& pValue) {
    KvCheckIndex(pIndex, Count());
    mItems[static_cast<size_t>(pIndex - 1)] = std::move(pValue);
  }
  void Remove(int32_t pIndex) {
    KvCheckIndex(pIndex, Count());
    // Erasing moves every later item down by one position.
    mItems.erase(mItems.begin() + (pIndex - 1));
  }
  void Clear() { mItems.clear(); }
  // Grows with default items or drops the last ones.
  void SetCount(int32_t pCount) {
    if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
    // New places get T(): false in a flag list, an empty text in a text list.
    mItems.resize(static_cast<size_t>(pCount));
  }
  const std::vector<T>& Items() const { return mItems; }
  // Trades items with pOther without copying them: a list made aside (an
  // export's many lines) takes the place of this one at once.
  void SwapItems(TKvValueList& pOther) noexcept { mItems.swap(pOther.mItems); }

 protected:
  virtual void WriteOne(CDataBuffer& pBuffer, const T& pValue) const = 0;
  virtual T ReadOne(CDataBuffer& pBuffer) const = 0;
  virtual int32_t MinItemBytes() const = 0;

  void WriteItems(CDataBuffer& pBuffer) const override {
    // The count is written first, so ReadItems knows how many items follow.
    pBuffer.WriteLong(Count());
    for (const T& item : mItems) WriteOne(pBuffer, item);
  }
  void ReadItems(CDataBuffer& pBuffer, int32_t) override {
    // MinItemBytes tells ReadCount the least number of bytes one item takes.
    int32_t count = pBuffer.ReadCount(MinItemBytes());
    std::vector<T> items;
    items.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) items.push_back(ReadOne(pBuffer));
    // Items are gathered aside and assigned at the end, so mItems changes only after every item
    // has been read.
    mItems = std::move(items);
  }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                Variant& pResult) override {
    using L = TKvValueList<T>;
    static const CMemberTable<L> members =
        CMemberTable<L>()
            .Get("Count", [](L& o, Args&) { return Variant(o.Count()); })
            .Let("Count", [](L& o, Args&, const Variant& v) { o.SetCount(v.ToLong()); })
            .Get("Item", [](L& o, Args& a) { return Variant(o.Item(ArgAt(a, 0).ToLong())); })
            .Let("Item", [](L& o, Args& a, const Variant& v) { o.SetItem(ArgAt(a, 0).ToLong(), L::FromVariant(v)); })
            .Get("Add", [](L& o, Args& a) { return Variant(o.Add(L::FromVariant(ArgAt(a, 0)))); })
            .Get("Remove", [](L& o, Args& a) { o.Remove(ArgAt(a, 0).ToLong()); return Variant(); })
            .Get("Clear", [](L& o, Args&) { o.Clear(); return Variant(); });
    return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
           CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
  }

 private:
  static T FromVariant(const Variant& pValue) {
    // Any T other than bool is taken from the Variant's text.
    if constexpr (std::is_same_v<T, bool>)
      return pValue.ToBool();
    else
      return pValue.ToString();
  }
  std::vector<T> mItems;
};
