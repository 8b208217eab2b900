#pragma once
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>
#include <QString>

class CAutoObject;
class QDateTime;

// A late-bound value with the platform's kinds. Conversions follow the
// automation rules callers expect: a text that does not parse or an object
// where a value is needed is a type mismatch (13), Null where a value is
// needed is "Invalid use of Null" (94).
class Variant {
 public:
  enum class Kind { Empty, Null, Boolean, Long, Double, String, Date, Object, Array };
  struct NullTag {};
  struct DateValue { double Serial = 0; };  // days since 1899-12-30, time as the fraction
  using ObjectRef = std::shared_ptr<CAutoObject>;
  using Array = std::vector<Variant>;

  Variant() = default;
  Variant(NullTag) : mValue(NullTag{}) {}
  Variant(bool pValue) : mValue(pValue) {}
  Variant(int32_t pValue) : mValue(pValue) {}
  Variant(double pValue) : mValue(pValue) {}
  Variant(const QString& pValue) : mValue(pValue) {}
  Variant(const char* pValue) : mValue(QString::fromUtf8(pValue)) {}
  Variant(DateValue pValue) : mValue(pValue) {}
  Variant(ObjectRef pValue) : mValue(std::move(pValue)) {}
  Variant(Array pValue) : mValue(std::move(pValue)) {}

  static Variant Null() { return Variant(NullTag{}); }
  static Variant FromDate(const QDateTime& pDate);
  static Variant FromSerialDate(double pSerial) { return Variant(DateValue{pSerial}); }
  // A reference to an object that someone else owns (a widget owned by its
  // parent): the variant never deletes it.
  static Variant Borrow(CAutoObject* pObject);

  Kind GetKind() const { return static_cast<Kind>(mValue.index()); }
  bool IsEmpty() const { return GetKind() == Kind::Empty; }
  bool IsNull() const { return GetKind() == Kind::Null; }
  bool IsObject() const { return GetKind() == Kind::Object; }
  bool IsArray() const { return GetKind() == Kind::Array; }
  bool IsNumeric() const;

  bool ToBool() const;
  int32_t ToLong() const;
  double ToDouble() const;
  QString ToString() const;
  // A text value's own text, read in place (no copy); nullptr for a value
  // of another kind.
  const QString* TextIf() const { return std::get_if<QString>(&mValue); }
  // Makes the value the text pText, in place: no value made and moved in.
  void SetText(const QString& pText) { mValue = pText; }
  double ToSerialDate() const;
  QDateTime ToDateTime() const;
  ObjectRef ToObject() const;  // Nothing gives nullptr; a non-object is a type mismatch
  template <class T> std::shared_ptr<T> ToObjectAs() const { return std::dynamic_pointer_cast<T>(ToObject()); }
  const Array& ToArray() const;
  Array& ArrayRef();

  bool operator==(const Variant& pOther) const;

  // Serial day numbers of the platform's dates.
  static double SerialFromDateTime(const QDateTime& pDate);
  // A serial outside the platform's dates (see IsSerialDateInRange) fails
  // with "Overflow" (6).
  static QDateTime DateTimeFromSerial(double pSerial);
  // Whether a serial day number names one of the platform's dates, 1
  // January 100 to 31 December 9999; a stored date outside them is damage.
  static bool IsSerialDateInRange(double pSerial);

 private:
  std::variant<std::monostate, NullTag, bool, int32_t, double, QString, DateValue, ObjectRef, Array> mValue;
};

using Args = std::vector<Variant>;
