#pragma once
#include <vector>

#include "CParamDef.h"

// An ordered list of parameter definitions: the items of a setup, the
// columns of a table. Positions are 1-based; IndexOf answers -1 when absent.
class KVBASE_EXPORT CSetupDesc : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CSetupDesc"); }
  int32_t Count() const { return static_cast<int32_t>(mDefs.size()); }
  // Keeps the definition object itself; returns its position.
  int32_t Add(const CParamDefRef& pDef);
  void Remove(int32_t pIndex);
  void Clear() { mDefs.clear(); }
  CParamDefRef Item(int32_t pIndex) const;
  // Identifiers compared without regard to case.
  int32_t IndexOf(const QString& pID) const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  std::vector<CParamDefRef> mDefs;
};

using CSetupDescRef = std::shared_ptr<CSetupDesc>;
