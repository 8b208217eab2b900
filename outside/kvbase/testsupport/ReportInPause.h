#pragma once
// A start-up report that comes while the program that started a server is
// in its pause, the events running: the listener then accepts the report's
// connection and sees it close before the wait looks at it again. On the
// virtual clock a pause runs the events for an instant only, so the test
// brings the two together: the first pause of the start (a timer of the
// test clock) lets the report come and runs the events until the listener
// has accepted the connection and seen it close. The report is made by the
// program started, held at its start until then (the wait's first look
// waits in real time, and would take a quick report itself), or by a
// function the test gives.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "TestClock.h"

class CReportInPause {
 public:
  // Makes a report to the ready socket at pReadyPath; false when it could not.
  using Reporter = std::function<bool(const QString& pReadyPath)>;

  // The report of pProgram itself: start Program() in its place, which
  // runs pProgram with the same arguments once the pause has come.
  explicit CReportInPause(const QString& pProgram) : CReportInPause(QString(), Reporter()) {
    const QString gate = mDir.filePath(QStringLiteral("gate"));
    if (::mkfifo(QFile::encodeName(gate).constData(), 0600) != 0) return;
    // Held open for writing, so that the program's read waits for the line
    // and not for a writer.
    mGate = ::open(QFile::encodeName(gate).constData(), O_RDWR | O_CLOEXEC);
    QFile script(Program());
    if (!script.open(QIODevice::WriteOnly)) return;
    script.write("#!/bin/sh\nread go < '" + QFile::encodeName(gate) + "'\nexec '" +
                 QFile::encodeName(QFileInfo(pProgram).absoluteFilePath()) + "' \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The report pReport makes to the ready socket beside pName, the name
  // of the service started; the program started makes none.
  CReportInPause(const QString& pName, Reporter pReport)
      : mFolder(pName.isEmpty() ? QString() : QFileInfo(pName).absolutePath()), mReport(std::move(pReport)),
        mListenersBefore(Listeners()) {
    mTimer = TestClock().Schedule(0, [this] { OnPause(); });
  }
  ~CReportInPause() {
    if (mTimer != 0) TestClock().Cancel(mTimer);
    if (mGate >= 0) ::close(mGate);
  }
  CReportInPause(const CReportInPause&) = delete;
  CReportInPause& operator=(const CReportInPause&) = delete;

  // The program to start in the place of the one held (a shell script).
  QString Program() const { return mDir.filePath(QStringLiteral("held-program")); }
  // A report reached the listener in the pause, and the pause went on
  // until the listener had accepted it and its connection had closed.
  bool CameInPause() const { return mCame; }

 private:
  static constexpr int kBoundMs = 10000;
  // A socket of this process, by its descriptor and the kernel's number
  // for it (a descriptor's number is used again once it is closed).
  struct SSocket {
    int Fd = -1;
    ino_t Inode = 0;
    QByteArray Address;
    bool operator==(const SSocket& pOther) const { return Fd == pOther.Fd && Inode == pOther.Inode; }
  };

  // This process's local sockets that listen, or that were accepted.
  static std::vector<SSocket> Sockets(bool pListening) {
    std::vector<SSocket> found;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return found;
    while (const dirent* entry = ::readdir(folder)) {
      SSocket socket{std::atoi(entry->d_name), 0, QByteArray()};
      struct stat status {};
      sockaddr_un address{};
      socklen_t size = sizeof address;
      int listening = 0;
      socklen_t listeningSize = sizeof listening;
      if (entry->d_name[0] == '.' || ::fstat(socket.Fd, &status) != 0 || !S_ISSOCK(status.st_mode) ||
          ::getsockname(socket.Fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sun_family != AF_UNIX ||
          ::getsockopt(socket.Fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &listeningSize) != 0 ||
          (listening != 0) != pListening)
        continue;
      socket.Inode = status.st_ino;
      // Where it was bound: a listener that keeps others out binds in a
      // folder of its own and moves the file to its name afterwards.
      socket.Address = QByteArray(address.sun_path, static_cast<qsizetype>(::strnlen(address.sun_path, sizeof address.sun_path)));
      if (!socket.Address.isEmpty()) found.push_back(socket);
    }
    ::closedir(folder);
    return found;
  }
  static std::vector<SSocket> Listeners() { return Sockets(true); }
  static bool Waiting(int pListener) {
    pollfd look{pListener, POLLIN, 0};
    return ::poll(&look, 1, 0) == 1;
  }
  // The start-up wait's listener: the one that came since this object did.
  bool ReadyListener(SSocket& pListener) const {
    std::vector<SSocket> added;
    for (const SSocket& socket : Listeners())
      if (std::find(mListenersBefore.begin(), mListenersBefore.end(), socket) == mListenersBefore.end()) added.push_back(socket);
    if (added.size() != 1) return false;
    pListener = added.front();
    return true;
  }
  // The one-off socket file of the start-up wait beside the service's name.
  QString ReadyPath() const {
    const QString prefix = QStringLiteral(".r%1.").arg(QCoreApplication::applicationPid());
    const QStringList found = QDir(mFolder).entryList({prefix + QLatin1Char('*')}, QDir::System | QDir::Hidden);
    return found.size() == 1 ? QDir(mFolder).filePath(found.front()) : QString();
  }

  void OnPause() {
    mTimer = 0;
    SSocket listener;
    if (!ReadyListener(listener)) {
      // A pause before the start: the next one is tried.
      mTimer = TestClock().Schedule(1, [this] { OnPause(); });
      return;
    }
    if (mReport && !mReport(ReadyPath())) return;
    if (mGate >= 0) (void)!::write(mGate, "go\n", 3);
    // The report has come once its connection waits at the listener.
    pollfd arrived{listener.Fd, POLLIN, 0};
    if (::poll(&arrived, 1, kBoundMs) != 1) return;
    QElapsedTimer ran;
    ran.start();
    while (ran.elapsed() < kBoundMs) {
      QCoreApplication::processEvents();
      std::vector<pollfd> watched{{listener.Fd, POLLIN, 0}};
      for (const SSocket& socket : Sockets(false))
        if (socket.Address == listener.Address) watched.push_back({socket.Fd, POLLIN | POLLRDHUP, 0});
      if (watched.size() == 1 && !Waiting(listener.Fd)) {
        mCame = true;
        return;
      }
      ::poll(watched.data(), watched.size(), 10);
    }
  }

  QTemporaryDir mDir;
  QString mFolder;
  Reporter mReport;
  std::vector<SSocket> mListenersBefore;
  int mGate = -1;
  int64_t mTimer = 0;
  bool mCame = false;
};
