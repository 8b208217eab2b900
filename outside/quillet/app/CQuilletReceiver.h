#pragma once
#include <functional>
#include <memory>
#include <vector>
#include <QObject>
#include <QString>

class QLocalSocket;
namespace LocalService {
class COwnAccountServer;
}

// The calculator program's end of the link: takes frames from every
// connection of this user's programs. A frame with bytes is one hand-off,
// answered with an empty frame when it was taken or with the reason it was
// refused; an empty frame asks the program to show itself (a second start
// of the program sends it). A frame whose count is negative or larger than
// a hand-off may be ends its connection before anything is kept of it.
class CQuilletReceiver : public QObject {
  Q_OBJECT
 public:
  // Takes one hand-off; "" when taken, else why it was refused.
  using Handler = std::function<QString(const QByteArray& pBytes)>;

  explicit CQuilletReceiver(Handler pHandler, QObject* pParent = nullptr);
  ~CQuilletReceiver() override;

  // Listens under pName for this user only; false with pOtherRunning set
  // when another instance serves that name already.
  bool Listen(const QString& pName, bool& pOtherRunning);
  // Feeds bytes as if they had come on a connection; what the connection
  // is answered goes to pAnswer. For tests of the frame handling.
  void Take(QByteArray& pIncoming, QByteArray& pAnswer, bool& pClose);

 Q_SIGNALS:
  void ShowRequested();
  // A hand-off was answered (taken or refused).
  void Handled();
  // A connection was ended because its data could not be a hand-off.
  void ConnectionRefused(const QString& pWhy);

 private:
  struct SConnection;
  void OnNewConnection();
  void OnReadyRead(SConnection* pConnection);
  void Drop(SConnection* pConnection);

  Handler mHandler;
  LocalService::COwnAccountServer* mServer = nullptr;
  std::vector<std::unique_ptr<SConnection>> mConnections;
};
