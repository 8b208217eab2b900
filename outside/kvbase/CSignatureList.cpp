/*
 * Keeps a record's stamps in an ordered, 1-based list, compares two lists stamp by stamp and
 * stores them through the shared record helpers. Scripts reach counting, lookup by position, the
 * current stamp and adding.
 */
#include "CSignatureList.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CParamSet.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CSignatureList)

int32_t CSignatureList::Add(const std::shared_ptr<CSignature>& pSignature) {
  // Null is rejected. The return is the new stamp's 1-based position, which also equals the new
  // Count.
  if (!pSignature) CErrorService::Check(PlatformError::ObjectRequired);
  mItems.push_back(pSignature);
  return Count();
}

std::shared_ptr<CSignature> CSignatureList::Item(int32_t pIndex) const {
  KvCheckIndex(pIndex, Count());
  return mItems[static_cast<size_t>(pIndex - 1)];
}

void CSignatureList::Remove(int32_t pIndex) {
  KvCheckIndex(pIndex, Count());
  // Later stamps move up one position, and removing the last one changes what Current returns.
  mItems.erase(mItems.begin() + (pIndex - 1));
}

bool CSignatureList::IsEqual(const CSignatureList& pOther) const {
  // Order matters: the same stamps in a different order compare unequal.
  if (Count() != pOther.Count()) return false;
  for (size_t i = 0; i < mItems.size(); ++i)
    if (!mItems[i]->IsEqual(*pOther.mItems[i])) return false;
  return true;
}

void CSignatureList::WriteItems(CDataBuffer& pBuffer) const { KvWriteRecords(pBuffer, mItems); }

// The list read back replaces the whole list.
void CSignatureList::ReadItems(CDataBuffer& pBuffer, int32_t) { mItems = KvReadRecords<CSignature>(pBuffer); }

bool CSignatureList::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                              Variant& pResult) {
  using T = CSignatureList;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Count", [](T& o, Args&) { return Variant(o.Count()); })
          .Get("Item", [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.Item(ArgAt(a, 0).ToLong()))); })
          .Get("Current", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Current())); })
          .Get("Add", [](T& o, Args& a) { return Variant(o.Add(ArgAt(a, 0).ToObjectAs<CSignature>())); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
