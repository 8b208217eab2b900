/*
 * Converts the four validation parameter sets to and from semicolon-separated texts, and checks
 * that a set can be measured. Parsing reads the fields in a fixed order through FieldReader into a
 * local set, checks it, and only then assigns it, so a refused text leaves the caller's set
 * unchanged. Formatting writes the same order, with a separator after every field. Problems are
 * collected as flags, and the Check functions turn any flag into the registered
 * "Validation"/"InvParams" number.
 */
#include "ValidParams.h"

#include <cmath>
#include <limits>

#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CStringUtil.h"
#include "ValidCoreUtil.h"

namespace {
const QString kSep = QStringLiteral(";");
const QString kMissing = QStringLiteral("~");

// The defaults go through the same parsers as stored texts, so they are checked as well.
const char* const kDefaultRamanScan = "380;420;0.5;120;350;10;10;775;392;402;100";
const char* const kDefaultRamanTD = "600;0.1;10;~;~;10;10;775;500;~;~;100";
const char* const kDefaultScatter1 = "330;370;0.5;120;350;5;5;775;346;354;100";
const char* const kDefaultScatter2 = "530;570;0.5;120;550;5;5;775;546;554;100";

// The fields of a set text, taken one after the other; a missing field is
// the empty text and surplus fields are never asked for.
class FieldReader {
 public:
  explicit FieldReader(const QString& pText) : mRest(pText) {}
  QString Next() { return CStringUtil::GetToken(mRest, kSep); }
  double Number() { return CConvert::ParseDouble(Next(), CConvert::kStoredForm); }
  // A whole-number field held as a double ("~" keeps its meaning there).
  double Whole() {
    const QString text = Next();
    // Only "~" (blanks ignored) means no value; any other text goes to ParseLong.
    if (text.trimmed() == kMissing) return CConvert::NoValue();
    return CConvert::ParseLong(text);
  }
  // Written in the user's form; a text written the stored way reads too,
  // and is tried first. These fields are never written with digit groups,
  // so a lone "," is a decimal comma, also when the text comes from a
  // machine whose users write the point.
  double Display() {
    const QString text = Next();
    try {
      return CConvert::ParseDouble(text, CConvert::kStoredForm);
    } catch (const KvError&) {
      // "392,5" becomes "392.5", while "1,2,3" or "1,5.0" fall through to the display form.
      if (text.count(QLatin1Char(',')) == 1 && !text.contains(QLatin1Char('.'))) {
        QString point = text;
        point.replace(QLatin1Char(','), QLatin1Char('.'));
        return CConvert::ParseDouble(point, CConvert::kStoredForm);
      }
      return CConvert::ParseDouble(text, CConvert::kDisplayForm);
    }
  }
  double YMax() {
    const double value = Number();
    // A YMax without value falls back to 100, the struct's default.
    return CConvert::IsNoValue(value) ? 100.0 : value;
  }

