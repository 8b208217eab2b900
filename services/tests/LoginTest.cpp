/*
 * Checks ModLogin::LoginUser against a decision table of login modes, user lists and dialog
 * answers, then checks what a logged-in user carries. Before each login, LoginTest saves the user
 * list, turns event recording on and runs the ModMain start-up calls in order. The StartupTest
 * fixture's dialog and message prompt record what was asked and shown. ModAppFct::ResetState
 * clears the application state between logins, so each case starts afresh.
 */
#include "services/testsupport/StartupTestSupport.h"

// The services as start-up leaves them before login, with event recording
// on, so that every outcome can be checked in the event log.
class LoginTest : public StartupTest {
 protected:
  // A null pInfo saves no list and leaves whatever file is at UserListPath; the ASSERTs return
  // only from this helper, so the calling test goes on after a failure here.
  void PrepareLogin(const std::shared_ptr<CUserInfo>& pInfo) {
    if (pInfo) SaveUserList(pInfo);
    SetRecordEvents("True");
    ModMain::InitApplication(mKeys.AppID);
    ModMain::CreateDBProxy(mCfg);
    ModMain::RegisterAppErrors();
    ASSERT_EQ(ModMain::LoadSystemRecords(), 0);
    ASSERT_TRUE(ModAppFct::State().RecordEvents);
  }
  // The error number that every failed login is expected to return.
  int32_t InvUser() { return ModMain::ErrNumber("Login", "InvUser"); }
};

