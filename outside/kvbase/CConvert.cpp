#include "CConvert.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <QDateTime>
#include <QLocale>

#include "CCurve.h"
#include "CErrorService.h"
#include "CGenericList.h"
#include "CVector.h"
#include "CLocalizer.h"
#include "CParamDef.h"
#include "CStringUtil.h"
#include "KvNoValue.h"

namespace {
constexpr double kNoNumber = kNoValueNumber;
const QString kMissing = QStringLiteral("~");
const QString kDefaultBoolList = QStringLiteral("{True;False}");

[[noreturn]] void Raise(int32_t pNumber) {
  CErrorService::Check(pNumber);
  throw KvError(pNumber);  // not reached: Check raises every number but 0
}

QLocale StoredLocale() {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return c;
}

bool IsDisplay(int32_t pForm) { return pForm != CConvert::kStoredForm; }

// ---- numbers ---------------------------------------------------------------

// A number format split into what the writer needs.
struct NumberFormat {
  QString Prefix, Suffix;
  int MinInt = 1;        // "0" digits before the point
  int MinDec = 0;        // "0" digits after the point
  int MaxDec = 0;        // "0" and "#" digits after the point
  bool Group = false;    // "," in the integer part
  bool Percent = false;
  int ExpDigits = -1;    // digits of the exponent; -1 without one
  bool ExpPlus = false;  // "E+": the exponent always gets its sign
};

NumberFormat ParseNumberFormat(const QString& pFormat) {
  NumberFormat f;
  f.MinInt = 0;
  bool inNumber = false, afterPoint = false, done = false, quoted = false;
  for (qsizetype i = 0; i < pFormat.size(); ++i) {
    QChar c = pFormat.at(i);
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      continue;
    }
    bool numberChar = !quoted && !done &&
                      (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(','));
    if (!quoted && !done && inNumber && (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < pFormat.size() &&
        (pFormat.at(i + 1) == QLatin1Char('+') || pFormat.at(i + 1) == QLatin1Char('-'))) {
      f.ExpPlus = pFormat.at(i + 1) == QLatin1Char('+');
      f.ExpDigits = 0;
      i += 2;
      while (i < pFormat.size() && pFormat.at(i) == QLatin1Char('0')) {
        ++f.ExpDigits;
        ++i;
      }
      --i;
      done = true;
      continue;
    }
    if (numberChar) {
      inNumber = true;
      if (c == QLatin1Char('.')) {
        afterPoint = true;
      } else if (c == QLatin1Char(',')) {
        if (!afterPoint) f.Group = true;
      } else if (afterPoint) {
        ++f.MaxDec;
        if (c == QLatin1Char('0')) f.MinDec = f.MaxDec;
      } else if (c == QLatin1Char('0')) {
        ++f.MinInt;
      }
      continue;
    }
    if (!quoted && c == QLatin1Char('%')) f.Percent = true;
    if (inNumber) {
      done = true;
      f.Suffix += c;
    } else {
      f.Prefix += c;
    }
  }
  return f;
}

// Inserts "," every three digits of the integer part of a C-form number.
QString GroupDigits(const QString& pDigits) {
  QString out;
  qsizetype n = pDigits.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
    out += pDigits.at(i);
  }
  return out;
}

// The C-form text (".", "," and "-") of a value in a parsed format.
QString FormatFixed(double pValue, const NumberFormat& pFormat) {
  double value = pFormat.Percent ? pValue * 100.0 : pValue;
  // A percent whose hundredfold passes the largest double: "inf", signed,
  // between the format's texts, without padding, grouping or exponent.
  if (!std::isfinite(value))
    return pFormat.Prefix + (std::signbit(value) ? QStringLiteral("-inf") : QStringLiteral("inf")) + pFormat.Suffix;
  QString exponent;
  if (pFormat.ExpDigits >= 0) {
    int exp = value == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
    int intDigits = pFormat.MinInt > 0 ? pFormat.MinInt : 1;
    exp -= intDigits - 1;
    double mantissa = value / std::pow(10.0, exp);
    // Rounding may carry into a new digit (9.99 -> 10.0).
    if (std::fabs(QString::number(mantissa, 'f', pFormat.MaxDec).toDouble()) >= std::pow(10.0, intDigits)) {
      ++exp;
      mantissa /= 10.0;
    }
    value = mantissa;
    QString digits = QString::number(std::abs(exp)).rightJustified(std::max(1, pFormat.ExpDigits), QLatin1Char('0'));
    exponent = QStringLiteral("E") + (exp < 0 ? QStringLiteral("-") : (pFormat.ExpPlus ? QStringLiteral("+") : QString())) +
               digits;
  }
  QString text = QString::number(std::fabs(value), 'f', pFormat.MaxDec);
  bool negative = std::signbit(value) && text.toDouble() != 0.0;
  QString intPart = text.section(QLatin1Char('.'), 0, 0);
  QString decPart = text.section(QLatin1Char('.'), 1, 1);
  while (decPart.size() > pFormat.MinDec && decPart.endsWith(QLatin1Char('0'))) decPart.chop(1);
  if (intPart == QLatin1String("0") && pFormat.MinInt == 0 && !decPart.isEmpty()) intPart.clear();
  intPart = intPart.rightJustified(pFormat.MinInt, QLatin1Char('0'));
  if (pFormat.Group) intPart = GroupDigits(intPart);
  QString number = intPart;
  if (!decPart.isEmpty()) number += QLatin1Char('.') + decPart;
  if (number.isEmpty()) number = QStringLiteral("0");
  return pFormat.Prefix + (negative ? QStringLiteral("-") : QString()) + number + exponent + pFormat.Suffix;
}

