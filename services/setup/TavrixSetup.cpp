// tavrix-setup <store folder> [<ini file>]
// Creates a fresh record store in the folder and, when an ini file is
// named, writes it so that it points at the store.
#include <cstdio>
#include <QCoreApplication>

#include "CErrorService.h"
#include "StoreSetup.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2 || args.size() > 3) {
    std::fprintf(stderr, "usage: tavrix-setup <store folder> [<Tavrix.Cfg to write>]\n");
    return 2;
  }
  const int32_t result = CStoreSetup::CreateStore(args[1], args.size() > 2 ? args[2] : QString());
  if (result != 0) {
    std::fprintf(stderr, "tavrix-setup: %s\n", qPrintable(CErrorService::ErrorText(result)));
    return 1;
  }
  return 0;
}
