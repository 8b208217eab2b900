/*
 * Gives callers that reach members by name access to a record's name, identity and stamp list. The
 * member table is built once, on the first call, and all records share it. Any name the table does
 * not answer is passed on to CRecord.
 */
#include "CStampedRecord.h"

#include "CSignature.h"
#include "KvMemberTable.h"

// Each record starts with its own empty stamp list, so AddStamp has a list to append to from the
// start.
CStampedRecord::CStampedRecord() : mStamps(std::make_shared<CSignatureList>()) {}

bool CStampedRecord::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                              Variant& pResult) {
  using T = CStampedRecord;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Name", [](T& o, Args&) { return Variant(o.Name()); })
          .Let("Name", [](T& o, Args&, const Variant& v) { o.SetName(v.ToString()); })
          .Get("Identity", [](T& o, Args&) { return Variant(o.Identity()); })
          .Let("Identity", [](T& o, Args&, const Variant& v) { o.SetIdentity(v.ToString()); })
          .Get("Stamps", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Stamps())); })
          .Get("AddStamp", [](T& o, Args& a) {
            o.AddStamp(ArgAt(a, 0).ToObjectAs<CSignature>());
            return Variant();
          });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
