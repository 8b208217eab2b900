/*
 * Tests how the store proxy saves events. Each SaveEvent takes the next number from a counter file
 * under Data/Protocol, appends the event to the log of the month its date falls in, and then
 * counts it. The fixture reads and alters those files directly to check several things: numbering
 * across months and processes, waiting on a locked counter, reading logs that were cut short or
 * changed, the older file version, and refusal of links, FIFOs and folders standing in place of
 * the files. TEST_HELPER runs as a separate process to hold the lock or to write events at the
 * same time.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "kvbase/CDataBuffer.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CEventLog.h"
#include "kvbase/AppClock.h"
#include "services/testsupport/StoreTestSupport.h"

namespace {

// A date of 0 leaves the entry's own default date, which the tests read back as the current one.
std::shared_ptr<CEventEntry> Event(const QString& pText, double pDate = 0) {
  auto entry = std::make_shared<CEventEntry>();
  entry->SetText(pText);
  if (pDate != 0) entry->SetDate(pDate);
  return entry;
}

// Builds a monthly log for the date only to read its record ID text, which serves both as the key
// for ForceLoadRecord and as the log's file name.
QString PeriodOf(double pDate) {
  CEventLog log;
  log.SetPeriod(pDate, CEventLog::kMonth);
  return log.RecordID()->IDText();
}

// Reads the counter's first four bytes with the same CDataBuffer reader used for stored longs.
int32_t CounterOf(const QByteArray& pBytes) {
  CDataBuffer buffer;
  buffer.SetBytes(pBytes.left(4));
  return buffer.ReadLong();
}

}  // namespace

class EventLogTest : public StoreTest {
 protected:
  QString CounterPath() const { return Path("Data/Protocol/Event.cfg"); }
  QString LogPath(double pDate) const { return Path("Data/Protocol/") + PeriodOf(pDate) + ".evt"; }
  // A failed load is reported but still returns the log, so the test carries on and shows what was
  // read.
  std::shared_ptr<CEventLog> LoadLog(double pDate) {
    auto log = std::make_shared<CEventLog>();
    EXPECT_EQ(mProxy->ForceLoadRecord(PeriodOf(pDate), log), 0);
    return log;
  }
  // Expects the store to refuse one event with pError and change nothing.
  void ExpectRefused(int32_t pError, double pDate) {
    // Snapshots both files first, so any partial write made before the refusal shows up as a
    // difference.
    const QByteArray counter = ReadAll(CounterPath());
    const QByteArray log = ReadAll(LogPath(pDate));
    EXPECT_EQ(mProxy->SaveEvent(Event("refused", pDate)), pError);
    EXPECT_EQ(ReadAll(CounterPath()), counter);
    EXPECT_EQ(ReadAll(LogPath(pDate)), log);
  }
};

TEST_F(EventLogTest, EventsAreNumberedAndFiledUnderTheirPeriod) {
  auto first = Event("Logged in");
  const double now = first->Date();
  ASSERT_EQ(mProxy->SaveEvent(first), 0);
  EXPECT_EQ(CErrorService::Context(), QString());  // the new period's missing log is no error
  EXPECT_EQ(first->Number(), 1);
  EXPECT_EQ(ReadAll(CounterPath()), QByteArray("\x01\x00\x00\x00", 4));
  ASSERT_EQ(mProxy->SaveEvent(Event("Logged out", now)), 0);

  // Another month starts a log of its own with the event as its only entry.
  const double earlier = now - 62;
  auto old = Event("back-dated", earlier);
  ASSERT_EQ(mProxy->SaveEvent(old), 0);
  // Number 3 follows the two events of the current month, so all months share one counter.
  EXPECT_EQ(old->Number(), 3);
  EXPECT_EQ(CounterOf(ReadAll(CounterPath())), 3);

  auto log = LoadLog(now);
  ASSERT_EQ(log->Count(), 2);
  EXPECT_EQ(log->Entry(1)->Text(), "Logged in");
  EXPECT_EQ(log->Entry(2)->Number(), 2);
  auto older = LoadLog(earlier);
  ASSERT_EQ(older->Count(), 1);
  EXPECT_EQ(older->Entry(1)->Text(), "back-dated");
}

TEST_F(EventLogTest, ALogThatCannotBeReadRefusesTheEventAndStaysAsItWas) {
  const double now = Event("x")->Date();
  ASSERT_EQ(mProxy->SaveEvent(Event("kept", now)), 0);
  const QByteArray good = ReadAll(LogPath(now));
  // The month's log is cut to a length that cannot be read. The event is refused, and neither the
  // log nor the counter changes.
  WriteAll(LogPath(now), good.left(good.size() - 3));
  const QByteArray counter = ReadAll(CounterPath());
  auto refused = Event("refused", now);
  EXPECT_NE(mProxy->SaveEvent(refused), 0);
  EXPECT_EQ(ReadAll(LogPath(now)), good.left(good.size() - 3));
  EXPECT_EQ(ReadAll(CounterPath()), counter);

  // A log that cannot be written: the counter stays as well.
  const double later = now + 93;
  ASSERT_TRUE(QDir().mkpath(LogPath(later)));  // a folder where the file would go
  EXPECT_NE(mProxy->SaveEvent(Event("unsaved", later)), 0);
  EXPECT_EQ(ReadAll(CounterPath()), counter);
}

TEST_F(EventLogTest, AHeldCounterFileIsWaitedForAndGivesRecordLockedOnlyAfterTenSeconds) {
  ASSERT_EQ(mProxy->SaveEvent(Event("first")), 0);
  const double now = Event("x")->Date();

  // Held by this very process through another open, for three seconds: the
  // event waits and is recorded.
  int fd = ::open(QFile::encodeName(CounterPath()).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  CAppTimer release;
  release.SetInterval(3000);
  release.SetSingleShot(true);
  // Closing fd drops the lock. The timer has to fire while SaveEvent is still waiting for it to be
  // released.
  QObject::connect(&release, &CAppTimer::Timeout, [&fd]() {
    ::close(fd);
    fd = -1;
  });
  release.Start();
  int64_t start = TestClock().NowMs();
  auto waited = Event("waited", now);
  ASSERT_EQ(mProxy->SaveEvent(waited), 0);
  EXPECT_EQ(waited->Number(), 2);
  EXPECT_GE(TestClock().NowMs() - start, 3000);
  // The save finishes soon after the release, between 3000 and 3500 ms on TestClock.
  EXPECT_LT(TestClock().NowMs() - start, 3500);
  ASSERT_EQ(fd, -1);

  // Held for good: refused after ten seconds, with nothing changed.
  fd = ::open(QFile::encodeName(CounterPath()).constData(), O_RDWR);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  start = TestClock().NowMs();
  ExpectRefused(Err(CDBProxy::DBRecLocked), now);
  // With the lock never released, the refusal comes after exactly ten seconds on TestClock.
  EXPECT_EQ(TestClock().NowMs() - start, 10000);
  ::close(fd);

  // Held by another process.
  QProcess holder;
  holder.start(TEST_HELPER, {"hold", CounterPath()});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(holder.waitForReadyRead(30000));
  // The helper prints "locked" once it holds the counter. The test closes the helper's input when
  // done, then expects a clean exit.
  ASSERT_EQ(holder.readLine().trimmed(), "locked");
  ExpectRefused(Err(CDBProxy::DBRecLocked), now);
  EXPECT_EQ(MessageText(Err(CDBProxy::DBRecLocked)), "Record is locked");
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_EQ(holder.exitCode(), 0);

  auto next = Event("after the lock");
  ASSERT_EQ(mProxy->SaveEvent(next), 0);
  // Number 3 shows that the refused attempts used up no number.
  EXPECT_EQ(next->Number(), 3);
}

TEST_F(EventLogTest, EventsAreAppendedWithoutRewritingTheMonth) {
  const double now = Event("x")->Date();
  QByteArray before;
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(mProxy->SaveEvent(Event(QString("event %1").arg(i), now)), 0);
    const QByteArray after = ReadAll(LogPath(now));
    // Each save adds bytes after the old content and never rewrites it, so the previous file must
    // remain a prefix.
    EXPECT_TRUE(after.startsWith(before)) << "event " << i << " rewrote what was there";
    EXPECT_GT(after.size(), before.size());
    before = after;
  }
  auto log = LoadLog(now);
  ASSERT_EQ(log->Count(), 4);
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(log->Entry(i)->Number(), i);
    EXPECT_EQ(log->Entry(i)->Text(), QString("event %1").arg(i));
  }

  // A month's log of the older file version is read, and from the next
  // event on kept in the current one.
  const double older = now - 62;
  // Lays out a month's log by hand in the older file layout: a header, a long, the class name and
  // then the saved log.
  CEventLog old;
  old.SetPeriod(older, CEventLog::kMonth);
  old.SetCount(1);
  auto kept = Event("kept from before", older);
  kept->SetNumber(3);
  old.SetEntry(1, kept);
  CDataBuffer content;
  old.Save(content);
  CDataBuffer file;
  file.WriteLong(1);
  file.WriteString("CEventLog");
  file.WriteBytes(content.GetBytes());
  WriteAll(LogPath(older), "TVRX" + file.GetBytes());
  ASSERT_EQ(LoadLog(older)->Count(), 1);
  ASSERT_EQ(mProxy->SaveEvent(Event("added", older)), 0);
  ASSERT_EQ(mProxy->SaveEvent(Event("added again", older)), 0);
  auto converted = LoadLog(older);
  ASSERT_EQ(converted->Count(), 3);
  EXPECT_EQ(converted->Entry(1)->Text(), "kept from before");
  // Entry 1 keeps its stored number 3, while the new events continue the shared counter. The
  // current month already used 1 to 4, so they become 5 and 6.
  EXPECT_EQ(converted->Entry(3)->Number(), 6);
}

TEST_F(EventLogTest, NumbersAreNeverUsedTwiceWhenTheCounterFellBehindTheLog) {
  const double now = Event("x")->Date();
  ASSERT_EQ(mProxy->SaveEvent(Event("one", now)), 0);
  ASSERT_EQ(mProxy->SaveEvent(Event("two", now)), 0);
  // What a crash between storing the event and counting it left behind.
  WriteAll(CounterPath(), QByteArray("\x01\x00\x00\x00", 4));
  auto third = Event("three", now);
  ASSERT_EQ(mProxy->SaveEvent(third), 0);
  // The next number comes from above the log's highest number, 3, not from the stale counter, and
  // the counter is raised to match.
  EXPECT_EQ(third->Number(), 3);
  EXPECT_EQ(CounterOf(ReadAll(CounterPath())), 3);
  // A lost counter file as well.
  ASSERT_TRUE(QFile::remove(CounterPath()));
  auto fourth = Event("four", now);
  ASSERT_EQ(mProxy->SaveEvent(fourth), 0);
  // Even with no counter file at all, the log still yields 4.
  EXPECT_EQ(fourth->Number(), 4);
  auto log = LoadLog(now);
  ASSERT_EQ(log->Count(), 4);
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(log->Entry(i)->Number(), i);
}

TEST_F(EventLogTest, AnEventCutShortIsPassedOverAndAChangedOneRefusesTheLog) {
  const double now = Event("x")->Date();
  ASSERT_EQ(mProxy->SaveEvent(Event("one", now)), 0);
  ASSERT_EQ(mProxy->SaveEvent(Event("two", now)), 0);
  const QByteArray whole = ReadAll(LogPath(now));

  // The write of a third event that never finished.
  ASSERT_EQ(mProxy->SaveEvent(Event("three", now)), 0);
  const QByteArray three = ReadAll(LogPath(now));
  WriteAll(LogPath(now), three.left(three.size() - 5));
  // The partly written third event is passed over when loading, so only two entries are read.
  EXPECT_EQ(LoadLog(now)->Count(), 2);
  auto next = Event("after the cut", now);
  ASSERT_EQ(mProxy->SaveEvent(next), 0);
  auto log = LoadLog(now);
  ASSERT_EQ(log->Count(), 3);
  EXPECT_EQ(log->Entry(3)->Text(), "after the cut");
  // The new event replaces the fragment, so the bytes of the two whole events stay in place.
  EXPECT_TRUE(ReadAll(LogPath(now)).startsWith(whole));

  // One changed byte in a stored event: the log is refused, not extended.
  QByteArray changed = ReadAll(LogPath(now));
  const qsizetype at = changed.indexOf("after the cut");
  ASSERT_GT(at, 0);
  changed[at] = 'A';
  WriteAll(LogPath(now), changed);
  auto damaged = std::make_shared<CEventLog>();
  // A changed stored event fails the whole load with DBRecTampered and leaves the log empty,
  // rather than yielding some of its entries.
  EXPECT_EQ(mProxy->ForceLoadRecord(PeriodOf(now), damaged), Err(CDBProxy::DBRecTampered));
  EXPECT_EQ(damaged->Count(), 0);
  ExpectRefused(Err(CDBProxy::DBRecTampered), now);
  EXPECT_EQ(MessageText(Err(CDBProxy::DBRecTampered)), "Record is corrupted");

  // The byte count of an event before the last changed to more than the
  // file holds: that is no write cut short, as the file still ends in a
  // whole event; passing over it would drop every event after it.
  const double later = now + 93;
  ASSERT_EQ(mProxy->SaveEvent(Event("first", later)), 0);
  const qsizetype secondAt = ReadAll(LogPath(later)).size();
  for (const char* text : {"second", "third"}) ASSERT_EQ(mProxy->SaveEvent(Event(text, later)), 0);
  QByteArray counted = ReadAll(LogPath(later));
  // secondAt is the file size after the first event, so these four bytes are the byte count at the
  // start of the second event.
  counted.replace(secondAt, 4, QByteArray("\xff\xff\xff\x7f", 4));
  WriteAll(LogPath(later), counted);
  auto miscounted = std::make_shared<CEventLog>();
  EXPECT_EQ(mProxy->ForceLoadRecord(PeriodOf(later), miscounted), Err(CDBProxy::DBRecTampered));
  EXPECT_EQ(miscounted->Count(), 0);
  // Appending checks the last event only, and cuts nothing off.
  ASSERT_EQ(mProxy->SaveEvent(Event("fourth", later)), 0);
  // The damaged count sits before the last event and goes unchecked here, so the file is only
  // extended.
  EXPECT_TRUE(ReadAll(LogPath(later)).startsWith(counted));
}

TEST_F(EventLogTest, LinksPlantedInTheStoreAreNeverWrittenThrough) {
  const double now = Event("x")->Date();
  const QString outside = mDir.path() + "/outside.bin";
  WriteAll(outside, "not the store's");
  // The counter.
  ASSERT_TRUE(QFile::link(outside, CounterPath()));
  EXPECT_NE(mProxy->SaveEvent(Event("through the counter", now)), 0);
  EXPECT_EQ(ReadAll(outside), "not the store's");
  ASSERT_TRUE(QFile::remove(CounterPath()));
  // The month's log, new and existing.
  ASSERT_TRUE(QFile::link(outside, LogPath(now)));
  EXPECT_NE(mProxy->SaveEvent(Event("through a new log", now)), 0);
  EXPECT_EQ(ReadAll(outside), "not the store's");
  ASSERT_TRUE(QFile::remove(LogPath(now)));
  ASSERT_EQ(mProxy->SaveEvent(Event("stored", now)), 0);
  const QString kept = mDir.path() + "/kept.evt";
  ASSERT_TRUE(QFile::rename(LogPath(now), kept));
  ASSERT_TRUE(QFile::link(kept, LogPath(now)));
  const QByteArray before = ReadAll(kept);
  // The existing log is moved aside and linked back. The save must be refused, and the link must
  // stay a link rather than being replaced by a regular file.
  EXPECT_NE(mProxy->SaveEvent(Event("through an old log", now)), 0);
  EXPECT_EQ(ReadAll(kept), before);
  EXPECT_TRUE(QFileInfo(LogPath(now)).isSymLink());
}

// Whatever stands in the place of the counter or of the month's log, new or
// being appended to, the refusal names the file and why.
TEST_F(EventLogTest, AnEventThatCannotBeSavedNamesTheFileInTheWay) {
  const double now = Event("x")->Date();
  const double later = now + 93;
  ASSERT_EQ(mProxy->SaveEvent(Event("stored", now)), 0);
  const QString outside = mDir.path() + "/outside.bin";
  WriteAll(outside, "not the store's");
  const auto fifo = [](const QString& pPath) { ASSERT_EQ(::mkfifo(QFile::encodeName(pPath).constData(), 0600), 0); };
  const auto folder = [](const QString& pPath) { ASSERT_TRUE(QDir().mkpath(pPath)); };
  const auto link = [&](const QString& pPath) { ASSERT_TRUE(QFile::link(outside, pPath)); };
  const QString notRegular = "not a regular file";
  // A folder's reason is the system's own message for EISDIR, while FIFOs and links get fixed
  // texts.
  const QString directory = QString::fromLocal8Bit(std::strerror(EISDIR));
  const QString linkInPlace = "a symbolic link in the place of the file";
  const struct {
    const char* Meaning;
    QString Path;
    std::function<void(const QString&)> Plant;
    double Date;
    QString Reason;
  } cases[] = {
      {"a FIFO for the counter", CounterPath(), fifo, now, notRegular},
      {"a folder for the counter", CounterPath(), folder, now, directory},
      {"a link for the counter", CounterPath(), link, now, linkInPlace},
      {"a FIFO for the log appended to", LogPath(now), fifo, now, notRegular},
      {"a folder for a new log", LogPath(later), folder, later, directory},
      {"a link for the log appended to", LogPath(now), link, now, linkInPlace},
      {"a FIFO for a new log", LogPath(later), fifo, later, notRegular},
      {"a folder for the log appended to", LogPath(now), folder, now, directory},
      {"a link for a new log", LogPath(later), link, later, linkInPlace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QString kept = mDir.path() + "/kept";
    // Any file already at the path is moved aside so the planted object can take its place, and it
    // is restored after the check.
    ASSERT_TRUE(!QFileInfo::exists(c.Path) || QFile::rename(c.Path, kept));
    c.Plant(c.Path);
    // Set beforehand so the check proves the refusal overwrites any earlier context.
    CErrorService::SetContext("an earlier failure");
    EXPECT_NE(mProxy->SaveEvent(Event("refused", c.Date)), 0);
    EXPECT_EQ(CErrorService::Context(), c.Path + ": " + c.Reason);
    ASSERT_TRUE(QFileInfo(c.Path).isDir() ? QDir(c.Path).removeRecursively() : QFile::remove(c.Path));
    ASSERT_TRUE(!QFileInfo::exists(kept) || QFile::rename(kept, c.Path));
  }
  EXPECT_EQ(ReadAll(outside), "not the store's");
  EXPECT_EQ(LoadLog(now)->Count(), 1);
}

TEST_F(EventLogTest, FourProcessesAtOnceLoseNoEventAndShareNoNumber) {
  constexpr int kEach = 50;
  std::vector<std::unique_ptr<QProcess>> writers;
  for (int w = 0; w < 4; ++w) {
    writers.push_back(std::make_unique<QProcess>());
    writers.back()->start(TEST_HELPER, {"events", mCfg, QString::number(kEach)});
  }
  QList<int> numbers;
  for (auto& writer : writers) {
    ASSERT_TRUE(writer->waitForFinished(60000));
    EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().constData();
    for (const QByteArray& line : writer->readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) numbers << line.toInt();
  }
  std::sort(numbers.begin(), numbers.end());
  // 4 × 50 = 200 numbers, which after sorting must be exactly 1 to 200, with no gap and no
  // duplicate. The current month's log must hold all 200.
  ASSERT_EQ(numbers.size(), 4 * kEach);
  for (int i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i + 1);
  EXPECT_EQ(LoadLog(Event("x")->Date())->Count(), 4 * kEach);
}

TEST_F(EventLogTest, TwoProcessesShareOneNumberSequence) {
  auto run = [&](int pCount) {
    QProcess writer;
    writer.start(TEST_HELPER, {"events", mCfg, QString::number(pCount)});
    EXPECT_TRUE(writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();
    return QString::fromLatin1(writer.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  };
  // Numbers alternate between the helper and this process: 1 to 3, then 4, then 5 and 6, all from
  // one sequence.
  EXPECT_EQ(run(3), (QStringList{"1", "2", "3"}));
  auto mine = Event("from the test");
  ASSERT_EQ(mProxy->SaveEvent(mine), 0);
  EXPECT_EQ(mine->Number(), 4);
  EXPECT_EQ(run(2), (QStringList{"5", "6"}));

  auto log = LoadLog(mine->Date());
  ASSERT_EQ(log->Count(), 6);
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(log->Entry(i)->Number(), i);
}
