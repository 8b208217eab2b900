#include "EndSignals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include "Diagnostics.h"

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// The pipe from the handler to the event loop: made once, kept for the
// life of the process.
int gPipe[2] = {-1, -1};
QPointer<QSocketNotifier> gNotifier;
QPointer<QWidget> gWindow;
// The same window, to know it by while it is destroyed.
const QObject* gWatched = nullptr;
// What the signals did before the window watched them.
std::array<struct sigaction, kSignals.size()> gPrevious{};
bool gInstalled = false;
bool gEnding = false;
bool gClosed = false;
bool gClosePosted = false;
int gUserWaits = 0;

extern "C" void OnEndSignal(int pSignal) {
  // Only what is safe in a handler: one write, errno kept.
  const int saved = errno;
  const char number = static_cast<char>(pSignal);
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &number, 1);
  errno = saved;
}

void Restore() {
  if (!gInstalled) return;
  for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  gInstalled = false;
}

// Every modal dialog, message box, file dialog and popup menu ends as its
// Cancel or Esc would, so that the waits they hold return.
void EndModalWaits() {
  while (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    if (QApplication::activePopupWidget() == popup) break;
  }
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* window : windows) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
}

// The window's close, as its close box asks for it. A question still open
// comes back to its asker first; the last to end asks for the close again.
void CloseNow() {
  if (gUserWaits > 0 || !gWindow || gClosed) return;
  if (gWindow->close()) gClosed = true;
}

void TakeSignals() {
  std::array<char, 64> numbers{};
  int last = 0;
  for (;;) {
    const ssize_t got = ::read(gPipe[0], numbers.data(), numbers.size());
    if (got <= 0) break;
    last = numbers[static_cast<size_t>(got) - 1];
  }
  if (last == 0) return;
  if (!gWindow) {
    // No window to close (any more): the signal does what it did before.
    Restore();
    ::raise(last);
    return;
  }
  if (gEnding) {
    qCInfo(lcUi) << "signal" << last << "while the program ends: the close goes on";
    return;
  }
  gEnding = true;
  qCInfo(lcUi) << "signal" << last << "ends the program: its window closes";
  EndModalWaits();
  CloseNow();
}

bool MakePipe() {
  if (gPipe[0] >= 0) return true;
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    qCWarning(lcUi) << "no pipe for the end signals:" << qt_error_string(errno);
    gPipe[0] = gPipe[1] = -1;
    return false;
  }
  return true;
}

void WindowGone(QObject* pWindow) {
  // A window that gave the watch to another leaves the signals to it.
  if (pWindow != gWatched) return;
  gWatched = nullptr;
  Restore();
  gEnding = false;
  gClosed = false;
  gClosePosted = false;
}

}  // namespace

void CEndSignals::Watch(QWidget* pWindow) {
  if (!pWindow || !qApp || !MakePipe()) return;
  if (!gNotifier) {
    gNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(gNotifier, &QSocketNotifier::activated, gNotifier, [] { TakeSignals(); });
  }
  gWindow = pWindow;
  gWatched = pWindow;
  gEnding = false;
  gClosed = false;
  gClosePosted = false;
  QObject::connect(pWindow, &QObject::destroyed, gNotifier, &WindowGone);
  if (!gInstalled) {
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &gPrevious[i]);
    gInstalled = true;
  }
  qCDebug(lcUi) << "SIGTERM, SIGHUP and SIGINT close the window" << pWindow->metaObject()->className();
}

bool CEndSignals::Ending() { return gEnding; }

void CEndSignals::CloseAgain() {
  if (!gEnding || !gWindow || gClosed || gClosePosted) return;
  gClosePosted = true;
  QMetaObject::invokeMethod(
      gWindow,
      [] {
        gClosePosted = false;
        CloseNow();
      },
      Qt::QueuedConnection);
}

CEndSignals::CUserWait::CUserWait() { ++gUserWaits; }

CEndSignals::CUserWait::~CUserWait() {
  if (--gUserWaits == 0) CloseAgain();
}
