// The workbench program killed in the middle of a run in the "Sample Info
// File" start mode, or closed after a run whose journal could not be
// written, then started again on the store.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "kvbase/CAcqData.h"
#include "kvbase/CConfig.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CResults.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "services/AppOptions.h"
#include "services/testsupport/StartupTestSupport.h"
#include "platform/KeptCopies.h"
#include "services/StoreConfig.h"
#include "workbench/CrashCopy.h"

namespace {

class ProgramSampleInfoKill : public StartupTest {
 protected:
  // What RunHelper says of a helper that could not give up writing past
  // the modes of files and folders.
  static constexpr const char* kNoModes = "cannot give up writing past modes";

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
  QString CrashCopyPath() const {
    return CCrashCopy::PathFor(mProxy->Directory(QStringLiteral("Temporary")), mWindowsUser);
  }
  // The ids of the samples that hold points in the result file pPath.
  static QStringList SamplesWithPoints(const QString& pPath) {
    std::shared_ptr<CRecord> read;
    if (CDataServices::LoadRecordFile(pPath, read) != 0) return {};
    const auto result = std::dynamic_pointer_cast<CResults>(read);
    if (!result) return {QStringLiteral("no result")};
    const auto data = result->AcqData(1);
    QStringList ids;
    for (int32_t i = 1; i <= data->SampleCount(); ++i)
      if (data->HoldsPoints(CAcqData::ResSample, i)) ids << data->SampleID(i);
    return ids;
  }
  QStringList SamplesWithPointsInCrashCopy() const { return SamplesWithPoints(CrashCopyPath()); }
  // The result files of the store that hold points of the sample pID: the
  // crash copy, the copies kept beside it, the automatic saves, their
  // texts too (written once the run ended, with a column of each item's
  // points headed "<channel>(<id>)"), in the order of their names.
  QStringList FilesWithPointsOf(const QString& pID) const {
    QStringList files;
    QDirIterator it(mBase, {QStringLiteral("*.res"), QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QByteArray column = '(' + pID.toUtf8() + ")\t";
      const bool holds = path.endsWith(QLatin1String(".txt")) ? ReadAll(path).contains(column)
                                                              : SamplesWithPoints(path).contains(pID);
      if (holds) files << QDir(mBase).relativeFilePath(path);
    }
    files.sort();
    return files;
  }
  // Each record of the file is either in the file, once, or its sample
  // holds points in a file of the store, and no journal keeps a record.
  // Answers for each the files that hold its points, or "given back".
  QStringList ExpectEachRecordOnce() const {
    const QList<QByteArray> lines = ReadAll(SampleInfoPath()).split('\n');
    QStringList where;
    for (const char* id : {"F1", "F2", "F3"}) {
      const QStringList files = FilesWithPointsOf(QLatin1String(id));
      const auto inFile = std::count(lines.begin(), lines.end(), QByteArray(id) + '\r');
      EXPECT_EQ(inFile + (files.isEmpty() ? 0 : 1), 1)
          << id << " is " << inFile << " times in the file and has points in " << qPrintable(files.join(", "));
      where << (files.isEmpty() ? QStringLiteral("given back") : files.join(QStringLiteral(", ")));
    }
    EXPECT_EQ(QFileInfo(SampleInfoPath()).dir().entryList({QStringLiteral(".SampleInfo.Held.*")},
                                                          QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(SampleInfoPath()).dir().filePath(QStringLiteral(".SampleInfo.Damaged"))))
        << "a journal was set aside";
    return where;
  }
  // The run helper on the store with the places pArgs: what it says on its
  // way. At an "at" it is killed, unless pSignalFirst: the first "at" gets
  // SIGTERM and a line to go on with. A helper that says "ended" before
  // any signal gets SIGTERM then, and its close runs to its end or to a
  // place on its way. With pAtFirst the helper, which then writes past no
  // mode of a file or folder, goes on at the first "at" once pAtFirst ran.
  QStringList RunHelper(const QStringList& pArgs, bool pSignalFirst = false,
                        const std::function<void()>& pAtFirst = {}) {
    QProcess run;
    run.setProcessEnvironment(Environment());
    if (pAtFirst)
      run.setChildProcessModifier([] {
        if (!GiveUpOverridingModes()) ::_exit(126);
      });
    run.start(QStringLiteral(RUN_HELPER), pArgs);
    QStringList said;
    bool signalled = false;
    bool first = true;
    while (run.canReadLine() || run.waitForReadyRead(60000)) {
      while (run.canReadLine()) {
        const QString line = QString::fromUtf8(run.readLine().trimmed());
        said << line;
        const bool at = line == QLatin1String("at");
        if (at && std::exchange(first, false) && pAtFirst) {
          pAtFirst();
          run.write("\n");
        } else if (!signalled && ((at && pSignalFirst) || line == QLatin1String("ended"))) {
          EXPECT_EQ(::kill(static_cast<pid_t>(run.processId()), SIGTERM), 0);
          signalled = true;
          if (at) run.write("\n");
        } else if (at) {
          run.kill();
          EXPECT_TRUE(run.waitForFinished(30000));
          return said << QStringLiteral("killed");
        }
      }
    }
    if (run.state() != QProcess::NotRunning) EXPECT_TRUE(run.waitForFinished(30000)) << "the program did not end";
    if (pAtFirst && said.isEmpty() && run.exitCode() == 126) return {kNoModes};
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
    return said;
  }
  // Each place pPlaces names: a store of its own where the file holds F1,
  // F2 and F3, set as pPrepare does, the run helper killed there, and the
  // built workbench started on the store and ended: the files say once of
  // each record whether it was measured. Answers where each went, for each.
  QList<QStringList> KillAtEach(const QList<QStringList>& pPlaces, const std::function<void()>& pPrepare,
                                bool pSignalFirst = false) {
    QList<QStringList> outcomes;
    for (const QStringList& place : pPlaces) {
      SCOPED_TRACE(qPrintable(place.join(' ')));
      StartCase();
      if (!HasFatalFailure()) pPrepare();
      if (HasFatalFailure()) return outcomes;
      const QStringList said = RunHelper(place, pSignalFirst);
      EXPECT_EQ(said.value(said.size() - 1), "killed") << qPrintable(said.join(' '));
      StartAndEndWorkbench();
      if (HasFatalFailure()) return outcomes;
      outcomes << ExpectEachRecordOnce();
    }
    return outcomes;
  }
  // "journal <n> before" and "after" for each n from pFirst to pLast, each
  // after pBefore.
  static QList<QStringList> JournalWrites(int pFirst, int pLast, const QStringList& pBefore = {}) {
    QList<QStringList> places;
    for (int n = pFirst; n <= pLast; ++n)
      for (const char* when : {"before", "after"})
        places << pBefore + QStringList{QStringLiteral("journal"), QString::number(n), QLatin1String(when)};
    return places;
  }
  // A folder in the crash copy's place: no crash copy can be written.
  void BlockCrashCopy() const { ASSERT_TRUE(QDir().mkpath(CrashCopyPath())); }
  // The workbench's options for the automatic save: its record file
  // (pRecord), its text (pText).
  void SaveAutomatically(bool pRecord, bool pText) const {
    auto config = std::make_shared<CConfig>();
    mProxy->LoadAppConfig(QStringLiteral("KVAcquisition"), config);
    ModAppOptions::AddDataOptionDefaults(config);
    config->SetText(QStringLiteral("AutoSaveBinary"), pRecord ? QStringLiteral("True") : QStringLiteral("False"));
    config->SetText(QStringLiteral("AutoSaveAscii"), pText ? QStringLiteral("True") : QStringLiteral("False"));
    ASSERT_EQ(mProxy->SaveAppConfig(config), 0);
  }
  void SaveNotAutomatically() const { SaveAutomatically(false, false); }
  // Starts the built workbench on the store and ends it by SIGTERM, as a
  // logout does, once its window is there. With pWithinModes it reads and
  // writes only as the modes of files and folders let its account.
  void StartAndEndWorkbench(bool pWithinModes = false) {
    const qsizetype before = EventTexts().size();
    QProcess program;
    program.setProcessEnvironment(Environment());
    if (pWithinModes)
      program.setChildProcessModifier([] {
        if (!GiveUpOverridingModes()) ::_exit(126);
      });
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
    ASSERT_EQ(program.state(), QProcess::Running)
        << program.readAllStandardError().toStdString() << qPrintable(EventTexts().mid(before).join('\n'));
    ASSERT_TRUE(loaded()) << "the window did not come up";
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
  }

  // The store taken elsewhere, as the next start finds it: pWay says how.
  enum class EStoreMoved { Moved, CopiedElsewhere, CopiedBack };
  void TakeStore(EStoreMoved pWay) {
    const QString was = mBase;
    const QString elsewhere = mDir.path() + QStringLiteral("/elsewhere/deeper/store");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(elsewhere).path()));
    QDir(elsewhere).removeRecursively();
    if (pWay == EStoreMoved::Moved) {
      ASSERT_TRUE(QDir().rename(was, elsewhere));
    } else {
      // Each file another of the same bytes, as a copy or a restore makes it.
      QDirIterator it(was, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString from = it.next();
        const QString to = elsewhere + from.mid(was.size());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
        ASSERT_TRUE(QFile::copy(from, to)) << qPrintable(from);
      }
      ASSERT_TRUE(QDir(was).removeRecursively());
      if (pWay == EStoreMoved::CopiedBack) {
        ASSERT_TRUE(QDir().rename(elsewhere, was));
        return;
      }
    }
    mBase = elsewhere;
    WriteAll(mCfg, CStoreConfig::CfgText(mBase).toUtf8());
    mProxy = std::make_shared<CDBProxy>(mCfg);
    mProxy->Setup(QString());
  }
  // Copies kept beside the crash copy under its kept names, pCopies of
  // them, and as many of an account whose name begins as this one's.
  void PlantKeptCopies(int pCopies) const {
    const QString other = CCrashCopy::PathFor(mProxy->Directory(QStringLiteral("Temporary")), mWindowsUser + "2");
    const QDateTime start(QDate(2026, 1, 5), QTime(7, 0, 0));
    for (int i = 0; i < pCopies; ++i)
      for (const QString& path : {CrashCopyPath(), other})
        WriteAll(KeptCopies::Name(path, start.addSecs(i / 3), i % 3 + 1), "a copy kept of another session");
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
// logged. So also where no crash copy can be written (a folder stands in
// its place) and the program is killed after the run: the automatic save
// is the file that holds the item, and the journal, which could not note
// it, lets go once it is written. Where the journal is read-only as well,
// it cannot let go at all: its failure is logged as the run lets go and
// again at the close, and the record goes back at the next start, as the
// user learnt.
TEST_F(ProgramSampleInfoKill, AJournalThatCannotBeReplacedLetsGoOfAMeasuredRecordInPlace) {
  const struct {
    const char* Meaning;
    bool JournalReadOnly;
    bool NoCrashCopy;  // and the program is killed after the run
    const char* Left;  // the samples the file holds after the next start
    int Logged;        // failures of the journal in the event log
  } cases[] = {
      {"the folder read-only", false, false, "F2\r\nF3\r\n", 0},
      {"the folder read-only, no crash copy, killed after the run", false, true, "F2\r\nF3\r\n", 0},
      {"the folder and the journal read-only", true, false, "F1\r\nF2\r\nF3\r\n", 2},
  };
  const auto setMode = [](const QString& pPath, mode_t pMode) {
    return ::chmod(QFile::encodeName(pPath).constData(), pMode) == 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    ASSERT_NO_FATAL_FAILURE(StartCase());
    const QDir exchange = QFileInfo(SampleInfoPath()).dir();
    if (c.NoCrashCopy) ASSERT_NO_FATAL_FAILURE(BlockCrashCopy());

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
    if (c.NoCrashCopy) {
      run.kill();
      ASSERT_TRUE(run.waitForFinished(30000));
    } else {
      ASSERT_EQ(::kill(static_cast<pid_t>(run.processId()), SIGTERM), 0);
      ASSERT_TRUE(run.waitForFinished(30000));
      EXPECT_EQ(run.exitCode(), 0);
    }
    ASSERT_TRUE(setMode(exchange.path(), 0755));
    if (c.JournalReadOnly) setMode(journal, 0644);
    EXPECT_EQ(SamplesWithPointsInCrashCopy(), c.NoCrashCopy ? QStringList() : QStringList{"F1"});
    EXPECT_EQ(FilesWithPointsOf("F1").filter(QRegularExpression("^Data/Results/Result.*\\.res$")).size(), 1)
        << "the automatic save holds the item";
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

// The numbers, as a place counts them, of the times the run helper said
// pWhat in its lines pSaid from the line pFrom up to the line pTo.
QList<int> Counts(const QStringList& pSaid, const QString& pWhat, qsizetype pFrom = 0, qsizetype pTo = -1) {
  QList<int> counts;
  int n = 0;
  for (qsizetype i = 0; i < (pTo < 0 ? pSaid.size() : pTo); ++i) {
    if (pSaid[i] != pWhat) continue;
    ++n;
    if (i >= pFrom) counts << n;
  }
  return counts;
}
// The line of pSaid where it said pWhat the pNth time (past its end: never).
qsizetype LineOf(const QStringList& pSaid, const QString& pWhat, int pNth) {
  qsizetype line = -1;
  for (int n = 0; n < pNth; ++n) {
    line = pSaid.indexOf(pWhat, line + 1);
    if (line < 0) return pSaid.size();
  }
  return line;
}

// The program is killed at each step of a batch that takes the file's
// records one by one, each item's points going into the crash copy as
// they come: right before and right after each write of the journal that
// keeps the records (each take notes its record on its way out of the
// file and then as held; the crash copy's write that brings an item's
// first points notes the copy as about to hold them, and once it does, the
// record goes), and before each read of the first two items. Each time the
// program that starts next on the store leaves each record either in the
// file, once, or measured in a file, never both and never neither; from
// write to write each record is given back until the crash copy holds its
// item, and from then on it stays measured.
TEST_F(ProgramSampleInfoKill, KilledAtAnyStepOfABatchEachRecordIsInTheFileOrMeasuredInAFileOnce) {
  StartCase();
  const QStringList said = RunHelper({"journal", "0", "before", "Run TD", "0", "Get TD.Intensity", "0"});
  ASSERT_TRUE(said.contains("ended")) << qPrintable(said.join(' '));
  const QList<int> writes = Counts(said, "journal");
  EXPECT_EQ(writes.size(), 12) << "two writes for each take, one as the crash copy has the item, one as it lets go";
  QList<QStringList> places = JournalWrites(1, writes.size());
  ASSERT_EQ(Counts(said, "Run TD").size(), 3);
  const QList<int> reads = Counts(said, "Get TD.Intensity", 0, LineOf(said, "Run TD", 3));
  ASSERT_GE(reads.size(), 4) << "two reads an item at least";
  for (const int read : reads) places << QStringList{"Get TD.Intensity", QString::number(read)};
  const QList<QStringList> outcomes = KillAtEach(places, [] {});
  const QString crashCopy = QDir(mBase).relativeFilePath(CrashCopyPath());
  for (int record = 0; record < 3; ++record) {
    QStringList ways;
    for (qsizetype i = 0; i < std::min(outcomes.size(), writes.size() * 2); ++i) ways << outcomes[i].value(record);
    const qsizetype measured = ways.indexOf(crashCopy);
    EXPECT_GT(measured, 0) << record;
    EXPECT_EQ(ways.mid(0, measured), QStringList(measured, "given back")) << record;
    EXPECT_EQ(ways.mid(measured), QStringList(ways.size() - measured, crashCopy)) << record;
  }
}

// No crash copy can be written (a folder stands in its place): the
// automatic save at the run's end is the first file that holds the items.
// Its write notes the file in the journal of each record whose item it
// holds with points, and once it is written the records go one by one.
// The program is killed right before and right after each of these
// journal writes; the program that starts next leaves each record in the
// file once or measured in the automatic save.
TEST_F(ProgramSampleInfoKill, KilledAroundTheAutomaticSaveEachRecordIsInTheFileOrInTheSaveOnce) {
  StartCase();
  BlockCrashCopy();
  const QStringList said = RunHelper({"journal", "0", "before", "Run TD", "0"});
  ASSERT_TRUE(said.contains("ended")) << qPrintable(said.join(' '));
  const QList<int> saving = Counts(said, "journal", LineOf(said, "Run TD", 3), said.indexOf("ended"));
  ASSERT_FALSE(saving.isEmpty()) << qPrintable(said.join(' '));
  EXPECT_EQ(saving.size(), 4) << "the note of the save, and a let-go for each record";
  EXPECT_EQ(ExpectEachRecordOnce(), QStringList(3, FilesWithPointsOf("F1").value(0)));
  EXPECT_TRUE(FilesWithPointsOf("F1").value(0).startsWith("Data/Results/")) << "no automatic save";
  KillAtEach(JournalWrites(saving.first(), saving.last()), [this] { BlockCrashCopy(); });
}

// No crash copy can be written and the run is not saved automatically; the
// system ends the program at the second sample's first read. Its close
// keeps the result as a copy beside the crash copy, whose write notes the
// file in the journal of the records of the items with points before it
// holds them; the third record stays in the file. The program, ended by
// the signal, is killed right before and right after each journal write
// of its close: the program that starts next leaves each record in the
// file once or measured in the kept copy.
TEST_F(ProgramSampleInfoKill, KilledAsTheSignalsCloseKeepsTheRunEachRecordIsInTheFileOrInTheKeptCopyOnce) {
  const auto prepare = [this] {
    BlockCrashCopy();
    SaveNotAutomatically();
  };
  StartCase();
  prepare();
  const QStringList reads = RunHelper({"Run TD", "0", "Get TD.Intensity", "0"});
  const QStringList signal{"Get TD.Intensity",
                           QString::number(Counts(reads, "Get TD.Intensity", 0, LineOf(reads, "Run TD", 2)).size() + 1),
                           "on"};
  StartCase();
  prepare();
  const QStringList said = RunHelper(signal + QStringList{"journal", "0", "before"}, true);
  const QList<int> closing = Counts(said, "journal", said.indexOf("ended"));
  ASSERT_FALSE(closing.isEmpty()) << qPrintable(said.join(' '));
  EXPECT_EQ(closing.size(), 3) << "the note of the kept copy, and a let-go for each measured record";
  const QString kept = FilesWithPointsOf("F1").value(0);
  EXPECT_TRUE(kept.contains(QRegularExpression(QStringLiteral("^System/Temp/TempData_.*\\(.*\\)\\.res$"))))
      << qPrintable(kept);
  EXPECT_EQ(ExpectEachRecordOnce(), (QStringList{kept, kept, "given back"}));
  KillAtEach(JournalWrites(closing.first(), closing.last(), signal), prepare, true);
}

// The program is killed right before and right after each write of the
// journal that keeps the records of a batch, as in the test above, while
// it takes the first two records (four writes each: the take noted, the
// record held, the crash copy noted as about to hold its item, before the
// copy is there and then beside the first item's, and the let-go; the
// third record's writes leave the journal as the second's do). The program
// that starts next on the store, giving back what the first one held, is
// killed right before and right after each write it makes of that journal
// (a record noted on its way back, the note of the file about to hold its
// item kept; the record let go); and the program that starts after it
// leaves each record either in the file, once, or measured in a file.
TEST_F(ProgramSampleInfoKill, KilledAgainAtAnyWriteOfTheNextStartsGiveBackEachRecordIsInTheFileOrMeasuredOnce) {
  int recoveries = 0;
  for (const QStringList& first : JournalWrites(1, 8)) {
    SCOPED_TRACE(qPrintable(first.join(' ')));
    // The writes the next start's give-back makes, up to its run.
    StartCase();
    RunHelper(first);
    const QStringList next = RunHelper({"recovery", "0", "before", "Run TD", "1"});
    const QList<int> writes = Counts(next, "recovery");
    for (const QStringList& second : JournalWrites(1, writes.size()))
      KillAtEach({QStringList{"recovery"} + second.mid(1)}, [&] { RunHelper(first); });
    recoveries += writes.size();
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(recoveries, 20) << "the next start's writes as it gives back what a first kill left";
}

// A journal beside the file that is a program's by its name and its owner
// file, but whose text cannot be read (cut short, as a failing disk may
// leave it), is set aside as the workbench starts, unchanged, and the user
// learns in the event log what it is and where it went: the start's
// give-back of what ended programs held answered so.
TEST_F(ProgramSampleInfoKill, AJournalThatCannotBeReadIsNamedAsSuchAsTheWorkbenchStarts) {
  StartCase();
  const QDir exchange = QFileInfo(SampleInfoPath()).dir();
  const QString name = QStringLiteral(".SampleInfo.Held.host-12-abc");
  const QByteArray cut = "Tavrix held records 1\nentry 1 held 0 0 0 0 -\n[Samples]\n";
  WriteAll(exchange.filePath(name), cut);
  WriteAll(exchange.filePath(name + QStringLiteral(".Owner")), QByteArray());
  const qsizetype before = EventTexts().size();
  ASSERT_NO_FATAL_FAILURE(StartAndEndWorkbench());
  const QString aside = exchange.filePath(QStringLiteral(".SampleInfo.Damaged/") + name);
  EXPECT_TRUE(EventTexts().mid(before).contains(
      QStringLiteral("Error in sample preparation: Files beside the sample information file were set aside "
                     "(journals of held records that could not be read: ") +
      aside + QStringLiteral(", ") + aside + QStringLiteral(".Owner)")))
      << qPrintable(EventTexts().mid(before).join('\n'));
  EXPECT_EQ(ReadAll(aside), cut);
  EXPECT_EQ(ReadAll(SampleInfoPath()), FileWith("F1\r\nF2\r\nF3\r\n"));
}

// As above, the exchange folder is made read-only once the first sample's
// record has left the file; the program is then killed right before and
// right after each write of its journal that follows: the note of the
// crash copy as about to hold the item, which goes into the entry's room
// in place (the note, then its word), before and after the crash copy's
// write; the let-go, made in place; the next take, which cannot note its
// record. The program that starts next, the folder writable again, leaves
// each record in the file once or measured in a file, never both.
TEST_F(ProgramSampleInfoKill, AJournalThatCannotBeReplacedNotesTheFileAboutToHoldTheItemInPlace) {
  const auto setMode = [this](mode_t pMode) {
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(SampleInfoPath()).path()).constData(), pMode), 0);
  };
  const QStringList stop{"Get TD.Intensity", "1", "on"};
  StartCase();
  const QStringList said = RunHelper(stop + QStringList{"journal", "0", "before"}, false, [&] { setMode(0555); });
  setMode(0755);
  if (said == QStringList{kNoModes}) GTEST_SKIP() << "this process cannot give up writing past the modes of folders";
  const QList<int> after = Counts(said, "journal", said.indexOf("at"), said.indexOf("ended"));
  ASSERT_FALSE(after.isEmpty()) << qPrintable(said.join(' '));
  EXPECT_EQ(after.size(), 5) << "the note's replace, the note and its word in place, the let-go's replace and its word";
  ASSERT_NO_FATAL_FAILURE(StartAndEndWorkbench());
  const QStringList where = ExpectEachRecordOnce();
  EXPECT_NE(where.value(0), "given back");
  EXPECT_EQ(where.mid(1), QStringList(2, "given back"));
  for (const QStringList& place : JournalWrites(after.first(), after.last(), stop)) {
    SCOPED_TRACE(qPrintable(place.join(' ')));
    StartCase();
    const QStringList killed = RunHelper(place, false, [&] { setMode(0555); });
    setMode(0755);
    EXPECT_EQ(killed.value(killed.size() - 1), "killed") << qPrintable(killed.join(' '));
    ASSERT_NO_FATAL_FAILURE(StartAndEndWorkbench());
    ExpectEachRecordOnce();
  }
}

// The program is killed once the take of the first sample's record has
// noted it on its way out of the file, before the file changed; or once the
// crash copy holds the first sample's points, before the journal let go of
// its record. Before the next start the store is moved, copied elsewhere
// (each file another of the same bytes, at another path) or copied back
// in place: the start decides by what the files hold, found in the store
// as it is now. The record still in the file is not given back into it,
// and the one the crash copy holds is not given back.
TEST_F(ProgramSampleInfoKill, OnAStoreMovedOrCopiedTheNextStartDecidesByWhatItsFilesHold) {
  const struct {
    const char* Meaning;
    QStringList Place;
    QStringList InCrashCopy;
  } kills[] = {
      {"the record noted on its way out, the file as it was", {"journal", "1", "after"}, {}},
      {"the crash copy holds the item, the record not let go", {"journal", "4", "before"}, {"F1"}},
  };
  const struct {
    const char* Meaning;
    EStoreMoved Way;
  } ways[] = {
      {"moved", EStoreMoved::Moved},
      {"copied elsewhere", EStoreMoved::CopiedElsewhere},
      {"copied back in place", EStoreMoved::CopiedBack},
  };
  for (const auto& kill : kills) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(kill.Meaning) + ", the store " + way.Meaning);
      ASSERT_NO_FATAL_FAILURE(StartCase());
      const QStringList said = RunHelper(kill.Place);
      ASSERT_EQ(said.value(said.size() - 1), "killed") << qPrintable(said.join(' '));
      ASSERT_EQ(SamplesWithPointsInCrashCopy(), kill.InCrashCopy);
      ASSERT_NO_FATAL_FAILURE(TakeStore(way.Way));
      ASSERT_NO_FATAL_FAILURE(StartAndEndWorkbench());
      const QStringList where = ExpectEachRecordOnce();
      EXPECT_EQ(where.value(0), kill.InCrashCopy.isEmpty() ? QStringLiteral("given back")
                                                           : QDir(mBase).relativeFilePath(CrashCopyPath()));
      EXPECT_EQ(ReadAll(SampleInfoPath()), FileWith(kill.InCrashCopy.isEmpty() ? "F1\r\nF2\r\nF3\r\n" : "F2\r\nF3\r\n"));
    }
  }
}

