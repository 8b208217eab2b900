/*
 * Tests the exchange text that carries sample information. Tables become TAB-separated lines
 * through TableToLines, AddInfoSection puts them under a bracketed header, and the store proxy's
 * ExportAscii and ImportAscii write and read the file. GetInfoSection then finds a section again
 * and LinesToTable rebuilds it. The helpers in the anonymous namespace build a captioned
 * CGenericList and read its column IDs and cell texts back, so each test compares plain string
 * lists. Tests on StoreTest use its file paths and proxy; the other tests work on CStringList in
 * memory only.
 */
#include <QFile>
#include <QLocale>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CStringList.h"
#include "services/ImportInfo.h"
#include "services/testsupport/StoreTestSupport.h"

namespace {

// A table whose columns carry captions, the way sample preparation hands
// its lists out.
std::shared_ptr<CGenericList> Table(const QStringList& pCaptions, const QList<QStringList>& pRows) {
  // CGenericList counts columns and rows from 1, as every loop here does.
  auto table = std::make_shared<CGenericList>();
  table->SetColCount(static_cast<int32_t>(pCaptions.size()));
  for (int32_t c = 1; c <= pCaptions.size(); ++c)
    table->SetColDef(c, CAppServices::NewParamDef("Col" + QString::number(c), 4, pCaptions[c - 1], "", 1, "", "",
                                                  "", true, 0, 0));
  table->SetRowCount(static_cast<int32_t>(pRows.size()));
  for (int32_t r = 1; r <= pRows.size(); ++r)
    for (int32_t c = 1; c <= pRows[r - 1].size(); ++c) table->SetValue(c, r, Variant(pRows[r - 1][c - 1]));
  return table;
}

QStringList Ids(const CGenericList& pTable) {
  QStringList ids;
  for (int32_t c = 1; c <= pTable.ColCount(); ++c) ids << pTable.ColDef(c)->ID();
  return ids;
}

QList<QStringList> Rows(const CGenericList& pTable) {
  QList<QStringList> rows;
  for (int32_t r = 1; r <= pTable.RowCount(); ++r) {
    QStringList row;
    for (int32_t c = 1; c <= pTable.ColCount(); ++c) row << pTable.Value(c, r).ToString();
    rows << row;
  }
  return rows;
}

}  // namespace

TEST_F(StoreTest, ExchangeTextRoundTripsThroughAFile) {
  const QString file = Path("Data/Exchange/SampleInfo.Txt");
  auto generic = Table({"Batch", "Operator"}, {{"B-17", "Anna Meier"}});
  auto standards = Table({"SampleID", "Conc"}, {});
  // The comment cell holds a TAB and a CR LF, which would split the cell and the line; the
  // expected file shows each of those characters turned into a blank, so "first\tcell\r\nwith
  // breaks" becomes "first cell  with breaks".
  auto samples = Table({"SampleID", "Comment"}, {{"S1", "first\tcell\r\nwith breaks"}, {"S2", ""}});

  CStringList lines;
  // Each call appends its section to lines and returns 0.
  EXPECT_EQ(ImportInfo::AddInfoSection(*ImportInfo::TableToLines(*generic), "[Generic]", lines), 0);
  EXPECT_EQ(ImportInfo::AddInfoSection(*ImportInfo::TableToLines(*standards), "[Standards]", lines), 0);
  EXPECT_EQ(ImportInfo::AddInfoSection(*ImportInfo::TableToLines(*samples), "[Samples]", lines), 0);
  ASSERT_EQ(mProxy->ExportAscii(file, lines), 0);
  // The standards table has no rows, so its section is left out of the file entirely; every cell,
  // captions included, is followed by a TAB and every line ends with CR LF.
  EXPECT_EQ(ReadAll(file), QByteArray("[Generic]\r\nBatch\tOperator\t\r\nB-17\tAnna Meier\t\r\n"
                                      "[Samples]\r\nSampleID\tComment\t\r\nS1\tfirst cell  with breaks\t\r\n"
                                      "S2\t\t\r\n"));

  CStringList read;
  ASSERT_EQ(mProxy->ImportAscii(file, read), 0);
  auto genericBack = ImportInfo::LinesToTable(*ImportInfo::GetInfoSection("[Generic]", read));
  EXPECT_EQ(Ids(*genericBack), (QStringList{"Batch", "Operator"}));
  EXPECT_EQ(Rows(*genericBack), (QList<QStringList>{{"B-17", "Anna Meier"}}));
  EXPECT_EQ(genericBack->ColDef(1)->DataType(), 4);
  auto samplesBack = ImportInfo::LinesToTable(*ImportInfo::GetInfoSection("[Samples]", read));
  EXPECT_EQ(Ids(*samplesBack), (QStringList{"SampleID", "Comment"}));
  EXPECT_EQ(Rows(*samplesBack), (QList<QStringList>{{"S1", "first cell  with breaks"}, {"S2", ""}}));
  // An absent section gives an empty table of zero columns and rows, not an error.
  auto standardsBack = ImportInfo::LinesToTable(*ImportInfo::GetInfoSection("[Standards]", read));
  EXPECT_EQ(standardsBack->ColCount(), 0);
  EXPECT_EQ(standardsBack->RowCount(), 0);

  // Three empty lists write an empty file, which the import refuses.
  CStringList none;
  // Return values are not checked here; a table without rows appends nothing, so none stays empty.
  for (const char* header : {"[Generic]", "[Standards]", "[Samples]"})
    ImportInfo::AddInfoSection(*ImportInfo::TableToLines(*Table({"A"}, {})), header, none);
  ASSERT_EQ(mProxy->ExportAscii(file, none), 0);
  EXPECT_EQ(ReadAll(file), QByteArray());
  // Importing an empty file fails with InputPastEnd, so a file written from empty lists cannot be
  // read back.
  EXPECT_EQ(mProxy->ImportAscii(file, read), PlatformError::InputPastEnd);
}

