// A second process for the event log and the application object tests.
//   hold <file>            locks the file as the event writers do, prints
//                          "locked" and keeps the lock until stdin closes
//   events <ini file> <n>  records n events and prints their numbers
//   escape                 the suite's application object, whose first
//                          event's handler raises 13: prints what the
//                          error panel shows, then "still running" from
//                          the next event, and ends with 0
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CEventEntry.h"
#include "services/CDBProxy.h"
#include "services/SuiteApplication.h"

namespace {

// Raises from the handler of its first event; the second ends the program.
class CRaisingObject : public QObject {
 public:
  bool event(QEvent* pEvent) override {
    if (pEvent->type() == QEvent::User) {
      CErrorService::SetContext(QStringLiteral("KVEWLEnd"));
      CErrorService::Check(PlatformError::TypeMismatch);
    }
    if (pEvent->type() == QEvent::User + 1) {
      std::printf("%s\nstill running\n", qPrintable(CAppServices::ErrorShown()));
      QCoreApplication::exit(0);
      return true;
    }
    return QObject::event(pEvent);
  }
};

int Escape(int argc, char** argv) {
  CSuiteApplication app(argc, argv);
  CRaisingObject raising;
  raising.setObjectName(QStringLiteral("KVEScanType"));
  QCoreApplication::postEvent(&raising, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&raising, new QEvent(QEvent::Type(QEvent::User + 1)));
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "escape") == 0) return Escape(argc, argv);
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == "hold") {
    const int fd = ::open(QFile::encodeName(args[2]).constData(), O_RDWR | O_CREAT, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
    std::printf("locked\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    ::close(fd);
    return 0;
  }
  if (args.size() == 4 && args[1] == "events") {
    CDBProxy proxy(args[2]);
    proxy.Setup(QString());
    for (int i = 0; i < args[3].toInt(); ++i) {
      auto entry = std::make_shared<CEventEntry>();
      entry->SetText(QStringLiteral("from the helper"));
      if (const int32_t error = proxy.SaveEvent(entry)) {
        std::fprintf(stderr, "event %d refused: %d\n", i + 1, error);
        return 1;
      }
      std::printf("%d\n", entry->Number());
    }
    return 0;
  }
  return 2;
}
