/*
 * Reads and writes the number and boolean texts of the controls, with the missing-value marker
 * from CConvert as the one number IsNoValue compares against. Display and stored texts both come
 * from CConvert::FormatDouble and differ only in the form flag. ParseNumber reads either form, and
 * IsReadableFormat and ParseBool build on it.
 */
#include "KVText.h"

#include <cmath>
#include <QLocale>
#include <QStringList>

#include "kvbase/CConvert.h"
#include "platform/PlatformErrors.h"

namespace {
// Strips blanks and at most one brace at each end, then splits on ';' without trimming the items,
// so "{On; Off}" gives "On" and " Off". An empty list still gives one empty item.
QStringList ListItems(const QString& pList) {
  QString body = pList.trimmed();
  if (body.startsWith('{')) body.remove(0, 1);
  if (body.endsWith('}')) body.chop(1);
  return body.split(';');
}
}  // namespace

namespace KVText {
double NoValue() { return CConvert::NoValue(2); }
bool IsNoValue(double pValue) { return pValue == NoValue(); }

QString FormatDisplay(double pValue, const QString& pFormat) {
  return CConvert::FormatDouble(pValue, pFormat, CConvert::kDisplayForm);
}

QString FormatStored(double pValue, const QString& pFormat) {
  return CConvert::FormatDouble(pValue, pFormat, CConvert::kStoredForm);
}

bool ParseNumber(const QString& pText, double& pValue) {
  const QString text = pText.trimmed();
  if (text.isEmpty()) return false;
  bool ok = false;
  // The user's locale first, then the C locale, so "1,5" typed in a comma locale and "1.5" pasted
  // from a file both read. On any false return pValue is left as it was.
  double value = QLocale().toDouble(text, &ok);
  if (!ok) value = QLocale::c().toDouble(text, &ok);
  // Infinity and NaN are refused, so no text can produce a value that fails every comparison.
  if (!ok || !std::isfinite(value)) return false;
  pValue = value;
  return true;
}

bool IsReadableFormat(const QString& pFormat) {
  // A value with a sign, thousands and decimals, so that every part of the
  // pattern shows. A format whose texts cannot be produced reads as none.
  double back = 0;
  try {
    return ParseNumber(FormatDisplay(-12345.678, pFormat), back);
  } catch (const KvError&) {
    return false;
  }
}

bool ParseBool(const QString& pText, const QString& pList, bool& pValue) {
  const QString text = pText.trimmed();
  // The comma operator stores the result in pValue and then returns true. The fixed words win over
  // the list, so a list naming "False" first cannot make "False" true.
  if (text.compare("True", Qt::CaseInsensitive) == 0) return pValue = true, true;
  if (text.compare("False", Qt::CaseInsensitive) == 0) return pValue = false, true;
  const QStringList items = ListItems(pList);
  if (items.size() >= 2) {
    if (text.compare(items[0].trimmed(), Qt::CaseInsensitive) == 0) return pValue = true, true;
    if (text.compare(items[1].trimmed(), Qt::CaseInsensitive) == 0) return pValue = false, true;
  }
  double number = 0;
  // Any readable nonzero number reads as true, for example "-0.5". Only a number equal to zero,
  // such as "0" or "0.0", reads as false.
  if (ParseNumber(text, number)) return pValue = number != 0, true;
  return false;
}
}  // namespace KVText
