/*
 * Tests KVSpread, a grid widget over KVSpreadModel, through its C++ calls, its scripted Get, Let
 * and Call, the model's Qt item interface and simulated clicks and keys. Cells are addressed
 * column first and row second, both from 1, while Qt model indexes take row then column from 0, so
 * index(r - 1, c - 1) is cell (c, r). The fixture builds two columns of three rows with one
 * missing value. Other tests build their own grids to check validation, the missing-value marker,
 * saving, batching and how rows and columns move with their marks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "kvbase/CGenericList.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CSetupDesc.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "kvcontrols/KVText.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "platform/PlatformErrors.h"

namespace {
// Builds a fresh definition each time, so a test can change its own object without touching
// another column.
std::shared_ptr<CParamDef> Def(const char* pID, int pType, const char* pCaption, const char* pUnit, const char* pFormat) {
  auto def = std::make_shared<CParamDef>();
  def->SetID(pID);
  def->SetDataType(pType);
  def->SetCaption(pCaption);
  def->SetUnit(pUnit);
  def->SetFormat(pFormat);
  return def;
}

// A time column and an intensity column, three rows, one point missing.
class Spread : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time rows read 0, 0.5, 1.0; IntS1 leaves row 2 unset, so that cell reads as missing.
    mGrid.AddColumn(Def("Time", 2, "Time", "s", "0.0"), 1300);
    mGrid.AddColumn(Def("IntS1", 2, "Int(S1)", "", ""), 1300);
    mGrid.SetNrRows(3);
    for (int r = 1; r <= 3; ++r) mGrid.SetCell(1, r, Variant(0.5 * (r - 1)));
    mGrid.SetCell(2, 1, Variant(10.25));
    mGrid.SetCell(2, 3, Variant(12.0));
  }
  // A click on a row, as the user makes it.
  void ClickRow(int pRow) {
    // Clicks the centre of the row's first cell in the viewport, as a user's press and release.
    QTableView* view = mGrid.View();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(mGrid.Model().index(pRow - 1, 0)).center());
  }
  KVSpread mGrid;
};

TEST_F(Spread, MissingValuesReadAsTheMarkerAndShowAsTilde) {
  EXPECT_EQ(mGrid.Cell(2, 2).ToDouble(), KVText::NoValue());
  EXPECT_EQ(mGrid.Model().CellText(2, 2), "~");
  mGrid.SetCell(2, 1, Variant(KVText::NoValue()));
  EXPECT_EQ(mGrid.Model().CellText(2, 1), "~");
  EXPECT_EQ(mGrid.Model().CellText(1, 2), "0.5") << "the column's format shapes the display";
  // A unit appears in brackets after the caption; with no unit the caption stands alone.
  EXPECT_EQ(mGrid.Model().HeaderText(1), "Time [s]");
  EXPECT_EQ(mGrid.Model().HeaderText(2), "Int(S1)");
}

TEST_F(Spread, AColumnFormatWhoseTextsCannotBeProducedShowsWhyInItsCells) {
  // A format of 600 zeros can be produced; one of 1025 cannot, and that cell shows why.
  mGrid.AddColumn(Def("Long", 2, "Long", "", QString(600, '0').toLatin1().constData()), 1300);
  mGrid.AddColumn(Def("TooLong", 2, "Too long", "", QString(1025, '0').toLatin1().constData()), 1300);
  mGrid.SetCell(3, 1, Variant(-12.5));
  mGrid.SetCell(4, 1, Variant(-12.5));
  // -12.5 rounds to 13 in a format without decimals, then pads with zeros to 600 digits behind the
  // minus.
  EXPECT_EQ(mGrid.Model().CellText(3, 1), QString("-" + QString("13").rightJustified(600, '0')));
  EXPECT_EQ(mGrid.Model().CellText(4, 1), "Overflow");
  // The Qt display role gives the same text as CellText.
  EXPECT_EQ(mGrid.Model().data(mGrid.Model().index(0, 3), Qt::DisplayRole).toString(), "Overflow");
  EXPECT_EQ(mGrid.Model().CellStoredText(4, 1), "-12.5") << "what the grid reads of the cell is its number";
}

// A text is missing only where it reads as the marker, however it is
// spelled; other texts, with or without a minus sign, are values.
TEST(SpreadModel, ATextIsMissingOnlyWhereItReadsAsTheMarker) {
  KVSpreadModel model;
  model.AddColumn(Def("Pos", 4, "Pos", "", ""), 0);
  // Every spelling of -1e30, with blanks, a capital E or written out in full, is the marker; 1e30,
  // other negatives, other texts and the empty text are values.
  const std::pair<const char*, bool> cases[] = {
      {"A1", false}, {"-1e30", true}, {" -1E+30 ", true}, {"-1000000000000000000000000000000", true},
      {"-5", false}, {"Z-1", false},  {"1e30", false},    {"", false}};
  for (const auto& [text, missing] : cases) {
    model.SetCell(1, 1, Variant(QString::fromLatin1(text)));
    EXPECT_EQ(model.IsMissing(1, 1), missing) << text;
  }
}

// Cells written in a batch reach the views as one range when the batch
// ends; a change of rows first tells what came before it, so that the
// range never names cells that moved.
TEST_F(Spread, ChangesInABatchReachTheViewsOnceAsOneRange) {
  KVSpreadModel& model = mGrid.Model();
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // Gives a dataChanged signal's range as first row, first column, last row, last column, all
  // counted from 0.
  auto range = [&](int pSignal) {
    const QModelIndex from = changed.at(pSignal).at(0).value<QModelIndex>();
    const QModelIndex to = changed.at(pSignal).at(1).value<QModelIndex>();
    return QList<int>{from.row(), from.column(), to.row(), to.column()};
  };
  {
    // Batches nest, and only the outermost one's end sends anything.
    const KVSpreadModel::CBatch batch(model);
    mGrid.SetCell(2, 2, Variant(11.0));
    {
      const KVSpreadModel::CBatch inner(model);
      model.SetCellMark(1, 3, true);
    }
    model.EnterCell(2, 1, Variant(QStringLiteral("9.5")));
    EXPECT_EQ(changed.count(), 0) << "nothing before the last batch ends";
  }
  ASSERT_EQ(changed.count(), 1);
  // The touched cells sit at index (1, 1), (2, 0) and (0, 1); one range covering them all runs
  // from (0, 0) to (2, 1).
  EXPECT_EQ(range(0), (QList<int>{0, 0, 2, 1}));
  EXPECT_EQ(mGrid.Cell(2, 2).ToDouble(), 11.0);
  EXPECT_EQ(mGrid.Cell(2, 1).ToDouble(), 9.5);

  changed.clear();
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  {
    const KVSpreadModel::CBatch batch(model);
    mGrid.SetCell(1, 3, Variant(7.0));
    // Inserting rows first sends the pending cell, row 3 of column 1 at index (2, 0), and only
    // then moves the rows.
    mGrid.InsertRows(1, 2);
    ASSERT_EQ(changed.count(), 1) << "told before the rows moved";
    EXPECT_EQ(range(0), (QList<int>{2, 0, 2, 0}));
    EXPECT_EQ(inserted.count(), 1);
    // Written after the insert, row 5 is sent alone as index (4, 0) when the batch ends.
    mGrid.SetCell(1, 5, Variant(8.0));
  }
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(range(1), (QList<int>{4, 0, 4, 0}));

  changed.clear();
  mGrid.SetCell(1, 1, Variant(1.0));
  EXPECT_EQ(changed.count(), 1) << "without a batch each cell is told at once";
}

TEST_F(Spread, ShrinkingDropsOnlyTheTailAndGrowingKeepsCells) {
  // Shrinking drops only the last rows and columns, so Time's row 2 keeps 0.5.
  mGrid.SetNrRows(2);
  mGrid.SetNrCols(1);
  EXPECT_DOUBLE_EQ(mGrid.Cell(1, 2).ToDouble(), 0.5);
  // Growing back brings empty cells, not the dropped values.
  mGrid.SetNrCols(2);
  mGrid.SetNrRows(3);
  EXPECT_DOUBLE_EQ(mGrid.Cell(1, 1).ToDouble(), 0.0);
  EXPECT_EQ(mGrid.Cell(2, 1).ToDouble(), KVText::NoValue()) << "a dropped column comes back empty";
  EXPECT_EQ(mGrid.Cell(1, 3).ToDouble(), KVText::NoValue());
  mGrid.AddRow();
  EXPECT_EQ(mGrid.NrRows(), 4);
}

TEST_F(Spread, OutOfRangeReadsGiveTheMarkerAndWritesGrowTheGrid) {
  EXPECT_EQ(mGrid.Cell(2, 10).ToDouble(), KVText::NoValue());
  EXPECT_EQ(mGrid.Cell(5, 1).ToDouble(), KVText::NoValue());
  EXPECT_EQ(mGrid.NrRows(), 3) << "reading grows nothing";
  // Let takes the value, then column 4 and row 6; writing there grows the grid to 4 columns and 6
  // rows.
  mGrid.Let("Cell", Variant(7.5), {Variant(int32_t(4)), Variant(int32_t(6))});
  EXPECT_EQ(mGrid.NrRows(), 6);
  EXPECT_EQ(mGrid.NrCols(), 4);
  EXPECT_DOUBLE_EQ(mGrid.Get("Cell", {Variant(int32_t(4)), Variant(int32_t(6))}).ToDouble(), 7.5);
  EXPECT_DOUBLE_EQ(mGrid.Cell(2, 1).ToDouble(), 10.25);
  // Index 0 in either place lies below the 1-based range and throws, instead of reading the
  // marker.
  for (auto [col, row] : {std::pair{0, 1}, std::pair{1, 0}}) {
    try {
      mGrid.Cell(col, row);
      FAIL() << col << "," << row;
    } catch (const KvError& e) {
      EXPECT_EQ(e.Number(), PlatformError::SubscriptOutOfRange);
    }
  }
}

TEST_F(Spread, ColumnTakesACopyOfTheDefinition) {
  auto def = Def("Name", 4, "Name", "", "");
  // AddColumn returns the new column's index, 3 after the fixture's two.
  const int col = mGrid.AddColumn(def, 0);
  def->SetCaption("Changed later");
  EXPECT_EQ(col, 3);
  EXPECT_EQ(mGrid.Model().ColCaption(3), "Name");
  mGrid.SetCell(3, 1, Variant("Sample 1"));
  EXPECT_EQ(mGrid.Cell(3, 1).ToString(), "Sample 1");
  EXPECT_EQ(mGrid.Cell(3, 2).ToString(), "") << "an empty text cell reads as empty text";
  // Redefining the column makes later text writes be read as numbers.
  mGrid.SetColDef(3, Def("Int3", 2, "Int", "", ""));
  mGrid.SetCell(3, 2, Variant("4.5"));
  EXPECT_DOUBLE_EQ(mGrid.Cell(3, 2).ToDouble(), 4.5) << "text written into a number column is read";
}

// Columns added in one step are those added one at a time: copies of
// their definitions, each with its width and its hidden state in the view,
// missing cells in every row; the view learns of them once.
TEST_F(Spread, ColumnsAddedAtOnceAreThoseAddedOneByOne) {
  auto hidden = Def("IntS3", 2, "Int(S3)", "", "");
  hidden->SetVisible(false);
  const std::vector<std::shared_ptr<CParamDef>> defs = {Def("IntS2", 2, "Int(S2)", "#", "0.00"), hidden,
                                                        Def("Note", 4, "Note", "", "")};
  // A reference grid built like the fixture, then given the same definitions one call at a time.
  KVSpread oneByOne;
  oneByOne.AddColumn(Def("Time", 2, "Time", "s", "0.0"), 1300);
  oneByOne.AddColumn(Def("IntS1", 2, "Int(S1)", "", ""), 1300);
  oneByOne.SetNrRows(3);
  for (const auto& def : defs) oneByOne.AddColumn(def, 900);

  QSignalSpy inserted(&mGrid.Model(), &QAbstractItemModel::columnsInserted);
  // AddColumns returns the index of its first column, 3 here; for an empty list it returns 6,
  // where a column would go after the five.
  EXPECT_EQ(mGrid.AddColumns(defs, 900), 3);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(mGrid.AddColumns({}, 900), 6) << "nothing to add";
  // The vector is const, but the definitions it shares are not; a later change must not reach the
  // grid.
  defs[0]->SetCaption("Changed later");
  ASSERT_EQ(mGrid.NrCols(), oneByOne.NrCols());
  for (int c = 3; c <= mGrid.NrCols(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(mGrid.Model().ColumnDef(c).IsEqual(oneByOne.Model().ColumnDef(c)));
    EXPECT_EQ(mGrid.Model().ColWidth(c), 900);
    // View columns count from 0, hence c - 1.
    EXPECT_EQ(mGrid.View()->columnWidth(c - 1), oneByOne.View()->columnWidth(c - 1));
    EXPECT_EQ(mGrid.View()->isColumnHidden(c - 1), oneByOne.View()->isColumnHidden(c - 1));
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(mGrid.Model().CellText(c, r), oneByOne.Model().CellText(c, r));
  }
  // View column 3 is grid column 4, the hidden IntS3.
  EXPECT_TRUE(mGrid.View()->isColumnHidden(3));
  EXPECT_EQ(mGrid.Model().HeaderText(3), "Int(S2) [#]");
  EXPECT_EQ(mGrid.Cell(2, 1).ToDouble(), 10.25) << "the columns before keep their cells";
  // A null definition throws ObjectVariableNotSet, and the grid keeps its five columns.
  EXPECT_EQ(ErrorOf([&] { mGrid.AddColumns({Def("A", 2, "A", "", ""), nullptr}, 0); }),
            PlatformError::ObjectVariableNotSet);
  EXPECT_EQ(mGrid.NrCols(), 5) << "a list with a hole adds none of its columns";
}

TEST_F(Spread, ContentsGiveEveryColumnWithItsDefinitionAndValues) {
  // Contents returns the table as an object, checked before use.
  auto table = mGrid.Call("Contents").ToObjectAs<CGenericList>();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->ColCount(), 2);
  EXPECT_EQ(table->RowCount(), 3);
  EXPECT_EQ(table->ColDef(2)->ID(), "IntS1");
  // Value takes column then row: Time's row 3 is 1.0.
  EXPECT_DOUBLE_EQ(table->Value(1, 3).ToDouble(), 1.0);
  EXPECT_EQ(table->Value(2, 2).ToDouble(), KVText::NoValue());
  mGrid.SetCell(2, 1, Variant(99.0));
  EXPECT_DOUBLE_EQ(table->Value(2, 1).ToDouble(), 10.25) << "the table is a copy, not a view";
}

TEST_F(Spread, SavesTabSeparatedTextWithHeaderAndMarker) {
  QTemporaryDir dir;
  const QString path = dir.filePath("table.txt");
  // The call returns 0 on success and an error number otherwise.
  EXPECT_EQ(mGrid.Call("SaveToFile", {Variant(path)}).ToLong(), 0);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A header line, then one line per row, with tabs between cells and CRLF after each; 12.0 in a
  // column without a format is written as 12, and a missing value as ~.
  EXPECT_EQ(QString::fromUtf8(file.readAll()), "Time [s]\tInt(S1)\r\n0.0\t10.25\r\n0.5\t~\r\n1.0\t12\r\n");
  EXPECT_EQ(mGrid.SaveToFile(dir.filePath("missing/folder/table.txt")), PlatformError::PathNotFound);
  EXPECT_EQ(mGrid.SaveToFile(""), PlatformError::BadFileName);
  // Into a store's set-group-id folder the text is its group's, whatever
  // the account's umask.
  const CSharedFolder shared(dir.path());
  EXPECT_EQ(mGrid.SaveToFile(shared.Path("table.txt")), 0);
  EXPECT_EQ(CSharedFolder::ModeOf(shared.Path("table.txt")), 0660u);
}

TEST_F(Spread, SelectRowIsSilentAndZeroSelectsNone) {
  QSignalSpy selected(&mGrid, &KVSpread::RowSelected);
  // Selecting row 2 by code raises no RowSelected.
  mGrid.Call("SelectRow", {Variant(int32_t(2))});
  EXPECT_EQ(mGrid.SelectedRows(), QList<int>{2});
  mGrid.SelectRow(0);
  EXPECT_TRUE(mGrid.SelectedRows().isEmpty());
  // Row 9 lies past the grid's three rows.
  mGrid.SelectRow(9);
  EXPECT_TRUE(mGrid.SelectedRows().isEmpty()) << "a row the grid lacks selects none";
  EXPECT_EQ(selected.count(), 0);
  // The user's click does notify.
  mGrid.show();
  ClickRow(3);
  ASSERT_EQ(selected.count(), 1);
  // RowSelected carries the 1-based row.
  EXPECT_EQ(selected.at(0).at(0).toInt(), 3);
}

// Back from a modal dialog the grid takes the focus again without a
// current row; that is no choice of the user's.
TEST_F(Spread, TakingTheFocusSelectsNoRowAndLeavesRowOneToTheUsersClick) {
  mGrid.show();
  mGrid.SelectRow(0);
  QSignalSpy selected(&mGrid, &KVSpread::RowSelected);
  // This focus reason is the one a window gets back from a modal dialog.
  QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(mGrid.View(), &focus);
  EXPECT_EQ(selected.count(), 0);
  EXPECT_FALSE(mGrid.View()->currentIndex().isValid());
  // With no current row, a click on row 1 changes the current index and so notifies.
  ClickRow(1);
  ASSERT_EQ(selected.count(), 1) << "row 1 was not made current behind the user's back";
  EXPECT_EQ(selected.at(0).at(0).toInt(), 1);
}

TEST_F(Spread, UserEditNotifiesAndRejectsTextInNumberColumns) {
  QSignalSpy changed(&mGrid, &KVSpread::CellChanged);
  // Model index (1, 1) is cell (2, 2); "11.5" is read as a number and stored.
  EXPECT_TRUE(mGrid.Model().setData(mGrid.Model().index(1, 1), QString("11.5"), Qt::EditRole));
  // Text that is no number is refused in this number column, and 11.5 stays.
  EXPECT_FALSE(mGrid.Model().setData(mGrid.Model().index(1, 1), QString("abc"), Qt::EditRole));
  EXPECT_DOUBLE_EQ(mGrid.Cell(2, 2).ToDouble(), 11.5);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
  EXPECT_EQ(changed.at(0).at(1).toInt(), 2);
  mGrid.SetCell(2, 2, Variant(1.0));
  EXPECT_EQ(changed.count(), 1) << "a write by code is no user's edit";
}

// Pairs a command with the single event name it should raise.
struct CommandCase {
  const char* Command;
  const char* Event;
};

TEST_F(Spread, RequestCommandsAskTheHost) {
  QStringList events;
  mGrid.SetEventSink([&](const QString& pName, Args&) { events << pName; });
  // ToGraph also emits ShowGraphRequested, which is counted once after the loop.
  QSignalSpy graph(&mGrid, &KVSpread::ShowGraphRequested);
  for (const CommandCase& c : {CommandCase{"ToGraph", "ShowGraph"}, CommandCase{"Save", "Save"},
                               CommandCase{"setup", "Request"}}) {
    events.clear();
    QString command = c.Command;
    EXPECT_TRUE(mGrid.DoCommand(command)) << c.Command;
    EXPECT_EQ(events, QStringList{c.Event}) << c.Command;
  }
  EXPECT_EQ(graph.count(), 1);
  QString unknown = "EditCol";
  EXPECT_FALSE(mGrid.DoCommand(unknown));
}

TEST_F(Spread, CopyPasteAndFillDown) {
  // With row 1 selected, Copy gives the header and that row only.
  mGrid.SelectRow(1);
  QString copy = "Copy";
  mGrid.DoCommand(copy);
  EXPECT_EQ(QApplication::clipboard()->text(), "Time [s]\tInt(S1)\r\n0.0\t10.25\r\n");

  // A 2 by 2 block whose last cell is the missing marker.
  QApplication::clipboard()->setText("1\t2\r\n3\t~\r\n");
  // Paste starts at the current cell, row 2 of column 1, and fills rows 2 and 3 of both columns.
  mGrid.View()->setCurrentIndex(mGrid.Model().index(1, 0));
  QString paste = "Paste";
  mGrid.DoCommand(paste);
  EXPECT_DOUBLE_EQ(mGrid.Cell(1, 2).ToDouble(), 1.0);
  EXPECT_DOUBLE_EQ(mGrid.Cell(2, 2).ToDouble(), 2.0);
  EXPECT_DOUBLE_EQ(mGrid.Cell(1, 3).ToDouble(), 3.0);
  EXPECT_TRUE(mGrid.Model().IsMissing(2, 3));

  // Rows 4 and 5 are added, empty.
  mGrid.SetNrRows(5);
  mGrid.View()->setCurrentIndex(mGrid.Model().index(0, 0));
  // FillDownInc carries on the step between rows 1 and 2, 0 then 1, so row 5 gets 4.
  QString fill = "FillDownInc";
  mGrid.DoCommand(fill);  // from row 1 (0.0) and row 2 (1.0) on
  EXPECT_DOUBLE_EQ(mGrid.Cell(1, 5).ToDouble(), 4.0);
  mGrid.View()->setCurrentIndex(mGrid.Model().index(0, 1));
  // FillDown copies IntS1's row 1, 10.25, down its column.
  fill = "FillDown";
  mGrid.DoCommand(fill);
  EXPECT_DOUBLE_EQ(mGrid.Cell(2, 4).ToDouble(), 10.25);
}

TEST_F(Spread, CellsWithTabsOrLineBreaksStayOneCellWhenSavedOrCopied) {
  // The caption holds a tab, and the cells below hold a tab and a CRLF.
  mGrid.AddColumn(Def("Note", 4, "Note\tnew", "", ""), 1300);
  mGrid.SetCell(3, 1, Variant("a\tb"));
  mGrid.SetCell(3, 2, Variant("line\r\nbreak"));
  // Each tab, CR and LF becomes one space, so a CRLF turns into two.
  const QString expected = "Time [s]\tInt(S1)\tNote new\r\n0.0\t10.25\ta b\r\n0.5\t~\tline  break\r\n1.0\t12\t\r\n";
  QTemporaryDir dir;
  const QString path = dir.filePath("notes.txt");
  ASSERT_EQ(mGrid.SaveToFile(path), 0);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), expected);
  // With no row selected, Copy gives the whole grid, the same text as the file.
  mGrid.SelectRow(0);
  QString copy = "Copy";
  mGrid.DoCommand(copy);
  EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

TEST_F(Spread, PopupOffersTheCommandsOfItsCode) {
  // The popup code picks the offered commands; for 76 the grid offers these four.
  mGrid.Let("PopupCode", Variant(int32_t(76)));
  EXPECT_EQ(mGrid.PopupCommands(), (QStringList{"Copy", "SelectAll", "Save", "ToGraph"}));
  mGrid.Let("EnablePopup", Variant(false));
  EXPECT_TRUE(mGrid.PopupCommands().isEmpty());
}
TEST_F(Spread, InsertedAndRemovedRowsAndColumnsTakeTheirMarksAlong) {
  // Marks IntS1's cell in row 3.
  mGrid.Model().SetCellMark(2, 3, true);
  // InsertColumn returns where the column went; IntS1 moves to 3, and its mark goes with it.
  EXPECT_EQ(mGrid.InsertColumn(1, Def("Name", 4, "Name", "", "")), 1);
  EXPECT_EQ(mGrid.ColIndex("ints1"), 3) << "identifiers match without regard to case";
  EXPECT_EQ(mGrid.ColIndex("Nothing"), -1);
  EXPECT_TRUE(mGrid.Model().CellMarked(3, 3));
  // A row inserted at 2 pushes old rows 2 and 3 down, the mark to row 4 and Time's 0.5 to row 3.
  EXPECT_EQ(mGrid.InsertRow(2), 2);
  EXPECT_EQ(mGrid.NrRows(), 4);
  EXPECT_TRUE(mGrid.Model().CellMarked(3, 4));
  EXPECT_EQ(mGrid.Cell(2, 2).ToDouble(), KVText::NoValue()) << "the new row is empty";
  EXPECT_DOUBLE_EQ(mGrid.Cell(2, 3).ToDouble(), 0.5);
  // Removing row 1 and column 1 moves the mark back one in each, to (2, 3).
  mGrid.RemoveRow(1);
  mGrid.RemoveColumn(1);
  EXPECT_EQ(mGrid.NrCols(), 2);
  EXPECT_TRUE(mGrid.Model().CellMarked(2, 3));
  EXPECT_EQ(mGrid.InsertColumn(0, Def("Last", 2, "Last", "", "")), 3) << "a place outside the grid appends";
  EXPECT_EQ(mGrid.InsertRow(99), 4);
  // Several rows at once, in the middle and at the end.
  EXPECT_EQ(mGrid.InsertRows(2, 3), 2);
  EXPECT_EQ(mGrid.NrRows(), 7);
  EXPECT_TRUE(mGrid.Model().CellMarked(2, 6));
  EXPECT_EQ(mGrid.Cell(2, 4).ToDouble(), KVText::NoValue());
  // 0 appends after the 7 rows, so the first new row is 8.
  EXPECT_EQ(mGrid.InsertRows(0, 2), 8);
  EXPECT_EQ(mGrid.NrRows(), 9);
  EXPECT_FALSE(mGrid.Model().CellMarked(2, 9));
  mGrid.Model().ClearCellMarks();
  EXPECT_FALSE(mGrid.Model().CellMarked(2, 3));
  EXPECT_EQ(ErrorOf([&] { mGrid.RemoveColumn(9); }), PlatformError::SubscriptOutOfRange);
}

TEST_F(Spread, LockedColumnsRefuseEditsPastesAndFillsButNotCode) {
  mGrid.SetColLocked(2, true);
  QSignalSpy changed(&mGrid, &KVSpread::CellChanged);
  // Index (0, 1) is IntS1's row 1, now locked.
  EXPECT_FALSE(mGrid.Model().setData(mGrid.Model().index(0, 1), QString("5"), Qt::EditRole));
  QApplication::clipboard()->setText("7\t8\r\n");
  // Pasting at row 2 of column 1 puts 7 into Time; the locked IntS1 refuses the 8.
  mGrid.View()->setCurrentIndex(mGrid.Model().index(1, 0));
  QString paste = "Paste";
  mGrid.DoCommand(paste);
  EXPECT_DOUBLE_EQ(mGrid.Cell(1, 2).ToDouble(), 7.0);
  EXPECT_EQ(mGrid.Cell(2, 2).ToDouble(), KVText::NoValue()) << "the locked column keeps its cell";
  ASSERT_EQ(changed.count(), 1) << "a paste notifies each cell it changed";
  EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
  // A write by code still reaches a locked column.
  mGrid.SetCell(2, 2, Variant(3.0));
  EXPECT_DOUBLE_EQ(mGrid.Cell(2, 2).ToDouble(), 3.0);
}

TEST_F(Spread, BooleanCheckColumnsToggleWithTheMouse) {
  auto flag = Def("Required", 1, "Required", "", "");
  // Entry kind 3 makes this flag column a check box, as the test's name says.
  flag->SetEntryKind(3);
  const int col = mGrid.AddColumn(flag, 900);
  QSignalSpy changed(&mGrid, &KVSpread::CellChanged);
  // AddColumn returns a 1-based column, so the model index needs col - 1.
  const QModelIndex at = mGrid.Model().index(0, col - 1);
  EXPECT_TRUE(mGrid.Model().flags(at) & Qt::ItemIsUserCheckable);
  EXPECT_EQ(mGrid.Model().data(at, Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_TRUE(mGrid.Model().setData(at, Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(mGrid.Cell(col, 1).ToBool());
  EXPECT_EQ(changed.count(), 1);
  // Locking takes away the check box and refuses toggles.
  mGrid.SetColLocked(col, true);
  EXPECT_FALSE(mGrid.Model().flags(at) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(mGrid.Model().setData(at, Qt::Unchecked, Qt::CheckStateRole));
}

// The range text for the column's definition, the value written and whether that cell should count
// as valid.
struct SpreadValidityCase {
  const char* Name;
  int Type;
  const char* Range;
  Variant Value;
  bool Valid;
};

TEST(SpreadValidity, CellsAreReadAgainstTheirColumnsRange) {
  // "*" requires a value and blanks do not count; ">0" excludes its bound; "[1;10]" includes both
  // ends; "{a;b}" matches without regard to case.
  const SpreadValidityCase cases[] = {
      {"required text given", 4, "*", Variant("S1"), true},
      {"required text empty", 4, "*", Variant(""), false},
      {"required text of blanks", 4, "*", Variant(" \t "), false},
      {"optional text empty", 4, "", Variant(""), true},
      {"required number missing", 2, "*", Variant(), false},
      {"number above its bound", 2, ">0", Variant(2.0), true},
      {"number at its bound", 2, ">0", Variant(0.0), false},
      {"missing number fits a bound", 2, ">0", Variant(), true},
      {"number in an interval", 2, "[1;10]", Variant(10.0), true},
      {"number past an interval", 2, "[1;10]", Variant(10.5), false},
      {"text of a list", 4, "{a;b}", Variant("B"), true},
      {"text outside a list", 4, "{a;b}", Variant("c"), false},
      {"a flag is always valid", 1, "*", Variant(false), true},
  };
  for (const SpreadValidityCase& c : cases) {
    // A fresh grid per case, so AllCellsValid judges this one cell alone.
    KVSpread grid;
    auto def = Def("C", c.Type, "C", "", "");
    def->SetRange(c.Range);
    grid.AddColumn(def, 0);
    grid.SetNrRows(1);
    grid.SetCell(1, 1, c.Value);
    EXPECT_EQ(grid.Model().CellValid(1, 1), c.Valid) << c.Name;
    EXPECT_EQ(grid.Model().AllCellsValid(), c.Valid) << c.Name;
  }
}

// An entry is taken as the user typed it, blanks around it dropped: a text
// column keeps the text, a number column reads it, "~" or nothing leaves
// the cell missing, and an entry below the last row makes the grid grow.
TEST(SpreadValidation, AnEnteredTextIsReadForItsColumn) {
  const struct {
    const char* Name;
    int Type;
    const char* Entry;
    int Row;
    bool Read;
    Variant Stored;
  } cases[] = {
      {"a text", 4, " S 1\t", 1, true, Variant("S 1")},
      {"a text that looks like a number", 4, "007", 1, true, Variant("007")},
      {"a text's missing marker", 4, " ~ ", 1, true, Variant()},
      {"a text below the last row", 4, "S9", 4, true, Variant("S9")},
      {"a number", 2, " 2.5 ", 1, true, Variant(2.5)},
      {"a number below the last row", 2, "3", 5, true, Variant(3.0)},
      {"no number", 2, "abc", 1, false, Variant()},
      {"nothing", 2, "  ", 1, true, Variant()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    KVSpread grid;
    grid.AddColumn(Def("C", c.Type, "C", "", ""), 0);
    grid.SetNrRows(2);
    KVSpreadModel& model = grid.Model();
    model.SetValidateCells(true);
    // Row 1 starts filled, so an entry there must replace what it held.
    grid.SetCell(1, 1, c.Type == 4 ? Variant("old") : Variant(1.0));
    // EnterCell returns whether the entry was read; an entry below the last row grows the grid to
    // reach it.
    EXPECT_EQ(model.EnterCell(1, c.Row, Variant(QString::fromLatin1(c.Entry))), c.Read);
    EXPECT_EQ(grid.NrRows(), std::max(2, c.Row));
    // An empty Stored means missing, which is an empty stored text in a text column and the marker
    // in a number column.
    if (c.Stored.IsEmpty())
      EXPECT_TRUE(c.Type == 4 ? model.CellStoredText(1, c.Row).isEmpty() : model.IsMissing(1, c.Row));
    else
      EXPECT_TRUE(model.Cell(1, c.Row) == c.Stored) << model.CellStoredText(1, c.Row).toStdString();
    // A refused entry is marked invalid and a read one is not.
    EXPECT_EQ(model.CellMarkedInvalid(1, c.Row), !c.Read);
  }
}

// A column written at once holds what SetCell would have written row by
// row, in a text column and in one that reads its texts as numbers: a
// refused entry is replaced, texts beyond the rows make no rows.
TEST(SpreadValidation, AColumnOfTextsWrittenAtOnceReadsAsWrittenCellByCell) {
  // Six texts for five rows: "spare" has no row and must add none.
  const std::vector<QString> texts{QStringLiteral("A1"), QStringLiteral("A1"), QString(), QStringLiteral(" 7 "),
                                   QStringLiteral("~"), QStringLiteral("spare")};
  for (const int type : {4, 2}) {
    SCOPED_TRACE(type);
    KVSpread atOnce;
    KVSpread byCell;
    // Both grids start alike, each with a refused entry in row 2.
    for (KVSpread* grid : {&atOnce, &byCell}) {
      grid->AddColumn(Def("C", type, "C", "", ""), 0);
      grid->SetNrRows(5);
      grid->Model().SetValidateCells(true);
      grid->SetCell(1, 1, Variant(QStringLiteral("A1")));
      // Refused in the number column.
      grid->Model().EnterCell(1, 2, Variant(QStringLiteral("abc")));
    }
    atOnce.Model().SetColumnTexts(1, texts);
    // texts[r - 1] goes to row r, so "spare" is never written.
    for (int r = 1; r <= 5; ++r) byCell.SetCell(1, r, Variant(texts[static_cast<size_t>(r) - 1]));
    EXPECT_EQ(atOnce.NrRows(), 5);
    for (int r = 1; r <= 5; ++r) {
      EXPECT_TRUE(atOnce.Cell(1, r) == byCell.Cell(1, r)) << r;
      EXPECT_EQ(atOnce.Model().CellMarkedInvalid(1, r), byCell.Model().CellMarkedInvalid(1, r)) << r;
    }
  }
}

TEST(SpreadValidation, ACellTheUserLeavesIsMarkedWhileItsEntryDoesNotFit) {
  KVSpread grid;
  auto dilution = Def("Dilution", 2, "Dilution", "", "0.00");
  dilution->SetRange(">0");
  grid.AddColumn(dilution, 0);
  grid.SetNrRows(3);
  KVSpreadModel& model = grid.Model();
  model.SetValidateCells(true);
  const auto enter = [&model](int pRow, const char* pText) {
    return model.setData(model.index(pRow - 1, 0), QString::fromLatin1(pText), Qt::EditRole);
  };
  const auto shown = [&model](int pRow) { return model.data(model.index(pRow - 1, 0), Qt::BackgroundRole); };

  // A value written by code stays unmarked although it breaks >0.
  grid.SetCell(1, 3, Variant(-1.0));
  EXPECT_FALSE(model.CellMarkedInvalid(1, 3)) << "the program's values are judged when the list is validated";
  // An entry that breaks the range is still taken, then marked.
  EXPECT_TRUE(enter(1, "-1"));
  EXPECT_TRUE(model.CellMarkedInvalid(1, 1)) << "-1 against >0";
  // The mark shows through the background role.
  EXPECT_TRUE(shown(1).isValid());
  EXPECT_TRUE(enter(1, "10"));
  EXPECT_FALSE(model.CellMarkedInvalid(1, 1));
  EXPECT_FALSE(shown(1).isValid());

  EXPECT_TRUE(enter(1, "abc"));
  EXPECT_TRUE(model.IsMissing(1, 1)) << "no stale value stays behind a refused entry";
  EXPECT_TRUE(model.CellMarkedInvalid(1, 1));
  EXPECT_FALSE(model.CellValid(1, 1)) << "taken as missing, it would pass the list's check";
  grid.SetCell(1, 1, Variant(2.0));
  EXPECT_TRUE(model.CellValid(1, 1)) << "a written value replaces the refused entry";
  EXPECT_FALSE(model.CellMarkedInvalid(1, 1));

  // "x" pasted into row 2 is refused as a number.
  QApplication::clipboard()->setText("x\r\n");
  grid.View()->setCurrentIndex(model.index(1, 0));
  QString paste = "Paste";
  grid.DoCommand(paste);
  EXPECT_TRUE(model.CellMarkedInvalid(1, 2)) << "a paste is an entry too";

  // The caller's own mark on the same cell goes with ClearCellMarks; the invalid mark stays.
  model.SetCellMark(1, 2, true);
  model.ClearCellMarks();
  EXPECT_FALSE(model.CellMarked(1, 2));
  EXPECT_TRUE(model.CellMarkedInvalid(1, 2)) << "the caller's marks are its own";
}

TEST_F(Spread, ColumnSelectionFollowsCaptionClicksAndColumnChanges) {
  mGrid.SetSelectionMode(KVSpread::Selection::Columns);
  mGrid.resize(400, 200);
  mGrid.show();
  // Header section 1 is grid column 2.
  Q_EMIT mGrid.View()->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(mGrid.SelectedColumn(), 2);
  mGrid.InsertColumn(1, Def("Name", 4, "Name", "", ""));
  EXPECT_EQ(mGrid.SelectedColumn(), 3) << "the selection stays on its column";
  // Removing the selected column leaves nothing selected, which reads as 0.
  mGrid.RemoveColumn(3);
  EXPECT_EQ(mGrid.SelectedColumn(), 0);
  // Selecting 0 after 1 clears the selection.
  mGrid.SelectColumn(1);
  mGrid.SelectColumn(0);
  EXPECT_EQ(mGrid.SelectedColumn(), 0);
  KVSpread empty;
  empty.SetSelectionMode(KVSpread::Selection::Columns);
  empty.AddColumn(Def("A", 4, "A", "", ""), 0);
  empty.SelectColumn(1);
  EXPECT_EQ(empty.SelectedColumn(), 1) << "a column of a grid without rows can be selected";
}

TEST_F(Spread, HiddenColumnsFollowTheirDefinitionAndPredefinedColumnsAreCopies) {
  // Hiding column 1 hides view column 0 and records the state in its definition.
  mGrid.SetColVisible(1, false);
  EXPECT_TRUE(mGrid.View()->isColumnHidden(0));
  EXPECT_FALSE(mGrid.ColDef(1)->Visible());
  auto hidden = Def("Hidden", 4, "Hidden", "", "");
  hidden->SetVisible(false);
  EXPECT_TRUE(mGrid.View()->isColumnHidden(mGrid.AddColumn(hidden, 0) - 1));
  // The predefined list keeps a copy, so the caption change after it does not reach the list.
  mGrid.AddPredefinedCol(hidden);
  hidden->SetCaption("Changed");
  ASSERT_EQ(mGrid.PredefinedCols()->Count(), 1);
  EXPECT_EQ(mGrid.PredefinedCols()->Item(1)->Caption(), "Hidden");
  mGrid.ClearPredefinedCols();
  EXPECT_EQ(mGrid.PredefinedCols()->Count(), 0);
}
}  // namespace
