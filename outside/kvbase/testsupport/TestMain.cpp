#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "platform/ModalDialog.h"
#include "TestClock.h"

namespace {
CVirtualClock* gClock = nullptr;

// Every test starts with a fresh virtual clock, the system's date and time,
// modal dialogs shown as they are and the process-wide flags and error
// context cleared, whatever the test before it left behind (a failed save
// leaves its file named).
class ProcessStateReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    ResetTestClock();
    CWallClock::SetSource(nullptr);
    CModalDialog::SetRunner(nullptr);
    CAppServices::SetAbortRequested(false);
    CAppServices::SetBusy(false);
    CDataServices::SetStopRequested(false);
    CErrorService::SetContext(QString());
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
  // Tests never reach a real record store, keep their runtime folder
  // (sockets, single-instance locks) private and short whatever the
  // checkout's path, and run in the C locale, whatever the machine's
  // settings. Set before the application object reads them.
  QTemporaryDir runtimeDir(QDir::tempPath() + "/tvx-XXXXXX");
  if (!runtimeDir.isValid()) {
    fprintf(stderr, "cannot create a runtime folder under %s\n", qPrintable(QDir::tempPath()));
    return 2;
  }
  const QByteArray runtime = QFile::encodeName(runtimeDir.path());
  QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", runtime);
  const QByteArray build(TAVRIX_TEST_BUILD_DIR);
  qputenv("TAVRIX_CFG", build + "/nonexistent/Tavrix.Cfg");
  qputenv("LC_ALL", "C.UTF-8");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ResetTestClock();
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
  const int result = RUN_ALL_TESTS();
  return result;
}
