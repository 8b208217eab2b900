#include "kvbase/CErrorService.h"
#include "platform/PlatformErrors.h"
#include "services/testsupport/StartupTestSupport.h"
#include "services/UserListAdmin.h"

class UserListAdminTest : public StartupTest {};

TEST_F(UserListAdminTest, ChangesReachTheStoreAndLetTheUserIn) {
  CUserListAdmin admin(mProxy);
  ASSERT_EQ(admin.Load(), 0);  // no list yet: a new one
  EXPECT_EQ(admin.AddUser("anna", "Anna Berg"), 0);
  EXPECT_EQ(admin.AddUser("bert", ""), 0);
  EXPECT_EQ(admin.SetRightGroups("anna", {"analyst", "Routine User"}), 0);
  EXPECT_EQ(admin.SetPassword("anna", "pw"), 0);
  EXPECT_EQ(admin.SetActive("anna", true), 0);
  EXPECT_EQ(admin.SetLoginMode(2), 0);
  EXPECT_EQ(admin.RemoveUser("bert"), 0);
  ASSERT_EQ(admin.Save(), 0);

  CUserListAdmin reread(mProxy);
  ASSERT_EQ(reread.Load(), 0);
  CUserInfo& info = reread.UserInfo();
  ASSERT_EQ(info.NrUser(), 1);
  const auto anna = info.UserRef(1);
  EXPECT_EQ(anna->DisplayName(), "Anna Berg");
  ASSERT_EQ(anna->RightGroupCount(), 2);
  EXPECT_EQ(anna->RightGroupName(1), "Analyst");  // as the store spells it
  EXPECT_EQ(info.GetVerifiedUserIndex("anna", "pw"), 1);

  mDialog.mAnswer = "anna";
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  EXPECT_TRUE(ModAppFct::State().CurrentUser->HasRight("CResults", "Create"));
}

TEST_F(UserListAdminTest, RefusesWhatWouldBreakTheList) {
  CUserListAdmin admin(mProxy);
  ASSERT_EQ(admin.Load(), 0);
  ASSERT_EQ(admin.AddUser("anna", ""), 0);
  const struct {
    const char* Name;
    int32_t Result;
  } cases[] = {
      {"same name again", admin.AddUser("anna", "")},
      {"empty name", admin.AddUser("", "")},
      {"name with the list separator", admin.AddUser("a;b", "")},
      {"name with blanks around", admin.AddUser(" anna", "")},
      {"unknown user", admin.SetActive("nobody", true)},
      {"unknown right group", admin.SetRightGroups("anna", {"Analyst", "Ghosts"})},
      {"login mode 3", admin.SetLoginMode(3)},
  };
  for (const auto& c : cases) EXPECT_NE(c.Result, 0) << c.Name;
  EXPECT_EQ(admin.UserInfo().NrUser(), 1);
  EXPECT_EQ(admin.UserInfo().UserRef(1)->RightGroupCount(), 0);

  // A list that cannot be read is not replaced by a fresh one.
  WriteAll(UserListPath(), "damaged");
  CUserListAdmin damaged(mProxy);
  EXPECT_NE(damaged.Load(), 0);
  EXPECT_EQ(ReadAll(UserListPath()), "damaged");
}

TEST_F(UserListAdminTest, TheLastActiveAdministratorStays) {
  CUserListAdmin admin(mProxy);
  ASSERT_EQ(admin.Load(), 0);
  ASSERT_EQ(admin.CreateFirstAdmin("boss", "pw"), 0);
  ASSERT_EQ(admin.AddUser("anna", ""), 0);
  ASSERT_EQ(admin.SetPassword("anna", "pw"), 0);
  ASSERT_EQ(admin.SetActive("anna", true), 0);
  const auto refused = [&] {
    const int32_t results[] = {admin.RemoveUser("boss"), admin.SetActive("boss", false),
                               admin.SetRightGroups("boss", {"Analyst"})};
    for (int32_t result : results) EXPECT_EQ(result, CUserListAdmin::LastAdminError());
    EXPECT_EQ(CErrorService::ErrorText(CUserListAdmin::LastAdminError()),
              "The last active administrator cannot be removed, deactivated or leave the right group Administrator "
              "(boss)");
    CErrorService::SetContext(QString());
  };
  refused();
  // An inactive administrator is no second one.
  ASSERT_EQ(admin.SetRightGroups("anna", {"ADMINISTRATOR"}), 0);
  ASSERT_EQ(admin.SetActive("anna", false), 0);
  refused();
  EXPECT_TRUE(admin.UserInfo().UserRef(admin.Find("boss"))->Active());
  EXPECT_EQ(admin.UserInfo().NrUser(), 2);
  // Another active one lets them go.
  ASSERT_EQ(admin.SetActive("anna", true), 0);
  EXPECT_EQ(admin.SetRightGroups("boss", {"Analyst"}), 0);
  EXPECT_EQ(admin.SetActive("anna", false), CUserListAdmin::LastAdminError());
  CErrorService::SetContext(QString());
  EXPECT_EQ(admin.RemoveUser("boss"), 0);
  EXPECT_TRUE(admin.HasActiveAdmin());
}

