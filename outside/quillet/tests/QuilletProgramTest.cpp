#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include "kvbase/CErrorService.h"
#include "kvbase/KvLocalService.h"
#include "quillet/CQuilletCalc.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/ReportInPause.h"
#include "kvbase/testsupport/SilentProgram.h"
#include "platform/LocalService.h"
#include "platform/testsupport/EndSignals.h"
#include "platform/testsupport/OtherAccount.h"
#include "quillet/QuilletHandOff.h"
#include "QuilletTestData.h"
#include "quillet/testsupport/QuilletTestSupport.h"
#include "kvbase/testsupport/TestClock.h"

using namespace QuilletTestData;

// Every test has a socket name of its own; a program still alive after
// the test is ended by its id.
class QuilletProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    static int sRun = 0;
    ASSERT_TRUE(mDir.isValid());
    qputenv("TAVRIX_QUILLET_NAME", QByteArray("tavrix-quillettest-") +
                                       QByteArray::number(QCoreApplication::applicationPid()) + "-" +
                                       QByteArray::number(++sRun));
    qputenv("TAVRIX_QUILLET", QUILLET_PROGRAM);
    qputenv("TAVRIX_QUILLET_DUMP", DumpPath().toUtf8());
  }
  void TearDown() override {
    const qint64 pid = CQuilletCalc::StartedPid();
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    LocalService::RemoveServer(CQuilletCalc::SocketName());
    CQuilletCalc::SetStartTimeoutMs(0);
    for (const char* name : {"TAVRIX_QUILLET_NAME", "TAVRIX_QUILLET", "TAVRIX_QUILLET_DUMP", "TAVRIX_QUILLET_EXIT_AFTER"})
      qunsetenv(name);
  }
  QString DumpPath() const { return mDir.filePath(QStringLiteral("dump.txt")); }
  static void Send(const QByteArray& pBytes) {
    CDataBuffer buffer;
    buffer.SetBytes(pBytes);
    CCalculatorLinkFactory::Create()->Send(buffer);
  }

  QTemporaryDir mDir;
};


TEST_F(QuilletProgram, SendStartsTheProgramOnceAndItShowsWhatArrived) {
  qputenv("TAVRIX_QUILLET_EXIT_AFTER", "3");
  Send(OneCurve(QStringLiteral("Raman"), 5));
  const qint64 pid = CQuilletCalc::StartedPid();
  ASSERT_GT(pid, 0);
  // Sees the program end: its connections close when it exits.
  QLocalSocket watcher;
  watcher.connectToServer(CQuilletCalc::SocketName());
  ASSERT_TRUE(watcher.waitForConnected(5000));

  // A second start hands over to the running program and ends.
  QProcess second;
  second.start(QStringLiteral(QUILLET_PROGRAM), {QStringLiteral("--name"), CQuilletCalc::SocketName()});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 0);

  // The running program refuses damaged data and still takes the next.
  QByteArray damaged = OneCurve();
  damaged.chop(1);
  EXPECT_EQ(ErrorOf([&]() { Send(damaged); }), QuilletError::Refused());
  Send(OneCurve(QStringLiteral("Scatter 2"), 7));
  EXPECT_EQ(CQuilletCalc::StartedPid(), pid) << "a running program must not be started again";

  ASSERT_TRUE(watcher.state() == QLocalSocket::UnconnectedState || watcher.waitForDisconnected(10000))
      << "the program did not end after three hand-offs";
  QFile dump(DumpPath());
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  EXPECT_EQ(dump.readAll(), QByteArray("Sealed Water Cell\tAnn Analyst\t2026-03-05 14:07:09\tRaman\t5\r\n"
                                       "Sealed Water Cell\tAnn Analyst\t2026-03-05 14:07:09\tScatter 2\t7\r\n"));
}

