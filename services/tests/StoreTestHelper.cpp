// A second process for the event log tests.
//   hold <file>            locks the file as the event writers do, prints
//                          "locked" and keeps the lock until stdin closes
//   events <ini file> <n>  records n events and prints their numbers
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <QCoreApplication>
#include <QFile>

#include "services/CDBProxy.h"
#include "kvbase/CEventEntry.h"

int main(int argc, char** argv) {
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
