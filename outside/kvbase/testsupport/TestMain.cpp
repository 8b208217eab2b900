#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include "CAppServices.h"
#include "CDataServices.h"
#include "TestClock.h"

namespace {
CVirtualClock* gClock = nullptr;

// Every test starts with a fresh virtual clock and the process-wide flags
// cleared, whatever the test before it left behind.
class ProcessStateReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    ResetTestClock();
    CAppServices::SetAbortRequested(false);
    CAppServices::SetBusy(false);
    CDataServices::SetStopRequested(false);
  }
};
}  // namespace

CVirtualClock& TestClock() { return *gClock; }

void ResetTestClock() {
  auto clock = std::make_unique<CVirtualClock>();
  gClock = clock.get();
  CAppClock::Install(std::move(clock));
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  // Tests never reach a real record store, share the build's runtime folder
  // (sockets, single-instance locks) and run in the C locale, whatever the
  // machine's settings. Set before the application object reads them.
  const QByteArray build(TAVRIX_TEST_BUILD_DIR);
  const QByteArray runtime = build + "/runtime";
  QDir().mkpath(QString::fromLocal8Bit(runtime));
  QFile::setPermissions(QString::fromLocal8Bit(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", runtime);
  qputenv("TAVRIX_CFG", build + "/nonexistent/Tavrix.Cfg");
  qputenv("LC_ALL", "C.UTF-8");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ResetTestClock();
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
  return RUN_ALL_TESTS();
}
