#include "CLumClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>

#include "kvbase/AppClock.h"
#include "kvbase/CErrorService.h"
#include "kvbase/KvLocalService.h"
#include "platform/LocalService.h"
#include "LumProtocol.h"

using namespace LumProtocol;

namespace {
constexpr int kConnectTimeoutMs = 2000;
constexpr int kStartTimeoutMs = 10000;
qint64 gStartedPid = 0;
}  // namespace

CLumClient::CLumClient() {
  KvLocalService::CheckSocketName(SocketName());
  if (!Connect() && !(StartServer() && Connect())) {
    CErrorService::Check(PlatformError::CannotCreateObject);
  }
}

CLumClient::~CLumClient() {
  if (mSocket) {
    mSocket->abort();
  }
}

QString CLumClient::ServerProgram() {
  const QString program = qEnvironmentVariable("TAVRIX_LUMSERVER");
  if (!program.isEmpty()) {
    return program;
  }
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumserver"));
}

qint64 CLumClient::StartedServerPid() { return gStartedPid; }

bool CLumClient::Connect() {
  mSocket = std::make_unique<QLocalSocket>();
  mSocket->connectToServer(SocketName());
  return mSocket->waitForConnected(kConnectTimeoutMs);
}

// Starts the server and waits until it reports that it listens (or that
// it found another server already running).
bool CLumClient::StartServer() {
  qint64 pid = 0;
  const bool started = LocalService::StartAndAwaitReady(ServerProgram(), SocketName(), {}, AppClockPause(kStartTimeoutMs), pid);
  if (pid > 0) {
    gStartedPid = pid;
  }
  return started;
}

SReply CLumClient::Call(const SRequest& pRequest) {
  auto fail = [this]() {
    mBroken = true;
    CErrorService::Check(PlatformError::ServerUnavailable);
  };
  if (mBroken || !mSocket || mSocket->state() != QLocalSocket::ConnectedState) {
    fail();
  }
  mSocket->write(Frame(pRequest));
  if (!mSocket->waitForBytesWritten(kReplyTimeoutMs) && mSocket->bytesToWrite() > 0) {
    fail();
  }
  for (;;) {
    QByteArray frame;
    bool bad = false;
    if (TakeFrame(mIncoming, frame, bad)) {
      SReply reply;
      if (!Decode(frame, reply)) {
        fail();
      }
      if (reply.Kind == EKind::Heartbeat) {
        continue;  // the command still runs; the server is alive
      }
      if (reply.Error != 0) {
        // A message number means something only in the process that
        // registered it; here it is found again by its key.
        const int32_t number = reply.ErrorKey.isEmpty()
                                   ? reply.Error
                                   : CErrorService::ErrNumber(CErrorService::LookupError(reply.ErrorKey));
        CErrorService::Check(number);
      }
      return reply;
    }
    if (bad) {
      fail();
    }
    // Blocks on the socket only: the server's heartbeat comes every second
    // while a command runs, so silence this long means it is gone or hung.
    if (!mSocket->waitForReadyRead(kReplyTimeoutMs)) {
      fail();
    }
    mIncoming += mSocket->readAll();
  }
}

void CLumClient::GetMessageTable(QByteArray& pBuffer) { pBuffer = Call({EOp::GetMessageTable, {}, {}, false}).Bytes; }

QString CLumClient::BusyText() { return Call({EOp::BusyText, {}, {}, false}).Result; }

QString CLumClient::EndOfDataText() { return Call({EOp::EndOfDataText, {}, {}, false}).Result; }

bool CLumClient::InSimulation() { return Call({EOp::InSimulation, {}, {}, false}).Flag; }

void CLumClient::Initialize(const QByteArray& pConfig) { Call({EOp::Initialize, {}, pConfig, false}); }

void CLumClient::Reset() { Call({EOp::Reset, {}, {}, false}); }

void CLumClient::GetSetupDesc(QByteArray& pBuffer) { pBuffer = Call({EOp::GetSetupDesc, {}, {}, false}).Bytes; }

void CLumClient::GetCurrentSetup(QByteArray& pBuffer) { pBuffer = Call({EOp::GetCurrentSetup, {}, {}, false}).Bytes; }

void CLumClient::GetInstInfo(QByteArray& pBuffer) { pBuffer = Call({EOp::GetInstInfo, {}, {}, false}).Bytes; }

void CLumClient::SetCalibration(const QByteArray& pCurve) { Call({EOp::SetCalibration, {}, pCurve, false}); }

bool CLumClient::Locked() { return Call({EOp::Locked, {}, {}, false}).Flag; }

void CLumClient::GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp) {
  const SReply reply = Call({EOp::GetStatus, {}, {}, false});
  pStatus = reply.Status;
  pIntensity = reply.Intensity;
  pTemp = reply.Temp;
}

QString CLumClient::SetLock(bool pLock) { return Call({EOp::SetLock, {}, {}, pLock}).Result; }

void CLumClient::EmergencyStop() { Call({EOp::EmergencyStop, {}, {}, false}); }

QString CLumClient::ExecCommand(const QString& pCmd, QString& pAnsw) {
  const SReply reply = Call({EOp::ExecCommand, pCmd, {}, false});
  pAnsw = reply.Answer;
  return reply.Result;
}

QString CLumClient::StartCommand(const QString& pCmd) { return Call({EOp::StartCommand, pCmd, {}, false}).Result; }

QString CLumClient::PollCommand(QString& pAnsw) {
  const SReply reply = Call({EOp::PollCommand, {}, {}, false});
  pAnsw = reply.Answer;
  return reply.Result;
}
