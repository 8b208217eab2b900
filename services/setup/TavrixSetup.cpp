// tavrix-setup <store folder> [<ini file>] [--admin <login>] [--group <group>]
// Creates a fresh record store in the folder and, when an ini file is
// named, writes it so that it points at the store. --admin also creates
// the first administrator, whose password is read from the terminal or as
// one line of standard input, and switches the store to password login.
// --group makes a store the accounts of that group share (CStoreSetup).
// What was made is told on standard output; --help shows the usage.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "services/CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "platform/PlatformErrors.h"
#include "services/PasswordInput.h"
#include "services/StoreConfig.h"
#include "services/StoreSetup.h"
#include "services/UserListAdmin.h"

namespace {

int Fail(int32_t pError) {
  std::fprintf(stderr, "tavrix-setup: %s\n", qPrintable(CErrorService::ErrorText(pError)));
  return 1;
}

// The administrator goes into the store just made, through an ini file
// that names it whether or not one was written.
int32_t CreateAdmin(const QString& pBaseDir, const QString& pLogin, const QString& pPassword) {
  QTemporaryDir dir;
  if (!dir.isValid()) return 75;
  const QString cfg = dir.filePath(QString::fromLatin1(CStoreConfig::kFileName));
  QFile file(cfg);
  if (!file.open(QIODevice::WriteOnly)) return 75;
  file.write(CStoreConfig::CfgText(CFileUtil::FullPath(pBaseDir)).toUtf8());
  file.close();
  auto proxy = std::make_shared<CDBProxy>(cfg);
  proxy->Setup(QString());
  CUserListAdmin admin(proxy);
  int32_t result = admin.Load();
  if (result == 0) result = admin.CreateFirstAdmin(pLogin, pPassword);
  if (result == 0) result = admin.Save();
  return result;
}

// Takes "pName <value>" out of pArgs into pValue. False when the option is
// there without a value.
bool TakeOption(QStringList& pArgs, const QString& pName, QString& pValue) {
  const qsizetype at = pArgs.indexOf(pName);
  if (at < 0) return true;
  if (at + 1 >= pArgs.size() || pArgs[at + 1].isEmpty()) return false;
  pValue = pArgs[at + 1];
  pArgs.remove(at, 2);
  return true;
}

constexpr const char* kUsage =
    "usage: tavrix-setup <store folder> [<Tavrix.Cfg to write>] [--admin <login>] [--group <group>]\n";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.size() == 1 && (args[0] == QStringLiteral("--help") || args[0] == QStringLiteral("-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  QString admin;
  QString group;
  if (!TakeOption(args, QStringLiteral("--admin"), admin) || !TakeOption(args, QStringLiteral("--group"), group))
    args.clear();
  // "--help" and the like are no folder names: no store called "--help".
  const bool option = std::any_of(args.cbegin(), args.cend(), [](const QString& pArg) { return pArg.startsWith(u'-'); });
  if (args.size() < 1 || args.size() > 2 || option) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Before the password is asked: the ini file names the store as it is
  // made here, and the programs would take a longer name cut short.
  if (const QString fault = CStoreConfig::DataDirFault(CFileUtil::FullPath(args[0])); !fault.isEmpty()) {
    std::fprintf(stderr, "tavrix-setup: %s is %s; no store was made\n", qPrintable(args[0]), qPrintable(fault));
    return 2;
  }
  // The password first: without it no store is made, rather than one
  // that would let everybody in.
  QString password;
  if (!admin.isEmpty()) {
    // The name is checked by the rule of the user list before anything is made.
    if (const int32_t error = CUserListAdmin::LoginNameError(admin)) {
      std::fprintf(stderr, "tavrix-setup: %s; no store was made\n", qPrintable(CErrorService::ErrorText(error)));
      return 2;
    }
    const std::optional<QString> entered = ReadNewPassword(QStringLiteral("Password for ") + admin + u':' + u' ');
    if (!entered || entered->isEmpty()) {
      std::fprintf(stderr, "tavrix-setup: the administrator needs a password; no store was made\n");
      return 1;
    }
    password = *entered;
  }
  const int32_t result = CStoreSetup::CreateStore(args[0], args.size() > 1 ? args[1] : QString(), group);
  if (result == PlatformError::FileExists) {
    std::fprintf(stderr, "tavrix-setup: %s holds a record store already; nothing was changed\n", qPrintable(args[0]));
    return 1;
  }
  if (result == PlatformError::InvalidCall && !group.isEmpty()) {
    std::fprintf(stderr, "tavrix-setup: there is no group %s; no store was made\n", qPrintable(group));
    return 1;
  }
  if (result == PlatformError::PermissionDenied && !group.isEmpty()) {
    std::fprintf(stderr, "tavrix-setup: only a member of %s (or root) can make a store for it; no store was made\n",
                 qPrintable(group));
    return 1;
  }
  if (result != 0) return Fail(result);
  if (!admin.isEmpty()) {
    if (const int32_t error = CreateAdmin(args[0], admin, password)) return Fail(error);
  }
  // The folders as the ini file names them: absolute, a ".." after a link
  // left to lead where the system walks it.
  std::printf("made a record store in %s%s\n", qPrintable(CFileUtil::FullPath(args[0])),
              group.isEmpty() ? "" : qPrintable(QStringLiteral(" for the group ") + group));
  if (args.size() > 1) std::printf("%s points at it\n", qPrintable(CFileUtil::FullPath(args[1])));
  if (!admin.isEmpty())
    std::printf("%s is its administrator, logging in with the password (login mode 2)\n", qPrintable(admin));
  return 0;
}