TEST_F(UserListAdminTest, FirstAdministratorOnlyForAStoreWithoutActiveUsers) {
  CUserListAdmin admin(mProxy);
  ASSERT_EQ(admin.Load(), 0);
  EXPECT_NE(admin.CreateFirstAdmin("root", ""), 0);  // needs a password
  ASSERT_EQ(admin.CreateFirstAdmin("admin", "s3cret"), 0);
  ASSERT_EQ(admin.Save(), 0);
  EXPECT_EQ(admin.UserInfo().LoginMode(), 2);
  EXPECT_EQ(admin.UserInfo().GetVerifiedUserIndex("admin", "s3cret"), 1);
  EXPECT_EQ(admin.CreateFirstAdmin("intruder", "x"), PlatformError::InvalidCall);

  mDialog.mAnswer = "admin";
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  EXPECT_TRUE(ModAppFct::State().CurrentUser->HasRight("Admin.exe", "Execute"));
}

// The list takes a login exactly when the store can keep that user's
// settings under it, and those settings come back: the record's file name
// "User_<login>.cfg" fits 255 bytes for a login of 246 bytes in UTF-8.
TEST_F(UserListAdminTest, TakesALoginOnlyWhereTheStoreKeepsItsSettings) {
  CUserListAdmin admin(mProxy);
  ASSERT_EQ(admin.Load(), 0);
  const struct {
    QString Login;
    bool Kept;
  } cases[] = {
      {"LAB\\alice", false},
      {"a/b", false},
      {"..", false},
      {"ann\tlee", false},
      {QString("bell") + QChar(7), false},
      {"alice", true},
      {"a.lee", true},
      {"Ann Lee", true},
      {QString(251, 'a'), false},
      {QString(126, QChar(0xfc)), false},
      {QString(246, 'b'), true},
      {QString(123, QChar(0xfc)), true},
      {QString(247, 'c'), false},
      {QString(123, QChar(0xfc)) + 'd', false},
  };
  for (const auto& c : cases) {
    const QString& login = c.Login;
    SCOPED_TRACE(qPrintable(login));
    const int32_t users = admin.UserInfo().NrUser();
    auto settings = std::make_shared<CConfig>();
    settings->SetOwnerID(login);
    settings->SetText("KVAcquisition.WinPos", "1;2;3;4;0;");
    EXPECT_EQ(mProxy->SaveUserConfig(settings) == 0, c.Kept);
    EXPECT_EQ(admin.AddUser(login, "") == 0, c.Kept);
    EXPECT_EQ(admin.UserInfo().NrUser(), users + (c.Kept ? 1 : 0));
    if (!c.Kept) continue;
    auto again = std::make_shared<CConfig>();
    ASSERT_EQ(mProxy->LoadUserConfig(login, again), 0);
    EXPECT_EQ(again->GetText("KVAcquisition.WinPos"), "1;2;3;4;0;");
  }
}

// An empty password would let anybody in under the name of an active user
// without one; whichever change would make such a user is refused, naming
// the users, and changes nothing.
TEST_F(UserListAdminTest, NobodyIsActiveWithoutAPasswordWhilePasswordsAreAsked) {
  CUserListAdmin admin(mProxy);
  ASSERT_EQ(admin.Load(), 0);
  ASSERT_EQ(admin.CreateFirstAdmin("boss", "pw"), 0);  // the password mode
  ASSERT_EQ(admin.AddUser("anna", ""), 0);
  ASSERT_EQ(admin.AddUser("bert", ""), 0);
  ASSERT_EQ(admin.SetPassword("bert", "pw"), 0);
  ASSERT_EQ(admin.SetActive("bert", true), 0);
  CUserInfo& info = admin.UserInfo();
  const auto refused = [&](int32_t pResult, const QString& pNamed) {
    EXPECT_EQ(pResult, CUserListAdmin::NoPasswordError());
    EXPECT_EQ(CErrorService::Context(), pNamed);
    CErrorService::SetContext(QString());
  };
  refused(admin.SetActive("anna", true), "anna");
  refused(admin.SetPassword("bert", ""), "bert");
  EXPECT_FALSE(info.UserRef(admin.Find("anna"))->Active());
  EXPECT_EQ(info.Password(admin.Find("bert")), CUserInfo::kShownPassword);
  // An inactive user may go without one.
  EXPECT_EQ(admin.SetPassword("bert", "pw"), 0);
  ASSERT_EQ(admin.SetActive("bert", false), 0);
  EXPECT_EQ(admin.SetPassword("bert", ""), 0);

  // Where the accounts of the system log in, none is needed; switching to
  // the passwords names every active user without one.
  ASSERT_EQ(admin.SetLoginMode(1), 0);
  ASSERT_EQ(admin.SetActive("anna", true), 0);
  ASSERT_EQ(admin.SetActive("bert", true), 0);
  refused(admin.SetLoginMode(2), "anna, bert");
  EXPECT_EQ(info.LoginMode(), 1);
}