// The shortest text that reads back to the same number, in C form.
QString FormatGeneral(double pValue) {
  double magnitude = std::fabs(pValue);
  if (pValue == 0.0) return QStringLiteral("0");
  if (magnitude >= 1e-4 && magnitude < 1e15) return QString::number(pValue, 'f', QLocale::FloatingPointShortest);
  return QString::number(pValue, 'e', QLocale::FloatingPointShortest);
}

// Seventeen significant digits tell every double from its neighbours; a
// digit beyond them says nothing of the value, and "Sf2000000000" would ask
// for gigabytes per number.
constexpr int kMaxSignificant = std::numeric_limits<double>::max_digits10;

QString FormatSignificant(double pValue, int pDigits) {
  pDigits = std::clamp(pDigits, 1, kMaxSignificant);
  if (pValue == 0.0) return QStringLiteral("0");
  int exp = static_cast<int>(std::floor(std::log10(std::fabs(pValue))));
  int decimals = pDigits - 1 - exp;
  if (exp >= 15 || decimals > 15) return QString::number(pValue, 'e', pDigits - 1);
  if (decimals >= 0) return QString::number(pValue, 'f', decimals);
  double scale = std::pow(10.0, -decimals);
  return QString::number(std::round(pValue / scale) * scale, 'f', 0);
}

// Turns a C-form number text into the display form of the default locale.
QString ToDisplay(const QString& pText) {
  QLocale locale;
  QString out;
  for (QChar c : pText) {
    if (c == QLatin1Char('.')) out += locale.decimalPoint();
    else if (c == QLatin1Char(',')) out += locale.groupSeparator();
    else if (c == QLatin1Char('-')) out += locale.negativeSign();
    else out += c;
  }
  return out;
}

constexpr int kDeeperChars = 512;

// Rounds the C-form digits in pChars[0, pLength), whose last char is one
// digit more than wanted, to one digit less, half away from zero as the
// classic conversion does: a "." is passed over, a carry out of the first
// digit puts a "1" in front. pDeeper tells whether the value lies above the
// half when the digit dropped is a "5": 1 above, 0 exactly at it (the
// caller then takes the slower conversion), -1 below. Answers the new
// length, or -1 when the value lies exactly halfway.
template <class F> int RoundLastDigit(char* pChars, int pLength, const F& pDeeper) {
  const char dropped = pChars[pLength - 1];
  int length = pLength - 1;
  bool up = dropped > '5';
  if (dropped == '5') {
    const int side = pDeeper();
    if (side == 0) return -1;
    up = side > 0;
  }
  if (length > 0 && pChars[length - 1] == '.') --length;  // no decimals left
  if (!up) return length;
  for (int i = length - 1; i >= 0; --i) {
    if (pChars[i] == '.') continue;
    if (pChars[i] != '9') {
      ++pChars[i];
      return length;
    }
    pChars[i] = '0';
  }
  std::memmove(pChars + 1, pChars, static_cast<size_t>(length));
  pChars[0] = '1';
  return length + 1;
}

// Where a value's exact decimal expansion lies against the half of the
// last digit kept, when the first digit dropped reads "5": the same print
// with twenty more digits decides. pDropped picks the first dropped digit
// out of that print. 1 above the half, -1 below, 0 exactly at it or too
// close to tell.
template <class F> int SideOfHalf(double pValue, std::chars_format pForm, int pPrecision, const F& pDropped) {
  char deeper[kDeeperChars];
  const auto printed = std::to_chars(deeper, deeper + sizeof deeper, pValue, pForm, pPrecision + 20);
  if (printed.ec != std::errc()) return 0;
  const char* dropped = pDropped(deeper, printed.ptr);
  if (dropped >= printed.ptr || *dropped < '0' || *dropped > '9') return 0;
  if (*dropped != '5') return *dropped > '5' ? 1 : -1;
  for (const char* c = dropped + 1; c < printed.ptr && *c != 'e'; ++c)
    if (*c >= '1' && *c <= '9') return 1;
  return 0;
}

constexpr int kOutOfRange = -2;

