#pragma once
#include <vector>
#include <QString>

#include "CParamDef.h"

class CSetupDesc;

// Ordered pairs of definition and value. Positions are 1-based; IndexOf
// answers -1 for an identifier that is not there, so callers may test
// either "> 0" or "< 0". Identifiers are compared without regard to case.
class KVBASE_EXPORT CParamSet : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CParamSet"); }

  int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
  // Appends; the set keeps the definition object itself. Returns the
  // position of the new item.
  int32_t Add(const CParamDefRef& pDef, const Variant& pValue);
  // Removes the item at pIndex; the later items move up.
  void Remove(int32_t pIndex);
  void Clear() { mItems.clear(); }
  // A raised count appends items with a text definition without identifier
  // and an empty value; a lowered one drops the last items.
  void SetCount(int32_t pCount);
  void SetDef(int32_t pIndex, const CParamDefRef& pDef);
  int32_t IndexOf(const QString& pID) const;

  CParamDefRef Def(int32_t pIndex) const;
  CParamDefRef Item(int32_t pIndex) const { return Def(pIndex); }
  Variant Value(int32_t pIndex) const;
  void SetValue(int32_t pIndex, const Variant& pValue);
  // Empty for an identifier that is not there.
  Variant ValueOf(const QString& pID) const;
  // Sets the value of the item with that identifier; a missing identifier
  // is added with a definition of the value's own data type.
  void SetValueOf(const QString& pID, const Variant& pValue);

  // A deep copy: definitions and values.
  std::shared_ptr<CParamSet> Clone() const;
  // Every own item takes the value of the other set's item of the same
  // identifier; items the other set lacks keep theirs.
  void TakeValues(const CParamSet& pOther);
  // One item per definition of the description, valued with the missing
  // value of its data type.
  void InitFromDesc(const CSetupDesc& pDesc);
  // Same identifiers and data types in the same order and equal values.
  bool IsEqual(const CParamSet& pOther) const;

  // The data type a value of this kind is stored as when a set adds it.
  static int32_t DataTypeOf(const Variant& pValue);

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  struct Entry {
    CParamDefRef Def;
    Variant Value;
  };
  const Entry& At(int32_t pIndex) const;
  std::vector<Entry> mItems;
};

using CParamSetRef = std::shared_ptr<CParamSet>;
