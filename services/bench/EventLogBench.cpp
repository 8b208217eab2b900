// Reports what one event costs the record store (SaveEvent: the counter
// taken under its lock, the event appended to its month's log) in months
// that already hold a few, a thousand and thirty thousand events, beside a
// reference measured in the same run: the same counter taken the same way
// and the event's bytes appended to a plain file, the least any log that
// numbers its events does. The cost of an event should not grow with the
// month; the ratios hold on any machine, the times do not.
// Run: eventlog_bench
#include <cstdio>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "kvbase/CDataBuffer.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CEventLog.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/testsupport/BenchReport.h"
#include "BenchStore.h"

namespace {

constexpr int kSizes[] = {10, 1000, 30000};
constexpr int kMeasured = 300;  // events timed per size, in rounds of kBatch
constexpr int kBatch = 30;

std::shared_ptr<CEventEntry> Event(double pDate, int pNumber) {
  auto entry = std::make_shared<CEventEntry>();
  entry->SetDate(pDate);
  entry->SetText(QStringLiteral("Measurement of sample %1 finished").arg(pNumber));
  entry->SetApplication(QStringLiteral("Workbench"));
  entry->SetComputer(QStringLiteral("lab-pc-07"));
  return entry;
}

// The least an event costs: the counter locked, read and written, the
// event's bytes appended to a plain file.
void PlainEvent(const QByteArray& pCounter, const QByteArray& pLog, const QByteArray& pBytes) {
  const int counter = ::open(pCounter.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ::flock(counter, LOCK_EX);
  char number[4] = {};
  (void)!::pread(counter, number, sizeof number, 0);
  ++number[0];
  (void)!::pwrite(counter, number, sizeof number, 0);
  const int log = ::open(pLog.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  (void)!::write(log, pBytes.constData(), static_cast<size_t>(pBytes.size()));
  ::close(log);
  ::close(counter);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const std::unique_ptr<CDBProxy> made = MakeBenchStore(dir);
  if (!made) return 1;
  CDBProxy& store = *made;
  const QByteArray plainCounter = QFile::encodeName(dir.filePath(QStringLiteral("plain.cnt")));
  const QByteArray plainLog = QFile::encodeName(dir.filePath(QStringLiteral("plain.log")));

  std::printf("%-34s %14s %14s %8s\n", "events in the month before", "SaveEvent", "reference", "ratio");
  // Each size has a month of its own, a year apart from the others.
  double month = 40000;
  for (const int size : kSizes) {
    month += 400;
    CEventLog log;
    log.SetPeriod(month, CEventLog::kMonth);
    const QString path = store.Directory(QStringLiteral("Events")) + QLatin1Char('/') + log.RecordID()->IDText() +
                         QStringLiteral(".evt");
    if (store.SaveEvent(Event(month, 0)) != 0) return 1;
    {
      // The month filled as its events would have filled it, one appended
      // item each, without timing it.
      CRecordFile::CAppender appender;
      if (!appender.Open(path)) return 1;
      for (int n = 1; n < size; ++n) appender.Append(*Event(month, n));
    }
    std::vector<double> saved;
    std::vector<double> plain;
    const QByteArray bytes = [&] {
      CDataBuffer buffer;
      Event(month, 0)->Save(buffer);
      return buffer.GetBytes();
    }();
    for (int round = 0; round < kMeasured / kBatch; ++round) {
      QElapsedTimer timer;
      timer.start();
      for (int n = 0; n < kBatch; ++n)
        if (store.SaveEvent(Event(month, n)) != 0) return 1;
      saved.push_back(timer.nsecsElapsed() / 1e6 / kBatch);
      timer.restart();
      for (int n = 0; n < kBatch; ++n) PlainEvent(plainCounter, plainLog, bytes);
      plain.push_back(timer.nsecsElapsed() / 1e6 / kBatch);
    }
    std::printf("%-34d %11.3f ms %11.3f ms %8.1f\n", size, Median(saved), Median(plain), Median(saved) / Median(plain));
  }
  return 0;
}
