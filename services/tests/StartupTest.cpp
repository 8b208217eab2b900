/*
 * Drives ModMain::Start and ModMain::ExitApplication against a temporary store and checks the
 * StartupResult, the program-wide CAppState and the files left behind. The fixture supplies the
 * start keys, a scripted login dialog and message prompt, and a desktop that counts beeps. It also
 * supplies Snapshot and Changed, which compare the store's files before and after a step. Each
 * test arranges the store, scripts an answer for each message box it expects, and runs Start. Many
 * tests call ExitApplication before starting again, so that one run gives up its lock and state
 * before the next begins.
 */
#include <functional>

#include "services/CDBProxy.h"
#include "kvbase/CGuiResource.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CStringList.h"
#include "services/LangResource.h"
#include "services/testsupport/StartupTestSupport.h"
#include "platform/RuntimeFolder.h"
#include "platform/SystemInfo.h"
#include "kvbase/testsupport/ScopedEnv.h"

namespace {

// Builds a user list in login mode 2 holding one user; SetPassword with index 1 gives that user,
// the first and only one, the password.
std::shared_ptr<CUserInfo> PasswordList(const CUser& pUser, const QString& pPassword) {
  auto info = std::make_shared<CUserInfo>();
  info->SetLoginMode(2);
  info->AddUser(pUser);
  info->SetPassword(1, pPassword);
  return info;
}

}  // namespace

TEST_F(StartupTest, WithoutUserListNobodyLogsInAndTheConfigurationsAreLoaded) {
  // The stored application configuration has the program's own ID as owner, so Start finds it as
  // this program's settings.
  auto stored = std::make_shared<CConfig>();
  stored->SetText("ResultNameMask", "R-%n");
  stored->SetOwnerID("KVAcquisition");
  ASSERT_EQ(mProxy->SaveAppConfig(stored), 0);

  // Without a user list no dialog or message appears. The current user carries mWindowsUser as
  // login and display name, and the proxy has no logged-in user.
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  const CAppState& state = ModAppFct::State();
  EXPECT_EQ(mDialog.mAsked, 0);
  EXPECT_TRUE(mPrompt.Asked().isEmpty());
  EXPECT_EQ(state.AppID, "KVAcquisition");
  EXPECT_EQ(state.ComputerName, CSystemInfo::ComputerName());
  EXPECT_EQ(state.CurrentUser->LoginName(), mWindowsUser);
  EXPECT_EQ(state.CurrentUser->DisplayName(), mWindowsUser);
  EXPECT_FALSE(state.DBProxy->LoggedInUser());
  EXPECT_EQ(state.AppConfig->GetText("ResultNameMask"), "R-%n");
  EXPECT_EQ(state.UserConfig->OwnerID(), mWindowsUser);
  EXPECT_GT(state.ModuleInfo->ModuleCount(), 0);
  EXPECT_EQ(state.RightGroups->Count(), 3);
  // Every message of the program is known to the error service.
  CErrorService::SetContext(QString());
  // Each message of the program and of the workbench is turned into an error number from its group
  // and key, and that number must give back its own text from the error service.
  for (const CAppMessage& message : ModMain::AppMessages() + ModMain::WorkbenchMessages())
    EXPECT_EQ(CErrorService::ErrorText(ModMain::ErrNumber(message.Group, message.Key)), message.Text);
}

TEST_F(StartupTest, PasswordLoginReachesTheWindowWithTheUsersConfiguration) {
  // The dialog answers with the name "anna", who belongs to the Analyst group.
  SaveUserList(PasswordList(User("anna", {"Analyst"}), "pw"));
  mDialog.mAnswer = "anna";
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  const CAppState& state = ModAppFct::State();
  EXPECT_EQ(mDialog.mAsked, 1);
  // The proxy's logged-in user is the same object as the current user, so her group's rights apply
  // to what the program stores.
  EXPECT_EQ(state.DBProxy->LoggedInUser(), state.CurrentUser);
  EXPECT_EQ(state.UserConfig->OwnerID(), "anna");
  EXPECT_EQ(state.AppConfig->OwnerID(), "KVAcquisition");
}

