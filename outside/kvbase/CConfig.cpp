/*
 * Keeps a configuration's owner id and value set, writes and reads them for storage, and lets
 * scripted calls reach them by name through a member table that falls back to CRecord's members.
 */
#include "CConfig.h"

#include "CDataBuffer.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CConfig)

CConfig::CConfig() : mValues(std::make_shared<CParamSet>()) {}

QString CConfig::GetText(const QString& pKey, const QString& pDefault) const {
  const int32_t index = mValues->IndexOf(pKey);
  // IndexOf is 1-based and answers -1 for a missing key, so only a positive index holds a value.
  return index > 0 ? mValues->Value(index).ToString() : pDefault;
}

void CConfig::SetText(const QString& pKey, const QString& pText) { mValues->SetValueOf(pKey, Variant(pText)); }

void CConfig::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mOwnerID);
  mValues->Save(pBuffer);
}

void CConfig::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString owner = pBuffer.ReadString();
  CParamSet values;
  // Read in the order that WriteItems writes: the owner first, then the values.
  values.Load(pBuffer);
  mOwnerID = owner;
  // The set callers hold stays the same object; only its content changes.
  *mValues = values;
}

bool CConfig::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  static const CMemberTable<CConfig> members =
      CMemberTable<CConfig>()
          .Get("OwnerID", [](CConfig& o, Args&) { return Variant(o.OwnerID()); })
          .Let("OwnerID", [](CConfig& o, Args&, const Variant& v) { o.SetOwnerID(v.ToString()); })
          .Get("Values", [](CConfig& o, Args&) { return Variant(Variant::ObjectRef(o.Values())); })
          .Get("GetText",
               [](CConfig& o, Args& a) {
                 // The default is optional; without a second argument it is an empty text.
                 return Variant(o.GetText(ArgAt(a, 0).ToString(), a.size() > 1 ? a[1].ToString() : QString()));
               })
          .Get("SetText", [](CConfig& o, Args& a) {
            // Registered as a Get, so SetText is called like a method and answers an empty
            // Variant.
            RequireArgs(a, 2);
            o.SetText(a[0].ToString(), a[1].ToString());
            return Variant();
          });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
