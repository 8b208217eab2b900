// tavrix-users: keeps the user list of the record store that Tavrix.Cfg
// names ($TAVRIX_CFG first, see StoreConfig.h; --cfg <file> overrides).
//
//   tavrix-users [--cfg <file>] list
//   tavrix-users [--cfg <file>] add <login> [<display name>]
//   tavrix-users [--cfg <file>] remove <login>
//   tavrix-users [--cfg <file>] activate <login>
//   tavrix-users [--cfg <file>] deactivate <login>
//   tavrix-users [--cfg <file>] passwd <login>
//   tavrix-users [--cfg <file>] mode 1|2
//   tavrix-users [--cfg <file>] groups <login> [<right group>...]
//
// passwd reads the new password from the terminal (twice, not shown) or as
// one line of standard input; an empty password removes it. New users are
// inactive until activated.
#include <cstdio>
#include <memory>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include "services/CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CUser.h"
#include "services/CUserInfo.h"
#include "platform/PlatformErrors.h"
#include "services/PasswordInput.h"
#include "services/UserListAdmin.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tavrix-users [--cfg <Tavrix.Cfg>] <command>\n"
               "  list\n"
               "  add <login> [<display name>]\n"
               "  remove <login>\n"
               "  activate <login> | deactivate <login>\n"
               "  passwd <login>            (password from the terminal or one line of stdin)\n"
               "  mode 1|2                  (1 system accounts, 2 passwords of the suite)\n"
               "  groups <login> [<group>...]\n");
  return 2;
}

int Say(const QString& pText) {
  std::fprintf(stderr, "tavrix-users: %s\n", qPrintable(pText));
  return 1;
}

int Fail(int32_t pError) {
  std::fprintf(stderr, "tavrix-users: %s\n", qPrintable(CErrorService::ErrorText(pError)));
  return 1;
}

void List(CUserListAdmin& pAdmin) {
  CUserInfo& info = pAdmin.UserInfo();
  std::printf("login mode %d\n", info.LoginMode());
  for (int32_t i = 1; i <= info.NrUser(); ++i) {
    const auto user = info.UserRef(i);
    QStringList groups;
    for (int32_t g = 1; g <= user->RightGroupCount(); ++g) groups.append(user->RightGroupName(g));
    std::printf("%s\t%s\t%s\t%s\t%s\n", qPrintable(user->LoginName()), qPrintable(user->DisplayName()),
                user->Active() ? "active" : "inactive", info.Password(i).isEmpty() ? "no password" : "password",
                qPrintable(groups.join(u',')));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString cfg;
  if (!args.isEmpty() && args[0] == QStringLiteral("--cfg")) {
    if (args.size() < 2) return Usage();
    cfg = args[1];
    args = args.mid(2);
  }
  if (args.isEmpty()) return Usage();
  const QString command = args.takeFirst();
  const QStringList commands{QStringLiteral("list"),     QStringLiteral("add"),        QStringLiteral("remove"),
                             QStringLiteral("activate"), QStringLiteral("deactivate"), QStringLiteral("passwd"),
                             QStringLiteral("mode"),     QStringLiteral("groups")};
  if (!commands.contains(command)) return Usage();

  auto proxy = std::make_shared<CDBProxy>(cfg);
  try {
    proxy->Setup(QString());
  } catch (const KvError& error) {
    return Fail(error.Number());
  }
  // A mistyped ini file name must not make a user list in the current
  // folder, nor a folder that holds no store get one.
  if (!QFileInfo(proxy->CfgFile()).isFile())
    return Say(QStringLiteral("the ini file ") + proxy->CfgFile() + QStringLiteral(" does not exist"));
  if (!QFileInfo(proxy->Directory(QStringLiteral("UserInfo"))).isDir())
    return Say(proxy->BaseDir() + QStringLiteral(" (named by ") + proxy->CfgFile() +
               QStringLiteral(") holds no record store"));
  CUserListAdmin admin(proxy);
  if (const int32_t error = admin.Load()) return Fail(error);

  // The user a command names must be there (or, for add, not yet).
  const auto known = [&](const QString& pLogin) { return admin.Find(pLogin) > 0; };
  const QString unknown = QStringLiteral("there is no user ") + args.value(0);
  const QString subject = args.value(0);

  int32_t result = 0;
  if (command == QStringLiteral("list") && args.isEmpty()) {
    List(admin);
    return 0;
  } else if (command == QStringLiteral("add") && (args.size() == 1 || args.size() == 2)) {
    if (known(args[0])) return Say(args[0] + QStringLiteral(" is a user already"));
    result = admin.AddUser(args[0], args.value(1));
    if (result == PlatformError::InvalidCall)
      return Say(QStringLiteral("a login name must not be empty, begin or end with a blank, or hold \";\""));
  } else if (command == QStringLiteral("remove") && args.size() == 1) {
    if (!known(args[0])) return Say(unknown);
    result = admin.RemoveUser(args[0]);
  } else if ((command == QStringLiteral("activate") || command == QStringLiteral("deactivate")) && args.size() == 1) {
    if (!known(args[0])) return Say(unknown);
    result = admin.SetActive(args[0], command == QStringLiteral("activate"));
  } else if (command == QStringLiteral("passwd") && args.size() == 1) {
    if (!known(args[0])) return Say(unknown);
    const std::optional<QString> password = ReadNewPassword(QStringLiteral("New password: "));
    if (!password) return Say(QStringLiteral("no password read, or the two entries differ"));
    result = admin.SetPassword(args[0], *password);
  } else if (command == QStringLiteral("mode") && args.size() == 1) {
    bool ok = false;
    const int mode = args[0].toInt(&ok);
    if (!ok || (mode != 1 && mode != 2))
      return Say(QStringLiteral("the login mode is 1 (system accounts) or 2 (passwords of the suite)"));
    result = admin.SetLoginMode(mode);
  } else if (command == QStringLiteral("groups") && !args.isEmpty()) {
    const QString login = args.takeFirst();
    if (!known(login)) return Say(unknown);
    result = admin.SetRightGroups(login, args);
    if (result == PlatformError::SubscriptOutOfRange)
      return Say(QStringLiteral("the right groups are: ") + admin.RightGroupNames().join(u','));
  } else {
    return Usage();
  }
  if (result == CUserListAdmin::LastAdminError())
    return Say(subject + QStringLiteral(" is the last active user in the right group ") +
               QLatin1String(CUserListAdmin::kAdminGroup) +
               QStringLiteral(": make another user an active administrator first; nothing was changed"));
  if (result != 0) return Fail(result);
  if (const int32_t error = admin.Save()) return Fail(error);
  const bool withoutPassword = (command == QStringLiteral("passwd") || command == QStringLiteral("activate")) &&
                               admin.UserInfo().Password(admin.Find(args[0])).isEmpty();
  if (withoutPassword && (command == QStringLiteral("passwd") || admin.UserInfo().LoginMode() == 2))
    std::fprintf(stderr, "tavrix-users: %s has no password now: in the password mode an empty one lets them in\n",
                 qPrintable(args[0]));
  if (command == QStringLiteral("deactivate") || command == QStringLiteral("remove") ||
      command == QStringLiteral("groups")) {
    if (admin.UserInfo().NrActiveUser() == 0)
      std::fprintf(stderr, "tavrix-users: no user is active now: the programs let everybody in without a login\n");
    else if (!admin.HasActiveAdmin())
      std::fprintf(stderr, "tavrix-users: no active user is in the right group %s now\n", CUserListAdmin::kAdminGroup);
  }
  return 0;
}
