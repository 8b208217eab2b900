#include "ValidStartup.h"

CStartupKeys ValidStartup::Keys() {
  CStartupKeys keys;
  keys.AppName = QStringLiteral("Validation");
  keys.ShortName = QStringLiteral("Valid");
  // The proxy raises "InstOffline" by the handle of this program's own
  // registration; the fit's two messages are what a failed fit reports.
  keys.Messages = {
      {QStringLiteral("AcqModule"), QStringLiteral("InstOffline"), QStringLiteral("Instrument is offline"), 0},
      {QStringLiteral("Fit"), QStringLiteral("TooFewPts"), QStringLiteral("Too few points available to calculate fit"),
       0},
      {QStringLiteral("Fit"), QStringLiteral("InvData"), QStringLiteral("Cannot calculate fit from data"), 0},
  };
  return keys;
}
