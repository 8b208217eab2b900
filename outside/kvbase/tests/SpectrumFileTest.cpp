/*
 * Checks the export of acquired data to the ZQAscii text format, and the reading back of that
 * format and of plain two-column correction tables. Each test builds an acquisition method with
 * its axes, points and one result definition, then attaches it to a CAcqData. Items are added with
 * their sample IDs and their values stored. ExportAcqData writes the file, which is then compared
 * as text or read back by ReadSpectrum into a parameter set and a table. The checks cover number
 * text, missing points, identifiers with line breaks, maps, several items, file modes in a shared
 * folder, and damaged input that must leave the table unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSpectrumFile.h"
#include "kvbase/KvNoValue.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "RecordTestSupport.h"

namespace {
// WriteOnly truncates an existing file, so the damaged cases can reuse one path.
void WriteText(const QString& pPath, const QByteArray& pText) {
  QFile file(pPath);
  file.open(QIODevice::WriteOnly);
  file.write(pText);
}

// Reads the raw bytes, so the CR LF line ends of the export are compared as written.
QByteArray ReadText(const QString& pPath) {
  QFile file(pPath);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}
}  // namespace

// Every number cell, on the axis and in a curve, is Qt's shortest text of
// its value: the turns between decimal and exponent form, zeros of either
// sign, subnormals and the largest numbers; a value that is not finite is
// missing ("~").
TEST(SpectrumFile, NumbersAreWrittenInTheirShortestText) {
  // The values sit at the turns between decimal and exponent form, and include both zeros, the
  // smallest subnormal, a negative value near the smallest normal and the largest double.
  const std::vector<double> values = {0.0, -0.0, 1e-5, 1e-4, 1.2e-4, -1e-3, 1e4, 1e5, 1.2e6, 1.2e7, 1e15, 1e16, 1e21,
                                      123456789012345678.0, 0.1, 0.1 + 0.2, 1.0 / 3, 4.9e-324, -2.2250738585072009e-308,
                                      1e-300, 1.7976931348623157e308, std::nextafter(1e-4, 0.0),
                                      std::nextafter(1e5, 1e300), 999999.5, 400.1};
  QTemporaryDir dir;
  CMethAcquis method;
  method.SetAxisCount(1);
  method.SetSubAxisCount(1, 1);
  method.SetAxisDef(1, 1, CAppServices::NewParamDef("EmWl", 2, "Em. WL", "nm", 1, "0.0", "", "", true, 0, 0));
  // The 25 values give 28 points, so the axis wraps: points 26 to 28 reuse 0, -0 and 1e-5 through
  // the modulo.
  const int32_t points = static_cast<int32_t>(values.size()) + 3;
  method.SetPointCount(1, points);
  for (int32_t j = 1; j <= points; ++j) method.SetPointValue(1, 1, j, values[static_cast<size_t>(j - 1) % values.size()]);
  method.SetResultDefCount(1);
  method.SetResultDef(1, CAppServices::NewResultDef("Int", 2, "Int", "#", "0.000"));
  CAcqData data;
  data.SetMethod(method);
  CParamSet info;
  info.Add(CAppServices::NewParamDef("SampleID", 4, "", "", 1, "", "", "", true, 0, 0), Variant("S1"));
  const int32_t item = data.AddSample(info);
  // The curve runs in reverse, so point 1 holds 400.1. Points 26 to 28 get NaN, infinity and minus
  // infinity.
  std::vector<double> ys(values.rbegin(), values.rend());
  ys.insert(ys.end(), {std::nan(""), INFINITY, -INFINITY});
  for (int32_t j = 1; j <= points; ++j) data.StoreValues(item, j, 3, CVector({ys[static_cast<size_t>(j - 1)]}), 0);

  const QString path = dir.filePath("r1.sp");
  int32_t error = -1;
  ASSERT_EQ(CSpectrumFile::ExportAcqData(path, data, "ZQAscii", error), 0);
  const QByteArray text = ReadText(path);
  // Expected cell text is Qt's shortest round-trip form in 'g', and "~" for NaN and both
  // infinities.
  const auto shortest = [](double pValue) {
    return std::isfinite(pValue) ? QString::number(pValue, 'g', QLocale::FloatingPointShortest) : QString("~");
  };
  // The header names the axis ID and the sample ID. Each row is the axis value, a tab, the curve
  // value and CR LF, and the file must end with exactly these rows.
  QString rows = "EmWl\tS1\r\n";
  for (int32_t j = 1; j <= points; ++j)
    rows += shortest(values[static_cast<size_t>(j - 1) % values.size()]) + "\t" + shortest(ys[static_cast<size_t>(j - 1)]) +
            "\r\n";
  EXPECT_TRUE(text.endsWith(rows.toLatin1())) << text.toStdString();
}

// Point 2 is never stored and is written as "~". The values 1/3 and -2e-7 are written in full and
// read back as the identical doubles.
TEST(SpectrumFile, ExportedDataReadBackWithMissingPointsAndExactNumbers) {
  QTemporaryDir dir;
  CMethAcquis method;
  method.SetAxisCount(1);
  method.SetSubAxisCount(1, 1);
  method.SetAxisDef(1, 1, CAppServices::NewParamDef("EmWl", 2, "Em. WL", "nm", 1, "0.0", "", "", true, 0, 0));
  method.SetPointCount(1, 3);
  for (int j = 1; j <= 3; ++j) method.SetPointValue(1, 1, j, 400 + 0.1 * j);
  method.SetResultDefCount(1);
  method.SetResultDef(1, CAppServices::NewResultDef("Int", 2, "Int", "#", "0.000"));
  CAcqData data;
  data.SetName("Result 1");
  data.SetMethod(method);
  CParamSet info;
  info.Add(CAppServices::NewParamDef("SampleID", 4, "", "", 1, "", "", "", true, 0, 0), Variant("S1"));
  int32_t item = data.AddSample(info);
  data.StoreValues(item, 1, 3, CVector({1.0 / 3}), 0);
  data.StoreValues(item, 3, 3, CVector({-2e-7}), 0);

  const QString path = dir.filePath("r1.sp");
  int32_t error = -1;
  EXPECT_EQ(CSpectrumFile::ExportAcqData(path, data, "ZQAscii", error), 0);
  EXPECT_EQ(error, 0);
  const QByteArray text = ReadText(path);
  EXPECT_TRUE(text.startsWith("#ZQAscii 1\r\n[Info]\r\nKind\tSpectrum\r\n"));
  EXPECT_TRUE(text.contains("EmWl\tS1\r\n400.1\t0.3333333333333333\r\n400.2\t~\r\n400.3\t-2e-07\r\n"))
      << text.toStdString();

  EXPECT_EQ(CSpectrumFile::FileFormat(path), "ZQAscii");
  CParamSet readInfo;
  CGenericList table;
  ASSERT_EQ(CSpectrumFile::ReadSpectrum(path, readInfo, table, "ZQAscii"), 0);
  // The table is indexed column first: Value(1, 2) is the axis at row 2, and Value(2, 2) is the
  // missing point, which reads as kNoValueNumber.
  EXPECT_EQ(readInfo.ValueOf("Name"), Variant("Result 1"));
  ASSERT_EQ(table.ColCount(), 2);
  ASSERT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.Value(1, 2).ToDouble(), 400.2);
  EXPECT_EQ(table.Value(2, 1).ToDouble(), 1.0 / 3);
  EXPECT_EQ(table.Value(2, 2).ToDouble(), kNoValueNumber);
  EXPECT_EQ(table.Value(2, 3).ToDouble(), -2e-7);

  // A folder that does not exist makes the export answer nonzero and set error.
  EXPECT_NE(CSpectrumFile::ExportAcqData(dir.filePath("no/dir/x.td"), data, "ZQAscii", error), 0);
  EXPECT_NE(error, 0);
  // Into a store's set-group-id folder the export is its group's, whatever
  // the account's umask, as the records beside it are.
  const CSharedFolder shared(dir.path());
  ASSERT_EQ(CSpectrumFile::ExportAcqData(shared.Path("r1.sp"), data, "ZQAscii", error), 0);
  // 0660 is read and write for owner and group and nothing for others, and the bytes match the
  // export made outside the shared folder.
  EXPECT_EQ(CSharedFolder::ModeOf(shared.Path("r1.sp")), 0660u);
  EXPECT_EQ(ReadText(shared.Path("r1.sp")), ReadText(path));
}

// Every CR, LF or tab in an ID or the name reads back as one space each. So "Em\r\nWl" becomes "Em
// Wl" with two spaces, "S3\r" ends in a space, and "Result\n2" becomes "Result 2". Three samples
// plus the axis give four columns.
TEST(SpectrumFile, LineBreaksAndTabsInIdentifiersStillReadBack) {
  QTemporaryDir dir;
  CMethAcquis method;
  method.SetAxisCount(1);
  method.SetSubAxisCount(1, 1);
  method.SetAxisDef(1, 1, CAppServices::NewParamDef("Em\r\nWl", 2, "Em. WL", "nm", 1, "0.0", "", "", true, 0, 0));
  method.SetPointCount(1, 2);
  for (int j = 1; j <= 2; ++j) method.SetPointValue(1, 1, j, 400 + j);
  method.SetResultDefCount(1);
  method.SetResultDef(1, CAppServices::NewResultDef("Int", 2, "Int", "#", "0.000"));
  CAcqData data;
  data.SetName("Result\n2");
  data.SetMethod(method);
  const QStringList ids = {"S1\nsecond line", "S2\tshifted", "S3\r"};
  for (const QString& id : ids) {
    CParamSet info;
    info.Add(CAppServices::NewParamDef("SampleID", 4, "", "", 1, "", "", "", true, 0, 0), Variant(id));
    const int32_t item = data.AddSample(info);
    data.StoreValues(item, 1, 3, CVector({1.5}), 0);
  }
  const QString path = dir.filePath("ids.sp");
  int32_t error = -1;
  ASSERT_EQ(CSpectrumFile::ExportAcqData(path, data, "ZQAscii", error), 0);
  CParamSet info;
  CGenericList table;
  ASSERT_EQ(CSpectrumFile::ReadSpectrum(path, info, table, "ZQAscii"), 0);
  EXPECT_EQ(info.ValueOf("Name"), Variant("Result 2"));
  ASSERT_EQ(table.ColCount(), 4);
  EXPECT_EQ(table.ColDef(1)->ID(), "Em  Wl");
  EXPECT_EQ(table.ColDef(2)->ID(), "S1 second line");
  EXPECT_EQ(table.ColDef(3)->ID(), "S2 shifted");
  EXPECT_EQ(table.ColDef(4)->ID(), "S3 ");
  EXPECT_EQ(table.RowCount(), 2);
}

// With two axes, each item gets one column per point of the second axis, headed by the sample ID
// and that point, such as S1(400) and S1(410). Rows follow the first axis, so x = 1 and y = 2
// store 100 * 2 + 1 = 201 in row 450 under S1(410).
TEST(SpectrumFile, AMapWritesOneColumnPerStepOfEachItem) {
  QTemporaryDir dir;
  CMethAcquis method;
  method.SetAxisCount(2);
  for (int axis = 1; axis <= 2; ++axis) {
    method.SetSubAxisCount(axis, 1);
    method.SetAxisDef(axis, 1,
                      CAppServices::NewParamDef(axis == 1 ? "EmWl" : "ExWl", 2, "", "nm", 1, "0.0", "", "", true, 0, 0));
  }
  method.SetPointCount(1, 3);
  for (int j = 1; j <= 3; ++j) method.SetPointValue(1, 1, j, 450 + 0.5 * (j - 1));
  method.SetPointCount(2, 2);
  for (int j = 1; j <= 2; ++j) method.SetPointValue(2, 1, j, 400 + 10 * (j - 1));
  method.SetResultDefCount(1);
  method.SetResultDef(1, CAppServices::NewResultDef("Int", 2, "Int", "#", ""));
  CAcqData data;
  data.SetMethod(method);
  CParamSet info;
  info.Add(CAppServices::NewParamDef("SampleID", 4, "", "", 1, "", "", "", true, 0, 0), Variant("S1"));
  const int32_t item = data.AddSample(info);
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 2; ++y) data.StoreMapValues(item, x, y, 3, CVector({100.0 * y + x}));

  const QString path = dir.filePath("map.sp");
  int32_t error = -1;
  ASSERT_EQ(CSpectrumFile::ExportAcqData(path, data, "ZQAscii", error), 0);
  EXPECT_TRUE(ReadText(path).endsWith("[Data]\r\nEmWl\tS1(400)\tS1(410)\r\n450\t101\t201\r\n"
                                      "450.5\t102\t202\r\n451\t103\t203\r\n"))
      << ReadText(path).toStdString();
}

// Standards and then samples, each item's own curve or map, whatever the
// order its points were stored in: without an axis every curve runs to its
// item's highest point and the rows to the longest; a map gives a column
// per y step of every item, an unmeasured step missing.
TEST(SpectrumFile, SeveralItemsGiveEachItsOwnColumns) {
  // Gives the axis one sub-axis and the listed points, numbered from 1.
  const auto axis = [](CMethAcquis& pMethod, int32_t pAxis, const char* pID, std::vector<double> pPoints) {
    pMethod.SetSubAxisCount(pAxis, 1);
    pMethod.SetAxisDef(pAxis, 1, CAppServices::NewParamDef(pID, 2, "", "nm", 1, "0.0", "", "", true, 0, 0));
    pMethod.SetPointCount(pAxis, static_cast<int32_t>(pPoints.size()));
    for (size_t p = 0; p < pPoints.size(); ++p) pMethod.SetPointValue(pAxis, 1, static_cast<int32_t>(p) + 1, pPoints[p]);
  };
  // read has no axis, so its rows are numbered 1, 2, 3 under a column headed X.
  CMethAcquis read;
  CMethAcquis map;
  map.SetAxisCount(2);
  axis(map, 1, "EmWl", {450, 450.5});
  axis(map, 2, "ExWl", {400, 410});
  struct SPoint {
    int32_t ResType, Item, Point, Step;
    double Value;
  };
  const struct {
    const char* Meaning;
    CMethAcquis& Method;
    std::vector<SPoint> Points;
    const char* Data;
  } cases[] = {
      {"without an axis",
       read,
       {{3, 2, 3, 0, 23}, {1, 1, 2, 0, 12}, {3, 1, 1, 0, 31}, {3, 2, 1, 0, 21}},
       "X\tR1\tS1\tS2\r\n1\t~\t31\t21\r\n2\t12\t~\t~\r\n3\t~\t~\t23\r\n"},
      {"maps",
       map,
       {{3, 2, 2, 2, 222}, {1, 1, 1, 1, 111}, {3, 1, 1, 2, 312}, {1, 1, 2, 2, 122}, {3, 2, 1, 1, 211}},
       "EmWl\tR1(400)\tR1(410)\tS1(400)\tS1(410)\tS2(400)\tS2(410)\r\n"
       "450\t111\t~\t~\t312\t211\t~\r\n450.5\t~\t122\t~\t~\t~\t222\r\n"},
  };
  QTemporaryDir dir;
  // Item counts within the standards or the samples, as the expected columns show: Item 1 with
  // ResType 1 lands under R1, and with ResType 3 under S1. Without an axis the rows run to the
  // highest stored point, 3 for S2, and unstored points read "~". In the map, 312 is S1 at 450 and
  // y step 2, so S1(400) stays "~".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    c.Method.SetResultDefCount(1);
    c.Method.SetResultDef(1, CAppServices::NewResultDef("Int", 2, "Int", "#", ""));
    CAcqData data;
    data.SetMethod(c.Method);
    for (const char* id : {"R1", "S1", "S2"}) {
      CParamSet info;
      info.Add(CAppServices::NewParamDef("SampleID", 4, "", "", 1, "", "", "", true, 0, 0), Variant(id));
      id[0] == 'R' ? data.AddStd(info) : data.AddSample(info);
    }
    // Points are stored out of order, and the expected text still lists them by item and point.
    for (const SPoint& p : c.Points) {
      if (p.Step > 0)
        data.StoreMapValues(p.Item, p.Point, p.Step, p.ResType, CVector({p.Value}));
      else
        data.StoreValues(p.Item, p.Point, p.ResType, CVector({p.Value}), 0);
    }
    const QString path = dir.filePath("items.sp");
    int32_t error = -1;
    ASSERT_EQ(CSpectrumFile::ExportAcqData(path, data, "ZQAscii", error), 0);
    EXPECT_TRUE(ReadText(path).endsWith(QByteArray("[Data]\r\n").append(c.Data))) << ReadText(path).toStdString();
  }
}

// A file without the format line is read as XYText, accepting a space, tab or semicolon between
// the numbers and LF or CR LF line ends, and skipping the blank line, which gives 3 rows. Value(2,
// 3) is the y of the third row.
TEST(SpectrumFile, PlainCorrectionTablesAndDamagedFiles) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("lamp.cor");
  WriteText(plain, "300 0.5\r\n310\t0.75\n320;1.0\n\n");
  EXPECT_EQ(CSpectrumFile::FileFormat(plain), "XYText");
  CParamSet info;
  CGenericList table;
  ASSERT_EQ(CSpectrumFile::ReadSpectrum(plain, info, table, CSpectrumFile::FileFormat(plain)), 0);
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.Value(2, 3).ToDouble(), 1.0);

  struct Case {
    const char* Name;
    QByteArray Text;
  };
  // Each damaged file must fail with BadRecord and leave the table with the three rows it got from
  // the plain file.
  const std::vector<Case> damaged = {
      {"text in a number cell", "#ZQAscii 1\r\n[Data]\r\nX\tY\r\n1\tabc\r\n"},
      {"a row with a missing cell", "#ZQAscii 1\r\n[Data]\r\nX\tY\r\n1\r\n"},
      {"an info line without a value", "#ZQAscii 1\r\n[Info]\r\nKind\r\n[Data]\r\nX\r\n"},
      {"no data section", "#ZQAscii 1\r\n[Info]\r\nKind\tSpectrum\r\n"},
  };
  for (const Case& c : damaged) {
    const QString path = dir.filePath("bad.sp");
    WriteText(path, c.Text);
    EXPECT_EQ(CSpectrumFile::ReadSpectrum(path, info, table, "ZQAscii"), RecordError::BadRecord()) << c.Name;
    EXPECT_EQ(table.RowCount(), 3) << c.Name;  // the table kept what it held
  }
  // A missing file gives FileNotFound from ReadSpectrum and an empty format name from FileFormat.
  EXPECT_EQ(CSpectrumFile::ReadSpectrum(dir.filePath("none.cor"), info, table, "XYText"),
            PlatformError::FileNotFound);
  EXPECT_EQ(CSpectrumFile::FileFormat(dir.filePath("none.cor")), "");
}
