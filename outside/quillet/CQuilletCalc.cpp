#include "CQuilletCalc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include "AppClock.h"
#include "CDataBuffer.h"
#include "CErrorService.h"
#include "LocalService.h"
#include "QuilletHandOff.h"

namespace {
constexpr int64_t kDefaultStartMs = 10000;
// The program answers each hand-off once it has read and shown it.
constexpr int64_t kAnswerMs = 10000;
constexpr int64_t kConnectMs = 2000;
int64_t gStartMs = kDefaultStartMs;
qint64 gStartedPid = 0;

void Fail(QLocalSocket& pSocket, int32_t pNumber) {
  pSocket.abort();
  CErrorService::Check(pNumber);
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

void CQuilletCalc::Send(const CDataBuffer& pBuffer) {
  const QByteArray bytes = pBuffer.GetBytes();
  // An empty frame asks the program to show its window; a hand-off has at
  // least its count.
  if (bytes.isEmpty()) CErrorService::Check(QuilletError::BadData());
  if (bytes.size() > QuilletHandOff::kMaxBytes) CErrorService::Check(QuilletError::TooLarge());

  const QString name = SocketName();
  QLocalSocket socket;
  if (!LocalService::Connect(socket, name, AppClockPause(kConnectMs))) {
    const QString program = Program();
    if (!QFileInfo(program).isFile()) CErrorService::Check(QuilletError::NotFound());
    qint64 pid = 0;
    const bool started = LocalService::StartAndAwaitReady(program, name, {QStringLiteral("--name"), name},
                                                          AppClockPause(gStartMs), pid);
    if (pid > 0) gStartedPid = pid;
    if (!started || !LocalService::Connect(socket, name, AppClockPause(kConnectMs))) {
      CErrorService::Check(QuilletError::NotAvailable());
    }
  }

  socket.write(LocalService::Frame(bytes));
  const auto answerPause = AppClockPause(kAnswerMs);
  const bool written = LocalService::Await([&](int pSliceMs) {
    return socket.bytesToWrite() == 0 || !socket.isValid() || socket.waitForBytesWritten(pSliceMs);
  }, answerPause);
  if (!written || socket.bytesToWrite() > 0) Fail(socket, QuilletError::NotAvailable());

  QByteArray incoming;
  QByteArray answer;
  bool answered = false;
  LocalService::Await([&](int pSliceMs) {
    incoming += socket.readAll();
    bool bad = false;
    answered = LocalService::TakeFrame(incoming, answer, bad, QuilletHandOff::kMaxBytes);
    if (answered || bad || socket.state() != QLocalSocket::ConnectedState) return true;
    socket.waitForReadyRead(pSliceMs);
    return false;
  }, answerPause);
  if (!answered) Fail(socket, QuilletError::NotAvailable());
  socket.disconnectFromServer();
  if (!answer.isEmpty()) CErrorService::Check(QuilletError::Refused());
}
