/*
 * Serves instrument objects over a local socket, one CLumServerObject per accepted connection, all
 * acting on the one shared instrument. Bytes are gathered per connection, cut into frames by
 * TakeFrame, decoded and carried out by Answer, and the reply is written at once. The exception is
 * a direct command whose action is still running: it waits in the connection's Pending list.
 * CheckPending updates the instrument, answers the finished actions and sends heartbeats to
 * clients still waiting, and ArmPendingTimer sets the one pending timer to the nearest due time.
 * The grace timer emits Idle when it fires with no connection left.
 */
#include "CLumSocketServer.h"

#include <algorithm>
#include <QLocalServer>
#include <QLocalSocket>

#include "kvbase/AppClock.h"
#include "kvbase/CErrorService.h"
#include "CLumServerObject.h"
#include "platform/LocalService.h"
#include "LumProtocol.h"

using namespace LumProtocol;

// Per-client state. The socket's signal lambdas hold a raw pointer to it, which is why
// OnDisconnected only marks it Closed and removes it on a later turn of the event loop.
struct CLumSocketServer::SConnection {
  struct SPending {
    int32_t Id = 0;
    LumActionPtr Action;
  };
  QLocalSocket* Socket = nullptr;
  std::unique_ptr<CLumServerObject> Object;
  // Bytes read but not yet taken as whole frames; a partial frame waits here for the next
  // readyRead.
  QByteArray Incoming;
  // Direct commands whose replies are still due, by request number. A
  // client may send more requests meanwhile (a stop, a status read), and
  // they are answered at once.
  std::vector<SPending> Pending;
  // Application-clock time of the last frame written to this client; a heartbeat is due
  // kHeartbeatMs after it.
  int64_t LastSentMs = 0;
  // Set once by OnDisconnected; the read loop and CheckPending check it so that nothing more is
  // handled or written for a connection whose object is gone.
  bool Closed = false;
};

CLumSocketServer::CLumSocketServer(std::shared_ptr<CLumInstrument> pInstrument, QObject* pParent)
    : QObject(pParent), mInstrument(std::move(pInstrument)), mServer(new LocalService::COwnAccountServer(this)),
      mPendingTimer(new CAppTimer(this)), mGraceTimer(new CAppTimer(this)) {
  // Only this user's programs may drive the instrument: the socket's mode
  // keeps others out, and each connection is asked its account
  // (LocalService::COwnAccountServer).
  mServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(mServer, &QLocalServer::newConnection, this, &CLumSocketServer::OnNewConnection);
  // Single-shot, because ArmPendingTimer computes a fresh interval every time it rearms.
  mPendingTimer->SetSingleShot(true);
  connect(mPendingTimer, &CAppTimer::Timeout, this, &CLumSocketServer::CheckPending);
  mGraceTimer->SetSingleShot(true);
  // A client that connected in the meantime has already stopped this timer; the empty check also
  // covers one that is connected anyway.
  connect(mGraceTimer, &CAppTimer::Timeout, this, [this]() {
    if (mConnections.empty()) {
      Q_EMIT Idle();
    }
  });
}

// Cuts the sockets' signals from this server, so no readyRead or disconnected lambda can run
// against a server being destroyed.
CLumSocketServer::~CLumSocketServer() {
  for (auto& connection : mConnections) {
    connection->Socket->disconnect(this);
  }
}

bool CLumSocketServer::Listen(const QString& pName, bool& pOtherRunning) {
  if (!LocalService::Listen(*mServer, pName, pOtherRunning)) {
    return false;
  }
  // Starts the grace count at once, so a server that no client ever reaches still reports Idle.
  WaitForFirstClient();
  return true;
}

// The client that started the server connects only after it heard that the
// server listens; however short the grace period, that client must find it.
void CLumSocketServer::WaitForFirstClient() {
  constexpr int64_t kFirstClientMs = 10000;
  // With a grace period of 2000 ms the first wait is still 10000 ms; with 30000 ms it is 30000 ms.
  mGraceTimer->SetInterval(std::max(mGraceMs, kFirstClientMs));
  mGraceTimer->Start();
}

