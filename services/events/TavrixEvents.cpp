// tavrix-events: prints the event log of the record store that Tavrix.Cfg
// names ($TAVRIX_CFG first, see StoreConfig.h; --cfg <file> overrides).
//
//   tavrix-events [--cfg <file>] [--since <date>] [--last <n>]
//
// One event a line, oldest first: time, user, program and text, separated
// by TABs (CStoreEvents::Line). --since takes the events from a date on
// ("yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss"), --last the last n of them. Any
// account that may read the store's files (the store's group) reads its
// events: the suite gives no right of its own over them. A log that cannot
// be read is named with the reason on standard error, the others are
// printed, and the exit status is 1.
#include <cstdio>
#include <QCoreApplication>
#include <QStringList>

#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CEventEntry.h"
#include "services/CDBProxy.h"
#include "services/StoreEvents.h"
#include "services/StoreTool.h"

namespace {

constexpr const char* kUsage =
    "usage: tavrix-events [--cfg <Tavrix.Cfg>] [--since <date>] [--last <n>]\n"
    "  prints the store's events, oldest first, one a line: time, user, program, text (separated by TABs)\n"
    "  --since <date>   the events from then on: yyyy-mm-dd, or \"yyyy-mm-dd hh:nn:ss\"\n"
    "  --last <n>       the last n events (of those from --since on)\n";

// pAsked: the user asked for it (--help), else the command line was wrong.
int Usage(bool pAsked = false) { return ToolUsage(kUsage, pAsked); }

void Say(const QString& pText) { std::fprintf(stderr, "tavrix-events: %s\n", qPrintable(pText)); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 1 && (args[0] == QStringLiteral("--help") || args[0] == QStringLiteral("-h"))) return Usage(true);
  QString cfg;
  CStoreEvents::SQuery query;
  for (qsizetype i = 0; i < args.size(); i += 2) {
    // Every option takes a value, given once.
    if (i + 1 >= args.size()) return Usage();
    const QString& value = args[i + 1];
    if (args[i] == QStringLiteral("--cfg") && cfg.isEmpty() && !value.isEmpty()) {
      cfg = value;
    } else if (args[i] == QStringLiteral("--since") && query.Since == 0) {
      try {
        if (value.trimmed().isEmpty()) CErrorService::Check(PlatformError::TypeMismatch);
        query.Since = CConvert::ParseDate(value);
      } catch (const KvError&) {
        Say(QStringLiteral("--since takes a date as yyyy-mm-dd or \"yyyy-mm-dd hh:nn:ss\", not ") + value);
        return 2;
      }
    } else if (args[i] == QStringLiteral("--last") && query.Last == 0) {
      bool ok = false;
      query.Last = value.toLongLong(&ok);
      if (!ok || query.Last < 1) {
        Say(QStringLiteral("--last takes a count of events from 1 on, not ") + value);
        return 2;
      }
    } else {
      return Usage();
    }
  }

  QString unusable;
  const auto proxy = OpenToolStore(cfg, unusable);
  if (!proxy) {
    Say(unusable);
    return 1;
  }
  QStringList failures;
  CStoreEvents(*proxy).Read(
      query, [](const CEventEntry& pEvent) { std::printf("%s\n", CStoreEvents::Line(pEvent).toUtf8().constData()); },
      failures);
  for (const QString& failure : failures) Say(failure);
  return failures.isEmpty() ? 0 : 1;
}