// ScreenDigits of a magnitude from 1e-4 to below 1e15, where the numbers
// of a table lie, by exact integer arithmetic instead of a print of the
// shortest digits: the double is m * 2^-s (m below 2^53, s from 3 to 66),
// and m * 10^k for the k (0 to 19) that leaves fifteen digits before the
// binary point is below 2^117, so the digits, the remainder below them and
// its comparison with the half are exact. kOutOfRange outside that range
// (or without 128-bit integers), -1 exactly at the half.
int ExactScreenDigits(double pMagnitude, char* pDigits, int& pExponent) {
#ifdef __SIZEOF_INT128__
  __extension__ typedef unsigned __int128 UInt128;
  if (!(pMagnitude >= 1e-4 && pMagnitude < 1e15)) return kOutOfRange;
  static constexpr auto kPowers = [] {
    std::array<uint64_t, 20> powers{1};
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  uint64_t bits = 0;
  std::memcpy(&bits, &pMagnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);  // a magnitude has no sign bit
  const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  const int shift = 1075 - biased;
  // The value lies in [2^b, 2^(b+1)), b = biased - 1023: its decimal
  // exponent is floor(b * log10(2)) (78913 / 2^18 a hair below log10(2)),
  // or one more.
  int exponent = ((biased - 1023) * 78913) >> 18;
  UInt128 scaled = UInt128(mantissa) * kPowers[14 - exponent];
  if ((scaled >> shift) >= kPowers[15]) {
    ++exponent;
    scaled = UInt128(mantissa) * kPowers[14 - exponent];
  }
  uint64_t digits = static_cast<uint64_t>(scaled >> shift);
  const UInt128 rest = scaled & ((UInt128(1) << shift) - 1);
  const UInt128 half = UInt128(1) << (shift - 1);
  if (rest == half) return -1;
  if (rest > half && ++digits == kPowers[15]) {  // 9.99... rounded up to 10.0...
    digits = kPowers[14];
    ++exponent;
  }
  pExponent = exponent;
  // Two digits at a time, in two halves of seven and eight digits whose
  // pairs do not wait on one another, as a run of divisions by 100 would.
  static constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  const auto pair = [](char* pAt, uint32_t pTwo) { std::memcpy(pAt, &kPairs[2 * pTwo], 2); };
  const uint32_t high = static_cast<uint32_t>(digits / 100000000);  // below 10^7
  const uint32_t low = static_cast<uint32_t>(digits % 100000000);
  const uint32_t highRest = high % 1000000;
  pDigits[0] = static_cast<char>('0' + high / 1000000);
  pair(pDigits + 1, highRest / 10000);
  pair(pDigits + 3, highRest / 100 % 100);
  pair(pDigits + 5, highRest % 100);
  pair(pDigits + 7, low / 1000000);
  pair(pDigits + 9, low / 10000 % 100);
  pair(pDigits + 11, low / 100 % 100);
  pair(pDigits + 13, low % 100);
  // The trailing zeros go (the first digit is never one).
  int count = 15;
  uint64_t shown = digits;
  if (shown % 100000000 == 0) {
    shown /= 100000000;
    count -= 8;
  }
  if (shown % 10000 == 0) {
    shown /= 10000;
    count -= 4;
  }
  if (shown % 100 == 0) {
    shown /= 100;
    count -= 2;
  }
  if (shown % 10 == 0) count -= 1;
  return count;
#else
  (void)pMagnitude;
  (void)pDigits;
  (void)pExponent;
  return kOutOfRange;
#endif
}

// The fifteen significant digits a number shows on screen, rounded half away
// from zero as the classic conversion rounds them, without trailing zeros:
// into pDigits (at least 24 chars), with the decimal exponent of the first
// digit; answers their count, or -1 when the value lies at the half or too
// close to it to tell here (the slower conversion then decides).
//
// The shortest text that reads back to a value lies within half a unit of
// the value's last binary digit, less than 0.12 of a unit of the fifteenth
// decimal digit. So a shortest text of fifteen digits or fewer is the
// rounded text itself; of sixteen or seventeen, its sixteenth digit decides
// unless it lies from 3 to 6, and then the value against the half between
// its first fifteen digits and the next does.
int ScreenDigits(double pMagnitude, char* pDigits, int& pExponent) {
  if (const int count = ExactScreenDigits(pMagnitude, pDigits, pExponent); count != kOutOfRange) return count;
  char sci[48];
  const auto printed = std::to_chars(sci, sci + sizeof sci, pMagnitude, std::chars_format::scientific);
  if (printed.ec != std::errc()) return -1;
  const char* e = std::find(sci, printed.ptr, 'e');
  if (e == printed.ptr) return -1;
  pExponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), printed.ptr, pExponent);
  int count = 0;
  for (const char* c = sci; c < e && count < 17; ++c)
    if (*c != '.') pDigits[count++] = *c;
  if (count <= 15) return count;
  bool up = pDigits[15] >= '7';
  if (pDigits[15] >= '3' && pDigits[15] <= '6') {
    char half[48];
    int at = 0;
    half[at++] = pDigits[0];
    half[at++] = '.';
    for (int i = 1; i < 15; ++i) half[at++] = pDigits[i];
    half[at++] = '5';
    half[at++] = 'e';
    at += static_cast<int>(std::to_chars(half + at, half + sizeof half, pExponent).ptr - (half + at));
    double halfValue = 0;
    if (std::from_chars(half, half + at, halfValue).ec != std::errc()) return -1;
    // The double nearest the half: a value above it lies above the half, one
    // below it below. The value that is that double lies on either side of
    // the half or on it, as its exact digits past the sixteenth tell.
    if (pMagnitude == halfValue) {
      const int side = SideOfHalf(pMagnitude, std::chars_format::scientific, 15,
                                  [](const char* pBegin, const char*) { return pBegin + 16; });
      if (side == 0) return -1;
      up = side > 0;
    } else {
      up = pMagnitude > halfValue;
    }
  }
  count = 15;
  if (up) {
    int i = count - 1;
    while (i >= 0 && pDigits[i] == '9') pDigits[i--] = '0';
    if (i >= 0) {
      ++pDigits[i];
    } else {  // 9.99... rounded up to 10.0...
      pDigits[0] = '1';
      ++pExponent;
    }
  }
  while (count > 1 && pDigits[count - 1] == '0') --count;
  return count;
}

