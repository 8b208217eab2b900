/*
 * Stores a table by column: each column holds its definition and exactly mRows values, so every
 * row change resizes or erases in all columns. Each change goes through Changed, which takes a new
 * revision and, when it touches the columns or the rows a NoteRows call saw, drops that note so
 * RowsKeptSince answers false. Saving writes the counts, the definitions and then either the
 * revision (a state-only buffer without object cells) or every cell. Loading checks the counts
 * against the bytes left and swaps in the columns only once all are read.
 */
#include "CGenericList.h"

#include <algorithm>

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CKeyedList.h"
#include "CParamSet.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CGenericList)

namespace {
// A text definition with an empty identifier, for the columns SetColCount adds.
CParamDefRef BlankDef() {
  return CParamDef::Make(QString(), CParamDef::TypeText, QString(), QString(), 1, QString(), QString(), QString(),
                         true, 0, 0);
}
}  // namespace

Variant CTableColumn::Value(int32_t pRow) const {
  // Rows count from 1, as in the table the values were copied from.
  KvCheckIndex(pRow, Count());
  return mValues[static_cast<size_t>(pRow - 1)];
}

bool CTableColumn::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                            Variant& pResult) {
  using T = CTableColumn;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Count", [](T& o, Args&) { return Variant(o.Count()); })
          .Get("Value", [](T& o, Args& a) { return o.Value(ArgAt(a, 0).ToLong()); })
          .Get("Def", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Def())); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CAutoObject::Dispatch(pName, pKind, pArgs, pValue, pResult);
}

void CGenericList::Changed(int32_t pFirstRow) {
  mRevision = NewRevision();
  // A row below the noted ones keeps the note: with 5 rows noted, a value set in row 6 keeps it,
  // one set in row 5 drops it, and so does any column change (pFirstRow 0).
  if (pFirstRow < 1 || pFirstRow <= mNotedRows) mNotedRevision = 0;
}

void CGenericList::NoteRows() const {
  mNotedRevision = mRevision;
  mNotedRows = mRows;
}

bool CGenericList::RowsKeptSince(uint64_t pRevision) const {
  // pRevision is the revision NoteRows saw; the stored one stays at that value through later row
  // additions, so a caller compares against the revision it kept. A new NoteRows replaces the
  // note.
  return !mHoldsObjects && mNotedRevision != 0 && mNotedRevision == pRevision;
}

void CGenericList::SetColCount(int32_t pCount) {
  if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
  // Marked once up front; each AddColumn below marks again on its own.
  Changed();
  while (ColCount() > pCount) mColumns.pop_back();
  while (ColCount() < pCount) AddColumn(BlankDef());
}

void CGenericList::SetRowCount(int32_t pCount) {
  if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
  // Only rows from the first one added or removed count as touched: 5 rows cut to 3 gives
  // Changed(4), which drops a note of 5 rows; 5 grown to 8 gives Changed(6), which keeps it.
  Changed(std::min(pCount, mRows) + 1);
  // New cells are default Variants, so grown rows read as empty.
  for (Column& column : mColumns) column.Values.resize(static_cast<size_t>(pCount));
  mRows = pCount;
}

CParamDefRef CGenericList::ColDef(int32_t pCol) const {
  KvCheckIndex(pCol, ColCount());
  return mColumns[static_cast<size_t>(pCol - 1)].Def;
}

void CGenericList::SetColDef(int32_t pCol, const CParamDefRef& pDef) {
  KvCheckIndex(pCol, ColCount());
  if (!pDef) CErrorService::Check(PlatformError::ObjectRequired);
  Changed();
  mColumns[static_cast<size_t>(pCol - 1)].Def = pDef;
}

const Variant& CGenericList::ValueRef(int32_t pCol, int32_t pRow) const {
  KvCheckIndex(pCol, ColCount());
  KvCheckIndex(pRow, mRows);
  return mColumns[static_cast<size_t>(pCol - 1)].Values[static_cast<size_t>(pRow - 1)];
}

