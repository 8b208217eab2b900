/*
 * Finds a free result name by splitting off the trailing decimal number, counting it up as text,
 * and asking a caller's predicate about each candidate.
 */
#include "ResultNames.h"

namespace ResultNames {
namespace {
bool IsDigit(QChar pChar) { return pChar >= QLatin1Char('0') && pChar <= QLatin1Char('9'); }
}  // namespace

SNameParts SplitTrailingNumber(const QString& pName) {
  // Walks back over the trailing digits: for "Run12a3" the walk stops at the 'a', giving "Run12a"
  // and "3".
  qsizetype start = pName.size();
  while (start > 0 && IsDigit(pName[start - 1])) --start;
  SNameParts parts{pName.left(start), pName.mid(start)};
  // Leading zeros count for nothing: "007" is 7.
  qsizetype zeros = 0;
  while (zeros < parts.Number.size() - 1 && parts.Number[zeros] == QLatin1Char('0')) ++zeros;
  // The zero count stops one short of the end, so "000" keeps one digit and becomes "0".
  parts.Number.remove(0, zeros);
  if (parts.Number.isEmpty()) parts.Number = QStringLiteral("0");
  return parts;
}

QString IncrementDecimal(const QString& pDigits) {
  QString digits = pDigits.isEmpty() ? QStringLiteral("0") : pDigits;
  qsizetype i = digits.size() - 1;
  while (i >= 0 && digits[i] == QLatin1Char('9')) digits[i--] = QLatin1Char('0');
  // Every digit was a nine: "99" became "00" and gets a leading 1.
  if (i < 0) {
    digits.prepend(QLatin1Char('1'));
  } else {
    digits[i] = QChar(digits[i].unicode() + 1);
  }
  // "099" + 1 is "100", and "0" + 1 "1": no leading zeros in the result.
  qsizetype zeros = 0;
  while (zeros < digits.size() - 1 && digits[zeros] == QLatin1Char('0')) ++zeros;
  return digits.mid(zeros);
}

QString GetUnusedName(const QString& pName, const std::function<bool(const QString&)>& pTaken) {
  const SNameParts parts = SplitTrailingNumber(pName);
  QString number = parts.Number;
  QString candidate = pName;
  while (pTaken(candidate)) {
    number = IncrementDecimal(number);
    // The plain number is used, so a taken "Run007" gives "Run8".
    candidate = parts.Text + number;
  }
  return candidate;
}

}  // namespace ResultNames
