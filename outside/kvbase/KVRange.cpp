/*
 * Parses a range text once into a kind (Any, Interval or List) with bounds, an excluded number or
 * list items. It then checks typed texts and numbers against that kind and rebuilds the text for
 * display. A text it cannot read becomes Any, so it admits everything but keeps its text. Numbers
 * inside the range are read in the C locale, while the values being checked are read by CConvert
 * in the caller's form.
 */
#include "KVRange.h"

#include <cmath>
#include <QLocale>

#include "platform/PlatformErrors.h"

namespace {
// A bound or an item read as a number. "nan" and "inf" are no bounds: no
// value compares with a "nan" bound, so ">=nan" or "<>nan" would admit
// every value, and the entries never read either.
bool StoredNumber(const QString& pText, double& pValue) {
  bool ok = false;
  // QLocale::c() reads "." as the decimal point whatever the system locale is.
  pValue = QLocale::c().toDouble(pText.trimmed(), &ok);
  return ok && std::isfinite(pValue);
}

// A number in pForm; false for a text that is none, the missing-value
// marker included.
bool RangeNumber(const QString& pText, int32_t pForm, double& pValue) {
  // A blank text is no number, so it never matches a numeric item or bound.
  if (pText.trimmed().isEmpty()) return false;
  try {
    pValue = CConvert::ParseDouble(pText, pForm);
  } catch (const KvError&) {
    return false;
  }
  // A text that parses to the missing-value marker counts as no number.
  return !CConvert::IsNoValue(pValue);
}
}  // namespace

KVRange::KVRange(const QString& pText) : mText(pText) {
  const QString text = pText.trimmed();
  // An empty text or "*" keeps the default Kind::Any, with mReadable still true.
  if (text.isEmpty() || text == "*") return;
  if (text.startsWith('{') && text.endsWith('}')) {
    mKind = Kind::List;
    const QString body = text.mid(1, text.size() - 2);
    if (!body.isEmpty()) {
      // "{}" has no items, while "{;}" splits into two empty items and keeps one of them.
      for (const QString& item : body.split(';')) mItems << item.trimmed();
      // "{a;b;}" holds two items.
      if (mItems.size() > 1 && mItems.last().isEmpty()) mItems.removeLast();
    }
    return;
  }
  mKind = Kind::Interval;
  const QChar first = text.front();
  const QChar last = text.back();
  // Either bracket may face either way, and "(" and ")" are accepted too; an end is included only
  // for "[" first or "]" last. So "[1;5[" includes 1 and excludes 5.
  if ((first == '[' || first == ']' || first == '(') && (last == ']' || last == '[' || last == ')')) {
    const QStringList ends = text.mid(1, text.size() - 2).split(';');
    // Both ends must read as finite numbers; "[1;2;3]" has three parts and is unreadable.
    mReadable = ends.size() == 2 && StoredNumber(ends[0], mMin) && StoredNumber(ends[1], mMax);
    mHasMin = mHasMax = mReadable;
    mMinIncluded = first == '[';
    mMaxIncluded = last == ']';
  } else if (text.startsWith(QLatin1String("<>"))) {
    mReadable = StoredNumber(text.mid(2), mExcluded);
    mHasExcluded = mReadable;
  } else if (first == '>' || first == '<') {
    // ">=5" skips two characters and gives bound 5 with orEqual set; ">5" skips one and gives
    // bound 5 without it.
    const bool orEqual = text.size() > 1 && text[1] == '=';
    double bound = 0;
    mReadable = StoredNumber(text.mid(orEqual ? 2 : 1), bound);
    if (first == '>') {
      mHasMin = mReadable;
      mMin = bound;
      mMinIncluded = orEqual;
    } else {
      mHasMax = mReadable;
      mMax = bound;
      mMaxIncluded = orEqual;
    }
  } else {
    mReadable = false;
  }
  if (!mReadable) mKind = Kind::Any;
}

bool KVRange::AcceptsNumber(double pValue) const {
  // The missing-value marker is refused before any bound is tested, so even a range with no bounds
  // refuses it.
  if (CConvert::IsNoValue(pValue)) return false;
  if (mHasExcluded && pValue == mExcluded) return false;
  // For "[1;5[", the value 5 passes the min test and then fails the max test, since 5 >= 5.
  if (mHasMin && (mMinIncluded ? pValue < mMin : pValue <= mMin)) return false;
  if (mHasMax && (mMaxIncluded ? pValue > mMax : pValue >= mMax)) return false;
  return true;
}

int KVRange::IndexOf(const QString& pText, int32_t pForm) const {
  const QString text = pText.trimmed();
  double number = 0;
  const bool isNumber = RangeNumber(text, pForm, number);
  for (int i = 0; i < mItems.size(); ++i) {
    // A match on the text wins first. With items {1.0;2}, the input "1" matches item 1 through the
    // numeric comparison.
    if (mItems[i].compare(text, Qt::CaseInsensitive) == 0) return i + 1;
    double item = 0;
    if (isNumber && StoredNumber(mItems[i], item) && item == number) return i + 1;
  }
  return 0;
}

bool KVRange::Accepts(const QString& pText, int pDataType, int32_t pForm) const {
  // A list range decides by membership alone, whatever the data type.
  if (mKind == Kind::List) return IndexOf(pText, pForm) > 0;
  double number = 0;
  switch (pDataType) {
    case 1: {
      // "True", "False" or a number; a list range was handled above.
      const QString text = pText.trimmed();
      // No bound is applied to the number a Boolean may be given as.
      return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
             text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || RangeNumber(text, pForm, number);
    }
    case 2:
    case 3:
      return RangeNumber(pText, pForm, number) && AcceptsNumber(number);
    default:
      // For text and other types, only an interval makes the text be read as a number; Any admits
      // every text.
      if (mKind == Kind::Interval) return RangeNumber(pText, pForm, number) && AcceptsNumber(number);
      return true;
  }
}

QString KVRange::DisplayText() const {
  // Any and List show their text as written; an interval is rebuilt so its numbers appear in the
  // display form.
  if (mKind != Kind::Interval) return mText;
  auto show = [](double pValue) { return CConvert::FormatDouble(pValue, QString(), CConvert::kDisplayForm); };
  if (mHasExcluded) return QStringLiteral("<>") + show(mExcluded);
  if (mHasMin && mHasMax) {
    return (mMinIncluded ? QStringLiteral("[") : QStringLiteral("]")) + show(mMin) + QStringLiteral(";") + show(mMax) +
           (mMaxIncluded ? QStringLiteral("]") : QStringLiteral("["));
  }
  if (mHasMin) return (mMinIncluded ? QStringLiteral(">=") : QStringLiteral(">")) + show(mMin);
  // Reached only when the range has just a max, since an interval with no readable end became Any
  // in the constructor.
  return (mMaxIncluded ? QStringLiteral("<=") : QStringLiteral("<")) + show(mMax);
}
