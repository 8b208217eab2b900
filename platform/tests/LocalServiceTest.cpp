#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include "kvbase/AppClock.h"
#include "kvbase/testsupport/ReportInPause.h"
#include "platform/LocalService.h"
#include "platform/RuntimeFolder.h"
#include "platform/testsupport/OtherAccount.h"

namespace {
// Counts the pauses a wait asks for and never gives up.
struct CountingPause {
  int Calls = 0;
  LocalService::Pause Fn() {
    return [this](int) {
      ++Calls;
      return Calls < 100;
    };
  }
};
}  // namespace

TEST(LocalService, TheSocketLivesInTheUsersRuntimeFolderUnlessAPathIsGiven) {
  qputenv("TAVRIX_TEST_SERVICE_NAME", "/somewhere/else/sock");
  EXPECT_EQ(LocalService::SocketName("TAVRIX_TEST_SERVICE_NAME", QStringLiteral("calc")), QStringLiteral("/somewhere/else/sock"));
  qputenv("TAVRIX_TEST_SERVICE_NAME", "mine");
  const QString plain = LocalService::SocketName("TAVRIX_TEST_SERVICE_NAME", QStringLiteral("calc"));
  EXPECT_TRUE(plain.endsWith(QStringLiteral("/mine"))) << plain.toStdString();
  qunsetenv("TAVRIX_TEST_SERVICE_NAME");
  EXPECT_EQ(LocalService::SocketName("TAVRIX_TEST_SERVICE_NAME", QStringLiteral("calc")),
            CRuntimeFolder::Path() + QStringLiteral("/tavrix-calc"));
}