// A format whose digit places (its "0"s before the point, every digit after
// it, the exponent's digits) pass this many asks for texts no one reads, at
// that many characters for every value: it cannot be produced and is
// refused.
constexpr qint64 kMaxPlaces = 1024;

}  // namespace

CNumberFormat::CNumberFormat(const QString& pFormat, int32_t pForm) : mFormat(pFormat), mDisplay(IsDisplay(pForm)) {
  if (pFormat.isEmpty()) {
    mKind = EKind::General;
  } else if (pFormat.size() > 2 && pFormat.startsWith(QLatin1String("Sf"), Qt::CaseInsensitive) &&
             pFormat.mid(2).toInt() > 0) {
    mKind = EKind::Significant;
    mSignificant = std::min(pFormat.mid(2).toInt(), kMaxSignificant);
  } else {
    const NumberFormat format = ParseNumberFormat(pFormat);
    mKind = format.ExpDigits >= 0 ? EKind::Exponent : EKind::Fixed;
    mMinInt = format.MinInt;
    mMinDec = format.MinDec;
    mMaxDec = format.MaxDec;
    mGroup = format.Group && mDisplay;  // stored numbers never group
    mPercent = format.Percent;
    mPrefix = mDisplay && !format.Prefix.isEmpty() ? ToDisplay(format.Prefix) : format.Prefix;
    mSuffix = mDisplay && !format.Suffix.isEmpty() ? ToDisplay(format.Suffix) : format.Suffix;
    mProducible = qint64(format.MinInt) + format.MaxDec + std::max(0, format.ExpDigits) <= kMaxPlaces;
  }
  if (mDisplay) {
    const QLocale locale;
    mPoint = locale.decimalPoint();
    mGroupSep = locale.groupSeparator();
    mMinus = locale.negativeSign();
    mPlain = mPoint == QLatin1String(".") && mGroupSep == QLatin1String(",") && mMinus == QLatin1String("-");
  }
}

QString CNumberFormat::Text(double pValue) const {
  QString text;
  AppendTo(text, pValue);
  return text;
}

void CNumberFormat::AppendTo(QString& pOut, double pValue) const {
  if (!mProducible) Raise(PlatformError::Overflow);
  if (!std::isfinite(pValue) || pValue == kNoNumber) {
    pOut += kMissing;
    return;
  }
  char chars[kCharsSize];
  const int length = FastChars(pValue, chars);
  if (length < 0) {
    pOut += SlowText(pValue);
    return;
  }
  if (!mPrefix.isEmpty()) pOut += mPrefix;
  AppendDisplay(pOut, chars, length);
  if (!mSuffix.isEmpty()) pOut += mSuffix;
}

int CNumberFormat::AsciiChars(double pValue, char* pOut) const {
  if (!mProducible) Raise(PlatformError::Overflow);
  if (!std::isfinite(pValue) || pValue == kNoNumber) {
    pOut[0] = '~';
    return 1;
  }
  if (!mPrefix.isEmpty() || !mSuffix.isEmpty() || (mDisplay && !mPlain)) return -1;
  return FastChars(pValue, pOut);
}

void CNumberFormat::AppendDisplay(QString& pOut, const char* pChars, int pLength) const {
  if (!mDisplay || mPlain) {
    pOut += QLatin1StringView(pChars, pLength);
    return;
  }
  for (int i = 0; i < pLength; ++i) {
    const char c = pChars[i];
    if (c == '.') pOut += mPoint;
    else if (c == ',') pOut += mGroupSep;
    else if (c == '-') pOut += mMinus;
    else pOut += QLatin1Char(c);
  }
}

QString CNumberFormat::SlowText(double pValue) const {
  QString text;
  switch (mKind) {
    case EKind::General:
      // On screen a number shows at most 15 significant digits, as the
      // classic conversion does: a reading minus its background shows as
      // 111.54, not 111.53999999999999. The stored form keeps every digit.
      text = FormatGeneral(mDisplay ? QString::number(pValue, 'g', 15).toDouble() : pValue);
      break;
    case EKind::Significant:
      text = FormatSignificant(pValue, mSignificant);
      break;
    case EKind::Fixed:
    case EKind::Exponent: {
      NumberFormat format = ParseNumberFormat(mFormat);
      if (!mDisplay) format.Group = false;
      text = FormatFixed(pValue, format);
      break;
    }
  }
  return mDisplay ? ToDisplay(text) : text;
}

