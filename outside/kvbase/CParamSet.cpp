/*
 * Keeps an ordered list of definition-and-value entries with 1-based positions. Positional access
 * is index-checked, and access by identifier goes through IndexOf, a case-insensitive linear scan.
 * A set can be resized with blank text definitions, take values from another set, or be rebuilt
 * from a setup description. It is saved as a count followed by one definition block and one
 * variant per entry.
 */
#include "CParamSet.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CSetupDesc.h"
#include "KvMemberTable.h"
#include "KvNoValue.h"

KV_REGISTER_RECORD(CParamSet)

const CParamSet::Entry& CParamSet::At(int32_t pIndex) const {
  // KvCheckIndex allows 1 to Count; position 1 is mItems[0].
  KvCheckIndex(pIndex, Count());
  return mItems[static_cast<size_t>(pIndex - 1)];
}

int32_t CParamSet::Add(const CParamDefRef& pDef, const Variant& pValue) {
  // A null definition is reported as ObjectRequired before the push.
  if (!pDef) CErrorService::Check(PlatformError::ObjectRequired);
  mItems.push_back(Entry{pDef, pValue});
  // The new entry is last, so its position equals the new count. Adding to a set of three returns
  // 4.
  return Count();
}

void CParamSet::SetCount(int32_t pCount) {
  // A negative count is reported as InvalidCall. Only one of the two loops does any work for a
  // given count.
  if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
  while (Count() > pCount) mItems.pop_back();
  while (Count() < pCount)
    mItems.push_back(Entry{CParamDef::Make(QString(), CParamDef::TypeText, QString(), QString(), 1, QString(),
                                           QString(), QString(), true, 0, 0),
                           Variant()});
}

void CParamSet::SetDef(int32_t pIndex, const CParamDefRef& pDef) {
  KvCheckIndex(pIndex, Count());
  if (!pDef) CErrorService::Check(PlatformError::ObjectRequired);
  mItems[static_cast<size_t>(pIndex - 1)].Def = pDef;
}

void CParamSet::Remove(int32_t pIndex) {
  KvCheckIndex(pIndex, Count());
  // Entries after pIndex move down by one; for example, removing 2 from five entries makes the old
  // position 5 into 4.
  mItems.erase(mItems.begin() + (pIndex - 1));
}

