/*
 * Holds a grid's cells column by column for Qt views: each Column keeps a cloned definition, its
 * cell values and a parallel byte of mark and validation bits, both vectors sized to mRows. The
 * public interface counts from 1 and translates to Qt's 0-based indexes. Writes pass through
 * Coerce to the column's type, then StoreCell or StoreText, which reach the cell through
 * CellToStore (growing rows, clearing a refusal) and report it through CellChanged. Inside a
 * CBatch that only widens a pending rectangle, which SendChanges emits later, and every change of
 * rows or columns sends it first. User entries come through setData into EnterCell, which under
 * validation records through NoteEntry whether the entry read, and data then paints refused or
 * failing cells in the invalid colour.
 */
#include "KVSpreadModel.h"

#include <algorithm>
#include <QColor>
#include <QFont>

#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/KVRange.h"
#include "kvbase/KvNoValue.h"
#include "platform/Memory.h"
#include "KVText.h"

namespace {
// Dates count as numbers here. Coerce stores them as serial numbers, data right-aligns them, and
// an empty date cell reads as the no-value marker, as any number cell does.
bool IsNumberType(int pType) { return pType == CParamDef::TypeNumber || pType == CParamDef::TypeInteger || pType == CParamDef::TypeDate; }
// The background of a marked cell, and of one that does not fit its column.
const QColor kMarkedCellColour(255, 255, 176);
// In data's background role this colour wins over the marked colour when a cell is both marked and
// invalid.
const QColor kInvalidCellColour(255, 190, 190);
// Bits of a cell's mark byte: the caller's mark, and the validation state
// of a cell the user left (checked; its entry did not read).
constexpr char kMarkBit = 1;
constexpr char kCheckedBit = 2;
// NoteEntry rewrites the checked and refused bits together and keeps only the mark bit.
// CellToStore clears the refused bit alone, so a cell stays checked after a later write.
constexpr char kRefusedBit = 4;
// The entry kind of a check box, as the entries count it.
constexpr int kCheckBoxKind = 3;
}  // namespace

// Grids of thousands of rows are made and dropped as lists load: their
// cells go into memory the program freed before, not fresh pages.
KVSpreadModel::KVSpreadModel(QObject* pParent) : QAbstractTableModel(pParent) { KeepFreedMemory(); }
KVSpreadModel::~KVSpreadModel() = default;

// Each added column gets its own definition object, so changing one column's definition never
// reaches another.
std::shared_ptr<CParamDef> KVSpreadModel::NumberColumnDef() {
  auto def = std::make_shared<CParamDef>();
  def->SetDataType(CParamDef::TypeNumber);
  return def;
}

// Only the lower bounds are checked: reads past the end answer defaults and writes grow the grid,
// so each caller handles the upper bounds itself.
void KVSpreadModel::CheckCell(int pCol, int pRow) const {
  if (pCol < 1 || pRow < 1) CErrorService::Check(PlatformError::SubscriptOutOfRange);
}