void CLumSocketServer::OnNewConnection() {
  // Takes every connection queued since the signal, not just one.
  while (QLocalSocket* socket = mServer->nextPendingConnection()) {
    auto connection = std::make_unique<SConnection>();
    connection->Socket = socket;
    connection->Object = std::make_unique<CLumServerObject>(mInstrument);
    SConnection* raw = connection.get();
    mConnections.push_back(std::move(connection));
    // A client arriving during any grace period cancels the Idle report.
    mGraceTimer->Stop();
    connect(socket, &QLocalSocket::readyRead, this, [this, raw]() { OnReadyRead(raw); });
    connect(socket, &QLocalSocket::disconnected, this, [this, raw]() { OnDisconnected(raw); });
  }
}

void CLumSocketServer::OnDisconnected(SConnection* pConnection) {
  // Dropping the object releases its lock at once; the connection itself
  // goes on the next turn of the event loop, so that no walk over the
  // connections loses one under its feet.
  if (pConnection->Closed) {
    return;
  }
  pConnection->Closed = true;
  // No reply is owed to a client that has gone, so its waiting actions are forgotten before
  // CheckPending could write to the dead socket.
  pConnection->Pending.clear();
  pConnection->Object.reset();
  QMetaObject::invokeMethod(this, [this, pConnection]() {
    auto it = std::find_if(mConnections.begin(), mConnections.end(),
                           [pConnection](const auto& pHave) { return pHave.get() == pConnection; });
    // By the time the queued call runs, the connection may no longer be in the list; then there is
    // nothing to do.
    if (it == mConnections.end()) {
      return;
    }
    (*it)->Socket->deleteLater();
    mConnections.erase(it);
    if (mConnections.empty()) {
      // The last client leaving starts the ordinary grace period, not the longer first-client
      // wait.
      mGraceTimer->SetInterval(mGraceMs);
      mGraceTimer->Start();
    }
  }, Qt::QueuedConnection);
}

void CLumSocketServer::OnReadyRead(SConnection* pConnection) {
  if (pConnection->Closed) {
    return;
  }
  pConnection->Incoming += pConnection->Socket->readAll();
  QByteArray frame;
  bool bad = false;
  // Handles each complete frame in turn and stops early once handling has closed the connection. A
  // malformed frame sets bad, and the socket is aborted only after the frames before it were
  // answered.
  while (!pConnection->Closed && TakeFrame(pConnection->Incoming, frame, bad)) {
    Handle(*pConnection, frame);
  }
  if (bad) {
    pConnection->Socket->abort();
  }
}