void CGenericList::SetValue(int32_t pCol, int32_t pRow, const Variant& pValue) {
  KvCheckIndex(pCol, ColCount());
  KvCheckIndex(pRow, mRows);
  Changed(pRow);
  // Once set, the flag stays even if the object is later overwritten; only ReadItems works it out
  // again from the cells.
  if (pValue.IsObject()) mHoldsObjects = true;
  mColumns[static_cast<size_t>(pCol - 1)].Values[static_cast<size_t>(pRow - 1)] = pValue;
}

int32_t CGenericList::AddColumn(const CParamDefRef& pDef) {
  InsertColumn(ColCount() + 1, pDef);
  return ColCount();
}

void CGenericList::InsertColumn(int32_t pCol, const CParamDefRef& pDef) {
  // The bound is one past the last column, so pCol may name the append position.
  KvCheckIndex(pCol, ColCount() + 1);
  if (!pDef) CErrorService::Check(PlatformError::ObjectRequired);
  Changed();
  // The new column gets mRows empty cells, keeping every column as long as the row count.
  mColumns.insert(mColumns.begin() + (pCol - 1), Column{pDef, std::vector<Variant>(static_cast<size_t>(mRows))});
}

void CGenericList::RemoveColumn(int32_t pCol) {
  KvCheckIndex(pCol, ColCount());
  Changed();
  mColumns.erase(mColumns.begin() + (pCol - 1));
}

int32_t CGenericList::AddRow() {
  SetRowCount(mRows + 1);
  return mRows;
}

void CGenericList::RemoveRow(int32_t pRow) {
  KvCheckIndex(pRow, mRows);
  // Removing a row moves every later row up, so the change counts from pRow on.
  Changed(pRow);
  for (Column& column : mColumns) column.Values.erase(column.Values.begin() + (pRow - 1));
  --mRows;
}

int32_t CGenericList::IndexOf(const QString& pID) const {
  for (size_t i = 0; i < mColumns.size(); ++i)
    if (mColumns[i].Def->ID().compare(pID, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i + 1);
  return -1;
}

void CGenericList::Clear() {
  Changed();
  mColumns.clear();
  mRows = 0;
}

std::shared_ptr<CTableColumn> CGenericList::ColumnValues(int32_t pCol) const {
  KvCheckIndex(pCol, ColCount());
  const Column& column = mColumns[static_cast<size_t>(pCol - 1)];
  // The values are copied, so later changes to the table do not show in the result; the definition
  // is shared.
  return std::make_shared<CTableColumn>(column.Def, column.Values);
}

std::shared_ptr<CParamSet> CGenericList::RowParams(int32_t pRow) const {
  KvCheckIndex(pRow, mRows);
  auto set = std::make_shared<CParamSet>();
  // Each item shares the column's definition and carries a copy of that row's value.
  for (const Column& column : mColumns) set->Add(column.Def, column.Values[static_cast<size_t>(pRow - 1)]);
  return set;
}

void CGenericList::SetRowParams(int32_t pRow, const CParamSet& pSet) {
  KvCheckIndex(pRow, mRows);
  for (int32_t i = 1; i <= pSet.Count(); ++i) {
    // Looked up anew for each item, so a column added for an earlier item is found again; two
    // items whose identifiers differ only in case write the same column, the later value winning.
    int32_t col = IndexOf(pSet.Def(i)->ID());
    if (col < 0) col = AddColumn(pSet.Def(i));
    SetValue(col, pRow, pSet.Value(i));
  }
}

bool CGenericList::IsEqual(const CGenericList& pOther) const {
  if (ColCount() != pOther.ColCount() || mRows != pOther.mRows) return false;
  for (size_t i = 0; i < mColumns.size(); ++i)
    if (!mColumns[i].Def->IsEqual(*pOther.mColumns[i].Def) || mColumns[i].Values != pOther.mColumns[i].Values)
      return false;
  return true;
}

void CGenericList::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteLong(ColCount());
  pBuffer.WriteLong(mRows);
  // Only a state is told apart: the revision stands for the values, unless
  // a cell holds an object, which may have changed since.
  const bool revision = pBuffer.StateOnly() && !mHoldsObjects;
  if (revision) {
    // The 64-bit revision goes out as two longs, the high half first.
    pBuffer.WriteLong(static_cast<int32_t>(mRevision >> 32));
    pBuffer.WriteLong(static_cast<int32_t>(mRevision & 0xFFFFFFFFu));
  }
  for (const Column& column : mColumns) {
    column.Def->Save(pBuffer);
    // Definitions are still written, because they change without the table's revision.
    if (revision) continue;
    for (const Variant& value : column.Values) KvWriteItem(pBuffer, value);
  }
}

