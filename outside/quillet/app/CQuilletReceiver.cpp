/*
 * Serves the calculator's socket. Each accepted connection gets an SConnection that buffers its
 * bytes until whole frames can be taken. OnReadyRead appends new bytes and calls Take, which
 * answers each complete frame. A bad frame clears the buffer and ends the connection, and Drop
 * then removes it.
 */
#include "CQuilletReceiver.h"

#include <algorithm>
#include <QLocalServer>
#include <QLocalSocket>

#include "kvbase/CErrorService.h"
#include "platform/LocalService.h"
#include "quillet/QuilletHandOff.h"

struct CQuilletReceiver::SConnection {
  QLocalSocket* Socket = nullptr;
  QByteArray Incoming;
};

CQuilletReceiver::CQuilletReceiver(Handler pHandler, QObject* pParent)
    : QObject(pParent), mHandler(std::move(pHandler)), mServer(new LocalService::COwnAccountServer(this)) {
  connect(mServer, &QLocalServer::newConnection, this, &CQuilletReceiver::OnNewConnection);
}

CQuilletReceiver::~CQuilletReceiver() {
  // Cuts each socket's links to this object, so no signal reaches a receiver that is being
  // destroyed.
  for (auto& connection : mConnections) {
    connection->Socket->disconnect(this);
  }
}

bool CQuilletReceiver::Listen(const QString& pName, bool& pOtherRunning) {
  return LocalService::Listen(*mServer, pName, pOtherRunning);
}

void CQuilletReceiver::OnNewConnection() {
  // Only this user's programs hand curves over.
  while (QLocalSocket* socket = mServer->nextPendingConnection()) {
    auto connection = std::make_unique<SConnection>();
    connection->Socket = socket;
    SConnection* raw = connection.get();
    mConnections.push_back(std::move(connection));
    connect(socket, &QLocalSocket::readyRead, this, [this, raw]() { OnReadyRead(raw); });
    connect(socket, &QLocalSocket::disconnected, this, [this, raw]() { Drop(raw); });
  }
}

void CQuilletReceiver::Drop(SConnection* pConnection) {
  auto it = std::find_if(mConnections.begin(), mConnections.end(),
                         [pConnection](const auto& pHave) { return pHave.get() == pConnection; });
  // A connection that was dropped already is not found and is left alone. This happens when abort
  // emits disconnected and OnReadyRead then calls Drop again.
  if (it == mConnections.end()) {
    return;
  }
  (*it)->Socket->disconnect(this);
  (*it)->Socket->deleteLater();
  mConnections.erase(it);
}

void CQuilletReceiver::OnReadyRead(SConnection* pConnection) {
  pConnection->Incoming += pConnection->Socket->readAll();
  QByteArray answer;
  bool close = false;
  Take(pConnection->Incoming, answer, close);
  if (!answer.isEmpty()) {
    pConnection->Socket->write(answer);
    pConnection->Socket->flush();
  }
  if (close) {
    pConnection->Socket->abort();  // emits disconnected, which drops it
    Drop(pConnection);
  }
}

void CQuilletReceiver::Take(QByteArray& pIncoming, QByteArray& pAnswer, bool& pClose) {
  pClose = false;
  QByteArray frame;
  bool bad = false;
  // Takes every complete frame; a partial frame stays in pIncoming for the next read. Answers to
  // several frames are concatenated into pAnswer and written together.
  while (LocalService::TakeFrame(pIncoming, frame, bad, QuilletHandOff::kMaxBytes)) {
    if (frame.isEmpty()) {
      Q_EMIT ShowRequested();
      continue;
    }
    pAnswer += LocalService::Frame(mHandler(frame).toUtf8());
    Q_EMIT Handled();
  }
  if (bad) {
    pIncoming.clear();
    pClose = true;
    Q_EMIT ConnectionRefused(CErrorService::ErrorText(QuilletError::TooLarge()));
  }
}
