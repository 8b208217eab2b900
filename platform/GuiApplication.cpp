/*
 * Builds the QApplication with a temporary message handler installed, so that the platform
 * plug-in's messages during start-up are held back. The runtime folder is set before Qt reads the
 * environment. After a successful start the earlier handler returns and the held messages are
 * printed; a fatal message during start-up prints one line from NoDisplayLine and exits with
 * status 1.
 */
#include "GuiApplication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <QFileInfo>
#include <QStringList>

#include "Memory.h"
#include "RuntimeFolder.h"

namespace {
QtMessageHandler gPreviousHandler = nullptr;
QString gProgram;
// The platform plug-in's own messages while the application starts: shown
// after a successful start, summed up in one line after a failed one.
QStringList gHeldMessages;

// A fatal message calls std::_Exit, which skips destructors and atexit handlers and drops the held
// messages, so only the single line reaches standard error.
void HoldPlatformMessages(QtMsgType pType, const QMessageLogContext& pContext, const QString& pMessage) {
  if (pType == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(CGuiApplication::NoDisplayLine(gProgram)));
    std::fflush(stderr);
    std::_Exit(1);
  }
  // Matches every category whose name starts with "qt.qpa", including its subcategories.
  if (pContext.category && std::strncmp(pContext.category, "qt.qpa", 6) == 0) {
    gHeldMessages << QStringLiteral("%1: %2").arg(QString::fromLatin1(pContext.category), pMessage);
    return;
  }
  if (gPreviousHandler) {
    gPreviousHandler(pType, pContext, pMessage);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(pMessage));
  }
}

// Runs before the QApplication base is constructed, because it is evaluated as that constructor's
// argument; it returns argc unchanged, so the base receives the same reference.
int& PrepareStart(int& argc, char** argv) {
  KeepFreedMemory();
  gProgram = argc > 0 && argv[0] ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QString();
  // Taken now, so that it is in the environment before Qt asks for it.
  CRuntimeFolder::Path();
  gHeldMessages.clear();
  gPreviousHandler = qInstallMessageHandler(HoldPlatformMessages);
  return argc;
}
}  // namespace

CGuiApplication::CGuiApplication(int& argc, char** argv) : QApplication(PrepareStart(argc, argv), argv) {
  // The base constructor has returned, so the platform started; from here messages go to the
  // earlier handler again.
  qInstallMessageHandler(gPreviousHandler);
  for (const QString& message : std::as_const(gHeldMessages)) std::fprintf(stderr, "%s\n", qPrintable(message));
  gHeldMessages.clear();
}

CGuiApplication::~CGuiApplication() = default;

QString CGuiApplication::NoDisplayLine(const QString& pProgram) {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  QString reason;
  // The first matching case wins: a named platform other than xcb or wayland, then no display
  // variable at all, then DISPLAY ahead of WAYLAND_DISPLAY. For example, with QT_QPA_PLATFORM
  // unset and DISPLAY=":1", the reason is "the display ":1" cannot be opened".
  if (!platform.isEmpty() && platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) {
    reason = QStringLiteral("the window platform \"%1\" cannot be started").arg(platform);
  } else if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    reason = QStringLiteral("DISPLAY is not set");
  } else if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
    reason = QStringLiteral("the display \"%1\" cannot be opened").arg(qEnvironmentVariable("DISPLAY"));
  } else {
    reason = QStringLiteral("the display \"%1\" cannot be opened").arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
  }
  return QStringLiteral("%1: no display to show its windows on: %2").arg(pProgram, reason);
}