// Hundreds and thousands of copies lie kept beside the crash copy, of
// this account and of one whose name begins as this one's. The program is
// killed once its journal noted the crash copy as about to hold the first
// sample's points, before the copy's write; or once the copy holds them,
// which is then kept under a name of its own among the others, as a later
// session of the account keeps a copy left to it. The next start decides
// each time: the record no file holds goes back into the file, and the one
// the kept copy holds is let go.
TEST_F(ProgramSampleInfoKill, BesideThousandsOfKeptCopiesTheNextStartDecidesEachRecord) {
  for (const int copies : {300, 3000}) {
    for (const bool kept : {false, true}) {
      SCOPED_TRACE(QStringLiteral("%1 kept copies, %2").arg(copies).arg(kept ? "the item in a kept copy" : "the copy's write never came").toStdString());
      ASSERT_NO_FATAL_FAILURE(StartCase());
      ASSERT_NO_FATAL_FAILURE(PlantKeptCopies(copies));
      const QStringList said = RunHelper(kept ? QStringList{"journal", "4", "before"} : QStringList{"journal", "3", "after"});
      ASSERT_EQ(said.value(said.size() - 1), "killed") << qPrintable(said.join(' '));
      ASSERT_EQ(SamplesWithPointsInCrashCopy(), kept ? QStringList{"F1"} : QStringList());
      const QString keptCopy = KeptCopies::Name(CrashCopyPath(), QDateTime(QDate(2026, 2, 1), QTime(12, 0, 0)), 1);
      if (kept) ASSERT_TRUE(QFile::rename(CrashCopyPath(), keptCopy));
      ASSERT_NO_FATAL_FAILURE(StartAndEndWorkbench());
      const QStringList where = ExpectEachRecordOnce();
      EXPECT_EQ(where.value(0), kept ? QDir(mBase).relativeFilePath(keptCopy) : QStringLiteral("given back"));
      EXPECT_EQ(ReadAll(SampleInfoPath()), FileWith(kept ? "F2\r\nF3\r\n" : "F1\r\nF2\r\nF3\r\n"));
    }
  }
}

