#include "AxControl.h"

CAxControl::CAxControl(QWidget* pParent) : QWidget(pParent) {}

CAxControl::~CAxControl() = default;

void CAxControl::RaiseEvent(const QString& pName, Args& pArgs) {
  if (mSink) {
    // Copy first: the handler may replace or clear the sink while it runs.
    EventSink sink = mSink;
    sink(pName, pArgs);
  }
}

CExtender::CExtender(const QString& pName, CAxControl* pControl, QObject* pParent)
    : QObject(pParent), mName(pName), mControl(pControl) {
  if (pControl) {
    pControl->setObjectName(pName);
    pControl->SetEventSink([this](const QString& pEvent, Args& pArgs) {
      // A host may remove the control, and with it this extender, from
      // within its handler; nothing of the extender is touched after that.
      QPointer<CExtender> self(this);
      if (mHandler) {
        EventHandler handler = mHandler;
        handler(*this, pEvent, pArgs);
      }
      if (self) Q_EMIT ExtenderEvent(pEvent);
    });
  }
}

CExtender::~CExtender() { Release(); }

bool CExtender::Visible() const { return mControl && !mControl->isHidden(); }

void CExtender::SetVisible(bool pVisible) {
  if (mControl) mControl->setVisible(pVisible);
}

QRect CExtender::Geometry() const { return mControl ? mControl->geometry() : QRect(); }

void CExtender::SetGeometry(const QRect& pRect) {
  if (mControl) mControl->setGeometry(pRect);
}

void CExtender::Release() {
  mHandler = nullptr;
  if (mControl) {
    CAxControl* control = mControl.data();
    mControl.clear();
    control->SetEventSink(nullptr);
    control->hide();
    control->deleteLater();
  }
}
