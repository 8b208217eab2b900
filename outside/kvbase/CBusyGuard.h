#pragma once
#include <functional>

#include "KvBaseExport.h"

class QCloseEvent;
class QObject;

// A command that waits (for the instrument, another program, the clock)
// holds a guard for its whole length; the program is busy while any guard
// lives. Inside a wait the program's events go on, so a window must not
// close, nor start a second command, while it is busy: its close handler
// asks RefuseClose, its menu, toolbar and key handlers ask RefuseCommand,
// and it follows the state (Follow) to disable its menus and start buttons.
// Stop and Esc are not commands: they only ask a waiting command to end.
class KVBASE_EXPORT CBusyGuard {
 public:
  CBusyGuard();
  ~CBusyGuard();
  CBusyGuard(const CBusyGuard&) = delete;
  CBusyGuard& operator=(const CBusyGuard&) = delete;

  // True while a guard lives (or CAppServices::SetBusy(true) holds).
  static bool Busy();
  // For a command about to start: true, with a beep, while busy; the
  // caller then returns without doing anything.
  static bool RefuseCommand();
  // For a window's close handler: true while busy, with the event ignored
  // and a beep. While the program ends by a signal (platform/EndSignals.h)
  // the waiting command is asked to end instead (the abort flag, as Esc),
  // and the close comes again as soon as the program is no longer busy.
  static bool RefuseClose(QCloseEvent* pEvent);
  // Calls pFollow with the busy state now and at every change, until
  // pContext is destroyed.
  static void Follow(QObject* pContext, std::function<void(bool pBusy)> pFollow);

 private:
  friend class CAppServices;
  static void SetFlag(bool pBusy);
};
