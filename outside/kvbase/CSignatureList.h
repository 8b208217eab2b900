#pragma once
#include <vector>

#include "CSignature.h"

// The stamps of a record, in the order they were added. Positions are
// 1-based.
class KVBASE_EXPORT CSignatureList : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CSignatureList"); }
  int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
  // Keeps the stamp object itself; returns its position.
  int32_t Add(const std::shared_ptr<CSignature>& pSignature);
  std::shared_ptr<CSignature> Item(int32_t pIndex) const;
  void Remove(int32_t pIndex);
  void Clear() { mItems.clear(); }
  // The stamp that describes the record now: the last one added; nullptr
  // when there is none.
  std::shared_ptr<CSignature> Current() const { return mItems.empty() ? nullptr : mItems.back(); }
  bool IsEqual(const CSignatureList& pOther) const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  std::vector<std::shared_ptr<CSignature>> mItems;
};

using CSignatureListRef = std::shared_ptr<CSignatureList>;
