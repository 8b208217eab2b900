#include "CLumClient.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLocalSocket>
#include <QScopedValueRollback>

#include "kvbase/AppClock.h"
#include "kvbase/CErrorService.h"
#include "kvbase/KvLocalService.h"
#include "platform/FileErrors.h"
#include "platform/LocalService.h"
#include "LumMessages.h"
#include "LumProtocol.h"
#include "LumSimSettings.h"

using namespace LumProtocol;

namespace {
constexpr int kConnectTimeoutMs = 2000;
constexpr int kStartTimeoutMs = 10000;
qint64 gStartedPid = 0;
// Raised by each ConnectAnew: a connection made before it, and not found
// alive since, is made again when its object's next call finds it lost.
int gConnectRound = 0;
// The process id of the server that a call of this round reached first, 0
// while none has. The round reaches that one server: a connection of an
// earlier round that is found lost later in the round may reach only it
// again, and a server that took its place (started by whoever) waits for
// the next ConnectAnew.
qint64 gRoundServer = 0;
// The round whose object found no server and could start none, and why
// (CannotCreateObject's context). Every later object of that round gets
// the same answer at once: one ask starts the server program once and
// waits for its report once, and the window shows one answer.
int gFailedRound = -1;
QString gFailedContext;
// A start of the server is under way. Its wait runs the program's events,
// which may bring a call of another object (a status read on its timer).
bool gStarting = false;
}  // namespace

// The connection, shared by the object and every call that waits on it.
struct CLumClient::SLink {
  std::unique_ptr<QLocalSocket> Socket = std::make_unique<QLocalSocket>();
  QByteArray Incoming;
  // Replies that came while another call read the socket, by request.
  QHash<int32_t, SReply> Replies;
  QElapsedTimer Heard;  // since the server last sent anything (real time)
  int32_t LastId = 0;
  int Round = gConnectRound;  // the ConnectAnew round it last served in
  qint64 Server = 0;          // the process id of the server it reached
  bool Broken = false;
  bool Closed = false;  // the object has gone
};

CLumClient::CLumClient() { Reach(EReach::Create); }

// The one rule by which an object reaches the server, when it is made and
// when it connects anew: the running server, or one started when none
// answers. Connecting anew in a round that has reached a server already
// reaches only that one, and fails as a lost connection does when it has
// ended since.
void CLumClient::Reach(EReach pWhy) {
  KvLocalService::CheckSocketName(SocketName());
  if (pWhy == EReach::Reconnect && gRoundServer != 0) {
    if (!Connect() || mLink->Server != gRoundServer) {
      mLink->Socket->abort();
      mLink->Broken = true;
      CErrorService::Check(PlatformError::ServerUnavailable);
    }
  } else if (gStarting) {
    // No second start beside the one under way: no server answers yet.
    CErrorService::Check(PlatformError::ServerUnavailable);
  } else if (gFailedRound == gConnectRound || (!Connect() && !(StartServer() && Connect()))) {
    if (gFailedRound != gConnectRound) {
      gFailedRound = gConnectRound;
      gFailedContext = StartFailure();
    }
    CErrorService::SetContext(gFailedContext);
    CErrorService::Check(PlatformError::CannotCreateObject);
  }
  Served(*mLink);
  ApplyEnvironment();
}

void CLumClient::Served(SLink& pLink) {
  pLink.Round = gConnectRound;
  if (gRoundServer == 0) gRoundServer = pLink.Server;
}