// The texts of the slower conversion, built from the digits std::to_chars
// gives: the same digits, rounded the same way (see RoundLastDigit). Every
// write stays inside pOut's kCharsSize chars: a longer text is the slower
// conversion's.
int CNumberFormat::FastChars(double pValue, char* pOut) const {
  if (mKind == EKind::General) {
    if (pValue == 0.0) {
      pOut[0] = '0';
      return 1;
    }
    const double magnitude = std::fabs(pValue);
    if (!mDisplay) {
      const auto form = magnitude >= 1e-4 && magnitude < 1e15 ? std::chars_format::fixed : std::chars_format::scientific;
      const auto printed = std::to_chars(pOut, pOut + kCharsSize, pValue, form);
      return printed.ec == std::errc() ? static_cast<int>(printed.ptr - pOut) : -1;
    }
    // Fifteen significant digits: a text of that many reads back to a
    // number whose shortest text is that text without its trailing zeros,
    // for every number above the subnormal ones. The longest text is 22
    // chars ("-0.0001" and fifteen digits).
    if (magnitude < std::numeric_limits<double>::min()) return -1;
    // Room for a run of sixteen digits from any of the fifteen.
    char digits[32] = {};
    int exponent = 0;
    const int count = ScreenDigits(magnitude, digits, exponent);
    if (count < 0) return -1;
    int at = 0;
    if (pValue < 0) pOut[at++] = '-';
    if (exponent >= -4 && exponent < 15) {
      // The digits go as runs of sixteen, each cut where its part of the
      // text ends: one copy instead of a loop of chars, and both buffers
      // have room past the text.
      if (exponent < 0) {
        std::memcpy(pOut + at, "0.000", 5);
        at += 1 - exponent;
        std::memcpy(pOut + at, digits, 16);
        at += count;
      } else {
        for (int i = count; i <= exponent; ++i) digits[i] = '0';
        std::memcpy(pOut + at, digits, 16);
        at += exponent + 1;
        if (count > exponent + 1) {
          pOut[at++] = '.';
          std::memcpy(pOut + at, digits + exponent + 1, 16);
          at += count - exponent - 1;
        }
      }
    } else {
      pOut[at++] = digits[0];
      if (count > 1) {
        pOut[at++] = '.';
        for (int i = 1; i < count; ++i) pOut[at++] = digits[i];
      }
      pOut[at++] = 'e';
      pOut[at++] = exponent < 0 ? '-' : '+';
      const int shown = std::abs(exponent);
      if (shown < 10) pOut[at++] = '0';
      at += static_cast<int>(std::to_chars(pOut + at, pOut + kCharsSize, shown).ptr - (pOut + at));
    }
    return at;
  }
  if (mKind != EKind::Fixed) return -1;

  const double value = mPercent ? pValue * 100.0 : pValue;
  // A hundredfold past the largest double is the slower conversion's "inf".
  if (!std::isfinite(value)) return -1;
  const double magnitude = std::fabs(value);
  // Room for the carry of a rounding (9.9 -> 10) after the digits.
  char text[kCharsSize];
  const auto printed = std::to_chars(text, text + kCharsSize - 2, magnitude, std::chars_format::fixed, mMaxDec + 1);
  if (printed.ec != std::errc()) return -1;
  int length = RoundLastDigit(text, static_cast<int>(printed.ptr - text), [&] {
    return SideOfHalf(magnitude, std::chars_format::fixed, mMaxDec + 1, [this](const char* pBegin, const char* pEnd) {
      return std::find(pBegin, pEnd, '.') + 1 + mMaxDec;
    });
  });
  if (length < 0) return -1;
  const char* point = std::find(text, text + length, '.');
  const int intLength = static_cast<int>(point - text);
  int decLength = point == text + length ? 0 : length - intLength - 1;
  const char* decimals = point + 1;
  const bool zero = std::all_of(text, text + length, [](char c) { return c == '0' || c == '.'; });
  while (decLength > mMinDec && decimals[decLength - 1] == '0') --decLength;
  // The integer digits as the format shows them: "0" alone goes when the
  // format asks for no leading digit and decimals follow; "0" digits of
  // the format pad on the left.
  int intShown = intLength;
  if (intLength == 1 && text[0] == '0' && mMinInt == 0 && decLength > 0) intShown = 0;
  const int pad = std::max(0, mMinInt - intShown);
  const int intTotal = intShown + pad;
  // Sign, digits, group commas, point and decimals: a text longer than the
  // buffer (a large number grouped, a format of many "0"s) is the slower
  // conversion's.
  const int commas = mGroup && intTotal > 0 ? (intTotal - 1) / 3 : 0;
  if (1 + intTotal + commas + (decLength > 0 ? 1 + decLength : 0) > kCharsSize) return -1;
  int at = 0;
  if (std::signbit(value) && !zero) pOut[at++] = '-';
  const char* intDigits = text + (intLength - intShown);
  for (int i = 0; i < intTotal; ++i) {
    if (mGroup && i > 0 && (intTotal - i) % 3 == 0) pOut[at++] = ',';
    pOut[at++] = i < pad ? '0' : intDigits[i - pad];
  }
  if (decLength > 0) {
    pOut[at++] = '.';
    for (int i = 0; i < decLength; ++i) pOut[at++] = decimals[i];
  }
  return at;
}