// Start brings the program up without data; asked again, the running
// one only shows its window, and a hand-off afterwards reaches it.
TEST_F(QuilletProgram, StartBringsUpTheProgramOnceWithoutData) {
  qputenv("TAVRIX_QUILLET_EXIT_AFTER", "1");
  const qint64 before = CQuilletCalc::StartedPid();
  CCalculatorLinkFactory::Create()->Start();
  const qint64 pid = CQuilletCalc::StartedPid();
  ASSERT_GT(pid, 0);
  ASSERT_NE(pid, before);
  QLocalSocket watcher;
  watcher.connectToServer(CQuilletCalc::SocketName());
  ASSERT_TRUE(watcher.waitForConnected(5000));

  CCalculatorLinkFactory::Create()->Start();
  EXPECT_EQ(CQuilletCalc::StartedPid(), pid) << "a running program must not be started again";
  EXPECT_FALSE(QFile::exists(DumpPath()));

  Send(OneCurve(QStringLiteral("Raman"), 3));
  EXPECT_EQ(CQuilletCalc::StartedPid(), pid) << "a start must not count as a hand-off";
  ASSERT_TRUE(watcher.state() == QLocalSocket::UnconnectedState || watcher.waitForDisconnected(10000))
      << "the program did not end after its one hand-off";
  QFile dump(DumpPath());
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  EXPECT_EQ(dump.readAll(), QByteArray("Sealed Water Cell\tAnn Analyst\t2026-03-05 14:07:09\tRaman\t3\r\n"));
}

// Another account's process listens at the program's name, in a folder
// every account may write: Send and Start refuse it, say why, hand it
// nothing and start no program in its place. Once it has gone, this
// account's program is started there and takes the curve, and it takes
// none from a process of another account, even one the socket's file lets
// in.
TEST_F(QuilletProgram, OnlyAProgramOfThisAccountIsSpokenTo) {
  if (!COtherAccount::Possible()) GTEST_SKIP() << "only root runs a process as another account";
  COtherAccount other;
  const QString name = other.Path(QStringLiteral("quillet"));
  qputenv("TAVRIX_QUILLET_NAME", QFile::encodeName(name));
  ASSERT_TRUE(other.Listen(name));
  const qint64 before = CQuilletCalc::StartedPid();
  EXPECT_EQ(ErrorOf([] { Send(OneCurve()); }), KvLocalService::ServerOfAnotherAccount());
  EXPECT_EQ(ErrorOf([] { CCalculatorLinkFactory::Create()->Start(); }), KvLocalService::ServerOfAnotherAccount());
  EXPECT_EQ(CErrorService::ErrorText(KvLocalService::ServerOfAnotherAccount()).toStdString(),
            QStringLiteral("Refused a server of another account (the server at \"%1\" belongs to another account, uid 65534; "
                           "name a socket in a folder only this account may write)")
                .arg(name)
                .toStdString());
  CErrorService::SetContext(QString());
  EXPECT_EQ(CQuilletCalc::StartedPid(), before) << "none started in its place";
  EXPECT_EQ(other.EndListener(), 0) << "nothing handed to it";

  Send(OneCurve(QStringLiteral("Raman"), 5));
  ASSERT_NE(CQuilletCalc::StartedPid(), before);
  ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0777), 0);
  EXPECT_EQ(COtherAccount::Exchange(name, LocalService::Frame(OneCurve(QStringLiteral("Scatter 2"), 7))), 0)
      << "a hand-off of another account is not answered";
  Send(OneCurve(QStringLiteral("Scatter 1"), 3));
  QFile dump(DumpPath());
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  EXPECT_EQ(dump.readAll(), QByteArray("Sealed Water Cell\tAnn Analyst\t2026-03-05 14:07:09\tRaman\t5\r\n"
                                       "Sealed Water Cell\tAnn Analyst\t2026-03-05 14:07:09\tScatter 1\t3\r\n"));
}

