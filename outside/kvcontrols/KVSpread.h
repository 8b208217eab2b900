#pragma once
#include <memory>
#include <QString>

#include "KVControl.h"

class CGenericList;
class CParamDef;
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
  enum class Selection { None = 0, Rows = 1, MultipleRows = 2 };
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
  void SetColDef(int pCol, const std::shared_ptr<CParamDef>& pDef);
  void AddRow();
  Variant Cell(int pCol, int pRow) const;
  void SetCell(int pCol, int pRow, const Variant& pValue);
  // Every column with its definition and values, as a table the caller owns.
  std::shared_ptr<CGenericList> Contents() const;

  // Selects row pRow alone (0 or a row the grid lacks: none) without
  // notifying, whatever the user may select.
  void SelectRow(int pRow);
  // Selected rows in ascending order.
  QList<int> SelectedRows() const;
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

  // True when the command was known.
  bool DoCommand(QString& pCommand);
  // Writes the grid as text (header "caption [unit]", TAB between cells,
  // CR LF line ends, UTF-8, numbers in the stored form, "~" for missing).
  // Returns 0 or the error number.
  int32_t SaveToFile(const QString& pPath) const;
  void AnswerRequest();

 Q_SIGNALS:
  void ShowGraphRequested();
  void SaveRequested();
  void Request();
  // The user selected a row (1-based).
  void RowSelected(int pRow);
  // The user changed a cell (1-based).
  void CellChanged(int pCol, int pRow);

 private:
  void ShowPopup(const QPoint& pAt);
  void CopyRows() const;
  void Paste();
  void FillDown(bool pIncrement);
  void ApplyColumnWidths();
  void DefineMembers();

  KVSpreadModel* mModel;
  QTableView* mView;
  Selection mSelection = Selection::Rows;
  int mPopupCode = 0;
  bool mPopupEnabled = true;
  bool mQuiet = false;
};
