#pragma once
#include <memory>
#include <vector>
#include <QString>

#include "KVControl.h"

class CGenericList;
class CParamDef;
class CSetupDesc;
class KVSpreadModel;
class QTableView;

// A grid of typed columns with a header row, row selection and a popup
// menu, built on KVSpreadModel (see there for cells, missing values and the
// out-of-range policy). Columns and rows count from 1.
//
// Commands (DoCommand, the popup menu and the table toolbar use the same
// texts; the popup code's bits choose which the popup offers):
//   bit 0 (1)   "Setup"        the grid's request (answered by AnswerRequest,
//                              which fits the columns to their contents)
//   bit 2 (4)   "ToGraph"      asks the host to show the graph
//   bit 3 (8)   "Copy"         selected rows (all without a selection) as
//                              TAB-separated text with the header row
//               "SelectAll"    selects every row
//   bit 4 (16)  "Paste"        TAB-separated text into the cells from the
//                              current cell on, growing the grid
//   bit 5 (32)  "FillDown"     the first selected cell of the current column
//                              into the selected rows below it
//               "FillDownInc"  the same, each row adding the difference of
//                              the first two selected cells
//   bit 6 (64)  "Save"         asks the host to save the grid
// A text with "=" (a toggle's state) is read as its part before "=".
// Unknown commands are ignored.
class KVSpread : public CKVControl {
  Q_OBJECT
 public:
  // Columns: whole columns are selected by a click on their caption, rows
  // cannot be; a click on a cell forgets the column.
  enum class Selection { None = 0, Rows = 1, MultipleRows = 2, Columns = 3 };
  enum PopupBits { PopupSetup = 1, PopupToGraph = 4, PopupCopy = 8, PopupPaste = 16, PopupFill = 32, PopupSave = 64 };

  explicit KVSpread(QWidget* pParent = nullptr);
  ~KVSpread() override;

  KVSpreadModel& Model() const { return *mModel; }
  QTableView* View() const { return mView; }

  void Clear();
  int NrRows() const;
  void SetNrRows(int pRows);
  int NrCols() const;
  void SetNrCols(int pCols);
  int AddColumn(const std::shared_ptr<CParamDef>& pDef, int pWidthTwips);
  // See KVSpreadModel::AddColumns.
  int AddColumns(const std::vector<std::shared_ptr<CParamDef>>& pDefs, int pWidthTwips);
  // See KVSpreadModel: positions outside the grid append.
  int InsertColumn(int pPos, const std::shared_ptr<CParamDef>& pDef, int pWidthTwips = 0);
  void RemoveColumn(int pCol);
  // -1 when no column has that identifier.
  int ColIndex(const QString& pID) const;
  // A copy of the column's definition.
  std::shared_ptr<CParamDef> ColDef(int pCol) const;
  void SetColDef(int pCol, const std::shared_ptr<CParamDef>& pDef);
  void SetColVisible(int pCol, bool pVisible);
  void SetColLocked(int pCol, bool pLocked);
  void AddRow();
  int InsertRow(int pPos);
  // See KVSpreadModel::InsertRows.
  int InsertRows(int pPos, int pCount);
  void RemoveRow(int pRow);
  Variant Cell(int pCol, int pRow) const;
  void SetCell(int pCol, int pRow, const Variant& pValue);
  // Every column with its definition and values, as a table the caller owns.
  std::shared_ptr<CGenericList> Contents() const;
  // A cell the user is still typing into takes what was typed, as leaving
  // the cell does, and its editor closes; nothing when no cell is edited.
  void CommitEdit();

  // Selects row pRow alone (0 or a row the grid lacks: none) without
  // notifying, whatever the user may select.
  void SelectRow(int pRow);
  // Selected rows in ascending order.
  QList<int> SelectedRows() const;
  // With column selection: the selected column, 0 when none.
  int SelectedColumn() const { return mSelectedCol; }
  // Selects one column (0 or a column the grid lacks: none), as a click on
  // its caption does.
  void SelectColumn(int pCol);
  Selection SelectionMode() const { return mSelection; }
  void SetSelectionMode(Selection pMode);
  void SetRowCaptionsVisible(bool pVisible);
  void SetLocked(bool pLocked);

  int PopupCode() const { return mPopupCode; }
  void SetPopupCode(int pCode) { mPopupCode = pCode; }
  bool PopupEnabled() const { return mPopupEnabled; }
  void SetPopupEnabled(bool pEnabled) { mPopupEnabled = pEnabled; }
  // The commands the popup offers now, in menu order.
  QStringList PopupCommands() const;

  // Column definitions the host offers for new columns of this grid.
  std::shared_ptr<CSetupDesc> PredefinedCols() const { return mPredefined; }
  void ClearPredefinedCols();
  void AddPredefinedCol(const std::shared_ptr<CParamDef>& pDef);

  // True when the command was known.
  bool DoCommand(QString& pCommand);
  // Writes the grid as text (header "caption [unit]", TAB between cells,
  // CR LF line ends, UTF-8, numbers in the stored form, "~" for missing),
  // whole or not at all, a new file shared as SafeFile::Replace shares one.
  // Returns 0 or the error number.
  int32_t SaveToFile(const QString& pPath) const;
  void AnswerRequest();

 Q_SIGNALS:
  void ShowGraphRequested();
  void SaveRequested();
  void Request();
  // The user selected a row (1-based).
  void RowSelected(int pRow);
  // The user changed a cell (1-based): an edit, a check box, a paste or a
  // fill.
  void CellChanged(int pCol, int pRow);
  // The grid received the keyboard focus (host event "GotFocus").
  void FocusReceived();

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void ShowPopup(const QPoint& pAt);
  void CopyRows() const;
  void Paste();
  void FillDown(bool pIncrement);
  // Widths and hidden columns, after the columns changed.
  void ApplyColumnLayout();
  void DefineMembers();

  KVSpreadModel* mModel;
  QTableView* mView;
  Selection mSelection = Selection::Rows;
  int mPopupCode = 0;
  int mSelectedCol = 0;
  std::shared_ptr<CSetupDesc> mPredefined;
  bool mPopupEnabled = true;
  bool mQuiet = false;
};
