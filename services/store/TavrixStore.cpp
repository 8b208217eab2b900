// tavrix-store: prints the ini file "Tavrix.Cfg" the programs find
// (StoreConfig.h) and the base folder of the record store it names, a line
// each, as the programs take them, so that scripts/start starts them on the
// store they would find themselves and says which one it is.
//
// Exit status 0 with the two lines; 3 when there is no ini file (TAVRIX_CFG
// unset and none in the account's or the system's configuration folder), so
// that the programs would take the current folder for the store; 1 with the
// reason when the file found cannot be read, or names no base folder, or
// when TAVRIX_CFG names a file that is not there; 2 with the usage.
#include <cstdio>
#include <QCoreApplication>
#include <QFile>

#include "kvbase/CErrorService.h"
#include "platform/IniFile.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"
#include "services/CDBProxy.h"
#include "services/StoreConfig.h"
#include "services/StoreTool.h"

namespace {

constexpr const char* kUsage =
    "usage: tavrix-store\n"
    "  prints the ini file Tavrix.Cfg the programs find ($TAVRIX_CFG, else $XDG_CONFIG_HOME/tavrix, else /etc/tavrix)\n"
    "  and the store folder it names, a line each; exit status 3 when there is no such file\n";

void Say(const QString& pText) { std::fprintf(stderr, "tavrix-store: %s\n", qPrintable(pText)); }

void Print(const QString& pPath) { std::printf("%s\n", QFile::encodeName(pPath).constData()); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (!args.isEmpty()) return ToolUsage(kUsage, args.size() == 1 && (args[0] == "--help" || args[0] == "-h"));

  const QString cfg = CStoreConfig::CfgFilePath();
  if (SafeFile::LookUp(cfg) == PlatformError::FileNotFound) {
    if (!qEnvironmentVariableIsEmpty("TAVRIX_CFG")) {
      Say(QStringLiteral("TAVRIX_CFG names ") + cfg + QStringLiteral(", which does not exist"));
      return 1;
    }
    Say(QStringLiteral("no ini file ") + QLatin1String(CStoreConfig::kFileName) +
        QStringLiteral(": the programs would take the current folder for the store"));
    return 3;
  }
  try {
    // Without its base folder the ini file leaves the programs to take the
    // current folder for the store.
    if (CIniFile::ReadString(cfg, QStringLiteral("FileServer"), QStringLiteral("DataDir"), QString()).isEmpty()) {
      Say(cfg + QStringLiteral(" names no store (no DataDir in its [FileServer] section)"));
      return 1;
    }
    CDBProxy proxy(cfg);
    proxy.Setup(QString());
    Print(cfg);
    Print(proxy.BaseDir());
  } catch (const KvError& error) {
    Say(CErrorService::ErrorText(error.Number()));
    return 1;
  }
  return 0;
}
