#pragma once
#include <functional>
#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include "platform/AxControl.h"

// The mouse as the user works it: a press or release on a widget, delivered
// through the application so that a disabled widget ignores it.
inline void SendMouse(QWidget* pWidget, QEvent::Type pType) {
  const QPointF local = QRectF(pWidget->rect()).center();
  QMouseEvent event(pType, local, pWidget->mapToGlobal(local), Qt::LeftButton,
                    pType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(pWidget, &event);
}
inline void MouseDown(QWidget* pWidget) { SendMouse(pWidget, QEvent::MouseButtonPress); }
inline void MouseUp(QWidget* pWidget) { SendMouse(pWidget, QEvent::MouseButtonRelease); }
inline void Click(QWidget* pWidget) {
  MouseDown(pWidget);
  MouseUp(pWidget);
}

// Hosts a control the way the workbench does, through an extender, and
// records every event as "Name(arg,arg)". React runs inside the event, as
// the host's handler would.
class CEventRecorder {
 public:
  explicit CEventRecorder(CAxControl* pControl) : mExtender(pControl->objectName(), pControl) {
    mExtender.SetEventHandler([this](CExtender&, const QString& pName, Args& pArgs) {
      QStringList parts;
      for (const Variant& arg : pArgs) parts << arg.ToString();
      mEvents << pName + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
      if (React) React(pName, pArgs);
    });
  }
  // The events since the last call.
  QStringList Take() {
    QStringList events = mEvents;
    mEvents.clear();
    return events;
  }
  CExtender& Extender() { return mExtender; }

  std::function<void(const QString&, Args&)> React;

 private:
  CExtender mExtender;
  QStringList mEvents;
};
