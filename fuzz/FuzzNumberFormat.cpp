// A number format as a stored definition brings it (a column's or a
// channel's), applied to any value in both forms. The input: eight bytes of
// a double, one byte whose lowest bit picks the display form, then the
// format's text (UTF-8). A format that cannot be produced raises
// "Overflow"; any other gives a text no longer than the format's own
// places and literals and the widest number allow, at once.
#include <cstring>

#include "FuzzSupport.h"
#include "kvbase/CConvert.h"
#include "platform/PlatformErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  if (pSize < 9) return 0;
  double value = 0;
  std::memcpy(&value, pData, sizeof value);
  const int32_t form = (pData[8] & 1) != 0 ? CConvert::kDisplayForm : CConvert::kStoredForm;
  const QString format = QString::fromUtf8(FuzzBytes(pData + 9, pSize - 9));
  try {
    const QString text = CNumberFormat(format, form).Text(value);
    // The widest number: 309 integer digits, 102 group separators, a sign
    // and a point; every "0" or "#" of the format at most one digit more.
    FuzzExpect(text.size() <= 3 * format.size() + 420, "a text is bounded by its format and the widest number");
  } catch (const KvError& error) {
    FuzzExpect(error.Number() == PlatformError::Overflow, "a format that cannot be produced raises Overflow");
  }
  return 0;
}