TEST_F(StartupTest, DamagedUserListEndsTheStartWithItsErrorAndLetsNobodyIn) {
  SaveUserList(PasswordList(User("anna", {"Analyst"}), "pw"));
  const QByteArray good = ReadAll(UserListPath());
  // Three kinds of damage are tried: the first half of a good file, text that is no record at all,
  // and an empty file.
  const QList<QByteArray> damaged = {good.left(good.size() / 2), QByteArray("not a record at all"), QByteArray()};
  for (const QByteArray& bytes : damaged) {
    SCOPED_TRACE(bytes.size());
    WriteAll(UserListPath(), bytes);
    // The snapshot is taken before the start, so any file the failed start wrote would show up in
    // Changed.
    const auto before = Snapshot();
    mPrompt.AnswerMessageBox(MsgAnswer::OK);
    EXPECT_EQ(ModMain::Start(mKeys), StartupResult::UserListDamaged);
    EXPECT_EQ(mDialog.mAsked, 0);
    // A refused start leaves neither proxy nor current user in the state.
    EXPECT_FALSE(ModAppFct::State().DBProxy);
    EXPECT_FALSE(ModAppFct::State().CurrentUser);
    EXPECT_TRUE(Changed(before, Snapshot()).isEmpty());
    // The message names the file that could not be read.
    EXPECT_TRUE(mPrompt.MessageTexts().last().contains("UserInfo.cfg")) << qPrintable(mPrompt.MessageTexts().last());
  }
}

