#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <sstream>
#include <QDateTime>

#include "platform/AutoObject.h"
#include "platform/PlatformErrors.h"
#include "platform/Rounding.h"
#include "platform/Variant.h"

namespace {
// Error number the tests expect from any conversion of a null Variant.
constexpr int32_t kInvalidUseOfNull = 94;

// The converted value as text, or "error N" for a conversion that fails.
template <class Fn>
std::string Converted(Fn pConvert) {
  // Only KvError is caught, so any other exception escapes and fails the test. Streaming gives the
  // text form: a bool as 1 or 0, and a double with the stream's default six significant digits.
  try {
    std::ostringstream text;
    text << pConvert();
    return text.str();
  } catch (const KvError& e) {
    return "error " + std::to_string(e.Number());
  }
}

std::string Error(int32_t pNumber) { return "error " + std::to_string(pNumber); }
}  // namespace

// Every fesetround mode must give the same half-even results, so the function cannot rely on the
// current mode. -0.2 rounds to a zero whose sign EXPECT_EQ does not check, since -0.0 equals 0.0.
TEST(Rounding, HalvesGoToTheEvenNeighbourInEveryRoundingMode) {
  struct Case {
    double Value;
    double Rounded;
  };
  const Case cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.4999, 1}, {1.5001, 2}, {-0.2, -0.0}};
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    for (const Case& c : cases) EXPECT_EQ(Rounding::HalfEven(c.Value), c.Rounded) << c.Value << " mode " << mode;
  }
  // Restores the default mode so later tests do not run under the last one set.
  std::fesetround(FE_TONEAREST);
}

// Results are 32-bit: 2147483647.5 rounds half-even to 2147483648, one past the largest, so it
// overflows, as do 1e10 and NaN. Text is trimmed and may carry a fraction or an exponent, with
// "12.5" rounding to even 12. Text that is no number, empty text, or text with a comma decimal is
// a type mismatch, while the empty Variant gives 0 and true gives -1.
TEST(VariantConversion, ToLongRoundsToEvenAndReportsOverflowAndMismatch) {
  struct Case {
    const char* Name;
    Variant Value;
    std::string Long;
  };
  const Case cases[] = {
      {"empty is 0", Variant(), "0"},
      {"true is -1", Variant(true), "-1"},
      {"false is 0", Variant(false), "0"},
      {"2.5 rounds to even 2", Variant(2.5), "2"},
      {"3.5 rounds to even 4", Variant(3.5), "4"},
      {"-2.5 rounds to even -2", Variant(-2.5), "-2"},
      {"2.6 rounds up", Variant(2.6), "3"},
      {"text with blanks", Variant(" 1200 "), "1200"},
      {"text with a fraction", Variant("12.5"), "12"},
      {"text in exponent form", Variant("1e3"), "1000"},
      {"largest long", Variant(2147483647.0), "2147483647"},
      {"smallest long", Variant(-2147483648.0), "-2147483648"},
      {"past the largest long", Variant(2147483647.5), Error(PlatformError::Overflow)},
      {"text past the range", Variant("1e10"), Error(PlatformError::Overflow)},
      {"not a number", Variant(std::nan("")), Error(PlatformError::Overflow)},
      {"garbage text", Variant("twelve"), Error(PlatformError::TypeMismatch)},
      {"empty text", Variant(""), Error(PlatformError::TypeMismatch)},
      {"comma decimal is no number", Variant("12,5"), Error(PlatformError::TypeMismatch)},
      {"null", Variant::Null(), Error(kInvalidUseOfNull)},
      {"array", Variant(Variant::Array{Variant(int32_t(1))}), Error(PlatformError::TypeMismatch)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Converted([&] { return c.Value.ToLong(); }), c.Long);
  }
}

