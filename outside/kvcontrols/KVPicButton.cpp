/*
 * Draws a button from pixmaps and a caption and exposes it to its host by name through
 * DefineProperty and DefineMethod. Mouse buttons and Space, Return and Enter feed Press and
 * Release, which change the selection according to mBehaviour, emit Qt signals and raise host
 * events. mDown pairs each Release with its Press. paintEvent draws a background pixmap or palette
 * fill, then the picture, caption, selection frame and focus rectangle.
 */
#include "KVPicButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

KVPicButton::KVPicButton(QWidget* pParent) : CKVControl(pParent) {
  setFocusPolicy(Qt::StrongFocus);
  // Each property gets a getter and a setter lambda on this button, which the host reaches by
  // name.
  DefineProperty("Caption", [this](Args&) { return Variant(Caption()); },
                 [this](Args&, const Variant& v) { SetCaption(v.ToString()); });
  DefineProperty("Tag", [this](Args&) { return Variant(Tag()); },
                 [this](Args&, const Variant& v) { SetTag(v.ToString()); });
  DefineProperty("StaySelected", [this](Args&) { return Variant(StaySelected()); },
                 [this](Args&, const Variant& v) { SetStaySelected(v.ToBool()); });
  DefineProperty("Selected", [this](Args&) { return Variant(IsSelected()); },
                 [this](Args&, const Variant& v) { SetSelected(v.ToBool()); });
  // RequireArgs checks the argument count before a[0] is read.
  DefineMethod("SetSelected", [this](Args& a) {
    RequireArgs(a, 1);
    SetSelected(a[0].ToBool());
    return Variant();
  });
  DefineProperty("ToolTipText", [this](Args&) { return Variant(toolTip()); },
                 [this](Args&, const Variant& v) { setToolTip(v.ToString()); });
}

void KVPicButton::SetCaption(const QString& pCaption) {
  mCaption = pCaption;
  update();
}

void KVPicButton::SetSelected(bool pSelected) {
  // Skips the repaint when nothing changes.
  if (mSelected == pSelected) return;
  mSelected = pSelected;
  update();
}

void KVPicButton::SetPicture(const QPixmap& pPicture) {
  mPicture = pPicture;
  update();
}

// Stored in twips and converted with TwipsToPixels at paint time.
void KVPicButton::SetPictureLeft(int pTwips) {
  mPictureLeft = pTwips;
  update();
}

void KVPicButton::SetLabelLeft(int pTwips) {
  mLabelLeft = pTwips;
  update();
}

void KVPicButton::SetBackgrounds(const QPixmap& pNormal, const QPixmap& pPressed) {
  mNormalBg = pNormal;
  mPressedBg = pPressed;
  update();
}

void KVPicButton::Press() {
  // Ignored while disabled or already down, so a second press before a release changes nothing.
  if (!isEnabled() || mDown) return;
  mDown = true;
  switch (mBehaviour) {
    // Push and StaySelected select the button, and Toggle flips it. Only Push deselects again on
    // release.
    case Behaviour::Push:
    case Behaviour::StaySelected: SetSelected(true); break;
    case Behaviour::Toggle: SetSelected(!mSelected); break;
  }
  // The handler may delete the button (a host tearing down its page).
  QPointer<KVPicButton> self(this);
  Q_EMIT Pressed();
  if (self) RaiseEvent("Pressed");
}

// Released is always emitted after a press. Clicked and the host's "Click" event follow only for a
// release inside the button while it is enabled.
void KVPicButton::Release(bool pInside) {
  if (!mDown) return;
  mDown = false;
  if (mBehaviour == Behaviour::Push) SetSelected(false);
  QPointer<KVPicButton> self(this);
  Q_EMIT Released();
  if (!self || !pInside || !isEnabled()) return;
  Q_EMIT Clicked();
  if (self) RaiseEvent("Click");
}

void KVPicButton::mousePressEvent(QMouseEvent* pEvent) {
  pEvent->accept();
  Press();
}

void KVPicButton::mouseReleaseEvent(QMouseEvent* pEvent) {
  pEvent->accept();
  // Releasing after dragging off the button gives no click.
  Release(rect().contains(pEvent->position().toPoint()));
}

void KVPicButton::keyPressEvent(QKeyEvent* pEvent) {
  // Autorepeat presses and releases are skipped, so a held key keeps the button down until it is
  // really let go.
  if ((pEvent->key() == Qt::Key_Space || pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) &&
      !pEvent->isAutoRepeat()) {
    Press();
    return;
  }
  // Other keys go to the base control.
  CKVControl::keyPressEvent(pEvent);
}

void KVPicButton::keyReleaseEvent(QKeyEvent* pEvent) {
  if ((pEvent->key() == Qt::Key_Space || pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) &&
      !pEvent->isAutoRepeat()) {
    // A key release always counts as inside.
    Release(true);
    return;
  }
  CKVControl::keyReleaseEvent(pEvent);
}

void KVPicButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = rect();
  // The pressed background goes with the selected state, not with mDown.
  const QPixmap& background = mSelected ? mPressedBg : mNormalBg;
  if (!background.isNull()) {
    painter.drawPixmap(area, background);
  } else {
    painter.fillRect(area, mSelected ? palette().mid() : palette().button());
  }
  // The caption sits at mLabelLeft when that is 0 or more. Otherwise it sits 4 px after a picture,
  // or is centred when there is none. The picture is centred vertically, never above the top.
  int textLeft = TwipsToPixels(mPictureLeft);
  if (!mPicture.isNull()) {
    const int top = std::max(0, (area.height() - mPicture.height()) / 2);
    painter.drawPixmap(TwipsToPixels(mPictureLeft), top, mPicture);
    textLeft += mPicture.width() + 4;
  }
  if (!mCaption.isEmpty()) {
    painter.setPen(palette().buttonText().color());
    if (mLabelLeft >= 0) {
      painter.drawText(area.adjusted(TwipsToPixels(mLabelLeft), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, mCaption);
    } else if (!mPicture.isNull()) {
      painter.drawText(area.adjusted(textLeft, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, mCaption);
    } else {
      painter.drawText(area, Qt::AlignCenter, mCaption);
    }
  }
  // A selected button gets a shadow-coloured frame on its edge.
  if (mSelected) {
    painter.setPen(palette().shadow().color());
    painter.drawRect(area.adjusted(0, 0, -1, -1));
  }
  // A dotted focus rectangle is drawn 2 px inside the edge.
  if (hasFocus()) {
    painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
    painter.drawRect(area.adjusted(2, 2, -3, -3));
  }
}
