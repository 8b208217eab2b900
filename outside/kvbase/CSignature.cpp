/*
 * Stores a stamp's user, action, serial date and flag as a record and exposes them to scripts by
 * name.
 */
#include "CSignature.h"

#include "CDataBuffer.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CSignature)

bool CSignature::IsEqual(const CSignature& pOther) const {
  // Dates are compared as exact doubles, so two stamps that differ by a fraction of a second are
  // unequal.
  return mUserName == pOther.mUserName && mAction == pOther.mAction && mDate == pOther.mDate &&
         mFlag == pOther.mFlag;
}

void CSignature::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mUserName);
  pBuffer.WriteString(mAction);
  pBuffer.WriteDate(mDate);
  pBuffer.WriteLong(mFlag);
}

void CSignature::ReadItems(CDataBuffer& pBuffer, int32_t) {
  // Fields are read in the order WriteItems writes them, into locals, and the members are replaced
  // only after all four have been read.
  QString user = pBuffer.ReadString();
  QString action = pBuffer.ReadString();
  double date = pBuffer.ReadDate();
  int32_t flag = pBuffer.ReadLong();
  mUserName = user;
  mAction = action;
  mDate = date;
  mFlag = flag;
}

bool CSignature::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                          Variant& pResult) {
  // "Value" returns the date as well, and Flag has a getter only; unknown names go on to
  // CRecord::Dispatch.
  static const CMemberTable<CSignature> members =
      CMemberTable<CSignature>()
          .Get("UserName", [](CSignature& o, Args&) { return Variant(o.UserName()); })
          .Let("UserName", [](CSignature& o, Args&, const Variant& v) { o.SetUserName(v.ToString()); })
          .Get("Action", [](CSignature& o, Args&) { return Variant(o.Action()); })
          .Let("Action", [](CSignature& o, Args&, const Variant& v) { o.SetAction(v.ToString()); })
          .Get("Date", [](CSignature& o, Args&) { return Variant::FromSerialDate(o.Date()); })
          .Get("Value", [](CSignature& o, Args&) { return Variant::FromSerialDate(o.Date()); })
          .Let("Date", [](CSignature& o, Args&, const Variant& v) { o.SetDate(v.ToSerialDate()); })
          .Get("Flag", [](CSignature& o, Args&) { return Variant(o.Flag()); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
