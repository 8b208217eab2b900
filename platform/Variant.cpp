/*
 * Converts a value of one of several kinds (Empty, Null, Boolean, Long, Double, String, Date,
 * Object, Array) to the others. The numeric conversions go through ParseNumber for strings and
 * RoundToLong for fractions. Conversions that do not apply throw KvError: TypeMismatch for a wrong
 * kind, kInvalidUseOfNull for Null and Overflow for an out-of-range number or date. Dates are
 * serials counted in local days from the epoch below, with the time of day as the fraction.
 */
#include "Variant.h"

#include <cmath>
#include <limits>
#include <QDateTime>

#include "AutoObject.h"
#include "PlatformErrors.h"
#include "Rounding.h"

namespace {
constexpr int32_t kInvalidUseOfNull = 94;

// Banker's rounding, as the platform converts a Double to a Long.
int32_t RoundToLong(double pValue) {
  // NaN and the infinities cannot be rounded to a whole number and count as overflow.
  if (!std::isfinite(pValue)) throw KvError(PlatformError::Overflow);
  double rounded = Rounding::HalfEven(pValue);
  // Checked on the rounded value, before the cast, which would be undefined outside the int32_t
  // range.
  if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max())
    throw KvError(PlatformError::Overflow);
  return static_cast<int32_t>(rounded);
}

bool ParseNumber(const QString& pText, double& pValue) {
  QString text = pText.trimmed();
  // A blank or empty string is not a number, so it converts to nothing rather than to 0.
  if (text.isEmpty()) return false;
  bool ok = false;
  pValue = text.toDouble(&ok);  // QString::toDouble is locale-independent
  return ok;
}
}  // namespace

Variant Variant::FromDate(const QDateTime& pDate) { return Variant(DateValue{SerialFromDateTime(pDate)}); }

Variant Variant::Borrow(CAutoObject* pObject) {
  // A null object gives an empty object reference.
  if (!pObject) return Variant(ObjectRef());
  // The deleter does nothing, so the variant never deletes the object; the caller must keep it
  // alive as long as the variant is used.
  return Variant(ObjectRef(pObject, [](CAutoObject*) {}));
}

bool Variant::IsNumeric() const {
  switch (GetKind()) {
    case Kind::Boolean:
    case Kind::Long:
    case Kind::Double:
    // Empty counts as numeric, as it converts to 0. A string counts only if ParseNumber accepts
    // it.
    case Kind::Empty: return true;
    case Kind::String: {
      double value;
      return ParseNumber(std::get<QString>(mValue), value);
    }
    default: return false;
  }
}