KVSpreadModel::Column& KVSpreadModel::ColumnAt(int pCol) {
  // The number is reported through CErrorService::Check when outside 1..NrCols(), then turned into
  // the 0-based slot.
  if (pCol < 1 || pCol > NrCols()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return mColumns[pCol - 1];
}

const KVSpreadModel::Column& KVSpreadModel::ColumnAt(int pCol) const {
  if (pCol < 1 || pCol > NrCols()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return mColumns[pCol - 1];
}

void KVSpreadModel::SetNrRows(int pRows) {
  if (pRows < 0) CErrorService::Check(PlatformError::InvalidCall);
  if (pRows == mRows) return;
  // Kept changes are sent while their indexes still name the cells they were kept for, before rows
  // vanish or shift.
  SendChanges();
  beginResetModel();
  mRows = pRows;
  for (Column& column : mColumns) {
    column.Cells.resize(pRows);
    column.Marks.resize(pRows);
  }
  // Captions past the new last row are dropped; a caption list shorter than mRows is left short,
  // and readers take the gap as no caption.
  if (mRowCaptions.size() > pRows) mRowCaptions.resize(pRows);
  endResetModel();
}

void KVSpreadModel::SetNrCols(int pCols) {
  if (pCols < 0) CErrorService::Check(PlatformError::InvalidCall);
  if (pCols == NrCols()) return;
  SendChanges();
  beginResetModel();
  if (pCols < NrCols()) {
    mColumns.resize(pCols);
  } else {
    // New columns are number columns of width 0 with a missing cell for each existing row;
    // shrinking drops the rightmost columns with their cells and marks.
    while (NrCols() < pCols)
      mColumns.push_back(Column{NumberColumnDef(), 0, std::vector<Variant>(mRows), std::vector<char>(mRows)});
  }
  endResetModel();
}

// Only columns, rows and captions are reset; the editable and validation switches keep their
// values.
void KVSpreadModel::Clear() {
  SendChanges();
  beginResetModel();
  mColumns.clear();
  mRows = 0;
  mRowCaptions.clear();
  endResetModel();
}

int KVSpreadModel::AddColumn(const std::shared_ptr<CParamDef>& pDef, int pWidthTwips) {
  if (!pDef) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  // A position one past the last column makes InsertColumn append.
  return InsertColumn(NrCols() + 1, pDef, pWidthTwips);
}

int KVSpreadModel::AddColumns(const std::vector<std::shared_ptr<CParamDef>>& pDefs, int pWidthTwips) {
  // All new columns are built before anything is announced, then inserted under one
  // beginInsertColumns: three definitions on a grid of 5 columns give first 6 and the announced
  // sections 5..7.
  const int first = NrCols() + 1;
  // An empty list adds nothing and still answers the number the next column would take.
  if (pDefs.empty()) return first;
  std::vector<Column> added;
  added.reserve(pDefs.size());
  for (const std::shared_ptr<CParamDef>& def : pDefs) {
    if (!def) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    added.push_back(NewColumn(*def, pWidthTwips));
  }
  SendChanges();
  beginInsertColumns(QModelIndex(), first - 1, first - 1 + static_cast<int>(added.size()) - 1);
  mColumns.insert(mColumns.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  endInsertColumns();
  return first;
}

int KVSpreadModel::InsertColumn(int pPos, const std::shared_ptr<CParamDef>& pDef, int pWidthTwips) {
  if (!pDef) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  // Maps pPos to a 0-based slot: with 4 columns pPos 2 gives slot 1 (the new column is number 2),
  // while pPos 0, 5 or 9 all give slot 4, an append.
  const int col = pPos >= 1 && pPos <= NrCols() ? pPos - 1 : NrCols();
  // mHighlightedCol is 1-based and col 0-based, so a larger highlighted number lies at or after
  // the insertion point and moves right: highlighted 3 with an insert at pPos 3 (slot 2) becomes
  // 4.
  if (mHighlightedCol > col) ++mHighlightedCol;
  SendChanges();
  beginInsertColumns(QModelIndex(), col, col);
  mColumns.insert(mColumns.begin() + col, NewColumn(*pDef, pWidthTwips));
  endInsertColumns();
  return col + 1;
}

KVSpreadModel::Column KVSpreadModel::NewColumn(const CParamDef& pDef, int pWidthTwips) const {
  // The definition is cloned, so later changes to the caller's object do not reach the column, and
  // both vectors take the current row count so every column stays mRows long.
  return Column{pDef.Clone(), pWidthTwips, std::vector<Variant>(static_cast<size_t>(mRows)),
                std::vector<char>(static_cast<size_t>(mRows))};
}

void KVSpreadModel::RemoveColumn(int pCol) {
  // Called for its range check alone. Removing the highlighted column clears the highlight; a
  // highlighted column to its right moves left by one.
  ColumnAt(pCol);
  if (mHighlightedCol == pCol) mHighlightedCol = 0;
  if (mHighlightedCol > pCol) --mHighlightedCol;
  SendChanges();
  beginRemoveColumns(QModelIndex(), pCol - 1, pCol - 1);
  mColumns.erase(mColumns.begin() + (pCol - 1));
  endRemoveColumns();
}

int KVSpreadModel::InsertRows(int pPos, int pCount) {
  // On 10 rows InsertRows(3, 2) gives row 2: the new rows are numbers 3 and 4 and the old row 3
  // becomes 5; pPos 0 or 11 and above append at slot 10.
  const int row = pPos >= 1 && pPos <= mRows ? pPos - 1 : mRows;
  // A count below 1 changes nothing and still answers the position.
  if (pCount < 1) return row + 1;
  SendChanges();
  beginInsertRows(QModelIndex(), row, row + pCount - 1);
  const size_t count = static_cast<size_t>(pCount);
  for (Column& column : mColumns) {
    // Rows at the end are made in place, as SetNrRows makes them.
    if (row == mRows) {
      column.Cells.resize(column.Cells.size() + count);
      column.Marks.resize(column.Marks.size() + count);
      continue;
    }
    column.Cells.insert(column.Cells.begin() + row, count, Variant());
    column.Marks.insert(column.Marks.begin() + row, count, 0);
  }
  // Captions shift only when the list reaches the insertion point; a shorter list already leaves
  // the new rows without captions, and inserting pCount empty captions keeps each later caption on
  // its own row.
  if (row < mRowCaptions.size()) mRowCaptions.insert(row, pCount, QString());
  mRows += pCount;
  endInsertRows();
  return row + 1;
}

void KVSpreadModel::RemoveRow(int pRow) {
  if (pRow < 1 || pRow > mRows) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  SendChanges();
  beginRemoveRows(QModelIndex(), pRow - 1, pRow - 1);
  for (Column& column : mColumns) {
    // Marks are erased with the cells, so marks and validation bits stay with their rows.
    column.Cells.erase(column.Cells.begin() + (pRow - 1));
    column.Marks.erase(column.Marks.begin() + (pRow - 1));
  }
  // A caption list that does not reach the row has nothing to remove.
  if (pRow <= mRowCaptions.size()) mRowCaptions.removeAt(pRow - 1);
  --mRows;
  endRemoveRows();
}

int KVSpreadModel::ColIndex(const QString& pID) const {
  // A linear search from the left, so among columns sharing an identifier only the first is ever
  // found.
  for (int c = 1; c <= NrCols(); ++c)
    if (mColumns[c - 1].Def->ID().compare(pID, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

// The clone keeps callers from changing the live definition; ColumnDef hands the live one out
// read-only.
std::shared_ptr<CParamDef> KVSpreadModel::ColDef(int pCol) const { return ColumnAt(pCol).Def->Clone(); }

void KVSpreadModel::SetColDef(int pCol, const std::shared_ptr<CParamDef>& pDef) {
  if (!pDef) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  Column& column = ColumnAt(pCol);
  column.Def = pDef->Clone();
  // The cells follow the column's new type.
  for (Variant& cell : column.Cells) cell = cell.IsEmpty() ? cell : Coerce(column, cell);
  Q_EMIT headerDataChanged(Qt::Horizontal, pCol - 1, pCol - 1);
  if (mRows > 0) Q_EMIT dataChanged(index(0, pCol - 1), index(mRows - 1, pCol - 1));
}

int KVSpreadModel::ColWidth(int pCol) const { return ColumnAt(pCol).Width; }

void KVSpreadModel::SetColWidth(int pCol, int pWidthTwips) {
  // The width is kept in twips for callers; headerData does not report it.
  ColumnAt(pCol).Width = pWidthTwips;
  Q_EMIT headerDataChanged(Qt::Horizontal, pCol - 1, pCol - 1);
}

QString KVSpreadModel::ColCaption(int pCol) const { return ColumnAt(pCol).Def->Caption(); }

void KVSpreadModel::SetColCaption(int pCol, const QString& pCaption) {
  ColumnAt(pCol).Def->SetCaption(pCaption);
  Q_EMIT headerDataChanged(Qt::Horizontal, pCol - 1, pCol - 1);
}

void KVSpreadModel::SetColUnit(int pCol, const QString& pUnit) {
  ColumnAt(pCol).Def->SetUnit(pUnit);
  Q_EMIT headerDataChanged(Qt::Horizontal, pCol - 1, pCol - 1);
}

void KVSpreadModel::SetColFormat(int pCol, const QString& pFormat) {
  ColumnAt(pCol).Def->SetFormat(pFormat);
  // A format changes only how cells read as text, so the column's cells are announced rather than
  // its header.
  if (mRows > 0) Q_EMIT dataChanged(index(0, pCol - 1), index(mRows - 1, pCol - 1));
}

bool KVSpreadModel::ColVisible(int pCol) const { return ColumnAt(pCol).Def->Visible(); }

void KVSpreadModel::SetColVisible(int pCol, bool pVisible) {
  ColumnAt(pCol).Def->SetVisible(pVisible);
  Q_EMIT headerDataChanged(Qt::Horizontal, pCol - 1, pCol - 1);
}

bool KVSpreadModel::ColLocked(int pCol) const { return ColumnAt(pCol).Locked; }

void KVSpreadModel::SetColLocked(int pCol, bool pLocked) {
  // setData and flags read Locked on each call; the column is announced so views repaint it.
  ColumnAt(pCol).Locked = pLocked;
  if (mRows > 0) Q_EMIT dataChanged(index(0, pCol - 1), index(mRows - 1, pCol - 1));
}

bool KVSpreadModel::IsCheckColumn(int pCol) const {
  const CParamDef& def = *ColumnAt(pCol).Def;
  // Other Boolean columns are edited as text that KVText::ParseBool reads with the column's
  // format.
  return def.DataType() == CParamDef::TypeBoolean && def.EntryKind() == kCheckBoxKind;
}

void KVSpreadModel::SetHighlightedColumn(int pCol) {
  const int before = mHighlightedCol;
  // Numbers outside 1..NrCols() clear the highlight; the old and the new column are both announced
  // so the old one loses its bold underline, and 0 or numbers no longer in range are skipped.
  mHighlightedCol = pCol >= 1 && pCol <= NrCols() ? pCol : 0;
  for (int c : {before, mHighlightedCol})
    if (c > 0 && c <= NrCols()) Q_EMIT headerDataChanged(Qt::Horizontal, c - 1, c - 1);
}

QString KVSpreadModel::HeaderText(int pCol) const {
  // Indexes mColumns directly; callers in this file pass numbers in 1..NrCols(). Caption "Depth"
  // with unit "m" gives "Depth [m]".
  const CParamDef& def = *mColumns[pCol - 1].Def;
  return def.Unit().isEmpty() ? def.Caption() : def.Caption() + QStringLiteral(" [") + def.Unit() + QStringLiteral("]");
}

QString KVSpreadModel::RowCaption(int pRow) const {
  CheckCell(1, pRow);
  // Rows past the caption list answer an empty caption.
  return pRow <= mRowCaptions.size() ? mRowCaptions[pRow - 1] : QString();
}

void KVSpreadModel::SetRowCaption(int pRow, const QString& pCaption) {
  CheckCell(1, pRow);
  // A caption past the last row first grows the grid, then the list is padded: row 5 on a 3-row
  // grid without captions gives 5 rows and four empty captions before the new one.
  if (pRow > mRows) SetNrRows(pRow);
  while (mRowCaptions.size() < pRow) mRowCaptions << QString();
  mRowCaptions[pRow - 1] = pCaption;
  Q_EMIT headerDataChanged(Qt::Vertical, pRow - 1, pRow - 1);
}

Variant KVSpreadModel::Coerce(const Column& pColumn, const Variant& pValue) const {
  const int type = pColumn.Def->DataType();
  // Empty or null always becomes an empty Variant, which callers such as SetCellText read as "did
  // not read" when the input was not empty.
  if (pValue.IsEmpty() || pValue.IsNull()) return Variant();
  if (IsNumberType(type)) {
    // Numeric kinds become a double and a date its serial number; a text is kept only when
    // ParseNumber reads it.
    if (pValue.IsNumeric()) return Variant(pValue.ToDouble());
    double number = 0;
    if (pValue.GetKind() == Variant::Kind::Date) return Variant(pValue.ToSerialDate());
    if (KVText::ParseNumber(pValue.ToString(), number)) return Variant(number);
    // "~" and other text that is no number leave the cell missing.
    return Variant();
  }
  if (type == CParamDef::TypeBoolean) {
    if (pValue.GetKind() == Variant::Kind::Boolean) return pValue;
    bool flag = false;
    if (KVText::ParseBool(pValue.ToString(), pColumn.Def->Format(), flag)) return Variant(flag);
    return Variant();
  }
  // Every other column type stores the value's text.
  return Variant(pValue.ToString());
}

const Variant& KVSpreadModel::CellRef(int pCol, int pRow, Variant& pRead) const {
  // The stored cell is answered by reference only when it lies in the grid and is not empty;
  // otherwise Cell's default goes into pRead, so the reference lives as long as the caller's
  // pRead.
  if (pCol >= 1 && pCol <= NrCols() && pRow >= 1 && pRow <= mRows) {
    const Variant& cell = mColumns[pCol - 1].Cells[pRow - 1];
    if (!cell.IsEmpty()) return cell;
  }
  pRead = Cell(pCol, pRow);
  return pRead;
}

Variant KVSpreadModel::Cell(int pCol, int pRow) const {
  CheckCell(pCol, pRow);
  // A column past the last gives the no-value marker whatever the row.
  if (pCol > NrCols()) return Variant(KVText::NoValue());
  const Column& column = mColumns[pCol - 1];
  const int type = column.Def->DataType();
  // A row past mRows binds to a temporary empty Variant, which the const reference keeps alive to
  // the end of the call.
  const Variant& cell = pRow <= mRows ? column.Cells[pRow - 1] : Variant();
  if (!cell.IsEmpty()) return cell;
  // Empty number and date cells read as the marker, empty Boolean cells as false, and all others
  // as an empty text.
  if (IsNumberType(type)) return Variant(KVText::NoValue());
  if (type == CParamDef::TypeBoolean) return Variant(false);
  return Variant(QString());
}

void KVSpreadModel::SetCell(int pCol, int pRow, const Variant& pValue) {
  CheckCell(pCol, pRow);
  // Writers may run past the layout (a stored map larger than the entries
  // describe); the grid grows rather than losing the value.
  if (pCol > NrCols()) SetNrCols(pCol);
  // Growth comes before the column reference is taken, since SetNrCols may reallocate mColumns; a
  // column made by growth is a number column.
  if (pRow > mRows) SetNrRows(pRow);
  Column& column = mColumns[pCol - 1];
  StoreCell(pCol, pRow, Coerce(column, pValue));
}

void KVSpreadModel::SetColumnTexts(int pCol, const std::vector<QString>& pTexts) {
  // Only rows the grid has already are written: this never adds rows.
  const int rows = static_cast<int>(std::min<size_t>(pTexts.size(), static_cast<size_t>(mRows)));
  if (rows == 0) return;
  // Reports a column number below 1 before anything is written.
  CheckCell(pCol, rows);
  // Other columns read a text as their type.
  if (pCol > NrCols() || ColumnAt(pCol).Def->DataType() != CParamDef::TypeText) {
    // Non-text columns and columns past the end go through SetCell row by row, which coerces each
    // text and may add the column.
    for (int r = 1; r <= rows; ++r) SetCell(pCol, r, Variant(pTexts[static_cast<size_t>(r) - 1]));
    return;
  }
  const Column& column = mColumns[pCol - 1];
  for (int r = 1; r <= rows; ++r) {
    const QString& text = pTexts[static_cast<size_t>(r) - 1];
    const QString* held = column.Cells[static_cast<size_t>(r) - 1].TextIf();
    // Skipping an unchanged cell also skips its dataChanged, so rewriting a whole column of equal
    // texts announces nothing.
    if (held && (column.Marks[static_cast<size_t>(r) - 1] & kRefusedBit) == 0 && *held == text) continue;
    StoreText(pCol, r, text);
  }
}

Variant& KVSpreadModel::CellToStore(int pCol, int pRow) {
  // An entry below the last row makes the grid grow, as a write does.
  if (pRow > mRows) SetNrRows(pRow);
  Column& column = mColumns[pCol - 1];
  // A written value replaces an entry that did not read.
  column.Marks[pRow - 1] &= ~kRefusedBit;
  return column.Cells[pRow - 1];
}

void KVSpreadModel::StoreCell(int pCol, int pRow, Variant&& pCoerced) {
  CellToStore(pCol, pRow) = std::move(pCoerced);
  CellChanged(pCol, pRow);
}

void KVSpreadModel::StoreText(int pCol, int pRow, const QString& pText) {
  CellToStore(pCol, pRow).SetText(pText);
  CellChanged(pCol, pRow);
}

void KVSpreadModel::CellChanged(int pCol, int pRow) {
  // Outside any batch each change is announced at once for its single cell.
  if (mBatches == 0) {
    const QModelIndex at = index(pRow - 1, pCol - 1);
    Q_EMIT dataChanged(at, at);
    return;
  }
  // An empty range (top above bottom) is seeded by the first change.
  if (mChangedTop > mChangedBottom) {
    mChangedTop = mChangedBottom = pRow - 1;
    mChangedLeft = mChangedRight = pCol - 1;
    return;
  }
  // The range is a bounding rectangle: changes at column 2 row 5 and column 4 row 1 give rows 0..4
  // and columns 1..3, covering unchanged cells in between.
  mChangedTop = std::min(mChangedTop, pRow - 1);
  mChangedBottom = std::max(mChangedBottom, pRow - 1);
  mChangedLeft = std::min(mChangedLeft, pCol - 1);
  mChangedRight = std::max(mChangedRight, pCol - 1);
}

void KVSpreadModel::SendChanges() {
  if (mChangedTop > mChangedBottom) return;
  const QModelIndex from = index(mChangedTop, mChangedLeft);
  const QModelIndex to = index(mChangedBottom, mChangedRight);
  // Emptied before the signal, so a SendChanges reached again from a connected slot finds nothing
  // to send.
  mChangedTop = 1;
  mChangedBottom = 0;
  Q_EMIT dataChanged(from, to);
}

bool KVSpreadModel::IsMissing(int pCol, int pRow) const {
  // The stored value read in place: copying it would touch its text again.
  Variant read;
  const Variant& value = CellRef(pCol, pRow, read);
  // A text reads as the marker only with its minus sign: every other text
  // (an identifier, a position) is passed without reading it as a number,
  // which a list of thousands would do for each of its cells.
  static_assert(kNoValueNumber < 0);
  if (value.GetKind() == Variant::Kind::String && !value.ToString().contains(QLatin1Char('-'))) return false;
  // A number is missing only when IsNoValue accepts it; an empty number cell reads as the marker
  // through CellRef, so it counts as missing.
  return value.IsNumeric() && KVText::IsNoValue(value.ToDouble());
}

bool KVSpreadModel::CellMarked(int pCol, int pRow) const {
  // Cells outside the grid read as unmarked rather than failing.
  if (pCol < 1 || pCol > NrCols() || pRow < 1 || pRow > mRows) return false;
  return (mColumns[pCol - 1].Marks[pRow - 1] & kMarkBit) != 0;
}

void KVSpreadModel::SetCellMark(int pCol, int pRow, bool pMarked) {
  if (pCol < 1 || pCol > NrCols() || pRow < 1 || pRow > mRows) return;
  char& mark = mColumns[pCol - 1].Marks[pRow - 1];
  // Only the mark bit changes; the validation bits are kept.
  mark = pMarked ? (mark | kMarkBit) : (mark & ~kMarkBit);
  CellChanged(pCol, pRow);
}

void KVSpreadModel::ClearCellMarks() {
  for (Column& column : mColumns)
    for (char& mark : column.Marks) mark &= ~kMarkBit;
  // Announced once for the whole grid directly, even inside a batch, as it does not go through
  // CellChanged.
  if (mRows > 0 && NrCols() > 0) Q_EMIT dataChanged(index(0, 0), index(mRows - 1, NrCols() - 1));
}

void KVSpreadModel::NoteEntry(int pCol, int pRow, bool pRead) {
  if (!mValidateCells || pCol < 1 || pCol > NrCols() || pRow < 1 || pRow > mRows) return;
  char& mark = mColumns[pCol - 1].Marks[pRow - 1];
  // A marked cell (mark 1) left with an entry that did not read becomes 7; a later entry that
  // reads makes it 3, keeping mark and check.
  mark = (mark & kMarkBit) | kCheckedBit | (pRead ? 0 : kRefusedBit);
  CellChanged(pCol, pRow);
}

bool KVSpreadModel::CellMarkedInvalid(int pCol, int pRow) const {
  if (pCol < 1 || pCol > NrCols() || pRow < 1 || pRow > mRows) return false;
  const char mark = mColumns[pCol - 1].Marks[pRow - 1];
  // A refused cell shows invalid at once; a checked one is judged again on each call, so a later
  // fitting write clears the colour. Cells never checked never show invalid.
  return (mark & kRefusedBit) != 0 || ((mark & kCheckedBit) != 0 && !CellValid(pCol, pRow));
}

bool KVSpreadModel::CellValid(int pCol, int pRow) const {
  const CParamDef& def = *ColumnAt(pCol).Def;
  // A refusal fails before the range is looked at, so even a column without a range shows the
  // entry as invalid.
  if (pRow >= 1 && pRow <= mRows && (mColumns[pCol - 1].Marks[pRow - 1] & kRefusedBit) != 0) return false;
  // Looked at in place: a grid of thousands of rows checks it per cell.
  const QStringView range = QStringView(def.Range()).trimmed();
  // Without a range every value fits, a missing one too.
  if (range.isEmpty()) {
    CheckCell(pCol, pRow);
    return true;
  }
  const int type = def.DataType();
  // The stored value read in place: copying it would touch its text again.
  Variant read;
  const Variant& value = CellRef(pCol, pRow, read);
  // Boolean cells fit any range.
  if (type == CParamDef::TypeBoolean) return true;
  // A text is looked at in place; only another kind is made a text.
  const QString* text = value.TextIf();
  // A text is blank when every character is; most end the look at their
  // first.
  const auto blank = [](QStringView pText) {
    return std::all_of(pText.begin(), pText.end(), [](QChar c) { return c.isSpace(); });
  };
  const bool missing = IsNumberType(type) ? IsMissing(pCol, pRow) : text ? blank(*text) : blank(value.ToString());
  // A missing value fits every range but "*": range "*" on a number column with an empty cell
  // answers false.
  if (missing) return range != u"*";
  if (range.isEmpty() || range == u"*") return true;
  const KVRange rule(range.toString());
  // A numeric interval compares the number itself; every other range is checked against the cell's
  // stored-form text.
  if (IsNumberType(type) && rule.GetKind() == KVRange::Kind::Interval) return rule.AcceptsNumber(value.ToDouble());
  return rule.Accepts(CellStoredText(pCol, pRow), type == CParamDef::TypeText ? 4 : 2, CConvert::kStoredForm);
}

bool KVSpreadModel::AllCellsValid() const {
  // Stops at the first invalid cell; at worst NrCols() times NrRows() calls to CellValid.
  for (int c = 1; c <= NrCols(); ++c)
    for (int r = 1; r <= mRows; ++r)
      if (!CellValid(c, r)) return false;
  return true;
}

QString KVSpreadModel::Text(int pCol, int pRow, bool pDisplay) const {
  // Cells outside the grid give an empty text, not "~".
  if (pCol < 1 || pCol > NrCols() || pRow < 1 || pRow > mRows) return QString();
  const Column& column = mColumns[pCol - 1];
  // The stored value read in place: copying it would touch its text again.
  Variant read;
  const Variant& value = CellRef(pCol, pRow, read);
  switch (value.GetKind()) {
    case Variant::Kind::Double:
    case Variant::Kind::Long: {
      const double number = value.ToDouble();
      // The marker shows as "~" in both the display and the stored form.
      if (KVText::IsNoValue(number)) return QStringLiteral("~");
      try {
        return pDisplay ? KVText::FormatDisplay(number, column.Def->Format())
                        : KVText::FormatStored(number, column.Def->Format());
      } catch (const KvError& error) {
        // A format whose texts cannot be produced (a stored result may
        // carry one): the cell shows why, and what the grid reads of the
        // cell is the number's own stored text.
        return pDisplay ? CErrorService::ErrorText(error.Number()) : KVText::FormatStored(number);
      }
    }
    case Variant::Kind::Boolean: {
      const QString format = column.Def->Format();
      // A format such as "{Yes;No}" loses its first and last character and splits into "Yes" and
      // "No", the texts for true and false; fewer than two items fall back to "True" and "False".
      if (format.startsWith('{')) {
        const QStringList items = format.mid(1, format.size() - 2).split(';');
        if (items.size() >= 2) return value.ToBool() ? items[0] : items[1];
      }
      return value.ToBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    default: return value.ToString();
  }
}

QString KVSpreadModel::CellText(int pCol, int pRow) const { return Text(pCol, pRow, true); }
QString KVSpreadModel::CellStoredText(int pCol, int pRow) const { return Text(pCol, pRow, false); }

bool KVSpreadModel::SetCellText(int pCol, int pRow, const QString& pText) {
  CheckCell(pCol, pRow);
  // Unlike SetCell, a column past the last is not added: the entry is refused.
  if (pCol > NrCols()) return false;
  const Column& column = mColumns[pCol - 1];
  // An entry without blanks around it (nearly every one) is taken as it
  // is, without a trimmed copy.
  const bool blanks = !pText.isEmpty() && (pText.front().isSpace() || pText.back().isSpace());
  const QString trimmed = blanks ? pText.trimmed() : QString();
  const QString& text = blanks ? trimmed : pText;
  // Blank and "~" both clear the cell and count as read: "  ~ " empties it.
  const bool missing = text.isEmpty() || text == QStringLiteral("~");
  if (missing) {
    SetCell(pCol, pRow, Variant());
    return true;
  }
  if (column.Def->DataType() == CParamDef::TypeText) {
    // A text column keeps the text as it is: no need to make it again.
    StoreText(pCol, pRow, text);
    return true;
  }
  Variant value = Coerce(column, Variant(text));
  // The cell is left as it was when the text does not read as the column's type.
  if (value.IsEmpty()) return false;
  StoreCell(pCol, pRow, std::move(value));
  return true;
}

bool KVSpreadModel::EnterCell(int pCol, int pRow, const Variant& pValue) {
  bool read = true;
  // A text is entered as it stands, without a copy of it.
  if (const QString* text = pValue.TextIf())
    read = SetCellText(pCol, pRow, *text);
  else
    SetCell(pCol, pRow, pValue);
  if (!mValidateCells) return read;
  // The cell is emptied before NoteEntry, because the write clears the refused bit through
  // CellToStore and NoteEntry then sets it again.
  if (!read) SetCell(pCol, pRow, Variant());
  NoteEntry(pCol, pRow, read);
  return read;
}

QString KVSpreadModel::ToText(bool pDisplayForm) const {
  QStringList lines;
  QStringList header;
  for (int c = 1; c <= NrCols(); ++c) header << CStringUtil::TabField(HeaderText(c));
  lines << header.join('\t');
  for (int r = 1; r <= mRows; ++r) {
    QStringList cells;
    for (int c = 1; c <= NrCols(); ++c) cells << CStringUtil::TabField(Text(c, r, pDisplayForm));
    lines << cells.join('\t');
  }
  // Every line ends with CR LF, the last too, and a grid without rows still gives its header line:
  // two columns and one row give three fields per line over two lines.
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A flat table: no index has child rows.
int KVSpreadModel::rowCount(const QModelIndex& pParent) const { return pParent.isValid() ? 0 : mRows; }
int KVSpreadModel::columnCount(const QModelIndex& pParent) const { return pParent.isValid() ? 0 : NrCols(); }

QVariant KVSpreadModel::data(const QModelIndex& pIndex, int pRole) const {
  if (!pIndex.isValid()) return {};
  const int col = pIndex.column() + 1;
  const int row = pIndex.row() + 1;
  const bool check = IsCheckColumn(col);
  switch (pRole) {
    case Qt::DisplayRole: return check ? QVariant() : QVariant(CellText(col, row));
    // A missing cell opens its editor blank rather than with "~".
    case Qt::EditRole: return check || IsMissing(col, row) ? QString() : CellText(col, row);
    case Qt::CheckStateRole:
      if (!check) return {};
      // Check columns show no text, only their check state.
      return Cell(col, row).ToBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
      if (CellMarkedInvalid(col, row)) return kInvalidCellColour;
      return CellMarked(col, row) ? QVariant(kMarkedCellColour) : QVariant();
    case Qt::TextAlignmentRole:
      return IsNumberType(mColumns[col - 1].Def->DataType()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                             : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
  }
}

bool KVSpreadModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole) {
  if (!pIndex.isValid() || !mEditable) return false;
  const int col = pIndex.column() + 1;
  const int row = pIndex.row() + 1;
  // A locked column refuses every role, check boxes included.
  if (mColumns[col - 1].Locked) return false;
  if (pRole == Qt::CheckStateRole && IsCheckColumn(col)) {
    SetUserValue(col, row, Variant(pValue.toInt() == Qt::Checked));
    return true;
  }
  if (pRole != Qt::EditRole) return false;
  const QString before = CellStoredText(col, row);
  const bool read = EnterCell(col, row, Variant(pValue.toString()));
  // CellEdited is sent only when the stored text changed, so retyping the same value sends
  // nothing.
  if (before != CellStoredText(col, row)) Q_EMIT CellEdited(col, row);
  // Under validation an entry that did not read still answers true: the cell was emptied and its
  // refusal recorded.
  return read || mValidateCells;
}

void KVSpreadModel::SetUserValue(int pCol, int pRow, const Variant& pValue) {
  // Comparing stored texts before and after keeps a check box set to its current state from
  // sending CellEdited.
  const QString before = CellStoredText(pCol, pRow);
  EnterCell(pCol, pRow, pValue);
  if (before != CellStoredText(pCol, pRow)) Q_EMIT CellEdited(pCol, pRow);
}

QVariant KVSpreadModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const {
  // The highlighted column's caption is bold and underlined; every other role except display falls
  // back to the base class.
  if (pRole == Qt::FontRole && pOrientation == Qt::Horizontal && pSection + 1 == mHighlightedCol) {
    QFont font;
    font.setBold(true);
    font.setUnderline(true);
    return font;
  }
  if (pRole != Qt::DisplayRole) return QAbstractTableModel::headerData(pSection, pOrientation, pRole);
  if (pOrientation == Qt::Horizontal) return pSection < NrCols() ? HeaderText(pSection + 1) : QString();
  // Rows show their caption when one is set, else their 1-based number.
  if (pSection < mRowCaptions.size() && !mRowCaptions[pSection].isEmpty()) return mRowCaptions[pSection];
  return QString::number(pSection + 1);
}

Qt::ItemFlags KVSpreadModel::flags(const QModelIndex& pIndex) const {
  Qt::ItemFlags result = QAbstractTableModel::flags(pIndex);
  // A locked column or a model that is not editable keeps the base flags, so views open no editor
  // and offer no check box.
  if (!pIndex.isValid() || !mEditable || mColumns[pIndex.column()].Locked) return result;
  result |= IsCheckColumn(pIndex.column() + 1) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return result;
}
