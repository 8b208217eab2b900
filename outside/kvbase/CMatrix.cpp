/*
 * Stores a matrix as a list of column vectors addressed from 1, saves it as the column count
 * followed by each column's doubles, and exposes its size, columns and cells to scripts by name.
 * Each column is saved with its own values, so no row count is stored and RowCount is read back
 * from the first column.
 */
#include "CMatrix.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CMatrix)

void CMatrix::Init(int32_t pCols, int32_t pRows) {
  // Negative counts are reported as InvalidCall; zero columns gives an empty matrix whose RowCount
  // is 0.
  if (pCols < 0 || pRows < 0) CErrorService::Check(PlatformError::InvalidCall);
  std::vector<CVectorRef> columns;
  for (int32_t c = 0; c < pCols; ++c) {
    // Each column is a vector of its own, so a write to one cell never shows in another column.
    auto column = std::make_shared<CVector>();
    column->Init(pRows);
    columns.push_back(column);
  }
  mColumns = std::move(columns);
}

const CVectorRef& CMatrix::Column(int32_t pCol) const {
  // pCol is 1-based: it is checked against ColCount, then column 1 is read from slot 0.
  KvCheckIndex(pCol, ColCount());
  return mColumns[static_cast<size_t>(pCol - 1)];
}

void CMatrix::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteLong(ColCount());
  for (const CVectorRef& column : mColumns) KvWriteDoubles(pBuffer, column->Values());
}

void CMatrix::ReadItems(CDataBuffer& pBuffer, int32_t) {
  // The 4 passed to ReadCount is the per-column size, in the way CModuleInfo passes its per-row
  // size.
  int32_t cols = pBuffer.ReadCount(4);
  std::vector<CVectorRef> columns;
  columns.reserve(static_cast<size_t>(cols));
  for (int32_t c = 0; c < cols; ++c) columns.push_back(std::make_shared<CVector>(KvReadDoubles(pBuffer)));
  // The columns are built into a local list first, so the matrix's columns are replaced only after
  // the last one has been read.
  mColumns = std::move(columns);
}

bool CMatrix::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  using T = CMatrix;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("ColCount", [](T& o, Args&) { return Variant(o.ColCount()); })
          .Get("RowCount", [](T& o, Args&) { return Variant(o.RowCount()); })
          .Get("Column", [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.Column(ArgAt(a, 0).ToLong()))); })
          .Get("Item", [](T& o, Args& a) { return Variant(o.Item(ArgAt(a, 0).ToLong(), ArgAt(a, 1).ToLong())); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
