/*
 * Turns a semicolon-separated rights text into an action bit mask; "-" gives no rights.
 */
#include "CAppServices.h"
#include "CErrorService.h"
#include "CRights.h"

int32_t CAppServices::ParseRights(const QString& pText) {
  QString text = pText.trimmed();
  if (text == QLatin1String("-")) return CRights::kNone;
  int32_t mask = CRights::kNone;
  // A trailing ";" leaves an empty last word; it names nothing.
  for (const QString& word : text.split(QLatin1Char(';'))) {
    if (word.trimmed().isEmpty()) continue;
    int32_t bit = CRights::ActionBit(word);
    // A bit of 0 means the word names no action, so Check raises an error.
    if (bit == 0) CErrorService::Check(PlatformError::InvalidCall);
    mask |= bit;
  }
  return mask;
}
