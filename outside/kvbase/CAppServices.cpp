#include "CAppServices.h"

#include <cmath>

#include "AppClock.h"
#include "CErrorService.h"

namespace {
bool gAbort = false;
bool gBusy = false;
}  // namespace

void CAppServices::Wait(double pSeconds) {
  IAppClock& clock = CAppClock::Instance();
  int64_t ms = std::isfinite(pSeconds) && pSeconds > 0 ? std::llround(pSeconds * 1000.0) : 0;
  clock.WaitUntilMs(clock.NowMs() + ms);
}

int32_t CAppServices::Clock() {
  return static_cast<int32_t>(static_cast<uint32_t>(CAppClock::Instance().NowMs() / 10));
}

void CAppServices::WaitUntil(int32_t pClock) {
  int32_t now = Clock();
  // Difference taken modulo 2^32 so a due time just past a wrap still waits.
  int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(pClock) - static_cast<uint32_t>(now));
  if (delta <= 0) {
    Wait(0);
    return;
  }
  IAppClock& clock = CAppClock::Instance();
  clock.WaitUntilMs(clock.NowMs() + static_cast<int64_t>(delta) * 10);
}

bool CAppServices::AbortRequested() { return gAbort; }
void CAppServices::SetAbortRequested(bool pAbort) { gAbort = pAbort; }

int32_t CAppServices::AbortError(int32_t& pHandle) {
  return CErrorService::RegisterError(QStringLiteral("System"), QStringLiteral("Abort"),
                                      QStringLiteral("The measurement was interrupted"), 0, pHandle);
}

bool CAppServices::Busy() { return gBusy; }
void CAppServices::SetBusy(bool pBusy) { gBusy = pBusy; }
