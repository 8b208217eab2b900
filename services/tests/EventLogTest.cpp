#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "kvbase/CDataBuffer.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CEventLog.h"
#include "StoreTestSupport.h"

namespace {

std::shared_ptr<CEventEntry> Event(const QString& pText, double pDate = 0) {
  auto entry = std::make_shared<CEventEntry>();
  entry->SetText(pText);
  if (pDate != 0) entry->SetDate(pDate);
  return entry;
}

QString PeriodOf(double pDate) {
  CEventLog log;
  log.SetPeriod(pDate, CEventLog::kMonth);
  return log.RecordID()->IDText();
}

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
  std::shared_ptr<CEventLog> LoadLog(double pDate) {
    auto log = std::make_shared<CEventLog>();
    EXPECT_EQ(mProxy->ForceLoadRecord(PeriodOf(pDate), log), 0);
    return log;
  }
  // Expects the store to refuse one event with pError and change nothing.
  void ExpectRefused(int32_t pError, double pDate) {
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

TEST_F(EventLogTest, AHeldCounterFileGivesRecordLockedAfterTenTriesOnTheAppClock) {
  ASSERT_EQ(mProxy->SaveEvent(Event("first")), 0);
  const double now = Event("x")->Date();

  // Held by this very process through another open: refused as well.
  const int fd = ::open(QFile::encodeName(CounterPath()).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const int64_t start = TestClock().NowMs();
  ExpectRefused(Err(CDBProxy::DBRecLocked), now);
  EXPECT_EQ(TestClock().NowMs() - start, 1000);
  ::close(fd);

  // Held by another process.
  QProcess holder;
  holder.start(TEST_HELPER, {"hold", CounterPath()});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(holder.waitForReadyRead(30000));
  ASSERT_EQ(holder.readLine().trimmed(), "locked");
  ExpectRefused(Err(CDBProxy::DBRecLocked), now);
  EXPECT_EQ(MessageText(Err(CDBProxy::DBRecLocked)), "Record is locked");
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_EQ(holder.exitCode(), 0);

  auto next = Event("after the lock");
  ASSERT_EQ(mProxy->SaveEvent(next), 0);
  EXPECT_EQ(next->Number(), 2);
}

TEST_F(EventLogTest, TwoProcessesShareOneNumberSequence) {
  auto run = [&](int pCount) {
    QProcess writer;
    writer.start(TEST_HELPER, {"events", mCfg, QString::number(pCount)});
    EXPECT_TRUE(writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();
    return QString::fromLatin1(writer.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  };
  EXPECT_EQ(run(3), (QStringList{"1", "2", "3"}));
  auto mine = Event("from the test");
  ASSERT_EQ(mProxy->SaveEvent(mine), 0);
  EXPECT_EQ(mine->Number(), 4);
  EXPECT_EQ(run(2), (QStringList{"5", "6"}));

  auto log = LoadLog(mine->Date());
  ASSERT_EQ(log->Count(), 6);
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(log->Entry(i)->Number(), i);
}
