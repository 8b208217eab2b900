/*
 * Implements picture pieces and buttons that keep their cell in twips and turn it into pixel
 * geometry on each SetCell. A button paints its normal or pressed background, then its icon, then
 * a border while pressed. It reports presses and releases as signals carrying its number and
 * leaves their meaning to the toolbar.
 */
#include "CPicButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "kvcontrols/KVControl.h"

CPicPiece::CPicPiece(const QPixmap& pPicture, QWidget* pParent) : QWidget(pParent), mPicture(pPicture) {
  // Applies the default cell so a new piece has geometry before any caller sets one.
  SetCell(mLeft, mWidth, mTop, mHeight);
}

void CPicPiece::SetPicture(const QPixmap& pPicture) {
  mPicture = pPicture;
  update();
}

void CPicPiece::SetCell(int pLeft, int pWidth, int pTop, int pHeight) {
  mLeft = pLeft;
  mWidth = pWidth;
  mTop = pTop;
  mHeight = pHeight;
  setGeometry(CKVControl::TwipsToPixels(mLeft), CKVControl::TwipsToPixels(mTop), CKVControl::TwipsToPixels(mWidth),
              CKVControl::TwipsToPixels(mHeight));
}

void CPicPiece::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(rect(), mPicture);
}

CPicButton::CPicButton(int pNumber, const QString& pId, QWidget* pParent)
    : CPicPiece(QPixmap(), pParent), mNumber(pNumber), mId(pId) {
  // Opaque, since painting covers the whole rect with a picture or the button brush.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A button starts as one 570-twip cell at the left; its toolbar moves it.
  SetCell(0, 570);
}

void CPicButton::SetBackgrounds(const QPixmap& pNormal, const QPixmap& pPressed) {
  mPressedPic = pPressed;
  SetPicture(pNormal);
}

void CPicButton::SetPressed(bool pPressed) {
  // Skips the repaint when the state is unchanged.
  if (mPressed == pPressed) return;
  mPressed = pPressed;
  update();
}

void CPicButton::SetIcon(const QPixmap& pIcon, const QString& pKey) {
  mIcon = pIcon;
  mIconKey = pKey;
  update();
}

void CPicButton::SetIconPlace(int pLeft, int pTop, int pSize) {
  mIconLeft = pLeft;
  mIconTop = pTop;
  mIconSize = pSize;
  update();
}

void CPicButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPixmap& background = mPressed ? mPressedPic : Picture();
  if (background.isNull()) {
    p.fillRect(rect(), palette().button());
  } else {
    p.drawPixmap(rect(), background);
  }
  if (!mIcon.isNull()) {
    const int size = CKVControl::TwipsToPixels(mIconSize);
    // The icon's left is kept relative to the toolbar, so the cell's left is subtracted: an icon
    // at 630 in a cell at 570 is drawn 60 twips in. The icon's top is used as it is.
    p.drawPixmap(QRect(CKVControl::TwipsToPixels(mIconLeft - Left()), CKVControl::TwipsToPixels(mIconTop), size, size),
                 mIcon);
  }
  if (mPressed) {
    p.setPen(QColor(0x55, 0x66, 0x77));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void CPicButton::mousePressEvent(QMouseEvent* pEvent) {
  // Accepted, so the press does not pass on to the toolbar.
  pEvent->accept();
  Q_EMIT MouseDown(mNumber);
}

void CPicButton::mouseReleaseEvent(QMouseEvent* pEvent) {
  pEvent->accept();
  Q_EMIT MouseUp(mNumber);
}
