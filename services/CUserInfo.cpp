/*
 * Keeps the store's user list as two lists of equal length, the users and their password entries.
 * Every method that adds, removes or resizes changes both together, so entry i always belongs to
 * user i. Indexes run from 1 and are checked before each access at pIndex - 1. WriteItems and
 * ReadItems store the list as the login mode, the count, then per user its block, change date and
 * stored hash, in that order. Dispatch exposes the count, the login mode and per-user lookups by
 * name, and passes unknown names on to the record base.
 */
#include "CUserInfo.h"

#include <QDateTime>

#include "platform/AccountCheck.h"
#include "kvbase/AppClock.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CUser.h"
#include "kvbase/KvMemberTable.h"
#include "kvbase/KvRecordList.h"
#include "PasswordHash.h"

KV_REGISTER_RECORD(CUserInfo)

CUserInfo::CUserInfo() = default;

void CUserInfo::CheckUserIndex(int32_t pIndex) const { KvList::CheckIndex(pIndex, mUsers.size()); }

// Both lists are resized together to keep them aligned; new password entries get date 0 and no
// hash.
void CUserInfo::SetNrUser(int32_t pNrUser) {
  KvList::Resize(mUsers, pNrUser);
  mPasswords.resize(pNrUser);
}

int32_t CUserInfo::NrActiveUser() const {
  int32_t count = 0;
  for (const auto& user : mUsers)
    if (user->Active()) ++count;
  return count;
}

int32_t CUserInfo::AddUser(const CUser& pUser) {
  // The count is checked before anything is appended, so a refused user leaves both lists
  // unchanged.
  KvList::CheckNewCount(NrUser() + 1);
  auto user = std::make_shared<CUser>();
  user->CopyFrom(pUser);
  mUsers.append(user);
  mPasswords.append(PasswordEntry());
  return 0;
}

void CUserInfo::RemoveUser(int32_t pIndex) {
  CheckUserIndex(pIndex);
  mUsers.removeAt(pIndex - 1);
  mPasswords.removeAt(pIndex - 1);
}

std::shared_ptr<CUser> CUserInfo::UserRef(int32_t pIndex) const {
  CheckUserIndex(pIndex);
  return mUsers[pIndex - 1];
}

void CUserInfo::SetPassword(int32_t pIndex, const QString& pPassword) {
  CheckUserIndex(pIndex);
  PasswordEntry entry;
  // The date is set even for an empty password, so clearing a password also counts as a change.
  entry.Changed = Variant::SerialFromDateTime(CWallClock::Now());
  if (!pPassword.isEmpty()) entry.Stored = CPasswordHash::Hash(pPassword);
  mPasswords[pIndex - 1] = entry;
}

QString CUserInfo::Password(int32_t pIndex) const {
  CheckUserIndex(pIndex);
  return mPasswords[pIndex - 1].Stored.isEmpty() ? QString() : QString::fromLatin1(kShownPassword);
}

double CUserInfo::PasswordChanged(int32_t pIndex) const {
  CheckUserIndex(pIndex);
  return mPasswords[pIndex - 1].Changed;
}

// Inactive users are skipped: a name held only by an inactive user gives -1, and when two active
// users share a name the first one wins.
int32_t CUserInfo::Index(const QString& pLoginName) const {
  for (qsizetype i = 0; i < mUsers.size(); ++i)
    if (mUsers[i]->Active() && mUsers[i]->LoginName() == pLoginName) return static_cast<int32_t>(i + 1);
  return -1;
}

int32_t CUserInfo::GetVerifiedUserIndex(const QString& pLoginName, const QString& pPassword) const {
  const int32_t index = Index(pLoginName);
  if (index < 0) return -1;
  // In mode 1 the account service alone decides and the stored hash is never read; every other
  // mode, e.g. 0 or 2, checks the hash.
  if (mLoginMode == 1)
    return CAccountCheck::Verify(QString::fromLatin1(kAccountService), pLoginName, pPassword) ? index : -1;
  const QString& stored = mPasswords[index - 1].Stored;
  // Without a password there is nothing to verify: an empty one would let
  // anybody in under this name.
  if (stored.isEmpty()) return -1;
  return CPasswordHash::Verify(stored, pPassword) ? index : -1;
}

void CUserInfo::WriteItems(CDataBuffer& pBuffer) const {
  // The mode is stored as text and parsed back by ReadItems; the field order here must match the
  // read order there.
  pBuffer.WriteString(CConvert::FormatLong(mLoginMode));
  pBuffer.WriteLong(NrUser());
  for (qsizetype i = 0; i < mUsers.size(); ++i) {
    mUsers[i]->Save(pBuffer);
    pBuffer.WriteDate(mPasswords[i].Changed);
    pBuffer.WriteString(mPasswords[i].Stored);
  }
}

// pVersion is not consulted: lists of both versions are read with one layout, and each entry's
// stored text is kept as read.
void CUserInfo::ReadItems(CDataBuffer& pBuffer, int32_t) {
  // Everything is read into locals first: a damaged list raises and leaves
  // the record as it was, never half read.
  const int32_t loginMode = CConvert::ParseLong(pBuffer.ReadString());
  // Per user at least a user block, a date and a length word.
  const int32_t count = pBuffer.ReadCount(KvList::kMinRecordBytes + 8 + 4);
  QList<std::shared_ptr<CUser>> users;
  QList<PasswordEntry> passwords;
  for (int32_t i = 0; i < count; ++i) {
    auto user = std::make_shared<CUser>();
    user->Load(pBuffer);
    PasswordEntry entry;
    entry.Changed = pBuffer.ReadDate();
    entry.Stored = pBuffer.ReadString();
    users.append(user);
    passwords.append(entry);
  }
  mLoginMode = loginMode;
  mUsers = users;
  mPasswords = passwords;
}

bool CUserInfo::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  // The table is built once, on the first call. UserRef hands out the list's own user, so changes
  // made through it go into the list.
  static const CMemberTable<CUserInfo> members =
      CMemberTable<CUserInfo>()
          .Get("NrUser", [](CUserInfo& o, Args&) { return Variant(o.NrUser()); })
          .Let("NrUser", [](CUserInfo& o, Args&, const Variant& v) { o.SetNrUser(v.ToLong()); })
          .Get("NrActiveUser", [](CUserInfo& o, Args&) { return Variant(o.NrActiveUser()); })
          .Get("LoginMode", [](CUserInfo& o, Args&) { return Variant(o.LoginMode()); })
          .Let("LoginMode", [](CUserInfo& o, Args&, const Variant& v) { o.SetLoginMode(v.ToLong()); })
          .Get("UserRef", [](CUserInfo& o, Args& a) { return Variant(Variant::ObjectRef(o.UserRef(ArgAt(a, 0).ToLong()))); })
          .Get("Password", [](CUserInfo& o, Args& a) { return Variant(o.Password(ArgAt(a, 0).ToLong())); })
          .Get("Index", [](CUserInfo& o, Args& a) { return Variant(o.Index(ArgAt(a, 0).ToString())); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
