/*
 * Checks CConvert and CNumberFormat, which turn numbers, whole numbers, Booleans, dates and typed
 * values into text and back again. Values have a stored form, whose text does not follow the
 * user's locale and reads back to the same value, and a display form with the user's decimal point
 * and grouping. Expected number texts come from ClassicNumberText and, for the shortest form, from
 * Qt's own shortest text, checked over the shared value set from FormattingValues. The GermanUser
 * fixture switches both Qt's default locale and the C library's LC_NUMERIC, so display results
 * show the locale at work, and restores both after each test.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <QLocale>

#include "kvbase/CConvert.h"
#include "RecordTestUtil.h"
#include "kvbase/CCurve.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CVector.h"
#include "kvbase/CErrorService.h"
#include "kvbase/testsupport/ClassicNumberText.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/CParamDef.h"
#include "kvbase/KvNoValue.h"

namespace {
// Runs a test under a German user: "," as decimal point and "." for
// grouping, in Qt and, where the system has the locale, in the C library.
class GermanUser : public ::testing::Test {
 protected:
  // The saved default is restored in TearDown, so later tests see the locale they started with.
  void SetUp() override {
    mSavedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A null query result is kept as "C". The name is copied into a std::string because setlocale
    // may overwrite the text it returned on its next call.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    mSavedNumeric = current ? current : "C";
    // Locale names differ between systems. The first name the C library accepts wins; if none is
    // accepted, LC_NUMERIC stays unchanged while Qt is still German.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
      if (std::setlocale(LC_NUMERIC, name)) break;
  }
  void TearDown() override {
    QLocale::setDefault(mSavedLocale);
    std::setlocale(LC_NUMERIC, mSavedNumeric.c_str());
  }
  QLocale mSavedLocale;
  std::string mSavedNumeric;
};

using RecordTest::Serial;

// An empty format keeps every digit in stored form but only fifteen significant digits on screen.
// So 179.04 - 67.5, stored as 111.53999999999999, shows as 111,54, and -0.04 under "0.0" loses its
// sign once it rounds to zero.
TEST_F(GermanUser, NumbersInBothForms) {
  struct Case {
    const char* Name;
    double Value;
    QString Format;
    QString Stored;
    QString Display;
  } cases[] = {
      {"one decimal", 1234.5678, "0.0", "1234.6", "1234,6"},
      {"fixed two decimals", 0.25, "0.00", "0.25", "0,25"},
      {"wavelength", 450, "0.0", "450.0", "450,0"},
      {"four decimals", 12.34564, "0.0000", "12.3456", "12,3456"},
      {"optional leading digits", 5, "##0.0", "5.0", "5,0"},
      {"negative rounding to zero has no sign", -0.04, "0.0", "0.0", "0,0"},
      {"negative", -3.75, "0.0", "-3.8", "-3,8"},
      {"whole number", 699.6, "0", "700", "700"},
      {"grouping only on screen", 1234567.891, "#,##0.00", "1234567.89", "1.234.567,89"},
      {"general", 153.2, "", "153.2", "153,2"},
      {"general step", 0.02, "", "0.02", "0,02"},
      {"general keeps every digit, on screen fifteen", 1.0 / 3.0, "", "0.3333333333333333", "0,333333333333333"},
      {"general on screen hides the binary rest", 179.04 - 67.5, "", "111.53999999999999", "111,54"},
      {"general tiny", 1e-7, "", "1e-07", "1e-07"},
      {"significant digits", 12345.678, "Sf3", "12300", "12300"},
      {"significant digits below one", 0.0012345, "Sf3", "0.00123", "0,00123"},
      {"exponent", 1234.5, "0.00E+00", "1.23E+03", "1,23E+03"},
      {"missing value", CConvert::NoValue(2), "0.0", "~", "~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CConvert::FormatDouble(c.Value, c.Format, CConvert::kStoredForm), c.Stored) << c.Name;
    EXPECT_EQ(CConvert::FormatDouble(c.Value, c.Format, CConvert::kDisplayForm), c.Display) << c.Name;
  }
}

using ClassicNumberText::Shown;

// Values of every kind: measured-looking ones over the whole range, exact
// halves that a rounding may take either way, and the edges.
std::vector<double> FormattingValues() {
  // Beside exact binary halves sit decimal-looking ties like 0.15 and 99.95, whose binary value
  // lies just off the half, and also the largest double, the smallest normal double and the
  // smallest subnormal.
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.625, 1234.5, 0.05,
                                0.15, 0.25, 0.35, 1e-4, 9.99995e-5, 1e-5, 123456789012345.5, 999999999999999.5,
                                1e15, 9.999999999999999e14, 0.1 + 0.2, 179.04 - 67.5, 1.0 / 3.0, 2.0 / 3.0, 1e300,
                                -1e-300, 5e-324, 2.2250738585072014e-308, 99.95, 99.96, 0.995, 9.5, 1e21, 123.456e10,
                                1.797693134862315e308, -1.7976931348623157e308, 1.7976931348623149e308};
  // Each decade's first number and its neighbours: the screen's digits
  // change their count and exponent there.
  for (int exponent = -5; exponent <= 16; ++exponent) {
    // nextafter towards 0 and towards 1e300 gives the doubles just below and just above each
    // power, for exponents -5 to 16.
    const double power = std::pow(10.0, exponent);
    values.insert(values.end(), {std::nextafter(power, 0.0), power, std::nextafter(power, 1e300)});
  }
  // A fixed seed and a linear congruential step make the 4000 rounds the same on every run, so a
  // failure repeats.
  uint64_t state = 12345;
  for (int i = 0; i < 4000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top 53 bits divided by 2^53 give a mantissa in [0, 1). The bits from bit 3 up pick an
    // exponent from -20 to 19, and the lowest bit picks the sign.
    const double mantissa = static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
    const int exponent = static_cast<int>((state >> 3) % 40) - 20;
    values.push_back((state & 1 ? -1 : 1) * mantissa * std::pow(10.0, exponent));
    // A number with few binary digits, as an exact half often is.
    values.push_back(std::ldexp(static_cast<double>(state % 100000), -static_cast<int>(state % 9)));
  }
  return values;
}

TEST(Convert, NumberFormatsGiveTheClassicTextsForEveryValue) {
  struct Format {
    QString Text;
    int MinInt, MinDec, MaxDec;
    bool Group;
  };
  // Each format lists the figures Fixed takes: minimum integer digits, minimum and maximum
  // decimals, and grouping. For example, "000.0#" gives 3, 1, 2 with no grouping.
  const Format fixed[] = {{"0", 1, 0, 0, false},     {"0.0", 1, 1, 1, false},       {"0.000", 1, 3, 3, false},
                          {"##0.0", 1, 1, 1, false}, {"#.##", 0, 0, 2, false},      {"0.0000", 1, 4, 4, false},
                          {"#,##0.00", 1, 2, 2, true}, {"000.0#", 3, 1, 2, false}};
  const std::vector<double> values = FormattingValues();
  for (const int32_t form : {CConvert::kStoredForm, CConvert::kDisplayForm}) {
    // Any form other than kStoredForm counts as display here, and only display texts go through
    // Shown.
    const bool display = form != CConvert::kStoredForm;
    // The general format is checked both through a CNumberFormat object and through FormatDouble,
    // and the two must agree.
    const CNumberFormat general(QString(), form);
    for (const double value : values) {
      const QString classic = ClassicNumberText::General(value, display);
      const QString expected = display ? Shown(classic) : classic;
      // ASSERT stops at the first wrong value, and hexfloat prints that value bit for bit.
      ASSERT_EQ(general.Text(value), expected) << "general, " << std::hexfloat << value << ", form " << form;
      ASSERT_EQ(CConvert::FormatDouble(value, QString(), form), expected);
    }
    for (const Format& f : fixed) {
      const CNumberFormat format(f.Text, form);
      for (const double value : values) {
        // Grouping applies only to display texts, so "#,##0.00" is stored as plain digits.
        const QString classic = ClassicNumberText::Fixed(value, f.MinInt, f.MinDec, f.MaxDec, f.Group && display);
        const QString expected = display ? Shown(classic) : classic;
        ASSERT_EQ(format.Text(value), expected) << f.Text.toStdString() << ", " << std::hexfloat << value;
      }
    }
  }
  QString row;
  // AppendTo adds to what row already holds; a default format writes the missing-value marker as
  // "~".
  CNumberFormat("0.0", CConvert::kStoredForm).AppendTo(row, 2.25);
  CNumberFormat().AppendTo(row, CConvert::NoValue(2));
  EXPECT_EQ(row, ClassicNumberText::Fixed(2.25, 1, 1, 1, false) + "~");
}

// Texts longer than the formatter's own buffer: many "0"s, many decimals,
// the largest numbers grouped. Each is the classic text, whole.
// The shortest text is Qt's, byte for byte: where the form turns from
// decimal to exponent (1e-04 but 0.00012, 10000 but 1e+05, 1200000 but
// 1.2e+07), three-digit exponents, zeros of either sign, subnormals,
// values next to each power of ten, and any bit pattern.
TEST(Convert, ShortestTextIsQtsShortestText) {
  std::vector<double> values = FormattingValues();
  values.insert(values.end(), {1e-5, 1e-4, 1.2e-4, 1e-3, 1e4, 1e5, 1.2e5, 1.2e6, 1.2e7, 1e21, 1e22, 1e23,
                               123456789012345678.0, 12345678901234567890.0, 4.9e-324, -4.9e-324,
                               2.2250738585072009e-308, 1e-300, 1e100, 1.7976931348623157e308, 0.1, 0.1 + 0.2,
                               std::nan(""), -std::nan(""), INFINITY, -INFINITY, CConvert::NoValue(2)});
  // Each decimal power in the double range, parsed by strtod, is used with its two neighbours and
  // 1.5, 12 and 9.5 times its value, in both signs: twelve values for each of 633 exponents.
  for (int exponent = -324; exponent <= 308; ++exponent) {
    const double power = std::strtod(("1e" + std::to_string(exponent)).c_str(), nullptr);
    for (const double value : {power, std::nextafter(power, 0.0), std::nextafter(power, INFINITY), 1.5 * power,
                               12 * power, 9.5 * power})
      values.insert(values.end(), {value, -value});
  }
  uint64_t state = 99;
  // Random 64-bit patterns read as doubles reach NaNs, infinities and subnormals; memcpy
  // reinterprets the bits without breaking aliasing rules.
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    double value = 0;
    std::memcpy(&value, &state, sizeof value);
    values.push_back(value);
  }
  for (const double value : values) {
    // The "cell\t" prefix checks that AppendShortest appends to the buffer rather than replacing
    // it.
    QByteArray text("cell\t");
    CConvert::AppendShortest(text, value);
    ASSERT_EQ(text.toStdString(), "cell\t" + QString::number(value, 'g', QLocale::FloatingPointShortest).toStdString())
        << std::hexfloat << value;
  }
}

TEST(Convert, LongNumberTextsAreTheClassicTextsWhole) {
  struct Format {
    QString Text;
    int MinInt, MinDec, MaxDec;
    bool Group;
  };
  // These widths pass 399, 420 and 600 digit places, and the last format asks for 300 to 600
  // decimals.
  const QString zeros420(420, '0');
  const QString zeros600(600, '0');
  const Format formats[] = {
      {zeros420, 420, 0, 0, false},
      {zeros600, 600, 0, 0, false},
      {QString(399, '0'), 399, 0, 0, false},
      {"#,##0", 1, 0, 0, true},
      {"#,##0.00", 1, 2, 2, true},
      {"0." + QString(398, '0'), 1, 398, 398, false},
      {"#,##" + zeros420, 420, 0, 0, true},
      {"0." + QString(300, '0') + QString(300, '#'), 1, 300, 600, false},
  };
  // The extremes give the longest texts: under "#,##0", 1.7976931348623157e308 prints 309 integer
  // digits, grouped on screen.
  const double values[] = {1e300, -1e300, 1.7976931348623157e308, -12345.678, 0.5, 5e-324, 1.0 / 3.0, 0.0, 2.5e-300};
  for (const int32_t form : {CConvert::kStoredForm, CConvert::kDisplayForm}) {
    const bool display = form != CConvert::kStoredForm;
    for (const Format& f : formats) {
      const CNumberFormat format(f.Text, form);
      for (const double value : values) {
        const QString expected = ClassicNumberText::Fixed(value, f.MinInt, f.MinDec, f.MaxDec, f.Group && display);
        ASSERT_EQ(format.Text(value), display ? Shown(expected) : expected)
            << f.Text.left(12).toStdString() << "... (" << f.Text.size() << " chars), " << value;
      }
    }
  }
}

TEST(Convert, AFormatOfMoreDigitPlacesThanATextHoldsRaisesOverflow) {
  // One integer place plus 1023 decimals is 1024 places and is still allowed: the digit, the point
  // and 1023 digits make 1025 characters.
  const QString places1024 = "0." + QString(1023, '0');
  EXPECT_EQ(CConvert::FormatDouble(1.5, places1024).size(), 1025);
  // Each format here needs more than 1024 places: 1025 integer zeros, 1 + 1024 decimals, or 3
  // mantissa places with 1023 exponent digits. In either form FormatDouble raises Overflow instead
  // of returning text.
  for (const QString& format : QStringList{QString(1025, '0'), "0." + QString(1024, '#'), "0.00E+" + QString(1023, '0')}) {
    for (const int32_t form : {CConvert::kStoredForm, CConvert::kDisplayForm})
      EXPECT_EQ(ErrorOf([&] { CConvert::FormatDouble(-12345.678, format, form); }), PlatformError::Overflow)
          << format.size();
  }
}

TEST(Convert, PercentPastTheLargestNumberShowsInf) {
  for (const int32_t form : {CConvert::kStoredForm, CConvert::kDisplayForm}) {
    // Percent multiplies by 100, so 1e307 becomes 1e309, beyond the largest double. Even the
    // exponent format then shows inf%, with the sign kept for negatives.
    for (const char* format : {"0%", "0.00%", "#,##0%", "0.0E+00%"}) {
      EXPECT_EQ(CConvert::FormatDouble(1e307, format, form), "inf%") << format;
      EXPECT_EQ(CConvert::FormatDouble(-1.7976931348623157e308, format, form), "-inf%") << format;
    }
  }
  EXPECT_EQ(CConvert::FormatDouble(0.125, "0.0%"), "12.5%");
}

TEST(Convert, SignificantDigitsStopAtWhatADoubleHolds) {
  // Seventeen digits tell 0.1 from its neighbours; more would only spell
  // out its binary rest, and two thousand million would cost gigabytes.
  EXPECT_EQ(CConvert::FormatDouble(0.1, "Sf17"), "1.0000000000000001e-01");
  // Counts above seventeen give the seventeen-digit text, however large the count and whatever the
  // case of "sf". On screen, 1234.5678 gets 17 significant digits: 4 before the point and 13 after
  // it.
  for (const char* format : {"Sf18", "Sf40", "Sf2000000000", "sf2147483647"}) {
    EXPECT_EQ(CConvert::FormatDouble(0.1, format), "1.0000000000000001e-01") << format;
    EXPECT_EQ(CConvert::FormatDouble(1234.5678, format, CConvert::kDisplayForm), "1234.5678000000000") << format;
  }
}

TEST_F(GermanUser, NumberFormatsShowTheUsersDecimalPointAndGrouping) {
  // Under German settings, both the general format and a grouped format must equal the classic
  // texts passed through Shown, for every value.
  for (const double value : FormattingValues()) {
    ASSERT_EQ(CNumberFormat(QString(), CConvert::kDisplayForm).Text(value),
              Shown(ClassicNumberText::General(value, true)));
    ASSERT_EQ(CNumberFormat("#,##0.00", CConvert::kDisplayForm).Text(value),
              Shown(ClassicNumberText::Fixed(value, 1, 2, 2, true)));
  }
}

TEST_F(GermanUser, StoredNumbersReadBackTheSameWhateverTheLocale) {
  for (double value : {0.2, -1.5, 1.0 / 3.0, 6.02e23, 1e-7, 153.2, 0.0}) {
    // Form 0 text must carry no comma under German settings and must read back to the exact
    // double; form -1 must round-trip as well.
    QString text = CConvert::FormatDouble(value, "", 0);
    EXPECT_FALSE(text.contains(',')) << text.toStdString();
    EXPECT_EQ(CConvert::ParseDouble(text, 0), value) << text.toStdString();
  }
  // Display-form parsing follows the user's locale: "," is the decimal point and "." groups
  // thousands, so "1.234,5" reads as 1234.5.
  EXPECT_EQ(CConvert::ParseDouble("1,5", CConvert::kDisplayForm), 1.5);
  EXPECT_EQ(CConvert::ParseDouble("1.234,5", CConvert::kDisplayForm), 1234.5);
  EXPECT_EQ(CConvert::ParseDouble(CConvert::FormatDouble(0.2, "", -1), -1), 0.2);
}

TEST(Convert, ParseDoubleStoredForm) {
  struct Good {
    QString Text;
    double Value;
  } good[] = {{" 12.5 ", 12.5}, {"-3", -3}, {"1e3", 1000}, {"+0.5", 0.5}, {"153.2", 153.2}};
  // Blanks around the number and a leading + are accepted.
  for (const Good& c : good) EXPECT_EQ(CConvert::ParseDouble(c.Text, 0), c.Value) << c.Text.toStdString();
  // A field without a value reads as the missing-value marker.
  EXPECT_EQ(CConvert::ParseDouble("", 0), CConvert::NoValue(2));
  EXPECT_EQ(CConvert::ParseDouble("~", 0), CConvert::NoValue(2));

  // A comma, inf or nan, a doubled sign, trailing text and an out-of-range 1e400 are each a
  // TypeMismatch here, whereas Val raises Overflow for 1e400.
  for (QString bad : {"abc", "1.2.3", "12a", "1,5", "1,000", "inf", "nan", "--1", "1e400"})
    EXPECT_EQ(ErrorOf([&] { CConvert::ParseDouble(bad, 0); }), PlatformError::TypeMismatch) << bad.toStdString();
}

TEST(Convert, ValReadsTheNumberAtTheFrontOfAText) {
  struct Case {
    const char* Meaning;
    QString Text;
    double Value;
  } cases[] = {
      {"a whole number", "12", 12},
      {"leading blanks and TABs are skipped", " \t 8.5", 8.5},
      {"the rest of the text is ignored", "12 rows", 12},
      {"a second number is not read", "1 2", 1},
      {"a sign", "-3.25x", -3.25},
      {"a plus sign", "+7", 7},
      {"a point with no digit before it", ".5", 0.5},
      {"a point with no digit after it", "5.", 5},
      {"an exponent", "1.5E3abc", 1500},
      {"an exponent with a sign", "25e-1", 2.5},
      {"the old exponent letter", "2D2", 200},
      {"an exponent without digits is not one", "2E", 2},
      {"an exponent without digits after its sign", "2e+x", 2},
      {"a word", "True", 0},
      {"an empty text", "", 0},
      {"a sign alone", "-", 0},
      {"a point alone", ".", 0},
      {"a decimal comma ends the number", "1,5", 1},
      {"a second point ends the number", "1.2.3", 1.2},
      {"a number after a letter is not read", "x1", 0},
      {"a number too small to tell from 0", "1e-400", 0},
  };
  // Val never fails on text it cannot read: it returns 0, or the number read up to the first
  // character that does not continue it.
  for (const Case& c : cases) EXPECT_EQ(CConvert::Val(c.Text), c.Value) << c.Meaning;
  // Only a number beyond the double range raises an error; a number too small reads as 0.
  EXPECT_EQ(ErrorOf([] { CConvert::Val("1e400"); }), PlatformError::Overflow);
}

TEST(Convert, ParseLongTakesWholeNumbersOnly) {
  struct Case {
    QString Text;
    int32_t Value;
    int32_t Error;
  } cases[] = {
      {"1200", 1200, 0},
      {"-3", -3, 0},
      {" 42 ", 42, 0},
      {"+7", 7, 0},
      {"", 0, 0},
      {"2147483647", 2147483647, 0},
      {"12.5", 0, PlatformError::TypeMismatch},
      {"abc", 0, PlatformError::TypeMismatch},
      {"1,200", 0, PlatformError::TypeMismatch},
      {"2147483648", 0, PlatformError::Overflow},
      {"-2147483649", 0, PlatformError::Overflow},
      {"99999999999999999999", 0, PlatformError::Overflow},
  };
  for (const Case& c : cases) {
    // value stays 0 when the parse throws, so it is compared only in cases without an error; an
    // empty text gives 0 without an error.
    int32_t value = 0;
    EXPECT_EQ(ErrorOf([&] { value = CConvert::ParseLong(c.Text); }), c.Error) << c.Text.toStdString();
    if (c.Error == 0) {
      EXPECT_EQ(value, c.Value) << c.Text.toStdString();
    }
  }
}

// A braced list gives the true text first and the false text second, matched without regard to
// case. True stays true even with a list, unknown text reads as false, and "-1" counts as true.
TEST(Convert, BooleansByTheirList) {
  struct Case {
    QString Text;
    QString List;
    bool Value;
  } cases[] = {
      {"True", "", true},     {"true", "", true},     {"False", "", false},  {"", "", false},
      {"garbage", "", false}, {"-1", "", true},       {"0", "", false},      {"on", "{On;Off}", true},
      {"Off", "{On;Off}", false}, {"True", "{On;Off}", true}, {"Normal", "{Reverse;Normal}", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CConvert::ParseBool(c.Text, c.List), c.Value) << c.Text.toStdString() << " in " << c.List.toStdString();

  // Without a list FormatBool writes True or False; with one it writes the list's first entry for
  // true and the second for false, so true gives Reverse in {Reverse;Normal}.
  EXPECT_EQ(CConvert::FormatBool(true, ""), "True");
  EXPECT_EQ(CConvert::FormatBool(false, ""), "False");
  EXPECT_EQ(CConvert::FormatBool(false, "{On;Off}"), "Off");
  EXPECT_EQ(CConvert::FormatBool(true, "{Reverse;Normal}"), "Reverse");
}

TEST(Convert, FormatLong) {
  EXPECT_EQ(CConvert::FormatLong(1200, ""), "1200");
  EXPECT_EQ(CConvert::FormatLong(-3, ""), "-3");
  // "00" pads to at least two digits and never cuts longer numbers: 5 gives 05, and 123 stays 123.
  EXPECT_EQ(CConvert::FormatLong(5, "00"), "05");
  EXPECT_EQ(CConvert::FormatLong(123, "00"), "123");
  // A type-3 marker formats as "~", and "~" parses back to that type's marker.
  EXPECT_EQ(CConvert::FormatValue(Variant(CConvert::NoValue(3)), 3, "", 0), "~");
  EXPECT_EQ(CConvert::ParseValue("~", 3).ToDouble(), CConvert::NoValue(3));
}

TEST_F(GermanUser, DatePatterns) {
  const double when = Serial(2026, 3, 7, 9, 5, 3);
  struct Case {
    QString Pattern;
    QString Text;
  } cases[] = {
      {"dd_hh:nn:ss", "07_09:05:03"},
      {"dd.mm.yyyy hh:nn:ss", "07.03.2026 09:05:03"},
      {"mm/dd/yyyy", "03/07/2026"},
      {"yyyymmdd", "20260307"},
      {"hh:mm", "09:05"},  // "mm" after an hour is minutes
      {"d.m.yy", "7.3.26"},
      {"Short Date", "07.03.2026"},
      {"Short Time", "09:05"},
      {"", "07.03.2026 09:05:03"},
  };
  // Short Date and Short Time follow the German locale. An empty pattern gives date and time, or
  // only the date when the time part is zero.
  for (const Case& c : cases) EXPECT_EQ(CConvert::FormatDate(when, c.Pattern), c.Text) << c.Pattern.toStdString();
  EXPECT_EQ(CConvert::FormatDate(Serial(2026, 3, 7), ""), "07.03.2026");
  EXPECT_EQ(CConvert::FormatDate(CConvert::NoValue(5), "Short Date"), "~");
  // A serial a hair below the full second shows that second.
  EXPECT_EQ(CConvert::FormatDate(when - 0.0004 / 86400.0, "hh:nn:ss"), "09:05:03");
}

TEST_F(GermanUser, ValuesByDataTypeInStoredForm) {
  // Stored texts ignore the German locale: 1234.5 keeps its point, and a date is written as
  // year-month-day with a 24-hour time.
  const double when = Serial(2026, 3, 7, 9, 5, 3);
  struct Case {
    int32_t Type;
    Variant Value;
    QString Format;
    QString Stored;
  } cases[] = {
      {1, Variant(true), "", "True"},
      {1, Variant(false), "{On;Off}", "Off"},
      {2, Variant(1234.5), "0.00", "1234.50"},
      {2, Variant(0.2), "", "0.2"},
      {3, Variant(int32_t(42)), "", "42"},
      {4, Variant("a;b"), "", "a;b"},
      {5, Variant::FromSerialDate(when), "", "2026-03-07 09:05:03"},
  };
  // Each stored text must parse back: dates within 1e-9 of a day, numbers by value, and the rest
  // by their string.
  for (const Case& c : cases) {
    QString text = CConvert::FormatValue(c.Value, c.Type, c.Format, CConvert::kStoredForm);
    EXPECT_EQ(text, c.Stored) << "type " << c.Type;
    Variant back = CConvert::ParseValue(text, c.Type, c.Format, CConvert::kStoredForm);
    if (c.Type == 5) EXPECT_NEAR(back.ToSerialDate(), when, 1e-9);
    else if (c.Type == 2) EXPECT_EQ(back.ToDouble(), c.Value.ToDouble());
    else EXPECT_EQ(back.ToString(), c.Value.ToString()) << "type " << c.Type;
  }
  // Only the display form takes the German comma, and an empty Variant formats as empty text.
  EXPECT_EQ(CConvert::FormatValue(Variant(1234.5), 2, "0.00", CConvert::kDisplayForm), "1234,50");
  EXPECT_EQ(CConvert::FormatValue(Variant(), 2, "0.0", 0), "");
  EXPECT_EQ(CConvert::ParseDate("~"), CConvert::NoValue(5));

  // Text that does not fit the requested type is a TypeMismatch, as are a fraction for a whole
  // number and month 13.
  EXPECT_EQ(ErrorOf([] { CConvert::ParseValue("x", 2); }), PlatformError::TypeMismatch);
  EXPECT_EQ(ErrorOf([] { CConvert::ParseValue("1.5", 3); }), PlatformError::TypeMismatch);
  EXPECT_EQ(ErrorOf([] { CConvert::ParseValue("2026-13-07", 5); }), PlatformError::TypeMismatch);
}

TEST(Convert, MissingValueMarkerIsAFiniteNumberComparedByEquality) {
  // Types 2, 3 and 5 each have a finite marker that equals itself, so unlike NaN it can be
  // compared with ==.
  for (int32_t type : {2, 3, 5}) {
    double marker = CConvert::NoValue(type);
    EXPECT_TRUE(std::isfinite(marker)) << type;
    EXPECT_TRUE(marker == CConvert::NoValue(type)) << type;
    EXPECT_TRUE(CConvert::IsNoValue(marker, type));
  }
  EXPECT_FALSE(CConvert::IsNoValue(0.0, 2));
  // The same marker that new vectors and parameter sets are filled with.
  EXPECT_EQ(CConvert::NoValue(2), kNoValueNumber);
  EXPECT_EQ(CConvert::FormatValue(KvNoValueOf(5), 5, "", 0), "~");
  // A formatted marker reads back as the marker itself, not as a number near it.
  EXPECT_EQ(CConvert::ParseDouble(CConvert::FormatDouble(CConvert::NoValue(2), "0.0", 0), 0), CConvert::NoValue(2));
}

TEST(Convert, TypeNamesReadBack) {
  // The names of types 1 to 5 are non-empty and parse back to their numbers, while an unknown name
  // gives 0.
  for (int32_t type = 1; type <= 5; ++type) {
    EXPECT_FALSE(CConvert::TypeName(type).isEmpty());
    EXPECT_EQ(CConvert::ParseTypeName(CConvert::TypeName(type)), type);
  }
  EXPECT_EQ(CConvert::ParseTypeName("text"), 4);
  EXPECT_EQ(CConvert::ParseTypeName("Colour"), 0);
  EXPECT_TRUE(CConvert::IsNumericType(2));
  EXPECT_TRUE(CConvert::IsNumericType(3));
  EXPECT_FALSE(CConvert::IsNumericType(5));
}
TEST_F(GermanUser, ValuesShownByTheirDefinition) {
  struct Case {
    const char* Name;
    CParamDefRef Def;
    Variant Value;
    QString Display;
  } cases[] = {
      {"number by its format", CParamDef::Make("Int", 2, "", "", 1, "0.0000", "", "", true, 0, 0), Variant(1.5),
       "1,5000"},
      {"Boolean by its list range", CParamDef::Make("Lamp", 1, "", "", 1, "", "{On;Off}", "", true, 0, 0),
       Variant(false), "Off"},
      {"Boolean without a list", CParamDef::Make("Flag", 1, "", "", 1, "", "", "", true, 0, 0), Variant(true),
       "True"},
      {"Boolean by its format list", CParamDef::Make("Flag", 1, "", "", 1, "{Yes;No}", "[0;1]", "", true, 0, 0),
       Variant(true), "Yes"},
      {"text as it is", CParamDef::Make("ScanType", 4, "", "", 1, "", "{Excitation;Emission}", "", true, 0, 0),
       Variant("Emission"), "Emission"},
      {"missing number", CParamDef::Make("Int", 2, "", "", 1, "0.0", "", "", true, 0, 0),
       Variant(CConvert::NoValue(2)), "~"},
      {"no definition", nullptr, Variant("as is"), "as is"},
  };
  // Make takes the format sixth and the list or range seventh. A Boolean takes its texts from a
  // braced list in either place, and a format list wins over a bracketed range; with no
  // definition, the value shows as it is.
  for (const Case& c : cases) EXPECT_EQ(CConvert::FormatByDef(c.Value, c.Def, CConvert::kDisplayForm), c.Display) << c.Name;
}
}  // namespace

// The first column gives x and its definition, the second gives y. Text cells are read as numbers,
// and text that is not a number becomes the missing-value marker.
TEST(Convert, TableToCurveTakesTheFirstTwoColumns) {
  CGenericList table;
  auto wl = std::make_shared<CParamDef>();
  wl->SetID("WL");
  table.AddColumn(wl);
  table.AddColumn(std::make_shared<CParamDef>());
  table.SetRowCount(3);
  table.SetValue(1, 1, Variant(300.0));
  table.SetValue(2, 1, Variant(1.25));
  table.SetValue(1, 2, Variant("310"));
  table.SetValue(2, 2, Variant("not a number"));
  table.SetValue(1, 3, Variant(320.0));
  table.SetValue(2, 3, Variant(0.75));
  auto curve = CConvert::TableToCurve(table);
  ASSERT_EQ(curve->NrPoints(), 3);
  EXPECT_EQ(curve->XDef()->ID(), "WL");
  EXPECT_DOUBLE_EQ(curve->X()->Item(2), 310.0);
  EXPECT_EQ(curve->Y()->Item(2), CConvert::NoValue(2));
  EXPECT_DOUBLE_EQ(curve->Y()->Item(3), 0.75);

  CGenericList oneColumn;
  oneColumn.AddColumn(wl);
  // try and catch check that a one-column table throws a KvError carrying InvalidCall.
  try {
    CConvert::TableToCurve(oneColumn);
    FAIL() << "a one-column table has no y values";
  } catch (const KvError& e) {
    EXPECT_EQ(e.Number(), PlatformError::InvalidCall);
  }
}
