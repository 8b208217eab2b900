/*
 * Draws a one-line QLabel text itself: only its first line is shown, elided on the right to the
 * room left after margin and indent. sizeHint and minimumSizeHint cap the width asked of the
 * layout at the hint width. Painting and eliding both measure the same TextRoom rectangle.
 */
#include "CElidedLabel.h"

#include <algorithm>
#include <QEvent>
#include <QPainter>
#include <QStyle>

CElidedLabel::CElidedLabel(QWidget* pParent, int pHintWidth) : QLabel(pParent), mHintWidth(std::max(0, pHintWidth)) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void CElidedLabel::SetHintWidth(int pPixels) {
  mHintWidth = std::max(0, pPixels);
  updateGeometry();
}

QRect CElidedLabel::TextRoom() const {
  // A negative indent counts as zero here.
  const int inset = margin() + std::max(0, indent());
  return contentsRect().adjusted(inset, margin(), -inset, -margin());
}

QString CElidedLabel::ShownText() const {
  // Only the first line: a status text never wraps the bar.
  const QString line = text().section(QLatin1Char('\n'), 0, 0);
  const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, TextRoom().width());
  // text() comes back unchanged only when the first line fits and is the whole text. A two-line
  // text that fits returns just its first line, so IsElided is true and the tool tip shows.
  return shown == line && line.size() == text().size() ? text() : shown;
}

QSize CElidedLabel::sizeHint() const {
  QSize size = QLabel::sizeHint();
  // Only the width is capped: a text narrower than the hint keeps its own width, and a hint of 0
  // asks for none.
  size.setWidth(std::min(size.width(), mHintWidth));
  return size;
}

QSize CElidedLabel::minimumSizeHint() const {
  QSize size = QLabel::minimumSizeHint();
  size.setWidth(std::min(size.width(), mHintWidth));
  return size;
}

void CElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, TextRoom(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), ShownText(), foregroundRole());
}

bool CElidedLabel::event(QEvent* pEvent) {
  // An empty tool tip is set while the text fits, so no tip appears.
  if (pEvent->type() == QEvent::ToolTip) setToolTip(IsElided() ? text() : QString());
  return QLabel::event(pEvent);
}
