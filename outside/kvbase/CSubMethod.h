#pragma once
#include "CStampedRecord.h"

class CParamSet;

// What the three sub-methods of a method share: a name, an identity text,
// the module tag ("<module id>:<version>", also answered as AppId) and the
// stamps. IsEqual compares the content and the name and tag; identity and
// stamps tell the history, not the method, and do not take part.
class KVBASE_EXPORT CSubMethod : public CStampedRecord {
 public:
  CSubMethod();
  QString ModuleTag() const { return mModuleTag; }
  void SetModuleTag(const QString& pTag) { mModuleTag = pTag; }
  QString AppId() const { return mModuleTag; }
  bool IsEqual(const CSubMethod& pOther) const;

 protected:
  // The sub-method's own content, after the shared items.
  virtual void WriteContent(CDataBuffer& pBuffer) const = 0;
  virtual void ReadContent(CDataBuffer& pBuffer, int32_t pVersion) = 0;
  void WriteItems(CDataBuffer& pBuffer) const final;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) final;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mModuleTag;
};

// Parameter access by key shared by the sub-methods: the value under pKey,
// or pDefault when the set lacks it; the let form adds a missing key with a
// definition of data type pDataType.
KVBASE_EXPORT Variant KvValueOf(const CParamSet& pSet, const QString& pKey, const Variant& pDefault);
KVBASE_EXPORT void KvSetValueOf(CParamSet& pSet, const QString& pKey, int32_t pDataType, const Variant& pValue);

// The calculation and presentation sub-methods: their modules keep their
// settings as parameters.
class KVBASE_EXPORT CParamMethod : public CSubMethod {
 public:
  CParamMethod();
  std::shared_ptr<CParamSet> Params() const { return mParams; }
  Variant ParamValueOf(const QString& pKey, const Variant& pDefault) const;
  void SetParamValueOf(const QString& pKey, int32_t pDataType, const Variant& pValue);

 protected:
  void WriteContent(CDataBuffer& pBuffer) const override;
  void ReadContent(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  std::shared_ptr<CParamSet> mParams;
};

class KVBASE_EXPORT CMethCalc : public CParamMethod {
 public:
  QString ClassID() const override { return QStringLiteral("CMethCalc"); }
};

class KVBASE_EXPORT CMethPresent : public CParamMethod {
 public:
  QString ClassID() const override { return QStringLiteral("CMethPresent"); }
};
