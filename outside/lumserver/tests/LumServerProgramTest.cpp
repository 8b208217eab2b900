#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "kvbase/AppClock.h"

#include "lumserver/CLumClient.h"
#include "lumserver/LumProtocol.h"
#include "kvbase/CErrorService.h"
#include "kvbase/KvLocalService.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/ScopedEnv.h"
#include "kvbase/testsupport/SilentProgram.h"
#include "platform/LocalService.h"
#include "platform/RuntimeFolder.h"
#include "platform/testsupport/OtherAccount.h"
#include "LumTestBench.h"
#include "lumserver/testsupport/ServerProcess.h"

namespace {
// Every test gets a server of its own under a name no other run uses. The
// instrument runs a million times faster than real time, so moves and the
// initialisation are over before the next request arrives and no test has
// to wait for them. With no grace period the server ends as soon as its
// last client has gone; a server still alive after the test is ended by id.
// Each test asks for the server anew, as a program that starts does: no
// failed start of an earlier test answers for it.
class LumServerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    static int sRun = 0;
    qputenv("TAVRIX_LUMSERVER_NAME", QByteArray("tavrix-lumtest-") + QByteArray::number(QCoreApplication::applicationPid()) +
                                         "-" + QByteArray::number(++sRun));
    qputenv("TAVRIX_LUMSERVER_GRACE_MS", "0");
    qputenv("LUMSIM_TIME_SCALE", "0.000001");
    CInstrumentServerFactory::SetFactory({});
    CInstrumentServerFactory::ConnectAnew();
  }
  void TearDown() override {
    const qint64 pid = CLumClient::StartedServerPid();
    if (pid > 0) {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    // A test may have moved the runtime folder and put it back.
    CRuntimeFolder::Reset();
    // A killed server leaves its socket file behind.
    QLocalServer::removeServer(LumProtocol::SocketName());
    qunsetenv("TAVRIX_LUMSERVER_NAME");
    qunsetenv("TAVRIX_LUMSERVER_GRACE_MS");
    qunsetenv("LUMSIM_TIME_SCALE");
  }

  struct SLumctl {
    int ExitCode = -1;
    QString Out;
    QString Err;
  };
  // Runs lumctl as another program of this user would, with pEnvironment
  // added to this process's.
  static SLumctl Lumctl(const QStringList& pArgs, const QList<QPair<QString, QString>>& pEnvironment = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& variable : pEnvironment) environment.insert(variable.first, variable.second);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumctl")), pArgs);
    SLumctl run;
    if (!process.waitForFinished(20000)) {
      ADD_FAILURE() << "lumctl did not finish";
      return run;
    }
    run.ExitCode = process.exitCode();
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
  }

  static int32_t Status(IInstrumentServer& pObject) {
    int32_t status = 0;
    double intensity = 0;
    double temp = 0;
    // Initialisation takes 3 instrument seconds, 3 microseconds here; a few
    // reads at most.
    for (int i = 0; i < 1000; ++i) {
      pObject.GetStatus(status, intensity, temp);
      if (status != 1) break;
    }
    return status;
  }
};

TEST_F(LumServerProgram, TwoClientProcessesSeeOneInstrument) {
  auto first = CInstrumentServerFactory::Create();  // starts the server
  first->Initialize(LumTestBench::Config({{QStringLiteral("SampleAcc"), QStringLiteral("{CellHolder}")}}));
  ASSERT_EQ(Status(*first), 2);
  QString answer;
  ASSERT_EQ(first->ExecCommand(QStringLiteral("SetM Wl=555.0;600.0"), answer), QString());

  // A second program reads the position the first one set.
  QProcess other;
  other.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumctl")),
              {QStringLiteral("Get ExWl"), QStringLiteral("Get EmWl")});
  ASSERT_TRUE(other.waitForFinished(20000)) << "lumctl did not finish";
  EXPECT_EQ(other.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(other.readAllStandardOutput()), QStringLiteral("|555.0\n|600.0\n"));

  // Two objects in this process as well: one lock, held by its owner.
  auto second = CInstrumentServerFactory::Create();
  EXPECT_EQ(first->SetLock(true), QString());
  EXPECT_TRUE(second->Locked());
  EXPECT_EQ(LumMsg::KeyOf(second->SetLock(true)), QStringLiteral("LumLocked"));
  first.reset();  // the closed connection gives the lock back
  EXPECT_FALSE(second->Locked());
  EXPECT_EQ(second->SetLock(true), QString());
}

