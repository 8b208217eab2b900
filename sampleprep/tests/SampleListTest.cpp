/*
 * Exercises UCSampleList, the widget that holds a batch table, a standards table and a samples
 * table, by calling it the way a host page would and checking what its grids, codes and result
 * objects hold afterwards. Each test gets a fresh fixture list at a fixed size that records the
 * codes the list reports through its SpreadSelected event. The fixture's helpers set a calibration
 * mode, fill sample rows, and insert method columns. A method column is followed by a Table/Copy
 * command on the active table, because the list finds its special column indexes again only when
 * such a command runs. The tests then cover modes and popup codes, row lookups and positions,
 * method and result round trips, validation, list import and export, column commands and the
 * separator drag.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTableView>

#include "SamplePrepTestSupport.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"
#include "sampleprep/DlgSetupCol.h"
#include "sampleprep/SamplePrepFct.h"
#include "sampleprep/UCSampleList.h"

namespace {
// A list in the given calibration mode with the user's right to edit, its
// SpreadSelected codes collected.
class SampleList : public ::testing::Test {
 protected:
  // Runs before every test body. The fixed size gives the layout known heights and tops, which the
  // place checks further down compare against.
  void SetUp() override {
    // The host clears what the last failure was about before each action.
    CErrorService::SetContext(QString());
    mList.resize(600, 500);
    // Only SpreadSelected events are kept. Their first argument is the code, appended in arrival
    // order so a test can compare the whole sequence at once.
    mList.SetEventSink([this](const QString& pName, Args& pArgs) {
      if (pName == QStringLiteral("SpreadSelected")) mCodes << pArgs.at(0).ToLong();
    });
  }
  // The mode is set first and the method cleared after it, so the list starts empty in that mode,
  // as ClearMethod leaves it.
  void Mode(int32_t pMode) {
    mList.SetCalibMode(pMode);
    mList.ClearMethod();
  }
  // Sample rows of (id, position, required, measured).
  void Samples(const QList<std::tuple<QString, QString, bool, bool>>& pRows) {
    // Grid rows count from 1, so r is incremented before its first use and the first tuple lands
    // on row 1. The row count is set before any SetCell, so every written row exists. Rows beyond
    // the given list are dropped by SetNrRows.
    KVSpread& grid = *mList.SampleGrid();
    // These indexes follow inserted columns only after a Table/Copy command re-indexes them. A
    // test that inserts a column without one must use ColIndex instead.
    const auto& cols = mList.SampleCols();
    grid.SetNrRows(static_cast<int>(pRows.size()));
    int r = 0;
    for (const auto& [id, pos, required, measured] : pRows) {
      ++r;
      grid.SetCell(cols.ID, r, Variant(id));
      grid.SetCell(cols.Pos, r, Variant(pos));
      grid.SetCell(cols.Required, r, Variant(required));
      grid.SetCell(cols.Measured, r, Variant(measured));
    }
  }
  // A method column where the list keeps one (before the required flag of
  // the samples, before the excluded flag of the standards), the special
  // columns then found again as a table command does.
  void AddMethodColumn(int32_t pTable, const CParamDefRef& pDef) {
    // Standards take the new column just before Excluded, and samples just before Required, so the
    // inserted column pushes that special column one place to the right.
    const int pos = pTable == UCSampleList::TableStd ? mList.StdCols().Excluded : mList.SampleCols().Required;
    mList.Grid(pTable)->InsertColumn(pos, pDef);
    // Copy does nothing while no table is active, so the table is selected first. Otherwise the
    // stale special-column indexes would stay.
    mList.SelectTable(pTable);
    mList.HandleMenuCommand(QStringLiteral("Table"), QStringLiteral("Copy"));
  }
  // A samples column of dilutions, which are above 0.
  static CParamDefRef Dilution() {
    auto dilution = SpDef("Dilution", 2, "Dilution");
    // With the range ">0", both 0 and negative dilutions fail. The validation and import tests
    // rely on "-1" being rejected.
    dilution->SetRange(QStringLiteral(">0"));
    return dilution;
  }
  // Reads rows 1 through NrSamples, so an empty table gives an empty list.
  QStringList SampleIDs() const {
    QStringList ids;
    for (int32_t r = 1; r <= mList.NrSamples(); ++r) ids << mList.SampleID(r);
    return ids;
  }
  // CParamSet counts from 1, so the loop runs 1 through Count inclusive.
  QStringList Values(const CParamSet& pInfo) const {
    QStringList values;
    for (int32_t i = 1; i <= pInfo.Count(); ++i) values << pInfo.Value(i).ToString();
    return values;
  }

  UCSampleList mList;
  // Every reported code in order. Tests that check a sequence clear it first, because SetUp and
  // Mode may already have reported codes.
  QList<int32_t> mCodes;
};

// ---------------------------------------------------------------------------
// Tables, modes and menu codes
// ---------------------------------------------------------------------------

TEST_F(SampleList, CalibrationModesShapeTheStandardsTable) {
  // Four rows are set before blank mode so the check shows that the mode reduces the standards to
  // its single Blank row, with expected concentration 0.
  mList.StdGrid()->SetNrRows(4);
  mList.SetCalibMode(UCSampleList::CalibBlank);
  ASSERT_EQ(mList.NrStds(), 1);
  EXPECT_EQ(mList.StdID(1), "Blank");
  EXPECT_DOUBLE_EQ(mList.StdGrid()->Cell(mList.StdCols().Expected, 1).ToDouble(), 0.0);
  // In blank mode the identifier and expected columns are locked, so the user cannot rename the
  // Blank row or change its concentration.
  EXPECT_TRUE(mList.StdGrid()->Model().ColLocked(mList.StdCols().ID));
  EXPECT_TRUE(mList.StdGrid()->Model().ColLocked(mList.StdCols().Expected));
  EXPECT_EQ(mList.Places().Height(mList.StdGrid()), 550);

  // References mode empties the standards table and unlocks the identifier, so the user enters the
  // standards themselves.
  mList.SetCalibMode(UCSampleList::CalibReferences);
  EXPECT_EQ(mList.NrStds(), 0);
  EXPECT_FALSE(mList.StdGrid()->Model().ColLocked(mList.StdCols().ID));
  EXPECT_TRUE(mList.StdGrid()->Model().ColVisible(mList.StdCols().Expected));
  EXPECT_FALSE(mList.StdGrid()->isHidden());
  EXPECT_FALSE(mList.Separator()->isHidden());

  // Without calibration the standards grid, its info label and the separator are hidden. The
  // samples grid then sits at a fixed offset below the batch table.
  mList.SetCalibMode(UCSampleList::CalibNone);
  EXPECT_TRUE(mList.StdGrid()->isHidden());
  EXPECT_TRUE(mList.findChild<QLabel*>(QStringLiteral("LblStdInfo"))->isHidden());
  EXPECT_TRUE(mList.Separator()->isHidden());
  EXPECT_EQ(mList.Places().Top(mList.SampleGrid()), 600 + 90) << "the samples follow the batch";
}

// Each case applies the right, then the mode, then the lock, and reads the popup code of all three
// grids. The list is reused across cases, so every case sets all three inputs. Blank mode gives
// the standards grid the batch grid's code, while the samples grid keeps the editing code.
TEST_F(SampleList, MenuCodesFollowTheLockTheRightAndTheBlankMode) {
  struct Case {
    const char* Meaning;
    bool Locked;
    bool Right;
    int32_t Mode;
    int32_t Batch, Std, Sample;
  } cases[] = {
      {"editing", false, true, UCSampleList::CalibReferences, 216, 248, 248},
      {"locked page: no paste, which adds rows", true, true, UCSampleList::CalibReferences, 8, 40, 40},
      {"without the right", false, false, UCSampleList::CalibReferences, 24, 56, 56},
      {"blank mode never fills down", false, true, UCSampleList::CalibBlank, 216, 216, 248},
      {"blank mode, locked", true, true, UCSampleList::CalibBlank, 8, 8, 40},
  };
  for (const Case& c : cases) {
    mList.SetupRights(c.Right);
    mList.SetCalibMode(c.Mode);
    mList.Display(c.Locked);
    // The Meaning text tags each failure, so a mismatch names the case that produced it.
    EXPECT_EQ(mList.BatchGrid()->PopupCode(), c.Batch) << c.Meaning;
    EXPECT_EQ(mList.StdGrid()->PopupCode(), c.Std) << c.Meaning;
    EXPECT_EQ(mList.SampleGrid()->PopupCode(), c.Sample) << c.Meaning;
  }
}

// Five calls produce four recorded codes here. The sequence must end in 0 once no table is active.
TEST_F(SampleList, TheActiveTableReportsItsCode) {
  Mode(UCSampleList::CalibReferences);
  mCodes.clear();
  mList.SelectTable(UCSampleList::TableSample);
  mList.StdGrid()->SelectColumn(2);
  mList.SelectTable(UCSampleList::TableBatch);
  mList.Display(true);
  mList.SelectTable(UCSampleList::TableNone);
  EXPECT_EQ(mCodes, (QList<int32_t>{248, 216, 8, 0}));
  // Switching the active table clears the standards grid's selected column. Column commands then
  // never act on a table the user has left.
  EXPECT_EQ(mList.StdGrid()->SelectedColumn(), 0) << "a table that is not active forgets its column";
}

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------

TEST_F(SampleList, NextItemsSkipMeasuredRows) {
  Mode(UCSampleList::CalibReferences);
  // With no rows at all, both lookups return -1.
  EXPECT_EQ(mList.NextStd(), -1);
  EXPECT_EQ(mList.NextSample(), -1);
  // A is measured and B is not, so the next sample is row 2. Once row 2 is marked measured, no row
  // is left and the result is -1. UsedSampleIDs still lists both rows, measured or not.
  Samples({{"A", "1", true, true}, {"B", "2", false, false}});
  EXPECT_EQ(mList.NextSample(), 2);
  mList.SetSampleMeasured(2, true);
  EXPECT_EQ(mList.NextSample(), -1);
  EXPECT_EQ(mList.UsedSampleIDs()->ToStringList(), (QStringList{"A", "B"}));
}

TEST_F(SampleList, InformationBeyondTheListContinuesTheLastRow) {
  Mode(UCSampleList::CalibReferences);
  // Three method columns are added, so sample information holds position, identifier, then
  // Dilution, Spiked and Note: five values in all.
  for (const CParamDefRef& column : {Dilution(), SpDef("Spiked", 1, "Spiked"), SpDef("Note", 4, "Note")})
    AddMethodColumn(UCSampleList::TableSample, column);
  // Information for a row past an empty table is built as AddSample would build the row: position
  // "1", identifier "Sample 1", and each column's default.
  const auto empty = mList.SampleInfo(1);
  ASSERT_EQ(empty->Count(), 5);
  EXPECT_EQ(empty->Value(1).ToString(), "1") << "an empty table: the position AddSample gives";
  EXPECT_EQ(empty->Value(2).ToString(), "Sample 1");
  EXPECT_EQ(empty->Value(3).ToDouble(), CConvert::NoValue(2)) << "a number column's default";
  EXPECT_FALSE(empty->Value(4).ToBool());
  EXPECT_EQ(empty->Value(5).ToString(), "");

  // With rows S10, S11 and S12, row 4's information counts the identifier's trailing number on to
  // S13. Every other column copies row 3 unchanged: dilution stays 10 rather than becoming 11,
  // Spiked stays a Boolean true, and the note stays "Batch 3".
  Samples({{"S10", "1", false, false}, {"S11", "2", false, false}, {"S12", "3", true, false}});
  mList.SampleGrid()->SetCell(mList.SampleGrid()->ColIndex("Dilution"), 3, Variant(10.0));
  mList.SampleGrid()->SetCell(mList.SampleGrid()->ColIndex("Spiked"), 3, Variant(true));
  mList.SampleGrid()->SetCell(mList.SampleGrid()->ColIndex("Note"), 3, Variant("Batch 3"));
  const auto next = mList.SampleInfo(4);
  EXPECT_EQ(next->Value(1).ToString(), "4");
  EXPECT_EQ(next->Value(2).ToString(), "S13") << "only the identifier counts on";
  EXPECT_EQ(next->Value(3).ToDouble(), 10.0) << "not 11";
  EXPECT_EQ(next->Value(4).GetKind(), Variant::Kind::Boolean);
  EXPECT_TRUE(next->Value(4).ToBool()) << "not \"True 1\"";
  EXPECT_EQ(next->Value(5).ToString(), "Batch 3") << "not Batch 4";
  EXPECT_FALSE(mList.SampleInfo(4)->Def(1)->LockInfo());
  // Row 3 is required, so its position is locked in its information. The row-4 information past
  // the list is not locked.
  EXPECT_TRUE(mList.SampleInfo(3)->Def(1)->LockInfo()) << "a required row keeps its position";
  // An identifier without a trailing number, such as "Blank", gets " 1" appended for the next row.
  mList.SampleGrid()->SetCell(mList.SampleCols().ID, 3, Variant("Blank"));
  EXPECT_EQ(mList.SampleInfo(4)->Value(2).ToString(), "Blank 1");
  // AddSample then creates row 4 with the same position the information announced, "4".
  mList.AddSample();
  EXPECT_EQ(mList.SamplePosID(4), next->Value(1).ToString()) << "the information names the row AddSample makes";

  // With three standard rows, StdInfo(5) still builds information: position, identifier "Std5" and
  // a missing expected concentration. StdID(5) is empty because that row does not exist.
  mList.StdGrid()->SetNrRows(3);
  const auto std5 = mList.StdInfo(5);
  ASSERT_EQ(std5->Count(), 3);
  EXPECT_EQ(std5->Value(2).ToString(), "Std5");
  EXPECT_EQ(std5->Value(3).ToDouble(), CConvert::NoValue(2));
  EXPECT_EQ(mList.StdID(5), "");
}

TEST_F(SampleList, AStandardsMethodColumnsReachTheResultAndItsEditsThere) {
  Mode(UCSampleList::CalibReferences);
  // A standards column is inserted before Excluded and re-indexed, so it reaches StdInfo after the
  // three fixed values.
  AddMethodColumn(UCSampleList::TableStd, SpDef("Lot", 4, "Lot"));
  mList.StdGrid()->SetNrRows(2);
  const int lot = mList.StdGrid()->ColIndex("Lot");
  for (int r = 1; r <= 2; ++r) mList.StdGrid()->SetCell(mList.StdCols().ID, r, Variant(QStringLiteral("Std%1").arg(r)));
  mList.StdGrid()->SetCell(lot, 1, Variant("L-17"));
  const auto info = mList.StdInfo(1);
  ASSERT_EQ(info->IndexOf("Lot"), 4) << "after position, identifier and concentration";
  EXPECT_EQ(info->ValueOf("Lot").ToString(), "L-17");
  // A standard past the list has no lot value, so the column default is empty.
  EXPECT_EQ(mList.StdInfo(3)->ValueOf("Lot").ToString(), "") << "a standard beyond the list: no lot";

  // The run stores a standard as the list informs it. The second one was
  // measured by an earlier version, whose information had no lot: the
  // user types it in the result view.
  CMethAcquis method;
  // The method is taken from the list, and the result is set up from it, so the result's standards
  // table has a Lot column.
  mList.UpdateMethod(method);
  auto data = std::make_shared<CAcqData>();
  data->SetMethod(method);
  data->SetupFromMethod();
  data->SetMeasured(CAcqData::ResStandard, data->AddStd(*mList.StdInfo(1)), true);
  CParamSet withoutLot;
  // This standard's information carries only an identifier, so its Lot cell in the result starts
  // empty.
  withoutLot.Add(SpDef("SampleID", 4, "Standard ID"), Variant("Std2"));
  data->SetMeasured(CAcqData::ResStandard, data->AddStd(withoutLot), true);
  EXPECT_EQ(data->StdTable()->Value(data->StdTable()->IndexOf("Lot"), 1).ToString(), "L-17");
  ASSERT_EQ(mList.DisplayResult(*data), 0);
  // changed starts true, so a false afterwards proves UpdateResult writes the flag itself rather
  // than leaving it as it was.
  bool changed = true;
  mList.UpdateResult(data.get(), changed);
  EXPECT_FALSE(changed);
  // Typing a lot where the result has none makes UpdateResult report a change and write "L-18"
  // into row 2 of the result.
  mList.StdGrid()->SetCell(lot, 2, Variant("L-18"));
  mList.UpdateResult(data.get(), changed);
  EXPECT_TRUE(changed) << "a value where the result has none is a change";
  EXPECT_EQ(data->StdTable()->Value(data->StdTable()->IndexOf("Lot"), 2).ToString(), "L-18");
}

TEST_F(SampleList, PositionsFromTheSamplerNeverAddRows) {
  Mode(UCSampleList::CalibReferences);
  Samples({{"A", "A1", false, false}, {"B", "A2", false, false}});
  // The sampler names four positions for two rows. Only the existing rows take positions, in
  // order, and B3 and B4 are dropped. The same rule holds for the single standard row.
  mList.UpdateSamplePositions(CStringList(QStringList{"B1", "B2", "B3", "B4"}));
  EXPECT_EQ(mList.NrSamples(), 2);
  EXPECT_EQ(mList.SamplePosID(2), "B2");
  mList.StdGrid()->SetNrRows(1);
  mList.UpdateStdPositions(CStringList(QStringList{"C1", "C2"}));
  EXPECT_EQ(mList.NrStds(), 1);
  EXPECT_EQ(mList.StdPosID(1), "C1");
}

// The positions handed back by an update are those a read of the rows
// gives: a text that reads as the missing marker reads as none, and rows
// the sampler named no position for keep theirs.
TEST_F(SampleList, PositionsHandedBackByAnUpdateReadAsTheRows) {
  Mode(UCSampleList::CalibReferences);
  // Four rows, but the update names only three positions. Row 4 keeps A4, and "-1e30" is read back
  // as an empty position.
  Samples({{"A", "A1", false, false}, {"B", "A2", false, false}, {"C", "A3", false, false}, {"D", "A4", false, false}});
  CStringList held;
  // The held list is compared with what GetSamplePositions reads, so both must show the same
  // texts. "b1" keeps its lowercase and "B-3" its dash.
  mList.UpdateSamplePositions(CStringList(QStringList{"b1", "-1e30", "B-3"}), &held);
  CStringList read;
  CBoolList measured;
  mList.GetSamplePositions(read, measured);
  EXPECT_EQ(held.Items(), read.Items());
  EXPECT_EQ(held.Items(), (std::vector<QString>{"b1", "", "B-3", "A4"}));
}

TEST_F(SampleList, WritingInformationAppendsOnlyStandards) {
  Mode(UCSampleList::CalibReferences);
  // SetStdInfo on row 4 of a three-row table appends the row, so NrStds becomes 4. The Unknown
  // parameter matches no column and is dropped.
  mList.StdGrid()->SetNrRows(3);
  CParamSet info;
  info.Add(SpDef("SampleID", 4, "Standard ID"), Variant("Std4"));
  info.Add(SpDef("Unknown", 4, "Unknown"), Variant("ignored"));
  mList.SetStdInfo(4, info);
  EXPECT_EQ(mList.NrStds(), 4);
  EXPECT_EQ(mList.StdID(4), "Std4");
  Samples({{"A", "1", false, false}});
  // For samples, setting information does not append, so AddSample creates row 2 first.
  // SetSampleInfo then writes only the identifier, and AddSample's position "2" stays.
  EXPECT_EQ(mList.AddSample(), 2);
  mList.SetSampleInfo(2, info);
  EXPECT_EQ(mList.SampleID(2), "Std4");
  EXPECT_EQ(mList.SamplePosID(2), "2");
  // Even on an emptied table, AddSample numbers the new row's position 1.
  mList.SampleGrid()->SetNrRows(0);
  EXPECT_EQ(mList.AddSample(), 1);
  EXPECT_EQ(mList.SamplePosID(1), "1");
}

TEST_F(SampleList, DefaultBatchNamesCountResults) {
  // Cell (1,1) is the batch name that BatchName reads. Only "Result" with or without a trailing
  // number is counted on: "Result9" becomes "Result10", and empty or "Results" becomes "Result1".
  // The comparison keeps case, so "result2" and any other name stay as they are.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Result1"},        {"Result", "Result1"}, {"Result9", "Result10"},
      {"Results", "Result1"}, {"result2", "result2"}, {"Batch A", "Batch A"},
  };
  for (const auto& [before, after] : cases) {
    mList.BatchGrid()->SetCell(1, 1, Variant(QString::fromUtf8(before)));
    mList.SetDefaultBatchName();
    EXPECT_EQ(mList.BatchName(), QString::fromUtf8(after)) << before;
  }
}

TEST_F(SampleList, RemovingARunKeepsTheMethodsRows) {
  Mode(UCSampleList::CalibReferences);
  mList.StdGrid()->SetNrRows(2);
  mList.SetStdMeasured(1, true);
  // A and C are required, and B is not. RemoveSamples drops B, even though B is measured, and
  // clears the measured flags of the kept samples and of standard 1.
  Samples({{"A", "1", true, true}, {"B", "2", false, true}, {"C", "3", true, false}});
  mList.RemoveSamples();
  EXPECT_EQ(SampleIDs(), (QStringList{"A", "C"}));
  EXPECT_FALSE(mList.SampleMeasured(1));
  EXPECT_FALSE(mList.StdMeasured(1));
  // Kept required rows are marked in the identifier column. Row 2 is C after B's removal.
  EXPECT_TRUE(mList.SampleGrid()->Model().CellMarked(mList.SampleCols().ID, 2)) << "required rows carry the mark";
}

TEST_F(SampleList, NewSamplePositionsGoAfterTheMeasuredOnes) {
  Mode(UCSampleList::CalibReferences);
  // A and B are measured and stay at the top. C is unmeasured and at A3, which the new list does
  // not name, so C is removed. "a2" matches A2 without regard to case, so no row is added for it.
  // B1 becomes a new row 3 with an empty identifier.
  Samples({{"A", "A1", false, true}, {"B", "A2", false, true}, {"C", "A3", false, false}});
  CStringList positions(QStringList{"B1", "a2", "A1"});
  mList.SetSamplePositions(positions);
  EXPECT_EQ(SampleIDs(), (QStringList{"A", "B", ""})) << "A3 is gone; a position matches without regard to case";
  EXPECT_EQ(mList.SamplePosID(3), "B1");

  mList.StdGrid()->SetNrRows(2);
  mList.StdGrid()->SetCell(mList.StdCols().Pos, 1, Variant("1"));
  mList.StdGrid()->SetCell(mList.StdCols().Pos, 2, Variant("2"));
  // Neither standard is measured. Position "1" is not named, so its row goes. "5" has no named
  // position before it, so it is placed ahead of the kept row "2".
  CStringList stds(QStringList{"5", "2"});
  mList.SetStdPositions(stds);
  ASSERT_EQ(mList.NrStds(), 2);
  EXPECT_EQ(mList.StdPosID(1), "5") << "a new standard goes before the first kept one";
  EXPECT_EQ(mList.StdPosID(2), "2");
}

// Each new position goes after the row of the position before it, and that
// place only moves down (never above a measured row), so a position found
// above it leaves it; standards and samples alike. Rows placed before make
// later ones move, and a position asked twice (in any case) has one row.
TEST_F(SampleList, NewPositionsGoAfterTheRowOfThePositionBefore) {
  Mode(UCSampleList::CalibReferences);
  // Only A1 is measured, so the place starts after it and N1 follows A1. a3 lies below the place,
  // so the place moves to A3 and N2 follows it. A2 lies above, so the place stays and N3 follows
  // N2. A5 moves the place down, and N4 follows A5. n2 is already there, and A1 and A4 lie above,
  // so nothing more moves.
  Samples({{"A1", "A1", false, true}, {"A2", "A2", false, false}, {"A3", "A3", false, false},
           {"A4", "A4", false, false}, {"A5", "A5", false, false}});
  mList.SetSamplePositions(CStringList(QStringList{"N1", "a3", "N2", "A2", "N3", "A5", "N4", "n2", "A1", "A4"}));
  QStringList samples;
  for (int32_t r = 1; r <= mList.NrSamples(); ++r) samples << mList.SamplePosID(r);
  EXPECT_EQ(samples, (QStringList{"A1", "N1", "A2", "A3", "N2", "N3", "A4", "A5", "N4"}));

  KVSpread& std = *mList.StdGrid();
  // No standard is measured, so the place starts at the top. "3" moves it to row 3, and N1, N2 and
  // N3 follow in turn, since the "1" that comes between lies above the place. "4" moves it down
  // and N4 follows. "2" lies above, so the result is 1, 2, 3, N1, N2, N3, 4, N4.
  std.SetNrRows(4);
  for (int32_t r = 1; r <= 4; ++r) std.SetCell(mList.StdCols().Pos, r, Variant(QString::number(r)));
  mList.SetStdPositions(CStringList(QStringList{"3", "N1", "1", "N2", "N3", "4", "N4", "2"}));
  QStringList stds;
  for (int32_t r = 1; r <= mList.NrStds(); ++r) stds << mList.StdPosID(r);
  EXPECT_EQ(stds, (QStringList{"1", "2", "3", "N1", "N2", "N3", "4", "N4"}));

  // An empty list takes the positions in their order, each once.
  mList.SampleGrid()->SetNrRows(0);
  // With no rows, each distinct position becomes a row in list order. The repeated "b2" and "B1"
  // add nothing, and the new rows have empty identifiers.
  mList.SetSamplePositions(CStringList(QStringList{"B2", "b2", "B1", "B3", "B1"}));
  samples.clear();
  for (int32_t r = 1; r <= mList.NrSamples(); ++r) samples << mList.SamplePosID(r);
  EXPECT_EQ(samples, (QStringList{"B2", "B1", "B3"}));
  EXPECT_EQ(SampleIDs(), (QStringList{"", "", ""}));
}

// ---------------------------------------------------------------------------
// Method and result
// ---------------------------------------------------------------------------

TEST_F(SampleList, AMethodKeepsOnlyTheRequiredSamplesAndTheValuesItMay) {
  Mode(UCSampleList::CalibReferences);
  auto note = SpDef("Note", 4, "Note");
  // The save mode is given in two letter cases. Both Note and Volume values are left out of the
  // method, so the comparison ignores case.
  note->SetSaveMode(QStringLiteral("DontSave"));
  auto volume = SpDef("Volume", 2, "Volume");
  volume->SetSaveMode(QStringLiteral("dontsave"));
  // The special columns are not re-indexed yet, so Note goes in at the old Required index and
  // Volume right after it. They become columns 4 and 5.
  mList.SampleGrid()->InsertColumn(mList.SampleCols().Required, note);
  mList.SampleGrid()->InsertColumn(mList.SampleCols().Required + 1, volume);
  mList.HandleMenuCommand(QStringLiteral("Table"), QStringLiteral("Copy"));  // no table active: nothing
  mList.SelectTable(UCSampleList::TableSample);
  mList.HandleMenuCommand(QStringLiteral("Table"), QStringLiteral("Copy"));  // re-indexes the special columns
  // Only A is required, so the method's sample table holds one row.
  Samples({{"A", "1", true, false}, {"B", "2", false, false}});
  mList.SampleGrid()->SetCell(4, 1, Variant("keep out"));
  mList.SampleGrid()->SetCell(5, 1, Variant(3.5));
  CMethAcquis method;
  ASSERT_EQ(mList.UpdateMethod(method), 0);
  const CGenericList& samples = *method.SampleTable();
  ASSERT_EQ(samples.RowCount(), 1);
  EXPECT_EQ(samples.ColCount(), mList.SampleGrid()->NrCols() - 2) << "measured and excluded stay out";
  EXPECT_EQ(samples.Value(samples.IndexOf("SampleID"), 1).ToString(), "A");
  EXPECT_EQ(samples.Value(samples.IndexOf("Note"), 1).ToString(), "");
  EXPECT_EQ(samples.Value(samples.IndexOf("Volume"), 1).ToDouble(), CConvert::NoValue(2));
  EXPECT_EQ(samples.ColDef(samples.IndexOf("Note"))->SaveMode(), "DontSave") << "the column itself is stored";

  // A second list that shows the method rebuilds the required row, with the method columns before
  // Required and Excluded as the last column.
  UCSampleList other;
  other.SetCalibMode(UCSampleList::CalibReferences);
  ASSERT_EQ(other.DisplayMethod(method), 0);
  ASSERT_EQ(other.NrSamples(), 1);
  EXPECT_EQ(other.SampleID(1), "A");
  EXPECT_TRUE(other.SampleGrid()->Cell(other.SampleCols().Required, 1).ToBool());
  EXPECT_EQ(other.SampleGrid()->ColIndex("Note"), other.SampleCols().Required - 2) << "method columns precede Required";
  EXPECT_EQ(other.SampleCols().Excluded, other.SampleGrid()->NrCols());
}

TEST_F(SampleList, TheBlankRowTravelsWithTheMethod) {
  Mode(UCSampleList::CalibBlank);
  mList.SetCalibMode(UCSampleList::CalibBlank);
  // The Blank standard row of blank mode is stored in the method, so another list in blank mode
  // shows it from the method alone.
  CMethAcquis method;
  mList.UpdateMethod(method);
  UCSampleList other;
  other.SetCalibMode(UCSampleList::CalibBlank);
  other.DisplayMethod(method);
  EXPECT_EQ(other.NrStds(), 1);
  EXPECT_EQ(other.StdID(1), "Blank");
}

// A result of a method with the sample column "Note", its items as given.
CAcqData ResultOf(const CMethAcquis& pMethod, int32_t pStds, int32_t pSamples) {
  // Builds the result from the method and adds numbered standards and samples, each marked
  // measured, so a list shown on it has those rows as already done.
  CAcqData data;
  data.SetMethod(pMethod);
  data.SetupFromMethod();
  for (int32_t i = 1; i <= pStds; ++i) {
    CParamSet info;
    info.Add(SpDef("SampleID", 4, "ID"), Variant(QStringLiteral("Std%1").arg(i)));
    data.AddStd(info);
    data.SetMeasured(CAcqData::ResStandard, i, true);
  }
  for (int32_t i = 1; i <= pSamples; ++i) {
    CParamSet info;
    info.Add(SpDef("SampleID", 4, "ID"), Variant(QStringLiteral("S%1").arg(i)));
    data.AddSample(info);
    data.SetMeasured(CAcqData::ResSample, i, true);
  }
  return data;
}

TEST_F(SampleList, AStoppedRunShowsTheStandardsStillToMeasure) {
  Mode(UCSampleList::CalibReferences);
  // The method holds three standards, but the result measured only the first. Showing the result
  // lists all three, and only row 1 is marked measured.
  mList.StdGrid()->SetNrRows(3);
  for (int r = 1; r <= 3; ++r) mList.StdGrid()->SetCell(mList.StdCols().ID, r, Variant(QStringLiteral("Std%1").arg(r)));
  CMethAcquis method;
  mList.UpdateMethod(method);
  const CAcqData data = ResultOf(method, 1, 0);
  ASSERT_EQ(mList.DisplayResult(data), 0);
  ASSERT_EQ(mList.NrStds(), 3);
  EXPECT_TRUE(mList.StdMeasured(1));
  EXPECT_FALSE(mList.StdMeasured(2));
  EXPECT_EQ(mList.StdID(3), "Std3");
  // NextStd points at row 2, so continuing the run measures the standards still missing.
  EXPECT_EQ(mList.NextStd(), 2) << "continuing the result measures the rest";
  EXPECT_TRUE(mList.ResultView());
}

TEST_F(SampleList, ChangedColumnsRewriteTheResultAndKeepWhatWasMeasured) {
  Mode(UCSampleList::CalibReferences);
  Samples({{"S1", "1", true, false}, {"S2", "2", true, false}});
  CMethAcquis method;
  mList.UpdateMethod(method);
  // The result set gets one row of an Area column, which must survive the list rewriting the
  // result.
  auto data = std::make_shared<CAcqData>(ResultOf(method, 0, 2));
  data->Results()->AddColumn(SpDef("Area", 2, "Area"));
  data->Results()->SetRowCount(1);
  ASSERT_EQ(mList.DisplayResult(*data), 0);
  bool changed = true;
  mList.UpdateResult(data.get(), changed);
  EXPECT_FALSE(changed) << "nothing differs";

  // The new column is inserted and re-indexed, so the Excluded index used below points at the
  // shifted column.
  mList.SampleGrid()->InsertColumn(mList.SampleCols().Required, SpDef("Note", 4, "Note"));
  mList.SelectTable(UCSampleList::TableSample);
  mList.HandleMenuCommand(QStringLiteral("Table"), QStringLiteral("Copy"));
  mList.SampleGrid()->SetCell(mList.SampleGrid()->ColIndex("Note"), 2, Variant("checked"));
  mList.SampleGrid()->SetCell(mList.SampleCols().Excluded, 1, Variant(true));
  // The new Note column and the Excluded flag are both changes. The method copy held by the result
  // takes the column, while sample count, result rows and measured flags stay as they were.
  mList.UpdateResult(data.get(), changed);
  EXPECT_TRUE(changed);
  EXPECT_GT(data->Method()->SampleTable()->IndexOf("Note"), 0) << "the method copy takes the new column";
  EXPECT_EQ(data->SampleCount(), 2);
  EXPECT_EQ(data->Results()->RowCount(), 1) << "the result set stays";
  EXPECT_TRUE(data->Measured(CAcqData::ResSample, 1)) << "the measured flags stay";
  EXPECT_TRUE(data->Measured(CAcqData::ResSample, 2));
  EXPECT_TRUE(data->Excluded(CAcqData::ResSample, 1));
  EXPECT_EQ(data->SampleTable()->Value(data->SampleTable()->IndexOf("Note"), 2).ToString(), "checked");
}

TEST_F(SampleList, OnlyEditableColumnsCountTheirCaptions) {
  Mode(UCSampleList::CalibReferences);
  CMethAcquis method;
  mList.UpdateMethod(method);
  auto data = std::make_shared<CAcqData>(ResultOf(method, 0, 0));
  bool changed = true;
  // The result has no standards or samples, so there are no values that could differ.
  mList.UpdateResult(data.get(), changed);
  EXPECT_FALSE(changed) << "a result without items never differs by its values";
  // The identifier column's caption is not stored in the method, so renaming it reports no change.
  mList.SampleGrid()->Model().SetColCaption(mList.SampleCols().ID, QStringLiteral("Renamed"));
  mList.UpdateResult(data.get(), changed);
  EXPECT_FALSE(changed) << "the identifier's caption is not the method's";
  auto editable = SpDef("Note", 4, "Note");
  // Note is inserted and the method updated before a new result is built. The result therefore
  // already holds the column, and only a later caption edit can differ.
  mList.SampleGrid()->InsertColumn(mList.SampleCols().Required, editable);
  mList.UpdateMethod(method);
  data = std::make_shared<CAcqData>(ResultOf(method, 0, 0));
  mList.UpdateResult(data.get(), changed);
  EXPECT_FALSE(changed);
  // Renaming an editable method column is a change, and the new caption is written into the
  // result's method copy.
  mList.SampleGrid()->Model().SetColCaption(mList.SampleGrid()->ColIndex("Note"), QStringLiteral("Remark"));
  mList.UpdateResult(data.get(), changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(data->Method()->SampleTable()->ColDef(data->Method()->SampleTable()->IndexOf("Note"))->Caption(), "Remark");
}

// ---------------------------------------------------------------------------
// Validation and exchange
// ---------------------------------------------------------------------------

TEST_F(SampleList, ValidationTestsTheTablesTheModeAsks) {
  const int32_t invalid = SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplEntry);
  const int32_t duplicate = SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvDupSmplID);
  Mode(UCSampleList::CalibReferences);
  // Two rows with identifier "A" are duplicates when the list checks every item. With false,
  // duplicates pass, because a prompting sampler checks each item itself.
  Samples({{"A", "1", false, false}, {"A", "2", false, false}});
  EXPECT_EQ(mList.Validate(true), duplicate);
  EXPECT_EQ(mList.Validate(false), 0) << "a prompting sampler checks each item itself";
  // An empty identifier fails, and the error text names table, row and column of the first bad
  // cell.
  mList.SampleGrid()->SetCell(mList.SampleCols().ID, 2, Variant(""));
  EXPECT_EQ(mList.Validate(true), invalid) << "an identifier is required";
  EXPECT_EQ(CErrorService::ErrorText(invalid), "Invalid entry in sample table (Sample Info, row 2, Sample ID)")
      << "the message names the cell";
  mList.SampleGrid()->SetCell(mList.SampleCols().ID, 2, Variant("a"));
  EXPECT_EQ(mList.Validate(true), 0) << "identifiers differ by letter case";
  // Two new standard rows without identifiers fail in References mode, and the context names row 1
  // of the standards.
  mList.StdGrid()->SetNrRows(2);
  EXPECT_EQ(mList.Validate(true), invalid) << "two standards without identifiers";
  EXPECT_EQ(CErrorService::Context(), "Standard Info, row 1, Standard ID");
  // In blank mode the standards table is not checked at all.
  mList.SetCalibMode(UCSampleList::CalibBlank);
  mList.StdGrid()->SetNrRows(2);
  EXPECT_EQ(mList.Validate(true), 0) << "outside References the standards are not looked at";
  auto name = SpDef("Operator", 4, "Operator");
  name->SetRange(QStringLiteral("*"));
  // An Operator batch column with range "*" is left empty. It fails even when samples are not
  // checked, and the context names the batch table.
  mList.BatchGrid()->AddColumn(name, 0);
  EXPECT_EQ(mList.Validate(false), invalid) << "the batch is always tested";
  EXPECT_EQ(CErrorService::Context(), "Result Info, row 1, Operator");
}

TEST_F(SampleList, AnEntryThatDoesNotFitIsMarkedWhenLeftAndNamedAtStart) {
  Mode(UCSampleList::CalibNone);
  AddMethodColumn(UCSampleList::TableSample, Dilution());
  Samples({{"A", "1", false, false}, {"B", "2", false, false}, {"C", "3", false, false}});
  KVSpreadModel& model = mList.SampleGrid()->Model();
  const int col = mList.SampleGrid()->ColIndex("Dilution");
  const int32_t invalid = SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplEntry);
  struct Case {
    const char* Meaning;
    const char* Typed;
    bool Fits;
  } cases[] = {
      {"a dilution", "10", true},
      {"below the range", "-1", false},
      {"no number at all", "abc", false},
      {"left empty", "", true},
  };
  for (const Case& c : cases) {
    // The model counts from 0 and the grid from 1, so model index (2, col - 1) is grid row 3 in
    // the Dilution column. The cases edit the same cell in order, so the empty entry last also
    // clears the mark the previous case left.
    ASSERT_TRUE(model.setData(model.index(2, col - 1), QString::fromLatin1(c.Typed), Qt::EditRole)) << c.Meaning;
    // The mark is set as soon as the edit is made, before any validation runs.
    EXPECT_EQ(model.CellMarkedInvalid(col, 3), !c.Fits) << c.Meaning;
    // Validation fails on a marked cell and names it in the error text.
    EXPECT_EQ(mList.Validate(true), c.Fits ? 0 : invalid) << c.Meaning;
    if (!c.Fits) {
      EXPECT_EQ(CErrorService::ErrorText(invalid), "Invalid entry in sample table (Sample Info, row 3, Dilution)")
          << c.Meaning;
    }
  }
}

TEST_F(SampleList, ListsGoByCaptionAndTheirOwnRules) {
  Mode(UCSampleList::CalibBlank);
  CGenericList standards;
  // In blank mode the standards import is accepted but leaves the single Blank row.
  FillTable(standards, {"Standard ID"}, {{"Std1"}, {"Std2"}});
  EXPECT_EQ(mList.ImportStandardList(standards), 0);
  EXPECT_EQ(mList.NrStds(), 1) << "outside References nothing changes";
  mList.SetCalibMode(UCSampleList::CalibReferences);
  EXPECT_EQ(mList.ImportStandardList(standards), 0);
  EXPECT_EQ(mList.StdID(2), "Std2");

  // Old is measured. An empty list with no columns returns 0 and leaves it.
  Samples({{"Old", "1", false, true}});
  CGenericList empty;
  EXPECT_EQ(mList.ImportSampleList(empty), 0);
  EXPECT_EQ(SampleIDs(), QStringList{"Old"}) << "a list without columns changes nothing";
  CGenericList samples;
  // "SAMPLE ID" matches the identifier column's caption without regard to case, and Pos fills the
  // positions. Both old rows are replaced by S1 and S2, neither measured, on the positions as
  // given.
  FillTable(samples, {"SAMPLE ID", "Pos"}, {{"S1", "B2"}, {"S2", "A1"}});
  EXPECT_EQ(mList.ImportSampleList(samples), 0);
  EXPECT_EQ(SampleIDs(), (QStringList{"S1", "S2"}));
  EXPECT_FALSE(mList.SampleMeasured(1)) << "imported samples are not measured";
  EXPECT_EQ(mList.SamplePosID(1), "B2") << "a saved list comes back on its positions";
  EXPECT_EQ(mList.SamplePosID(2), "A1");

  // Required is exported even when hidden, as a text column. Measured and Excluded never appear in
  // the export.
  mList.SampleGrid()->SetColVisible(mList.SampleCols().Required, false);
  CGenericList out;
  mList.ExportSampleList(out);
  ASSERT_GT(out.IndexOf("Required"), 0) << "the required column goes also when hidden";
  EXPECT_LT(out.IndexOf("Excluded"), 0);
  EXPECT_LT(out.IndexOf("Measured"), 0);
  EXPECT_EQ(out.ColDef(out.IndexOf("Required"))->DataType(), CParamDef::TypeText);
  // A hidden standards column is left out of the export, while Expected keeps its number type.
  mList.StdGrid()->SetColVisible(mList.StdCols().Pos, false);
  mList.ExportStandardList(out);
  EXPECT_LT(out.IndexOf("SamplePos"), 0) << "a hidden standards column stays out";
  EXPECT_EQ(out.ColDef(out.IndexOf("Expected"))->DataType(), CParamDef::TypeNumber);
}

TEST_F(SampleList, AnImportMarksAndNamesWhatDoesNotFit) {
  Mode(UCSampleList::CalibNone);
  AddMethodColumn(UCSampleList::TableSample, Dilution());
  // The rows as a text of an earlier version holds them: grouped numbers
  // and the missing-value marker read back as they were meant.
  CGenericList samples;
  // Row 2 is not a number, and row 3 is below the range. Row 4 has an empty identifier, and rows 1
  // and 3 share S1. The grouped "12,345.5" reads as 12345.5, and "-1e+30" reads as a missing
  // value.
  FillTable(samples, {"Sample ID", "Dilution"},
            {{"S1", "2"}, {"S2", "abc"}, {"S1", "-1"}, {"", "12,345.5"}, {"S5", "-1e+30"}});
  CStringList findings;
  EXPECT_EQ(mList.ImportSampleList(samples, &findings), 0);
  // Identifier findings come first, then Dilution findings in row order, and the duplicate is
  // reported last. The import still returns 0: it loads the rows and reports what does not fit.
  EXPECT_EQ(findings.ToStringList(), (QStringList{"Row 4, Sample ID: \"\" does not fit the column.",
                                                  "Row 2, Dilution: \"abc\" does not fit the column.",
                                                  "Row 3, Dilution: \"-1\" does not fit the column.",
                                                  "Rows 1 and 3 hold the same identifier \"S1\"."}));
  const int col = mList.SampleGrid()->ColIndex("Dilution");
  const KVSpreadModel& model = mList.SampleGrid()->Model();
  EXPECT_TRUE(model.CellMarkedInvalid(col, 2));
  EXPECT_TRUE(model.CellMarkedInvalid(col, 3));
  EXPECT_FALSE(model.CellMarkedInvalid(col, 1));
  EXPECT_DOUBLE_EQ(mList.SampleGrid()->Cell(col, 4).ToDouble(), 12345.5);
  // The missing-value marker leaves the cell missing, not marked invalid.
  EXPECT_TRUE(model.IsMissing(col, 5));
  EXPECT_FALSE(model.CellMarkedInvalid(col, 5));
  // Marked cells stay marked after the import, so validation before a start fails.
  EXPECT_NE(mList.Validate(true), 0) << "what was marked stops the start";
}

TEST_F(SampleList, TheBatchComesBackFromItsExchangeText) {
  mList.BatchGrid()->SetCell(1, 1, Variant("Batch 7"));
  CGenericList out;
  mList.ExportGenericList(out);
  // The exchange text names its columns by their captions.
  CGenericList read;
  // The exported batch name is read back under its caption alone, as a text exchange holds it.
  FillTable(read, {out.ColDef(1)->Caption()}, {{out.Value(1, 1).ToString()}});
  mList.BatchGrid()->SetCell(1, 1, Variant(""));
  EXPECT_EQ(mList.ImportGenericList(read), 0);
  EXPECT_EQ(mList.BatchName(), "Batch 7");
  CGenericList byID;
  // A column named by the identifier BatchID is matched as well as one named by caption.
  FillTable(byID, {"BatchID"}, {{"By id"}});
  mList.ImportGenericList(byID);
  EXPECT_EQ(mList.BatchName(), "By id");
}

// ---------------------------------------------------------------------------
// Column commands
// ---------------------------------------------------------------------------

TEST_F(SampleList, NewColumnsGoWhereTheListExpectsThem) {
  Mode(UCSampleList::CalibReferences);
  int made = 0;
  // Answers every column dialog with a new identifier Note1, Note2 and so on, counting in made.
  // editor.Shown counts how often a dialog appeared.
  CDialogScript editor([&made](QDialog& pDialog) {
    auto& dialog = dynamic_cast<DlgSetupCol&>(pDialog);
    const QString id = QStringLiteral("Note%1").arg(++made);
    dialog.Entry(QStringLiteral("KVEColID"))->UserEdit(id);
    dialog.Entry(QStringLiteral("KVEName"))->SetValue(Variant(id));
    dialog.OkButton()->Click();
  });
  auto addTo = [this](int32_t pTable, int pSelected) {
    mList.SelectTable(pTable);
    mList.Grid(pTable)->SelectColumn(pSelected);
    mList.HandleMenuCommand(QStringLiteral("Table"), QStringLiteral("AddCol"));
  };
  auto idAt = [this](int32_t pTable, int pCol) { return mList.Grid(pTable)->ColDef(pCol)->ID(); };

  mList.SelectTable(UCSampleList::TableSample);
  // The command type "table" does not match "Table" because the comparison keeps case, so no
  // dialog opens.
  mList.HandleMenuCommand(QStringLiteral("table"), QStringLiteral("AddCol"));
  EXPECT_EQ(editor.Shown, 0) << "the command type is compared exactly";

  // With nothing selected, the new sample column goes just before Required at 4, and Required
  // moves to 5.
  addTo(UCSampleList::TableSample, 0);
  EXPECT_EQ(idAt(UCSampleList::TableSample, 4), "Note1") << "no selection: just before the required column";
  EXPECT_EQ(mList.SampleCols().Required, 5) << "the special columns are found again";
  addTo(UCSampleList::TableSample, 1);
  EXPECT_EQ(idAt(UCSampleList::TableSample, 4), "Note2") << "the measured column selected: after the identifier";
  // Selecting column 1 places a standards column at 5, after the expected concentration. Adding
  // another with nothing selected places it at 6, so Excluded ends at 7.
  addTo(UCSampleList::TableStd, 1);
  EXPECT_EQ(idAt(UCSampleList::TableStd, 5), "Note3") << "a standards column follows the expected concentration";
  addTo(UCSampleList::TableStd, 0);
  EXPECT_EQ(idAt(UCSampleList::TableStd, 6), "Note4");
  EXPECT_EQ(mList.StdCols().Excluded, 7) << "the excluded column stays last";

  // EditCol with no selected column opens no dialog, so Shown stays at the four dialogs from the
  // four adds.
  mList.Grid(UCSampleList::TableStd)->SelectColumn(0);
  mList.HandleMenuCommand(QStringLiteral("Table"), QStringLiteral("EditCol"));
  EXPECT_EQ(editor.Shown, 4) << "nothing selected: no editor";

  // Refused and answered: the host shows and records the command's failure.
  CAppServices::ShowError(QString());
  mList.Grid(UCSampleList::TableStd)->SelectColumn(mList.StdCols().Pos);
  // Deleting the mandatory Pos column is refused: the command returns an error number whose text
  // is checked, and the table keeps its 7 columns.
  EXPECT_EQ(CErrorService::ErrorText(mList.HandleMenuCommand(QStringLiteral("Table"), QStringLiteral("DelCol"))),
            "Cannot delete mandatory column");
  EXPECT_EQ(CAppServices::ErrorShown(), QString());
  EXPECT_EQ(mList.StdGrid()->NrCols(), 7);
  // Column 5 is Note3. Deleting it shifts Excluded back from 7 to 6.
  mList.Grid(UCSampleList::TableStd)->SelectColumn(5);
  mList.HandleMenuCommand(QStringLiteral("Table"), QStringLiteral("DelCol"));
  EXPECT_EQ(mList.StdGrid()->ColIndex(QStringLiteral("Note3")), -1);
  EXPECT_EQ(mList.StdCols().Excluded, 6);
}

TEST_F(SampleList, TableCommandsKeepToTheLockAndTheRightWhenTheyRun) {
  Mode(UCSampleList::CalibNone);
  Samples({{"A", "1", false, false}});
  mList.SampleGrid()->InsertColumn(mList.SampleCols().Required, SpDef("Note", 4, "Note"));
  CDialogScript editor([](QDialog& pDialog) {
    auto& dialog = dynamic_cast<DlgSetupCol&>(pDialog);
    dialog.Entry(QStringLiteral("KVEColID"))->UserEdit(QStringLiteral("Added"));
    dialog.Entry(QStringLiteral("KVEName"))->SetValue(Variant("Added"));
    dialog.OkButton()->Click();
  });
  mList.SelectTable(UCSampleList::TableSample);
  // Each command runs with a selected column set first. Column 0 means nothing is selected.
  auto run = [this](const char* pCommand, int pSelected = 0) {
    mList.SampleGrid()->SelectColumn(pSelected);
    mList.HandleMenuCommand(QStringLiteral("Table"), QString::fromLatin1(pCommand));
  };
  auto paste = [&run, this] {
    // The clipboard holds two lines while the table has one row. The current cell is model row 0
    // in the identifier column, which is grid row 1, so a paste that runs adds a second row.
    QApplication::clipboard()->setText("X\r\nY\r\n");
    mList.SampleGrid()->View()->setCurrentIndex(mList.SampleGrid()->Model().index(0, mList.SampleCols().ID - 1));
    run("Paste");
  };
  struct Case {
    const char* Meaning;
    bool Locked;
    bool Right;
    bool Columns;  // the column commands run
    bool Pastes;
  } cases[] = {
      {"a run locks the page", true, true, false, false},
      {"without the right to create methods", false, false, false, true},
      {"editing", false, true, true, true},
  };
  for (const Case& c : cases) {
    // The lock and the right are applied before the commands, so each command sees them as they
    // stand when it runs.
    mList.SetupRights(c.Right);
    mList.Display(c.Locked);
    const int shown = editor.Shown;
    const int cols = mList.SampleGrid()->NrCols();
    run("AddCol");
    EXPECT_EQ(editor.Shown - shown, c.Columns ? 1 : 0) << c.Meaning;
    // Deletes Note while it still exists, otherwise Added. In the editing case, AddCol adds Added
    // and DelCol removes Note; in the other cases neither happens, so the count is the same either
    // way.
    run("DelCol", mList.SampleGrid()->ColIndex("Note") > 0 ? mList.SampleGrid()->ColIndex("Note")
                                                            : mList.SampleGrid()->ColIndex("Added"));
    EXPECT_EQ(mList.SampleGrid()->NrCols(), cols) << c.Meaning << ": added and deleted, or neither";
    // The table goes back to one row so every case's paste starts from the same state.
    mList.SampleGrid()->SetNrRows(1);
    paste();
    EXPECT_EQ(mList.NrSamples(), c.Pastes ? 2 : 1) << c.Meaning;
  }
}

TEST_F(SampleList, TheSeparatorKeepsItsDistanceFromBothEdges) {
  Mode(UCSampleList::CalibReferences);
  // The size is given in twips and converted, so the twips height read back is what the clamped
  // tops are measured from.
  mList.resize(CTwips::ToPixelsX(7965), CTwips::ToPixelsY(6570));
  const int height = CTwipsPlaces::HeightOf(&mList);
  // Between press and release, a far move up stops the separator 1000 from the top. A far move
  // down stops it 1000 from the bottom, with the samples grid 90 below it.
  mList.Separator()->Press();
  mList.Separator()->Move(-50000);
  EXPECT_EQ(mList.Places().Top(mList.Separator()), 1000);
  mList.Separator()->Move(50000);
  EXPECT_EQ(mList.Places().Top(mList.Separator()), height - 1000);
  EXPECT_EQ(mList.Places().Top(mList.SampleGrid()), height - 1000 + 90);
  mList.Separator()->Release();
  // After release, moves are ignored and the separator stays where the drag left it.
  mList.Separator()->Move(-50000);
  EXPECT_EQ(mList.Places().Top(mList.Separator()), height - 1000) << "only a drag moves it";
}
}  // namespace
