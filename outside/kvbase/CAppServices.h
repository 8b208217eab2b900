#pragma once
#include <cstdint>
#include <memory>
#include <QString>

#include "KvBaseExport.h"

class CParamDef;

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

  // Definition factories (CAppServicesFactories.cpp). NewParamDef takes
  // identifier, data type (1 Boolean, 2 number, 3 integer, 4 text, 5 date),
  // caption, unit, entry kind, format, range, description, visible, width
  // in twips (0 the default) and flags (CParamDef::Flag...).
  static std::shared_ptr<CParamDef> NewParamDef(const QString& pID, int32_t pDataType, const QString& pCaption,
                                                      const QString& pUnit, int32_t pEntryKind,
                                                      const QString& pFormat, const QString& pRange,
                                                      const QString& pDescription, bool pVisible, int32_t pWidth,
                                                      int32_t pFlags);

  static bool Busy();
  static void SetBusy(bool pBusy);

  // A rights text ("Load;Create;Modify;Delete", "-" for none) as the action
  // mask that CRights::SetRights stores. An unknown action word raises 5, so
  // a misspelt right never silently grants or drops something.
  static int32_t ParseRights(const QString& pText);
};
