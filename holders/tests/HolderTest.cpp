/*
 * Unit tests for CHolder: reading and writing definitions, importing plate and tray files, finding
 * positions by ID, sorting, rounding, index checks, and keeping the holder unchanged when a read
 * fails. Geometry and IDs flatten a holder into string lists, so whole holders compare in one
 * assertion. Most failure tests first define kThreeCells and then check three things: the error
 * number, the CErrorService context ("name, line n"), and an unchanged Definition(). The context
 * is cleared before each failing read, so the test sees only what that read sets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <QStringList>

#include "kvbase/CErrorService.h"
#include "kvbase/CStringList.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "holders/CHolder.h"
#include "holders/HolderErrors.h"

namespace {
// A name line, a count line of positions:columns:rows (-1 for no grid), then
// ID:X:Y:Radius:Depth:AllowSample per position, written in the stored form so that Definition()
// must reproduce it character for character.
const QString kThreeCells = QStringLiteral(
    "Cells: three\n"
    "3:-1:-1\n"
    "A:25:25:15:2:True\n"
    "rinse:9.5:13:5:145:False\n"
    "C:14.4:0.1:2.25:-1:True\n");

CStringList Lines(const QStringList& pLines) { return CStringList(pLines); }

// The geometry of every position, one line each, for comparing holders.
QStringList Geometry(const CHolder& pHolder) {
  // Positions are numbered 1 to NrPos; QString::arg prints the shortest form of each number, e.g.
  // 14.4 rather than 14.40.
  QStringList rows;
  for (int32_t i = 1; i <= pHolder.NrPos(); ++i) {
    const HolderPosition& p = pHolder.Position(i);
    rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                .arg(p.ID)
                .arg(p.X)
                .arg(p.Y)
                .arg(p.Radius)
                .arg(p.Depth)
                .arg(p.AllowSample ? "allow" : "refuse");
  }
  return rows;
}

// IDs in index order, used to see where sorting put each position.
QStringList IDs(const CHolder& pHolder) {
  QStringList ids;
  for (int32_t i = 1; i <= pHolder.NrPos(); ++i) ids << pHolder.PosID(i);
  return ids;
}

// The default holder is one position "*" at (75, 75), radius 10, depth 0, taking samples. -1 rows
// and columns mean no grid, and rinse position 0 means none.
TEST(Holder, ANewHolderHasOneDefaultPosition) {
  CHolder holder;
  EXPECT_EQ(holder.Name(), "");
  EXPECT_EQ(holder.NrPos(), 1);
  EXPECT_EQ(holder.NrRows(), -1);
  EXPECT_EQ(holder.NrCols(), -1);
  EXPECT_FALSE(holder.HasRows());
  EXPECT_EQ(holder.RinsePos(), 0);
  EXPECT_EQ(Geometry(holder), QStringList{"* 75 75 10 0 allow"});
}

TEST(Holder, DefinitionReadsBackOnAnotherHolderWithoutTheStateFlags) {
  CHolder source;
  source.Define(kThreeCells);
  EXPECT_EQ(source.Name(), "Cells: three");
  EXPECT_EQ(Geometry(source),
            (QStringList{"A 25 25 15 2 allow", "rinse 9.5 13 5 145 refuse", "C 14.4 0.1 2.25 -1 allow"}));
  // State flags on positions 1 and 3 are set before Definition is read, to show they are not
  // written and that the copy reads none back.
  source.SetContainsSample(1, true);
  source.SetSampleMeasured(1, true);
  source.SetContainsStd(3, true);
  source.SetStdMeasured(3, true);
  // The stored form: shortest numbers, LF after every line.
  EXPECT_EQ(source.Definition(), kThreeCells);

  CHolder copy;
  copy.Define(source.Definition());
  EXPECT_EQ(copy.Name(), source.Name());
  EXPECT_EQ(Geometry(copy), Geometry(source));
  // The "rinse" ID at index 2 makes position 2 the rinse position of the copy.
  EXPECT_EQ(copy.RinsePos(), 2);
  for (int32_t i = 1; i <= copy.NrPos(); ++i) {
    EXPECT_FALSE(copy.ContainsSample(i) || copy.SampleMeasured(i) || copy.ContainsStd(i) || copy.StdMeasured(i));
  }
}

// Columns and rows read by numeric prefix: " 2.5" rounds half to even to 2 and "7 rows" gives 7; a
// field without a leading number reads as 0.
TEST(Holder, TheCountLineGivesPositionsColumnsAndRows) {
  struct Case {
    const char* Meaning;
    QString Counts;
    int32_t Cols, Rows;
    bool HasRows;
  } cases[] = {
      {"a plate of 12 columns and 8 rows", "1:12:8", 12, 8, true},
      {"a tray without a grid", "1:-1:-1", -1, -1, false},
      {"a layout with the count alone", "1", 0, 0, false},
      {"columns and rows by their numeric prefix, halves to even", "1: 2.5:7 rows", 2, 7, true},
      {"a field that is no number reads as 0", "1:x:y", 0, 0, false},
  };
  for (const Case& c : cases) {
    CHolder holder;
    holder.Define("P\n" + c.Counts + "\nA1:1:2:3:0:True\n");
    EXPECT_EQ(holder.NrPos(), 1) << c.Meaning;
    EXPECT_EQ(holder.NrCols(), c.Cols) << c.Meaning;
    EXPECT_EQ(holder.NrRows(), c.Rows) << c.Meaning;
    EXPECT_EQ(holder.HasRows(), c.HasRows) << c.Meaning;
  }
}

TEST(Holder, TheRinsePositionFollowsTheLastRinseIDOfTheLastText) {
  CHolder holder;
  // Rinse at 1 and RINSE at 3 both match without regard to case; the last one, 3, wins.
  holder.Define("T\n3:-1:-1\nRinse:1:1:1:0:False\nA:2:2:1:0:True\nRINSE:3:3:1:0:False\n");
  EXPECT_EQ(holder.RinsePos(), 3);
  holder.Define("T\n1:-1:-1\nA:2:2:1:0:True\n");
  EXPECT_EQ(holder.RinsePos(), 0);

  // A tray file sets it the same way, so a tray read in does not keep the
  // rinse place of the holder it replaced.
  ASSERT_EQ(holder.ImportTray("Tray", Lines({"x", "2", "\"rinse\",9,13,5,145,0", "1,6,43,15,145,1"})), 0);
  EXPECT_EQ(holder.RinsePos(), 1);
  ASSERT_EQ(holder.ImportTray("Tray", Lines({"x", "1", "1,6,43,15,145,1"})), 0);
  EXPECT_EQ(holder.RinsePos(), 0);
}

TEST(Holder, PositionsAreFoundByIDWithoutRegardToCase) {
  CHolder holder;
  // Position 2 has an empty ID; B3 and b3 differ only in case, so "b3" finds index 3, the first
  // match in index order.
  holder.Define("P\n4:2:2\nA1:1:1:1:0:False\n:2:1:1:0:False\nB3:1:2:1:0:False\nb3:2:2:1:0:False\n");
  EXPECT_EQ(holder.PosIndex("b3"), 3);
  EXPECT_EQ(holder.PosIndex("A1"), 1);
  EXPECT_EQ(holder.PosIndex("Z9"), -1);
  // A position without an ID is never found and not offered.
  EXPECT_EQ(holder.PosIndex(""), -1);
  // Only non-empty IDs are listed, in braces and separated by semicolons.
  EXPECT_EQ(holder.PosRange(), "{A1;B3;b3}");
  // No position allows samples: the first one stands in.
  EXPECT_EQ(holder.FirstSamplePos(), 1);
  holder.SetAllowSample(3, true);
  EXPECT_EQ(holder.FirstSamplePos(), 3);

  // The IDs found follow every change of them: a renamed position, a
  // reordering, a new definition.
  holder.SetPosID(3, "C7");
  // Once position 3 is renamed C7, "b3" can only match position 4.
  EXPECT_EQ(holder.PosIndex("b3"), 4);
  EXPECT_EQ(holder.PosIndex("c7"), 3);
  // Sorted by column (X, then Y): A1 (1,1), C7 (1,2), the unnamed one (2,1), b3 (2,2), so C7 moves
  // to index 2 and b3 stays at 4, still found as "B3".
  holder.SortByCol();
  EXPECT_EQ(holder.PosIndex("A1"), 1);
  EXPECT_EQ(holder.PosIndex("C7"), 2);
  EXPECT_EQ(holder.PosIndex("B3"), 4);

  // After a new definition, IDs from the earlier one are no longer found.
  holder.Define("P\n1:-1:-1\n:1:1:1:0:True\n");
  EXPECT_EQ(holder.PosIndex("A1"), -1);
  EXPECT_EQ(holder.PosRange(), "{}");
}

// For example, 2.5 reads back as 2 and 3.5 as 4; -0.5 becomes 0 and -1.5 becomes -2.
TEST(Holder, DepthAndRinsePositionRoundHalvesToEven) {
  CHolder holder;
  struct Case {
    double Set, Read;
  } cases[] = {{2.5, 2}, {3.5, 4}, {2.4, 2}, {-0.5, 0}, {-1.5, -2}};
  for (const Case& c : cases) {
    holder.SetPosDepth(1, c.Set);
    EXPECT_EQ(holder.PosDepth(1), c.Read) << c.Set;
    holder.SetRinsePos(c.Set);
    EXPECT_EQ(holder.RinsePos(), c.Read) << c.Set;
  }
  // 3e9 is beyond a 32-bit integer, so it raises Overflow instead of rounding.
  EXPECT_EQ(ErrorOf([&] { holder.SetPosDepth(1, 3e9); }), PlatformError::Overflow);
}

TEST(Holder, AnIndexOutsideTheSlotsIsSubscriptOutOfRange) {
  CHolder holder;
  holder.Define(kThreeCells);
  // On a three-position holder, -1, 0 and 4 all fall outside 1..3, for getters and setters alike.
  for (int32_t index : {-1, 0, 4}) {
    EXPECT_EQ(ErrorOf([&] { holder.PosX(index); }), PlatformError::SubscriptOutOfRange) << index;
    EXPECT_EQ(ErrorOf([&] { holder.SetPosDepth(index, 1); }), PlatformError::SubscriptOutOfRange) << index;
  }
  // The callers that reach the holder by name see the same number.
  EXPECT_EQ(ErrorOf([&] { holder.Call("PosY", {Variant(-1)}); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(holder.Call("PosY", {Variant(3)}).ToDouble(), 0.1);

  // An empty holder keeps one cleared slot.
  holder.SetNrPos(0);
  EXPECT_EQ(holder.NrPos(), 0);
  EXPECT_EQ(holder.PosID(1), "");
  EXPECT_EQ(ErrorOf([&] { holder.PosX(2); }), PlatformError::SubscriptOutOfRange);
}

// One position line of a tray file, read as the only position of a tray.
TEST(Holder, TrayLines) {
  struct Good {
    const char* Meaning;
    QString Line;
    QString Geometry;
  } good[] = {
      {"a quoted ID and Allow 0 refuses", "\"R\",9,13,5,145,0", "R 9 13 5 145 refuse"},
      {"Allow 1 allows", "A1,6,43.5,15,145,1", "A1 6 43.5 15 145 allow"},
      {"Allow is a numeric prefix", "A1,6,43,15,145,2 (yes)", "A1 6 43 15 145 allow"},
      {"the word True is no number and refuses", "A1,6,43,15,145,True", "A1 6 43 15 145 refuse"},
      {"a missing last comma leaves Allow empty", "A1,6,43,15,145", "A1 6 43 15 145 refuse"},
      {"the depth is made whole, halves to even", "A1,6,43,15,144.5,1", "A1 6 43 15 144 allow"},
      {"blanks inside the line stay in the ID", "\" A 1 \", 6 , 43 ,15,145,1", " A 1  6 43 15 145 allow"},
      {"an empty ID", ",6,43,15,145,1", " 6 43 15 145 allow"},
  };
  for (const Good& c : good) {
    CHolder holder;
    ASSERT_EQ(holder.ImportTray("Tray", Lines({"header", "1", c.Line})), 0) << c.Meaning;
    EXPECT_EQ(Geometry(holder), QStringList{c.Geometry}) << c.Meaning;
    EXPECT_EQ(holder.NrRows(), -1);
    EXPECT_EQ(holder.NrCols(), -1);
  }

  // Each line either breaks the ID rules or gives a place or size the holder does not accept;
  // radius and depth are both required.
  struct Bad {
    const char* Meaning;
    QString Line;
    int32_t Error;
  } bad[] = {
      {"a colon in the ID", "A:1,6,43,15,145,1", HolderError::BadID()},
      {"a semicolon in the ID", "A;1,6,43,15,145,1", HolderError::BadID()},
      {"braces in the ID", "{A1},6,43,15,145,1", HolderError::BadID()},
      {"a carriage return in the ID", "A\r1,6,43,15,145,1", HolderError::BadID()},
      {"X is no number", "A1,six,43,15,145,1", PlatformError::TypeMismatch},
      {"no depth", "A1,6,43,15", HolderError::BadPosition()},
      {"no radius or depth", "A1,6,43", HolderError::BadPosition()},
      {"a negative radius", "A1,6,43,-15,145,1", HolderError::BadPosition()},
      {"a place far off any holder", "A1,6e9,43,15,145,1", HolderError::BadPosition()},
      {"a depth far off any holder", "A1,6,43,15,1e12,1", HolderError::BadPosition()},
  };
  for (const Bad& c : bad) {
    // Cleared so that a context left by the previous case cannot satisfy the check on the next
    // line.
    CErrorService::SetContext(QString());
    CHolder holder;
    const QString before = holder.Definition();
    EXPECT_EQ(holder.ImportTray("Tray 60", Lines({"header", "1", c.Line})), c.Error) << c.Meaning;
    // The context is the import's name plus the 1-based number of the failing line, here the third
    // line of the file.
    EXPECT_EQ(CErrorService::Context(), "Tray 60, line 3") << c.Meaning;
    EXPECT_EQ(holder.Definition(), before) << c.Meaning;
  }
}

// Plate file: header, columns, rows, radius, then "X Y ID" per well. Runs of blanks separate the
// fields and words after the ID are ignored. The name comes from the import call, not from the
// header.
TEST(Holder, PlateWellsAreReadAndStoredRowByRow) {
  // Column by column, as many plate files list them.
  QStringList lines{"plate", "3", "2", "1.5"};
  for (int col = 1; col <= 3; ++col) {
    for (int row = 1; row <= 2; ++row)
      lines << QStringLiteral("%1   %2  %3%4 anything").arg(10.5 * col).arg(20 * row).arg(QChar('A' + row - 1)).arg(col);
  }
  CHolder plate;
  ASSERT_EQ(plate.ImportPlate("ZQ6", Lines(lines)), 0);
  EXPECT_EQ(plate.Name(), "ZQ6");
  EXPECT_EQ(plate.NrPos(), 6);
  EXPECT_EQ(plate.NrCols(), 3);
  EXPECT_EQ(plate.NrRows(), 2);
  EXPECT_TRUE(plate.HasRows());
  EXPECT_EQ(plate.RinsePos(), 0);
  // A radius below 2 becomes 2; wells have depth -1 and take samples.
  EXPECT_EQ(Geometry(plate), (QStringList{"A1 10.5 20 2 -1 allow", "A2 21 20 2 -1 allow", "A3 31.5 20 2 -1 allow",
                                          "B1 10.5 40 2 -1 allow", "B2 21 40 2 -1 allow", "B3 31.5 40 2 -1 allow"}));

  // Read back from its definition, the plate is the same.
  CHolder copy;
  copy.Define(plate.Definition());
  EXPECT_EQ(Geometry(copy), Geometry(plate));
  EXPECT_EQ(copy.NrCols(), 3);
  EXPECT_EQ(copy.NrRows(), 2);
}

// Positions with the same X and Y come out in reverse order on each sort. By row (Y, then X),
// same1..same3 at (2,4) become same3, same2, same1 after left at (1,4); sorting again by column
// reverses them back.
TEST(Holder, SortingIsStableButPutsPositionsOnTheSameSpotInReverseOrder) {
  CHolder holder;
  holder.Define(
      "S\n6:-1:-1\n"
      "late:5:9:1:0:True\nfirst:5:1:1:0:True\nsame1:2:4:1:0:True\n"
      "same2:2:4:1:0:True\nleft:1:4:1:0:True\nsame3:2:4:1:0:True\n");
  holder.SetContainsSample(2, true);
  holder.SortByRow();
  EXPECT_EQ(IDs(holder), (QStringList{"first", "left", "same3", "same2", "same1", "late"}));
  // Whole positions move, their flags with them.
  EXPECT_TRUE(holder.ContainsSample(1));
  holder.SortByCol();
  EXPECT_EQ(IDs(holder), (QStringList{"left", "same1", "same2", "same3", "first", "late"}));
}

TEST(Holder, AFileThatDoesNotReadLeavesTheHolderAsItWas) {
  struct Case {
    const char* Meaning;
    bool Plate;
    QStringList Lines;
    int32_t Error;
    QString Context;
  } cases[] = {
      {"a tray without its count", false, {"header"}, PlatformError::InputPastEnd, "New, line 2"},
      {"a tray count that is no number", false, {"header", "sixty"}, PlatformError::TypeMismatch, "New, line 2"},
      {"a tray with fewer lines than positions", false, {"h", "3", "A,1,1,1,0,1"}, PlatformError::InputPastEnd,
       "New, line 4"},
      {"a tray count beyond the view's", false, {"h", "2000000000"}, HolderError::TooManyPositions(), "New, line 2"},
      {"a bad position after good ones", false, {"h", "2", "A,1,1,1,0,1", "B:2,1,1,1,0,1"}, HolderError::BadID(),
       "New, line 4"},
      {"a plate without its radius", true, {"h", "12", "8"}, PlatformError::InputPastEnd, "New, line 4"},
      {"a plate of more wells than the view's", true, {"h", "200", "200", "3"}, HolderError::TooManyPositions(),
       "New, line 3"},
      {"a plate with a grid too wide", true, {"h", "40000", "0", "3"}, HolderError::TooManyPositions(),
       "New, line 3"},
      {"a plate with fewer lines than wells", true, {"h", "2", "1", "3", "1 1 A1"}, PlatformError::InputPastEnd,
       "New, line 6"},
      {"a plate line without its Y", true, {"h", "1", "1", "3", "1 A1"}, PlatformError::TypeMismatch,
       "New, line 5"},
      {"a plate well with a colon", true, {"h", "1", "1", "3", "1 1 A:1"}, HolderError::BadID(), "New, line 5"},
  };
  for (const Case& c : cases) {
    CHolder holder;
    holder.Define(kThreeCells);
    holder.SetContainsSample(1, true);
    CErrorService::SetContext(QString());
    // Plate or tray import, chosen by the case; both return their error instead of raising it.
    const int32_t error = c.Plate ? holder.ImportPlate("New", Lines(c.Lines)) : holder.ImportTray("New", Lines(c.Lines));
    EXPECT_EQ(error, c.Error) << c.Meaning;
    EXPECT_EQ(CErrorService::Context(), c.Context) << c.Meaning;
    EXPECT_EQ(holder.Definition(), kThreeCells) << c.Meaning;
    // The rinse position and the sample flag are kept as well, so a failed import changes no
    // state.
    EXPECT_EQ(holder.RinsePos(), 2) << c.Meaning;
    EXPECT_TRUE(holder.ContainsSample(1)) << c.Meaning;
  }
}

// Define raises its error instead of returning it, so ErrorOf catches it; the context starts with
// the definition's first line, "D".
TEST(Holder, ADefinitionThatDoesNotReadRaisesAndKeepsTheHolder) {
  struct Case {
    const char* Meaning;
    QString Text;
    int32_t Error;
    QString Context;
  } cases[] = {
      {"fewer lines than positions", "D\n3:-1:-1\nA:1:1:1:0:True\n", PlatformError::InputPastEnd, "D, line 4"},
      {"a count beyond the view's", "D\n2000000000:-1:-1\n", HolderError::TooManyPositions(), "D, line 2"},
      {"rows beyond the view's", "D\n1:1:1e9\nA:1:1:1:0:True\n", HolderError::TooManyPositions(), "D, line 2"},
      {"a count that is no number", "D\nmany\n", PlatformError::TypeMismatch, "D, line 2"},
      {"an empty place", "D\n1:-1:-1\nA::1:1:0:True\n", HolderError::BadPosition(), "D, line 3"},
      {"a semicolon in an ID", "D\n1:-1:-1\nA;B:1:1:1:0:True\n", HolderError::BadID(), "D, line 3"},
  };
  for (const Case& c : cases) {
    CHolder holder;
    holder.Define(kThreeCells);
    CErrorService::SetContext(QString());
    EXPECT_EQ(ErrorOf([&] { holder.Define(c.Text); }), c.Error) << c.Meaning;
    EXPECT_EQ(CErrorService::Context(), c.Context) << c.Meaning;
    EXPECT_EQ(holder.Definition(), kThreeCells) << c.Meaning;
  }
}

// A count reaches a holder through its definition, a tray file and the
// property: a damaged one gives an empty holder or is refused, and looking
// positions up afterwards finds none or the old ones, never a fault.
TEST(Holder, ADamagedCountGivesAnEmptyHolderOrIsRefused) {
  // The same count goes through three readers. Definition and tray file fail on a missing position
  // line; the property sets the count with no lines to read.
  const struct {
    const char* Name;
    std::function<int32_t(CHolder&, const QString&)> Read;
  } readers[] = {
      {"definition",
       [](CHolder& h, const QString& c) { return ErrorOf([&] { h.Define("tray\n" + c + ":0:0\n"); }); }},
      {"tray file", [](CHolder& h, const QString& c) { return h.ImportTray("tray", Lines({"header", c})); }},
      {"property", [](CHolder& h, const QString& c) { return ErrorOf([&] { h.Let("NrPos", Variant(c)); }); }},
  };
  struct Case {
    const char* Meaning;
    QString Count;
    int32_t TextError;  // of the definition and the tray file, which hold no position line
    int32_t PropertyError;
  } cases[] = {
      {"a negative count", "-1", 0, 0},
      {"the most negative count", "-2147483648", 0, 0},
      {"no positions", "0", 0, 0},
      {"more positions than lines", "3", PlatformError::InputPastEnd, 0},
      {"more positions than the view shows", "32768", HolderError::TooManyPositions(),
       HolderError::TooManyPositions()},
      {"a count beyond 32 bits", "9999999999", PlatformError::Overflow, PlatformError::Overflow},
      {"no number", "many", PlatformError::TypeMismatch, PlatformError::TypeMismatch},
  };
  for (const auto& reader : readers) {
    for (const Case& c : cases) {
      const QString meaning = QStringLiteral("%1 by the %2").arg(c.Meaning, reader.Name);
      const int32_t expected = QLatin1String(reader.Name) == "property" ? c.PropertyError : c.TextError;
      CHolder holder;
      holder.Define(kThreeCells);
      EXPECT_EQ(reader.Read(holder, c.Count), expected) << qPrintable(meaning);
      // A refused count keeps the old holder, whose rinse position is still found as "RINSE" at
      // index 2.
      if (expected != 0) {
        EXPECT_EQ(holder.Definition(), kThreeCells) << qPrintable(meaning);
        EXPECT_EQ(holder.PosIndex("RINSE"), 2) << qPrintable(meaning);
        continue;
      }
      // An accepted count leaves that many positions (none when negative), none with an ID the old
      // holder had; FirstSamplePos still falls back to 1.
      EXPECT_EQ(holder.NrPos(), std::max(0, c.Count.toInt())) << qPrintable(meaning);
      EXPECT_EQ(holder.PosIndex("A"), -1) << qPrintable(meaning);
      EXPECT_EQ(holder.PosIndex("rinse"), -1) << qPrintable(meaning);
      EXPECT_EQ(holder.PosRange(), "{}") << qPrintable(meaning);
      EXPECT_EQ(holder.FirstSamplePos(), 1) << qPrintable(meaning);
      // What an empty holder writes reads back as the same empty holder.
      CHolder copy;
      copy.Define(holder.Definition());
      EXPECT_EQ(copy.Definition(), holder.Definition()) << qPrintable(meaning);
      EXPECT_EQ(copy.PosIndex("A"), -1) << qPrintable(meaning);
    }
  }
}

TEST(Holder, ANameWithALineBreakCannotShiftTheDefinition) {
  CHolder holder;
  ASSERT_EQ(holder.ImportTray("two\nlines\r", Lines({"h", "1", "A,1,2,3,4,1"})), 0);
  // Line breaks in a name become blanks ("two\nlines\r" gives "two lines "), so the name stays on
  // the definition's first line.
  EXPECT_EQ(holder.Name(), "two lines ");
  holder.SetName("set\nby hand");
  CHolder copy;
  copy.Define(holder.Definition());
  EXPECT_EQ(copy.Name(), "set by hand");
  EXPECT_EQ(Geometry(copy), QStringList{"A 1 2 3 4 allow"});
}

TEST(Holder, ImportsByNameTakeTheLinesObject) {
  CHolder holder;
  auto lines = std::make_shared<CStringList>(QStringList{"h", "1", "1", "4", "10 20 A1"});
  // Called by name, the imports take the lines as an object reference; a null reference raises
  // ObjectRequired.
  EXPECT_EQ(holder.Call("ImportPlate", {Variant("P"), Variant(Variant::ObjectRef(lines))}).ToLong(), 0);
  EXPECT_EQ(holder.Get("PosRange").ToString(), "{A1}");
  EXPECT_EQ(ErrorOf([&] { holder.Call("ImportTray", {Variant("T"), Variant(Variant::ObjectRef())}); }),
            PlatformError::ObjectRequired);
}
}  // namespace
