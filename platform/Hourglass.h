#pragma once
#include <QGuiApplication>

// Shows the hourglass over every window of the program for its life, on
// every way out, for work that keeps the user waiting without a wait on the
// application clock (a page made for the printer, a long file written).
class CHourglass {
 public:
  CHourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CHourglass() { QGuiApplication::restoreOverrideCursor(); }
  CHourglass(const CHourglass&) = delete;
  CHourglass& operator=(const CHourglass&) = delete;
};
