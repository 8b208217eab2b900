#pragma once
#include "CSignatureList.h"

// What methods, sub-methods, results and acquisition data share: a name
// (the record's name in its table), an identity text and the stamps that
// tell the record's history. Each record writes these in its own item order.
class KVBASE_EXPORT CStampedRecord : public CRecord {
 public:
  CStampedRecord();
  QString Name() const { return mName; }
  // Virtual: a result names its acquisition data with it.
  virtual void SetName(const QString& pName) { mName = pName; }
  QString Identity() const { return mIdentity; }
  void SetIdentity(const QString& pIdentity) { mIdentity = pIdentity; }
  CSignatureListRef Stamps() const { return mStamps; }
  void AddStamp(const std::shared_ptr<CSignature>& pStamp) { mStamps->Add(pStamp); }

 protected:
  QString IDText() const override { return mName; }
  // Name, Identity, Stamps and AddStamp by member name.
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

  QString mName;
  QString mIdentity;
  CSignatureListRef mStamps;
};
