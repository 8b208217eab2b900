// The workbench program killed in the middle of a run in the "Sample Info
// File" start mode, or closed after a run whose journal could not be
// written, then started again on the store.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "kvbase/CAcqData.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CResults.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "services/testsupport/StartupTestSupport.h"
#include "workbench/CrashCopy.h"

namespace {

class ProgramSampleInfoKill : public StartupTest {
 protected:
  // The environment of a program on this store: offscreen, a runtime
  // folder of its own, the simulated instrument in the program's process
  // and a thousand times faster than a real one.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIX_CFG"), mCfg);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAVRIX_LUMSERVER_INPROCESS"), QStringLiteral("1"));
    env.insert(QStringLiteral("LUMSIM_TIME_SCALE"), QStringLiteral("0.001"));
    return env;
  }
  QString SampleInfoPath() const {
    return QDir(mProxy->Directory(QStringLiteral("Exchange"))).filePath(QStringLiteral("SampleInfo.Txt"));
  }
  // The file with the samples pRecords, and a standard's record after them
  // that keeps the file once its samples are taken.
  static QByteArray FileWith(const char* pRecords) {
    return "[Samples]\r\nSample ID\r\n" + QByteArray(pRecords) + "[Standards]\r\nStandard ID\r\nS9\r\n";
  }
  // A store of a case's own, its events recorded, the file holding the
  // samples F1, F2 and F3.
  void StartCase() {
    TearDown();
    SetUp();
    ASSERT_TRUE(mRuntime.isValid());
    SetRecordEvents(QStringLiteral("True"));
    WriteAll(SampleInfoPath(), FileWith("F1\r\nF2\r\nF3\r\n"));
  }
  // The ids of the samples of the crash copy that hold points.
  QStringList SamplesWithPointsInCrashCopy() const {
    std::shared_ptr<CRecord> read;
    if (CDataServices::LoadRecordFile(CCrashCopy::PathFor(mProxy->Directory(QStringLiteral("Temporary")), mWindowsUser),
                                      read) != 0)
      return {};
    const auto copy = std::dynamic_pointer_cast<CResults>(read);
    if (!copy) return {QStringLiteral("no result")};
    const auto data = copy->AcqData(1);
    QStringList ids;
    for (int32_t r = 1; r <= data->RecordCount(); ++r) {
      const CAcqRecord& record = data->Record(r);
      if (record.ResType != CAcqData::ResSample) continue;
      const QString id = data->SampleID(record.Item);
      if (!ids.contains(id)) ids << id;
    }
    return ids;
  }
  // Starts the built workbench on the store and ends it by SIGTERM, as a
  // logout does, once its window is there.
  void StartAndEndWorkbench() {
    const qsizetype before = EventTexts().size();
    QProcess program;
    program.setProcessEnvironment(Environment());
    program.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("KVAcquisition")), {});
    ASSERT_TRUE(program.waitForStarted(20000));
    const auto loaded = [&] {
      const QStringList events = EventTexts().mid(before);
      return std::any_of(events.begin(), events.end(), [](const QString& pText) {
        return pText.startsWith(QLatin1String("Created new method")) || pText.startsWith(QLatin1String("Loaded method")) ||
               pText.startsWith(QLatin1String("Error starting application"));
      });
    };
    const QDeadlineTimer deadline(60000);
    while (!loaded() && !deadline.hasExpired() && !program.waitForFinished(50)) {
    }
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    ASSERT_TRUE(loaded()) << "the window did not come up";
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
  }

  QTemporaryDir mRuntime;
};