// The automatic save writes the run's text, beside its record file or
// alone, and no crash copy can be written. The save's first file notes
// itself in the journal of each record whose item it holds before it is
// written: the record file, whose text, written after it, notes nothing
// (no note names a file a kill keeps from being written while the record
// file holds the items); or the text, where it is the only file. The
// program is killed right before and right after each journal write of
// the save, among them between the save's writes and the first let-go:
// the program that starts next gives back each record no file of the save
// holds yet, and none it holds. (After the run the signal's close keeps a
// result no record file holds as a copy beside the crash copy.)
TEST_F(ProgramSampleInfoKill, KilledAroundTheAutomaticSaveOfItsTextEachRecordIsInTheFileOrInTheSaveOnce) {
  const struct {
    const char* Meaning;
    bool Record;
  } cases[] = {
      {"the record file and its text", true},
      {"the text alone", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const auto prepare = [this, &c] {
      BlockCrashCopy();
      SaveAutomatically(c.Record, true);
    };
    StartCase();
    prepare();
    const QStringList said = RunHelper({"journal", "0", "before", "Run TD", "0"});
    ASSERT_TRUE(said.contains("ended")) << qPrintable(said.join(' '));
    const QList<int> saving = Counts(said, "journal", LineOf(said, "Run TD", 3), said.indexOf("ended"));
    ASSERT_FALSE(saving.isEmpty()) << qPrintable(said.join(' '));
    EXPECT_EQ(saving.size(), 4) << "the note of the save's first file, and a let-go for each record";
    const QStringList files = FilesWithPointsOf("F1");
    EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^Data/Results/.*\\.txt$"))).size(), 1)
        << qPrintable(files.join(", "));
    EXPECT_EQ(ExpectEachRecordOnce(), QStringList(3, files.join(QStringLiteral(", "))));
    const QList<QStringList> outcomes = KillAtEach(JournalWrites(saving.first(), saving.last()), prepare);
    EXPECT_EQ(outcomes.size(), 8);
    for (qsizetype place = 0; place < outcomes.size(); ++place) {
      // Killed before the note, or past it before the file had its name.
      const bool written = place >= 2;
      for (const QString& where : outcomes[place])
        EXPECT_TRUE(written ? where.contains(QLatin1String(".txt")) : where == QLatin1String("given back"))
            << place << ": " << qPrintable(where);
    }
  }
}

// The instrument goes offline as the second sample's run command goes out:
// its record has left the file and its item has no point when the run's
// automatic save, the first file to hold the items (no crash copy can be
// written), is written. The save notes the file in the journal of the
// first record only, whose item it holds with points. The program is
// killed right before and right after each journal write from the save
// on, its close's give-back among them: the program that starts next
// leaves the first record measured in the save or in the file, and gives
// the second back, once.
TEST_F(ProgramSampleInfoKill, KilledAfterARunThatFailedTheRecordOfAnItemWithoutAPointIsGivenBackOnce) {
  const auto prepare = [this] { BlockCrashCopy(); };
  StartCase();
  prepare();
  const QStringList offline{"Run TD", "2", "offline"};
  const QStringList said = RunHelper(offline + QStringList{"Run TD", "0", "journal", "0", "before"});
  ASSERT_TRUE(said.contains("ended")) << qPrintable(said.join(' '));
  const QString saved = FilesWithPointsOf("F1").value(0);
  EXPECT_TRUE(saved.startsWith("Data/Results/")) << "no automatic save";
  EXPECT_EQ(SamplesWithPoints(QDir(mBase).filePath(saved)), QStringList{"F1"}) << "the second item holds no point";
  EXPECT_EQ(ExpectEachRecordOnce(), (QStringList{saved, "given back", "given back"}));
  const QList<int> writes = Counts(said, "journal", LineOf(said, "Run TD", 2));
  ASSERT_FALSE(writes.isEmpty()) << qPrintable(said.join(' '));
  QList<QStringList> places;
  for (const QStringList& place : JournalWrites(writes.first(), writes.last())) places << offline + place;
  for (const QStringList& outcome : KillAtEach(places, prepare))
    EXPECT_EQ(outcome.value(1), "given back") << qPrintable(outcome.join(", "));
}

// The sync of the exchange folder fails once as a sample's take changes
// the file, as on a failing disk: the first sample's, and the last one's.
// The record has left the file all the same, and the take goes on with it:
// the run measures it to its end, the event log records that the file's
// change may not survive a power cut, and the program that starts next
// gives nothing back: each record is measured once.
TEST_F(ProgramSampleInfoKill, ATakeWhoseFolderSyncFailsMeasuresItsRecordAndSaysSo) {
  const QString unsynced = QStringLiteral(
      "SampleInfo.Txt: its folder's change is made but did not reach the disk, and a power cut may undo it: "
      "Input/output error");
  for (const char* take : {"1", "3"}) {
    SCOPED_TRACE(take);
    ASSERT_NO_FATAL_FAILURE(StartCase());
    const QStringList said = RunHelper({"take", take, "unsynced"});
    ASSERT_TRUE(said.contains("ended")) << qPrintable(said.join(' '));
    const QStringList warned = EventTexts().filter(QRegularExpression(QStringLiteral("^Warning writing to disk: ")));
    ASSERT_EQ(warned.size(), 1) << qPrintable(EventTexts().join('\n'));
    EXPECT_TRUE(warned[0].endsWith(unsynced)) << qPrintable(warned[0]);
    EXPECT_EQ(ReadAll(SampleInfoPath()), FileWith(""));
    ASSERT_NO_FATAL_FAILURE(StartAndEndWorkbench());
    EXPECT_FALSE(ExpectEachRecordOnce().contains("given back"));
  }
}

// The program is killed once its journal noted the crash copy as about to
// hold the first sample's points, before the copy's write. The store is
// then moved, or copied elsewhere, and its old place holds a folder the
// account that starts next may not enter (another account's store there
// now). The crash copy the store holds now decides, wherever the journal
// is: it does not hold the item, so the record goes back once, and no
// record is named as one that could not go back.
TEST_F(ProgramSampleInfoKill, AStoresOldPlaceTheAccountMayNotEnterHasNoSayOverTheStoresFiles) {
  for (const EStoreMoved way : {EStoreMoved::Moved, EStoreMoved::CopiedElsewhere}) {
    SCOPED_TRACE(way == EStoreMoved::Moved ? "moved" : "copied elsewhere");
    ASSERT_NO_FATAL_FAILURE(StartCase());
    const QStringList said = RunHelper({"journal", "3", "after"});
    ASSERT_EQ(said.value(said.size() - 1), "killed") << qPrintable(said.join(' '));
    ASSERT_TRUE(QFileInfo(CrashCopyPath()).isFile()) << "no crash copy to decide";
    ASSERT_EQ(SamplesWithPointsInCrashCopy(), QStringList());
    const QString old = mBase;
    ASSERT_NO_FATAL_FAILURE(TakeStore(way));
    ASSERT_TRUE(QDir().mkdir(old));
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0), 0);
    const qsizetype before = EventTexts().size();
    ASSERT_NO_FATAL_FAILURE(StartAndEndWorkbench(true));
    ::chmod(QFile::encodeName(old).constData(), 0755);
    EXPECT_EQ(ExpectEachRecordOnce().value(0), "given back");
    EXPECT_EQ(ReadAll(SampleInfoPath()), FileWith("F1\r\nF2\r\nF3\r\n"));
    EXPECT_EQ(EventTexts().mid(before).filter(QStringLiteral("could not go back")), QStringList());
  }
}

}  // namespace
