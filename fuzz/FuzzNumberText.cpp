// The number formatter against the classic conversion it stands in for
// (kvbase/testsupport/ClassicNumberText.h): a value in a format of "0"s
// before the point, "0"s and "#"s after it and grouping, or in no format,
// in both forms and in locales of other decimal points, group separators
// and minus signs, must give the classic text exactly; a format of more
// digit places than a text holds must raise "Overflow". The input: eight
// bytes of a double, one byte of choices (bit 0 the display form, bit 1
// grouping, bit 2 no format, bits 4-5 the locale), then three 16-bit counts:
// "0"s before the point, "0"s after it, "#"s after those.
#include <cmath>
#include <cstring>
#include <QLocale>

#include "FuzzSupport.h"
#include "kvbase/CConvert.h"
#include "kvbase/KvNoValue.h"
#include "kvbase/testsupport/ClassicNumberText.h"
#include "platform/PlatformErrors.h"

namespace {
int Count(const uint8_t* pAt) { return (pAt[0] | pAt[1] << 8) % 1100; }

// The format the counts describe, as a user types it.
QString FormatText(int pMinInt, int pMinDec, int pMaxDec, bool pGroup) {
  QString format = pGroup ? QStringLiteral("#,") : QString();
  format += pMinInt > 0 ? QString(pMinInt, QLatin1Char('0')) : QStringLiteral("#");
  if (pMaxDec > 0)
    format += QLatin1Char('.') + QString(pMinDec, QLatin1Char('0')) + QString(pMaxDec - pMinDec, QLatin1Char('#'));
  return format;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  if (pSize < 15) return 0;
  double value = 0;
  std::memcpy(&value, pData, sizeof value);
  const uint8_t choices = pData[8];
  const bool display = (choices & 1) != 0;
  const bool group = (choices & 2) != 0;
  const bool general = (choices & 4) != 0;
  static const QLocale kLocales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                     QLocale(QLocale::French, QLocale::France),
                                     QLocale(QLocale::Swedish, QLocale::Sweden)};
  QLocale::setDefault(kLocales[(choices >> 4) & 3]);
  const int minInt = Count(pData + 9);
  const int minDec = Count(pData + 11);
  const int maxDec = minDec + Count(pData + 13);
  const QString format = general ? QString() : FormatText(minInt, minDec, maxDec, group);
  const int32_t form = display ? CConvert::kDisplayForm : CConvert::kStoredForm;
  QString text;
  try {
    text = CNumberFormat(format, form).Text(value);
  } catch (const KvError& error) {
    FuzzExpect(error.Number() == PlatformError::Overflow && minInt + maxDec > 1024,
               "only a format of more digit places than a text holds raises, and it raises Overflow");
    return 0;
  }
  FuzzExpect(general || minInt + maxDec <= 1024, "a format of more digit places than a text holds is refused");
  QString classic;
  if (!std::isfinite(value) || value == kNoValueNumber) classic = QStringLiteral("~");
  else if (general) classic = ClassicNumberText::General(value, display);
  else classic = ClassicNumberText::Fixed(value, minInt, minDec, maxDec, group && display);
  FuzzExpect(text == (display ? ClassicNumberText::Shown(classic) : classic), "the classic text");
  return 0;
}
