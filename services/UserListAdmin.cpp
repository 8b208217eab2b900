/*
 * Keeps the store's user list in memory: Load reads it through the proxy, the members check and
 * change it, and Save writes it back whole. Each change runs its checks first (login name,
 * duplicate, last active administrator, users without passwords in the password mode) and only
 * then touches the list. Calls into the list that may raise a KvError go through Guarded, which
 * turns the raise into its number. Users are numbered from 1 to NrUser.
 */
#include "UserListAdmin.h"

#include "CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CUser.h"
#include "kvbase/CUserGroups.h"
#include "CUserInfo.h"
#include "platform/PlatformErrors.h"

namespace {

// Answers 0 when pFn returns, or the number of the KvError it raised; any other exception is not
// caught here and reaches the caller.
template <class Fn> int32_t Guarded(Fn pFn) {
  try {
    pFn();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

}  // namespace

CUserListAdmin::CUserListAdmin(std::shared_ptr<CDBProxy> pProxy)
    : mProxy(std::move(pProxy)), mUserInfo(std::make_shared<CUserInfo>()) {}

int32_t CUserListAdmin::Load() {
  if (!mProxy) return PlatformError::ObjectVariableNotSet;
  // Read into a fresh object, so a failed read leaves mUserInfo as it was; a store with no list
  // (DBNoRecord) still takes this fresh, empty one.
  auto loaded = std::make_shared<CUserInfo>();
  const int32_t result = mProxy->LoadUserInfo(loaded);
  if (result != 0 && result != mProxy->ErrorNumber(CDBProxy::DBNoRecord)) return result;
  mUserInfo = loaded;
  return 0;
}

int32_t CUserListAdmin::Save() {
  if (!mProxy) return PlatformError::ObjectVariableNotSet;
  return mProxy->SaveUserInfo(mUserInfo);
}

// -1 rather than 0 for none, so callers test for a found user with > 0.
int32_t CUserListAdmin::Find(const QString& pLoginName) const {
  for (int32_t i = 1; i <= mUserInfo->NrUser(); ++i)
    if (mUserInfo->UserRef(i)->LoginName() == pLoginName) return i;
  return -1;
}

// pIndex is set even on failure, to -1.
int32_t CUserListAdmin::IndexOrError(const QString& pLoginName, int32_t& pIndex) const {
  pIndex = Find(pLoginName);
  return pIndex > 0 ? 0 : PlatformError::SubscriptOutOfRange;
}

// The blank test comes before UserIDFault: " bob" differs from its trimmed form and fails as
// InvLoginName; "a/b" passes that test and fails as LoginNotKept.
int32_t CUserListAdmin::LoginNameError(const QString& pLoginName) {
  int32_t error = 0;
  // ";" separates the names the login dialog offers.
  if (pLoginName.trimmed().isEmpty() || pLoginName != pLoginName.trimmed() || pLoginName.contains(u';'))
    error = CErrorService::SystemError("InvLoginName",
                                       "A login name must not be empty, begin or end with a blank, or hold \";\"");
  else if (const CDBProxy::ENameFault fault = CDBProxy::UserIDFault(pLoginName);
           fault == CDBProxy::ENameFault::Characters)
    error = CErrorService::SystemError("LoginNotKept",
                                       "The record store cannot keep the settings of a login name with \"/\", "
                                       "\"\\\", \"..\" or a control character");
  else if (fault == CDBProxy::ENameFault::Length)
    error = CErrorService::SystemError(
        "LoginTooLong", QStringLiteral("The record store cannot keep the settings of a login name longer than %1 "
                                       "bytes (a letter outside plain ASCII takes two or more)")
                            .arg(CDBProxy::MaxUserIDBytes())
                            .toLatin1()
                            .constData());
  // The text is the whole reason: no context of an earlier call (a file
  // read) goes with it, nor the name, which may hold control characters.
  if (error != 0) CErrorService::SetContext(QString());
  return error;
}

int32_t CUserListAdmin::AddUser(const QString& pLoginName, const QString& pDisplayName) {
  if (const int32_t error = LoginNameError(pLoginName)) return error;
  if (Find(pLoginName) > 0) return PlatformError::InvalidCall;
  return Guarded([&]() {
    CUser user;
    user.SetLoginName(pLoginName);
    // AddUser("ana", "") stores the display name "ana".
    user.SetDisplayName(pDisplayName.isEmpty() ? pLoginName : pDisplayName);
    user.SetActive(false);
    mUserInfo->AddUser(user);
  });
}

int32_t CUserListAdmin::NoPasswordError() {
  return CErrorService::SystemError("NoPassword",
                                    "A user without a password cannot be active in the password login mode: set "
                                    "a password first");
}

// Active, no password, mode 2 gives true; the same user in mode 1 gives false, since that mode
// asks no password.
bool CUserListAdmin::LetsAnybodyIn(bool pActive, bool pHasPassword, int32_t pLoginMode) {
  // Only the password mode asks for passwords; there an empty one would
  // stand for this user.
  return pActive && !pHasPassword && pLoginMode == 2;
}

int32_t CUserListAdmin::RefuseWithoutPassword(const QStringList& pLoginNames) {
  if (pLoginNames.isEmpty()) return 0;
  // For {"ana", "bo"} the context is "ana, bo".
  CErrorService::SetContext(pLoginNames.join(QStringLiteral(", ")));
  return NoPasswordError();
}

bool CUserListAdmin::HasPassword(int32_t pIndex) const { return !mUserInfo->Password(pIndex).isEmpty(); }

int32_t CUserListAdmin::LastAdminError() {
  return CErrorService::SystemError("LastAdmin",
                                    "The last active administrator cannot be removed, deactivated or leave the right "
                                    "group Administrator");
}

// "administrator" counts as the group Administrator.
bool CUserListAdmin::IsActiveAdmin(int32_t pIndex) const {
  const auto user = mUserInfo->UserRef(pIndex);
  if (!user->Active()) return false;
  for (int32_t g = 1; g <= user->RightGroupCount(); ++g)
    if (user->RightGroupName(g).compare(QLatin1String(kAdminGroup), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool CUserListAdmin::HasActiveAdmin() const {
  for (int32_t i = 1; i <= mUserInfo->NrUser(); ++i)
    if (IsActiveAdmin(i)) return true;
  return false;
}

// With active administrators at 1 and 2, RefuseLastAdmin(1) finds 2 and answers 0; with 1 alone it
// sets the name as context and refuses.
int32_t CUserListAdmin::RefuseLastAdmin(int32_t pIndex) const {
  if (!IsActiveAdmin(pIndex)) return 0;
  for (int32_t i = 1; i <= mUserInfo->NrUser(); ++i)
    if (i != pIndex && IsActiveAdmin(i)) return 0;
  CErrorService::SetContext(mUserInfo->UserRef(pIndex)->LoginName());
  return LastAdminError();
}

int32_t CUserListAdmin::RemoveUser(const QString& pLoginName) {
  int32_t index = 0;
  if (const int32_t error = IndexOrError(pLoginName, index)) return error;
  // Checked before the removal, while index still names this user.
  if (const int32_t error = RefuseLastAdmin(index)) return error;
  return Guarded([&]() { mUserInfo->RemoveUser(index); });
}

int32_t CUserListAdmin::SetActive(const QString& pLoginName, bool pActive) {
  int32_t index = 0;
  if (const int32_t error = IndexOrError(pLoginName, index)) return error;
  // Only deactivation is checked: activating a user never takes an administrator away.
  if (!pActive) {
    if (const int32_t error = RefuseLastAdmin(index)) return error;
  }
  // Tested against the list's current login mode.
  if (LetsAnybodyIn(pActive, HasPassword(index), mUserInfo->LoginMode())) return RefuseWithoutPassword({pLoginName});
  mUserInfo->UserRef(index)->SetActive(pActive);
  return 0;
}

int32_t CUserListAdmin::SetPassword(const QString& pLoginName, const QString& pPassword) {
  int32_t index = 0;
  if (const int32_t error = IndexOrError(pLoginName, index)) return error;
  // Uses the user's current active state and whether the new password is empty: clearing an active
  // user's password in mode 2 is refused.
  if (LetsAnybodyIn(mUserInfo->UserRef(index)->Active(), !pPassword.isEmpty(), mUserInfo->LoginMode()))
    return RefuseWithoutPassword({pLoginName});
  return Guarded([&]() { mUserInfo->SetPassword(index, pPassword); });
}

int32_t CUserListAdmin::SetLoginMode(int32_t pLoginMode) {
  if (pLoginMode != 1 && pLoginMode != 2) return PlatformError::InvalidCall;
  // Every open user is gathered first, so the one error names them all.
  QStringList open;
  for (int32_t i = 1; i <= mUserInfo->NrUser(); ++i)
    if (LetsAnybodyIn(mUserInfo->UserRef(i)->Active(), HasPassword(i), pLoginMode))
      open.append(mUserInfo->UserRef(i)->LoginName());
  if (const int32_t error = RefuseWithoutPassword(open)) return error;
  mUserInfo->SetLoginMode(pLoginMode);
  return 0;
}

QStringList CUserListAdmin::RightGroupNames() const {
  QStringList names;
  if (!mProxy) return names;
  CUserGroups groups;
  // A failed load gives an empty list, not an error.
  if (mProxy->LoadRightGroups(groups) != 0) return names;
  for (int32_t i = 1; i <= groups.Count(); ++i) names.append(groups.Item(i)->Name());
  return names;
}

int32_t CUserListAdmin::SetRightGroups(const QString& pLoginName, const QStringList& pGroups) {
  int32_t index = 0;
  if (const int32_t error = IndexOrError(pLoginName, index)) return error;
  if (!mProxy) return PlatformError::ObjectVariableNotSet;
  CUserGroups groups;
  if (const int32_t error = mProxy->LoadRightGroups(groups)) return error;
  QStringList names;
  for (const QString& name : pGroups) {
    const int32_t group = groups.IndexOf(name);
    // IndexOf below 1 means the store has no such group.
    if (group < 1) {
      CErrorService::SetContext(name);
      return PlatformError::SubscriptOutOfRange;
    }
    // Stored as the store spells it.
    if (!names.contains(groups.Item(group)->Name())) names.append(groups.Item(group)->Name());
  }
  // names holds the store's spelling, so this finds the group Administrator however pGroups
  // spelled it; only a list without it needs the last-administrator check.
  if (!names.contains(QLatin1String(kAdminGroup), Qt::CaseInsensitive)) {
    if (const int32_t error = RefuseLastAdmin(index)) return error;
  }
  return Guarded([&]() {
    // The user keeps everything else; only the group names change.
    const auto stored = mUserInfo->UserRef(index);
    // A new user built from the stored one's login name, display name, active state, project
    // groups and rights entries, then copied over it in one step.
    CUser user;
    user.SetLoginName(stored->LoginName());
    user.SetDisplayName(stored->DisplayName());
    user.SetActive(stored->Active());
    for (int32_t i = 1; i <= stored->ProjectGroupCount(); ++i) {
      auto project = std::make_shared<CProjectGroup>();
      project->SetName(stored->ProjectGroupName(i));
      user.AddProjectGroup(project);
    }
    for (const QString& name : names) {
      auto group = std::make_shared<CUserGroup>();
      group->SetName(name);
      user.AddRightGroup(group);
    }
    // Only the names are stored: login attaches what the groups grant.
    user.Rights()->DetachGroups();
    const auto rights = stored->Rights();
    for (int32_t i = 1; i <= rights->EntryCount(); ++i)
      user.Rights()->SetRights(rights->EntryClass(i), rights->EntryValue(i));
    stored->CopyFrom(user);
  });
}

int32_t CUserListAdmin::CreateFirstAdmin(const QString& pLoginName, const QString& pPassword) {
  // Both checks come before any change, so a refused call leaves the list as it was.
  if (mUserInfo->NrActiveUser() > 0) return PlatformError::InvalidCall;
  if (pPassword.isEmpty()) return PlatformError::InvalidCall;
  // An inactive user with this name already in the list is reused, not added again.
  if (Find(pLoginName) < 0) {
    if (const int32_t error = AddUser(pLoginName, pLoginName)) return error;
  }
  // With no active user, RefuseLastAdmin inside SetRightGroups finds no administrator to lose and
  // answers 0.
  if (const int32_t error = SetRightGroups(pLoginName, {QString::fromLatin1(kAdminGroup)})) return error;
  // The password is set before the activation, so SetActive does not refuse a user without one in
  // the password mode.
  if (const int32_t error = SetPassword(pLoginName, pPassword)) return error;
  if (const int32_t error = SetActive(pLoginName, true)) return error;
  // Last, so the check over all users in SetLoginMode finds the new administrator active and with
  // a password.
  return SetLoginMode(2);
}
