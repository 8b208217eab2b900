#pragma once
// The lumserver program as a real process: one started as another program
// of this user starts it, and the end of one by a kill. Both wait for the
// process in real time, with a bound.
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStringList>
#include <QThread>

#include "kvbase/AppClock.h"
#include "lumserver/CLumClient.h"
#include "lumserver/LumProtocol.h"
#include "platform/LocalService.h"

namespace ServerProcess {
constexpr int kBoundMs = 10000;

// Starts a server under this process's socket name, as a program other
// than this one would, and answers its process id (0 when it did not
// start). It stays for a minute without clients, so that it waits for the
// program under test to come.
inline qint64 StartOutside() {
  qint64 pid = 0;
  if (!LocalService::StartAndAwaitReady(CLumClient::ServerProgram(), LumProtocol::SocketName(),
                                        {QStringLiteral("--grace"), QStringLiteral("60000")},
                                        AppClockPause(kBoundMs), pid))
    return 0;
  return pid;
}

// Whether the process pPid has ended: gone, or a zombie, whose every
// descriptor the system has closed.
inline bool Ended(qint64 pPid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pPid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close < 0 || text.mid(close + 2, 1) == "Z";
}

// Ends the server pPid at once, as a crash does, and answers once its
// socket no longer takes a connection and the process has ended, so that
// its clients' connections are closed too (false when it still has not
// after the bound): the system closes the listening socket and the
// connections one after another as the process dies.
inline bool Kill(qint64 pPid) {
  if (pPid <= 0) return false;
  ::kill(static_cast<pid_t>(pPid), SIGKILL);
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kBoundMs) {
    QLocalSocket probe;
    probe.connectToServer(LumProtocol::SocketName());
    if (!probe.waitForConnected(100) && Ended(pPid)) return true;
    probe.abort();
    QThread::msleep(10);
  }
  return false;
}
}  // namespace ServerProcess