TEST_F(StartupTest, AnythingButAReadableFileInPlaceOfTheUserListEndsTheStart) {
  SaveUserList(PasswordList(User("anna", {"Analyst"}), "pw"));
  const QByteArray good = ReadAll(UserListPath());
  // A changed byte in the stored password hash.
  QByteArray changed = good;
  // Flipping one bit 40 bytes from the end is enough for Start to refuse the list with a "Record
  // is corrupted" message.
  changed[changed.size() - 40] = changed[changed.size() - 40] ^ 0x01;
  WriteAll(UserListPath(), changed);
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  EXPECT_EQ(ModMain::Start(mKeys), StartupResult::UserListDamaged);
  EXPECT_TRUE(mPrompt.MessageTexts().last().startsWith("Record is corrupted")) << qPrintable(mPrompt.MessageTexts().last());
  // The program exits before the next cases, so each start begins with no lock and no state from
  // this one.
  ModMain::ExitApplication();

  const QString gone = mDir.path() + "/gone.cfg";
  const struct {
    const char* Name;
    std::function<bool()> Plant;
  } cases[] = {
      {"a folder", [&] { return QDir().mkdir(UserListPath()); }},
      {"a dangling link", [&] { return QFile::link(gone, UserListPath()); }},
      {"a link to a device", [&] { return QFile::link("/dev/null", UserListPath()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Whatever the previous case planted is removed: QFile::remove takes a file or link and rmdir
    // takes a folder, while the other call fails without effect.
    QFile::remove(UserListPath());
    QDir().rmdir(UserListPath());
    // A folder, a link to nothing and a link to a device each stand where the user list should be.
    // Each is refused as a damaged list without asking for a login.
    ASSERT_TRUE(c.Plant());
    mPrompt.AnswerMessageBox(MsgAnswer::OK);
    EXPECT_EQ(ModMain::Start(mKeys), StartupResult::UserListDamaged);
    EXPECT_EQ(mDialog.mAsked, 0);
    EXPECT_FALSE(ModAppFct::State().CurrentUser);
    EXPECT_TRUE(mPrompt.MessageTexts().last().contains("UserInfo.cfg")) << qPrintable(mPrompt.MessageTexts().last());
    ModMain::ExitApplication();
  }
}

TEST_F(StartupTest, RefusedLoginEndsWithoutWindowAndWritesNothing) {
  SaveUserList(PasswordList(User("anna", {"Analyst"}), "pw"));
  const auto before = Snapshot();
  // The dialog answers with an empty name, which matches no user in the list.
  mDialog.mAnswer = "";
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  EXPECT_EQ(ModMain::Start(mKeys), StartupResult::LoginFailed);
  // The one message is "Unknown user name", and the start leaves no user configuration and no
  // proxy.
  EXPECT_EQ(mPrompt.MessageTexts(), QStringList{"Unknown user name"});
  EXPECT_FALSE(ModAppFct::State().UserConfig);
  EXPECT_FALSE(ModAppFct::State().DBProxy);
  ModMain::ExitApplication();
  EXPECT_TRUE(Changed(before, Snapshot()).isEmpty());
}

TEST_F(StartupTest, SecondInstanceOnlyBeeps) {
  // Holding the lock with the same AppID and lock folder makes this test's Start meet a running
  // instance; the ASSERT checks that no lock was held before.
  CSingleInstance running(mKeys.AppID, mKeys.LockFolder);
  ASSERT_FALSE(running.PrevInstance());
  const auto before = Snapshot();
  // The second start only beeps once: there is no proxy, no message box and no changed file.
  EXPECT_EQ(ModMain::Start(mKeys), StartupResult::PrevInstance);
  EXPECT_EQ(mDesktop.Beeps(), 1);
  EXPECT_FALSE(ModAppFct::State().DBProxy);
  EXPECT_TRUE(mPrompt.Asked().isEmpty());
  EXPECT_TRUE(Changed(before, Snapshot()).isEmpty());
}

// Without a private runtime folder the lock and the services' sockets have
// no safe place: the start ends with the reason before the store is touched.
TEST_F(StartupTest, NoPrivateRuntimeFolderEndsTheStartWithTheReason) {
  QTemporaryDir open;
  // The folder gets full rights for its owner and for others but none for the group, which the
  // message below reports as mode 0707.
  ASSERT_TRUE(QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
  const auto before = Snapshot();
  {
    CScopedEnv env;
    // The environment variable is restored when env leaves its block. CRuntimeFolder::Reset runs
    // inside the block and again after it, so the runtime folder is looked up anew under each
    // setting.
    env.Set("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    CRuntimeFolder::Reset();
    mPrompt.AnswerMessageBox(MsgAnswer::OK);
    EXPECT_EQ(ModMain::Start(mKeys), StartupResult::ServicesFailed);
  }
  CRuntimeFolder::Reset();
  // The message names the folder and its mode, and the start fails before the store is touched, as
  // the unchanged snapshot shows.
  EXPECT_EQ(mPrompt.MessageTexts(),
            QStringList{QStringLiteral("No private runtime folder for this account (XDG_RUNTIME_DIR \"%1\" is open to "
                                       "other accounts (mode 0707); set XDG_RUNTIME_DIR to a folder of your own that "
                                       "only you can enter)")
                            .arg(open.path())});
  EXPECT_FALSE(ModAppFct::State().DBProxy);
  EXPECT_TRUE(Changed(before, Snapshot()).isEmpty());
  // The failed start leaves an error context behind, which is cleared for the tests that follow.
  CErrorService::SetContext(QString());
}

// An ini file that is there but cannot be read must not leave the program
// on the current folder as its store: the start ends, naming the file and
// the reason, and nothing is written there.
TEST_F(StartupTest, AnIniFileThatCannotBeReadEndsTheStartWithItsNameAndReason) {
  QTemporaryDir current;
  const QString previous = QDir::currentPath();
  // The current folder is switched to an empty one, so anything the failed start wrote there would
  // show; it is switched back at the end.
  ASSERT_TRUE(QDir::setCurrent(current.path()));
  // A folder in the file's place stands for any file this account cannot
  // read; a user list there would let its owner in.
  mKeys.CfgFile = mDir.path() + QStringLiteral("/Folder.Cfg");
  ASSERT_TRUE(QDir().mkdir(mKeys.CfgFile));
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  EXPECT_EQ(ModMain::Start(mKeys), StartupResult::ServicesFailed);
  EXPECT_EQ(mPrompt.MessageTexts(),
            QStringList{QStringLiteral("Path/File access error (%1: Is a directory)").arg(mKeys.CfgFile)});
  EXPECT_FALSE(ModAppFct::State().DBProxy);
  // The current folder is still empty, hidden entries included.
  EXPECT_TRUE(QDir(current.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  // Started again, the program holds no lock of the failed start.
  mKeys.CfgFile = mCfg;
  EXPECT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  QDir::setCurrent(previous);
  CErrorService::SetContext(QString());
}

TEST_F(StartupTest, RunningProgramHoldsTheLockUntilItExits) {
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  // A second CSingleInstance sees the running program while it runs, and sees none after
  // ExitApplication.
  EXPECT_TRUE(CSingleInstance(mKeys.AppID, mKeys.LockFolder).PrevInstance());
  ModMain::ExitApplication();
  EXPECT_FALSE(CSingleInstance(mKeys.AppID, mKeys.LockFolder).PrevInstance());
}

TEST_F(StartupTest, EventsOfTheRunAreRecordedOnlyWhenRecordEventsIsTrue) {
  struct Case {
    const char* Setting;  // nullptr: the key is missing
    QStringList Events;
  };
  // A missing key, an unreadable value and "False" all leave events off; only "True" records the
  // start and the logout.
  const Case cases[] = {
      {nullptr, {}},
      {"garbage", {}},
      {"False", {}},
      {"True", {"Started application", "Logged out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Setting ? c.Setting : "missing");
    // The protocol folder is emptied and made again each round, so EventTexts sees only this run's
    // events.
    QDir(Path("Data/Protocol")).removeRecursively();
    QDir().mkpath(Path("Data/Protocol"));
    SetRecordEvents(c.Setting ? QString(c.Setting) : QString());
    ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
    ModMain::ExitApplication();
    EXPECT_EQ(EventTexts(), c.Events);
  }
}

TEST_F(StartupTest, ExitWritesExactlyTheUserAndApplicationConfigurations) {
  SaveUserList(PasswordList(User("anna", {"Analyst"}), "pw"));
  mDialog.mAnswer = "anna";
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  // The system configuration is changed in memory only, to show that the exit does not write it.
  ModAppFct::State().SystemConfig->SetText("Changed", "in memory only");
  const auto before = Snapshot();
  ModMain::ExitApplication();
  // The exit writes exactly the application and user configurations, then clears the proxy and the
  // current user.
  EXPECT_EQ(Changed(before, Snapshot()),
            (QStringList{"System/Config/App_KVAcquisition.cfg", "System/Config/User_anna.cfg"}));
  EXPECT_FALSE(ModAppFct::State().DBProxy);
  EXPECT_FALSE(ModAppFct::State().CurrentUser);
}

TEST_F(StartupTest, ConfigurationThatCannotBeReadIsNamedAndNeverSavedOver) {
  SetRecordEvents(QStringLiteral("True"));
  const QString appPath = Path("System/Config/App_KVAcquisition.cfg");
  const QString userPath = Path("System/Config/User_" + mWindowsUser + ".cfg");
  // Before the start, both configuration files are filled with text that cannot be read as a
  // configuration.
  WriteAll(appPath, "damaged application configuration");
  WriteAll(userPath, "damaged user configuration");
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  // The start still succeeds and keeps a non-zero error for each configuration in the state.
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  CAppState& state = ModAppFct::State();
  EXPECT_NE(state.AppConfigError, 0);
  EXPECT_NE(state.UserConfigError, 0);
  // Said at once, each file with its reason, and in the event log.
  const QString said = QStringLiteral(
      "The user configuration could not be read: %1 (%2). The program works with the defaults and leaves the file "
      "as it is.\nThe application configuration could not be read: %3 (%4). The program works with the defaults "
      "and leaves the file as it is.");
  const QString reason = CErrorService::ErrorText(state.UserConfigError);
  ASSERT_EQ(mPrompt.MessageTexts().size(), 1);
  // One message names the user configuration first and the application configuration second, each
  // with its reason followed by its path.
  EXPECT_EQ(mPrompt.MessageTexts().first(),
            said.arg(reason, userPath, CErrorService::ErrorText(state.AppConfigError), appPath));
  // The error context is clear once the start has reported both files.
  EXPECT_EQ(CErrorService::Context(), QString());
  const QStringList logged = EventTexts();
  // Each failure appears once in the event log under "Error loading configuration".
  EXPECT_EQ(logged.filter("Error loading configuration: The user configuration could not be read").size(), 1);
  EXPECT_EQ(logged.filter("Error loading configuration: The application configuration could not be read").size(), 1);
  // The program goes on with empty configurations, but keeps its hands off
  // the files: a user setting and the options a dialog saves stay in memory
  // only, and each refusal says so, naming the file.
  const QString userKept =
      "Kept for this session only: the user configuration could not be read at start (" + userPath + ")";
  const QString appKept =
      "Kept for this session only: the application configuration could not be read at start (" + appPath + ")";
  // The setting is refused with the "kept for this session" text, yet it stays readable in memory,
  // as the next line shows.
  EXPECT_EQ(CErrorService::ErrorText(ModAppFct::SetUserSetting("WinPos", Variant(QString("1;2;3;4;0;")))), userKept);
  EXPECT_EQ(ModAppFct::GetUserSetting("WinPos"), "1;2;3;4;0;");
  // A requested save of either configuration is refused the same way, naming its file.
  EXPECT_EQ(CErrorService::ErrorText(ModAppFct::SaveUserConfig()), userKept);
  EXPECT_EQ(CErrorService::ErrorText(ModAppFct::SaveAppConfig()), appKept);
  ModMain::ExitApplication();
  // After the exit both files still hold their damaged text.
  EXPECT_EQ(ReadAll(appPath), "damaged application configuration");
  EXPECT_EQ(ReadAll(userPath), "damaged user configuration");

  // Missing ones are new, and no news: the exit creates them.
  QFile::remove(appPath);
  QFile::remove(userPath);
  // Missing files are not an error: the start reports nothing, and the exit creates them.
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  EXPECT_EQ(ModAppFct::State().AppConfigError, 0);
  ModMain::ExitApplication();
  // The message count is still 1, the one from the damaged start.
  EXPECT_EQ(mPrompt.MessageTexts().size(), 1);
  EXPECT_TRUE(QFile::exists(appPath));
  EXPECT_TRUE(QFile::exists(userPath));

  // One in place of which is something that cannot be read says why.
  QFile::remove(userPath);
  // With a folder in place of the user configuration, the start still succeeds but reports the
  // file with the access error text and its path.
  ASSERT_TRUE(QDir().mkdir(userPath));
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  EXPECT_EQ(mPrompt.MessageTexts().last(),
            QStringLiteral("The user configuration could not be read: Path/File access error (%1: Is a directory). The "
                           "program works with the defaults and leaves the file as it is.")
                .arg(userPath));
}

// What the user set in this session is lost: the exit says so, and the
// event log keeps it.
TEST_F(StartupTest, AConfigurationTheExitCannotSaveIsLoggedAndShown) {
  SetRecordEvents(QStringLiteral("True"));
  const QString userPath = Path("System/Config/User_" + mWindowsUser + ".cfg");
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  // A folder with content is made at the user configuration's path after the start, so the exit's
  // save of that file fails.
  ASSERT_TRUE(QDir().mkpath(userPath + "/in-the-way"));
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  ModMain::ExitApplication();
  ASSERT_EQ(mPrompt.MessageTexts().size(), 1);
  const QString shown = mPrompt.MessageTexts().first();
  const QString said = "The user configuration could not be saved: ";
  EXPECT_TRUE(shown.startsWith(said)) << qPrintable(shown);
  EXPECT_TRUE(shown.contains(userPath)) << qPrintable(shown);
  const QStringList logged = EventTexts();
  // The log holds three entries: the second is the failed save, whose text repeats the message
  // after its prefix, and the third is the logout.
  ASSERT_EQ(logged.size(), 3);
  EXPECT_EQ(logged[1], "Error saving the user configuration: " + shown.mid(said.size()));
  EXPECT_EQ(logged[2], "Logged out");
  // The application configuration is still saved although the user configuration failed.
  EXPECT_TRUE(QFile::exists(Path("System/Config/App_KVAcquisition.cfg")));
}

TEST_F(StartupTest, LanguageResourcesOfTheProgramAndItsModulesAreLoaded) {
  CStringList programMessages(QStringList{"Greeting\tProgramm"});
  CStringList moduleMessages(QStringList{"Scan\tAbtastung"});
  CGuiResource table;
  table.AddSection("UCRead").AddEntry("cmdStart").SetPropertyText("Caption", "Starten");
  // The program's resource carries one message; the module's resource carries one message and a
  // window text table with the section UCRead.
  CLangResource::WriteFile(Path("System/Resource/KVAcquisition.res"), programMessages, CStringList(), CGuiResource());
  CLangResource::WriteFile(Path("System/Resource/ZOLKRead.res"), moduleMessages, CStringList(), table);
  // The localizer is reset so that texts from earlier tests are not present.
  CLocalizer::Reset();

  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  EXPECT_EQ(CLocalizer::GetText("Greeting"), "Programm");
  // The module resource has not been added yet, so its text is unknown and the given default comes
  // back.
  EXPECT_EQ(CLocalizer::GetText("Scan", "Scan"), "Scan");
  // Adding the module's resource adds its texts and its table, while the program's texts stay.
  EXPECT_EQ(ModMain::AddModuleResource("ZOLKRead"), 0);
  EXPECT_EQ(CLocalizer::GetText("Scan"), "Abtastung");
  EXPECT_EQ(CLocalizer::GetText("Greeting"), "Programm");
  EXPECT_GE(CLocalizer::LangTable().IndexOf("UCRead"), 1);
  // A damaged module resource is reported and changes nothing.
  WriteAll(Path("System/Resource/Broken.res"), "junk");
  EXPECT_NE(ModMain::AddModuleResource("Broken"), 0);
  EXPECT_EQ(CLocalizer::GetText("Scan"), "Abtastung");
  // The localizer is reset again so the texts loaded here do not reach other tests.
  CLocalizer::Reset();
}
