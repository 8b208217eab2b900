#pragma once
#include <cstdint>
#include <memory>
#include <QByteArray>
#include <QString>

#include "KvBaseExport.h"
#include "platform/Variant.h"

class QDateTime;

// Conversions between values and their texts.
//
// Two forms: the stored form (pForm 0) is what files, settings and
// instrument commands hold: "." as decimal point, no grouping, the same on
// every machine whatever its language. The display form (pForm -1, any
// value but 0 counts as display) follows the user's locale (the default
// QLocale). A missing value is written "~" in both forms and reads back as
// the missing-value marker.
//
// Number formats: "" is the shortest text that reads back to the same
// number (on screen first rounded to fifteen significant digits, shown as
// they are where they lie past the largest double: "1.79769313486232e+308");
// "0", "0.0", "##0.0", "0.0000" give fixed decimals ("0" digits are always
// written, "#" digits only when not zero); "," in the integer part groups
// thousands (display form only); "0.00E+00" writes an exponent;
// "SfN" rounds to N significant digits (at most 17, which tell every
// double from its neighbours). A format of more than 1024 digit places
// cannot be produced: formatting with it raises "Overflow" (6).
//
// Date patterns: "" (date, and the time when it is not midnight), "Short
// Date", "Long Date", "Short Time", "Long Time", or a pattern of d, dd, ddd,
// dddd, m, mm, mmm, mmmm, yy, yyyy, h, hh, n, nn (minutes), s, ss; "m" and
// "mm" right after an hour are minutes too. Other characters are copied.
//
// Data types: 1 Boolean, 2 number, 3 integer, 4 text, 5 date. Dates are the
// platform's serial day numbers (days since 1899-12-30, time as fraction).
//
// Text that does not parse raises "Type mismatch" (13); a whole number too
// large for 32 bits raises "Overflow" (6).
class CCurve;
class CGenericList;
class CParamDef;

class KVBASE_EXPORT CConvert {
 public:
  static constexpr int32_t kDisplayForm = -1;
  static constexpr int32_t kStoredForm = 0;

  // The first item of pList (default "{True;False}") is True, the second
  // False, compared without regard to case; "True", "False" and numbers
  // (not 0 is True) are understood with any list. Anything else, the empty
  // text included, is False.
  static bool ParseBool(const QString& pText, const QString& pList = QString());
  // A switch of the instrument configuration ("EMCorr", "TempCorr",
  // "InitLampOn", ...), read the one way the suite and the instrument read
  // it: on for "On" in any letter case, "True" or a number other than 0;
  // off for anything else.
  static bool IsSwitchOn(const QString& pText);
  // A whole number with an optional sign. "" reads as 0; a fraction
  // ("12.5") is a type mismatch, since whole-number fields never hold one.
  // (ParseValue of type 3 reads "~" as the missing-value marker.)
  static int32_t ParseLong(const QString& pText);
  // The number at the front of a text, as the classic Val reads it: blanks
  // and TABs before it are skipped, then an optional sign, digits with "."
  // as decimal point and an optional exponent ("E" or "D"); the rest is
  // ignored. 0 when the text starts with no number ("True", "", "x1");
  // "Overflow" (6) when the number is too large for a double.
  static double Val(const QString& pText);
  // "" and "~" read as NoValue(2).
  static double ParseDouble(const QString& pText, int32_t pForm = kStoredForm);
  // "" and "~" read as NoValue(5).
  static double ParseDate(const QString& pText, int32_t pForm = kStoredForm);
  // A text of data type pDataType; pFormat is the Boolean list for type 1.
  static Variant ParseValue(const QString& pText, int32_t pDataType, const QString& pFormat = QString(),
                            int32_t pForm = kStoredForm);

  // First item of pList (default "{True;False}") for True, second for False.
  static QString FormatBool(bool pValue, const QString& pList = QString());
  static QString FormatLong(int32_t pValue, const QString& pFormat = QString());
  static QString FormatDouble(double pValue, const QString& pFormat = QString(), int32_t pForm = kStoredForm);
  static QString FormatDate(double pSerial, const QString& pPattern = QString());
  static QString FormatDate(const QDateTime& pDate, const QString& pPattern = QString());
  // A value of data type pDataType. A date in the stored form with an empty
  // pattern is "yyyy-mm-dd hh:nn:ss", which ParseDate reads back.
  static QString FormatValue(const Variant& pValue, int32_t pDataType, const QString& pFormat = QString(),
                             int32_t pForm = kStoredForm);

