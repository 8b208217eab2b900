/*
 * Checks the validation report helpers against exact expected texts: the clipboard report, the
 * tab-separated log line, record names and their split, record file names, and the buffer handed
 * to a calculator. Most tests start from SampleView and change only what they probe. Its six rows
 * follow a fixed order: Raman wavelength, intensity, S/N, drift, then two Rayleigh wavelengths.
 * Spacing, CRLF line ends and field order are all part of what is tested.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "validation/core/ValidReport.h"

namespace {
const QDateTime kRunTime(QDate(2024, 3, 5), QTime(14, 7, 9));

// Only rows 0, 2, 4 and 5 get limits and a Passed or Failed state; rows 1 and 3 have empty states,
// and the golden text shows them without limits or verdict.
CValidReportView SampleView() {
  CValidReportView view;
  view.Company = "Brekkeson";
  view.Instrument = "Lab 2";
  view.Serial = "1234";
  view.LastValidated = "04/03/2024";
  view.Date = "05/03/2024";
  view.Comment = "weekly check";
  view.Analyst = "Ann Analyst";
  view.RunTime = kRunTime;
  const char* desc[] = {"Raman peak wavelength",       "Raman peak intensity",        "Raman S/N ratio",
                        "Drift [%/h]",                 "Rayleigh peak wavelength 1", "Rayleigh peak wavelength 2"};
  const char* result[] = {"397.0", "1523.4", "1012:1", "0.3", "350.0", "553.6"};
  const char* state[] = {"Passed", "", "Passed", "", "Passed", "Failed"};
  for (int i = 0; i < 6; ++i) view.Rows[i] = {desc[i], result[i], state[i]};
  view.MinRamW = "392.0";
  view.MaxRamW = "402.0";
  view.MinRamSN = "500:1";
  view.MinRay[0] = "346.0";
  view.MaxRay[0] = "354.0";
  view.MinRay[1] = "546.0";
  view.MaxRay[1] = "554.0";
  return view;
}
}  // namespace

// In the golden layout, row descriptions are padded to column 40, and Min and Max take five
// characters plus a space each; the state follows the result, upper-cased. Drift's result starts
// at column 40, under Min, while intensity's stands under Result.
TEST(ValidReport, ClipboardTextGolden) {
  // The run time in the converter's default date form, whatever the locale.
  const QString expected = QString(60, ' ') + CConvert::FormatDate(kRunTime, QString()) + QStringLiteral(
      "\r\n"
      "\r\n"
      "                   Instrument Validation\r\n"
      "\r\n"
      "\r\n"
      "\r\n"
      "Company:           Brekkeson\r\n"
      "\r\n"
      "Instrument:        Lab 2\r\n"
      "Serial number:     1234\r\n"
      "Last Validated:    04/03/2024\r\n"
      "Time:              05/03/2024\r\n"
      "Analyst:          Ann Analyst\r\n"
      "\r\n"
      "\r\n"
      "                                        Min   Max   Result\r\n"
      "Raman peak wavelength                   392.0 402.0 397.0  PASSED\r\n"
      "Raman peak intensity                                1523.4\r\n"
      "\r\n"
      "Raman S/N ratio                         500:1       1012:1   PASSED\r\n"
      "Drift [%/h]                             0.3\r\n"
      "\r\n"
      "Rayleigh peak wavelength 1              346.0 354.0 350.0  PASSED\r\n"
      "\r\n"
      "Rayleigh peak wavelength 2              546.0 554.0 553.6  FAILED\r\n"
      "\r\n"
      "\r\n"
      "weekly check\r\n");
  const QString text = ValidReport::ClipboardText(SampleView());
  // There are 28 line ends because the last line ends in CRLF too, so the split below gives 29
  // parts, the last one empty.
  EXPECT_EQ(text.count("\r\n"), 28);
  // Compare line by line first, so that a failure names the line.
  const QStringList got = text.split("\r\n"), want = expected.split("\r\n");
  ASSERT_EQ(got.size(), want.size());
  for (qsizetype i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(text, expected);
}

TEST(ValidReport, ClipboardColumnsOverflowAndEmptyStates) {
  CValidReportView view = SampleView();
  // The description is 45 characters against a 40-column field, and the state is neither Passed
  // nor Failed, which shows that any state is upper-cased. With the sample layout, index 16 is the
  // Raman wavelength row, 19 the S/N row and 22 the first Rayleigh row.
  view.Rows[0] = {QString(45, 'D'), "397.0", "Checking .."};
  view.Rows[2] = {"S/N", "1234567890:1", ""};
  view.Rows[4] = {"R1", "", ""};
  const QStringList lines = ValidReport::ClipboardText(view).split("\r\n");
  // A text longer than its column stays whole and pushes the rest on.
  EXPECT_EQ(lines[16], QString(45, 'D') + "392.0 402.0 397.0  CHECKING ..");
  // With no state, the S/N row ends right after its result, and a 12-character result leaves no
  // padding.
  EXPECT_EQ(lines[19], "S/N" + QString(37, ' ') + "500:1       1234567890:1");
  // An empty state ends the line after the padded result.
  EXPECT_EQ(lines[22], "R1" + QString(38, ' ') + "346.0 354.0 " + QString(7, ' '));
}

// The log line holds the time as dd.MM.yyyy HH:mm:ss, the analyst, the six row results in row
// order, the comment, and the verdict chosen by the bool. These are joined by tabs and ended by
// CRLF, giving ten fields and nine tabs.
TEST(ValidReport, LogLineGolden) {
  CValidReportView view = SampleView();
  const QDateTime now(QDate(2024, 3, 5), QTime(14, 25, 3));
  EXPECT_EQ(ValidReport::LogLine(view, true, now),
            "05.03.2024 14:25:03\tAnn Analyst\t397.0\t1523.4\t1012:1\t0.3\t350.0\t553.6\tweekly check\tPassed\r\n");
  // An empty comment keeps its own empty field, so the tab count stays at nine and the verdict
  // stays the tenth field.
  view.Comment.clear();
  const QString failed = ValidReport::LogLine(view, false, now);
  EXPECT_TRUE(failed.endsWith("\t553.6\t\tFailed\r\n")) << qPrintable(failed);
  EXPECT_EQ(failed.count('\t'), 9);
}

TEST(ValidReport, LogVerdictIsLocalised) {
  // Maps the two verdict words; Reset below restores the plain words for later tests.
  CLocalizer::SetMessages({"{Passed;Failed}\t{Bestanden;Nicht bestanden}"}, {});
  const QString passed = ValidReport::LogLine(SampleView(), true, kRunTime);
  const QString failed = ValidReport::LogLine(SampleView(), false, kRunTime);
  CLocalizer::Reset();
  EXPECT_TRUE(passed.endsWith("\tBestanden\r\n")) << qPrintable(passed);
  EXPECT_TRUE(failed.endsWith("\tNicht bestanden\r\n")) << qPrintable(failed);
}

// Each tab, CR or LF inside a field becomes one space, so the comment's CR LF turns into two
// spaces and the line keeps ten fields and one line end.
TEST(ValidReport, LogFieldsCannotBreakTheLine) {
  CValidReportView view = SampleView();
  view.Comment = "pasted\tcomment\r\nsecond line";
  view.Analyst = "A\nB";
  view.Rows[3].Result = "0.3\t";
  const QString line = ValidReport::LogLine(view, true, kRunTime);
  EXPECT_EQ(line.count('\t'), 9);
  EXPECT_EQ(line.count("\r\n"), 1);
  EXPECT_TRUE(line.endsWith("\r\n"));
  // Fields are indexed 0 for the time stamp, 1 for the analyst, 2 to 7 for the row results (5 is
  // drift), 8 for the comment and 9 for the verdict.
  const QStringList fields = line.chopped(2).split('\t');
  ASSERT_EQ(fields.size(), 10);
  EXPECT_EQ(fields[1], "A B");
  EXPECT_EQ(fields[5], "0.3 ");
  EXPECT_EQ(fields[8], "pasted comment  second line");
}

TEST(ValidReport, RecordNameAndItsSplit) {
  // The split takes the last opening parenthesis as the start of the serial. So 'A(b)(5)' keeps
  // '(b)' in the instrument, a missing closing parenthesis is tolerated, and a name without one
  // gets an empty serial.
  EXPECT_EQ(ValidReport::RecordName("Lab 2", "1234"), "Lab 2(1234)");
  struct Case {
    const char* Name;
    const char* Instrument;
    const char* Serial;
  } cases[] = {
      {"Lab 2(1234)", "Lab 2", "1234"}, {"A(b)(5)", "A(b)", "5"}, {"Plain", "Plain", ""},
      {"QR6()", "QR6", ""},              {"(7)", "", "7"},          {"Open(12", "Open", "12"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both outputs start as 'old', so each case also proves the split overwrites them, with empty
    // text where the name lacks that part.
    QString instrument = "old", serial = "old";
    ValidReport::SplitRecordName(c.Name, instrument, serial);
    EXPECT_EQ(instrument, c.Instrument);
    EXPECT_EQ(serial, c.Serial);
  }
}

TEST(ValidReport, RecordFileNamesStayInTheirFolder) {
  // The name's own rule is the base library's safe file name.
  const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9));
  // The name is followed by an underscore and the time as yyyy.MM.dd_HH.mm.ss; in '../x(1)' each
  // dot and the slash becomes an underscore.
  EXPECT_EQ(ValidReport::RecordFileName("Lab 2(1234)", now), "Lab 2(1234)_2024.03.05_14.07.09");
  EXPECT_EQ(ValidReport::RecordFileName("../x(1)", now), "___x(1)_2024.03.05_14.07.09");
  EXPECT_EQ(ValidReport::RecordFileName("", now), "__2024.03.05_14.07.09");
  // A name typed far too long is cut before the serial number, so that the
  // file with ".vld" fits 255 bytes.
  for (const QString& instrument : {QString(300, 'N'), QString(200, QChar(0xB5))}) {
    const QString file = ValidReport::RecordFileName(ValidReport::RecordName(instrument, "QR6-0001"), now);
    EXPECT_TRUE(file.endsWith("(QR6-0001)_2024.03.05_14.07.09")) << file.toStdString();
    EXPECT_TRUE(file.startsWith(instrument.left(10)));
    // The file name must land at 254 or 255 bytes, so the cut keeps as much of the instrument name
    // as fits while the serial and time stamp stay whole.
    EXPECT_LE(QFile::encodeName(file + ".vld").size(), 255);
    EXPECT_GE(QFile::encodeName(file + ".vld").size(), 254);
  }
}

TEST(ValidReport, CalculatorHandOffLayout) {
  CCurve curve;
  curve.SetID("RamanScan");
  curve.X()->SetValues({390, 391, 392});
  curve.Y()->SetValues({10, 80, 20});
  const QDateTime created(QDate(2024, 3, 5), QTime(14, 7, 9));
  // The buffer is read back from the start: a long, then a parameter set, then the curve, with
  // nothing after it.
  const auto buffer = ValidReport::CalculatorHandOff("Ann Analyst", created, curve);
  ASSERT_TRUE(buffer);
  buffer->Rewind();
  EXPECT_EQ(buffer->ReadLong(), 1);
  CParamSet info;
  info.Load(*buffer);
  CCurve sent;
  sent.Load(*buffer);
  EXPECT_TRUE(buffer->AtEnd());

  ASSERT_EQ(info.Count(), 3);
  const char* ids[] = {"Analyst", "Created", "SampleID"};
  const int32_t types[] = {4, 5, 4};
  // Def counts from 1, so array entry i is definition i + 1.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(ids[i]);
    ASSERT_TRUE(info.Def(i + 1));
    EXPECT_EQ(info.Def(i + 1)->ID(), ids[i]);
    EXPECT_EQ(info.Def(i + 1)->DataType(), types[i]);
  }
  EXPECT_EQ(info.Value(1).ToString(), "Ann Analyst");
  EXPECT_EQ(info.Value(2).ToSerialDate(), Variant::SerialFromDateTime(created));
  EXPECT_EQ(info.Value(3).ToString(), "Sealed Water Cell");
  EXPECT_TRUE(sent.IsEqual(curve));
}