TEST_F(LoginTest, DecisionTable) {
  struct Case {
    const char* Name;
    int32_t Mode;            // 0: no user list at all
    QList<CUser> Users;
    QString DialogAnswer;    // what the dialog hands back
    bool DialogAsked;
    bool LoggedIn;
    QString LoginName;       // of the current user
    QString Message;         // shown on failure
    QString Event;           // the last event recorded
  };
  const QString me = CAppServices::WindowsUser();
  // A name that differs from the Windows user only in letter case: lower case if the name is
  // already all upper case, otherwise upper case.
  const QString MeUpper = me.toUpper() == me ? me.toLower() : me.toUpper();
  const QString notKept = "The record store cannot keep the settings of a login name with \"/\", \"\\\", \"..\" or a "
                          "control character";
  // A list written before the tools kept to the rule may hold either.
  const QString tooLong = QString(247, 'a');
  const QString notFitting = "The record store cannot keep the settings of a login name longer than 246 bytes (a "
                             "letter outside plain ASCII takes two or more)";
  const QList<Case> cases = {
      {"no user list", 0, {}, "", false, true, me, "", "Started application"},
      {"all users inactive", 2, {User("anna", {"Analyst"}, false)}, "", false, true, me, "", "Started application"},
      {"password mode, verified", 2, {User("anna", {"Analyst"})}, "anna", true, true, "anna", "", "Logged in"},
      {"password mode, cancelled", 2, {User("anna", {"Analyst"})}, "", true, false, me, "Unknown user name",
       "Log in failed " + me + ": Unknown user name"},
      {"account mode, exact name", 1, {User(me, {"Routine User"})}, "", false, true, me, "", "Logged in"},
      {"account mode, other letter case", 1, {User(MeUpper, {"Routine User"})}, "", false, false, me,
       "Unknown user name", "Log in failed " + me + ": Unknown user name"},
      {"other mode logs in like the account mode", 7, {User(me, {"Administrator"})}, "", false, true, me, "",
       "Logged in"},
      {"no right to run the program", 2, {User("anna", {})}, "anna", true, false, "anna",
       "User has no rights to run application", "Log in failed anna: User has no rights to run application"},
      {"right group missing from the store", 2, {User("anna", {"Ghosts", "Analyst"})}, "anna", true, false, "anna",
       "Subscript out of range", "Log in failed anna: Subscript out of range"},
      {"login the store cannot keep the settings of", 2, {User("LAB\\alice", {"Analyst"})}, "LAB\\alice", true, false,
       "LAB\\alice", notKept, "Log in failed LAB\\alice: " + notKept},
      {"login too long for the file name of its settings", 2, {User(tooLong, {"Analyst"})}, tooLong, true, false,
       tooLong, notFitting, "Log in failed " + tooLong + ": " + notFitting},
      {"longest login the store keeps the settings of", 2, {User(QString(246, 'a'), {"Analyst"})},
       QString(246, 'a'), true, true, QString(246, 'a'), "", "Logged in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(UserListPath());
    std::shared_ptr<CUserInfo> info;
    if (c.Mode != 0) {
      info = std::make_shared<CUserInfo>();
      info->SetLoginMode(c.Mode);
      for (const CUser& user : c.Users) info->AddUser(user);
    }
    PrepareLogin(info);
    mDialog.mAnswer = c.DialogAnswer;
    mDialog.mAsked = 0;
    // When a failure message is expected, the prompt is set to answer OK; shown counts the earlier
    // messages, so only this login's messages are compared.
    if (!c.Message.isEmpty()) mPrompt.AnswerMessageBox(MsgAnswer::OK);
    const int shown = mPrompt.MessageTexts().size();

    const int32_t result = ModLogin::LoginUser("KVAcquisition", "Acquis");

    const CAppState& state = ModAppFct::State();
    EXPECT_EQ(result, c.LoggedIn ? 0 : InvUser());
    EXPECT_EQ(mDialog.mAsked, c.DialogAsked ? 1 : 0);
    if (c.DialogAsked) {
      EXPECT_EQ(mDialog.mCaption, "Login KVAcquisition");
    }
    // Even a failed login leaves a current user, named by the dialog answer or, without a dialog,
    // by the Windows user.
    ASSERT_TRUE(state.CurrentUser);
    EXPECT_EQ(state.CurrentUser->LoginName(), c.LoginName);
    const QStringList messages = mPrompt.MessageTexts().mid(shown);
    if (c.Message.isEmpty())
      EXPECT_TRUE(messages.isEmpty());
    else
      EXPECT_EQ(messages, QStringList{c.Message});
    ASSERT_FALSE(EventTexts().isEmpty());
    EXPECT_EQ(EventTexts().last(), c.Event);
    // Only a user list with active users attaches a user to the store.
    const bool attached = c.LoggedIn && c.Event == "Logged in";
    EXPECT_EQ(state.DBProxy->LoggedInUser() == state.CurrentUser, attached);
    if (!attached) {
      EXPECT_FALSE(state.DBProxy->LoggedInUser());
    }
    ModAppFct::ResetState();
  }
}

TEST_F(LoginTest, LoggedInUserCarriesItsGroupsRightsAndStoredNames) {
  auto info = std::make_shared<CUserInfo>();
  info->SetLoginMode(2);
  CUser anna = User("anna", {"Routine User"});
  auto project = std::make_shared<CProjectGroup>();
  project->SetName("NoSuchProject");
  anna.AddProjectGroup(project);
  info->AddUser(anna);
  PrepareLogin(info);
  mDialog.mAnswer = "anna";
  ASSERT_EQ(ModLogin::LoginUser("KVAcquisition", "Acquis"), 0);
  const auto user = ModAppFct::State().CurrentUser;
  // The display name and the rights expected below come from the user list that StartupTest saves
  // for "anna" in the "Routine User" group.
  EXPECT_EQ(user->DisplayName(), "anna (display)");
  EXPECT_TRUE(user->HasRight("Acquis.exe", "Execute"));
  EXPECT_TRUE(user->HasRight("CProcess", "Load"));
  EXPECT_FALSE(user->HasRight("CProcess", "Create"));
  EXPECT_FALSE(user->HasRight("Admin.exe", "Execute"));
  // An unknown project group is passed over, the login goes on.
  EXPECT_EQ(user->ProjectResultFolder(1), "");
  // The validation program logs in with its own short name.
  ModAppFct::ResetState();
  // No new list is saved here, so the list with anna is still on disk and the same answer logs in
  // again.
  PrepareLogin(nullptr);
  mDialog.mAnswer = "anna";
  EXPECT_EQ(ModLogin::LoginUser("KVValidation", "Valid"), 0);
  // The dialog caption takes the program name passed as the first argument.
  EXPECT_EQ(mDialog.mCaption, "Login KVValidation");
}