  // A value shown by its definition: its data type and format; a Boolean
  // by the definition's format or, when that is no list, by its range if
  // that is a two-item list ("{On;Off}"). Without a definition the value's
  // own text.
  static QString FormatByDef(const Variant& pValue, const CParamDef* pDef, int32_t pForm = kStoredForm);
  static QString FormatByDef(const Variant& pValue, const std::shared_ptr<CParamDef>& pDef,
                             int32_t pForm = kStoredForm) {
    return FormatByDef(pValue, pDef.get(), pForm);
  }

  // The missing-value marker of a data type: a finite number no reading
  // takes, so that callers can compare with ==; the one vectors and
  // parameter sets fill missing values with (kNoValueNumber) for numbers,
  // integers and dates. Boolean and text have none: 0.
  // A curve from a two-column table: column 1 the x values, column 2 the
  // y values, each with its column's definition. A cell that is not a
  // number becomes the missing-value marker. Fewer than two columns is an
  // invalid call (5).
  static std::shared_ptr<CCurve> TableToCurve(const CGenericList& pTable);

  // Appends to pOut, as ASCII, the text QString::number(pValue, 'g',
  // QLocale::FloatingPointShortest) gives: the shortest digits that read
  // back as pValue, in decimal or in exponent form ("1e-05", "1e+16"),
  // whichever is shorter, decimal on a tie; "0" for either zero; "nan",
  // "inf", "-inf". Files that many numbers go into take it without a
  // QString per number.
  static void AppendShortest(QByteArray& pOut, double pValue);

  static double NoValue(int32_t pDataType = 2);
  static bool IsNoValue(double pValue, int32_t pDataType = 2) { return pValue == NoValue(pDataType); }

  // Localised display name of a data type ("Boolean", "Number", "Integer",
  // "Text", "Date"), "" for an unknown type; ParseTypeName reads the English
  // or the localised name back (0 when unknown).
  static QString TypeName(int32_t pDataType);
  static int32_t ParseTypeName(const QString& pName);
  static bool IsNumericType(int32_t pDataType) { return pDataType == 2 || pDataType == 3; }
};

// A number format read once, for the many values of one column (a table
// written as text): the text FormatDouble gives for each value with that
// format and form, without reading the format and the locale again for
// every value.
class KVBASE_EXPORT CNumberFormat {
 public:
  explicit CNumberFormat(const QString& pFormat = QString(), int32_t pForm = CConvert::kStoredForm);
  // "Overflow" (6) for a format that cannot be produced.
  QString Text(double pValue) const;
  // Appends Text(pValue) to pOut.
  void AppendTo(QString& pOut, double pValue) const;
  // Writes Text(pValue) into pOut (kAsciiRoom chars, never written past)
  // as its ASCII characters, and answers their count; -1 for a text that
  // may hold other characters (a prefix or suffix, a locale's own signs)
  // or that comes from the slower conversion: the caller then encodes
  // Text(pValue). A column of many numbers goes straight into a text
  // file's bytes, without a QString or a copy of each.
  int AsciiChars(double pValue, char* pOut) const;
  static constexpr int kAsciiRoom = 400;

 private:
  enum class EKind { General, Significant, Fixed, Exponent };
  // The C-form text of a value of the General or Fixed kind into pOut (at
  // least kCharsSize chars, never written past); its length, or -1 when the
  // text has to come from the slower conversion (a value that lies exactly
  // halfway between two texts, or a text longer than the buffer).
  int FastChars(double pValue, char* pOut) const;
  QString SlowText(double pValue) const;
  void AppendDisplay(QString& pOut, const char* pChars, int pLength) const;

  static constexpr int kCharsSize = kAsciiRoom;
  QString mFormat;
  EKind mKind = EKind::General;
  bool mDisplay = false;
  int mSignificant = 0;
  // Fixed: "0" digits before the point, "0" and all digits after it.
  int mMinInt = 1;
  int mMinDec = 0;
  int mMaxDec = 0;
  bool mGroup = false;
  bool mPercent = false;
  bool mProducible = true;
  QString mPrefix;
  QString mSuffix;
  // The display form's decimal point, group separator and minus sign;
  // mPlain when they are the C form's own.
  QString mPoint;
  QString mGroupSep;
  QString mMinus;
  bool mPlain = true;
};