TEST_F(LumServerProgram, StartedCommandsAndBuffersTravelWhole) {
  auto object = CInstrumentServerFactory::Create();
  object->Initialize(LumTestBench::Config({}));
  ASSERT_EQ(Status(*object), 2);
  EXPECT_EQ(object->BusyText(), LumMsg::BusyText());
  EXPECT_EQ(object->EndOfDataText(), LumMsg::EndOfDataText());
  EXPECT_TRUE(object->InSimulation());
  ASSERT_EQ(object->StartCommand(QStringLiteral("Get Int")), QString());
  QString answer;
  QString result = LumMsg::BusyText();
  for (int i = 0; i < 1000 && result == LumMsg::BusyText(); ++i) {
    result = object->PollCommand(answer);
  }
  EXPECT_EQ(result, QString());
  EXPECT_EQ(answer.split(QLatin1Char(',')).size(), 3);
  QByteArray bytes;
  object->GetInstInfo(bytes);
  CDataBuffer buffer;
  buffer.SetBytes(bytes);
  CParamSet info;
  info.Load(buffer);
  EXPECT_EQ(info.ValueOf(QStringLiteral("InstType")).ToString(), QStringLiteral("ZOLK"));
  // A damaged record fails the call in the server and reaches the caller
  // as the same error it would raise here.
  try {
    object->SetCalibration(QByteArray("not a curve"));
    ADD_FAILURE() << "a damaged curve must fail";
  } catch (const KvError& e) {
    EXPECT_NE(e.Number(), PlatformError::ServerUnavailable);
  }
  EXPECT_EQ(object->ExecCommand(QStringLiteral("Get Lamp"), answer), QString());
}

TEST_F(LumServerProgram, EmergencyStopEndsAnotherClientsDirectCommand) {
  qputenv("LUMSIM_TRIGGER_DELAY", "0");  // the contact never closes by itself
  auto object = CInstrumentServerFactory::Create();
  qunsetenv("LUMSIM_TRIGGER_DELAY");
  object->Initialize(LumTestBench::Config({}));
  ASSERT_EQ(Status(*object), 2);
  // Another program waits for the trigger as a direct command: its reply
  // stays due in the server until the wait ends.
  QProcess other;
  other.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumctl")),
              {QStringLiteral("Wait Trigger")});
  ASSERT_TRUE(other.waitForStarted(10000));
  int32_t status = 0;
  for (int i = 0; i < 100000 && status != 3; ++i) {
    status = Status(*object);
  }
  ASSERT_EQ(status, 3) << "the other program's wait never started";
  object->EmergencyStop();
  ASSERT_TRUE(other.waitForFinished(20000)) << "lumctl did not finish";
  EXPECT_TRUE(QString::fromUtf8(other.readAllStandardOutput()).startsWith(QLatin1String("LumStopped:")));
  EXPECT_EQ(Status(*object), 2);
}

// A direct command waits for its reply with the program's events running:
// timers fire, and a status read and the emergency stop made from them go
// out and are answered while the command is still due.
TEST_F(LumServerProgram, DirectCommandKeepsEventsRunningAndTheStopGetsThrough) {
  // The contact closes after 5e6 instrument s, about 5 s of real time
  // here: long after the stop, but a client that held up the events would
  // see the wait end by itself instead.
  qputenv("LUMSIM_TRIGGER_DELAY", "5000000");
  auto object = CInstrumentServerFactory::Create();
  qunsetenv("LUMSIM_TRIGGER_DELAY");
  object->Initialize(LumTestBench::Config({}));
  ASSERT_EQ(Status(*object), 2);
  int ticks = 0;
  int32_t statusDuring = -1;
  CAppTimer timer;
  timer.SetInterval(100);
  QObject::connect(&timer, &CAppTimer::Timeout, &timer, [&]() {
    ++ticks;
    double intensity = 0;
    double temp = 0;
    if (ticks == 2) object->GetStatus(statusDuring, intensity, temp);
    if (ticks == 5) object->EmergencyStop();
  });
  timer.Start();
  QString answer;
  const QString result = object->ExecCommand(QStringLiteral("Wait Trigger"), answer);
  timer.Stop();
  EXPECT_EQ(LumMsg::KeyOf(result), QStringLiteral("LumStopped"));
  EXPECT_GE(ticks, 5);
  EXPECT_EQ(statusDuring, 3);
  // The connection carries on with the next command.
  EXPECT_EQ(object->ExecCommand(QStringLiteral("Get Lamp"), answer), QString());
  EXPECT_EQ(answer, QStringLiteral("On"));
}

