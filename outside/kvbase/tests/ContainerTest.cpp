/*
 * Exercises the container classes: keyed lists, the column-and-row table CGenericList, string and
 * Boolean lists, and CMatrix. Each test builds a container and checks its counts, 1-based
 * positions and lookups. It then copies the container, or loads saved bytes into one through the
 * record test helpers, and checks what comes back. Blocks written by hand with CDataBuffer hold
 * what a damaged file might hold: nesting far too deep, counts no buffer could fit, and a block of
 * the wrong class, each of which must fail with a set error.
 */
#include <gtest/gtest.h>

#include "kvbase/CAppServices.h"
#include "kvbase/CCurve.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CMatrix.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "kvbase/KvNoValue.h"
#include "RecordTestSupport.h"
#include "RecordTestUtil.h"

namespace {
// Only the ID and type vary; the caption is the ID plus " caption", and every other argument is
// the same for each definition built here.
CParamDefRef CaptionedDef(const QString& pID, int32_t pType) {
  return CAppServices::NewParamDef(pID, pType, pID + " caption", "", 1, "", "", "", true, 0, 0);
}

// SetValue takes the column first and the row second, so Std1 and 1.5 fill row 1, and row 2 leaves
// Expected at the missing-value marker.
CGenericList SampleTable() {
  CGenericList table;
  table.AddColumn(CaptionedDef("SampleID", 4));
  table.AddColumn(CaptionedDef("Expected", 2));
  table.SetRowCount(2);
  table.SetValue(1, 1, Variant("Std1"));
  table.SetValue(2, 1, Variant(1.5));
  table.SetValue(1, 2, Variant("Std2"));
  table.SetValue(2, 2, Variant(kNoValueNumber));
  return table;
}

// A keyed list whose one item is a keyed list, pDepth lists deep, as the
// bytes a damaged or hostile file would hold.
QByteArray NestedKeyedLists(int pDepth) {
  // Worked example: depth 2 gives open, open, innermost, close, close, which is three lists in
  // all. Each opening list declares one item and the innermost none, so every close tag matches
  // the latest open one.
  CDataBuffer open;
  open.WriteTag("CKeyedList#1");
  open.WriteLong(1);
  open.WriteString("");
  open.WriteBool(true);
  CDataBuffer innermost;
  innermost.WriteTag("CKeyedList#1");
  innermost.WriteLong(0);
  innermost.WriteTag("\\CKeyedList");
  CDataBuffer close;
  close.WriteTag("\\CKeyedList");
  return open.GetBytes().repeated(pDepth) + innermost.GetBytes() + close.GetBytes().repeated(pDepth);
}
}  // namespace

// Add returns the 1-based position of the new item. A repeated key is appended rather than
// replacing the first, and IndexOf finds the earliest match, or -1 when there is none.
TEST(KeyedList, KeepsDuplicateKeysInOrderAndSavesRecords) {
  CKeyedList list;
  auto info = std::make_shared<CParamSet>();
  info->Add(CaptionedDef("SampleID", 4), Variant("S1"));
  auto curve = std::make_shared<CCurve>();
  curve->SetID("S1");
  EXPECT_EQ(list.Add("1", Variant(Variant::ObjectRef(info))), 1);
  EXPECT_EQ(list.Add("1", Variant(Variant::ObjectRef(curve))), 2);  // a standard and a sample with index 1
  EXPECT_EQ(list.Add("x", Variant(2.5)), 3);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf("1"), 1);
  EXPECT_EQ(list.IndexOf("none"), -1);
  // The shared pointers compare equal, so Item hands back the very object that was added.
  EXPECT_EQ(list.Item(2).ToObjectAs<CCurve>(), curve);

  CKeyedList loaded;
  // The copy must keep each key, the order, and objects equal by IsEqual, including the second
  // item under the repeated key.
  loaded.CopyFrom(list);
  ASSERT_EQ(loaded.Count(), 3);
  EXPECT_EQ(loaded.Key(2), "1");
  EXPECT_TRUE(loaded.Item(1).ToObjectAs<CParamSet>()->IsEqual(*info));
  EXPECT_TRUE(loaded.Item(2).ToObjectAs<CCurve>()->IsEqual(*curve));
  EXPECT_EQ(loaded.Item(3), Variant(2.5));
  ExpectEveryTruncationFails(list, loaded);

  // Only records can be saved: another object is a type mismatch.
  CKeyedList foreign;
  foreign.Add("t", Variant(Variant::ObjectRef(std::make_shared<CTableColumn>(nullptr, std::vector<Variant>{}))));
  EXPECT_EQ(ErrorOf([&] { SavedBytes(foreign); }), PlatformError::TypeMismatch);
}

