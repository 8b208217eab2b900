#pragma once
#include <utility>
#include <vector>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

// The program under test.
using namespace Validation;

// A left click as the user makes it, delivered through the application so
// that a disabled widget never sees it.
inline void LeftClick(QWidget* pWidget) {
  const QPointF local = QRectF(pWidget->rect()).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, local, pWidget->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
  }
}

inline void PressKey(QWidget* pWidget, int pKey) {
  QKeyEvent event(QEvent::KeyPress, pKey, Qt::NoModifier);
  QApplication::sendEvent(pWidget, &event);
}

// What a signal of two texts reported, in order.
using TextPairs = std::vector<std::pair<QString, QString>>;