 private:
  QString mRest;
};

void Put(QString& pText, const QString& pField) { pText += pField + kSep; }
void PutNumber(QString& pText, double pValue, int32_t pForm = CConvert::kStoredForm) {
  Put(pText, CConvert::FormatDouble(pValue, QString(), pForm));
}
void PutWhole(QString& pText, double pValue) {
  // NoValue, infinity and NaN cannot be rounded to a whole number, so all are written "~", which
  // Whole reads back as no value.
  if (CConvert::IsNoValue(pValue) || !std::isfinite(pValue)) {
    Put(pText, kMissing);
    return;
  }
  // Halves go to even, so 2.5 is written 2 and 3.5 is written 4; a value outside the int32 range
  // is written as a double with no decimals.
  const double rounded = ValidCoreUtil::RoundHalfEven(pValue);
  if (rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max())
    Put(pText, CConvert::FormatLong(static_cast<int32_t>(rounded)));
  else
    Put(pText, CConvert::FormatDouble(rounded, QStringLiteral("0")));
}

double PointCount(double pSpan, double pInterval) { return CMathUtil::GridPointCount(pSpan, pInterval); }

int32_t ToCount(double pCount) {
  // The negated test also maps NaN to 0; counts at or above the int32 maximum are clamped to it.
  if (!(pCount > 0)) return 0;
  if (pCount >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(pCount);
}
}  // namespace

int32_t ModParams::InvParamsError() {
  // Registered at the first call only; later calls return the stored number.
  static const int32_t number =
      ValidCoreUtil::MessageNumber(QStringLiteral("Validation"), QStringLiteral("InvParams"),
                                   QStringLiteral("The test parameters are not valid"));
  return number;
}

void ModParams::ParseScanParams(CScanParams& pSet, const QString& pText) {
  FieldReader in(pText);
  CScanParams set;
  set.Start = in.Number();
  set.End = in.Number();
  set.Interval = in.Number();
  set.Speed = in.Whole();
  set.ExWl = in.Number();
  set.ExSlit = in.Number();
  set.EmSlit = in.Number();
  set.Voltage = in.Whole();
  set.Min = in.Number();
  set.Max = in.Number();
  set.YMax = in.YMax();
  CErrorService::Check(CheckScanParams(set));
  pSet = set;
}

void ModParams::ParseTDParams(CTDParams& pSet, const QString& pText) {
  FieldReader in(pText);
  CTDParams set;
  set.Duration = in.Number();
  set.Interval = in.Number();
  // The third field is consumed so that the fields after it keep their positions.
  in.Number();  // the response is always 10, whatever a text says
  set.Response = 10;
  // The time drive's two wavelengths are the only fields read and written in display form.
  set.ExWl = in.Display();
  set.EmWl = in.Display();
  set.ExSlit = in.Number();
  set.EmSlit = in.Number();
  set.Voltage = in.Whole();
  // The row's only limit: without it (empty or "~") nothing could fail
  // the S/N.
  const QString minSN = in.Next().trimmed();
  // Refused through CErrorService::Check before ParseLong would read it.
  if (minSN.isEmpty() || minSN == kMissing) CErrorService::Check(InvParamsError());
  set.MinSN = CConvert::ParseLong(minSN);
  set.ExWlUsed = in.Number();
  set.EmWlUsed = in.Number();
  set.YMax = in.YMax();
  CErrorService::Check(CheckTDParams(set));
  pSet = set;
}

QString ModParams::FormatScanParams(const CScanParams& pSet) {
  QString text;
  PutNumber(text, pSet.Start);
  PutNumber(text, pSet.End);
  PutNumber(text, pSet.Interval);
  PutWhole(text, pSet.Speed);
  PutNumber(text, pSet.ExWl);
  PutNumber(text, pSet.ExSlit);
  PutNumber(text, pSet.EmSlit);
  PutWhole(text, pSet.Voltage);
  PutNumber(text, pSet.Min);
  PutNumber(text, pSet.Max);
  PutNumber(text, pSet.YMax);
  return text;
}

QString ModParams::FormatTDParams(const CTDParams& pSet) {
  QString text;
  PutNumber(text, pSet.Duration);
  PutNumber(text, pSet.Interval);
  PutNumber(text, pSet.Response);
  PutNumber(text, pSet.ExWl, CConvert::kDisplayForm);
  PutNumber(text, pSet.EmWl, CConvert::kDisplayForm);
  PutNumber(text, pSet.ExSlit);
  PutNumber(text, pSet.EmSlit);
  PutWhole(text, pSet.Voltage);
  // MinSN is an int32_t, so it is written as a plain whole number and never as "~".
  Put(text, CConvert::FormatLong(pSet.MinSN));
  PutNumber(text, pSet.ExWlUsed);
  PutNumber(text, pSet.EmWlUsed);
  PutNumber(text, pSet.YMax);
  return text;
}

void ModParams::SetDefaultParams(CValidParams& pSets, const QString& pModel) {
  CValidParams sets;
  ParseScanParams(sets.RamanScan, QString::fromLatin1(kDefaultRamanScan));
  ParseTDParams(sets.RamanTD, QString::fromLatin1(kDefaultRamanTD));
  ParseScanParams(sets.Scatter[0], QString::fromLatin1(kDefaultScatter1));
  ParseScanParams(sets.Scatter[1], QString::fromLatin1(kDefaultScatter2));
  // For these models only the scatter scans differ, with slits 10 and voltage 700; any other model
  // keeps the defaults as parsed.
  if (pModel == QLatin1String("QR4") || pModel == QLatin1String("QR5")) {
    for (CScanParams& scatter : sets.Scatter) {
      scatter.ExSlit = 10;
      scatter.EmSlit = 10;
      scatter.Voltage = 700;
    }
  }
  pSets = sets;
}

int32_t ModParams::ScanProblems(const CScanParams& pSet) {
  const auto missing = [](double pValue) { return CConvert::IsNoValue(pValue); };
  int32_t problems = 0;
  if (!(pSet.Interval > 0)) problems |= NoInterval;
  if (missing(pSet.Start) || missing(pSet.End) || !(pSet.Start < pSet.End)) problems |= StartNotBelowEnd;
  // A missing limit would leave the verdict open on that side.
  if (missing(pSet.Min) || missing(pSet.Max))
    problems |= NoLimit;
  else if (pSet.Min > pSet.Max)
    problems |= MinAboveMax;
  // Points are counted only for a set without other problems, so PointCount never sees a
  // non-positive interval, a reversed span or missing ends; 380 to 420 at 0.5 passes it a span of
  // 40 and an interval of 0.5.
  if (problems == 0 && PointCount(pSet.End - pSet.Start, pSet.Interval) > kMaxPoints) problems |= TooManyPoints;
  return problems;
}

int32_t ModParams::TDProblems(const CTDParams& pSet) {
  int32_t problems = 0;
  if (!(pSet.Interval > 0)) problems |= NoInterval;
  if (CConvert::IsNoValue(pSet.Duration) || !(pSet.Duration > 0)) problems |= NoDuration;
  // As for scans, duration and interval are known to be above 0 before the points are counted.
  if (problems == 0 && PointCount(pSet.Duration, pSet.Interval) > kMaxPoints) problems |= TooManyPoints;
  return problems;
}

int32_t ModParams::CheckScanParams(const CScanParams& pSet) { return ScanProblems(pSet) == 0 ? 0 : InvParamsError(); }

int32_t ModParams::CheckTDParams(const CTDParams& pSet) { return TDProblems(pSet) == 0 ? 0 : InvParamsError(); }

int32_t ModParams::ScanPointCount(const CScanParams& pSet) {
  // This counts any set, checked or not; a count that is NaN or not above 0 becomes 0 through
  // ToCount.
  return ToCount(PointCount(pSet.End - pSet.Start, pSet.Interval));
}

int32_t ModParams::TDPointCount(const CTDParams& pSet) { return ToCount(PointCount(pSet.Duration, pSet.Interval)); }
