/*
 * Keeps parameter definitions in a 1-based ordered list, finds them by identifier and stores them
 * through the shared record helpers. Its script members cover counting, lookup by position or
 * identifier, and adding.
 */
#include "CSetupDesc.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CParamSet.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CSetupDesc)

int32_t CSetupDesc::Add(const CParamDefRef& pDef) {
  // Null is rejected. The returned count is the new item's 1-based position, so the third add
  // returns 3.
  if (!pDef) CErrorService::Check(PlatformError::ObjectRequired);
  mDefs.push_back(pDef);
  return Count();
}

void CSetupDesc::Remove(int32_t pIndex) {
  KvCheckIndex(pIndex, Count());
  // Later items move up one position, so any index taken earlier now points one item further on.
  mDefs.erase(mDefs.begin() + (pIndex - 1));
}

CParamDefRef CSetupDesc::Item(int32_t pIndex) const {
  KvCheckIndex(pIndex, Count());
  return mDefs[static_cast<size_t>(pIndex - 1)];
}

int32_t CSetupDesc::IndexOf(const QString& pID) const {
  for (size_t i = 0; i < mDefs.size(); ++i)
    if (mDefs[i]->ID().compare(pID, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i + 1);
  return -1;
}

void CSetupDesc::WriteItems(CDataBuffer& pBuffer) const { KvWriteRecords(pBuffer, mDefs); }

// The list read back replaces the whole list.
void CSetupDesc::ReadItems(CDataBuffer& pBuffer, int32_t) { mDefs = KvReadRecords<CParamDef>(pBuffer); }

bool CSetupDesc::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                          Variant& pResult) {
  using T = CSetupDesc;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Count", [](T& o, Args&) { return Variant(o.Count()); })
          .Get("Item", [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.Item(ArgAt(a, 0).ToLong()))); })
          .Get("IndexOf", [](T& o, Args& a) { return Variant(o.IndexOf(ArgAt(a, 0).ToString())); })
          .Get("Add", [](T& o, Args& a) { return Variant(o.Add(ArgAt(a, 0).ToObjectAs<CParamDef>())); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
