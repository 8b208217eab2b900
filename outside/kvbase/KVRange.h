#pragma once
#include <QString>
#include <QStringList>

#include "CConvert.h"
#include "KvBaseExport.h"

// The range text of an entry, a column or an instrument property: what
// values it admits. The entries check what a user types against it and the
// simulated instrument checks what it is sent against the same text, so
// the two cannot drift apart.
//   "" or "*"          anything
//   "[min;max]"        numbers from min to max, both included; "]" at the
//                      start or "[" at the end leaves that end out
//   ">x" ">=x" "<x" "<=x"  numbers above, from, below or up to x
//   "<>x"              numbers other than x
//   "{a;b;c}"          one of the items, compared without regard to case
//                      (numerically when both are numbers)
// Numbers in a range are written in the stored form ("." decimal point).
class KVBASE_EXPORT KVRange {
 public:
  enum class Kind { Any, Interval, List };

  KVRange() = default;
  explicit KVRange(const QString& pText);

  Kind GetKind() const { return mKind; }
  const QString& Text() const { return mText; }
  const QStringList& Items() const { return mItems; }
  // True when the text was understood; an unreadable range admits anything
  // but keeps its text.
  bool IsReadable() const { return mReadable; }
  // The ends of an interval; an end it does not have is open.
  bool HasMin() const { return mHasMin; }
  bool HasMax() const { return mHasMax; }
  double Min() const { return mMin; }
  double Max() const { return mMax; }
  bool MinIncluded() const { return mMinIncluded; }
  bool MaxIncluded() const { return mMaxIncluded; }

  // Whether pText, as a user typed it or a value was written, fits the range
  // for the data type (1 Boolean, 2 and 3 number, 4 text). Numbers are read
  // in pForm (CConvert's display form, which takes the stored form too, or
  // the stored form alone).
  bool Accepts(const QString& pText, int pDataType, int32_t pForm = CConvert::kDisplayForm) const;
  bool AcceptsNumber(double pValue) const;
  // 1-based position of pText among the items, 0 when absent.
  int IndexOf(const QString& pText, int32_t pForm = CConvert::kDisplayForm) const;
  // The range for people: numbers in the display form.
  QString DisplayText() const;

 private:
  QString mText;
  Kind mKind = Kind::Any;
  bool mReadable = true;
  bool mHasMin = false;
  bool mHasMax = false;
  bool mMinIncluded = true;
  bool mMaxIncluded = true;
  // The one number "<>x" leaves out.
  bool mHasExcluded = false;
  double mExcluded = 0;
  double mMin = 0;
  double mMax = 0;
  QStringList mItems;
};
