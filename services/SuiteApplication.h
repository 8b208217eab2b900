#pragma once
#include <QString>

#include "platform/GuiApplication.h"

class QEvent;
class QObject;

// The application object of the workbench and the validation program. A
// failure that the handler of an event lets escape (a handler that did not
// catch what it raised) would leave the event loop and end the program,
// and the unsaved method and results with it. It ends here instead: the
// error panel shows it, the log of tavrix.ui and the event log keep it,
// and the program goes on with its next event.
class CSuiteApplication : public CGuiApplication {
 public:
  using CGuiApplication::CGuiApplication;

  bool notify(QObject* pReceiver, QEvent* pEvent) override;

  // What notify does with every event: delivers it as the application
  // object does and answers what its handler answered; a failure that
  // escaped the handler is reported, and the event counts as not handled
  // (false). Any application object with windows will do.
  static bool DeliverGuarded(QObject* pReceiver, QEvent* pEvent);
};
