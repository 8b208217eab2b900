#pragma once
#include <cstdint>
#include <QString>

#include "KvBaseExport.h"

// Process-wide application services: the clock and the waits that keep the
// windows alive, the abort flag and the busy flag.
class KVBASE_EXPORT CAppServices {
 public:
  // Returns after pSeconds on the application clock; events are handled
  // meanwhile, so a handler may run (and wait itself) during the wait.
  static void Wait(double pSeconds);
  // The application clock in hundredths of a second; wraps like a 32-bit
  // counter would.
  static int32_t Clock();
  // Returns when Clock() has reached pClock (compared across a wrap).
  static void WaitUntil(int32_t pClock);

  static bool AbortRequested();
  static void SetAbortRequested(bool pAbort);
  // The handle of the message "The measurement was interrupted".
  static int32_t AbortError(int32_t& pHandle);

  static bool Busy();
  static void SetBusy(bool pBusy);
};
