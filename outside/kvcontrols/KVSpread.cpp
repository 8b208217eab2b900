/*
 * Puts a KVSpreadModel behind a QTableView subclass and exposes the pair to the host. Most public
 * methods forward to the model with 1-based columns and rows, which become the view's 0-based
 * indices where the view is involved. Column changes in the model reapply widths and hidden
 * columns, and the model's CellEdited becomes CellChanged. Row changes in the selection model
 * become RowSelected unless mQuiet is set, as SelectRow and the view's focus handling set it. The
 * popup, DoCommand and the host members from DefineMembers all reach the same copy, paste, fill
 * and request code.
 */
#include "KVSpread.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

#include "kvbase/CErrorService.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/CSetupDesc.h"
#include "platform/FileErrors.h"
#include "platform/SafeFile.h"
#include "KVSpreadModel.h"
#include "KVPopup.h"
#include "KVText.h"

namespace {
// Menu order; texts are what the user reads.
const KVPopupItem kSpreadPopupItems[] = {
    {KVSpread::PopupCopy, "Copy", "Copy"},
    {KVSpread::PopupCopy, "SelectAll", "Select All"},
    {KVSpread::PopupPaste, "Paste", "Paste"},
    {KVSpread::PopupFill, "FillDown", "Fill Down"},
    {KVSpread::PopupFill, "FillDownInc", "Fill Down with Increment"},
    {KVSpread::PopupSave, "Save", "Save as Text File..."},
    {KVSpread::PopupSetup, "Setup", "Setup Table..."},
    {KVSpread::PopupToGraph, "ToGraph", "Display as Graph"},
};

// The grid's view. Taking the focus without a current cell (back from a
// modal dialog, say), Qt makes the first row current by itself; the grid
// would report that as the user's choice of row 1, and a later click on
// row 1 would change nothing. The view takes the focus quietly and leaves
// the grid without a current row, as it was; the first key still moves to
// row 1.
class KVSpreadView final : public QTableView {
 public:
  // mQuiet is the grid's own flag, so setting it here silences the grid's currentRowChanged
  // handler.
  KVSpreadView(QWidget* pParent, bool& pQuiet) : QTableView(pParent), mQuiet(pQuiet) {}

  // The editor open on the current cell hands its text to the model and
  // closes, as when the user leaves the cell.
  void CommitEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    // commitData comes first because closing the editor without it drops the typed text; NoHint
    // leaves the current cell where it is.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }

 protected:
  void focusInEvent(QFocusEvent* pEvent) override {
    // The rollback restores the previous value on return, so a caller that already set mQuiet
    // keeps it set.
    const QScopedValueRollback quiet(mQuiet, true);
    // Only a current index that Qt created during this focus-in is undone; one the grid already
    // had stays.
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(pEvent);
    if (!hadCurrent && currentIndex().isValid())
      selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }

 private:
  bool& mQuiet;
};
}  // namespace

KVSpread::KVSpread(QWidget* pParent)
    : CKVControl(pParent),
      mModel(new KVSpreadModel(this)),
      mView(new KVSpreadView(this, mQuiet)),
      mPredefined(std::make_shared<CSetupDesc>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mView);
  setFocusProxy(mView);
  // The view creates its selection model in setModel, so this has to come before SetSelectionMode
  // and the selection-model connection below.
  mView->setModel(mModel);
  mView->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With CustomContextMenu the view emits customContextMenuRequested in viewport coordinates,
  // which the lambda maps to global ones for the menu.
  mView->setContextMenuPolicy(Qt::CustomContextMenu);
  mView->verticalHeader()->setDefaultSectionSize(20);
  SetSelectionMode(mSelection);
  connect(mView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pAt) { ShowPopup(mView->viewport()->mapToGlobal(pAt)); });
  // Paste and FillDown emit CellEdited on the model themselves, so their changes are reported the
  // same way as edits made in the view.
  connect(mModel, &KVSpreadModel::CellEdited, this, [this](int pCol, int pRow) {
    Q_EMIT CellChanged(pCol, pRow);
    RaiseEvent("CellChanged", Args{Variant(int32_t(pCol)), Variant(int32_t(pRow))});
  });
  // Any change to the column set or to the horizontal captions reapplies widths and hidden columns
  // to the view.
  connect(mModel, &QAbstractItemModel::columnsInserted, this, [this] { ApplyColumnLayout(); });
  connect(mModel, &QAbstractItemModel::columnsRemoved, this, [this] { ApplyColumnLayout(); });
  connect(mModel, &QAbstractItemModel::modelReset, this, [this] { ApplyColumnLayout(); });
  connect(mModel, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation pOrientation) {
    if (pOrientation == Qt::Horizontal) ApplyColumnLayout();
  });
  connect(mView->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int pSection) {
    if (mSelection == Selection::Columns) SelectColumn(pSection + 1);
  });
  // Pressing any cell forgets the selected column.
  connect(mView, &QAbstractItemView::pressed, this, [this] {
    if (mSelection == Selection::Columns) SelectColumn(0);
  });
  mView->installEventFilter(this);
  connect(mView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& pCurrent) {
            // Quiet changes, a cleared current row and every change in None mode go unreported;
            // the 0-based row is reported 1-based.
            if (mQuiet || !pCurrent.isValid() || mSelection == Selection::None) return;
            Q_EMIT RowSelected(pCurrent.row() + 1);
            RaiseEvent("RowSelected", Args{Variant(int32_t(pCurrent.row() + 1))});
          });
  DefineMembers();
}

