#include "LocalService.h"

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include "RuntimeFolder.h"
#include "SystemInfo.h"

namespace LocalService {
namespace {
// Bytes a one-off ready socket's file name takes beside the folder:
// "/.r" + a process id (at most 7 digits) + "." + a count below 1000.
constexpr qsizetype kReadyNameBytes = 3 + 7 + 1 + 3;
int gReadyCount = 0;

QString ReadyName(const QString& pName) {
  gReadyCount = gReadyCount % 999 + 1;
  return QFileInfo(pName).absolutePath() +
         QStringLiteral("/.r%1.%2").arg(QCoreApplication::applicationPid()).arg(gReadyCount);
}
}  // namespace

QString SocketName(const char* pEnvVar, const QString& pService) {
  QString name = qEnvironmentVariable(pEnvVar);
  if (name.isEmpty()) name = QStringLiteral("tavrix-") + pService;
  if (QDir::isAbsolutePath(name)) return name;
  const QString folder = CRuntimeFolder::Path();
  return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

NameProblem CheckName(const QString& pName, QString& pDetail) {
  pDetail.clear();
  if (pName.isEmpty()) {
    pDetail = CRuntimeFolder::Problem();
    return NameProblem::NoRuntimeFolder;
  }
  const qsizetype bytes = QFile::encodeName(pName).size();
  const qsizetype readyBytes = QFile::encodeName(QFileInfo(pName).absolutePath()).size() + kReadyNameBytes;
  if (bytes <= kMaxPathBytes && readyBytes <= kMaxPathBytes) return NameProblem::None;
  pDetail = QStringLiteral("\"%1\" needs %2 bytes where a local socket holds %3; set XDG_RUNTIME_DIR to a shorter folder")
                .arg(pName)
                .arg(std::max(bytes, readyBytes))
                .arg(kMaxPathBytes);
  return NameProblem::TooLong;
}

QByteArray Frame(const QByteArray& pPayload) {
  QByteArray frame;
  {
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << static_cast<qint32>(pPayload.size());
  }
  return frame + pPayload;
}

bool TakeFrame(QByteArray& pBuffer, QByteArray& pPayload, bool& pBad, qint32 pMaxBytes) {
  pBad = false;
  if (pBuffer.size() < 4) {
    return false;
  }
  QDataStream in(pBuffer);
  qint32 size = 0;
  in >> size;
  if (size < 0 || size > pMaxBytes) {
    pBad = true;
    return false;
  }
  if (pBuffer.size() < 4 + size) {
    return false;
  }
  pPayload = pBuffer.mid(4, size);
  pBuffer.remove(0, 4 + size);
  return true;
}

bool Await(const std::function<bool(int pSliceMs)>& pLook, const Pause& pPause) {
  for (;;) {
    if (pLook(kSliceMs)) {
      return true;
    }
    if (!pPause(kSliceMs)) {
      return false;
    }
  }
}

bool Connect(QLocalSocket& pSocket, const QString& pName, const Pause& pPause) {
  pSocket.connectToServer(pName);
  // Nobody listening fails at once; a full backlog keeps the socket
  // connecting until the server takes it.
  Await([&](int pSliceMs) {
    return pSocket.state() != QLocalSocket::ConnectingState || pSocket.waitForConnected(pSliceMs);
  }, pPause);
  if (pSocket.state() == QLocalSocket::ConnectedState) {
    return true;
  }
  pSocket.abort();
  return false;
}

bool SPeer::OwnAccount() const { return Known && Uid == ::geteuid(); }

SPeer PeerOf(const QLocalSocket& pSocket) { return PeerOf(pSocket.socketDescriptor()); }

SPeer PeerOf(qintptr pDescriptor) {
  SPeer peer;
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (pDescriptor < 0 ||
      ::getsockopt(static_cast<int>(pDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof credentials || credentials.pid <= 0)
    return peer;
  peer.Known = true;
  peer.Pid = credentials.pid;
  peer.Uid = credentials.uid;
  return peer;
}

COwnAccountServer::COwnAccountServer(QObject* pParent) : QLocalServer(pParent) {}

void COwnAccountServer::incomingConnection(quintptr pDescriptor) {
  const auto descriptor = static_cast<qintptr>(pDescriptor);
  if (PeerOf(descriptor).OwnAccount()) {
    QLocalServer::incomingConnection(pDescriptor);
    return;
  }
  ::close(static_cast<int>(descriptor));
}

int ProgramProblem(const QString& pProgram) {
  const QByteArray path = QFile::encodeName(pProgram);
  struct stat status {};
  if (::stat(path.constData(), &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  // What the system answers when asked to run anything else.
  if (!S_ISREG(status.st_mode)) return EACCES;
  return ::access(path.constData(), X_OK) == 0 ? 0 : errno;
}

QString ProgramNamed(const QString& pProgram, const char* pEnvVar) {
  return qEnvironmentVariableIsEmpty(pEnvVar) ? pProgram
                                              : pProgram + QStringLiteral("; named by ") + QLatin1String(pEnvVar);
}

namespace {
// How long the system may take to end the processes of a start in vain
// once they are killed: a process in an uninterruptible wait ends only
// when its device lets it.
constexpr int kEndBoundMs = 2000;

// The processes of the session pSession that still run. A zombie has
// ended: the system has closed everything it held.
QList<pid_t> SessionProcesses(pid_t pSession) {
  QList<pid_t> running;
  DIR* processes = ::opendir("/proc");
  if (!processes) return running;
  while (const dirent* entry = ::readdir(processes)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QLatin1String(entry->d_name)));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid pgrp session ...": the name may hold blanks
    // and ")".
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 3 && fields[0] != "Z" && fields[3].toLongLong() == pSession)
      running.append(static_cast<pid_t>(text.left(text.indexOf(' ')).toLongLong()));
  }
  ::closedir(processes);
  return running;
}

// Ends the program pPid that a start ran in the session pSession, with
// every process it started there, also in process groups of their own, and
// returns once none runs. The detached start makes that session for the
// program; one that turns out to be this program's own is never touched,
// and only the program is ended then.
void EndStarted(qint64 pPid, pid_t pSession) {
  if (pSession <= 0 || pSession == ::getsid(0)) {
    if (pSession > 0 && ::getsid(static_cast<pid_t>(pPid)) == pSession) ::kill(static_cast<pid_t>(pPid), SIGKILL);
    return;
  }
  // A process may start another while the first are killed.
  const QDeadlineTimer bound(kEndBoundMs);
  for (QList<pid_t> running = SessionProcesses(pSession); !running.isEmpty() && !bound.hasExpired();
       running = SessionProcesses(pSession)) {
    for (const pid_t pid : running) ::kill(pid, SIGKILL);
    QThread::msleep(1);
  }
}
}  // namespace

// The program reports on a one-off socket of ours once it listens, so no
// guessing how long a start takes.
bool StartAndAwaitReady(const QString& pProgram, const QString& pName, const QStringList& pArgs,
                        const Pause& pPause, qint64& pPid) {
  pPid = 0;
  const QFileInfo program(pProgram);
  if (ProgramProblem(pProgram) != 0) {
    return false;
  }
  QString problem;
  if (CheckName(pName, problem) != NameProblem::None) {
    return false;
  }
  COwnAccountServer ready;
  ready.setSocketOptions(QLocalServer::UserAccessOption);
  const QString readyName = ReadyName(pName);
  QLocalServer::removeServer(readyName);
  if (!ready.listen(readyName)) {
    return false;
  }
  if (!QProcess::startDetached(program.absoluteFilePath(), QStringList{QStringLiteral("--ready"), ready.fullServerName()} + pArgs,
                               QString(), &pPid)) {
    return false;
  }
  // Taken at once: the session stays while any process of it runs, also
  // once the program itself has gone.
  const pid_t session = ::getsid(static_cast<pid_t>(pPid));
  // Only the program started, which runs under this account, reports; its
  // report may have come and gone while pPause ran the events.
  const bool reported = Await([&](int pSliceMs) {
    if (!ready.hasPendingConnections()) ready.waitForNewConnection(pSliceMs);
    return ready.nextPendingConnection() != nullptr;
  }, pPause);
  if (!reported) EndStarted(pPid, session);
  return reported;
}

namespace {
// The instance lock of a listener lives as long as its server.
class CListenLock : public QObject {
 public:
  CListenLock(const QString& pName, QObject* pParent)
      : QObject(pParent), Lock(QFileInfo(pName).fileName(), QFileInfo(pName).absolutePath()) {}
  CSingleInstance Lock;
};
}  // namespace

// Listening alone cannot tell a live server from a stale socket file: a
// listen with access options replaces whatever file has the name. So the
// one server holds a lock beside its socket; whoever finds the lock held
// leaves the name to its holder.
bool Listen(COwnAccountServer& pServer, const QString& pName, bool& pOtherRunning) {
  pOtherRunning = false;
  auto* lock = new CListenLock(pName, &pServer);
  if (lock->Lock.PrevInstance()) {
    delete lock;
    pOtherRunning = true;
    // The holder may still be on its way to listening; its clients are
    // told to connect once this returns.
    for (int i = 0; i < 40; ++i) {
      QLocalSocket probe;
      probe.connectToServer(pName);
      if (probe.waitForConnected(kSliceMs)) break;
      QThread::msleep(kSliceMs);
    }
    return false;
  }
  // A socket file left by a server that has ended.
  QLocalServer::removeServer(pName);
  pServer.setSocketOptions(QLocalServer::UserAccessOption);
  if (!pServer.listen(pName)) {
    delete lock;
    return false;
  }
  return true;
}

void RemoveServer(const QString& pName) {
  // Taking the lock clears a stale one; letting it go removes the file.
  const CListenLock lock(pName, nullptr);
  if (!lock.Lock.PrevInstance()) QLocalServer::removeServer(pName);
}

void ReportReady(const QString& pReadyName) {
  if (pReadyName.isEmpty()) {
    return;
  }
  QLocalSocket socket;
  socket.connectToServer(pReadyName);
  socket.waitForConnected(2000);
  socket.disconnectFromServer();
}

QString Option(const QStringList& pArgs, const char* pName, const QString& pDefault) {
  const qsizetype at = pArgs.indexOf(QLatin1String(pName));
  return at >= 0 && at + 1 < pArgs.size() ? pArgs[at + 1] : pDefault;
}
}  // namespace LocalService
