/*
 * Stores result definitions and keeps them in a 1-based list. A CResultDef writes the CParamDef
 * items first and its flag as a Long after them, and reads them in the same order. CResultDefList
 * holds shared definitions. Add and ItemRef work on the stored objects themselves. Item builds a
 * fresh CResultDef through FromParamDef, so a caller can change what it gets without touching the
 * list. Both classes answer their own script members from a table and pass every other name to
 * their base class.
 */
#include "CResultDef.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CResultDef)
KV_REGISTER_RECORD(CResultDefList)

std::shared_ptr<CResultDef> CResultDef::FromParamDef(const CParamDef& pDef) {
  auto def = std::make_shared<CResultDef>();
  // Only the CParamDef part is assigned here, so the new object's flag stays 0. If pDef is itself
  // a CResultDef, the next line copies its flag too.
  static_cast<CParamDef&>(*def) = pDef;
  if (auto result = dynamic_cast<const CResultDef*>(&pDef)) def->mFlag = result->mFlag;
  return def;
}

void CResultDef::WriteItems(CDataBuffer& pBuffer) const {
  CParamDef::WriteItems(pBuffer);
  // The flag comes after every CParamDef item, so ReadItems must read the base items before it
  // reads the flag.
  pBuffer.WriteLong(mFlag);
}

void CResultDef::ReadItems(CDataBuffer& pBuffer, int32_t pVersion) {
  CParamDef::ReadItems(pBuffer, pVersion);
  mFlag = pBuffer.ReadLong();
}

bool CResultDef::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                          Variant& pResult) {
  using T = CResultDef;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Flag", [](T& o, Args&) { return Variant(o.Flag()); })
          .Let("Flag", [](T& o, Args&, const Variant& v) { o.SetFlag(v.ToLong()); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CParamDef::Dispatch(pName, pKind, pArgs, pValue, pResult);
}

int32_t CResultDefList::Add(const CResultDefRef& pDef) {
  if (!pDef) CErrorService::Check(PlatformError::ObjectRequired);
  mItems.push_back(pDef);
  return Count();
}

CResultDefRef CResultDefList::ItemRef(int32_t pIndex) const {
  KvCheckIndex(pIndex, Count());
  // Positions run from 1 to Count, so index 1 is mItems[0]. KvCheckIndex has already checked
  // pIndex against Count.
  return mItems[static_cast<size_t>(pIndex - 1)];
}

CResultDefRef CResultDefList::Item(int32_t pIndex) const { return CResultDef::FromParamDef(*ItemRef(pIndex)); }

int32_t CResultDefList::IndexOf(const QString& pID) const {
  // IDs are compared without regard to case, so "Abc" matches "ABC". The first match gives its
  // 1-based position, and -1 means no ID matched.
  for (size_t i = 0; i < mItems.size(); ++i)
    if (mItems[i]->ID().compare(pID, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i + 1);
  return -1;
}

void CResultDefList::Remove(int32_t pIndex) {
  KvCheckIndex(pIndex, Count());
  // Later items move down one place: removing 2 from a list of four makes the old third item
  // number 2.
  mItems.erase(mItems.begin() + (pIndex - 1));
}

void CResultDefList::WriteItems(CDataBuffer& pBuffer) const { KvWriteRecords(pBuffer, mItems); }

void CResultDefList::ReadItems(CDataBuffer& pBuffer, int32_t) { mItems = KvReadRecords<CResultDef>(pBuffer); }

bool CResultDefList::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                              Variant& pResult) {
  using T = CResultDefList;
  // For scripts, Item hands back a copy and ItemRef the stored definition. Add converts its
  // argument to a CResultDef and returns the new position.
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Count", [](T& o, Args&) { return Variant(o.Count()); })
          .Get("Item", [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.Item(ArgAt(a, 0).ToLong()))); })
          .Get("ItemRef", [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.ItemRef(ArgAt(a, 0).ToLong()))); })
          .Get("Add", [](T& o, Args& a) { return Variant(o.Add(ArgAt(a, 0).ToObjectAs<CResultDef>())); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