KVSpread::~KVSpread() = default;

void KVSpread::DefineMembers() {
  // A value that does not hold a CParamDef is reported to CErrorService::Check as TypeMismatch;
  // the returned pointer may be null.
  auto toDef = [](const Variant& pValue) {
    auto def = pValue.ToObjectAs<CParamDef>();
    if (!def) CErrorService::Check(PlatformError::TypeMismatch);
    return def;
  };
  DefineMethod("Clear", [this](Args&) {
    Clear();
    return Variant();
  });
  DefineProperty("NrRows", [this](Args&) { return Variant(int32_t(NrRows())); },
                 [this](Args&, const Variant& v) { SetNrRows(v.ToLong()); });
  DefineProperty("NrCols", [this](Args&) { return Variant(int32_t(NrCols())); },
                 [this](Args&, const Variant& v) { SetNrCols(v.ToLong()); });
  DefineMethod("AddColumn", [this, toDef](Args& a) {
    RequireArgs(a, 1);
    return Variant(int32_t(AddColumn(toDef(a[0]), a.size() > 1 ? a[1].ToLong() : 0)));
  });
  DefineIndexedProperty(
      "ColDef", [this](int c) { return Variant(Variant::ObjectRef(mModel->ColDef(c))); },
      [this, toDef](int c, const Variant& v) { SetColDef(c, toDef(v)); });
  DefineIndexedProperty("ColCaption", [this](int c) { return Variant(mModel->ColCaption(c)); },
                        [this](int c, const Variant& v) { mModel->SetColCaption(c, v.ToString()); });
  DefineIndexedProperty("RowCaption", [this](int r) { return Variant(mModel->RowCaption(r)); },
                        [this](int r, const Variant& v) { mModel->SetRowCaption(r, v.ToString()); });
  DefineProperty("Contents", [this](Args&) { return Variant(Variant::ObjectRef(Contents())); });
  DefineMethod("AddRow", [this](Args&) {
    AddRow();
    return Variant();
  });
  DefineProperty(
      "Cell",
      [this](Args& a) {
        RequireArgs(a, 2);
        return Cell(a[0].ToLong(), a[1].ToLong());
      },
      [this](Args& a, const Variant& v) {
        RequireArgs(a, 2);
        SetCell(a[0].ToLong(), a[1].ToLong(), v);
      });
  DefineMethod("SelectRow", [this](Args& a) {
    RequireArgs(a, 1);
    SelectRow(a[0].ToLong());
    return Variant();
  });
  DefineProperty("PopupCode", [this](Args&) { return Variant(int32_t(PopupCode())); },
                 [this](Args&, const Variant& v) { SetPopupCode(v.ToLong()); });
  DefineProperty("EnablePopup", [this](Args&) { return Variant(PopupEnabled()); },
                 [this](Args&, const Variant& v) { SetPopupEnabled(v.ToBool()); });
  DefineMethod("DoCommand", [this](Args& a) {
    RequireArgs(a, 1);
    QString command = a[0].ToString();
    // DoCommand takes the text by reference, so it is written back into the first argument; the
    // result tells whether the command was known.
    const bool known = DoCommand(command);
    a[0] = Variant(command);
    return Variant(known);
  });
  DefineMethod("SaveToFile", [this](Args& a) {
    RequireArgs(a, 1);
    return Variant(SaveToFile(a[0].ToString()));
  });
  DefineMethod("AnswerRequest", [this](Args&) {
    AnswerRequest();
    return Variant();
  });
}

