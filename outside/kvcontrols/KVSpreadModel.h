#pragma once
#include <memory>
#include <vector>
#include <QAbstractTableModel>
#include <QStringList>

#include "platform/Variant.h"

class CParamDef;

// The cells of a grid of typed columns, apart from any view. Columns and
// rows are numbered from 1 in this interface, as the grid's callers count.
//
// A column's definition (a copy of the caller's) gives its caption, unit,
// data type and display format. Cells hold values of the column's type; a
// number cell never written, or holding the missing-value marker, is
// missing and shows as "~".
//
// Out of range: reading a cell past the last row or column gives the
// missing-value marker; writing one grows the grid (new columns are number
// columns without caption); row or column numbers below 1 fail with 9.
//
// A column may be locked (its cells refuse the user's edits, code still
// writes them) and hidden (its definition's Visible flag). A Boolean column
// whose definition has the entry kind 3 shows its cells as check boxes. A
// cell may carry a mark, which the view shows; marks move with their rows
// and columns.
//
// Cell validation, when switched on, checks every cell the user leaves (an
// edit, a check box, a paste, a fill) or that EnterCell fills: from then on
// the view shows it as invalid while its value does not fit its column. An
// entry that does not read as the column's type leaves the cell without a
// value, shown invalid and failing CellValid until the cell is written
// again, so that it is neither lost without a word nor run as missing.
// Without validation such an entry is refused and the cell keeps its value.
class KVSpreadModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit KVSpreadModel(QObject* pParent = nullptr);
  ~KVSpreadModel() override;

  int NrRows() const { return mRows; }
  int NrCols() const { return static_cast<int>(mColumns.size()); }
  // A smaller count drops the last rows or columns and keeps every other
  // cell; a larger one adds missing cells.
  void SetNrRows(int pRows);
  void SetNrCols(int pCols);
  void Clear();

  int AddColumn(const std::shared_ptr<CParamDef>& pDef, int pWidthTwips);
  // A column of each definition after the last one, each pWidthTwips wide,
  // in one step: a view then lays its header out once, not once a column,
  // which a grid of thousands of columns would feel. Answers the first new
  // column's number.
  int AddColumns(const std::vector<std::shared_ptr<CParamDef>>& pDefs, int pWidthTwips);
  // The new column takes number pPos and the later ones move right; a
  // position outside 1..NrCols()+1 appends. Answers the column's number.
  int InsertColumn(int pPos, const std::shared_ptr<CParamDef>& pDef, int pWidthTwips);
  void RemoveColumn(int pCol);
  // The new empty row takes number pPos; a position outside 1..NrRows()+1
  // appends. Answers the row's number.
  int InsertRow(int pPos) { return InsertRows(pPos, 1); }
  // pCount new empty rows from number pPos on, in one step (a view then
  // lays out once, not once a row); the same positions. Answers the first
  // one's number.
  int InsertRows(int pPos, int pCount);
  void RemoveRow(int pRow);
  // The first column of that identifier, compared without regard to case;
  // -1 when there is none.
  int ColIndex(const QString& pID) const;
  // A copy of the column's definition, which the caller may change.
  std::shared_ptr<CParamDef> ColDef(int pCol) const;
  // The column's definition itself, to read without a copy.
  const CParamDef& ColumnDef(int pCol) const { return *ColumnAt(pCol).Def; }
  void SetColDef(int pCol, const std::shared_ptr<CParamDef>& pDef);
  int ColWidth(int pCol) const;  // twips, 0 when not given
  void SetColWidth(int pCol, int pWidthTwips);
  QString ColCaption(int pCol) const;
  void SetColCaption(int pCol, const QString& pCaption);
  void SetColUnit(int pCol, const QString& pUnit);
  void SetColFormat(int pCol, const QString& pFormat);
  bool ColVisible(int pCol) const;
  void SetColVisible(int pCol, bool pVisible);
  bool ColLocked(int pCol) const;
  void SetColLocked(int pCol, bool pLocked);
  // A Boolean column shown as check boxes.
  bool IsCheckColumn(int pCol) const;
  // The column whose caption the view emphasises (the selected one), 0 for
  // none.
  void SetHighlightedColumn(int pCol);
  // The header text: "caption [unit]", or the caption alone without a unit.
  QString HeaderText(int pCol) const;
  QString RowCaption(int pRow) const;
  void SetRowCaption(int pRow, const QString& pCaption);

  Variant Cell(int pCol, int pRow) const;
  // Cell(pCol, pRow) without a copy of a stored value: the stored one, or
  // what Cell answers, kept in pRead.
  const Variant& CellRef(int pCol, int pRow, Variant& pRead) const;
  void SetCell(int pCol, int pRow, const Variant& pValue);
  // SetCell(pCol, row, Variant(pTexts[row - 1])) for the rows both have,
  // from the first: a whole column of positions written back at once,
  // without a copy of each text on its way into its cell. A cell that
  // holds the text already (and was not refused) is left as it is.
  void SetColumnTexts(int pCol, const std::vector<QString>& pTexts);
  // The cell as the grid shows it (display form, "~" for missing) and as a
  // file holds it (stored form, "~" for missing).
  QString CellText(int pCol, int pRow) const;
  QString CellStoredText(int pCol, int pRow) const;
  // Reads a text typed or pasted into a cell; false when it does not read
  // as the column's type (the cell then keeps its value).
  bool SetCellText(int pCol, int pRow, const QString& pText);
  // A value entered as the user enters one, checked under cell validation:
  // a text is read as the column's type. False when it did not read.
  bool EnterCell(int pCol, int pRow, const Variant& pValue);
  bool IsMissing(int pCol, int pRow) const;

  bool CellMarked(int pCol, int pRow) const;
  // Cells outside the grid are ignored.
  void SetCellMark(int pCol, int pRow, bool pMarked);
  void ClearCellMarks();

  // Whether a cell's value fits its column's range: a missing value or an
  // empty text fits every range but "*" (a value is required), a value is
  // read against the range as the column's type.
  bool CellValid(int pCol, int pRow) const;
  bool AllCellsValid() const;

  bool ValidateCells() const { return mValidateCells; }
  void SetValidateCells(bool pValidate) { mValidateCells = pValidate; }
  // A checked cell whose value does not fit its column.
  bool CellMarkedInvalid(int pCol, int pRow) const;

  // Every column as text: header row, then one row per grid row, cells
  // separated by TAB, lines by CR LF.
  QString ToText(bool pDisplayForm) const;

  // Cell changes made while a batch lives reach the views as one range when
  // the last batch ends (a change of rows or columns sends those before
  // it first): a list of thousands of rows filled cell by cell would
  // otherwise have every view handle each cell on its own.
  class CBatch {
   public:
    explicit CBatch(KVSpreadModel& pModel) : mModel(pModel) { ++mModel.mBatches; }
    ~CBatch() {
      if (--mModel.mBatches == 0) mModel.SendChanges();
    }
    CBatch(const CBatch&) = delete;
    CBatch& operator=(const CBatch&) = delete;

   private:
    KVSpreadModel& mModel;
  };

  bool Editable() const { return mEditable; }
  void SetEditable(bool pEditable) { mEditable = pEditable; }

  // QAbstractTableModel
  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole) override;
  QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole) const override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;

 Q_SIGNALS:
  // A user's edit of a cell (1-based), not a write by code.
  void CellEdited(int pCol, int pRow);

 private:
  struct Column {
    std::shared_ptr<CParamDef> Def;
    int Width = 0;
    std::vector<Variant> Cells;
    std::vector<char> Marks;  // parallel to Cells: the mark and the validation state
    bool Locked = false;
  };
  Column& ColumnAt(int pCol);
  const Column& ColumnAt(int pCol) const;
  void SetUserValue(int pCol, int pRow, const Variant& pValue);
  // Under cell validation: the cell was left with an entry that read or
  // not.
  void NoteEntry(int pCol, int pRow, bool pRead);
  void CheckCell(int pCol, int pRow) const;
  Variant Coerce(const Column& pColumn, const Variant& pValue) const;
  // Writes a value already fit for the column (Coerce) into the cell of
  // a column there is.
  void StoreCell(int pCol, int pRow, Variant&& pCoerced);
  // StoreCell of a text, made in the cell itself.
  void StoreText(int pCol, int pRow, const QString& pText);
  // The cell a write goes to, the grid grown to it and its refusal cleared.
  Variant& CellToStore(int pCol, int pRow);
  QString Text(int pCol, int pRow, bool pDisplay) const;
  static std::shared_ptr<CParamDef> NumberColumnDef();
  // A column of a copy of pDef with a missing cell in every row.
  Column NewColumn(const CParamDef& pDef, int pWidthTwips) const;
  // A cell's value or mark changed: told now, or kept for the batch's end.
  void CellChanged(int pCol, int pRow);
  // Tells the changes kept so far.
  void SendChanges();

  std::vector<Column> mColumns;
  int mRows = 0;
  QStringList mRowCaptions;
  bool mEditable = true;
  bool mValidateCells = false;
  int mHighlightedCol = 0;
  int mBatches = 0;
  // The range of the changes kept (0-based; empty while mChangedTop >
  // mChangedBottom).
  int mChangedTop = 1;
  int mChangedBottom = 0;
  int mChangedLeft = 0;
  int mChangedRight = 0;
};
