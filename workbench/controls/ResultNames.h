#pragma once
#include <functional>
#include <QString>

// Names of the results in the experiment list: every added result gets a
// name that no row has yet, by counting up the name's trailing number.
namespace ResultNames {

struct SNameParts {
  QString Text;    // everything before the trailing digits
  QString Number;  // the trailing digits' value in plain decimal, "0" without any
};

// "Result007" gives "Result" and "7"; "Result" gives "Result" and "0";
// "12" gives "" and "12". Only "0" to "9" count as digits.
SNameParts SplitTrailingNumber(const QString& pName);

// A decimal digit string plus one: "9" gives "10", "099" gives "100". The
// number is kept as text so that no digit run is too long to count up.
QString IncrementDecimal(const QString& pDigits);

// pName when no name is taken, otherwise the text part followed by the
// next number that is free: a taken "Result" gives "Result1", a taken
// "Sample5" gives "Sample6". Names are compared exactly (case counts).
QString GetUnusedName(const QString& pName, const std::function<bool(const QString&)>& pTaken);

}  // namespace ResultNames