// A program started while a server runs brings its own knobs: they are
// applied to the running server, or the program is told why not.
TEST_F(LumServerProgram, KnobsOfALaterProgramReachTheRunningServer) {
  auto object = CInstrumentServerFactory::Create();
  object->Initialize(LumTestBench::Config({}));
  ASSERT_EQ(Status(*object), 2);
  SLumctl run = Lumctl({QStringLiteral("Get Lamp")}, {{QStringLiteral("LUMSIM_OFFLINE"), QStringLiteral("1")}});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(run.Out.startsWith(QLatin1String("LumOffline:"))) << run.Out.toStdString();
  EXPECT_EQ(Status(*object), 0);
  // One knob that does not fit: none is applied and the program stops
  // with the reason.
  run = Lumctl({QStringLiteral("Get Inst.Type")},
               {{QStringLiteral("LUMSIM_OFFLINE"), QStringLiteral("0")}, {QStringLiteral("LUMSIM_MODEL"), QStringLiteral("QR9")}});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(run.Err.contains(QLatin1String("Simulation setting refused (LUMSIM_MODEL=QR9: QR4, QR5 or QR6)")))
      << run.Err.toStdString();
  EXPECT_EQ(Status(*object), 0);
  run = Lumctl({QStringLiteral("Get Inst.Type")},
               {{QStringLiteral("LUMSIM_OFFLINE"), QStringLiteral("0")}, {QStringLiteral("LUMSIM_MODEL"), QStringLiteral("qr5")}});
  EXPECT_EQ(run.Out, QStringLiteral("|QR5\n"));
  EXPECT_EQ(Status(*object), 2);
}

TEST_F(LumServerProgram, LumctlInitialisesTheInstrumentWithItsDefaults) {
  // This process keeps the server running between the two programs.
  auto object = CInstrumentServerFactory::Create();
  EXPECT_TRUE(Lumctl({QStringLiteral("Get ExWl")}).Out.startsWith(QLatin1String("LumOffline:")));
  const SLumctl run = Lumctl({QStringLiteral("--init"), QStringLiteral("Get ExWl"), QStringLiteral("Get Lamp")});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, QStringLiteral("|400.0\n|On\n"));
  EXPECT_EQ(run.Err, QString());
  EXPECT_EQ(Status(*object), 2);
}

TEST_F(LumServerProgram, LumctlWithoutCommandsOrWithAnOptionItDoesNotKnowShowsItsUsage) {
  for (const QStringList& args : {QStringList{}, QStringList{"--help"}, QStringList{"--init", "-h", "Get ExWl"}}) {
    const SLumctl run = Lumctl(args);
    EXPECT_EQ(run.ExitCode, 2) << qPrintable(args.join(' '));
    EXPECT_TRUE(run.Err.startsWith("usage: lumctl")) << qPrintable(run.Err);
    EXPECT_EQ(run.Out, QString());
  }
}

