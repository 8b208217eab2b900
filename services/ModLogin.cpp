#include "ModLogin.h"

#include <memory>

#include "kvbase/CAppServices.h"
#include "CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CProjectGroups.h"
#include "kvbase/CUser.h"
#include "kvbase/CUserGroups.h"
#include "CUserInfo.h"
#include "DlgLogin.h"
#include "ModAppFct.h"
#include "ModMain.h"
#include "platform/PlatformErrors.h"
#include "platform/Seam.h"
#include "platform/UserPrompt.h"
#include "UserListAdmin.h"

ILoginDialog::~ILoginDialog() = default;

namespace {

class CModalLoginDialog : public ILoginDialog {
 public:
  QString Ask(const QString& pCaption, const CUserInfo& pUserInfo) override {
    // No owner: the main window does not exist yet.
    DlgLogin dialog;
    dialog.Setup(pCaption, pUserInfo, true);
    dialog.exec();
    return dialog.LoginName();
  }
};

CSeam<ILoginDialog>& DialogSeam() {
  static CSeam<ILoginDialog> seam;
  return seam;
}

ILoginDialog& Dialog() {
  static CModalLoginDialog real;
  return DialogSeam().Get(real);
}

}  // namespace

ILoginDialog* ModLogin::SetDialog(ILoginDialog* pDialog) { return DialogSeam().Set(pDialog); }

int32_t ModLogin::LoginUser(const QString& pAppName, const QString& pShortName) {
  CAppState& state = ModAppFct::State();
  auto user = std::make_shared<CUser>();
  // The account of the process's user id, never a name from the
  // environment.
  user->SetLoginName(CAppServices::WindowsUser());
  user->Rights()->Reset();
  state.CurrentUser = user;

  const QString invUserGroup = QStringLiteral("Login");
  try {
    const auto userInfo = std::dynamic_pointer_cast<CUserInfo>(state.UserInfo);
    // Without a readable user list nobody can be checked: start-up ends
    // before login for a damaged list, so this is a program fault.
    if (!userInfo) CErrorService::Check(PlatformError::ObjectVariableNotSet);

    if (userInfo->NrActiveUser() <= 0) {
      // No user management: nobody logs in and the store checks no rights.
      user->SetDisplayName(user->LoginName());
      user->Rights()->Reset();
      ModAppFct::LogEvent(QStringLiteral("Started application"));
      return 0;
    }

    if (userInfo->LoginMode() == 2) {
      const QString name = Dialog().Ask(QStringLiteral("Login ") + pAppName, *userInfo);
      if (name.isEmpty()) CErrorService::Check(ModMain::ErrNumber(invUserGroup, QStringLiteral("InvUser")));
      user->SetLoginName(name);
    }

    const int32_t index = userInfo->Index(user->LoginName());
    if (index <= 0) CErrorService::Check(ModMain::ErrNumber(invUserGroup, QStringLiteral("InvUser")));
    // A list written before the tools kept to the rule may hold a login the
    // store cannot keep the settings of: refused with the reason, rather
    // than let in to lose them at every save.
    CErrorService::Check(CUserListAdmin::LoginNameError(user->LoginName()));
    user->CopyFrom(*userInfo->UserRef(index));

    // A group the user names but the store lacks fails the login: the
    // group list raises for the index -1 rather than give another group.
    if (!state.RightGroups) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    for (int32_t i = 1; i <= user->RightGroupCount(); ++i)
      user->AddRightGroup(state.RightGroups->Item(state.RightGroups->IndexOf(user->RightGroupName(i))));
    if (state.ProjectGroups) {
      for (int32_t i = 1; i <= user->ProjectGroupCount(); ++i) {
        const int32_t group = state.ProjectGroups->IndexOf(user->ProjectGroupName(i));
        if (group >= 1) user->AddProjectGroup(state.ProjectGroups->Item(group));
      }
    }

    if (!user->HasRight(pShortName + QStringLiteral(".exe"), QStringLiteral("Execute")))
      CErrorService::Check(ModMain::ErrNumber(invUserGroup, QStringLiteral("InvRights")));

    if (!state.DBProxy) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    state.DBProxy->Login(user);
    ModAppFct::LogEvent(QStringLiteral("Logged in"));
    return 0;
  } catch (const KvError& error) {
    const QString errorText = CErrorService::ErrorText(error.Number());
    CUserPrompt::MsgBox(errorText, MsgButtons::OKOnly, MsgIcon::Critical);
    ModAppFct::LogError(CLocalizer::GetText(QStringLiteral("Log in failed")) + QLatin1Char(' ') + user->LoginName(),
                        errorText);
    try {
      return ModMain::ErrNumber(invUserGroup, QStringLiteral("InvUser"));
    } catch (const KvError&) {
      // Login without the start-up's messages: still a refusal.
      return PlatformError::InvalidCall;
    }
  }
}
