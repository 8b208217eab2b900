/*
 * Places the sample preparation widgets from rectangles kept in twips and supplies the shared
 * fonts and colours. CTwipsPlaces stores each rectangle passed to Set, keyed by widget, and sizes
 * the widget in pixels from it. Get returns that stored rectangle, or converts the widget's
 * current pixel geometry when the widget was never set. The SetLeft/SetTop/SetWidth/SetHeight
 * calls read through Get, change one side and write back through Set. CSeparatorLine places itself
 * through the same store, and CSplitterBar turns mouse events into Press, Move and Release,
 * emitting Moved only between a press and a release.
 */
#include "SamplePrepLayout.h"

#include <cmath>
#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

#include "platform/Desktop.h"

// &H00F8E4D8& is stored blue, green, red.
const QColor kSamplePrepBackColour(216, 228, 248);

QFont DesignFont(qreal pPoints, bool pBold) { return CDesignFont::Tahoma(pPoints, pBold); }

// Read from the application palette at each call, so it follows the palette in force when a
// separator is made.
QColor ActiveCaptionColour() { return QApplication::palette().color(QPalette::Active, QPalette::Highlight); }

void SetBackColour(QWidget* pWidget, const QColor& pColour) {
  // Without auto-fill a plain QWidget does not paint its Window role, and the colour would not
  // show.
  pWidget->setAutoFillBackground(true);
  QPalette palette = pWidget->palette();
  palette.setColor(QPalette::Window, pColour);
  pWidget->setPalette(palette);
}

// ---------------------------------------------------------------------------

QRect CTwipsPlaces::Get(const QWidget* pWidget) const {
  // A stored place comes back exactly as set, without a round trip through pixels.
  const auto it = mPlaces.constFind(pWidget);
  if (it != mPlaces.constEnd()) return it.value();
  const QRect pixels = pWidget->geometry();
  return QRect(static_cast<int>(std::lround(CTwips::FromPixelsX(pixels.x()))),
               static_cast<int>(std::lround(CTwips::FromPixelsY(pixels.y()))), WidthOf(pWidget), HeightOf(pWidget));
}

void CTwipsPlaces::Set(QWidget* pWidget, const QRect& pTwips) {
  // The rectangle is stored unclamped; only the pixel size is kept at 0 or more.
  mPlaces.insert(pWidget, pTwips);
  pWidget->setGeometry(CTwips::ToPixelsX(pTwips.left()), CTwips::ToPixelsY(pTwips.top()),
                       std::max(0, CTwips::ToPixelsX(pTwips.width())), std::max(0, CTwips::ToPixelsY(pTwips.height())));
}

void CTwipsPlaces::SetLeft(QWidget* pWidget, int pLeft) {
  QRect place = Get(pWidget);
  // moveLeft keeps the width, where setLeft would change it; an unset widget keeps the sides it
  // already had, converted from pixels.
  place.moveLeft(pLeft);
  Set(pWidget, place);
}

void CTwipsPlaces::SetTop(QWidget* pWidget, int pTop) {
  QRect place = Get(pWidget);
  place.moveTop(pTop);
  Set(pWidget, place);
}

void CTwipsPlaces::SetWidth(QWidget* pWidget, int pWidth) {
  QRect place = Get(pWidget);
  place.setWidth(pWidth);
  Set(pWidget, place);
}

void CTwipsPlaces::SetHeight(QWidget* pWidget, int pHeight) {
  QRect place = Get(pWidget);
  place.setHeight(pHeight);
  Set(pWidget, place);
}

int CTwipsPlaces::WidthOf(const QWidget* pWidget) {
  return static_cast<int>(std::lround(CTwips::FromPixelsX(pWidget->width())));
}

int CTwipsPlaces::HeightOf(const QWidget* pWidget) {
  return static_cast<int>(std::lround(CTwips::FromPixelsY(pWidget->height())));
}

// ---------------------------------------------------------------------------

CSeparatorLine::CSeparatorLine(const QString& pName, int pWidthPixels, const QColor& pColour, QWidget* pParent)
    : QWidget(pParent), mWidthPixels(pWidthPixels) {
  setObjectName(pName);
  SetBackColour(this, pColour);
}

void CSeparatorLine::PlaceAt(CTwipsPlaces& pPlaces, int pX1, int pX2, int pY) {
  // mY keeps the line's nominal y, not the top that is set below.
  mY = pY;
  // The line is drawn centred on its y, as a pen of its width would be.
  const int thickness = static_cast<int>(std::lround(CTwips::FromPixelsY(mWidthPixels)));
  // Either x order works: x1 -30 and x2 5880 give left -30 and width 5910, and the top sits half
  // the thickness above y (integer division).
  pPlaces.Set(this, std::min(pX1, pX2), pY - thickness / 2, std::abs(pX2 - pX1), thickness);
}

// ---------------------------------------------------------------------------

CSplitterBar::CSplitterBar(const QString& pName, QWidget* pParent) : QWidget(pParent) {
  setObjectName(pName);
  setCursor(Qt::SizeVerCursor);
}

void CSplitterBar::Press() { mDragging = true; }

void CSplitterBar::Move(int pOffsetTwips) {
  // A Move without a preceding Press emits nothing.
  if (mDragging) Q_EMIT Moved(pOffsetTwips);
}

void CSplitterBar::Release() { mDragging = false; }

void CSplitterBar::mousePressEvent(QMouseEvent* pEvent) {
  Press();
  pEvent->accept();
}

void CSplitterBar::mouseMoveEvent(QMouseEvent* pEvent) {
  // The position is relative to the bar; it is truncated to whole pixels before being converted to
  // twips.
  Move(static_cast<int>(std::lround(CTwips::FromPixelsY(static_cast<int>(pEvent->position().y())))));
  pEvent->accept();
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent* pEvent) {
  Release();
  pEvent->accept();
}
