#include "ValidStartup.h"

#include "kvbase/CErrorService.h"
#include "kvbase/CRights.h"
#include "kvbase/CUser.h"
#include "platform/PlatformErrors.h"

namespace Validation {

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
      {QStringLiteral("Validation"), QStringLiteral("RecordNotSaved"),
       QStringLiteral("Failed to save the validation record"), 0},
      {QStringLiteral("Validation"), QStringLiteral("NotIdentified"),
       QStringLiteral("The instrument has not been identified"), 0},
  };
  return keys;
}

int32_t ValidStartup::MessageNumber(const QString& pKey) {
  for (const CAppMessage& message : Keys().Messages) {
    if (message.Group != QLatin1String("Validation") || message.Key != pKey) continue;
    int32_t handle = 0;
    CErrorService::RegisterError(message.Group, message.Key, message.Text, message.Flag, handle);
    return CErrorService::ErrNumber(handle);
  }
  return PlatformError::InvalidCall;
}

void ValidStartup::ResetUserRights(CUser& pUser) {
  CRights& rights = *pUser.Rights();
  const bool restricted = !rights.Unrestricted();
  rights.Reset();
  if (!restricted) return;
  // The right groups name only methods, results and the programs; these
  // classes are what a validation writes, and the grant holds only in this
  // program's process.
  const int32_t keep = CRights::kLoad | CRights::kCreate | CRights::kModify;
  for (const char* classID : {"CDataValid", "CInstInfo", "CConfig"})
    rights.SetRights(QString::fromLatin1(classID), keep);
}

}  // namespace Validation