// The header must match exactly, letter case included; the cases show that a section ends at a
// blank line or a header-like line such as [EOF] or [Generic], while a row of cells that merely
// starts with a bracket stays in.
TEST(ImportInfoTest, SectionsAreFoundByTheirExactHeaderAndEndAtABlankOrBracketLine) {
  struct Case {
    const char* Name;
    QStringList Lines;
    QStringList Expected;
  };
  const Case cases[] = {
      {"plain", {"[Samples]", "A\t", "1\t"}, {"A\t", "1\t"}},
      {"wrong case", {"[samples]", "A\t", "1\t"}, {}},
      {"missing", {"[Generic]", "A\t", "1\t"}, {}},
      {"one line only", {"[Samples]"}, {}},
      {"blank line ends it", {"[Samples]", "A\t", "1\t", "", "2\t"}, {"A\t", "1\t"}},
      {"bracket at line start ends it", {"[Samples]", "A\t", "[EOF]", "1\t"}, {"A\t"}},
      {"bracket inside a cell does not", {"[Samples]", "A\t", "x[1]\t"}, {"A\t", "x[1]\t"}},
      {"a row starting with a bracket does not", {"[Samples]", "A\tB\t", "[QC] 2\t5\t", "3\t"},
       {"A\tB\t", "[QC] 2\t5\t", "3\t"}},
      {"out of order", {"[Samples]", "S\t", "s1\t", "[Generic]", "G\t", "g1\t"}, {"S\t", "s1\t"}},
      {"next section ends it", {"[Generic]", "G\t", "[Samples]", "S\t", "s1\t", "[Standards]", "T\t"},
       {"S\t", "s1\t"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A header with nothing after it, as in "one line only", gives an empty section.
    EXPECT_EQ(ImportInfo::GetInfoSection("[Samples]", CStringList(c.Lines))->ToStringList(), c.Expected);
  }
}

TEST(ImportInfoTest, TablesTakeTheCaptionLineAsColumnsAndFitEachRowToThem) {
  struct Case {
    const char* Name;
    QStringList Lines;
    QStringList Ids;
    QList<QStringList> Rows;
  };
  // The first line gives the column IDs, with or without a trailing TAB; each later row is padded
  // with empty cells or cut to the caption count, so captions A, B, C with the row "1" give "1",
  // "", "".
  const Case cases[] = {
      {"written form", {"ID\tConc\t", "S1\t2.5\t"}, {"ID", "Conc"}, {{"S1", "2.5"}}},
      {"without final TAB", {"ID\tConc", "S1\t2.5"}, {"ID", "Conc"}, {{"S1", "2.5"}}},
      {"short row", {"A\tB\tC\t", "1\t"}, {"A", "B", "C"}, {{"1", "", ""}}},
      {"long row", {"A\t", "1\t2\t3\t"}, {"A"}, {{"1"}}},
      {"empty cells stay", {"A\tB\t", "\t2\t"}, {"A", "B"}, {{"", "2"}}},
      {"caption only", {"A\tB\t"}, {"A", "B"}, {}},
      {"no lines", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto table = ImportInfo::LinesToTable(CStringList(c.Lines));
    EXPECT_EQ(Ids(*table), c.Ids);
    EXPECT_EQ(Rows(*table), c.Rows);
  }

  // Writing: the caption line and one line per row, a TAB after every cell.
  auto table = Table({"ID", "Conc"}, {{"S1", "2.5"}});
  EXPECT_EQ(ImportInfo::TableToLines(*table)->ToStringList(), (QStringList{"ID\tConc\t", "S1\t2.5\t"}));
  CStringList target;
  EXPECT_EQ(ImportInfo::AddInfoSection(CStringList(QStringList{"ID\t"}), "[Samples]", target), 0);
  // A section needs at least one data row; a caption line alone appends nothing and still returns
  // 0.
  EXPECT_EQ(target.Count(), 0);  // a caption line alone is no section
  // An empty Variant gives an empty string.
  EXPECT_EQ(ImportInfo::CellText(Variant()), QString());
  EXPECT_EQ(ImportInfo::CellText(Variant(3)), "3");
}

TEST(ImportInfoTest, NumbersGoOutPlainWhateverTheUsersSettingsAndAMissingOneAsNothing) {
  // The text is read by other programs: neither grouping nor a decimal
  // comma, nor the marker of a missing value.
  const QLocale before;
  // The German default groups digits and uses a decimal comma, so any conversion that follows the
  // locale would fail here; the locale is set back after the checks.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const std::pair<Variant, const char*> cases[] = {
      {Variant(12345.5), "12345.5"},
      {Variant(-1234567.25), "-1234567.25"},
      {Variant(0.1), "0.1"},
      {Variant(CConvert::NoValue(2)), ""},
      {Variant(int32_t(7)), "7"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ImportInfo::CellText(value), QString::fromLatin1(text)) << text;
  QLocale::setDefault(before);
}

// A text another program wrote in its 8-bit code page reads as it was
// written, line by line beside lines in UTF-8.
TEST_F(StoreTest, AnExchangeTextInWindows1252ReadsAsWritten) {
  const QString file = Path("Data/Exchange/SampleInfo.Txt");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // The first data row is written in the 8-bit code page and the second in UTF-8; the expected
  // rows show each decoded as its writer meant, and the empty comment of the second row kept.
  out.write("[Samples]\r\nSampleID\tComment\t\r\nS2\xb5\t5 \x80\t\r\nS3\xc2\xb5\t\t\r\n");
  out.close();
  CStringList read;
  ASSERT_EQ(mProxy->ImportAscii(file, read), 0);
  EXPECT_EQ(Rows(*ImportInfo::LinesToTable(*ImportInfo::GetInfoSection("[Samples]", read))),
            (QList<QStringList>{{QString::fromUtf8("S2\u00b5"), QString::fromUtf8("5 \u20ac")},
                                {QString::fromUtf8("S3\u00b5"), ""}}));
}

TEST_F(StoreTest, AwkwardCellsComeBackAsTheyWereWritten) {
  // Cells that a plain writer loses or that end a section on reading.
  const QStringList awkward = {"[QC] 2", "  leading blanks", "[Samples]", "[EOF]", "\"quoted\"", "\"",
                               "say \"hi\"", "trailing  ", "", "[", " ", "x[1]", "\"\"", "plain"};
  QList<QStringList> rows;
  for (const QString& cell : awkward) rows << QStringList{cell, cell};
  // The captions also start with a bracket or a blank, so the caption line has to survive as well.
  auto samples = Table({"[ID]", " Comment"}, rows);
  CStringList lines;
  ASSERT_EQ(ImportInfo::AddInfoSection(*ImportInfo::TableToLines(*samples), "[Samples]", lines), 0);
  // A second section after Samples shows that no awkward cell ended the Samples section early or
  // ran into the next one.
  ASSERT_EQ(ImportInfo::AddInfoSection(*ImportInfo::TableToLines(*Table({"Batch"}, {{"B1"}})), "[Generic]", lines), 0);
  const QString file = Path("Data/Exchange/SampleInfo.Txt");
  ASSERT_EQ(mProxy->ExportAscii(file, lines), 0);
  CStringList read;
  ASSERT_EQ(mProxy->ImportAscii(file, read), 0);
  auto back = ImportInfo::LinesToTable(*ImportInfo::GetInfoSection("[Samples]", read));
  EXPECT_EQ(Ids(*back), (QStringList{"[ID]", " Comment"}));
  EXPECT_EQ(Rows(*back), rows);
  EXPECT_EQ(Rows(*ImportInfo::LinesToTable(*ImportInfo::GetInfoSection("[Generic]", read))),
            (QList<QStringList>{{"B1"}}));
  // A peer's unquoted row that starts with a bracket is a row all the same.
  EXPECT_EQ(Rows(*ImportInfo::LinesToTable(CStringList(QStringList{"ID\t", "[QC] 2\t"}))),
            (QList<QStringList>{{"[QC] 2"}}));
}
