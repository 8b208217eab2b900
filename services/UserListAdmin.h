#pragma once
#include <cstdint>
#include <memory>
#include <QString>
#include <QStringList>

class CDBProxy;
class CUserInfo;

// Keeps the store's user list: what the user-list tool and the set-up use.
// Login names are compared exactly, as login does. Every member answers 0
// or an error number; the list in memory is changed only when the answer
// is 0.
class CUserListAdmin {
 public:
  explicit CUserListAdmin(std::shared_ptr<CDBProxy> pProxy);

  // Reads the store's list; a store without one gives a new, empty list
  // (login mode 1). A list that exists but cannot be read is an error, so
  // that a save never replaces it with a fresh one.
  int32_t Load();
  int32_t Save();
  CUserInfo& UserInfo() { return *mUserInfo; }

  // The index of a user with this login name, active or not; -1 when none.
  int32_t Find(const QString& pLoginName) const;

  // 0 for a login name the list and the store can keep, else the reason:
  // "InvLoginName" for a name that is empty, begins or ends with a blank
  // or holds a ";", "LoginNotKept" for one the user's configuration record
  // could not be named after, "LoginTooLong" for one that would make the
  // record's file name longer than a file system takes. The one rule for every path that takes a
  // login name into the list, and for login.
  static int32_t LoginNameError(const QString& pLoginName);

  // A new user, inactive until activated, without a password. A name
  // LoginNameError refuses fails with its error; one taken already with 5.
  int32_t AddUser(const QString& pLoginName, const QString& pDisplayName);
  // Removing, deactivating, or taking out of the right group Administrator
  // the last active administrator is refused with LastAdminError: the
  // store would be left with nobody to keep its users, or, without any
  // active user, would let everybody in.
  //
  // In the password mode a user without a password is never active, since
  // an empty password would let anybody in under their name: activating
  // one, taking the password of an active one, or switching to the mode
  // while such users are active is refused with NoPasswordError, the
  // error's context naming the users.
  int32_t RemoveUser(const QString& pLoginName);
  int32_t SetActive(const QString& pLoginName, bool pActive);
  int32_t SetPassword(const QString& pLoginName, const QString& pPassword);
  // 1 accounts of the operating system, 2 the suite's own passwords.
  int32_t SetLoginMode(int32_t pLoginMode);
  static int32_t NoPasswordError();
  // Replaces the user's right groups; each must be one of the store's
  // right groups (a name login could not find would refuse the user): one
  // that is not fails with 9, the error context naming it.
  int32_t SetRightGroups(const QString& pLoginName, const QStringList& pGroups);
  // The names of the store's right groups.
  QStringList RightGroupNames() const;
  // Whether an active user is in the right group Administrator (letter
  // case ignored).
  bool HasActiveAdmin() const;
  static int32_t LastAdminError();

  // For a store without active users: an active administrator with the
  // password, and the password mode. Fails with 5 when the list has an
  // active user already, so that it cannot be used to take over a store.
  int32_t CreateFirstAdmin(const QString& pLoginName, const QString& pPassword);

  static constexpr const char* kAdminGroup = "Administrator";

 private:
  // 0, or the number of a user name that is not found.
  int32_t IndexOrError(const QString& pLoginName, int32_t& pIndex) const;
  bool IsActiveAdmin(int32_t pIndex) const;
  // LastAdminError when the user at pIndex is the only active
  // administrator, with the login name as the error's context; else 0.
  int32_t RefuseLastAdmin(int32_t pIndex) const;
  bool HasPassword(int32_t pIndex) const;
  // Whether a user so placed could be logged in with an empty password.
  static bool LetsAnybodyIn(bool pActive, bool pHasPassword, int32_t pLoginMode);
  // NoPasswordError naming the users, or 0 when there are none.
  static int32_t RefuseWithoutPassword(const QStringList& pLoginNames);

  std::shared_ptr<CDBProxy> mProxy;
  std::shared_ptr<CUserInfo> mUserInfo;
};
