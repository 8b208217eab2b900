/*
 * Tests password hashing and the user list that relies on it. Stored hash forms are checked, along
 * with login by exact name for active users in the password mode (2) and in the account mode (1),
 * which asks an account check instead. Further tests cover adding, removing and resizing users
 * with passwords kept in step, buffer round trips, and damaged or version-1 lists. User indices
 * are 1-based throughout, and -1 means no user verified. A global environment, the account check
 * and the wall clock are process-wide hooks that tests replace.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/AccountCheck.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CUser.h"
#include "kvbase/AppClock.h"
#include "services/CUserInfo.h"
#include "services/PasswordHash.h"
#include "services/testsupport/CheapPasswordHashes.h"
#include "platform/PlatformErrors.h"

namespace {

// gtest owns the registered environment; the pointer is kept only so the registration runs before
// any test, giving every test the least hashing cost.
auto* const kCheapHashes = ::testing::AddGlobalTestEnvironment(new CCheapPasswordHashes);

// Display name is the upper-cased login so the round trip can tell it apart from the login; users
// are active unless told otherwise.
CUser MakeUser(const QString& pLogin, bool pActive = true) {
  CUser user;
  user.SetLoginName(pLogin);
  user.SetDisplayName(pLogin.toUpper());
  user.SetActive(pActive);
  return user;
}

// A list in the password mode: "anna" (password "Secret#1"), "bert"
// (inactive, password "bert"), "carl" (no password).
std::shared_ptr<CUserInfo> ThreeUsers() {
  auto info = std::make_shared<CUserInfo>();
  // Mode 2 is the password mode, where GetVerifiedUserIndex compares against the stored hash.
  info->SetLoginMode(2);
  info->AddUser(MakeUser("anna"));
  info->AddUser(MakeUser("bert", false));
  info->AddUser(MakeUser("carl"));
  info->SetPassword(1, "Secret#1");
  info->SetPassword(2, "bert");
  return info;
}

// Installs itself on construction and restores whatever check was set before on destruction, so it
// only acts within one test's scope. It accepts only "anna" with "system-pw" and records the
// service name it was asked about.
class CFakeAccountCheck : public IAccountCheck {
 public:
  CFakeAccountCheck() { mPrevious = CAccountCheck::Set(this); }
  ~CFakeAccountCheck() override { CAccountCheck::Set(mPrevious); }
  bool Verify(const QString& pService, const QString& pAccount, const QString& pPassword) override {
    mService = pService;
    return pAccount == "anna" && pPassword == "system-pw";
  }
  QString mService;
  IAccountCheck* mPrevious = nullptr;
};

// Returns the KvError number thrown by pFn, or 0 if it returned normally; exceptions of other
// types pass through.
int32_t Raised(const std::function<void()>& pFn) {
  try {
    pFn();
  } catch (const KvError& error) {
    return error.Number();
  }
  return 0;
}

}  // namespace

TEST(PasswordHashTest, StoredFormsAreMadeAtTheLoginsCostAndCarryIt) {
  // This program hashes at the least cost; the programs at the login's.
  const CPasswordHash::SCost cheap = CPasswordHash::SetCost(CPasswordHash::InteractiveCost());
  // Hashed at the interactive cost, which SetCost switches to while handing back the previous cost
  // for restoring.
  const QString stored = CPasswordHash::Hash("Secret#1");
  CPasswordHash::SetCost(cheap);
  // The stored form's prefix carries the algorithm, version and cost parameters, so verification
  // can use them.
  EXPECT_TRUE(stored.startsWith("$argon2id$v=19$m=65536,t=2,p=1$")) << qPrintable(stored);
  // Verification runs after the cheap cost is back, so it must take the cost from the stored form
  // rather than the current setting.
  EXPECT_TRUE(CPasswordHash::Verify(stored, "Secret#1"));
}

TEST(PasswordHashTest, StoredFormNeverHoldsThePasswordAndIsSaltedEachTime) {
  const QString first = CPasswordHash::Hash("Secret#1");
  const QString second = CPasswordHash::Hash("Secret#1");
  // Each hash draws a new salt, so the same password never gives the same stored form twice.
  EXPECT_NE(first, second);
  EXPECT_FALSE(first.contains("Secret"));
  EXPECT_TRUE(CPasswordHash::Verify(first, "Secret#1"));
  EXPECT_TRUE(CPasswordHash::Verify(second, "Secret#1"));
  // Case, one missing character, empty and a trailing blank each fail.
  for (const QString& wrong : {QString("secret#1"), QString("Secret#"), QString(""), QString("Secret#1 ")})
    EXPECT_FALSE(CPasswordHash::Verify(first, wrong)) << qPrintable(wrong);
  // Damaged or foreign stored forms never verify, not even the empty one.
  for (const QString& stored : {QString(""), QString("Secret#1"), first.left(first.size() - 2), QString(500, 'x')})
    EXPECT_FALSE(CPasswordHash::Verify(stored, "Secret#1"));
}

TEST(UserInfoTest, PasswordsVerifyOnlyForTheirActiveUser) {
  const auto info = ThreeUsers();
  struct Case {
    const char* Login;
    const char* Password;
    int32_t Expected;
  };
  const Case cases[] = {
      {"anna", "Secret#1", 1},
      {"anna", "secret#1", -1},  // letter case counts
      {"anna", "", -1},
      {"Anna", "Secret#1", -1},  // so does the name's
      {"bert", "bert", -1},      // inactive: found by nobody
      {"carl", "", -1},          // no password: nothing verifies, not even the empty one
      {"carl", "x", -1},
      {"dora", "", -1},
  };
  // Each case expects either the 1-based index of the verified user or -1.
  for (const Case& c : cases)
    EXPECT_EQ(info->GetVerifiedUserIndex(c.Login, c.Password), c.Expected) << c.Login << " / " << c.Password;
  // Setting an empty password removes it.
  info->SetPassword(1, "");
  // After the password is removed, neither the empty nor the old password lets anna in.
  EXPECT_EQ(info->GetVerifiedUserIndex("anna", ""), -1);
  EXPECT_EQ(info->GetVerifiedUserIndex("anna", "Secret#1"), -1);
  EXPECT_EQ(info->Password(1), "");
}

TEST(UserInfoTest, ShownPasswordTellsOnlyWhetherThereIsOne) {
  const QDateTime changed(QDate(2024, 3, 5), QTime(14, 7, 9));
  // A fixed clock makes the change time stamped by SetPassword predictable.
  CWallClock::SetSource([changed]() { return changed; });
  const auto info = ThreeUsers();
  EXPECT_EQ(info->Password(1), CUserInfo::kShownPassword);
  EXPECT_EQ(info->Password(2), CUserInfo::kShownPassword);
  EXPECT_EQ(info->Password(3), "");
  EXPECT_EQ(info->PasswordChanged(1), Variant::SerialFromDateTime(changed));
  // A user who never had a password reports 0.0 as the change time.
  EXPECT_EQ(info->PasswordChanged(3), 0.0);
  // Index 4 lies past the three users, and index 0 lies below the 1-based range; both throw.
  EXPECT_EQ(Raised([&]() { info->Password(4); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(Raised([&]() { info->SetPassword(0, "x"); }), PlatformError::SubscriptOutOfRange);
}

TEST(UserInfoTest, SystemAccountModeAsksTheAccountCheck) {
  CFakeAccountCheck accounts;
  auto info = ThreeUsers();
  // Mode 1 hands the login to the account check instead of the stored hashes.
  info->SetLoginMode(1);
  EXPECT_EQ(info->GetVerifiedUserIndex("anna", "system-pw"), 1);
  EXPECT_EQ(accounts.mService, CUserInfo::kAccountService);
  // The stored password plays no part in this mode.
  EXPECT_EQ(info->GetVerifiedUserIndex("anna", "Secret#1"), -1);
  EXPECT_EQ(info->GetVerifiedUserIndex("carl", ""), -1);
}

TEST(UserInfoTest, IndexFindsTheFirstActiveUserOfExactlyThatName) {
  CUserInfo info;
  info.AddUser(MakeUser("anna", false));
  info.AddUser(MakeUser("anna"));
  info.AddUser(MakeUser("anna"));
  EXPECT_EQ(info.NrActiveUser(), 2);
  // The inactive first "anna" is skipped, and the name must match exactly, including letter case.
  EXPECT_EQ(info.Index("anna"), 2);
  EXPECT_EQ(info.Index("ANNA"), -1);
  EXPECT_EQ(info.Index(""), -1);
  // Only the first of two same names verifies with its password.
  info.SetPassword(2, "two");
  info.SetPassword(3, "three");
  info.SetLoginMode(2);
  EXPECT_EQ(info.GetVerifiedUserIndex("anna", "two"), 2);
  // The third user shares the name, so the search stops at the second and the third's password is
  // unreachable.
  EXPECT_EQ(info.GetVerifiedUserIndex("anna", "three"), -1);
}

TEST(UserInfoTest, AddAndRemoveKeepUsersAndPasswordsTogether) {
  auto info = ThreeUsers();
  info->SetPassword(3, "carl-pw");
  // Removing bert moves carl to index 2, and his password moves with him.
  info->RemoveUser(2);
  ASSERT_EQ(info->NrUser(), 2);
  EXPECT_EQ(info->UserRef(2)->LoginName(), "carl");
  EXPECT_EQ(info->GetVerifiedUserIndex("carl", "carl-pw"), 2);
  EXPECT_EQ(info->GetVerifiedUserIndex("anna", "Secret#1"), 1);

  // A copy is stored, without a password.
  CUser dora = MakeUser("dora");
  EXPECT_EQ(info->AddUser(dora), 0);
  // Changing the caller's object afterwards must not reach the stored copy.
  dora.SetLoginName("changed");
  ASSERT_EQ(info->NrUser(), 3);
  EXPECT_EQ(info->UserRef(3)->LoginName(), "dora");
  EXPECT_EQ(info->Password(3), "");

  // Growing the count adds empty, inactive users; shrinking drops the last.
  info->SetNrUser(5);
  EXPECT_EQ(info->UserRef(5)->LoginName(), "");
  EXPECT_FALSE(info->UserRef(5)->Active());
  EXPECT_EQ(info->Password(5), "");
  info->SetNrUser(1);
  EXPECT_EQ(info->NrUser(), 1);
  EXPECT_EQ(Raised([&]() { info->RemoveUser(2); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(Raised([&]() { info->UserRef(0); }), PlatformError::SubscriptOutOfRange);
}

TEST(UserInfoTest, BufferRoundTripKeepsModeUsersDatesAndPasswords) {
  const auto info = ThreeUsers();
  info->UserRef(1)->AddRightGroup([] {
    auto group = std::make_shared<CUserGroup>();
    group->SetName("Analyst");
    return group;
  }());
  std::shared_ptr<CDataBuffer> buffer;
  // The empty shared pointer is filled by SaveToBuffer with a new buffer.
  info->SaveToBuffer(buffer, false);

  CUserInfo loaded;
  loaded.LoadFromBuffer(buffer, false);
  EXPECT_EQ(loaded.LoginMode(), 2);
  ASSERT_EQ(loaded.NrUser(), 3);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(loaded.UserRef(i)->LoginName(), info->UserRef(i)->LoginName());
    EXPECT_EQ(loaded.UserRef(i)->DisplayName(), info->UserRef(i)->DisplayName());
    EXPECT_EQ(loaded.UserRef(i)->Active(), info->UserRef(i)->Active());
    // The whole serial date, fractions of a second included.
    EXPECT_EQ(loaded.PasswordChanged(i), info->PasswordChanged(i));
  }
  EXPECT_EQ(loaded.UserRef(1)->RightGroupName(1), "Analyst");
  EXPECT_EQ(loaded.GetVerifiedUserIndex("anna", "Secret#1"), 1);
  EXPECT_EQ(loaded.Password(3), "");
  // Saved again, the bytes are the same: nothing was re-hashed or lost.
  std::shared_ptr<CDataBuffer> again;
  loaded.SaveToBuffer(again, false);
  // Identical bytes show that the loaded hashes and dates are written back unchanged, not hashed
  // again.
  EXPECT_EQ(again->GetBytes(), buffer->GetBytes());
}

TEST(UserInfoTest, DamagedListFailsAndLeavesTheListAsItWas) {
  const auto info = ThreeUsers();
  std::shared_ptr<CDataBuffer> buffer;
  info->SaveToBuffer(buffer, false);
  const QByteArray bytes = buffer->GetBytes();

  // A login mode that is not a number.
  auto badMode = std::make_shared<CDataBuffer>();
  // A hand-built version-2 list whose login mode "two" cannot be parsed as a number, followed by
  // zero users.
  badMode->WriteTag("CUserInfo#2");
  badMode->WriteString("two");
  badMode->WriteLong(0);
  badMode->WriteTag("\\CUserInfo");

  struct Case {
    const char* Name;
    QByteArray Bytes;
  };
  const Case cases[] = {
      {"truncated", bytes.left(bytes.size() - 20)},
      {"cut in the first user", bytes.left(40)},
      {"login mode not a number", badMode->GetBytes()},
      {"empty", QByteArray()},
  };
  for (const Case& c : cases) {
    CUserInfo target;
    // The target is preset so a failed load can be seen to leave mode and users untouched.
    target.SetLoginMode(2);
    target.AddUser(MakeUser("kept"));
    auto damaged = std::make_shared<CDataBuffer>();
    damaged->SetBytes(c.Bytes);
    EXPECT_NE(Raised([&]() { target.LoadFromBuffer(damaged, false); }), 0) << c.Name;
    EXPECT_EQ(target.NrUser(), 1) << c.Name;
    EXPECT_EQ(target.UserRef(1)->LoginName(), "kept") << c.Name;
    EXPECT_EQ(target.LoginMode(), 2) << c.Name;
  }
}

TEST(UserInfoTest, OlderListsLoadButTheirPasswordsNoLongerVerify) {
  // A version-1 list: password entries in the old reversible form.
  auto old = std::make_shared<CDataBuffer>();
  // A version-1 list with two users, each followed by a change date and a password entry in the
  // old form.
  old->WriteTag("CUserInfo#1");
  old->WriteString("2");
  old->WriteLong(2);
  MakeUser("anna").Save(*old);
  old->WriteDate(45000.5);
  old->WriteString(QString::fromLatin1("\x13\x00\x1f", 3));
  MakeUser("carl").Save(*old);
  old->WriteDate(0);
  old->WriteString("");
  old->WriteTag("\\CUserInfo");

  CUserInfo info;
  info.LoadFromBuffer(old, false);
  ASSERT_EQ(info.NrUser(), 2);
  EXPECT_EQ(info.Password(1), CUserInfo::kShownPassword);
  // The old entry still counts as a password for display, but nothing verifies against it, not
  // even its own raw text.
  EXPECT_EQ(info.GetVerifiedUserIndex("anna", QString::fromLatin1("\x13\x00\x1f", 3)), -1);
  EXPECT_EQ(info.GetVerifiedUserIndex("anna", ""), -1);
  EXPECT_EQ(info.Password(2), "");
  info.SetPassword(1, "new");
  // Only a password set anew lets the user in again.
  EXPECT_EQ(info.GetVerifiedUserIndex("anna", "new"), 1);
}