TEST(KeyedList, NestingIsBoundedSoADeepBlockIsDamagedNotACrash) {
  CKeyedList shallow;
  // Thirty levels are within the bound: the load returns 0 and the outer list holds its one item.
  EXPECT_EQ(RecordTest::LoadBytes(shallow, NestedKeyedLists(30)), 0);
  EXPECT_EQ(shallow.Count(), 1);

  CKeyedList target;
  target.Add("kept", Variant(1.5));
  // Twenty thousand levels exceed the bound, and the load must report BadRecord.
  EXPECT_EQ(ExpectLoadFailsAndKeeps(target, NestedKeyedLists(20000)), RecordError::BadRecord());
  // The bound counts levels of one read, not reads: the next load works.
  EXPECT_EQ(RecordTest::LoadBytes(target, NestedKeyedLists(30)), 0);
}

TEST(GenericList, ColumnsRowsAndValuesStayInStep) {
  // Column IDs match without regard to case: "expected" finds Expected at position 2.
  CGenericList table = SampleTable();
  EXPECT_EQ(table.IndexOf("expected"), 2);
  EXPECT_EQ(table.IndexOf("Missing"), -1);
  // Inserting at 2 shifts Expected to column 3 and leaves the new column's cells empty.
  table.InsertColumn(2, CaptionedDef("SamplePos", 4));
  EXPECT_EQ(table.ColCount(), 3);
  EXPECT_EQ(table.Value(3, 1), Variant(1.5));
  EXPECT_TRUE(table.Value(2, 1).IsEmpty());
  // After row 1 is removed, Std2 moves up to row 1; row 2 and column 4 no longer exist.
  table.RemoveRow(1);
  EXPECT_EQ(table.RowCount(), 1);
  EXPECT_EQ(table.Value(1, 1), Variant("Std2"));
  EXPECT_EQ(ErrorOf([&] { table.Value(1, 2); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { table.Value(4, 1); }), PlatformError::SubscriptOutOfRange);

  auto column = table.ColumnValues(1);
  table.SetValue(1, 1, Variant("changed"));
  EXPECT_EQ(column->Value(1), Variant("Std2"));  // a copy, not the live column

  auto row = table.RowParams(1);
  EXPECT_EQ(row->ValueOf("SampleID"), Variant("changed"));
  // SetValueOf on a name the row lacks adds it, and SetRowParams then adds a Comment column to the
  // whole table.
  row->SetValueOf("Comment", Variant("new column"));
  table.SetRowParams(1, *row);
  EXPECT_EQ(table.Value(table.IndexOf("Comment"), 1), Variant("new column"));

  // Shrinking drops columns from the end; growing again adds a column whose definition has an
  // empty ID, not the one that was dropped.
  table.SetColCount(1);
  EXPECT_EQ(table.ColCount(), 1);
  table.SetColCount(2);
  EXPECT_EQ(table.ColDef(2)->ID(), "");
}

TEST(GenericList, RoundTripAndDamagedCounts) {
  CGenericList table = SampleTable();
  CGenericList loaded;
  loaded.CopyFrom(table);
  EXPECT_TRUE(loaded.IsEqual(table));
  ExpectEveryTruncationFails(table, loaded);

  // A column and row count whose cells could never fit in the buffer.
  CDataBuffer huge;
  huge.WriteTag("CGenericList#1");
  huge.WriteLong(1);
  huge.WriteLong(0x7fffffff);
  huge.WriteBytes(QByteArray(64, '\0'));
  EXPECT_EQ(ExpectLoadFailsAndKeeps(loaded, huge.GetBytes()), PlatformError::InputPastEnd);

  // Without columns a row stores nothing, yet 2^31 of them claimed by a few
  // bytes must not pass; a few rows without columns still read back.
  CDataBuffer empty;
  empty.WriteTag("CGenericList#1");
  empty.WriteLong(0);
  empty.WriteLong(0x7fffffff);
  empty.WriteTag("\\CGenericList");
  EXPECT_EQ(ExpectLoadFailsAndKeeps(loaded, empty.GetBytes()), PlatformError::InputPastEnd);
  CGenericList rowsOnly;
  rowsOnly.SetRowCount(3);
  CGenericList rowsOnlyLoaded;
  rowsOnlyLoaded.CopyFrom(rowsOnly);
  EXPECT_EQ(rowsOnlyLoaded.RowCount(), 3);

  // A column definition that is a block of another class is refused by its
  // tag, before its (here damaged) content is read.
  CDataBuffer foreign;
  foreign.WriteTag("CGenericList#1");
  foreign.WriteLong(1);
  foreign.WriteLong(0);
  foreign.WriteTag("CKeyedList#1");
  foreign.WriteLong(5);
  foreign.WriteBytes(QByteArray(16, '\xff'));
  EXPECT_EQ(ExpectLoadFailsAndKeeps(loaded, foreign.GetBytes()), RecordError::InvRecType());
}

TEST(ValueLists, StringAndBoolListsRoundTrip) {
  // IndexOf compares case-sensitively here, unlike the table's column lookup.
  CStringList lines(QStringList{"first", QString::fromUtf8("zw\xc3\xb6lf"), ""});
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Item(2), QString::fromUtf8("zw\xc3\xb6lf"));
  EXPECT_EQ(lines.IndexOf("first"), 1);
  EXPECT_EQ(lines.IndexOf("FIRST"), -1);
  CStringList loaded;
  ExpectEveryTruncationFails(lines, loaded);
  // This check relies on loaded holding the whole list once the truncation checks are done.
  EXPECT_EQ(loaded.ToStringList(), lines.ToStringList());

  CBoolList flags;
  flags.Add(true);
  flags.Add(false);
  // Call invokes Add by name with a Variant argument and appends just like the direct calls.
  flags.Call("Add", {Variant(true)});
  CBoolList flags2;
  flags2.CopyFrom(flags);
  EXPECT_EQ(flags2.Items(), (std::vector<bool>{true, false, true}));
  // Positions start at 1, so 0 is out of range.
  EXPECT_EQ(ErrorOf([&] { flags2.Item(0); }), PlatformError::SubscriptOutOfRange);
}

TEST(Matrix, ColumnsAreLiveVectorsFilledWithTheMarker) {
  CMatrix matrix;
  // Init takes the column count first, then the row count, and fills each cell with the
  // missing-value marker.
  matrix.Init(3, 2);
  EXPECT_EQ(matrix.ColCount(), 3);
  EXPECT_EQ(matrix.RowCount(), 2);
  EXPECT_EQ(matrix.Item(3, 2), kNoValueNumber);
  // Column returns the matrix's own vector, so a write through it shows up in Item.
  matrix.Column(2)->SetItem(1, 7.0);
  EXPECT_EQ(matrix.Item(2, 1), 7.0);
  CMatrix loaded;
  ExpectEveryTruncationFails(matrix, loaded);
  EXPECT_EQ(loaded.Item(2, 1), 7.0);
}