// The program reports that it listens by connecting and closing at once.
// When that report comes while a hand-off or a Start is in its pause, the
// connection is accepted there and seen to close before the wait looks
// again: it is taken all the same, and the program started serves. A
// report of another account in the place of the program's own is refused:
// the wait goes on to its end, and the program counts as not started.
TEST_F(QuilletProgram, AReportThatComesInThePauseIsTakenFromThisAccountOnly) {
  struct Case {
    const char* Name;
    bool Start;
    bool OtherAccount;
  };
  const Case cases[] = {
      {"a hand-off starts the program", false, false},
      {"Start starts the program", true, false},
      {"another account reports in the program's place", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.OtherAccount && !COtherAccount::Possible()) continue;
    COtherAccount shared;
    qputenv("TAVRIX_QUILLET_NAME", QFile::encodeName(shared.Path(QStringLiteral("quillet"))));
    std::unique_ptr<CReportInPause> report;
    if (c.OtherAccount) {
      report = std::make_unique<CReportInPause>(CQuilletCalc::SocketName(), [](const QString& pReady) {
        return ::chmod(QFile::encodeName(pReady).constData(), 0777) == 0 && COtherAccount::SendAndClose(pReady);
      });
      qputenv("TAVRIX_QUILLET", "/bin/true");
      CQuilletCalc::SetStartTimeoutMs(500);
    } else {
      report = std::make_unique<CReportInPause>(QStringLiteral(QUILLET_PROGRAM));
      qputenv("TAVRIX_QUILLET", QFile::encodeName(report->Program()));
    }
    const qint64 before = CQuilletCalc::StartedPid();
    const int64_t startedAt = TestClock().NowMs();
    const int32_t error = ErrorOf([&c] {
      if (c.Start) {
        CCalculatorLinkFactory::Create()->Start();
      } else {
        Send(OneCurve(QStringLiteral("Raman"), 5));
      }
    });
    EXPECT_EQ(error, c.OtherAccount ? QuilletError::NotAvailable() : 0);
    EXPECT_TRUE(report->CameInPause());
    // Refused, the report leaves the start to wait for another to its end.
    if (c.OtherAccount) EXPECT_GE(TestClock().NowMs() - startedAt, 500);
    const qint64 started = CQuilletCalc::StartedPid();
    EXPECT_NE(started, before);
    if (!c.OtherAccount) ::kill(static_cast<pid_t>(started), SIGKILL);
  }
  QFile dump(DumpPath());
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  EXPECT_EQ(dump.readAll(), QByteArray("Sealed Water Cell\tAnn Analyst\t2026-03-05 14:07:09\tRaman\t5\r\n"));
}

// A program that cannot be started fails Send and Start at once; one that
// never reports its start is waited for once, on the application clock,
// and ended with what it started. The message says why before the
// program's path, which a narrow status bar cuts, and names TAVRIX_QUILLET,
// which chose the program.
TEST_F(QuilletProgram, AProgramThatCannotBeStartedOrNeverReportsIsNamedWithTheReason) {
  struct Case {
    const char* Meaning;
    std::optional<EUnrunnable> Placed;  // none: the program that never reports
    int32_t (*Error)();
    const char* Why;  // the context before the program
  };
  const Case cases[] = {
      {"missing", EUnrunnable::Missing, &QuilletError::NotFound, "No such file or directory: "},
      {"not executable", EUnrunnable::NotExecutable, &QuilletError::NotAvailable, "Permission denied: "},
      {"a folder", EUnrunnable::Folder, &QuilletError::NotFound, "Is a directory: "},
      {"never reports its start", std::nullopt, &QuilletError::NotAvailable, "did not start: "},
  };
  const std::pair<const char*, std::function<void()>> routes[] = {
      {"Send", [] { Send(OneCurve()); }},
      {"Start", [] { CCalculatorLinkFactory::Create()->Start(); }},
  };
  for (const Case& c : cases) {
    for (const auto& [route, call] : routes) {
      SCOPED_TRACE(std::string(c.Meaning) + ", " + route);
      const CSilentProgram silent;
      ASSERT_TRUE(silent.Valid());
      QTemporaryDir dir;
      const QString program = c.Placed ? dir.filePath(QStringLiteral("Quillet")) : silent.Program();
      if (c.Placed) ASSERT_TRUE(PlaceUnrunnable(program, *c.Placed));
      qputenv("TAVRIX_QUILLET", QFile::encodeName(program));
      const int64_t before = TestClock().NowMs();
      EXPECT_EQ(ErrorOf(call), c.Error());
      EXPECT_EQ(CErrorService::Context().toStdString(),
                QString(QLatin1String(c.Why) + program + QStringLiteral("; named by TAVRIX_QUILLET")).toStdString());
      if (!c.Placed) {
        EXPECT_EQ(silent.Starts(), 1);
        EXPECT_EQ(silent.Running(), QList<qint64>()) << "the program and its child are ended";
      } else {
        EXPECT_EQ(TestClock().NowMs(), before) << "no wait";
      }
      CErrorService::SetContext(QString());
    }
  }
  EXPECT_EQ(CErrorService::Group(QuilletError::NotFound()), QStringLiteral("Quillet"));
  EXPECT_EQ(CErrorService::ErrorText(QuilletError::NotFound()), QStringLiteral("The calculator program was not found"));
  EXPECT_EQ(CErrorService::ErrorText(QuilletError::NotAvailable()),
            QStringLiteral("The calculator program cannot be reached"));
}

