/*
 * Tests ModParams, which reads and writes the semicolon-separated parameter texts of a validation.
 * A scan text has eleven fields and a time-drive text twelve. Covered are field order, fallback
 * values, whole-number rounding, and the locale rule that lets only the time-drive wavelengths
 * take the user's decimal separator. Further tests cover the default sets per instrument model,
 * the refusal of sets that cannot be measured (with the target left unchanged), and the point
 * counts at the kMaxPoints bound. DisplayLocale switches the default QLocale for the length of a
 * scope.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "kvbase/CConvert.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "validation/core/ValidParams.h"

namespace {

// The marker a field of "~" is read into.
const double kNoParam = CConvert::NoValue();

// Switches the user's number form for one test and puts it back.
class DisplayLocale {
 public:
  // Saves the current default locale before setting the new one; the destructor puts it back, even
  // when a test leaves the scope early.
  explicit DisplayLocale(const QLocale& pLocale) : mPrevious(QLocale()) { QLocale::setDefault(pLocale); }
  ~DisplayLocale() { QLocale::setDefault(mPrevious); }

 private:
  QLocale mPrevious;
};

// Parses into a default-constructed set; any error thrown by the parser goes on to the caller.
CScanParams ParsedScan(const QString& pText) {
  CScanParams set;
  ModParams::ParseScanParams(set, pText);
  return set;
}

CTDParams ParsedTD(const QString& pText) {
  CTDParams set;
  ModParams::ParseTDParams(set, pText);
  return set;
}
}  // namespace

TEST(ValidParams, DefaultRamanScanReadsEveryFieldAndWritesItBack) {
  // Field order is Start;End;Interval;Speed;ExWl;ExSlit;EmSlit;Voltage;Min;Max;YMax. Writing adds
  // a trailing semicolon.
  const CScanParams set = ParsedScan("380;420;0.5;120;350;10;10;775;392;402;100");
  EXPECT_EQ(set.Start, 380);
  EXPECT_EQ(set.End, 420);
  EXPECT_EQ(set.Interval, 0.5);
  EXPECT_EQ(set.Speed, 120);
  EXPECT_EQ(set.ExWl, 350);
  EXPECT_EQ(set.ExSlit, 10);
  EXPECT_EQ(set.EmSlit, 10);
  EXPECT_EQ(set.Voltage, 775);
  EXPECT_EQ(set.Min, 392);
  EXPECT_EQ(set.Max, 402);
  EXPECT_EQ(set.YMax, 100);
  EXPECT_EQ(ModParams::FormatScanParams(set), "380;420;0.5;120;350;10;10;775;392;402;100;");
}

TEST(ValidParams, ScanTextsRoundTrip) {
  struct Case {
    const char* Text;
    const char* Written;
  } cases[] = {
      {"330;370;0.5;120;350;5;5;775;346;354;100", "330;370;0.5;120;350;5;5;775;346;354;100;"},
      // Ten fields: YMax falls back to 100; surplus fields are ignored.
      {"380;420;0.5;120;350;10;10;775;392;402", "380;420;0.5;120;350;10;10;775;392;402;100;"},
      {"380;420;0.5;120;350;10;10;775;392;402;~;", "380;420;0.5;120;350;10;10;775;392;402;100;"},
      {"380;420;0.5;120;350;10;10;775;392;402;250;9;9;9", "380;420;0.5;120;350;10;10;775;392;402;250;"},
      // Whole-number fields without value stay without value.
      {"380;420;0.25;~;350.125;2.5;2.5;~;391.5;402.75;1e4", "380;420;0.25;~;350.125;2.5;2.5;~;391.5;402.75;10000;"},
      // Blanks around fields are what the converter makes of them.
      {" 380 ; 420 ;0.5;120;350;10;10;775;392;402;100", "380;420;0.5;120;350;10;10;775;392;402;100;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const CScanParams set = ParsedScan(c.Text);
    EXPECT_EQ(ModParams::FormatScanParams(set), c.Written);
    // Parsing the written text again gives the same text, so the written form is stable.
    EXPECT_EQ(ModParams::FormatScanParams(ParsedScan(ModParams::FormatScanParams(set))), c.Written);
  }
}

TEST(ValidParams, WholeNumbersAreWrittenRoundedHalfToEven) {
  CScanParams set = ParsedScan("380;420;0.5;120;350;10;10;775;392;402;100");
  struct Case {
    double Speed, Voltage;
    const char* Written;
  } cases[] = {{120.5, 700.4, "120;700"}, {121.5, 699.6, "122;700"}, {-2.5, 0, "-2;0"}};
  for (const Case& c : cases) {
    set.Speed = c.Speed;
    set.Voltage = c.Voltage;
    const QStringList fields = ModParams::FormatScanParams(set).split(';');
    EXPECT_EQ(fields[3] + ";" + fields[7], c.Written);
  }
}

TEST(ValidParams, TimeDriveResponseIsAlwaysTen) {
  // The third field, Response, is read as 10 whatever the text says, here 7.
  const CTDParams set = ParsedTD("600;0.1;7;~;~;10;10;775;500;~;~;100");
  EXPECT_EQ(set.Response, 10);
  EXPECT_EQ(ModParams::FormatTDParams(set), "600;0.1;10;~;~;10;10;775;500;~;~;100;");
}

TEST(ValidParams, TimeDriveFieldsRoundTrip) {
  // Field order is
  // Duration;Interval;Response;ExWl;EmWl;ExSlit;EmSlit;Voltage;MinSN;ExWlUsed;EmWlUsed;YMax.
  const CTDParams set = ParsedTD("300;0.5;10;350;397;5;2.5;700;250;350;397.5");
  EXPECT_EQ(set.Duration, 300);
  EXPECT_EQ(set.Interval, 0.5);
  EXPECT_EQ(set.ExWl, 350);
  EXPECT_EQ(set.EmWl, 397);
  EXPECT_EQ(set.ExSlit, 5);
  EXPECT_EQ(set.EmSlit, 2.5);
  EXPECT_EQ(set.Voltage, 700);
  EXPECT_EQ(set.MinSN, 250);
  EXPECT_EQ(set.ExWlUsed, 350);
  EXPECT_EQ(set.EmWlUsed, 397.5);
  EXPECT_EQ(set.YMax, 100);  // the twelfth field is missing
  EXPECT_EQ(ModParams::FormatTDParams(set), "300;0.5;10;350;397;5;2.5;700;250;350;397.5;100;");

  const CTDParams none = ParsedTD("600;0.1;10;~;~;10;10;775;500;~;~;100");
  EXPECT_EQ(none.ExWl, kNoParam);
  EXPECT_EQ(none.EmWl, kNoParam);
  EXPECT_EQ(none.ExWlUsed, kNoParam);
}

TEST(ValidParams, TimeDriveWavelengthsFollowTheUsersNumberForm) {
  DisplayLocale german(QLocale(QLocale::German, QLocale::Germany));
  // Both the user's and the stored separator read.
  const CTDParams comma = ParsedTD("600;0.1;10;350,5;397,25;10;10;775;500;~;~;100");
  EXPECT_EQ(comma.ExWl, 350.5);
  EXPECT_EQ(comma.EmWl, 397.25);
  const CTDParams point = ParsedTD("600;0.1;10;350.5;397.25;10;10;775;500;~;~;100");
  EXPECT_EQ(point.ExWl, 350.5);
  EXPECT_EQ(point.EmWl, 397.25);
  // Written in the user's form; every other field stays in the stored one.
  EXPECT_EQ(ModParams::FormatTDParams(point), "600;0.1;10;350,5;397,25;10;10;775;500;~;~;100;");
  EXPECT_EQ(ModParams::FormatTDParams(ParsedTD(ModParams::FormatTDParams(point))),
            "600;0.1;10;350,5;397,25;10;10;775;500;~;~;100;");
  // A text written by a user of the comma reads for a user of the point.
  {
    DisplayLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    // Under English, "1234,5" is read as 1234.5 and not as a thousands group.
    const CTDParams moved = ParsedTD("600;0.1;10;350,5;1234,5;10;10;775;500;~;~;100");
    EXPECT_EQ(moved.ExWl, 350.5);
    EXPECT_EQ(moved.EmWl, 1234.5);
    EXPECT_EQ(ModParams::FormatTDParams(moved), "600;0.1;10;350.5;1234.5;10;10;775;500;~;~;100;");
  }
  // The stored-form fields never take the comma.
  CTDParams target;
  // A comma in the interval, a stored-form field, is a type mismatch even under German.
  EXPECT_EQ(ErrorOf([&] { ModParams::ParseTDParams(target, "600;0,1;10;350;397;10;10;775;500;~;~;100"); }),
            PlatformError::TypeMismatch);
}

// Only "QR4" and "QR5" get scatter slits of 10 and a voltage of 700. Every other model, including
// lower-case "qr5" and an empty name, gets 5 and 775. The Raman sets are the same for all models.
TEST(ValidParams, DefaultsPerModel) {
  struct Case {
    const char* Model;
    double Slit, Voltage;
  } cases[] = {{"QR4", 10, 700}, {"QR5", 10, 700}, {"QR6", 5, 775},
               {"qr5", 5, 775},  {"ZOLK", 5, 775}, {"", 5, 775}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Model);
    CValidParams sets;
    ModParams::SetDefaultParams(sets, c.Model);
    EXPECT_EQ(ModParams::FormatScanParams(sets.RamanScan), "380;420;0.5;120;350;10;10;775;392;402;100;");
    EXPECT_EQ(ModParams::FormatTDParams(sets.RamanTD), "600;0.1;10;~;~;10;10;775;500;~;~;100;");
    for (const CScanParams& scatter : sets.Scatter) {
      EXPECT_EQ(scatter.ExSlit, c.Slit);
      EXPECT_EQ(scatter.EmSlit, c.Slit);
      EXPECT_EQ(scatter.Voltage, c.Voltage);
    }
    EXPECT_EQ(sets.Scatter[0].ExWl, 350);
    EXPECT_EQ(sets.Scatter[0].Min, 346);
    EXPECT_EQ(sets.Scatter[0].Max, 354);
    EXPECT_EQ(sets.Scatter[1].ExWl, 550);
    EXPECT_EQ(sets.Scatter[1].Start, 530);
    EXPECT_EQ(sets.Scatter[1].Max, 554);
  }
}

// Each refused text gives InvParamsError, and the set keeps its earlier values. A missing or empty
// Min or Max is refused. "0;200000;1" gives 200001 points, over kMaxPoints, and an interval of
// 1e-300 gives a count beyond any integer.
TEST(ValidParams, SetsThatCannotBeMeasuredAreRefusedAndLeaveTheTargetAlone) {
  const int32_t invalid = ModParams::InvParamsError();
  ASSERT_NE(invalid, 0);
  const QString good = "380;420;0.5;120;350;10;10;775;392;402;100;";
  const char* scans[] = {
      "380;420;0;120;350;10;10;775;392;402;100",       // interval 0
      "380;420;-0.5;120;350;10;10;775;392;402;100",    // negative interval
      "380;420;~;120;350;10;10;775;392;402;100",       // interval without value
      "420;420;0.5;120;350;10;10;775;392;402;100",     // start = end
      "430;420;0.5;120;350;10;10;775;392;402;100",     // start > end
      "380;~;0.5;120;350;10;10;775;392;402;100",       // end without value
      "380;420;0.5;120;350;10;10;775;402.5;402;100",   // min > max
      "380;420;0.5;120;350;10;10;775;~;402;100",       // no minimum: open below
      "380;420;0.5;120;350;10;10;775;392;~;100",       // no maximum: open above
      "380;420;0.5;120;350;10;10;775;392;;100",        // an empty maximum is none either
      "0;200000;1;120;350;10;10;775;392;402;100",      // 200001 points
      "380;420;1e-300;120;350;10;10;775;392;402;100",  // points beyond any count
      "",                                              // nothing at all
  };
  for (const char* text : scans) {
    SCOPED_TRACE(text);
    CScanParams set = ParsedScan(good);
    EXPECT_EQ(ErrorOf([&] { ModParams::ParseScanParams(set, text); }), invalid);
    EXPECT_EQ(ModParams::FormatScanParams(set), good);
  }
  const QString goodTD = "600;0.1;10;~;~;10;10;775;500;~;~;100;";
  // A duration of 20000 at interval 0.1 gives 200000 intervals plus one, which is 200001 points. A
  // missing minimum S/N is refused like a missing scan limit.
  const char* drives[] = {
      "600;0;10;~;~;10;10;775;500;~;~;100",        // interval 0
      "0;0.1;10;~;~;10;10;775;500;~;~;100",        // duration 0
      "-5;0.1;10;~;~;10;10;775;500;~;~;100",       // negative duration
      "20000;0.1;10;~;~;10;10;775;500;~;~;100",    // 200001 points
      "~;0.1;10;~;~;10;10;775;500;~;~;100",        // duration without value
      "600;0.1;10;~;~;10;10;775;~;~;~;100",        // no minimum S/N
      "600;0.1;10;~;~;10;10;775;;~;~;100",         // an empty minimum S/N is none either
  };
  for (const char* text : drives) {
    SCOPED_TRACE(text);
    CTDParams set = ParsedTD(goodTD);
    EXPECT_EQ(ErrorOf([&] { ModParams::ParseTDParams(set, text); }), invalid);
    EXPECT_EQ(ModParams::FormatTDParams(set), goodTD);
  }
  // A field that is no number at all keeps the converter's own error.
  CScanParams set = ParsedScan(good);
  EXPECT_EQ(ErrorOf([&] { ModParams::ParseScanParams(set, "380;abc;0.5;120;350;10;10;775;392;402;100"); }),
            PlatformError::TypeMismatch);
  EXPECT_EQ(ModParams::FormatScanParams(set), good);
}

TEST(ValidParams, PointCountsAtTheBound) {
  CScanParams scan = ParsedScan("380;420;0.5;120;350;10;10;775;392;402;100");
  // The count is span / interval + 1: (420 - 380) / 0.5 + 1 = 81. A span of kMaxPoints - 1 at
  // interval 1 gives exactly kMaxPoints and passes; one more is refused. For the time drive, 600 /
  // 0.1 + 1 = 6001.
  EXPECT_EQ(ModParams::ScanPointCount(scan), 81);
  scan.Start = 0;
  scan.End = ModParams::kMaxPoints - 1;
  scan.Interval = 1;
  EXPECT_EQ(ModParams::ScanPointCount(scan), ModParams::kMaxPoints);
  EXPECT_EQ(ModParams::CheckScanParams(scan), 0);
  scan.End = ModParams::kMaxPoints;
  EXPECT_EQ(ModParams::CheckScanParams(scan), ModParams::InvParamsError());

  CTDParams td = ParsedTD("600;0.1;10;~;~;10;10;775;500;~;~;100");
  EXPECT_EQ(ModParams::TDPointCount(td), 6001);
  EXPECT_EQ(ModParams::CheckTDParams(td), 0);
}

// The quotient is rounded half to even before 1 is added: 2.5 gives 2 + 1 = 3, 3.5 and 4.5 both
// give 4 + 1 = 5, 0.5 gives 0 + 1 = 1, and 1.6 gives 2 + 1 = 3. Scan and time drive count the same
// way.
TEST(ValidParams, PointCountsRoundHalvesToEven) {
  struct Case {
    double Span, Interval;
    int32_t Count;
  } cases[] = {{2.5, 1, 3}, {3.5, 1, 5}, {4.5, 1, 5}, {1.4, 1, 2}, {1.6, 1, 3}, {0.5, 1, 1}, {40, 0.5, 81}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Span);
    CScanParams scan;
    scan.Start = 100;
    scan.End = 100 + c.Span;
    scan.Interval = c.Interval;
    EXPECT_EQ(ModParams::ScanPointCount(scan), c.Count);
    CTDParams td;
    td.Duration = c.Span;
    td.Interval = c.Interval;
    EXPECT_EQ(ModParams::TDPointCount(td), c.Count);
  }
}