void KVSpread::Clear() { mModel->Clear(); }
int KVSpread::NrRows() const { return mModel->NrRows(); }
void KVSpread::SetNrRows(int pRows) { mModel->SetNrRows(pRows); }
int KVSpread::NrCols() const { return mModel->NrCols(); }
void KVSpread::SetNrCols(int pCols) { mModel->SetNrCols(pCols); }
int KVSpread::AddColumn(const std::shared_ptr<CParamDef>& pDef, int pWidthTwips) {
  return mModel->AddColumn(pDef, pWidthTwips);
}
int KVSpread::AddColumns(const std::vector<std::shared_ptr<CParamDef>>& pDefs, int pWidthTwips) {
  return mModel->AddColumns(pDefs, pWidthTwips);
}
int KVSpread::InsertColumn(int pPos, const std::shared_ptr<CParamDef>& pDef, int pWidthTwips) {
  // A width of 0 or less takes the definition's own width, or 0 without a definition.
  const int col = mModel->InsertColumn(pPos, pDef, pWidthTwips > 0 ? pWidthTwips : (pDef ? pDef->Width() : 0));
  // Keeps mSelectedCol on the same column: with column 3 selected, inserting at 2 makes it 4,
  // while 0 (none) stays 0.
  if (mSelectedCol >= col) ++mSelectedCol;
  return col;
}
void KVSpread::RemoveColumn(int pCol) {
  mModel->RemoveColumn(pCol);
  // Removing the selected column drops mSelectedCol to 0; with column 5 selected, removing column
  // 2 moves it to 4.
  if (mSelectedCol == pCol) mSelectedCol = 0;
  if (mSelectedCol > pCol) --mSelectedCol;
}
int KVSpread::ColIndex(const QString& pID) const { return mModel->ColIndex(pID); }
std::shared_ptr<CParamDef> KVSpread::ColDef(int pCol) const { return mModel->ColDef(pCol); }
void KVSpread::SetColDef(int pCol, const std::shared_ptr<CParamDef>& pDef) { mModel->SetColDef(pCol, pDef); }
void KVSpread::SetColVisible(int pCol, bool pVisible) { mModel->SetColVisible(pCol, pVisible); }
void KVSpread::SetColLocked(int pCol, bool pLocked) { mModel->SetColLocked(pCol, pLocked); }
void KVSpread::AddRow() { mModel->SetNrRows(mModel->NrRows() + 1); }
int KVSpread::InsertRow(int pPos) { return mModel->InsertRow(pPos); }
int KVSpread::InsertRows(int pPos, int pCount) { return mModel->InsertRows(pPos, pCount); }
void KVSpread::RemoveRow(int pRow) { mModel->RemoveRow(pRow); }
Variant KVSpread::Cell(int pCol, int pRow) const { return mModel->Cell(pCol, pRow); }
void KVSpread::SetCell(int pCol, int pRow, const Variant& pValue) { mModel->SetCell(pCol, pRow, pValue); }

// Model columns count from 1 and view columns from 0; a width of 0 or less leaves the view's width
// as it is.
void KVSpread::ApplyColumnLayout() {
  for (int c = 1; c <= mModel->NrCols(); ++c) {
    const int width = mModel->ColWidth(c);
    if (width > 0) mView->setColumnWidth(c - 1, TwipsToPixels(width));
    mView->setColumnHidden(c - 1, !mModel->ColVisible(c));
  }
  // Fewer columns can leave mSelectedCol past the end, and selecting 0 clears it.
  if (mSelectedCol > mModel->NrCols()) SelectColumn(0);
}

void KVSpread::SelectColumn(int pCol) {
  // Any column outside 1..NrCols becomes 0 (none) before it goes to the model.
  mSelectedCol = pCol >= 1 && pCol <= mModel->NrCols() ? pCol : 0;
  mModel->SetHighlightedColumn(mSelectedCol);
  QItemSelectionModel* selection = mView->selectionModel();
  // With a column and at least one row, all of that column's cells replace the selection; with no
  // column, only Columns mode clears the selection, so row selections in other modes stay.
  if (mSelectedCol > 0 && mModel->NrRows() > 0) {
    const QItemSelection cells(mModel->index(0, mSelectedCol - 1), mModel->index(mModel->NrRows() - 1, mSelectedCol - 1));
    selection->select(cells, QItemSelectionModel::ClearAndSelect);
  } else if (mSelection == Selection::Columns) {
    selection->clearSelection();
  }
}

void KVSpread::ClearPredefinedCols() { mPredefined->Clear(); }

void KVSpread::AddPredefinedCol(const std::shared_ptr<CParamDef>& pDef) {
  // A null definition is reported as ObjectVariableNotSet; the list stores a clone, not the
  // caller's object.
  if (!pDef) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  mPredefined->Add(pDef->Clone());
}

