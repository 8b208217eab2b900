#pragma once
// A process of another account at a local socket: a child of the test that
// drops to the account "nobody" and listens at a name in place of a
// service, or connects to a service as a client. Only root can change its
// account (tests skip otherwise). The child uses plain system calls only:
// after a fork, the parent's Qt is not to be touched.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class COtherAccount {
 public:
  static constexpr uid_t kUid = 65534;
  static bool Possible() { return ::geteuid() == 0; }

  // The folder every account may write, as the system's temporary one.
  COtherAccount() : mFolder(QDir::tempPath() + QStringLiteral("/tavrix-shared-XXXXXX")) {
    ::chmod(QFile::encodeName(mFolder.path()).constData(), 01777);
  }
  ~COtherAccount() { EndListener(); }
  COtherAccount(const COtherAccount&) = delete;
  COtherAccount& operator=(const COtherAccount&) = delete;

  QString Path(const QString& pName) const { return mFolder.path() + QLatin1Char('/') + pName; }

  // Starts a child of the other account that listens at pPath and takes
  // whatever its clients send; false when it does not listen.
  bool Listen(const QString& pPath) {
    sockaddr_un address{};
    if (!Address(pPath, address)) return false;
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(mStop) != 0 || ::pipe(mResult) != 0) return false;
    mChild = ::fork();
    if (mChild == 0) {
      ::close(ready[0]);
      ::close(mStop[1]);
      ::close(mResult[0]);
      ServeAsOther(address, ready[1], mStop[0], mResult[1]);
    }
    ::close(ready[1]);
    ::close(mStop[0]);
    ::close(mResult[1]);
    char answer = 0;
    const bool listening = ::read(ready[0], &answer, 1) == 1 && answer == 'L';
    ::close(ready[0]);
    return listening;
  }

  // Ends the listener and answers how many bytes all its clients sent it
  // (-1 when there was none or it failed). Its socket file goes with it.
  qint64 EndListener() {
    if (mChild <= 0) return -1;
    ::close(mStop[1]);
    qint64 received = -1;
    if (::read(mResult[0], &received, sizeof received) != sizeof received) received = -1;
    ::close(mResult[0]);
    ::waitpid(mChild, nullptr, 0);
    mChild = 0;
    return received;
  }

  // Connects to pPath as the other account, sends pBytes and closes at
  // once, without waiting for the server, as a start-up report does (with
  // no bytes); true when the connection was made and the bytes sent.
  static bool SendAndClose(const QString& pPath, const QByteArray& pBytes = QByteArray()) {
    sockaddr_un address{};
    if (!Address(pPath, address)) return false;
    const pid_t child = ::fork();
    if (child == 0) {
      ::alarm(kBoundSeconds);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      const bool sent = BecomeOther() && fd >= 0 &&
                        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                        ::send(fd, pBytes.constData(), static_cast<size_t>(pBytes.size()), MSG_NOSIGNAL) == pBytes.size();
      ::_exit(sent ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Connects to pPath as the other account, sends pBytes and answers the
  // bytes that come back before the server closes the connection (reading
  // ends at the first that come); -1 when it cannot connect.
  static qint64 Exchange(const QString& pPath, const QByteArray& pBytes) {
    sockaddr_un address{};
    int result[2];
    if (!Address(pPath, address) || ::pipe(result) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(result[0]);
      ::alarm(kBoundSeconds);
      qint64 answered = -1;
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (BecomeOther() && fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // A server that closes the connection first makes the send fail,
        // which is no answer either.
        (void)::send(fd, pBytes.constData(), static_cast<size_t>(pBytes.size()), MSG_NOSIGNAL);
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        answered = got < 0 ? 0 : got;
      }
      (void)!::write(result[1], &answered, sizeof answered);
      ::_exit(0);
    }
    ::close(result[1]);
    qint64 answered = -1;
    if (::read(result[0], &answered, sizeof answered) != sizeof answered) answered = -1;
    ::close(result[0]);
    ::waitpid(child, nullptr, 0);
    return answered;
  }

 private:
  // A child that hangs is ended by the system after this long.
  static constexpr unsigned kBoundSeconds = 30;

  static bool Address(const QString& pPath, sockaddr_un& pAddress) {
    const QByteArray path = QFile::encodeName(pPath);
    if (path.size() >= static_cast<qsizetype>(sizeof pAddress.sun_path)) return false;
    pAddress.sun_family = AF_UNIX;
    std::memcpy(pAddress.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
  }

  static bool BecomeOther() {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kUid, kUid, kUid) == 0 && ::setresuid(kUid, kUid, kUid) == 0;
  }

  // The listener's life: it says 'L' once it listens, takes connections
  // and their bytes until the stop pipe closes, then takes what is still
  // waiting and reports the count.
  [[noreturn]] static void ServeAsOther(const sockaddr_un& pAddress, int pReady, int pStop, int pResult) {
    ::alarm(kBoundSeconds);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const bool listening = BecomeOther() && listener >= 0 &&
                           ::bind(listener, reinterpret_cast<const sockaddr*>(&pAddress), sizeof pAddress) == 0 &&
                           ::listen(listener, 16) == 0;
    (void)!::write(pReady, listening ? "L" : "F", 1);
    if (!listening) ::_exit(1);
    constexpr int kMaxClients = 32;
    pollfd watched[2 + kMaxClients];
    int count = 2;
    watched[0] = {pStop, POLLIN, 0};
    watched[1] = {listener, POLLIN, 0};
    qint64 received = 0;
    // Takes the connections waiting and what has come on each, and lets go
    // of each that has ended.
    const auto take = [&]() {
      for (int fd; count < 2 + kMaxClients && (fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;)
        watched[count++] = {fd, POLLIN, 0};
      char buffer[4096];
      for (int i = 2; i < count; ++i) {
        if (watched[i].fd < 0) continue;
        ssize_t got = 0;
        while ((got = ::read(watched[i].fd, buffer, sizeof buffer)) > 0) received += got;
        if (got == 0) {
          ::close(watched[i].fd);
          watched[i].fd = -1;
        }
      }
    };
    while (::poll(watched, static_cast<nfds_t>(count), -1) >= 0 && watched[0].revents == 0) take();
    take();
    ::unlink(pAddress.sun_path);
    (void)!::write(pResult, &received, sizeof received);
    ::_exit(0);
  }

  QTemporaryDir mFolder;
  pid_t mChild = 0;
  int mStop[2] = {-1, -1};
  int mResult[2] = {-1, -1};
};
