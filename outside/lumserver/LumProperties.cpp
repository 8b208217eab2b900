/*
 * Checks the values clients send for instrument properties, reads and writes them through each
 * property's row, and turns stored values into the current text and setup form. LumCheckValue is
 * the gate: it fills an SLumValue that Apply then writes. Value and Apply prefer a row's Number
 * slot, then its Flag slot, and only then its Get and Set functions. LumCurrentValue routes
 * numbers through LumCurrentText, so a stored value never holds more precision than its format
 * shows.
 */
#include "LumProperties.h"

#include <cmath>
#include <limits>

#include "kvbase/CConvert.h"
#include "kvbase/CMathUtil.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/KVRange.h"
#include "LumMessages.h"

namespace {
const QString kOnOff = QStringLiteral("{On;Off}");

bool IsOnOffRange(const KVRange& pRange) {
  // IndexOfItem is 1-based, so the range must list On first and Off second; "{Off;On}" is not an
  // on/off range.
  return pRange.Items().size() == 2 && CStringUtil::IndexOfItem(pRange.Items()[0], kOnOff) == 1 &&
         CStringUtil::IndexOfItem(pRange.Items()[1], kOnOff) == 2;
}

// 1-based position of pText in a choice range: its spelling, or the same
// number ("350.0" is the edge "350"; "1,5" a lone-comma decimal).
int ChoiceIndex(const KVRange& pRange, const QString& pText) {
  const int index = pRange.IndexOf(pText, CConvert::kStoredForm);
  double number = 0;
  if (index == 0 && ParseLumNumber(pText, number)) {
    // Re-spelled with 17 significant digits in the shortest form: 350.0 becomes "350", which is
    // how the list spells it.
    return pRange.IndexOf(QString::number(number, 'g', 17), CConvert::kStoredForm);
  }
  return index;
}
}  // namespace

bool SLumProperty::Is(const QString& pId) const {
  return pId.compare(Id, Qt::CaseInsensitive) == 0 ||
         (!Alias.isEmpty() && pId.compare(Alias, Qt::CaseInsensitive) == 0);
}

Variant SLumProperty::Value(CLumInstrument& pInstrument) const {
  if (Number) return Variant(Number(pInstrument));
  if (Flag) return Variant(Flag(pInstrument) ? QStringLiteral("On") : QStringLiteral("Off"));
  return Get(pInstrument);
}

LumActionPtr SLumProperty::Apply(CLumInstrument& pInstrument, const SLumValue& pValue) const {
  if (Number) {
    Number(pInstrument) = pValue.Number;
  } else if (Flag) {
    Flag(pInstrument) = pValue.On;
  } else {
    return Set(pInstrument, *this, pValue);
  }
  // Stored rows change at once, so they answer with an action that has already finished and
  // refuses nothing.
  return CLumActionQueue::Finished(QString());
}

QString LumCheckValue(const SLumProperty& pProperty, const QString& pRange, bool pChecked, bool pFitted,
                      const SLumCommand& pCmd, SLumValue& pValue) {
  if (pCmd.Values.size() != 1) {
    return LumInvalid(pCmd);
  }
  const QString& text = pCmd.Values[0];
  const KVRange range(pRange);
  pValue = SLumValue();
  if (range.GetKind() == KVRange::Kind::List) {
    auto refuse = [&]() {
      // A value outside the list is invalid when the option is fitted, and otherwise is reported
      // as not fitted, with the property id as detail.
      return pFitted ? LumInvalid(pCmd) : LumMsg::Answer(LumMsg::NotFitted, pProperty.Id);
    };
    if (IsOnOffRange(range)) {
      // "True" and "False" as well, as a client that sends Booleans writes them.
      if (CStringUtil::IndexOfItem(text, QStringLiteral("{On;Off;True;False}")) == 0) {
        return refuse();
      }
      pValue.On = CConvert::ParseBool(text, kOnOff);
      // Text takes the range's own spelling of the item, not what the client sent.
      pValue.Text = range.Items()[pValue.On ? 0 : 1];
      return QString();
    }
    const int index = ChoiceIndex(range, text);
    if (index == 0) {
      return refuse();
    }
    pValue.Text = range.Items()[index - 1];
    ParseLumNumber(pValue.Text, pValue.Number);
    return QString();
  }
  if (pProperty.DataType == 2 || pProperty.DataType == 3 || range.GetKind() == KVRange::Kind::Interval) {
    if (!ParseLumNumber(text, pValue.Number)) {
      return LumInvalid(pCmd);
    }
    const double v = pValue.Number;
    if (pChecked) {
      // Zero passes an AlsoZero range even when it lies outside the interval.
      const bool zeroOrder = pProperty.Check == ELumCheck::AlsoZero && v == 0;
      if (!zeroOrder && !range.AcceptsNumber(v)) {
        return LumInvalid(pCmd);
      }
      // With pChecked false, neither the range nor the whole-number test applies, but the text
      // must still be a number.
      if (pProperty.DataType == 3 && v != std::floor(v)) {
        return LumInvalid(pCmd);
      }
    }
  }
  pValue.Text = text;
  return QString();
}

bool LumInRange(const QString& pRange, double pNumber) {
  const KVRange range(pRange);
  if (range.GetKind() == KVRange::Kind::List) {
    return range.IndexOf(QString::number(pNumber, 'g', 17), CConvert::kStoredForm) > 0;
  }
  return range.AcceptsNumber(pNumber);
}

QString LumCurrentText(const SLumProperty& pProperty, const Variant& pValue) {
  if (pProperty.DataType == 2 || pProperty.DataType == 3) {
    return CConvert::FormatDouble(pValue.ToDouble(), pProperty.Format, CConvert::kStoredForm);
  }
  return pValue.ToString();
}

Variant LumCurrentValue(const SLumProperty& pProperty, const Variant& pValue) {
  switch (pProperty.DataType) {
    case 2: {
      // The number its text shows, so that setup and text never disagree.
      double number = 0;
      // With Format "0.0", a value of 350.04 shows as "350.0" and is stored as 350; a text that
      // fails to parse falls back to the raw number.
      return ParseLumNumber(LumCurrentText(pProperty, pValue), number) ? Variant(number) : Variant(pValue.ToDouble());
    }
    case 3: return Variant(LumWhole(pValue.ToDouble()));
    case 1: return Variant(CConvert::ParseBool(pValue.ToString(), kOnOff));
    default: return Variant(pValue.ToString());
  }
}

int32_t LumWhole(double pValue) {
  if (std::isnan(pValue)) {
    return 0;
  }
  // Halves go to even: 2.5 gives 2 and 3.5 gives 4. Infinities and values beyond 32 bits are
  // clamped, since casting them would be undefined.
  const double whole = CMathUtil::RoundHalfEven(pValue);
  if (whole <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (whole >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(whole);
}
