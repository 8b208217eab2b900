#pragma once
#include <memory>
#include <vector>
#include <QObject>
#include <QString>

#include "CLumInstrument.h"
#include "LumProtocol.h"
#include "LumServerExport.h"

class QLocalSocket;
namespace LocalService {
class COwnAccountServer;
}
class CAppTimer;
class CLumServerObject;

// Serves one simulated instrument over a local socket: every connection
// is one instrument object. Runs on the program's event loop; a direct
// command answers its client when its action is done, so one client's long
// move never holds up another client.
class LUMSERVER_EXPORT CLumSocketServer : public QObject {
  Q_OBJECT
 public:
  explicit CLumSocketServer(std::shared_ptr<CLumInstrument> pInstrument, QObject* pParent = nullptr);
  ~CLumSocketServer() override;

  // Listens under pName, only for this user. When another server already
  // answers under that name, returns false and sets pOtherRunning.
  bool Listen(const QString& pName, bool& pOtherRunning);
  // After the last client has gone, the server waits pMs for a new one
  // before it reports Idle.
  void SetGracePeriod(int64_t pMs) { mGraceMs = pMs; }
  int Connections() const { return static_cast<int>(mConnections.size()); }

  // Carries out one decoded request on pObject and fills pReply, a failure
  // of the call as its error. A direct command that takes time comes back
  // as its action instead; its client is answered once the action is done.
  static LumActionPtr Answer(CLumServerObject& pObject, const LumProtocol::SRequest& pRequest,
                             LumProtocol::SReply& pReply);

 Q_SIGNALS:
  // No client for the whole grace period: time to end the program.
  void Idle();

 private:
  struct SConnection;
  void OnNewConnection();
  void OnReadyRead(SConnection* pConnection);
  void OnDisconnected(SConnection* pConnection);
  void Handle(SConnection& pConnection, const QByteArray& pFrame);
  void CheckPending();
  void ArmPendingTimer();
  void WaitForFirstClient();

  std::shared_ptr<CLumInstrument> mInstrument;
  LocalService::COwnAccountServer* mServer = nullptr;
  std::vector<std::unique_ptr<SConnection>> mConnections;
  CAppTimer* mPendingTimer = nullptr;
  CAppTimer* mGraceTimer = nullptr;
  int64_t mGraceMs = 10000;
};