bool Variant::ToBool() const {
  switch (GetKind()) {
    case Kind::Empty: return false;
    case Kind::Boolean: return std::get<bool>(mValue);
    case Kind::Long: return std::get<int32_t>(mValue) != 0;
    case Kind::Double: return std::get<double>(mValue) != 0.0;
    case Kind::Date: return std::get<DateValue>(mValue).Serial != 0.0;
    case Kind::String: {
      const QString& text = std::get<QString>(mValue);
      // Words are matched case-insensitively after trimming, so " true " is true. Otherwise the
      // text must parse as a number: " 0.0 " is false and "abc" throws TypeMismatch.
      if (text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
      if (text.trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
      double value;
      if (ParseNumber(text, value)) return value != 0.0;
      throw KvError(PlatformError::TypeMismatch);
    }
    case Kind::Null: throw KvError(kInvalidUseOfNull);
    default: throw KvError(PlatformError::TypeMismatch);
  }
}

int32_t Variant::ToLong() const {
  switch (GetKind()) {
    case Kind::Empty: return 0;
    // True converts to -1, not 1.
    case Kind::Boolean: return std::get<bool>(mValue) ? -1 : 0;
    case Kind::Long: return std::get<int32_t>(mValue);
    case Kind::Double: return RoundToLong(std::get<double>(mValue));
    // A date converts to its rounded serial, so a noon date rounds by the half-even rule.
    case Kind::Date: return RoundToLong(std::get<DateValue>(mValue).Serial);
    case Kind::String: {
      double value;
      if (!ParseNumber(std::get<QString>(mValue), value)) throw KvError(PlatformError::TypeMismatch);
      return RoundToLong(value);
    }
    case Kind::Null: throw KvError(kInvalidUseOfNull);
    default: throw KvError(PlatformError::TypeMismatch);
  }
}

double Variant::ToDouble() const {
  switch (GetKind()) {
    case Kind::Empty: return 0.0;
    case Kind::Boolean: return std::get<bool>(mValue) ? -1.0 : 0.0;
    case Kind::Long: return std::get<int32_t>(mValue);
    case Kind::Double: return std::get<double>(mValue);
    case Kind::Date: return std::get<DateValue>(mValue).Serial;
    case Kind::String: {
      double value;
      if (!ParseNumber(std::get<QString>(mValue), value)) throw KvError(PlatformError::TypeMismatch);
      return value;
    }
    case Kind::Null: throw KvError(kInvalidUseOfNull);
    default: throw KvError(PlatformError::TypeMismatch);
  }
}

QString Variant::ToString() const {
  switch (GetKind()) {
    case Kind::Empty: return QString();
    case Kind::Boolean: return std::get<bool>(mValue) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Long: return QString::number(std::get<int32_t>(mValue));
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3".
    case Kind::Double: return QString::number(std::get<double>(mValue), 'g', 15);
    case Kind::String: return std::get<QString>(mValue);
    // Goes through ToDateTime, so an out-of-range serial throws Overflow here.
    case Kind::Date: return ToDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Kind::Null: throw KvError(kInvalidUseOfNull);
    default: throw KvError(PlatformError::TypeMismatch);
  }
}

double Variant::ToSerialDate() const {
  if (GetKind() == Kind::Date) return std::get<DateValue>(mValue).Serial;
  if (GetKind() == Kind::String) {
    // A string is read as an ISO date such as "2000-01-31T12:00:00", never as a serial number.
    QDateTime date = QDateTime::fromString(std::get<QString>(mValue).trimmed(), Qt::ISODate);
    if (!date.isValid()) throw KvError(PlatformError::TypeMismatch);
    return SerialFromDateTime(date);
  }
  return ToDouble();
}

QDateTime Variant::ToDateTime() const { return DateTimeFromSerial(ToSerialDate()); }

Variant::ObjectRef Variant::ToObject() const {
  if (GetKind() == Kind::Object) return std::get<ObjectRef>(mValue);
  // Empty gives a null reference instead of a mismatch.
  if (GetKind() == Kind::Empty) return nullptr;
  throw KvError(PlatformError::TypeMismatch);
}

const Variant::Array& Variant::ToArray() const {
  if (GetKind() != Kind::Array) throw KvError(PlatformError::TypeMismatch);
  return std::get<Array>(mValue);
}

Variant::Array& Variant::ArrayRef() {
  if (GetKind() != Kind::Array) throw KvError(PlatformError::TypeMismatch);
  return std::get<Array>(mValue);
}

bool Variant::operator==(const Variant& pOther) const {
  // Kinds must match, so Long 1 and Double 1.0 are unequal.
  if (GetKind() != pOther.GetKind()) return false;
  switch (GetKind()) {
    case Kind::Empty:
    case Kind::Null: return true;
    case Kind::Boolean: return std::get<bool>(mValue) == std::get<bool>(pOther.mValue);
    case Kind::Long: return std::get<int32_t>(mValue) == std::get<int32_t>(pOther.mValue);
    case Kind::Double: return std::get<double>(mValue) == std::get<double>(pOther.mValue);
    case Kind::String: return std::get<QString>(mValue) == std::get<QString>(pOther.mValue);
    case Kind::Date: return std::get<DateValue>(mValue).Serial == std::get<DateValue>(pOther.mValue).Serial;
    // Objects are equal only when they are the same object.
    case Kind::Object: return std::get<ObjectRef>(mValue).get() == std::get<ObjectRef>(pOther.mValue).get();
    case Kind::Array: return std::get<Array>(mValue) == std::get<Array>(pOther.mValue);
  }
  return false;
}

namespace {
const QDateTime& Epoch() {
  // Serial 0 is midnight of this date in local time.
  static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
  return epoch;
}
}  // namespace

// Serial dates count local calendar days, so they are computed from the
// calendar date and the time of day, not from elapsed seconds (a daylight
// saving change must not shift a stored date by an hour).
double Variant::SerialFromDateTime(const QDateTime& pDate) {
  QDateTime local = pDate.toLocalTime();
  double days = static_cast<double>(Epoch().date().daysTo(local.date()));
  double fraction = local.time().msecsSinceStartOfDay() / 86400000.0;
  // Before the epoch the time of day is subtracted: 29 December 1899 at 06:00 gives -1 - 0.25 =
  // -1.25.
  return days >= 0 ? days + fraction : days - fraction;
}

bool Variant::IsSerialDateInRange(double pSerial) {
  // 1 January 100 is day -657434 and 31 December 9999 day 2958465; before
  // day zero the time of day counts away from it.
  return std::isfinite(pSerial) && pSerial > -657435.0 && pSerial < 2958466.0;
}

QDateTime Variant::DateTimeFromSerial(double pSerial) {
  // Checked before any conversion to a whole number of days, which would be
  // undefined for a serial beyond the integer range.
  if (!IsSerialDateInRange(pSerial)) throw KvError(PlatformError::Overflow);
  // The sign stays with the whole days and the fraction is taken without its sign, which reverses
  // SerialFromDateTime: -1.25 gives 29 December 1899 at 06:00.
  double whole = std::trunc(pSerial);
  double fraction = std::fabs(pSerial - whole);
  qint64 ms = std::llround(fraction * 86400000.0);
  QDate date = Epoch().date().addDays(static_cast<qint64>(whole));
  // Rounding a fraction just below 1 can reach a full day, which is carried into the next date as
  // midnight.
  if (ms >= 86400000) {
    date = date.addDays(1);
    ms -= 86400000;
  }
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::LocalTime);
}
