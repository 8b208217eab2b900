/*
 * The shared part of every sub-method. Name, identity, module tag and stamps are written first,
 * followed by the subclass content. Two sub-methods are compared by their written content, and
 * members are exposed by name. CParamMethod's content is its parameter set and nothing else.
 * KvValueOf and KvSetValueOf give keyed access to such a set.
 */
#include "CSubMethod.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CParamSet.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CMethCalc)
KV_REGISTER_RECORD(CMethPresent)

CSubMethod::CSubMethod() {}

bool CSubMethod::IsEqual(const CSubMethod& pOther) const {
  // Class, name and tag are checked first, so content is only serialised when all three match.
  if (ClassID() != pOther.ClassID() || mName != pOther.mName || mModuleTag != pOther.mModuleTag) return false;
  // Content is compared as the bytes WriteContent produces. Two sub-methods are therefore equal
  // exactly when they would save the same content.
  CDataBuffer mine;
  CDataBuffer theirs;
  WriteContent(mine);
  pOther.WriteContent(theirs);
  return mine.GetBytes() == theirs.GetBytes();
}

void CSubMethod::WriteItems(CDataBuffer& pBuffer) const {
  // ReadItems reads the items in this same order, so changing either order changes the stored
  // layout.
  pBuffer.WriteString(mName);
  pBuffer.WriteString(mIdentity);
  pBuffer.WriteString(mModuleTag);
  mStamps->Save(pBuffer);
  WriteContent(pBuffer);
}

void CSubMethod::ReadItems(CDataBuffer& pBuffer, int32_t pVersion) {
  // Every item is read into a local first and assigned only after ReadContent returns. If reading
  // throws partway, the name, identity, tag and stamps stay as they were.
  QString name = pBuffer.ReadString();
  QString identity = pBuffer.ReadString();
  QString tag = pBuffer.ReadString();
  auto stamps = std::make_shared<CSignatureList>();
  stamps->Load(pBuffer);
  ReadContent(pBuffer, pVersion);
  mName = name;
  mIdentity = identity;
  mModuleTag = tag;
  mStamps = stamps;
}

bool CSubMethod::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                          Variant& pResult) {
  using T = CSubMethod;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("ModuleTag", [](T& o, Args&) { return Variant(o.ModuleTag()); })
          .Let("ModuleTag", [](T& o, Args&, const Variant& v) { o.SetModuleTag(v.ToString()); })
          .Get("AppId", [](T& o, Args&) { return Variant(o.AppId()); })
          .Get("IsEqual", [](T& o, Args& a) {
            // A null object from the argument gives false instead of a call on nothing.
            auto other = ArgAt(a, 0).ToObjectAs<CSubMethod>();
            return Variant(other != nullptr && o.IsEqual(*other));
          });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CStampedRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}

Variant KvValueOf(const CParamSet& pSet, const QString& pKey, const Variant& pDefault) {
  int32_t index = pSet.IndexOf(pKey);
  // IndexOf counts from 1, so any value not above 0 means the key is missing.
  return index > 0 ? pSet.Value(index) : pDefault;
}

void KvSetValueOf(CParamSet& pSet, const QString& pKey, int32_t pDataType, const Variant& pValue) {
  int32_t index = pSet.IndexOf(pKey);
  // An existing key keeps its definition; pDataType is used only when the key has to be added.
  if (index > 0) {
    pSet.SetValue(index, pValue);
    return;
  }
  // The new definition is built from pKey and pDataType only; every other field is fixed.
  pSet.Add(CParamDef::Make(pKey, pDataType, QString(), QString(), 1, QString(), QString(), QString(), true, 0, 0),
           pValue);
}

CParamMethod::CParamMethod() : mParams(std::make_shared<CParamSet>()) {}

Variant CParamMethod::ParamValueOf(const QString& pKey, const Variant& pDefault) const {
  return KvValueOf(*mParams, pKey, pDefault);
}

void CParamMethod::SetParamValueOf(const QString& pKey, int32_t pDataType, const Variant& pValue) {
  KvSetValueOf(*mParams, pKey, pDataType, pValue);
}

void CParamMethod::WriteContent(CDataBuffer& pBuffer) const { mParams->Save(pBuffer); }

void CParamMethod::ReadContent(CDataBuffer& pBuffer, int32_t) {
  // The parameters are loaded into a fresh set and then swapped in. A pointer taken earlier from
  // Params() still refers to the old set.
  auto params = std::make_shared<CParamSet>();
  params->Load(pBuffer);
  mParams = params;
}

bool CParamMethod::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                            Variant& pResult) {
  using T = CParamMethod;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Params", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Params())); })
          .Get("ParamValueOf",
               [](T& o, Args& a) { return o.ParamValueOf(ArgAt(a, 0).ToString(), a.size() > 1 ? a[1] : Variant()); })
          .Let("ParamValueOf", [](T& o, Args& a, const Variant& v) {
            // The data type comes from a second argument when one is given; otherwise it is taken
            // from the assigned value.
            o.SetParamValueOf(ArgAt(a, 0).ToString(), a.size() > 1 ? a[1].ToLong() : CParamSet::DataTypeOf(v), v);
          });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CSubMethod::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
