/*
 * Checks UCResults, a grid of an experiment's results. AddResult gives each new result a name no
 * other result holds and appends one row. Selection by click or by SelectResult raises
 * ResultUnselected and ResultSelected, and removals and clears raise ResultCleared. Names and
 * comments typed into the grid go back into the result records. A CEventRecorder on the control
 * collects the events, and the helpers count grid rows and columns from 1, as the control does.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest/QTest>

#include "kvcontrols/C1Tab.h"
#include "kvbase/CRecord.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "platform/PlatformErrors.h"
#include "workbench/controls/UCResults.h"
#include "workbench/controls/testsupport/WbTestSupport.h"

namespace {

// A fresh record of the "CResults" type with the given name and comment, in the form AddResult
// receives it.
Variant::ObjectRef NewResult(const QString& pName, const QString& pComment = QString()) {
  Variant::ObjectRef result = CRecordTypes::Create("CResults");
  result->Let("Name", Variant(pName));
  result->Let("Comment", Variant(pComment));
  return result;
}

class ResultsTest : public ::testing::Test {
 protected:
  // Shown, so that mouse clicks reach the grid's viewport.
  ResultsTest() : mList(nullptr), mEvents(&mList) { mList.show(); }

  void AddNamed(const QStringList& pNames) {
    for (const QString& name : pNames) mList.AddResult(NewResult(name, "c " + name));
  }
  QStringList Rows() const {
    QStringList rows;
    // Each row as its caption, which is the row number, followed by the name in column 1, e.g.
    // "2:Result1".
    for (int row = 1; row <= mList.Grid()->NrRows(); ++row) {
      rows << mList.Grid()->Model().RowCaption(row) + ':' + mList.Grid()->Cell(1, row).ToString();
    }
    return rows;
  }
  // A click on a row, as the user makes it.
  void ClickRow(int pRow) {
    QTableView* view = mList.Grid()->View();
    // Grid rows count from 1, the view's model from 0.
    const QRect cell = view->visualRect(view->model()->index(pRow - 1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // A name or comment typed into the grid.
  void Type(int pCol, int pRow, const QString& pText) {
    QAbstractItemModel* model = mList.Grid()->View()->model();
    // Writing through the view's model with EditRole stands for a user's edit, so the control
    // reacts as it does to typing.
    model->setData(model->index(pRow - 1, pCol - 1), pText, Qt::EditRole);
  }

  UCResults mList;
  CEventRecorder mEvents;
};

TEST_F(ResultsTest, AddResultKeepsNamesUniqueAndTheSelection) {
  AddNamed({"Result", "Result", "Result", "result", "Result007", "Result007", "B20241213001", "B20241213001"});
  // Each repeat gets the next free number, and "result" differs in case and stays. "Result007" is
  // taken and gives "Result8", and the batch id past 32 bits counts on to 002.
  EXPECT_EQ(Rows(), (QStringList{"1:Result", "2:Result1", "3:Result2", "4:result", "5:Result007", "6:Result8",
                                 "7:B20241213001", "8:B20241213002"}));
  EXPECT_EQ(mList.ResultRef(8)->Get("Name").ToString(), "B20241213002") << "the result carries its new name";
  // AddResult selects nothing, and Selected 0 means no result is selected.
  EXPECT_EQ(mList.Selected(), 0);
  EXPECT_EQ(mList.SelResultRef(), nullptr);
  // AddResult returns the new row's index. The first empty name is free and stays empty; the
  // second is taken and becomes "1".
  EXPECT_EQ(mList.AddResult(NewResult("")), 9);
  EXPECT_EQ(mList.AddResult(NewResult("")), 10);
  EXPECT_EQ(mList.Grid()->Cell(1, 10).ToString(), "1");
  EXPECT_TRUE(mEvents.Take().isEmpty());
}

// A list of thousands of results: an added one takes one row, the list is
// not drawn again for it.
TEST_F(ResultsTest, AnAddedResultTakesOneRowWithoutDrawingTheListAgain) {
  AddNamed({"A", "B"});
  mList.SetSelected(2);
  // A modelReset would mean the whole list was drawn again, but adding must only insert a row.
  QSignalSpy reset(&mList.Grid()->Model(), &QAbstractItemModel::modelReset);
  AddNamed({"C"});
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(Rows(), (QStringList{"1:A", "2:B", "3:C"}));
  EXPECT_EQ(mList.Selected(), 2) << "the selection stays";
  EXPECT_TRUE(mList.Grid()->SelectedRows().isEmpty()) << "the grid marks no row, as after drawing the whole list";

  // An experiment out of step with the list (a result added elsewhere)
  // shows whole.
  mList.ExperimentRef()->Call("Add", Args{Variant(NewResult("Loaded"))});
  AddNamed({"D"});
  EXPECT_EQ(Rows(), (QStringList{"1:A", "2:B", "3:C", "4:Loaded", "5:D"}));
  EXPECT_TRUE(mEvents.Take().isEmpty());
}

// The names known from earlier adds give way to removals, edits and a
// cleared experiment.
TEST_F(ResultsTest, UnusedNamesFollowRemovalsAndEditedNames) {
  AddNamed({"X", "X", "X", "X"});
  // Trace: the adds give X, X1, X2 and X3, and removing X1 frees it, so the next X becomes X1.
  // Renaming row 1 to Y frees X, so the next two adds become X and X4. Renaming X2 to Z frees X2
  // for the last add.
  mList.RemoveResult(2);
  AddNamed({"X"});
  EXPECT_EQ(Rows(), (QStringList{"1:X", "2:X2", "3:X3", "4:X1"}));
  Type(1, 1, "Y");
  AddNamed({"X", "X"});
  Type(1, 2, "Z");
  AddNamed({"X"});
  EXPECT_EQ(Rows(), (QStringList{"1:Y", "2:Z", "3:X3", "4:X1", "5:X", "6:X4", "7:X2"}));
  // Clearing empties the list and forgets the taken names, so X is free again.
  mList.ClearExperiment();
  AddNamed({"X"});
  EXPECT_EQ(Rows(), QStringList{"1:X"});
}

TEST_F(ResultsTest, SelectionEventsNameTheResultBeingLeftFirst) {
  AddNamed({"A", "B", "C"});
  QStringList selectedDuringEvents;
  mEvents.React = [&](const QString& pName, Args&) {
    // Records what Selected() reads while each event is handled.
    selectedDuringEvents << QStringLiteral("%1:%2").arg(pName).arg(mList.Selected());
  };
  ClickRow(2);
  EXPECT_EQ(mEvents.Take(), QStringList{"ResultSelected(2)"}) << "nothing was selected before";
  ClickRow(3);
  // During ResultUnselected the old index is still selected; by ResultSelected the new one already
  // is.
  EXPECT_EQ(mEvents.Take(), (QStringList{"ResultUnselected(2)", "ResultSelected(3)"}));
  EXPECT_EQ(selectedDuringEvents, (QStringList{"ResultSelected:2", "ResultUnselected:2", "ResultSelected:3"}));
  EXPECT_EQ(mList.SelResultRef()->Get("Name").ToString(), "C");

  // SelectResult on the current index still raises both events, and SelectResult(0) deselects with
  // ResultSelected(0).
  mList.SelectResult(3);
  EXPECT_EQ(mEvents.Take(), (QStringList{"ResultUnselected(3)", "ResultSelected(3)"})) << "the same index again";
  mList.SelectResult(0);
  EXPECT_EQ(mEvents.Take(), (QStringList{"ResultUnselected(3)", "ResultSelected(0)"}));

  // Writing Selected is silent, and a row the grid lacks changes nothing.
  mList.SetSelected(1);
  EXPECT_EQ(mList.Selected(), 1);
  EXPECT_EQ(mList.Grid()->SelectedRows(), QList<int>{1});
  // 4 is past the last row and -1 is negative; both leave the selection at 1.
  for (int value : {4, -1}) {
    mList.SetSelected(value);
    EXPECT_EQ(mList.Selected(), 1) << value;
  }
  EXPECT_TRUE(mEvents.Take().isEmpty());
}

TEST_F(ResultsTest, RemoveResultRenumbersAndRaisesOnlyResultCleared) {
  AddNamed({"A", "B", "C"});
  mList.SelectResult(2);
  mEvents.Take();
  // Index 0 and negative indices remove nothing, return 0 and raise nothing.
  for (int index : {0, -3}) {
    EXPECT_EQ(mList.RemoveResult(index), 0);
    EXPECT_EQ(Rows().size(), 3);
  }
  EXPECT_TRUE(mEvents.Take().isEmpty());

  // Removing row 1 moves B and C up and clears the selection instead of moving it from 2 to 1.
  // ResultCleared is the only event.
  EXPECT_EQ(mList.RemoveResult(1), 0);
  EXPECT_EQ(Rows(), (QStringList{"1:B", "2:C"}));
  EXPECT_EQ(mList.Selected(), 0);
  EXPECT_TRUE(mList.Grid()->SelectedRows().isEmpty());
  EXPECT_EQ(mEvents.Take(), QStringList{"ResultCleared()"});

  mList.ClearExperiment();
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_EQ(mEvents.Take(), QStringList{"ResultCleared()"});
}

TEST_F(ResultsTest, EditedNamesGoBackIntoTheResults) {
  AddNamed({"A", "B"});
  mList.SelectResult(2);
  mEvents.Take();

  // The name goes into the result and into its first AcqData record.
  Type(1, 1, "B");  // typed names are not made unique
  EXPECT_EQ(mList.ResultRef(1)->Get("Name").ToString(), "B");
  EXPECT_EQ(mList.ResultRef(1)->Get("AcqData", Args{Variant(int32_t(1))}).ToObject()->Get("Name").ToString(), "B");
  EXPECT_TRUE(mEvents.Take().isEmpty()) << "another result's name";

  // Renaming the selected result raises ResultSelected for it again.
  Type(1, 2, "Renamed");
  EXPECT_EQ(mEvents.Take(), QStringList{"ResultSelected(2)"}) << "the selected result is loaded again";
  EXPECT_EQ(mList.ResultRef(2)->Get("AcqData", Args{Variant(int32_t(1))}).ToObject()->Get("Name").ToString(),
            "Renamed");

  // Column 2 holds the comment, and editing it raises nothing.
  Type(2, 2, "new comment");
  EXPECT_EQ(mList.ResultRef(2)->Get("Comment").ToString(), "new comment");
  EXPECT_TRUE(mEvents.Take().isEmpty());
}

TEST_F(ResultsTest, UpdateResultsAndDisplayTableKeepGridAndRecordsInStep) {
  AddNamed({"A"});
  // SetCell changes only the grid; UpdateResults copies the grid's values into the records.
  mList.Grid()->SetCell(2, 1, Variant("from the grid"));
  mList.UpdateResults();
  EXPECT_EQ(mList.ResultRef(1)->Get("Comment").ToString(), "from the grid");

  // An experiment filled elsewhere (a loaded file) shows after DisplayTable.
  mList.ExperimentRef()->Call("Add", Args{Variant(NewResult("Loaded"))});
  // DisplayTable draws the grid again from the experiment, which picks up the result added
  // directly.
  mList.DisplayTable();
  EXPECT_EQ(Rows(), (QStringList{"1:A", "2:Loaded"}));
}

TEST_F(ResultsTest, CaptionsLockAndHostCalls) {
  mList.SetCaption("Experiment Data");
  EXPECT_EQ(mList.CaptionTab()->Caption(), "Experiment Data");
  mList.Let("ColCaption", Variant("Bezeichnung"), Args{Variant(int32_t(1))});
  EXPECT_EQ(mList.ColCaption(1), "Bezeichnung");
  // Column 3 is out of range and throws.
  EXPECT_THROW(mList.ColCaption(3), KvError);
  // Setting TabLocked disables the grid.
  mList.Let("TabLocked", Variant(true));
  EXPECT_FALSE(mList.Grid()->isEnabled());
  const Variant index = mList.Call("AddResult", Args{Variant(NewResult("X"))});
  EXPECT_EQ(index.ToLong(), 1);
  // No result is selected after AddResult, so SelResultRef gives a null object.
  EXPECT_TRUE(mList.Get("SelResultRef").ToObject() == nullptr);
  // X is taken by the result just added, so the next free name is X1.
  EXPECT_EQ(mList.Call("GetUnusedName", Args{Variant("X")}).ToString(), "X1");
  EXPECT_NO_THROW(mList.ReleaseExtender());
}

}  // namespace