bool KVSpread::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched == mView && pEvent->type() == QEvent::FocusIn) {
    Q_EMIT FocusReceived();
    RaiseEvent("GotFocus");
  }
  return CKVControl::eventFilter(pWatched, pEvent);
}

void KVSpread::SelectRow(int pRow) {
  // Set by hand around the whole body, so the currentRowChanged handler ignores every change
  // below.
  mQuiet = true;
  QItemSelectionModel* selection = mView->selectionModel();
  selection->clearSelection();
  // index(row, 0) is only valid when the grid has a column; any other row, 0 included, leaves no
  // current cell.
  if (pRow >= 1 && pRow <= mModel->NrRows() && mModel->NrCols() > 0) {
    const QModelIndex at = mModel->index(pRow - 1, 0);
    selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    mView->scrollTo(at);
  } else {
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
  }
  mQuiet = false;
}

QList<int> KVSpread::SelectedRows() const {
  QList<int> rows;
  // selectedRows lists only rows whose every column is selected, in the order they were selected,
  // hence the shift to 1-based and the sort.
  for (const QModelIndex& index : mView->selectionModel()->selectedRows()) rows << index.row() + 1;
  std::sort(rows.begin(), rows.end());
  return rows;
}

void KVSpread::SetSelectionMode(Selection pMode) {
  mSelection = pMode;
  // Columns mode selects single cells so that a caption click can select a column. Rows allows a
  // single row, MultipleRows and Columns allow extended selection, and None allows no selection.
  mView->setSelectionBehavior(pMode == Selection::Columns ? QAbstractItemView::SelectItems
                                                          : QAbstractItemView::SelectRows);
  mView->setSelectionMode(pMode == Selection::None   ? QAbstractItemView::NoSelection
                          : pMode == Selection::Rows ? QAbstractItemView::SingleSelection
                                                     : QAbstractItemView::ExtendedSelection);
  if (pMode != Selection::Columns) SelectColumn(0);
}

void KVSpread::SetRowCaptionsVisible(bool pVisible) { mView->verticalHeader()->setVisible(pVisible); }