// A socket's path holds 106 bytes, and the start-up report's socket sits
// beside the service's: both must fit, or the name is refused with its
// own message before anything is started.
TEST(LocalService, SocketPathsThatDoNotFitAreRefusedWithTheirLength) {
  struct Case {
    const char* Name;
    int FolderBytes;
    int FileBytes;
    bool Fits;
  };
  const Case cases[] = {
      {"deep folder, the service's own name", 90, 15, true},
      {"name exactly at the limit", 80, 25, true},
      {"name one byte over", 80, 26, false},
      {"short name, but no room for the report beside it", 93, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString name = QStringLiteral("/") + QString(c.FolderBytes - 1, QLatin1Char('d')) + QStringLiteral("/") +
                         QString(c.FileBytes, QLatin1Char('f'));
    QString detail;
    const LocalService::NameProblem problem = LocalService::CheckName(name, detail);
    if (c.Fits) {
      EXPECT_EQ(problem, LocalService::NameProblem::None);
      EXPECT_EQ(detail, QString());
    } else {
      EXPECT_EQ(problem, LocalService::NameProblem::TooLong);
      EXPECT_TRUE(detail.startsWith(QLatin1Char('"') + name + QStringLiteral("\" needs "))) << detail.toStdString();
      EXPECT_TRUE(detail.contains(QStringLiteral("where a local socket holds 106"))) << detail.toStdString();
      qint64 pid = 1;
      CountingPause pause;
      EXPECT_FALSE(LocalService::StartAndAwaitReady(QCoreApplication::applicationFilePath(), name, {}, pause.Fn(), pid));
      EXPECT_EQ(pid, 0) << "nothing is started under a name that cannot be used";
    }
  }
}

// The longest name the check lets through is one a server listens under
// and a client reaches: no name passes the check only to fail at the
// listen with a bare "Cannot create object".
TEST(LocalService, AServerListensUnderTheLongestNameTheCheckPasses) {
  QTemporaryDir root;
  ASSERT_LT(root.path().size(), 60);
  const QString folder = root.path() + QLatin1Char('/') + QString(59 - root.path().size(), QLatin1Char('d'));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString longest = folder + QLatin1Char('/') + QString(LocalService::kMaxPathBytes - 61, QLatin1Char('s'));
  ASSERT_EQ(QFile::encodeName(longest).size(), LocalService::kMaxPathBytes);
  QString detail;
  ASSERT_EQ(LocalService::CheckName(longest, detail), LocalService::NameProblem::None) << detail.toStdString();
  LocalService::COwnAccountServer server;
  bool other = true;
  ASSERT_TRUE(LocalService::Listen(server, longest, other)) << server.errorString().toStdString();
  QLocalSocket client;
  client.connectToServer(longest);
  EXPECT_TRUE(client.waitForConnected(1000));
  client.abort();
  EXPECT_EQ(LocalService::CheckName(longest + QLatin1Char('s'), detail), LocalService::NameProblem::TooLong);
}

TEST(LocalService, FramesComeOffWholeAndImpossibleCountsAreBad) {
  QByteArray wire = LocalService::Frame("abc") + LocalService::Frame(QByteArray());
  QByteArray pending;
  std::vector<QByteArray> frames;
  for (char c : wire) {
    pending += c;
    QByteArray frame;
    bool bad = true;
    while (LocalService::TakeFrame(pending, frame, bad, 16)) frames.push_back(frame);
    EXPECT_FALSE(bad);
  }
  EXPECT_EQ(frames, (std::vector<QByteArray>{"abc", ""}));
  EXPECT_TRUE(pending.isEmpty());

  for (const QByteArray& header : {QByteArray("\x00\x00\x00\x11", 4), QByteArray("\xff\xff\xff\xff", 4)}) {
    QByteArray data = header + "x";
    QByteArray frame;
    bool bad = false;
    EXPECT_FALSE(LocalService::TakeFrame(data, frame, bad, 16));
    EXPECT_TRUE(bad);
  }
}

// A listen with access options replaces the socket file of a live server,
// so the lock beside it is what keeps the second server out.
TEST(LocalService, OneServerHoldsANameUntilItEnds) {
  QTemporaryDir folder;
  const QString name = folder.filePath(QStringLiteral("svc"));
  auto first = std::make_unique<LocalService::COwnAccountServer>();
  bool other = true;
  ASSERT_TRUE(LocalService::Listen(*first, name, other));
  EXPECT_FALSE(other);

  LocalService::COwnAccountServer second;
  EXPECT_FALSE(LocalService::Listen(second, name, other));
  EXPECT_TRUE(other);
  EXPECT_FALSE(second.isListening());
  QLocalSocket client;
  client.connectToServer(name);
  ASSERT_TRUE(client.waitForConnected(1000));
  EXPECT_TRUE(first->waitForNewConnection(1000)) << "the first server must still own the name";
  client.abort();

  // Gone, it leaves its name to the next one, even over a left-behind file.
  first.reset();
  QFile stale(name);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  LocalService::COwnAccountServer third;
  EXPECT_TRUE(LocalService::Listen(third, name, other));
  EXPECT_FALSE(other);
}

TEST(LocalService, NobodyListeningOrNoProgramFailsWithoutWaiting) {
  QTemporaryDir folder;
  CountingPause pause;
  QLocalSocket socket;
  EXPECT_FALSE(LocalService::Connect(socket, folder.filePath(QStringLiteral("none")), pause.Fn()));
  qint64 pid = 1;
  EXPECT_FALSE(LocalService::StartAndAwaitReady(folder.filePath(QStringLiteral("no-program")),
                                                folder.filePath(QStringLiteral("svc")), {}, pause.Fn(), pid));
  EXPECT_EQ(pid, 0);
  EXPECT_EQ(pause.Calls, 0);
}

// A peer that connects and closes at once, as a program reports that it
// listens and as a quick client hands something over, is judged by the
// account that made it, whenever the listener gets to it: the start-up
// wait, whose pause accepts the report and sees it close before the wait
// looks again, and a service, which takes each connection as it comes.
// One of another account (in a folder every account may write, the socket
// open to all) is taken by neither.
TEST(LocalService, APeerThatClosesAtOnceIsJudgedByTheAccountThatMadeIt) {
  for (const bool otherAccount : {false, true}) {
    SCOPED_TRACE(otherAccount ? "another account" : "this account");
    if (otherAccount && !COtherAccount::Possible()) continue;
    COtherAccount shared;
    const auto sendAndClose = [otherAccount](const QString& pPath, const QByteArray& pBytes) {
      if (otherAccount)
        return ::chmod(QFile::encodeName(pPath).constData(), 0777) == 0 && COtherAccount::SendAndClose(pPath, pBytes);
      QLocalSocket socket;
      socket.connectToServer(pPath);
      if (!socket.waitForConnected(1000)) return false;
      socket.write(pBytes);
      const bool sent = pBytes.isEmpty() || socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return sent;
    };
    {
      SCOPED_TRACE("the start-up wait");
      const QString name = shared.Path(QStringLiteral("started"));
      CReportInPause report(name, [&sendAndClose](const QString& pReady) { return sendAndClose(pReady, QByteArray()); });
      qint64 pid = 0;
      EXPECT_EQ(LocalService::StartAndAwaitReady(QStringLiteral("/bin/true"), name, {}, AppClockPause(500), pid),
                !otherAccount);
      EXPECT_GT(pid, 0);
      EXPECT_TRUE(report.CameInPause());
    }
    {
      SCOPED_TRACE("a service");
      const QString name = shared.Path(QStringLiteral("service"));
      LocalService::COwnAccountServer server;
      bool running = true;
      ASSERT_TRUE(LocalService::Listen(server, name, running));
      int taken = 0;
      QByteArray received;
      QObject::connect(&server, &QLocalServer::newConnection, &server, [&]() {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
          ++taken;
          QObject::connect(socket, &QLocalSocket::readyRead, socket, [&received, socket]() { received += socket->readAll(); });
        }
      });
      ASSERT_TRUE(sendAndClose(name, "hand-off"));
      // Until the connection is accepted and what it brought is read.
      const pollfd listener{static_cast<int>(server.socketDescriptor()), POLLIN, 0};
      for (int turn = 0; turn < 1000; ++turn) {
        QCoreApplication::processEvents();
        pollfd waiting = listener;
        if (::poll(&waiting, 1, 0) == 0 && (otherAccount || received.size() == 8)) break;
      }
      EXPECT_EQ(taken, otherAccount ? 0 : 1);
      EXPECT_EQ(received, otherAccount ? QByteArray() : QByteArray("hand-off"));
    }
  }
}
