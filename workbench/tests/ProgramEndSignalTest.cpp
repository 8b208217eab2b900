// The workbench program as a lab starts it, ended by the system.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/testsupport/EndSignals.h"
#include "services/testsupport/StartupTestSupport.h"

namespace {

class ProgramEndSignal : public StartupTest {};

// Started offscreen on a store of its own, the workbench is ended by a
// logout, a shutdown or Ctrl+C once its window is there: it exits with 0
// within a bounded time, and what its close saves is on disk (the user's
// settings with the window's place, the program's settings, "Logged out").
TEST_F(ProgramEndSignal, TheWorkbenchEndedByTheSystemExitsAsItsCloseDoes) {
  const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("KVAcquisition"));
  for (const SEndSignal& sig : kEndSignals) {
    SCOPED_TRACE(sig.Name);
    TearDown();
    SetUp();
    SetRecordEvents(QStringLiteral("True"));
    // A runtime folder of its own: no lock or socket of another program.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIX_CFG"), mCfg);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The instrument's warm-up and moves take no real time.
    env.insert(QStringLiteral("LUMSIM_TIME_SCALE"), QStringLiteral("0.000001"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(20000));
    // The window is there once it has loaded its method (or failed to).
    const auto loaded = [this] {
      const QStringList events = EventTexts();
      return events.contains(QStringLiteral("Created new method")) ||
             std::any_of(events.begin(), events.end(),
                         [](const QString& pText) { return pText.startsWith("Error starting application"); });
    };
    const QDeadlineTimer deadline(30000);
    while (!loaded() && !deadline.hasExpired() && !process.waitForFinished(50)) {
    }
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    ASSERT_TRUE(loaded()) << "the window did not come up";

    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), sig.Number), 0);
    ASSERT_TRUE(process.waitForFinished(20000)) << "the program did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    auto user = std::make_shared<CConfig>();
    EXPECT_EQ(mProxy->LoadUserConfig(mWindowsUser, user), 0);
    EXPECT_NE(user->GetText(QStringLiteral("KVAcquisition.WinPos")), "");
    EXPECT_EQ(mProxy->LoadAppConfig(QStringLiteral("KVAcquisition"), std::make_shared<CConfig>()), 0);
    const QStringList events = EventTexts();
    EXPECT_EQ(events.value(events.size() - 1), "Logged out");
  }
}

}  // namespace
