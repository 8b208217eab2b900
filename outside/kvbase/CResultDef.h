#pragma once
#include <vector>

#include "CParamDef.h"

// The definition of a result value: a parameter definition with the format
// it is shown in and a flag word of the module that made it.
class KVBASE_EXPORT CResultDef : public CParamDef {
 public:
  QString ClassID() const override { return QStringLiteral("CResultDef"); }
  // A result definition with the fields of pDef.
  static std::shared_ptr<CResultDef> FromParamDef(const CParamDef& pDef);
  int32_t Flag() const { return mFlag; }
  void SetFlag(int32_t pFlag) { mFlag = pFlag; }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  int32_t mFlag = 0;
};

using CResultDefRef = std::shared_ptr<CResultDef>;

// An ordered list of result definitions, 1-based. Item gives a copy,
// ItemRef the stored definition itself.
class KVBASE_EXPORT CResultDefList : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CResultDefList"); }
  int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
  // Keeps the definition object; returns its position.
  int32_t Add(const CResultDefRef& pDef);
  CResultDefRef Item(int32_t pIndex) const;
  CResultDefRef ItemRef(int32_t pIndex) const;
  int32_t IndexOf(const QString& pID) const;
  void Remove(int32_t pIndex);
  void Clear() { mItems.clear(); }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  std::vector<CResultDefRef> mItems;
};

using CResultDefListRef = std::shared_ptr<CResultDefList>;