// Each op fills only its own reply fields. A KvError from any call becomes the reply's Error and
// ErrorKey instead of escaping, so the client gets an answer either way.
LumActionPtr CLumSocketServer::Answer(CLumServerObject& pObject, const SRequest& pRequest, SReply& pReply) {
  try {
    switch (pRequest.Op) {
      case EOp::GetMessageTable: pObject.GetMessageTable(pReply.Bytes); break;
      case EOp::BusyText: pReply.Result = pObject.BusyText(); break;
      case EOp::EndOfDataText: pReply.Result = pObject.EndOfDataText(); break;
      case EOp::InSimulation: pReply.Flag = pObject.InSimulation(); break;
      case EOp::Initialize: pObject.Initialize(pRequest.Bytes); break;
      case EOp::Reset: pObject.Reset(); break;
      case EOp::GetSetupDesc: pObject.GetSetupDesc(pReply.Bytes); break;
      case EOp::GetCurrentSetup: pObject.GetCurrentSetup(pReply.Bytes); break;
      case EOp::GetInstInfo: pObject.GetInstInfo(pReply.Bytes); break;
      case EOp::SetCalibration: pObject.SetCalibration(pRequest.Bytes); break;
      case EOp::Locked: pReply.Flag = pObject.Locked(); break;
      case EOp::GetStatus: pObject.GetStatus(pReply.Status, pReply.Intensity, pReply.Temp); break;
      case EOp::SetLock: pReply.Result = pObject.SetLock(pRequest.Flag); break;
      case EOp::EmergencyStop: pObject.EmergencyStop(); break;
      case EOp::StartCommand: pReply.Result = pObject.StartCommand(pRequest.Text); break;
      case EOp::PollCommand: pReply.Result = pObject.PollCommand(pReply.Answer); break;
      case EOp::ApplyEnvironment:
        // The environment arrives as newline-separated lines; empty lines are dropped before the
        // instrument sees them.
        pReply.Result = pObject.Instrument().ApplyEnvironment(pRequest.Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        break;
      case EOp::ExecCommand: {
        LumActionPtr action = pObject.StartDirect(pRequest.Text);
        // Only a direct action that is still running is handed back; one that finished at once is
        // answered like any other request.
        if (!action->Done) return action;
        pReply.Result = action->Result;
        pReply.Answer = action->Answer;
        break;
      }
    }
  } catch (const KvError& e) {
    pReply.Error = e.Number();
    pReply.ErrorKey = CErrorService::Key(e.Number());
  }
  // Null tells Handle that pReply is complete and can be sent now.
  return nullptr;
}

void CLumSocketServer::Handle(SConnection& pConnection, const QByteArray& pFrame) {
  SRequest request;
  SReply reply;
  // An undecodable frame aborts the connection without any reply.
  if (!Decode(pFrame, request)) {
    pConnection.Socket->abort();
    return;
  }
  if (LumActionPtr action = Answer(*pConnection.Object, request, reply)) {
    // The heartbeat count restarts only when this is the connection's first wait; a client already
    // waiting keeps its schedule.
    if (pConnection.Pending.empty()) {
      pConnection.LastSentMs = CAppClock::Instance().NowMs();
    }
    pConnection.Pending.push_back({request.Id, action});
    // Answers the action at once if the update finds it done, and otherwise arms the timer for its
    // due time.
    CheckPending();
    return;
  }
  reply.Id = request.Id;
  pConnection.Socket->write(Frame(reply));
  pConnection.LastSentMs = CAppClock::Instance().NowMs();
  // A stop or a trigger from this client may have ended another's command.
  CheckPending();
}

void CLumSocketServer::CheckPending() {
  // Lets the instrument complete every action whose time has come before Done is read.
  mInstrument->Update();
  const int64_t now = CAppClock::Instance().NowMs();
  for (auto& connection : mConnections) {
    if (connection->Closed) {
      continue;
    }
    auto& pending = connection->Pending;
    // A stable partition keeps both groups in request order: unfinished waits stay in front,
    // finished ones move to the back and are answered in the order they were asked.
    const auto due = std::stable_partition(pending.begin(), pending.end(),
                                           [](const auto& pWaiting) { return !pWaiting.Action->Done; });
    // Moved out first, so Pending holds only the unfinished waits while the replies are written.
    std::vector<SConnection::SPending> done(std::make_move_iterator(due), std::make_move_iterator(pending.end()));
    pending.erase(due, pending.end());
    for (const auto& finished : done) {
      SReply reply;
      reply.Id = finished.Id;
      reply.Result = finished.Action->Result;
      reply.Answer = finished.Action->Answer;
      connection->Socket->write(Frame(reply));
      connection->LastSentMs = now;
    }
    // A heartbeat goes out only while a reply is still owed and nothing has been written for
    // kHeartbeatMs.
    if (!pending.empty() && now - connection->LastSentMs >= kHeartbeatMs) {
      SReply heartbeat;
      heartbeat.Kind = EKind::Heartbeat;
      connection->Socket->write(Frame(heartbeat));
      connection->LastSentMs = now;
    }
  }
  ArmPendingTimer();
}

void CLumSocketServer::ArmPendingTimer() {
  const int64_t now = CAppClock::Instance().NowMs();
  int64_t next = INT64_MAX;
  for (auto& connection : mConnections) {
    for (const auto& pending : connection->Pending) {
      // For each waiting action, the earlier of its real due time and its connection's next
      // heartbeat. An open-ended action has no due time (INT64_MAX), so only its heartbeat counts.
      next = std::min({next, mInstrument->RealDueMs(*pending.Action), connection->LastSentMs + kHeartbeatMs});
    }
  }
  mPendingTimer->Stop();
  if (next != INT64_MAX) {
    // At least 1 ms, so a time already past fires on the next turn rather than with a zero or
    // negative interval.
    mPendingTimer->SetInterval(std::max<int64_t>(next - now, 1));
    mPendingTimer->Start();
  }
}