void CGenericList::ReadItems(CDataBuffer& pBuffer, int32_t) {
  // Each count is read with the smallest size of one item, so a damaged count fails before
  // anything is allocated for it.
  int32_t cols = pBuffer.ReadCount(16);
  // Every cell takes at least two bytes; cols * rows of them must fit. A
  // table without columns stores nothing per row, yet every row costs
  // memory and time wherever the table is used, so its rows are held to
  // one per remaining byte as well.
  int32_t rows = pBuffer.ReadCount(0);
  const int64_t rowBytes = std::max<int64_t>(static_cast<int64_t>(cols) * 2, 1);
  // With 3 columns a row needs at least 6 bytes, so 1000 rows need 6000 remaining; without columns
  // 1 byte per row. The product is taken in 64 bits.
  if (rows * rowBytes > pBuffer.Remaining()) CErrorService::Check(PlatformError::InputPastEnd);
  std::vector<Column> columns;
  columns.reserve(static_cast<size_t>(cols));
  for (int32_t c = 0; c < cols; ++c) {
    Column column;
    column.Def = KvReadRecord<CParamDef>(pBuffer);
    column.Values.reserve(static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r) column.Values.push_back(KvReadItem(pBuffer));
    columns.push_back(std::move(column));
  }
  // Reached only once every column was read, so a read that fails part way leaves the table, its
  // revision and its note as they were.
  Changed();
  // Worked out from the cells just read, replacing whatever the flag held before.
  mHoldsObjects = std::any_of(columns.begin(), columns.end(), [](const Column& pColumn) {
    return std::any_of(pColumn.Values.begin(), pColumn.Values.end(), [](const Variant& pValue) { return pValue.IsObject(); });
  });
  mColumns = std::move(columns);
  mRows = rows;
}

bool CGenericList::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                            Variant& pResult) {
  using T = CGenericList;
  // Built once; Value takes the column, then the row. Clear is registered as a call returning an
  // empty Variant, and names missing here go on to CRecord.
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("ColCount", [](T& o, Args&) { return Variant(o.ColCount()); })
          .Let("ColCount", [](T& o, Args&, const Variant& v) { o.SetColCount(v.ToLong()); })
          .Get("RowCount", [](T& o, Args&) { return Variant(o.RowCount()); })
          .Let("RowCount", [](T& o, Args&, const Variant& v) { o.SetRowCount(v.ToLong()); })
          .Get("ColDef", [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.ColDef(ArgAt(a, 0).ToLong()))); })
          .Let("ColDef",
               [](T& o, Args& a, const Variant& v) { o.SetColDef(ArgAt(a, 0).ToLong(), v.ToObjectAs<CParamDef>()); })
          .Get("Value", [](T& o, Args& a) { return o.Value(ArgAt(a, 0).ToLong(), ArgAt(a, 1).ToLong()); })
          .Let("Value",
               [](T& o, Args& a, const Variant& v) { o.SetValue(ArgAt(a, 0).ToLong(), ArgAt(a, 1).ToLong(), v); })
          .Get("AddColumn", [](T& o, Args& a) { return Variant(o.AddColumn(ArgAt(a, 0).ToObjectAs<CParamDef>())); })
          .Get("IndexOf", [](T& o, Args& a) { return Variant(o.IndexOf(ArgAt(a, 0).ToString())); })
          .Get("Clear", [](T& o, Args&) { o.Clear(); return Variant(); })
          .Get("ColumnValues",
               [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.ColumnValues(ArgAt(a, 0).ToLong()))); })
          .Get("RowParams",
               [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.RowParams(ArgAt(a, 0).ToLong()))); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