namespace {

QString FormatNumber(double pValue, const QString& pFormat, int32_t pForm) {
  return CNumberFormat(pFormat, pForm).Text(pValue);
}

// ---- dates -----------------------------------------------------------------

QString FourDigitYears(QString pFormat) {
  if (!pFormat.contains(QLatin1String("yyyy"))) pFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return pFormat;
}

QString FormatPattern(const QDateTime& pDate, const QString& pPattern) {
  QLocale locale;
  const QDate date = pDate.date();
  const QTime time = pDate.time();
  QString out;
  bool afterHour = false;
  for (qsizetype i = 0; i < pPattern.size();) {
    QChar c = pPattern.at(i);
    if (c == QLatin1Char('"')) {
      qsizetype end = pPattern.indexOf(QLatin1Char('"'), i + 1);
      if (end < 0) end = pPattern.size();
      out += pPattern.mid(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    QChar lower = c.toLower();
    qsizetype run = 1;
    while (i + run < pPattern.size() && pPattern.at(i + run).toLower() == lower) ++run;
    auto two = [](int pValue) { return QString::number(pValue).rightJustified(2, QLatin1Char('0')); };
    switch (lower.unicode()) {
      case 'd':
        if (run >= 4) out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
        else if (run == 3) out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
        else out += run == 2 ? two(date.day()) : QString::number(date.day());
        afterHour = false;
        break;
      case 'm':
        if (afterHour && run <= 2) {
          out += run == 2 ? two(time.minute()) : QString::number(time.minute());
        } else if (run >= 4) {
          out += locale.monthName(date.month(), QLocale::LongFormat);
        } else if (run == 3) {
          out += locale.monthName(date.month(), QLocale::ShortFormat);
        } else {
          out += run == 2 ? two(date.month()) : QString::number(date.month());
        }
        afterHour = false;
        break;
      case 'y':
        out += run >= 3 ? QString::number(date.year()).rightJustified(4, QLatin1Char('0')) : two(date.year() % 100);
        afterHour = false;
        break;
      case 'h':
        out += run >= 2 ? two(time.hour()) : QString::number(time.hour());
        afterHour = true;
        break;
      case 'n':
        out += run >= 2 ? two(time.minute()) : QString::number(time.minute());
        afterHour = false;
        break;
      case 's':
        out += run >= 2 ? two(time.second()) : QString::number(time.second());
        afterHour = false;
        break;
      default:
        out += pPattern.mid(i, run);
        break;
    }
    i += run;
  }
  return out;
}

QString FormatNamedDate(const QDateTime& pDate, const QString& pPattern) {
  QLocale locale;
  const QString pattern = pPattern.trimmed();
  if (pattern.isEmpty() || pattern.compare(QLatin1String("General Date"), Qt::CaseInsensitive) == 0) {
    QString text = locale.toString(pDate.date(), FourDigitYears(locale.dateFormat(QLocale::ShortFormat)));
    if (pDate.time() != QTime(0, 0)) text += QLatin1Char(' ') + pDate.time().toString(QStringLiteral("HH:mm:ss"));
    return text;
  }
  if (pattern.compare(QLatin1String("Short Date"), Qt::CaseInsensitive) == 0)
    return locale.toString(pDate.date(), FourDigitYears(locale.dateFormat(QLocale::ShortFormat)));
  if (pattern.compare(QLatin1String("Long Date"), Qt::CaseInsensitive) == 0)
    return locale.toString(pDate.date(), QLocale::LongFormat);
  if (pattern.compare(QLatin1String("Short Time"), Qt::CaseInsensitive) == 0)
    return pDate.time().toString(QStringLiteral("HH:mm"));
  if (pattern.compare(QLatin1String("Long Time"), Qt::CaseInsensitive) == 0)
    return pDate.time().toString(QStringLiteral("HH:mm:ss"));
  return FormatPattern(pDate, pattern);
}

const QString kStoredDate = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Whole seconds, so that a serial a hair below a full second does not show
// the second before.
QDateTime DateFromSerial(double pSerial) {
  QDateTime date = Variant::DateTimeFromSerial(pSerial);
  int ms = date.time().msec();
  return date.addMSecs(ms >= 500 ? 1000 - ms : -ms);
}

const char* const kTypeNames[] = {"Boolean", "Number", "Integer", "Text", "Date"};
}  // namespace

// ---- parsing -----------------------------------------------------------------

bool CConvert::ParseBool(const QString& pText, const QString& pList) {
  const QString list = pList.isEmpty() ? kDefaultBoolList : pList;
  const QString text = pText.trimmed();
  if (text.isEmpty()) return false;
  if (text.compare(CStringUtil::ItemAt(1, list), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(CStringUtil::ItemAt(2, list), Qt::CaseInsensitive) == 0) return false;
  if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  bool ok = false;
  double number = StoredLocale().toDouble(text, &ok);
  return ok && number != 0.0;
}

bool CConvert::IsSwitchOn(const QString& pText) { return ParseBool(pText, QStringLiteral("{On;Off}")); }

int32_t CConvert::ParseLong(const QString& pText) {
  const QString text = pText.trimmed();
  if (text.isEmpty()) return 0;
  bool ok = false;
  qlonglong value = StoredLocale().toLongLong(text, &ok);
  if (!ok) {
    // Digits that only overflow 64 bits are still an overflow, not a
    // mismatch.
    QString digits = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    bool allDigits = !digits.isEmpty();
    for (QChar c : digits) allDigits = allDigits && c.isDigit() && c.unicode() < 128;
    Raise(allDigits ? PlatformError::Overflow : PlatformError::TypeMismatch);
  }
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    Raise(PlatformError::Overflow);
  return static_cast<int32_t>(value);
}

double CConvert::Val(const QString& pText) {
  const qsizetype size = pText.size();
  qsizetype i = 0;
  auto isDigit = [&](qsizetype pAt) { return pAt < size && pText[pAt] >= QLatin1Char('0') && pText[pAt] <= QLatin1Char('9'); };
  auto isOneOf = [&](qsizetype pAt, const char* pChars) {
    return pAt < size && pText[pAt].unicode() < 128 && std::strchr(pChars, pText[pAt].toLatin1()) != nullptr;
  };
  while (isOneOf(i, " \t")) ++i;
  QString number;
  if (isOneOf(i, "+-")) number += pText[i++];
  qsizetype digits = 0;
  for (; isDigit(i); ++i, ++digits) number += pText[i];
  if (isOneOf(i, ".")) {
    number += pText[i++];
    for (; isDigit(i); ++i, ++digits) number += pText[i];
  }
  if (digits == 0) return 0;
  // An exponent counts only with at least one digit: "2E" is 2.
  qsizetype exponent = i + 1;
  if (isOneOf(exponent, "+-")) ++exponent;
  if (isOneOf(i, "eEdD") && isDigit(exponent)) {
    number += QLatin1Char('e');
    for (++i; i < exponent; ++i) number += pText[i];
    for (; isDigit(i); ++i) number += pText[i];
  }
  // What the C locale refuses here is out of a double's range: too large
  // (an infinite value) is an overflow, too small to tell from 0 reads as 0.
  bool ok = false;
  const double value = StoredLocale().toDouble(number, &ok);
  if (!std::isfinite(value)) Raise(PlatformError::Overflow);
  return ok ? value : 0.0;
}

double CConvert::ParseDouble(const QString& pText, int32_t pForm) {
  const QString text = pText.trimmed();
  if (text.isEmpty() || text == kMissing) return NoValue(2);
  bool ok = false;
  double value = 0;
  if (IsDisplay(pForm)) {
    value = QLocale().toDouble(text, &ok);
    // A number typed the stored way still reads where the locale's own
    // form does not match it.
    if (!ok) value = StoredLocale().toDouble(text, &ok);
  } else {
    value = StoredLocale().toDouble(text, &ok);
  }
  if (!ok || !std::isfinite(value)) Raise(PlatformError::TypeMismatch);
  return value;
}

double CConvert::ParseDate(const QString& pText, int32_t pForm) {
  const QString text = pText.trimmed();
  if (text.isEmpty() || text == kMissing) return NoValue(5);
  QDateTime date;
  const QStringList storedForms = {kStoredDate, QStringLiteral("yyyy-MM-dd")};
  for (const QString& form : storedForms) {
    date = QDateTime::fromString(text, form);
    if (date.isValid()) break;
  }
  if (!date.isValid() && IsDisplay(pForm)) {
    QLocale locale;
    const QString shortDate = FourDigitYears(locale.dateFormat(QLocale::ShortFormat));
    const QStringList displayForms = {shortDate + QStringLiteral(" HH:mm:ss"), shortDate,
                                      locale.dateFormat(QLocale::ShortFormat)};
    for (const QString& form : displayForms) {
      date = locale.toDateTime(text, form);
      if (date.isValid()) break;
    }
  }
  if (!date.isValid()) Raise(PlatformError::TypeMismatch);
  return Variant::SerialFromDateTime(date);
}

Variant CConvert::ParseValue(const QString& pText, int32_t pDataType, const QString& pFormat, int32_t pForm) {
  switch (pDataType) {
    case 1: return Variant(ParseBool(pText, pFormat));
    case 2: return Variant(ParseDouble(pText, pForm));
    case 3: return pText.trimmed() == kMissing ? Variant(NoValue(3)) : Variant(ParseLong(pText));
    case 5: return Variant::FromSerialDate(ParseDate(pText, pForm));
    default: return Variant(pText);
  }
}

// ---- formatting --------------------------------------------------------------

QString CConvert::FormatBool(bool pValue, const QString& pList) {
  return CStringUtil::ItemAt(pValue ? 1 : 2, pList.isEmpty() ? kDefaultBoolList : pList);
}

QString CConvert::FormatLong(int32_t pValue, const QString& pFormat) {
  if (pFormat.isEmpty()) return QString::number(pValue);
  return FormatNumber(static_cast<double>(pValue), pFormat, kStoredForm);
}

QString CConvert::FormatDouble(double pValue, const QString& pFormat, int32_t pForm) {
  return FormatNumber(pValue, pFormat, pForm);
}

QString CConvert::FormatDate(double pSerial, const QString& pPattern) {
  if (pSerial == NoValue(5) || !std::isfinite(pSerial)) return kMissing;
  return FormatNamedDate(DateFromSerial(pSerial), pPattern);
}

QString CConvert::FormatDate(const QDateTime& pDate, const QString& pPattern) {
  if (!pDate.isValid()) return kMissing;
  return FormatNamedDate(pDate, pPattern);
}

QString CConvert::FormatValue(const Variant& pValue, int32_t pDataType, const QString& pFormat, int32_t pForm) {
  if (pValue.IsEmpty() || pValue.IsNull()) return QString();
  switch (pDataType) {
    case 1: return FormatBool(pValue.ToBool(), pFormat);
    case 2: return FormatDouble(pValue.ToDouble(), pFormat, pForm);
    case 3:
      if (pValue.ToDouble() == NoValue(3)) return kMissing;
      return FormatLong(pValue.ToLong(), pFormat);
    case 5: {
      double serial = pValue.ToSerialDate();
      if (pFormat.isEmpty() && !IsDisplay(pForm)) {
        if (serial == NoValue(5)) return kMissing;
        return DateFromSerial(serial).toString(kStoredDate);
      }
      return FormatDate(serial, pFormat);
    }
    default: return pValue.ToString();
  }
}

QString CConvert::FormatByDef(const Variant& pValue, const CParamDef* pDef, int32_t pForm) {
  if (!pDef) return pValue.IsEmpty() || pValue.IsNull() ? QString() : pValue.ToString();
  QString format = pDef->Format();
  if (pDef->DataType() == CParamDef::TypeBoolean && CStringUtil::ItemAt(2, format).isEmpty()) {
    CStringParts items;
    bool twoItemRange = pDef->Range().trimmed().startsWith(QLatin1Char('{')) &&
                        CStringUtil::SplitList(pDef->Range(), items) == 2;
    format = twoItemRange ? pDef->Range() : QString();
  }
  return FormatValue(pValue, pDef->DataType(), format, pForm);
}

void CConvert::AppendShortest(QByteArray& pOut, double pValue) {
  // The shortest digits come from std::to_chars in exponent form,
  // "-d.ddde+XX"; they are then laid out as decimal when that is no longer.
  char text[40];
  char* out = text;
  if (std::isnan(pValue)) {
    pOut.append("nan", 3);
    return;
  }
  if (std::isinf(pValue)) {
    pOut.append(pValue < 0 ? "-inf" : "inf");
    return;
  }
  if (pValue == 0.0) {
    pOut += '0';
    return;
  }
  char sci[32];
  const char* const end = std::to_chars(sci, sci + sizeof sci, pValue, std::chars_format::scientific).ptr;
  const char* at = sci;
  if (*at == '-') *out++ = *at++;
  char digits[20];
  int count = 0;
  digits[count++] = *at++;
  if (*at == '.')
    for (++at; *at != 'e'; ++at) digits[count++] = *at;
  const char* const exponentSign = at + 1;
  int exponent = 0;
  for (const char* c = exponentSign + 1; c < end; ++c) exponent = exponent * 10 + (*c - '0');
  if (*exponentSign == '-') exponent = -exponent;
  // Where the decimal point falls after the digits' first.
  const int point = exponent + 1;
  const int exponentLength = count + (count > 1 ? 1 : 0) + static_cast<int>(end - exponentSign) + 1;
  const int decimalLength = point <= 0 ? 2 - point + count : point >= count ? point : count + 1;
  const auto copy = [&out](const char* pFrom, int pCount) {
    std::memcpy(out, pFrom, static_cast<size_t>(pCount));
    out += pCount;
  };
  if (decimalLength > exponentLength) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      copy(digits + 1, count - 1);
    }
    *out++ = 'e';
    copy(exponentSign, static_cast<int>(end - exponentSign));
  } else if (point <= 0) {
    copy("0.", 2);
    for (int i = point; i < 0; ++i) *out++ = '0';
    copy(digits, count);
  } else if (point >= count) {
    copy(digits, count);
    for (int i = count; i < point; ++i) *out++ = '0';
  } else {
    copy(digits, point);
    *out++ = '.';
    copy(digits + point, count - point);
  }
  pOut.append(text, out - text);
}

double CConvert::NoValue(int32_t pDataType) {
  switch (pDataType) {
    case 2:
    case 3:
    case 5: return kNoNumber;
    default: return 0.0;
  }
}

QString CConvert::TypeName(int32_t pDataType) {
  if (pDataType < 1 || pDataType > 5) return QString();
  return CLocalizer::GetText(QLatin1String(kTypeNames[pDataType - 1]));
}

int32_t CConvert::ParseTypeName(const QString& pName) {
  const QString name = pName.trimmed();
  for (int32_t type = 1; type <= 5; ++type) {
    if (name.compare(QLatin1String(kTypeNames[type - 1]), Qt::CaseInsensitive) == 0 ||
        name.compare(TypeName(type), Qt::CaseInsensitive) == 0)
      return type;
  }
  return 0;
}

std::shared_ptr<CCurve> CConvert::TableToCurve(const CGenericList& pTable) {
  if (pTable.ColCount() < 2) throw KvError(PlatformError::InvalidCall);
  const int32_t rows = pTable.RowCount();
  std::vector<double> columns[2];
  for (int32_t col = 1; col <= 2; ++col) {
    std::vector<double>& values = columns[col - 1];
    values.reserve(static_cast<size_t>(rows));
    for (int32_t row = 1; row <= rows; ++row) {
      const Variant cell = pTable.Value(col, row);
      double value = kNoValueNumber;
      if (cell.IsNumeric() && !cell.IsEmpty()) {
        try {
          value = cell.ToDouble();
        } catch (const KvError&) {
          value = kNoValueNumber;
        }
      }
      values.push_back(value);
    }
  }
  auto curve = std::make_shared<CCurve>();
  curve->SetXDef(pTable.ColDef(1));
  curve->SetYDef(pTable.ColDef(2));
  curve->SetX(std::make_shared<CVector>(std::move(columns[0])));
  curve->SetY(std::make_shared<CVector>(std::move(columns[1])));
  return curve;
}
