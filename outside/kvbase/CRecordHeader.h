#pragma once
#include "CSignatureList.h"

// The header block of a stored record: its name, its GUID, the stamp of its
// creation and the list of further stamps.
class KVBASE_EXPORT CRecordHeader : public CRecord {
 public:
  CRecordHeader();
  QString ClassID() const override { return QStringLiteral("CRecordHeader"); }
  QString Name() const { return mName; }
  void SetName(const QString& pName) { mName = pName; }
  QString GUID() const { return mGUID; }
  void SetGUID(const QString& pGUID) { mGUID = pGUID; }
  // Never nullptr: a header starts with an empty stamp (date 0).
  std::shared_ptr<CSignature> CreationSignature() const { return mCreation; }
  void SetCreationSignature(const std::shared_ptr<CSignature>& pSignature);
  // The live list.
  CSignatureListRef Signatures() const { return mSignatures; }
  void AddSignature(const std::shared_ptr<CSignature>& pSignature) { mSignatures->Add(pSignature); }
  void ClearSignatures() { mSignatures->Clear(); }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return mName; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mName;
  QString mGUID;
  std::shared_ptr<CSignature> mCreation;
  CSignatureListRef mSignatures;
};