TEST(QuilletLink, BuffersTheLinkCannotCarryFailBeforeAnyConnection) {
  qputenv("TAVRIX_QUILLET", "/nonexistent/Quillet");
  CQuilletCalc calc;
  CDataBuffer empty;
  EXPECT_EQ(ErrorOf([&]() { calc.Send(empty); }), QuilletError::BadData());
  CDataBuffer huge;
  huge.WriteBytes(QByteArray(QuilletHandOff::kMaxBytes, 'x'));
  EXPECT_EQ(ErrorOf([&]() { calc.Send(huge); }), QuilletError::TooLarge());
  qunsetenv("TAVRIX_QUILLET");
}

TEST(QuilletLink, AnInstalledRecorderTakesThePlaceOfTheProgram) {
  {
    CRecordingCalculator recorder;
    CDataBuffer buffer;
    buffer.SetBytes(OneCurve());
    CCalculatorLinkFactory::Create()->Send(buffer);
    ASSERT_EQ(recorder.Sent().size(), 1u);
    EXPECT_EQ(QuilletHandOff::Read(recorder.Sent()[0]).at(0).CurveID, QStringLiteral("Raman"));
    CCalculatorLinkFactory::Create()->Start();
    EXPECT_EQ(recorder.Starts(), 1);
    recorder.FailWith(QuilletError::NotAvailable());
    EXPECT_EQ(ErrorOf([&]() { CCalculatorLinkFactory::Create()->Send(buffer); }), QuilletError::NotAvailable());
    EXPECT_EQ(ErrorOf([&]() { CCalculatorLinkFactory::Create()->Start(); }), QuilletError::NotAvailable());
    EXPECT_EQ(recorder.Starts(), 1);
    EXPECT_EQ(recorder.Links(), 4);
  }
  EXPECT_NE(dynamic_cast<CQuilletCalc*>(CCalculatorLinkFactory::Create().get()), nullptr);
}

// A logout, a shutdown or Ctrl+C ends the program as its close does: it
// exits with 0 and takes its socket away.
TEST_F(QuilletProgram, ASignalFromTheSystemEndsTheProgramAsItsCloseDoes) {
  for (const SEndSignal& sig : kEndSignals) {
    SCOPED_TRACE(sig.Name);
    const QString name = mDir.filePath(QStringLiteral("q-") + QLatin1String(sig.Name));
    const QString readyName = mDir.filePath(QStringLiteral("r-") + QLatin1String(sig.Name));
    QLocalServer ready;
    ASSERT_TRUE(ready.listen(readyName));
    QProcess program;
    program.start(QStringLiteral(QUILLET_PROGRAM), {QStringLiteral("--name"), name, QStringLiteral("--ready"), readyName});
    ASSERT_TRUE(ready.waitForNewConnection(10000)) << "the program did not come up";
    ASSERT_TRUE(QFile::exists(name));
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), sig.Number), 0);
    ASSERT_TRUE(program.waitForFinished(10000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(name)) << "the socket was left behind";
  }
}
