// The read loop of a started measurement: every acquisition (the
// validation's scans and time drive, the modules' time drive, wavelength
// scan and 3D scan) reads its data through it.
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CStringUtil.h"
#include "CZOLKProxy.h"

bool CZOLKProxy::StopWanted(StopOn pStopOn) {
  return CAppServices::AbortRequested() || (pStopOn != StopOn::Abort && CDataServices::StopRequested());
}

std::vector<double> CZOLKProxy::ParseDataAnswer(const QString& pAnswer) {
  CStringParts parts;
  int32_t count = CStringUtil::Split(pAnswer, QStringLiteral(";"), parts);
  // The instrument may close its answer with a ";".
  if (count > 0 && parts[count].isEmpty()) --count;
  std::vector<double> values;
  values.reserve(static_cast<size_t>(count));
  for (int32_t i = 1; i <= count; ++i) {
    const QString part = parts[i].trimmed();
    // "" and "~" would read as the missing-value marker: a point the
    // instrument never measured must not enter the curve as one.
    double value = 0;
    bool number = !part.isEmpty() && part != QLatin1String("~");
    if (number) {
      try {
        value = CConvert::ParseDouble(part, CConvert::kStoredForm);
      } catch (const KvError&) {
        number = false;
      }
    }
    if (!number) {
      CErrorService::SetContext(pAnswer);
      CErrorService::Check(PlatformError::TypeMismatch);
    }
    values.push_back(value);
  }
  return values;
}

int32_t CZOLKProxy::RunAcquisition(const QString& pRunCmd, const QString& pDataProperty, StopOn pStopOn,
                                   const BatchSink& pOnBatch, double pPollSeconds) {
  QString answer;
  int32_t result = ExecCommandSynch(pRunCmd, answer);
  if (result != 0) return result;
  bool stopSent = false;
  const auto stopOnce = [this, &stopSent]() {
    if (stopSent) return;
    stopSent = true;
    EmergencyStop();
  };
  try {
    for (;;) {
      CAppServices::Wait(pPollSeconds);
      result = ReadProperty(pDataProperty, answer);
      if (result != 0) break;
      try {
        const std::vector<double> batch = ParseDataAnswer(answer);
        if (!batch.empty() && pOnBatch) pOnBatch(batch);
      } catch (const KvError& error) {
        // What the instrument measures now has nowhere to go.
        const QString context = CErrorService::Context();
        stopOnce();
        CErrorService::SetContext(context);
        return error.Number();
      }
      if (StopWanted(pStopOn)) stopOnce();
    }
    const bool stopped = stopSent || StopWanted(pStopOn);
    // The read that ended it named itself as the failing command; for a
    // normal end or the user's stop that would only mislead a later message.
    if (stopped || result == ErrCodeEOD()) {
      CErrorService::SetContext(QString());
      const bool gracefully = pStopOn == StopOn::AbortOrGracefulStop && !CAppServices::AbortRequested();
      return stopped && !gracefully ? CAppServices::AbortErrorNumber() : 0;
    }
    return result;
  } catch (const KvError& error) {
    // The instrument object itself failed (the stop, the end-of-data text).
    return error.Number();
  }
}
