#pragma once
#include <vector>

#include "CParamDef.h"

class CParamSet;

// The values of one table column, copied out of a table.
class KVBASE_EXPORT CTableColumn : public CAutoObject {
 public:
  CTableColumn(CParamDefRef pDef, std::vector<Variant> pValues) : mDef(std::move(pDef)), mValues(std::move(pValues)) {}
  CParamDefRef Def() const { return mDef; }
  int32_t Count() const { return static_cast<int32_t>(mValues.size()); }
  Variant Value(int32_t pRow) const;

 protected:
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  CParamDefRef mDef;
  std::vector<Variant> mValues;
};

// A table: columns with definitions, rows of values. Columns and rows are
// 1-based; Value takes (column, row).
class KVBASE_EXPORT CGenericList : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CGenericList"); }

  int32_t ColCount() const { return static_cast<int32_t>(mColumns.size()); }
  // New columns get a text definition without identifier; the last columns
  // go when the count shrinks.
  void SetColCount(int32_t pCount);
  int32_t RowCount() const { return mRows; }
  // New rows are empty; the last rows go when the count shrinks.
  void SetRowCount(int32_t pCount);
  CParamDefRef ColDef(int32_t pCol) const;
  void SetColDef(int32_t pCol, const CParamDefRef& pDef);
  Variant Value(int32_t pCol, int32_t pRow) const { return ValueRef(pCol, pRow); }
  // The value in place, for a reader of many cells that needs no copy; it
  // lives as long as the cell does.
  const Variant& ValueRef(int32_t pCol, int32_t pRow) const;
  void SetValue(int32_t pCol, int32_t pRow, const Variant& pValue);
  // Appends a column (empty cells); returns its number.
  int32_t AddColumn(const CParamDefRef& pDef);
  // Inserts a column before pCol (ColCount() + 1 appends).
  void InsertColumn(int32_t pCol, const CParamDefRef& pDef);
  void RemoveColumn(int32_t pCol);
  // Appends a row (empty cells); returns its number.
  int32_t AddRow();
  void RemoveRow(int32_t pRow);
  // The column with that identifier, compared without regard to case; -1
  // when absent.
  int32_t IndexOf(const QString& pID) const;
  void Clear();
  // A copy of a column's values.
  std::shared_ptr<CTableColumn> ColumnValues(int32_t pCol) const;
  // One row as a parameter set: the column definitions (shared) and the
  // row's values.
  std::shared_ptr<CParamSet> RowParams(int32_t pRow) const;
  // Writes the values of pSet into row pRow by identifier; identifiers the
  // table lacks become new columns.
  void SetRowParams(int32_t pRow, const CParamSet& pSet);
  bool IsEqual(const CGenericList& pOther) const;
  // Changes with every change of the columns, the rows or a value, and is
  // never the same for two different contents: two tables, or one table at
  // two moments, with the same revision hold the same columns and values.
  // The column definitions are records of their own and change without it.
  uint64_t Revision() const { return mRevision; }
  // Notes the rows the table has now, for RowsKeptSince.
  void NoteRows() const;
  // Whether the table, since it was noted at revision pRevision, changed
  // only by rows added after the rows it had then and by values set in
  // those: its columns and the rows noted are as they were. Only the last
  // note answers; a table whose cells hold objects, which may change
  // without it, answers false.
  bool RowsKeptSince(uint64_t pRevision) const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  struct Column {
    CParamDefRef Def;
    std::vector<Variant> Values;  // RowCount() items
  };
  // pFirstRow: the first row the change touched; 0 for the columns or the
  // whole table.
  void Changed(int32_t pFirstRow = 0);
  std::vector<Column> mColumns;
  int32_t mRows = 0;
  uint64_t mRevision = NewRevision();
  // The revision and the row count the last note saw; 0 once a change
  // touched those rows or the columns.
  mutable uint64_t mNotedRevision = 0;
  mutable int32_t mNotedRows = 0;
  // Whether a cell was given an object, which may change without the table.
  bool mHoldsObjects = false;
};

using CGenericListRef = std::shared_ptr<CGenericList>;
