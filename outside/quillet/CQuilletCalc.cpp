#include "CQuilletCalc.h"

#include <cerrno>

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>

#include "kvbase/AppClock.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/KvLocalService.h"
#include "platform/FileErrors.h"
#include "platform/LocalService.h"
#include "QuilletHandOff.h"

namespace {
constexpr int64_t kDefaultStartMs = 10000;
// The program answers each hand-off once it has read and shown it.
constexpr int64_t kAnswerMs = 10000;
constexpr int64_t kConnectMs = 2000;
int64_t gStartMs = kDefaultStartMs;
qint64 gStartedPid = 0;

// Raises pNumber with pContext, so that no failure shows the context an
// earlier one left.
void Raise(int32_t pNumber, const QString& pContext = QString()) {
  CErrorService::SetContext(pContext);
  CErrorService::Check(pNumber);
}

void Fail(QLocalSocket& pSocket, int32_t pNumber) {
  pSocket.abort();
  Raise(pNumber);
}
}  // namespace

QString CQuilletCalc::Program() {
  const QString program = qEnvironmentVariable("TAVRIX_QUILLET");
  if (!program.isEmpty()) {
    return program;
  }
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Quillet"));
}

QString CQuilletCalc::SocketName() { return LocalService::SocketName("TAVRIX_QUILLET_NAME", QStringLiteral("quillet")); }

qint64 CQuilletCalc::StartedPid() { return gStartedPid; }

void CQuilletCalc::SetStartTimeoutMs(int64_t pMs) { gStartMs = pMs > 0 ? pMs : kDefaultStartMs; }

namespace {
// Connects to the running program, or starts the configured one and then
// connects; a program of another account at the name is refused.
void ConnectOrStart(QLocalSocket& pSocket) {
  const QString name = CQuilletCalc::SocketName();
  KvLocalService::CheckSocketName(name);
  if (KvLocalService::Connect(pSocket, name, AppClockPause(kConnectMs))) return;
  // The context names the program and why it failed, so that the user
  // knows what to install or where TAVRIX_QUILLET has to point (when it
  // chose the program); the reason comes before the path, which a narrow
  // status bar cuts.
  const QString program = CQuilletCalc::Program();
  const QString named = LocalService::ProgramNamed(program, "TAVRIX_QUILLET");
  if (const int problem = LocalService::ProgramProblem(program)) {
    const bool noProgram = problem == ENOENT || problem == ENOTDIR || problem == EISDIR;
    Raise(noProgram ? QuilletError::NotFound() : QuilletError::NotAvailable(),
          PlatformError::SystemReason(problem) + QStringLiteral(": ") + named);
  }
  qint64 pid = 0;
  const bool started =
      LocalService::StartAndAwaitReady(program, name, {QStringLiteral("--name"), name}, AppClockPause(gStartMs), pid);
  if (pid > 0) gStartedPid = pid;
  if (!started) Raise(QuilletError::NotAvailable(), QStringLiteral("did not start: ") + named);
  if (!KvLocalService::Connect(pSocket, name, AppClockPause(kConnectMs))) Raise(QuilletError::NotAvailable());
}

// Writes one frame and waits until it has left.
void WriteFrame(QLocalSocket& pSocket, const QByteArray& pBytes, const LocalService::Pause& pPause) {
  pSocket.write(LocalService::Frame(pBytes));
  const bool written = LocalService::Await([&](int pSliceMs) {
    return pSocket.bytesToWrite() == 0 || !pSocket.isValid() || pSocket.waitForBytesWritten(pSliceMs);
  }, pPause);
  if (!written || pSocket.bytesToWrite() > 0) Fail(pSocket, QuilletError::NotAvailable());
}

// Writes one frame and reads the program's answer to it: "" when it took
// the data, else why it refused it.
QByteArray Deliver(QLocalSocket& pSocket, const QByteArray& pBytes) {
  const auto pause = AppClockPause(kAnswerMs);
  WriteFrame(pSocket, pBytes, pause);

  QByteArray incoming;
  QByteArray answer;
  bool answered = false;
  LocalService::Await([&](int pSliceMs) {
    incoming += pSocket.readAll();
    bool bad = false;
    answered = LocalService::TakeFrame(incoming, answer, bad, QuilletHandOff::kMaxBytes);
    if (answered || bad || pSocket.state() != QLocalSocket::ConnectedState) return true;
    pSocket.waitForReadyRead(pSliceMs);
    return false;
  }, pause);
  if (!answered) Fail(pSocket, QuilletError::NotAvailable());
  return answer;
}
}  // namespace

void CQuilletCalc::Send(const CDataBuffer& pBuffer) {
  const QByteArray bytes = pBuffer.GetBytes();
  // An empty frame asks the program to show its window; a hand-off has at
  // least its count.
  if (bytes.isEmpty()) Raise(QuilletError::BadData());
  if (bytes.size() > QuilletHandOff::kMaxBytes) Raise(QuilletError::TooLarge());
  QLocalSocket socket;
  ConnectOrStart(socket);
  const QByteArray refusal = Deliver(socket, bytes);
  socket.disconnectFromServer();
  if (!refusal.isEmpty()) Raise(QuilletError::Refused());
}

void CQuilletCalc::Start() {
  QLocalSocket socket;
  ConnectOrStart(socket);
  // The empty frame is the program's request to show its window.
  WriteFrame(socket, QByteArray(), AppClockPause(kAnswerMs));
  socket.disconnectFromServer();
}
