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
// one line of standard input. New users are inactive until activated.
// A change that is made is told on standard output; one that would change
// nothing, or that names a user or right group the store does not have, is
// refused with the reason and exit status 1, the list left as it was.
#include <cstdio>
#include <memory>
#include <QCoreApplication>
#include <QSet>
#include <QStringList>

#include "services/CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CUser.h"
#include "services/CUserInfo.h"
#include "platform/PlatformErrors.h"
#include "services/PasswordInput.h"
#include "services/StoreTool.h"
#include "services/UserListAdmin.h"

namespace {

constexpr const char* kUsage =
               "usage: tavrix-users [--cfg <Tavrix.Cfg>] <command>\n"
               "  list\n"
               "  add <login> [<display name>]\n"
               "  remove <login>\n"
               "  activate <login> | deactivate <login>\n"
               "  passwd <login>            (password from the terminal or one line of stdin)\n"
               "  mode 1|2                  (1 system accounts, 2 passwords of the suite)\n"
               "  groups <login> <right group>...\n";

// pAsked: the user asked for it (--help), else the command line was wrong.
int Usage(bool pAsked = false) { return ToolUsage(kUsage, pAsked); }

int Say(const QString& pText) {
  std::fprintf(stderr, "tavrix-users: %s\n", qPrintable(pText));
  return 1;
}

// A refused change: the reason, and that the list is as it was.
int Refuse(const QString& pReason) { return Say(pReason + QStringLiteral("; nothing was changed")); }

QStringList RightGroupsOf(CUserInfo& pInfo, int32_t pIndex) {
  const auto user = pInfo.UserRef(pIndex);
  QStringList groups;
  for (int32_t g = 1; g <= user->RightGroupCount(); ++g) groups.append(user->RightGroupName(g));
  return groups;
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
    const QStringList groups = RightGroupsOf(info, i);
    std::printf("%s\t%s\t%s\t%s\t%s\n", qPrintable(user->LoginName()), qPrintable(user->DisplayName()),
                user->Active() ? "active" : "inactive", info.Password(i).isEmpty() ? "no password" : "password",
                qPrintable(groups.join(u',')));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const QStringList help{QStringLiteral("--help"), QStringLiteral("-h")};
  QString cfg;
  if (!args.isEmpty() && args[0] == QStringLiteral("--cfg")) {
    if (args.size() < 2) return Usage();
    cfg = args[1];
    args = args.mid(2);
  }
  if (args.size() == 1 && help.contains(args[0])) return Usage(true);
  if (args.isEmpty()) return Usage();
  const QString command = args.takeFirst();
  const QStringList commands{QStringLiteral("list"),     QStringLiteral("add"),        QStringLiteral("remove"),
                             QStringLiteral("activate"), QStringLiteral("deactivate"), QStringLiteral("passwd"),
                             QStringLiteral("mode"),     QStringLiteral("groups")};
  if (!commands.contains(command)) return Usage();

  // A mistyped ini file name must not make a user list in the current
  // folder, nor a folder that holds no store get one.
  QString unusable;
  const auto proxy = OpenToolStore(cfg, unusable);
  if (!proxy) return Say(unusable);
  CUserListAdmin admin(proxy);
  if (const int32_t error = admin.Load()) return Fail(error);
  CUserInfo& info = admin.UserInfo();

  // The user a command names must be there (or, for add, not yet).
  const QString subject = args.value(0);
  const int32_t index = admin.Find(subject);
  const QString unknown = QStringLiteral("there is no user ") + subject;
  const QString rightGroups = QStringLiteral("the right groups are: ") + admin.RightGroupNames().join(u',');

  int32_t result = 0;
  QString changed;  // what the command changed, told once it is saved
  if (command == QStringLiteral("list") && args.isEmpty()) {
    List(admin);
    return 0;
  } else if (command == QStringLiteral("add") && (args.size() == 1 || args.size() == 2)) {
    if (index > 0) return Refuse(subject + QStringLiteral(" is a user already"));
    if (const int32_t error = CUserListAdmin::LoginNameError(subject)) return Refuse(CErrorService::ErrorText(error));
    result = admin.AddUser(subject, args.value(1));
    changed = QStringLiteral("added %1 (%2), inactive and without a password until activated and given one")
                  .arg(subject, info.UserRef(admin.Find(subject))->DisplayName());
  } else if (command == QStringLiteral("remove") && args.size() == 1) {
    if (index < 1) return Refuse(unknown);
    result = admin.RemoveUser(subject);
    changed = QStringLiteral("removed ") + subject;
  } else if ((command == QStringLiteral("activate") || command == QStringLiteral("deactivate")) && args.size() == 1) {
    if (index < 1) return Refuse(unknown);
    const bool activate = command == QStringLiteral("activate");
    if (info.UserRef(index)->Active() == activate)
      return Refuse(subject + (activate ? QStringLiteral(" is active already") : QStringLiteral(" is inactive already")));
    result = admin.SetActive(subject, activate);
    changed = (activate ? QStringLiteral("activated ") : QStringLiteral("deactivated ")) + subject;
  } else if (command == QStringLiteral("passwd") && args.size() == 1) {
    if (index < 1) return Refuse(unknown);
    const std::optional<QString> password = ReadNewPassword(QStringLiteral("New password: "));
    if (!password) return Refuse(QStringLiteral("no password read, or the two entries differ"));
    // An empty password would let anybody in under this name in the
    // password mode.
    if (password->isEmpty()) return Refuse(QStringLiteral("the password is empty"));
    result = admin.SetPassword(subject, *password);
    changed = QStringLiteral("set the password of ") + subject;
  } else if (command == QStringLiteral("mode") && args.size() == 1) {
    bool ok = false;
    const int mode = args[0].toInt(&ok);
    if (!ok || (mode != 1 && mode != 2))
      return Refuse(QStringLiteral("the login mode is 1 (system accounts) or 2 (passwords of the suite)"));
    const QString name = mode == 1 ? QStringLiteral("1 (system accounts)") : QStringLiteral("2 (passwords of the suite)");
    if (info.LoginMode() == mode) return Refuse(QStringLiteral("the login mode is ") + name + QStringLiteral(" already"));
    result = admin.SetLoginMode(mode);
    changed = QStringLiteral("the login mode is now ") + name;
  } else if (command == QStringLiteral("groups") && !args.isEmpty()) {
    if (index < 1) return Refuse(unknown);
    // A user in no right group could not log in: the groups are named.
    if (args.size() == 1) return Refuse(QStringLiteral("name the right groups of ") + subject + QStringLiteral(" (") + rightGroups + u')');
    const QStringList before = RightGroupsOf(info, index);
    result = admin.SetRightGroups(subject, args.mid(1));
    if (result == PlatformError::SubscriptOutOfRange)
      return Refuse(QStringLiteral("there is no right group ") + CErrorService::Context() + QStringLiteral(" (") +
                    rightGroups + u')');
    const QStringList after = RightGroupsOf(info, index);
    if (result == 0 && QSet<QString>(after.cbegin(), after.cend()) == QSet<QString>(before.cbegin(), before.cend()))
      return Refuse(subject + QStringLiteral(" is in the right groups ") + after.join(u',') + QStringLiteral(" already"));
    changed = subject + QStringLiteral(" is now in the right groups ") + after.join(u',');
  } else {
    return Usage();
  }
  if (result == CUserListAdmin::LastAdminError())
    return Refuse(subject + QStringLiteral(" is the last active user in the right group ") +
                  QLatin1String(CUserListAdmin::kAdminGroup) +
                  QStringLiteral(": make another user an active administrator first"));
  if (result == CUserListAdmin::NoPasswordError()) return Refuse(CErrorService::ErrorText(result));
  if (result != 0) return Fail(result);
  if (const int32_t error = admin.Save()) return Fail(error);
  std::printf("%s\n", qPrintable(changed));
  if (command == QStringLiteral("deactivate") || command == QStringLiteral("remove") ||
      command == QStringLiteral("groups")) {
    if (info.NrActiveUser() == 0)
      std::fprintf(stderr, "tavrix-users: no user is active now: the programs let everybody in without a login\n");
    else if (!admin.HasActiveAdmin())
      std::fprintf(stderr, "tavrix-users: no active user is in the right group %s now\n", CUserListAdmin::kAdminGroup);
  }
  return 0;
}
