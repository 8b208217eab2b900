#pragma once
#include <vector>

#include "CVector.h"

// A matrix of doubles as columns of vectors, addressed (column, row) from 1.
class KVBASE_EXPORT CMatrix : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CMatrix"); }
  // pCols columns of pRows items, each the missing-value marker.
  void Init(int32_t pCols, int32_t pRows);
  int32_t ColCount() const { return static_cast<int32_t>(mColumns.size()); }
  int32_t RowCount() const { return mColumns.empty() ? 0 : mColumns.front()->Count(); }
  // The live column, in place: a reader or writer of every cell takes no
  // copy of its handle per cell.
  const CVectorRef& Column(int32_t pCol) const;
  double Item(int32_t pCol, int32_t pRow) const { return Column(pCol)->Item(pRow); }
  void SetItem(int32_t pCol, int32_t pRow, double pValue) { Column(pCol)->SetItem(pRow, pValue); }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  std::vector<CVectorRef> mColumns;
};

using CMatrixRef = std::shared_ptr<CMatrix>;
