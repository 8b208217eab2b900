#include "StoreEvents.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <QDate>
#include <QDir>
#include <QFile>

#include "CDBProxy.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CEventLog.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CSignature.h"
#include "platform/FileErrors.h"
#include "platform/PlatformErrors.h"
#include "platform/Variant.h"

namespace {

constexpr const char* kPrefix = "Events_";
constexpr const char* kExtension = ".evt";

// One period's log: its file and the days it covers.
struct SPeriodLog {
  QString Path;
  QDate First;
  QDate Last;
};

// The days a log's name covers, as CEventLog names its periods (a month,
// a day or a year); an invalid First for a file that is no period's log.
SPeriodLog PeriodOf(const QString& pFolder, const QString& pFile) {
  SPeriodLog log;
  log.Path = pFolder + QLatin1Char('/') + pFile;
  const QString period = pFile.mid(qstrlen(kPrefix), pFile.size() - qstrlen(kPrefix) - qstrlen(kExtension));
  if (const QDate day = QDate::fromString(period, QStringLiteral("yyyy-MM-dd")); day.isValid()) {
    log.First = log.Last = day;
  } else if (const QDate month = QDate::fromString(period, QStringLiteral("yyyy-MM")); month.isValid()) {
    log.First = month;
    log.Last = month.addMonths(1).addDays(-1);
  } else if (const QDate year = QDate::fromString(period, QStringLiteral("yyyy")); year.isValid()) {
    log.First = year;
    log.Last = year.addYears(1).addDays(-1);
  }
  return log;
}

// A field as the tool shows it: see CStoreEvents::Line.
QString Shown(const QString& pText) {
  QString shown;
  shown.reserve(pText.size());
  for (qsizetype i = 0; i < pText.size(); ++i) {
    const QChar c = pText.at(i);
    const bool pair = c.isHighSurrogate() && i + 1 < pText.size() && pText.at(i + 1).isLowSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(c, pText.at(i + 1)) : c.unicode();
    const auto category = QChar::category(code);
    if (code == u'\\') {
      shown += QStringLiteral("\\\\");
    } else if (category == QChar::Other_Control || category == QChar::Other_Format ||
               category == QChar::Other_Surrogate || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph) {
      const QString hex = QString::number(static_cast<uint>(code), 16).toUpper();
      shown += code < 0x100 ? QStringLiteral("\\x") + hex.rightJustified(2, u'0')
                            : QStringLiteral("\\u") + hex.rightJustified(4, u'0');
    } else {
      shown += c;
      if (pair) shown += pText.at(i + 1);
    }
    if (pair) ++i;
  }
  return shown;
}

}  // namespace

void CStoreEvents::Read(const SQuery& pQuery, const std::function<void(const CEventEntry&)>& pEach,
                        QStringList& pFailures) const {
  const QString folder = mProxy.Directory(QStringLiteral("Events"));
  // A folder this account may not read must not pass for a store without
  // events.
  if (::access(QFile::encodeName(folder).constData(), R_OK | X_OK) != 0) {
    if (errno == ENOENT) return;
    pFailures.append(CErrorService::ErrorText(
        PlatformError::FileFailure(PlatformError::PathFileAccess, folder, PlatformError::SystemReason(errno))));
    return;
  }
  const QDate since = pQuery.Since != 0 ? Variant::DateTimeFromSerial(pQuery.Since).date() : QDate();
  std::vector<SPeriodLog> logs;
  const QStringList names = QDir(folder).entryList({QLatin1String(kPrefix) + QLatin1Char('*') + QLatin1String(kExtension)},
                                                   QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
  for (const QString& name : names) {
    SPeriodLog log = PeriodOf(folder, name);
    if (log.First.isValid() && (!since.isValid() || log.Last >= since)) logs.push_back(log);
  }
  std::stable_sort(logs.begin(), logs.end(), [](const SPeriodLog& a, const SPeriodLog& b) { return a.First < b.First; });

  // The events of one log that the query takes, in their order; empty
  // when the log cannot be read.
  const auto eventsOf = [&](const SPeriodLog& pLog) {
    std::vector<std::shared_ptr<CEventEntry>> events;
    PlatformError::CFileContext context;
    try {
      std::shared_ptr<CRecord> record = std::make_shared<CEventLog>();
      CRecordFile::Load(pLog.Path, record, kMaxLogBytes);
      const auto log = std::static_pointer_cast<CEventLog>(record);
      events.reserve(static_cast<size_t>(log->Count()));
      for (int32_t i = 1; i <= log->Count(); ++i)
        if (pQuery.Since == 0 || log->Entry(i)->Date() >= pQuery.Since) events.push_back(log->Entry(i));
    } catch (const KvError& error) {
      pFailures.append(CErrorService::ErrorText(context.Failed(error.Number(), pLog.Path)));
    }
    return events;
  };

  if (pQuery.Last <= 0) {
    // Log by log: only one period's events are held at a time.
    for (const SPeriodLog& log : logs)
      for (const auto& event : eventsOf(log)) pEach(*event);
    return;
  }
  // The newest logs first, until they hold the events asked for.
  std::deque<std::shared_ptr<CEventEntry>> last;
  for (auto log = logs.rbegin(); log != logs.rend() && static_cast<int64_t>(last.size()) < pQuery.Last; ++log) {
    const auto events = eventsOf(*log);
    for (auto event = events.rbegin(); event != events.rend() && static_cast<int64_t>(last.size()) < pQuery.Last;
         ++event)
      last.push_front(*event);
  }
  for (const auto& event : last) pEach(*event);
}

QString CStoreEvents::Line(const CEventEntry& pEvent) {
  // A date no calendar holds is shown as a missing one.
  const double date = pEvent.Date();
  const QString time = Variant::IsSerialDateInRange(date) ? CConvert::FormatValue(Variant::FromSerialDate(date), 5)
                                                          : CConvert::FormatDate(CConvert::NoValue(5));
  return QStringList{time, Shown(pEvent.Created()->UserName()), Shown(pEvent.Application()), Shown(pEvent.Text())}
      .join(QLatin1Char('\t'));
}
