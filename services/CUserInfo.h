#pragma once
#include <cstdint>
#include <memory>
#include <QList>
#include <QString>

#include "kvbase/CRecord.h"

class CUser;

// The user list of the record store: the users, how they log in, and per
// user the date of the last password change and the password's stored
// form. Users are numbered from 1.
//
// Login modes: 1 the account of the operating system (checked through
// PAM when a password is verified), 2 a password of the suite's own. Any
// other value logs in like 1 and verifies like 2.
//
// Passwords are kept only as salted slow hashes (see CPasswordHash); an
// entry that is not such a hash, e.g. from a list written before hashes
// were used, never verifies until its password is set again.
class CUserInfo : public CRecord {
 public:
  CUserInfo();
  QString ClassID() const override { return QStringLiteral("CUserInfo"); }
  // 2: password entries hold hashes. Lists of version 1 still load.
  int32_t FormatVersion() const override { return 2; }

  int32_t NrUser() const { return static_cast<int32_t>(mUsers.size()); }
  // Keeps the users up to the new count; new places get an empty user
  // without a password.
  void SetNrUser(int32_t pNrUser);
  int32_t NrActiveUser() const;
  // Appends a copy of pUser without a password; returns 0.
  int32_t AddUser(const CUser& pUser);
  // Removes a user with its password entry; later users move up by one.
  void RemoveUser(int32_t pIndex);
  // The stored user itself (not a copy). 9 outside 1..NrUser.
  std::shared_ptr<CUser> UserRef(int32_t pIndex) const;

  int32_t LoginMode() const { return mLoginMode; }
  void SetLoginMode(int32_t pLoginMode) { mLoginMode = pLoginMode; }

  // Stores the present date and time as the change date and the password's
  // hash; an empty password stores "" (no password).
  void SetPassword(int32_t pIndex, const QString& pPassword);
  // What may be shown of a password: "" when there is none, otherwise a
  // fixed row of "*" that tells nothing about its length.
  QString Password(int32_t pIndex) const;
  // Serial date of the last password change (0 for never).
  double PasswordChanged(int32_t pIndex) const;

  // The index of the first active user with exactly this login name
  // (letter case counts), or -1.
  int32_t Index(const QString& pLoginName) const;
  // The index of the active user whose name and password are verified,
  // or -1. A user without a password is never verified.
  int32_t GetVerifiedUserIndex(const QString& pLoginName, const QString& pPassword) const;

  // The PAM service that checks accounts of the operating system.
  static constexpr const char* kAccountService = "tavrix";
  static constexpr const char* kShownPassword = "********";

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  struct PasswordEntry {
    double Changed = 0;  // serial date
    QString Stored;      // hash, "" for no password
  };
  void CheckUserIndex(int32_t pIndex) const;

  int32_t mLoginMode = 1;
  QList<std::shared_ptr<CUser>> mUsers;
  QList<PasswordEntry> mPasswords;
};
