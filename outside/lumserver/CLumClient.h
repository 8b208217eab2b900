#pragma once
#include <memory>
#include <QByteArray>
#include <QString>

#include "IInstrumentServer.h"

namespace LumProtocol {
struct SRequest;
struct SReply;
}  // namespace LumProtocol

// An instrument object of the lumserver program. Creating one connects to
// the server of this user, starting the program first when none runs, and
// hands the server the simulation knobs this program's environment sets.
//
// Every call waits for its reply on the application clock with the
// program's events running, as a call on an in-process instrument does: a
// window repaints during a long direct command, and an emergency stop (or
// any other call) made from an event meanwhile goes out at once. A server
// that is gone or stops answering fails the call with
// PlatformError::ServerUnavailable, and every later call of this object
// fails the same way until the program asks to connect anew
// (ConnectAnew): the next call then reaches the server as the object's
// creation did, starting one when none answers, unless a call since the
// ask has reached a server already: then it reaches only that one. A call
// or creation that comes while a start of the server waits for its report
// (from an event that wait runs) starts none beside it and fails with
// ServerUnavailable.
class LUMSERVER_EXPORT CLumClient : public IInstrumentServer {
 public:
  // Raises KvError: CannotCreateObject when no server can be reached (its
  // context names the server program, and the system's reason why it
  // cannot be started or that it did not report its start; every later
  // object gets the same answer at once, starting none, until the program
  // asks to connect anew), KvLocalService::ServerOfAnotherAccount when the server at the
  // socket's name runs under another account (nothing is sent to it, and
  // none is started in its place), the
  // message "LumSimSetting" (with the knob as its context) when the
  // server refuses a knob of this program's environment.
  CLumClient();
  ~CLumClient() override;

  void GetMessageTable(QByteArray& pBuffer) override;
  QString BusyText() override;
  QString EndOfDataText() override;
  bool InSimulation() override;
  void Initialize(const QByteArray& pConfig) override;
  void Reset() override;
  void GetSetupDesc(QByteArray& pBuffer) override;
  void GetCurrentSetup(QByteArray& pBuffer) override;
  void GetInstInfo(QByteArray& pBuffer) override;
  void SetCalibration(const QByteArray& pCurve) override;
  bool Locked() override;
  void GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp) override;
  QString SetLock(bool pLock) override;
  void EmergencyStop() override;
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override;
  QString StartCommand(const QString& pCmd) override;
  QString PollCommand(QString& pAnsw) override;

  // The program this process starts when no server runs:
  // TAVRIX_LUMSERVER, or "lumserver" beside the running program.
  static QString ServerProgram();
  // Process id of the server this process started last, 0 when none.
  static qint64 StartedServerPid();
  // Lets every object of this process whose connection is lost (or whose
  // reaching failed) connect anew on its next call, by the rule of its
  // creation; that call fails as the creation does when no server can be
  // reached. A connection lost after its object's first call since is not
  // made again until the next ConnectAnew. The first server that a call
  // reaches after it is the one server of this ask: an object that finds
  // its connection lost later connects to that server again while it runs,
  // and once it has ended fails with ServerUnavailable, starting none and
  // reaching none that another program started in its place. An ask after
  // a failed start tries the start again.
  static void ConnectAnew();

 private:
  struct SLink;
  enum class EReach { Create, Reconnect };
  static bool Gone(const SLink& pLink);
  // pLink serves the current round, which reaches its server when it has
  // reached none yet.
  static void Served(SLink& pLink);
  LumProtocol::SReply Call(const LumProtocol::SRequest& pRequest);
  LumProtocol::SReply Exchange(const LumProtocol::SRequest& pRequest);
  void Reach(EReach pWhy);
  bool Connect();
  bool StartServer();
  static QString StartFailure();
  void ApplyEnvironment();

  // Kept by every call that waits, so that an object destroyed by an
  // event during the wait leaves the call a socket to finish with.
  std::shared_ptr<SLink> mLink;
};
