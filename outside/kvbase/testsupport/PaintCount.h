#pragma once
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

// Counts the paints of a window and of the controls in it, for tests of
// when a window shows itself.
class CPaintCount : public QObject {
 public:
  explicit CPaintCount(QWidget& pWindow) : mWindow(pWindow) { qApp->installEventFilter(this); }
  ~CPaintCount() override { qApp->removeEventFilter(this); }
  CPaintCount(const CPaintCount&) = delete;
  CPaintCount& operator=(const CPaintCount&) = delete;
  int Paints() const { return mPaints; }
  // Whether the hourglass stands over the program's windows.
  static bool Hourglass() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
  }

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    auto* widget = qobject_cast<QWidget*>(pWatched);
    if (pEvent->type() == QEvent::Paint && widget && (widget == &mWindow || mWindow.isAncestorOf(widget))) ++mPaints;
    return false;
  }

 private:
  QWidget& mWindow;
  int mPaints = 0;
};
