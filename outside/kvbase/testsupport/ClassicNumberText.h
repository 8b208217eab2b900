#pragma once
#include <cmath>
#include <QLocale>
#include <QString>

// The classic conversion of numbers to texts, step by step with Qt's own
// number texts: what every number format must keep giving, however it gets
// there. The tests and the number text fuzz target compare the formatter
// with it.
namespace ClassicNumberText {

// The shortest text that reads back to the number; on screen first rounded
// to fifteen significant digits. A number so close to the largest double
// that those digits lie past it shows them ("1.79769313486232e+308"): read
// back as a double they would be infinite.
inline QString General(double pValue, bool pDisplay) {
  const QString screen = QString::number(pValue, 'g', 15);
  if (pDisplay && !std::isfinite(screen.toDouble())) return screen;
  const double value = pDisplay ? screen.toDouble() : pValue;
  if (value == 0.0) return QStringLiteral("0");
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-4 && magnitude < 1e15) return QString::number(value, 'f', QLocale::FloatingPointShortest);
  return QString::number(value, 'e', QLocale::FloatingPointShortest);
}

// pMinInt "0" digits before the point, pMinDec "0" and pMaxDec digits in
// all after it, "," every three integer digits when pGroup; C form.
inline QString Fixed(double pValue, int pMinInt, int pMinDec, int pMaxDec, bool pGroup) {
  const QString text = QString::number(std::fabs(pValue), 'f', pMaxDec);
  const bool negative = std::signbit(pValue) && text.toDouble() != 0.0;
  QString intPart = text.section(QLatin1Char('.'), 0, 0);
  QString decPart = text.section(QLatin1Char('.'), 1, 1);
  while (decPart.size() > pMinDec && decPart.endsWith(QLatin1Char('0'))) decPart.chop(1);
  if (intPart == QLatin1String("0") && pMinInt == 0 && !decPart.isEmpty()) intPart.clear();
  intPart = intPart.rightJustified(pMinInt, QLatin1Char('0'));
  if (pGroup) {
    QString grouped;
    for (qsizetype i = 0; i < intPart.size(); ++i) {
      if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += QLatin1Char(',');
      grouped += intPart.at(i);
    }
    intPart = grouped;
  }
  QString number = intPart;
  if (!decPart.isEmpty()) number += QLatin1Char('.') + decPart;
  if (number.isEmpty()) number = QStringLiteral("0");
  return (negative ? QStringLiteral("-") : QString()) + number;
}

// A C-form text in the default locale's decimal point, grouping and minus.
inline QString Shown(const QString& pText) {
  const QLocale locale;
  QString out;
  for (QChar c : pText) {
    if (c == QLatin1Char('.')) out += locale.decimalPoint();
    else if (c == QLatin1Char(',')) out += locale.groupSeparator();
    else if (c == QLatin1Char('-')) out += locale.negativeSign();
    else out += c;
  }
  return out;
}

}  // namespace ClassicNumberText