// The samples take their records from the file as the run brings them (the
// cell holder goes on past the two listed samples while the file holds
// samples). The program is killed after the first sample's run command,
// before its first read; or after its first batch of points is in the
// crash copy; or the run goes to its end and the program is closed. The
// program that starts next on the store gives back, once, the record no
// file holds a point of, and nothing that was measured.
TEST_F(ProgramSampleInfoKill, TheNextStartGivesBackOnceWhatNoFileHoldsAPointOf) {
  const struct {
    const char* Meaning;
    int StopAtRead;  // killed before this read of the first sample; 0: not killed
    QStringList InCrashCopy;
    const char* Left;
  } cases[] = {
      {"killed between the run command and the first read", 1, {}, "F1\r\nF2\r\nF3\r\n"},
      {"killed once the first batch is in the crash copy", 2, {"F1"}, "F2\r\nF3\r\n"},
      {"the run ends and the program is closed", 0, {"F1", "F2", "F3"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    ASSERT_NO_FATAL_FAILURE(StartCase());

    QProcess run;
    run.setProcessEnvironment(Environment());
    QStringList args;
    if (c.StopAtRead > 0) args << QStringLiteral("Get TD.Intensity") << QString::number(c.StopAtRead);
    run.start(QStringLiteral(RUN_HELPER), args);
    ASSERT_TRUE(run.waitForReadyRead(60000)) << run.readAllStandardError().constData();
    const QByteArray said = run.readLine().trimmed();
    if (c.StopAtRead > 0) {
      ASSERT_EQ(said, "at");
      run.kill();
      ASSERT_TRUE(run.waitForFinished(30000));
      EXPECT_EQ(ReadAll(SampleInfoPath()), FileWith("F2\r\nF3\r\n"));
    } else {
      ASSERT_EQ(said, "ended") << run.readAllStandardError().constData();
      ASSERT_EQ(::kill(static_cast<pid_t>(run.processId()), SIGTERM), 0);
      ASSERT_TRUE(run.waitForFinished(30000));
      EXPECT_EQ(run.exitCode(), 0);
    }
    EXPECT_EQ(SamplesWithPointsInCrashCopy(), c.InCrashCopy);

    ASSERT_NO_FATAL_FAILURE(StartAndEndWorkbench());
    EXPECT_EQ(ReadAll(SampleInfoPath()), FileWith(c.Left));
  }
}

// The exchange folder is made read-only by its administrator once the
// first sample's record has left the file, before its item has a point.
// The program's journal, which can then be neither replaced nor removed,
// still lets go of the record once the crash copy holds the item's points:
// it is overwritten in place. The next sample cannot take its record,
// which stays in the file; the program is closed as its close box does;
// the folder is writable again, and the program that starts next gives
// back nothing that was measured, and no failure of the journal was
// logged. Where the journal is read-only as well, it cannot let go at all:
// its failure is logged as the run lets go and again at the close, and
// the record goes back at the next start, as the user learnt.
TEST_F(ProgramSampleInfoKill, AJournalThatCannotBeReplacedLetsGoOfAMeasuredRecordInPlace) {
  const struct {
    const char* Meaning;
    bool JournalReadOnly;
    const char* Left;  // the samples the file holds after the next start
    int Logged;        // failures of the journal in the event log
  } cases[] = {
      {"the folder read-only", false, "F2\r\nF3\r\n", 0},
      {"the folder and the journal read-only", true, "F1\r\nF2\r\nF3\r\n", 2},
  };
  const auto setMode = [](const QString& pPath, mode_t pMode) {
    return ::chmod(QFile::encodeName(pPath).constData(), pMode) == 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    ASSERT_NO_FATAL_FAILURE(StartCase());
    const QDir exchange = QFileInfo(SampleInfoPath()).dir();

    QProcess run;
    run.setProcessEnvironment(Environment());
    run.setChildProcessModifier([] {
      if (!GiveUpOverridingModes()) ::_exit(126);
    });
    run.start(QStringLiteral(RUN_HELPER),
              {QStringLiteral("Get TD.Intensity"), QStringLiteral("1"), QStringLiteral("on")});
    if (!run.waitForReadyRead(60000) && run.state() == QProcess::NotRunning && run.exitCode() == 126)
      GTEST_SKIP() << "this process cannot give up writing past the modes of folders";
    ASSERT_EQ(run.readLine().trimmed(), "at") << run.readAllStandardError().constData();
    QStringList held = exchange.entryList({QStringLiteral(".SampleInfo.Held.*")}, QDir::Files | QDir::Hidden);
    held.removeIf([](const QString& pName) { return pName.endsWith(QLatin1String(".Owner")); });
    ASSERT_EQ(held.size(), 1) << "no journal keeps the record";
    const QString journal = exchange.filePath(held.first());
    ASSERT_TRUE(setMode(exchange.path(), 0555));
    if (c.JournalReadOnly) ASSERT_TRUE(setMode(journal, 0444));
    run.write("\n");
    ASSERT_TRUE(run.waitForReadyRead(60000)) << run.readAllStandardError().constData();
    ASSERT_EQ(run.readLine().trimmed(), "ended");
    ASSERT_EQ(::kill(static_cast<pid_t>(run.processId()), SIGTERM), 0);
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0);
    ASSERT_TRUE(setMode(exchange.path(), 0755));
    if (c.JournalReadOnly) setMode(journal, 0644);
    EXPECT_EQ(SamplesWithPointsInCrashCopy(), QStringList{"F1"});
    EXPECT_EQ(ReadAll(SampleInfoPath()), FileWith("F2\r\nF3\r\n"));
    const QStringList logged = EventTexts().filter(
        QRegularExpression(QStringLiteral("^Error (saving sample information records|in sample preparation): ")));
    EXPECT_EQ(logged.size(), c.Logged) << qPrintable(logged.join('\n'));
    for (const QString& text : logged)
      EXPECT_TRUE(text.contains(journal + QStringLiteral(": Permission denied"))) << qPrintable(text);

    ASSERT_NO_FATAL_FAILURE(StartAndEndWorkbench());
    EXPECT_EQ(ReadAll(SampleInfoPath()), FileWith(c.Left));
    EXPECT_EQ(exchange.entryList({QStringLiteral(".SampleInfo.Held.*"), QStringLiteral(".SampleInfo.Damaged.*")},
                                 QDir::Files | QDir::Hidden),
              QStringList());
  }
}

}  // namespace