void KVSpread::SetLocked(bool pLocked) {
  mModel->SetEditable(!pLocked);
  // Unlocked, a double click, the platform's edit key or any typed key opens the editor.
  mView->setEditTriggers(pLocked ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
}

QStringList KVSpread::PopupCommands() const {
  // A disabled popup offers nothing, and KVPopup::Exec then shows no menu.
  return mPopupEnabled ? KVPopup::Commands(kSpreadPopupItems, mPopupCode) : QStringList();
}

void KVSpread::ShowPopup(const QPoint& pAt) {
  QString command = KVPopup::Exec(this, kSpreadPopupItems, PopupCommands(), pAt);
  if (!command.isEmpty()) DoCommand(command);
}

bool KVSpread::DoCommand(QString& pCommand) {
  // Only the text before the first '=' counts, trimmed and compared without case, so " copy=1"
  // runs Copy.
  const QString command = pCommand.section('=', 0, 0).trimmed();
  auto is = [&command](const char* pName) { return command.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0; };
  if (is("Copy")) {
    CopyRows();
  } else if (is("SelectAll")) {
    mView->selectAll();
  } else if (is("Paste")) {
    Paste();
  } else if (is("FillDown")) {
    FillDown(false);
  } else if (is("FillDownInc")) {
    FillDown(true);
  } else if (is("Setup")) {
    Q_EMIT Request();
    RaiseEvent("Request");
  } else if (is("ToGraph")) {
    Q_EMIT ShowGraphRequested();
    RaiseEvent("ShowGraph");
  } else if (is("Save")) {
    Q_EMIT SaveRequested();
    RaiseEvent("Save");
  } else {
    return false;
  }
  return true;
}

void KVSpread::AnswerRequest() { mView->resizeColumnsToContents(); }

// The constructor creates mView as a KVSpreadView, which makes this cast hold.
void KVSpread::CommitEdit() { static_cast<KVSpreadView*>(mView)->CommitEdit(); }

void KVSpread::CopyRows() const {
  QList<int> rows = SelectedRows();
  if (rows.isEmpty())
    for (int r = 1; r <= mModel->NrRows(); ++r) rows << r;
  QStringList lines;
  QStringList header;
  // A TAB or line break inside a cell would shift the cells of whatever
  // the rows are pasted into.
  for (int c = 1; c <= mModel->NrCols(); ++c) header << CStringUtil::TabField(mModel->HeaderText(c));
  // The header line comes first, and every line, the last included, ends in CR LF: two columns and
  // one row give four cells on two lines, with CR LF after each line.
  lines << header.join('\t');
  for (int r : rows) {
    QStringList cells;
    for (int c = 1; c <= mModel->NrCols(); ++c) cells << CStringUtil::TabField(mModel->CellText(c, r));
    lines << cells.join('\t');
  }
  QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void KVSpread::Paste() {
  if (mModel->NrCols() == 0) return;
  const QModelIndex current = mView->currentIndex();
  // Pasting starts at the current cell, or at column 1 of row 1 when there is none.
  const int firstRow = current.isValid() ? current.row() + 1 : 1;
  const int firstCol = current.isValid() ? current.column() + 1 : 1;
  QString text = QApplication::clipboard()->text();
  // CR LF becomes LF before the split, and the empty piece after a final line break is dropped;
  // otherwise it would enter an empty cell in one more row.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (int i = 0; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split('\t');
    // Columns the grid does not have are left out: a paste must not invent
    // untyped columns.
    for (int j = 0; j < cells.size() && firstCol + j <= mModel->NrCols(); ++j) {
      // With 4 columns and the current cell in column 3, a line of a, b and c puts a into column 3
      // and b into column 4, and drops c.
      const int col = firstCol + j;
      const int row = firstRow + i;
      // Locked columns keep their values, while the rest of the line still goes to the columns
      // after them.
      if (mModel->ColLocked(col)) continue;
      const QString before = mModel->CellStoredText(col, row);
      mModel->EnterCell(col, row, Variant(cells[j]));
      // CellEdited is emitted only when the stored text changed, so pasting an equal value reports
      // nothing.
      if (before != mModel->CellStoredText(col, row)) Q_EMIT mModel->CellEdited(col, row);
    }
  }
}

void KVSpread::FillDown(bool pIncrement) {
  const QModelIndex current = mView->currentIndex();
  // Filling needs a current cell; its column is the one filled, and a locked column is left as it
  // is.
  if (!current.isValid()) return;
  const int col = current.column() + 1;
  if (mModel->ColLocked(col)) return;
  QList<int> rows = SelectedRows();
  // With fewer than two selected rows, the fill runs from the current row to the last row instead;
  // a single row has nothing to fill.
  if (rows.size() < 2) {
    rows.clear();
    for (int r = current.row() + 1; r <= mModel->NrRows(); ++r) rows << r;
  }
  if (rows.size() < 2) return;
  const Variant first = mModel->Cell(col, rows[0]);
  double step = 0;
  if (pIncrement) {
    const Variant second = mModel->Cell(col, rows[1]);
    // Incrementing needs both of the first two cells to be numeric and not missing; otherwise
    // nothing is filled.
    if (!first.IsNumeric() || !second.IsNumeric() || mModel->IsMissing(col, rows[0]) || mModel->IsMissing(col, rows[1]))
      return;
    step = second.ToDouble() - first.ToDouble();
  }
  for (int i = 1; i < rows.size(); ++i) {
    const QString before = mModel->CellStoredText(col, rows[i]);
    // Row i of the list gets first + i * step, counting list positions rather than row distance:
    // selected rows 2, 5 and 6 holding 10 and 12 become 10, 12 and 14.
    mModel->EnterCell(col, rows[i], pIncrement ? Variant(first.ToDouble() + i * step) : first);
    if (before != mModel->CellStoredText(col, rows[i])) Q_EMIT mModel->CellEdited(col, rows[i]);
  }
}

int32_t KVSpread::SaveToFile(const QString& pPath) const {
  // A blank path fails with BadFileName before any file is touched.
  if (pPath.trimmed().isEmpty()) return PlatformError::BadFileName;
  PlatformError::CFileContext context(pPath);
  // SafeFile::Replace's result goes through context.Failed, which holds pPath, to become the
  // returned number.
  return context.Failed(
      SafeFile::Replace(pPath, mModel->ToText(false).toUtf8(), SafeFile::ELinks::Follow, SafeFile::EAccess::Shared));
}

std::shared_ptr<CGenericList> KVSpread::Contents() const {
  // The caller gets a new table holding each column's definition as the model's ColDef returns it,
  // plus every cell value; the row count is set before any value.
  auto table = std::make_shared<CGenericList>();
  for (int col = 1; col <= NrCols(); ++col) table->AddColumn(mModel->ColDef(col));
  table->SetRowCount(NrRows());
  for (int col = 1; col <= NrCols(); ++col)
    for (int row = 1; row <= NrRows(); ++row) table->SetValue(col, row, Cell(col, row));
  return table;
}