// true is -1 as a number but "True" as text. Text of true or false in any case converts to bool
// but not to double. 0.1+0.2 reads back as "0.3" as a string, kept to 15 significant digits, while
// as a double the stream prints only six. Null gives the null error in all three conversions, and
// an object gives a mismatch.
TEST(VariantConversion, ToBoolToDoubleAndToStringFollowTheAutomationRules) {
  struct Case {
    const char* Name;
    Variant Value;
    std::string Bool;
    std::string Double;
    std::string String;
  };
  const Case cases[] = {
      {"empty", Variant(), "0", "0", ""},
      {"true", Variant(true), "1", "-1", "True"},
      {"long", Variant(int32_t(-3)), "1", "-3", "-3"},
      {"zero double", Variant(0.0), "0", "0", "0"},
      {"double keeps 15 digits", Variant(0.1 + 0.2), "1", "0.3", "0.3"},
      {"\"True\" in any case", Variant("tRUE"), "1", Error(PlatformError::TypeMismatch), "tRUE"},
      {"\"False\"", Variant("False"), "0", Error(PlatformError::TypeMismatch), "False"},
      {"numeric text", Variant("0"), "0", "0", "0"},
      {"garbage text", Variant("yes"), Error(PlatformError::TypeMismatch), Error(PlatformError::TypeMismatch), "yes"},
      {"null", Variant::Null(), Error(kInvalidUseOfNull), Error(kInvalidUseOfNull), Error(kInvalidUseOfNull)},
      {"object", Variant(std::make_shared<CAutoObject>()), Error(PlatformError::TypeMismatch),
       Error(PlatformError::TypeMismatch), Error(PlatformError::TypeMismatch)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Converted([&] { return c.Value.ToBool(); }), c.Bool);
    EXPECT_EQ(Converted([&] { return c.Value.ToDouble(); }), c.Double);
    EXPECT_EQ(Converted([&] { return c.Value.ToString().toStdString(); }), c.String);
  }
}

// A serial number counts days from day zero, with the time as the fraction of a day: noon of the
// next day is 1.5, and six in the evening adds .75. Before day zero the fraction counts away from
// it, so six in the morning of the day before is -1.25, not -0.75.
TEST(VariantConversion, DatesRoundTripThroughTheirSerialNumber) {
  struct Case {
    const char* Name;
    QDateTime Date;
    double Serial;
  };
  const Case cases[] = {
      {"day zero", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
      {"noon of day one", QDateTime(QDate(1899, 12, 31), QTime(12, 0)), 1.5},
      {"before day zero the time counts away from it", QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
      {"a modern date", QDateTime(QDate(2024, 2, 29), QTime(18, 0)), 45351.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Variant date = Variant::FromDate(c.Date);
    EXPECT_EQ(date.GetKind(), Variant::Kind::Date);
    EXPECT_DOUBLE_EQ(date.ToSerialDate(), c.Serial);
    EXPECT_EQ(Variant::FromSerialDate(c.Serial).ToDateTime(), c.Date);
  }
  // Milliseconds survive, and a date given as ISO text converts too.
  const QDateTime precise(QDate(2023, 7, 1), QTime(23, 59, 59, 999));
  EXPECT_EQ(Variant::FromDate(precise).ToDateTime(), precise);
  EXPECT_EQ(Variant("2023-07-01T12:00:00").ToDateTime(), QDateTime(QDate(2023, 7, 1), QTime(12, 0)));
  EXPECT_EQ(Converted([] { return Variant("not a date").ToSerialDate(); }), Error(PlatformError::TypeMismatch));

  // Serials beyond the platform's dates (1 January 100 to 31 December 9999)
  // are no date at all.
  EXPECT_EQ(Variant::DateTimeFromSerial(-657434.0).date(), QDate(100, 1, 1));
  // These two serials are the ends of the range and still give dates. A serial on the day past
  // either end, or any huge, infinite or NaN serial, is out of range, and converting it throws an
  // overflow.
  EXPECT_EQ(Variant::DateTimeFromSerial(2958465.5).date(), QDate(9999, 12, 31));
  for (const double serial : {1e300, -1e300, 2958466.0, -657435.5, 1e19, -1e30, HUGE_VAL, std::nan("")}) {
    SCOPED_TRACE(serial);
    EXPECT_FALSE(Variant::IsSerialDateInRange(serial));
    EXPECT_EQ(Converted([&] { return Variant::FromSerialDate(serial).ToDateTime().toString().toStdString(); }),
              Error(PlatformError::Overflow));
  }
}

// Equality compares kind as well as value: long 1 and double 1.0 differ, and empty differs from
// null. A Variant borrowing the object equals one that shares it.
TEST(VariantConversion, EqualityNeedsTheSameKind) {
  EXPECT_EQ(Variant(int32_t(1)), Variant(int32_t(1)));
  EXPECT_FALSE(Variant(int32_t(1)) == Variant(1.0));
  EXPECT_FALSE(Variant() == Variant::Null());
  EXPECT_EQ(Variant::Null(), Variant::Null());
  auto object = std::make_shared<CAutoObject>();
  EXPECT_EQ(Variant(object), Variant::Borrow(object.get()));
}