int32_t CParamSet::IndexOf(const QString& pID) const {
  // The first match wins. With duplicate identifiers, the later entries cannot be reached by
  // identifier.
  for (size_t i = 0; i < mItems.size(); ++i)
    if (mItems[i].Def->ID().compare(pID, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i + 1);
  return -1;
}

CParamDefRef CParamSet::Def(int32_t pIndex) const { return At(pIndex).Def; }

Variant CParamSet::Value(int32_t pIndex) const { return At(pIndex).Value; }

void CParamSet::SetValue(int32_t pIndex, const Variant& pValue) {
  KvCheckIndex(pIndex, Count());
  mItems[static_cast<size_t>(pIndex - 1)].Value = pValue;
}

Variant CParamSet::ValueOf(const QString& pID) const {
  int32_t index = IndexOf(pID);
  // A missing identifier gives an empty Variant instead of an error.
  return index > 0 ? mItems[static_cast<size_t>(index - 1)].Value : Variant();
}

int32_t CParamSet::DataTypeOf(const Variant& pValue) {
  switch (pValue.GetKind()) {
    case Variant::Kind::Boolean: return CParamDef::TypeBoolean;
    // Both Long and Double map to TypeNumber, so this never yields TypeInteger. A Long 5 becomes
    // type 2, and any kind not listed becomes text.
    case Variant::Kind::Long:
    case Variant::Kind::Double: return CParamDef::TypeNumber;
    case Variant::Kind::Date: return CParamDef::TypeDate;
    default: return CParamDef::TypeText;
  }
}

void CParamSet::SetValueOf(const QString& pID, const Variant& pValue) {
  int32_t index = IndexOf(pID);
  if (index > 0) {
    mItems[static_cast<size_t>(index - 1)].Value = pValue;
    return;
  }
  // The new definition carries the identifier and data type only, with entry kind 1 and visible
  // set. It is appended at the end.
  Add(CParamDef::Make(pID, DataTypeOf(pValue), QString(), QString(), 1, QString(), QString(), QString(), true, 0, 0),
      pValue);
}

std::shared_ptr<CParamSet> CParamSet::Clone() const {
  auto copy = std::make_shared<CParamSet>();
  // The copy is filled by the inherited CopyFrom on a new set.
  copy->CopyFrom(*this);
  return copy;
}

void CParamSet::TakeValues(const CParamSet& pOther) {
  // Only values are taken, and definitions stay as they are. Each entry costs one scan of the
  // other set.
  for (Entry& item : mItems) {
    int32_t index = pOther.IndexOf(item.Def->ID());
    if (index > 0) item.Value = pOther.mItems[static_cast<size_t>(index - 1)].Value;
  }
}

void CParamSet::InitFromDesc(const CSetupDesc& pDesc) {
  // The definitions are the description's own objects, not copies. The old entries are replaced
  // all at once.
  std::vector<Entry> items;
  for (int32_t i = 1; i <= pDesc.Count(); ++i) {
    CParamDefRef def = pDesc.Item(i);
    items.push_back(Entry{def, KvNoValueOf(def->DataType())});
  }
  mItems = std::move(items);
}

bool CParamSet::IsEqual(const CParamSet& pOther) const {
  // The comparison goes by position, so the same entries in another order are unequal. Captions,
  // units and the other definition fields are ignored.
  if (Count() != pOther.Count()) return false;
  for (size_t i = 0; i < mItems.size(); ++i) {
    const Entry& a = mItems[i];
    const Entry& b = pOther.mItems[i];
    if (a.Def->ID().compare(b.Def->ID(), Qt::CaseInsensitive) != 0 || a.Def->DataType() != b.Def->DataType() ||
        !(a.Value == b.Value))
      return false;
  }
  return true;
}

void CParamSet::WriteItems(CDataBuffer& pBuffer) const {
  // The count comes first; ReadItems checks it with ReadCount.
  pBuffer.WriteLong(Count());
  for (const Entry& item : mItems) {
    item.Def->Save(pBuffer);
    pBuffer.WriteVariant(item.Value);
  }
}

void CParamSet::ReadItems(CDataBuffer& pBuffer, int32_t) {
  // A definition block takes well over 16 bytes; the check keeps a damaged
  // count from reserving memory the buffer could never fill.
  int32_t count = pBuffer.ReadCount(16);
  std::vector<Entry> items;
  items.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // Each entry's definition is read as a whole record block, and its value follows it.
    auto def = KvReadRecord<CParamDef>(pBuffer);
    Variant value = pBuffer.ReadVariant();
    items.push_back(Entry{def, value});
  }
  // The set changes only after every entry has been read.
  mItems = std::move(items);
}

bool CParamSet::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                         Variant& pResult) {
  using T = CParamSet;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Count", [](T& o, Args&) { return Variant(o.Count()); })
          .Get("IndexOf", [](T& o, Args& a) { return Variant(o.IndexOf(ArgAt(a, 0).ToString())); })
          .Get("Def", [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.Def(ArgAt(a, 0).ToLong()))); })
          .Get("Item", [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.Def(ArgAt(a, 0).ToLong()))); })
          .Get("Value", [](T& o, Args& a) { return o.Value(ArgAt(a, 0).ToLong()); })
          .Let("Value", [](T& o, Args& a, const Variant& v) { o.SetValue(ArgAt(a, 0).ToLong(), v); })
          .Get("ValueOf", [](T& o, Args& a) { return o.ValueOf(ArgAt(a, 0).ToString()); })
          .Let("ValueOf", [](T& o, Args& a, const Variant& v) { o.SetValueOf(ArgAt(a, 0).ToString(), v); })
          .Get("Add",
               [](T& o, Args& a) {
                 // Add is reached as a call through Get. A missing second argument adds an empty
                 // value. Def and Item return the same definition.
                 auto def = ArgAt(a, 0).ToObjectAs<CParamDef>();
                 return Variant(o.Add(def, a.size() > 1 ? a[1] : Variant()));
               })
          .Get("Remove", [](T& o, Args& a) { o.Remove(ArgAt(a, 0).ToLong()); return Variant(); })
          .Get("Clone", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Clone())); });
  // Names missing from this table fall through to CRecord::Dispatch.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
