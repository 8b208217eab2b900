#pragma once
#include <functional>
#include <QPointer>
#include <QWidget>

#include "AutoObject.h"

// A control that a host creates by ProgID, calls by member name and hears
// from through events. Events leave the control by name with their
// arguments; a host sees all of them as one generic event.
class CAxControl : public QWidget, public CAutoObject {
  Q_OBJECT
 public:
  using EventSink = std::function<void(const QString& pName, Args& pArgs)>;

  explicit CAxControl(QWidget* pParent = nullptr);
  ~CAxControl() override;

  // Arguments the host changes (a Cancel flag) come back in pArgs.
  void RaiseEvent(const QString& pName, Args& pArgs);
  void RaiseEvent(const QString& pName, Args&& pArgs = {}) { RaiseEvent(pName, pArgs); }

  void SetEventSink(EventSink pSink) { mSink = std::move(pSink); }
  bool HasEventSink() const { return static_cast<bool>(mSink); }

 private:
  EventSink mSink;
};

// The host's side of a hosted control: its name, its place in the
// container, and the one generic event through which every event of the
// control arrives. Releasing the extender cuts the event path first, so a
// control being torn down cannot call back into a host that is going away.
class CExtender : public QObject {
  Q_OBJECT
 public:
  using EventHandler = std::function<void(CExtender& pSender, const QString& pName, Args& pArgs)>;

  CExtender(const QString& pName, CAxControl* pControl, QObject* pParent = nullptr);
  ~CExtender() override;

  QString Name() const { return mName; }
  CAxControl* Control() const { return mControl.data(); }
  // The control's own members, called by name.
  CAutoObject* Object() const { return mControl.data(); }

  void SetEventHandler(EventHandler pHandler) { mHandler = std::move(pHandler); }

  bool Visible() const;
  void SetVisible(bool pVisible);
  QRect Geometry() const;
  void SetGeometry(const QRect& pRect);

  // Stops event delivery and deletes the control.
  void Release();

 Q_SIGNALS:
  // Raised for every event of the control, after the handler has run.
  void ExtenderEvent(const QString& pName);

 private:
  QString mName;
  QPointer<CAxControl> mControl;
  EventHandler mHandler;
};