CLumClient::~CLumClient() {
  if (mLink) {
    mLink->Closed = true;
    mLink->Socket->abort();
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

// Names the program and why it could not serve, so that the user knows
// what to build or install, or where TAVRIX_LUMSERVER has to point (when
// it chose the program). What went wrong comes before the path, which a
// narrow status bar cuts.
QString CLumClient::StartFailure() {
  const QString program = ServerProgram();
  const QString named = LocalService::ProgramNamed(program, "TAVRIX_LUMSERVER");
  const int problem = LocalService::ProgramProblem(program);
  return problem != 0 ? QStringLiteral("instrument server: %1: %2").arg(PlatformError::SystemReason(problem), named)
                      : QStringLiteral("the instrument server did not start: %1").arg(named);
}

void CLumClient::ConnectAnew() {
  ++gConnectRound;
  gRoundServer = 0;
}

// Every way to the server comes here: the creation, a start, a connection
// made anew. Only a server of this account is taken.
bool CLumClient::Connect() {
  mLink = std::make_shared<SLink>();
  mLink->Heard.start();
  if (!KvLocalService::Connect(*mLink->Socket, SocketName(), AppClockPause(kConnectTimeoutMs))) return false;
  mLink->Server = LocalService::PeerOf(*mLink->Socket).Pid;
  return true;
}

// Starts the server and waits until it reports that it listens (or that
// it found another server already running).
bool CLumClient::StartServer() {
  const QScopedValueRollback<bool> starting(gStarting, true);
  qint64 pid = 0;
  const bool started = LocalService::StartAndAwaitReady(ServerProgram(), SocketName(), {}, AppClockPause(kStartTimeoutMs), pid);
  if (pid > 0) {
    gStartedPid = pid;
  }
  return started;
}

// A server that another program started, or that lingers after its last
// client, runs with the knobs it was started with. This program's own
// knobs are applied now, or their refusal ends the creation: never is a
// knob the user set quietly left without effect.
void CLumClient::ApplyEnvironment() {
  const QStringList knobs = SLumSimSettings::EnvironmentKnobs();
  if (knobs.isEmpty()) {
    return;
  }
  const QString refusal = Call({EOp::ApplyEnvironment, knobs.join(QLatin1Char('\n')), {}, false}).Result;
  if (!refusal.isEmpty()) {
    LumMsg::Raise(refusal);
  }
}

SReply CLumClient::Call(const SRequest& pRequest) {
  // A connection of an earlier round is found lost by this call, before it
  // or on its way (the socket hears of a server's end only as events run):
  // it is made again, by the rule that made the first (to the round's one
  // server once the round has reached one), and the request goes out once
  // more on it. A connection that served this round is not: a server that
  // ends under a run stays ended until the program asks.
  const std::shared_ptr<SLink> link = mLink;
  if (link && !link->Closed && link->Round != gConnectRound) {
    if (!Gone(*link)) {
      try {
        SReply reply = Exchange(pRequest);
        Served(*link);
        return reply;
      } catch (const KvError&) {
        // An object destroyed during the wait leaves nothing to connect.
        if (link->Closed || !link->Broken) throw;
      }
    }
    Reach(EReach::Reconnect);
  }
  return Exchange(pRequest);
}

bool CLumClient::Gone(const SLink& pLink) {
  return pLink.Broken || pLink.Closed || pLink.Socket->state() != QLocalSocket::ConnectedState;
}

SReply CLumClient::Exchange(const SRequest& pRequest) {
  // The object may go while this call waits; the link stays until it ends.
  const std::shared_ptr<SLink> link = mLink;
  auto fail = [&link]() {
    if (link) link->Broken = true;
    CErrorService::Check(PlatformError::ServerUnavailable);
  };
  if (!link || Gone(*link)) {
    fail();
  }
  SRequest request = pRequest;
  request.Id = link->LastId = link->LastId == INT32_MAX ? 1 : link->LastId + 1;
  link->Socket->write(Frame(request));
  if (!link->Socket->waitForBytesWritten(kReplyTimeoutMs) && link->Socket->bytesToWrite() > 0) {
    fail();
  }
  QElapsedTimer waited;
  waited.start();
  bool bad = false;
  // Files every whole frame that has come under the request it answers.
  auto take = [&]() {
    link->Incoming += link->Socket->readAll();
    QByteArray frame;
    bool badFrame = false;
    while (!bad && TakeFrame(link->Incoming, frame, badFrame)) {
      SReply reply;
      bad = !Decode(frame, reply);
      link->Heard.restart();
      if (!bad && reply.Kind == EKind::Reply) {
        link->Replies.insert(reply.Id, reply);
      }
    }
    bad = bad || badFrame;
  };
  auto arrived = [&]() {
    take();
    // A call made meanwhile may have found the connection broken.
    if (!bad && !link->Replies.contains(request.Id) &&
        (link->Broken || link->Closed || link->Socket->state() != QLocalSocket::ConnectedState)) {
      bad = true;
    }
    return bad || link->Replies.contains(request.Id);
  };
  // A short real-time look at the socket, so a quick reply costs no more
  // than it takes to come...
  auto look = [&](int pSliceMs) {
    if (arrived()) return true;
    link->Socket->waitForReadyRead(pSliceMs);
    return arrived();
  };
  // ... then the program's events on the application clock. Silence is
  // measured in real time, as the server's heartbeat comes in real time.
  auto pause = [&](int pSliceMs) {
    if (std::min(waited.elapsed(), link->Heard.elapsed()) >= kReplyTimeoutMs) {
      return false;
    }
    IAppClock& clock = CAppClock::Instance();
    clock.WaitUntilMs(clock.NowMs() + pSliceMs);
    return true;
  };
  if (!LocalService::Await(look, pause) || bad) {
    fail();
  }
  const SReply reply = link->Replies.take(request.Id);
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