// A start that finds no server and can start none says why before the
// program's path, which a narrow status bar cuts, and names
// TAVRIX_LUMSERVER only when the variable chose the program. Without it,
// the program is the lumserver beside the running one: lumctl copied into a
// folder of its own looks there.
TEST_F(LumServerProgram, AServerThatCannotBeStartedIsNamedWithTheReason) {
  struct Case {
    const char* Meaning;
    EUnrunnable Placed;
    bool Named;  // by TAVRIX_LUMSERVER
    const char* Why;
  };
  const Case cases[] = {
      {"missing", EUnrunnable::Missing, false, "instrument server: No such file or directory: "},
      {"missing, named by the variable", EUnrunnable::Missing, true, "instrument server: No such file or directory: "},
      {"not executable", EUnrunnable::NotExecutable, false, "instrument server: Permission denied: "},
      {"not executable, named by the variable", EUnrunnable::NotExecutable, true,
       "instrument server: Permission denied: "},
      {"a folder, named by the variable", EUnrunnable::Folder, true, "instrument server: Is a directory: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Meaning);
    QTemporaryDir dir;
    const QString lumctl = dir.filePath(QStringLiteral("lumctl"));
    ASSERT_TRUE(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumctl")), lumctl));
    const QString program = dir.filePath(QStringLiteral("lumserver"));
    ASSERT_TRUE(PlaceUnrunnable(program, c.Placed));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TAVRIX_LUMSERVER"));
    if (c.Named) environment.insert(QStringLiteral("TAVRIX_LUMSERVER"), program);
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(lumctl, {QStringLiteral("Get ExWl")});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 2);
    EXPECT_EQ(QString::fromUtf8(run.readAllStandardError()).toStdString(),
              QStringLiteral("lumctl: Cannot create object (%1%2%3)\n")
                  .arg(QLatin1String(c.Why), program,
                       c.Named ? QStringLiteral("; named by TAVRIX_LUMSERVER") : QString())
                  .toStdString());
  }
}

// A server program that never reports its start: the creation waits for
// the report once (on the application clock), ends the program and all it
// started, and says so. Every later object gets the same answer at once,
// starting none, until the program asks to connect anew, which starts the
// program again.
TEST_F(LumServerProgram, AServerProgramThatNeverReportsIsStartedOncePerAsk) {
  const CSilentProgram silent;
  ASSERT_TRUE(silent.Valid());
  CScopedEnv env;
  env.Set("TAVRIX_LUMSERVER", QFile::encodeName(silent.Program()));
  const QString why =
      QStringLiteral("Cannot create object (the instrument server did not start: %1; named by TAVRIX_LUMSERVER)")
          .arg(silent.Program());
  for (const int starts : {1, 1, 2}) {
    SCOPED_TRACE(starts);
    if (starts == 2) CInstrumentServerFactory::ConnectAnew();
    CErrorService::SetContext(QString());
    EXPECT_EQ(ErrorOf([] { CInstrumentServerFactory::Create(); }), PlatformError::CannotCreateObject);
    EXPECT_EQ(CErrorService::ErrorText(PlatformError::CannotCreateObject), why);
    EXPECT_EQ(silent.Starts(), starts);
    EXPECT_EQ(silent.Running(), QList<qint64>());
  }
  CErrorService::SetContext(QString());
}

// A server that ended fails every call of an object on it, without
// hanging, until the program asks to connect anew: the object's next call
// then reaches the server that runs again, whoever started it, or starts
// one as its creation did; with no program to start it fails as the
// creation does. A connection that served since is not made again: a
// server that ends under a run stays ended until the program asks.
TEST_F(LumServerProgram, AnObjectWhoseServerEndedReachesAnotherWhenTheProgramAsks) {
  enum class ENext { Outside, Own, NoProgram };
  for (const ENext next : {ENext::Outside, ENext::Own, ENext::NoProgram}) {
    SCOPED_TRACE(static_cast<int>(next));
    const qint64 outside = next == ENext::Outside ? ServerProcess::StartOutside() : 0;
    ASSERT_EQ(outside > 0, next == ENext::Outside);
    auto object = CInstrumentServerFactory::Create();
    object->Initialize(LumTestBench::Config({}));
    ASSERT_EQ(Status(*object), 2);
    const qint64 first = outside > 0 ? outside : CLumClient::StartedServerPid();
    ASSERT_TRUE(ServerProcess::Kill(first));
    const auto call = [&object] {
      QString answer;
      object->ExecCommand(QStringLiteral("Get Lamp"), answer);
    };
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(ErrorOf(call), PlatformError::ServerUnavailable);

    const qint64 second = next == ENext::Outside ? ServerProcess::StartOutside() : 0;
    const qint64 startedBefore = CLumClient::StartedServerPid();
    CScopedEnv env;
    const QString missing = QDir::temp().filePath(QStringLiteral("no-such-folder/lumserver"));
    if (next == ENext::NoProgram) env.Set("TAVRIX_LUMSERVER", QFile::encodeName(missing));
    CInstrumentServerFactory::ConnectAnew();
    if (next == ENext::NoProgram) {
      EXPECT_EQ(ErrorOf(call), PlatformError::CannotCreateObject);
      EXPECT_TRUE(CErrorService::ErrorText(PlatformError::CannotCreateObject).contains(missing));
      CErrorService::SetContext(QString());
      EXPECT_EQ(ErrorOf(call), PlatformError::ServerUnavailable) << "tried again only when asked again";
      continue;
    }
    // A new server holds a new instrument, offline until initialised.
    QString answer;
    EXPECT_EQ(LumMsg::KeyOf(object->ExecCommand(QStringLiteral("Get Lamp"), answer)), QLatin1String(LumMsg::Offline));
    object->Initialize(LumTestBench::Config({}));
    EXPECT_EQ(Status(*object), 2);
    const qint64 reached = next == ENext::Outside ? second : CLumClient::StartedServerPid();
    if (next == ENext::Outside) EXPECT_EQ(CLumClient::StartedServerPid(), startedBefore) << "none started";
    EXPECT_NE(reached, first);

    ASSERT_TRUE(ServerProcess::Kill(reached));
    EXPECT_EQ(ErrorOf(call), PlatformError::ServerUnavailable);
    EXPECT_EQ(CLumClient::StartedServerPid(), next == ENext::Outside ? startedBefore : reached);
  }
}

// The program's ask reaches one server. An object that made no call since
// finds that server ended: its call fails as the others' do, and no server
// takes the ended one's place, neither one it would start nor one another
// program started meanwhile, until the program asks again.
TEST_F(LumServerProgram, AServerThatEndsAfterTheAskStaysEndedForAnObjectThatMadeNoCall) {
  for (const bool outside : {true, false}) {
    SCOPED_TRACE(outside ? "started outside" : "started by this process");
    const qint64 outsideFirst = outside ? ServerProcess::StartOutside() : 0;
    ASSERT_EQ(outsideFirst > 0, outside);
    auto asked = CInstrumentServerFactory::Create();
    auto idle = CInstrumentServerFactory::Create();
    asked->Initialize(LumTestBench::Config({}));
    const qint64 first = outside ? outsideFirst : CLumClient::StartedServerPid();
    CInstrumentServerFactory::ConnectAnew();
    ASSERT_EQ(Status(*asked), 2);

    ASSERT_TRUE(ServerProcess::Kill(first));
    const qint64 outsideNext = outside ? ServerProcess::StartOutside() : 0;
    ASSERT_EQ(outsideNext > 0, outside);
    const qint64 startedBefore = CLumClient::StartedServerPid();
    const auto lamp = [&idle] {
      QString answer;
      return idle->ExecCommand(QStringLiteral("Get Lamp"), answer);
    };
    for (int attempt = 0; attempt < 2; ++attempt)
      EXPECT_EQ(ErrorOf([&] { lamp(); }), PlatformError::ServerUnavailable);
    EXPECT_EQ(CLumClient::StartedServerPid(), startedBefore) << "none started";
    if (!outside) {
      QLocalSocket probe;
      probe.connectToServer(LumProtocol::SocketName());
      EXPECT_FALSE(probe.waitForConnected(1000)) << "no server listens";
    }

    // Asked again, it reaches the server that runs, or starts one.
    CInstrumentServerFactory::ConnectAnew();
    EXPECT_EQ(LumMsg::KeyOf(lamp()), QLatin1String(LumMsg::Offline));
    EXPECT_EQ(CLumClient::StartedServerPid() != startedBefore, !outside) << "started only when none runs";
    ASSERT_TRUE(ServerProcess::Kill(outside ? outsideNext : CLumClient::StartedServerPid()));
  }
}

// The server and its start-up report fit a runtime folder of 80 bytes; a
// folder too deep for the socket fails with the path's own message before
// anything is started, not with a bare "can't create object".
TEST_F(LumServerProgram, ADeepRuntimeFolderServesUntilTheSocketNoLongerFits) {
  QTemporaryDir holder(CRuntimeFolder::Path() + QStringLiteral("/deep-XXXXXX"));
  ASSERT_TRUE(holder.isValid());
  auto deepFolder = [&holder](int pBytes) {
    const QString folder = holder.path() + QLatin1Char('/') + QString(pBytes - holder.path().size() - 1, QLatin1Char('r'));
    EXPECT_EQ(mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    return folder;
  };
  {
    CScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", QFile::encodeName(deepFolder(80)));
    CRuntimeFolder::Reset();
    auto object = CInstrumentServerFactory::Create();
    object->Initialize(LumTestBench::Config({}));
    EXPECT_EQ(Status(*object), 2);
  }
  CScopedEnv env;
  const QString tooDeep = deepFolder(100);
  env.Set("XDG_RUNTIME_DIR", QFile::encodeName(tooDeep));
  CRuntimeFolder::Reset();
  const qint64 startedBefore = CLumClient::StartedServerPid();
  EXPECT_EQ(ErrorOf([] { CInstrumentServerFactory::Create(); }), KvLocalService::SocketPathTooLong());
  const QString text = CErrorService::ErrorText(KvLocalService::SocketPathTooLong());
  EXPECT_TRUE(text.startsWith(QStringLiteral("The path of a local socket is too long (\"") + tooDeep)) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("set XDG_RUNTIME_DIR to a shorter folder)"))) << text.toStdString();
  CErrorService::SetContext(QString());
  EXPECT_EQ(CLumClient::StartedServerPid(), startedBefore) << "no server is started under a name that cannot be used";
}
// Another account's process listens at the socket's name, in a folder
// every account may write. The client refuses it on each way it connects
// (an object's creation, and a call after the program asks to connect
// anew), says why, sends it nothing and starts no server in its place.
// Once it has gone, the client reaches a server of its own there, and that
// server answers no process of another account, even one the socket's
// file lets in.
TEST_F(LumServerProgram, OnlyAServerOfThisAccountIsSpokenTo) {
  if (!COtherAccount::Possible()) GTEST_SKIP() << "only root runs a process as another account";
  COtherAccount other;
  const QString name = other.Path(QStringLiteral("lumserver"));
  qputenv("TAVRIX_LUMSERVER_NAME", QFile::encodeName(name));
  const QString why = QStringLiteral("Refused a server of another account (the server at \"%1\" belongs to another account, "
                                     "uid 65534; name a socket in a folder only this account may write)")
                          .arg(name);
  std::unique_ptr<IInstrumentServer> object;
  for (const bool creation : {true, false}) {
    SCOPED_TRACE(creation ? "creation" : "a call after the ask to connect anew");
    if (!creation) {
      object = CInstrumentServerFactory::Create();
      ASSERT_TRUE(ServerProcess::Kill(CLumClient::StartedServerPid()));
      LocalService::RemoveServer(name);
      CInstrumentServerFactory::ConnectAnew();
    }
    ASSERT_TRUE(other.Listen(name));
    const qint64 startedBefore = CLumClient::StartedServerPid();
    const int32_t error = ErrorOf([&object, creation] {
      if (creation) {
        CInstrumentServerFactory::Create();
      } else {
        int32_t status = 0;
        double intensity = 0;
        double temp = 0;
        object->GetStatus(status, intensity, temp);
      }
    });
    EXPECT_EQ(error, KvLocalService::ServerOfAnotherAccount());
    EXPECT_EQ(CErrorService::ErrorText(error).toStdString(), why.toStdString());
    CErrorService::SetContext(QString());
    EXPECT_EQ(CLumClient::StartedServerPid(), startedBefore) << "none started in its place";
    EXPECT_EQ(other.EndListener(), 0) << "nothing sent to it";
  }

  CInstrumentServerFactory::ConnectAnew();
  object->Initialize(LumTestBench::Config({}));
  EXPECT_EQ(Status(*object), 2);
  ASSERT_NE(CLumClient::StartedServerPid(), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0777), 0);
  LumProtocol::SRequest request;
  request.Op = LumProtocol::EOp::GetStatus;
  EXPECT_EQ(COtherAccount::Exchange(name, LumProtocol::Frame(request)), 0)
      << "a request of another account is not answered";
  EXPECT_EQ(Status(*object), 2) << "the server still serves this account";
}
}  // namespace
