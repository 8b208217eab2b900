/*
 * Exercises the program-wide helpers in ModAppFct, ModInst and CSuiteApplication against a
 * temporary store. Settings live in configuration records under keys prefixed with the program's
 * AppID, and they are saved at once. Events reach the current month's event log only while
 * RecordEvents is set, and proposed folders come from the user's first project group. A failure
 * raised inside an event handler is shown, logged and recorded without stopping later events.
 * Every test works on the one CAppState that SetUp fills as start-up would, and uses Stored and
 * StoredEvents to read back what the functions actually wrote.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>

#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CEventLog.h"
#include "kvbase/CFolderList.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CProjectGroups.h"
#include "kvbase/CUser.h"
#include "kvbase/CUserGroups.h"
#include "platform/ScriptedUserPrompt.h"
#include "services/SuiteApplication.h"
#include "services/testsupport/StoreTestSupport.h"

// The program state as start-up leaves it: the proxy, the system
// configuration and the configuration of the user "anna".
class SettingsTest : public StoreTest {
 protected:
  // The base set-up runs first because mProxy, which is placed into the state below, comes from
  // it.
  void SetUp() override {
    StoreTest::SetUp();
    CAppState& state = ModAppFct::State();
    // The AppID is the key prefix for user settings, so "WinPos" is kept as
    // "KVAcquisition.WinPos".
    state.AppID = QStringLiteral("KVAcquisition");
    state.ComputerName = QStringLiteral("LABPC");
    // The state shares the fixture's proxy, so whatever the functions store can be read back
    // through mProxy.
    state.DBProxy = mProxy;
    state.SystemConfig = std::make_shared<CConfig>();
    // The load results are not checked here; tests that depend on stored content check it
    // themselves.
    mProxy->LoadSystemConfig(state.SystemConfig);
    state.UserConfig = std::make_shared<CConfig>();
    // The user "anna" gives the record User_anna, whose file and owner ID the tests below expect.
    mProxy->LoadUserConfig(QStringLiteral("anna"), state.UserConfig);
  }
  // Reads a record straight from the store, so a test sees what was written rather than what the
  // state holds in memory. A failed load is reported as a non-fatal failure, and the configuration
  // is returned anyway.
  std::shared_ptr<CConfig> Stored(const QString& pName) {
    auto config = std::make_shared<CConfig>();
    EXPECT_EQ(mProxy->ForceLoadRecord(pName, config), 0);
    return config;
  }
  // The period object only serves to name the record: with the date a new CEventEntry carries and
  // a monthly period, its RecordID text is the name of the log that events written now go to.
  std::shared_ptr<CEventLog> StoredEvents() {
    CEventLog period;
    period.SetPeriod(CEventEntry().Date(), CEventLog::kMonth);
    auto log = std::make_shared<CEventLog>();
    EXPECT_EQ(mProxy->ForceLoadRecord(period.RecordID()->IDText(), log), 0);
    return log;
  }
};

TEST_F(SettingsTest, UserSettingsRoundTripUnderTheProgramsOwnKeys) {
  // The key does not exist yet, so the given default comes back.
  EXPECT_EQ(ModAppFct::GetUserSetting("WinPos", "none"), "none");
  ASSERT_EQ(ModAppFct::SetUserSetting("WinPos", QStringLiteral("1200;1500;6000;9000;0;")), 0);
  // The first key of the set is read like any other.
  EXPECT_EQ(ModAppFct::State().UserConfig->Values()->IndexOf("KVAcquisition.WinPos"), 1);
  EXPECT_EQ(ModAppFct::GetUserSetting("WinPos"), "1200;1500;6000;9000;0;");
  // A true Variant is kept as the text "True", both in memory and in the stored record.
  ASSERT_EQ(ModAppFct::SetUserSetting("Flag", Variant(true)), 0);
  EXPECT_EQ(ModAppFct::GetUserSetting("Flag"), "True");
  // The value is already in the stored record, so setting a user setting saves at once rather than
  // at exit.
  EXPECT_EQ(Stored("User_anna")->GetText("KVAcquisition.Flag"), "True");

  // With another AppID the same name looks up "KVValidation.WinPos", which is absent, so the
  // default is returned.
  ModAppFct::State().AppID = QStringLiteral("KVValidation");
  EXPECT_EQ(ModAppFct::GetUserSetting("WinPos", "other"), "other");
}

TEST_F(SettingsTest, SettingAUserSettingKeepsOtherChangesMadeInMemory) {
  CAppState& state = ModAppFct::State();
  state.UserConfig->SetText("AutoClearResults", "False");  // kept for the exit save
  // The save writes the whole in-memory user configuration, so the unrelated change made above
  // reaches the stored record too, as checked below.
  ASSERT_EQ(ModAppFct::SetUserSetting("WinPos", QStringLiteral("0;0;10;10;2;")), 0);
  EXPECT_EQ(state.UserConfig->GetText("AutoClearResults"), "False");
  EXPECT_EQ(state.UserConfig->OwnerID(), "anna");
  auto stored = Stored("User_anna");
  EXPECT_EQ(stored->GetText("AutoClearResults"), "False");
  EXPECT_EQ(stored->GetText("KVAcquisition.WinPos"), "0;0;10;10;2;");
  // Only these two files exist: the save created no record beside the user's own.
  const QStringList files = QDir(Path("System/Config")).entryList(QDir::Files);
  EXPECT_EQ(files, (QStringList{"System.cfg", "User_anna.cfg"}));
}

TEST_F(SettingsTest, SystemSettingsRoundTripAndARefusedSaveIsReported) {
  // The key is absent, so the default is returned as given.
  EXPECT_EQ(ModAppFct::GetSystemSetting("InstID", "ZOLK#Default"), "ZOLK#Default");
  EXPECT_EQ(ModAppFct::GetSystemSetting("Missing", "dflt"), "dflt");
  // The system setting is saved to the record "System" immediately.
  ASSERT_EQ(ModAppFct::SetSystemSetting("InstID", "ZOLK#123"), 0);
  EXPECT_EQ(Stored("System")->GetText("InstID"), "ZOLK#123");
  EXPECT_EQ(ModAppFct::GetSystemSetting("InstID"), "ZOLK#123");

  CUserGroups groups;
  mProxy->LoadRightGroups(groups);
  auto analyst = std::make_shared<CUser>();
  // The built-in groups loaded above include "Analyst", whose rights do not let it store a
  // configuration record.
  analyst->AddRightGroup(groups.Item(groups.IndexOf("Analyst")));
  mProxy->Login(analyst);
  const QByteArray before = ReadAll(Path("System/Config/System.cfg"));
  // System.cfg already exists from the save above, yet the refusal comes as InvRightCreate, and
  // the file keeps its bytes.
  EXPECT_EQ(ModAppFct::SetSystemSetting("InstID", "ZOLK#999"), Err(CDBProxy::InvRightCreate));
  EXPECT_EQ(ReadAll(Path("System/Config/System.cfg")), before);
}

TEST_F(SettingsTest, ADamagedSystemConfigurationIsNeverSavedOver) {
  const QString path = Path("System/Config/System.cfg");
  QFile file(path);
  // The file is replaced by text that cannot be read as a configuration, so the save that follows
  // must fail instead of writing over it.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("TVRX damaged");
  file.close();
  EXPECT_NE(ModAppFct::SetSystemSetting("InstID", "ZOLK#123"), 0);
  EXPECT_EQ(ReadAll(path), QByteArray("TVRX damaged"));

  // Once the file is gone the record is missing, which is no error: the save creates it.
  QFile::remove(path);
  EXPECT_EQ(ModAppFct::SetSystemSetting("InstID", "ZOLK#123"), 0) << "a missing record is created";
  EXPECT_EQ(Stored("System")->GetText("InstID"), "ZOLK#123");
}

TEST_F(SettingsTest, EventsAreRecordedOnlyWhileTheFlagIsSet) {
  // RecordEvents is not set yet, so neither call writes anything: the protocol folder stays empty,
  // hidden files included.
  ModAppFct::LogEvent("Logged in");
  ModAppFct::LogError("Error starting application", "Record does not exist");
  EXPECT_TRUE(QDir(Path("Data/Protocol")).entryList(QDir::Files | QDir::Hidden).isEmpty());

  CAppState& state = ModAppFct::State();
  state.RecordEvents = true;
  // The current user's login name becomes the user name in each entry's creation stamp.
  state.CurrentUser = std::make_shared<CUser>();
  state.CurrentUser->SetLoginName("anna");
  // LogError joins its two texts with ": " and marks the entry as an error, as entry 1 shows
  // below.
  ModAppFct::LogError("Error starting application", "Record does not exist");
  auto attached = std::make_shared<CConfig>();
  attached->SetText("Key", "Value");
  // The attached configuration is kept as one attachment named "P#" plus the record type number of
  // CConfig. It holds the bytes that SaveToBuffer gives with its second argument false.
  ModAppFct::LogEvent("Saved", attached);
  ModAppFct::LogEvent("Plain");

  auto log = StoredEvents();
  // Entries are numbered from 1 in the order they were logged.
  ASSERT_EQ(log->Count(), 3);
  const auto error = log->Entry(1);
  EXPECT_EQ(error->Text(), "Error starting application: Record does not exist");
  EXPECT_TRUE(error->ErrorFlag());
  EXPECT_EQ(error->Application(), "KVAcquisition");
  EXPECT_EQ(error->Computer(), "LABPC");
  EXPECT_EQ(error->Created()->UserName(), "anna");
  EXPECT_EQ(error->Created()->Action(), "Created");
  EXPECT_EQ(error->AttachmentCount(), 0);

  const auto saved = log->Entry(2);
  EXPECT_FALSE(saved->ErrorFlag());
  ASSERT_EQ(saved->AttachmentCount(), 1);
  EXPECT_EQ(saved->AttachmentName(1), "P#" + QString::number(CDataServices::RecordTypeOf("CConfig")));
  // The pointer starts empty, and SaveToBuffer provides the buffer that GetBytes reads below.
  std::shared_ptr<CDataBuffer> bytes;
  attached->SaveToBuffer(bytes, false);
  EXPECT_EQ(saved->Attachment(1), bytes->GetBytes());
  EXPECT_EQ(log->Entry(3)->AttachmentCount(), 0);

  // A recorded event returns 0.
  EXPECT_EQ(ModAppFct::LogEvent("Recorded"), 0);
}

TEST_F(SettingsTest, AnEventTheStoreRefusesIsShownAndReported) {
  CAppState& state = ModAppFct::State();
  state.RecordEvents = true;
  // The ini file points DataDir at a folder that does not exist. The proxy set up on it replaces
  // the fixture's, so the event cannot be written.
  WriteAll(mDir.path() + "/nowhere.cfg", "[FileServer]\nDataDir=" + mDir.path().toUtf8() + "/nowhere\n");
  state.DBProxy = std::make_shared<CDBProxy>(mDir.path() + "/nowhere.cfg");
  state.DBProxy->Setup(QString());
  // One OK answer is scripted for the one message box expected, and the prompt reports any
  // mismatch through ADD_FAILURE.
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); });
  prompt.AnswerMessageBox(MsgAnswer::OK);
  // The program goes on; the caller and the user learn that the event is lost.
  EXPECT_EQ(ModAppFct::LogError("Validation failed", "Lamp"), PlatformError::PathNotFound);
  // Exactly one message box appears; it begins with the lost event's full text and uses the
  // exclamation icon.
  ASSERT_EQ(prompt.Asked().size(), 1);
  EXPECT_TRUE(prompt.Asked()[0].Message.Text.startsWith("The event could not be recorded: Validation failed: Lamp\n"))
      << qPrintable(prompt.Asked()[0].Message.Text);
  EXPECT_EQ(prompt.Asked()[0].Message.Icon, MsgIcon::Exclamation);
}

TEST_F(SettingsTest, ProposedFoldersFollowTheFirstProjectGroup) {
  struct Case {
    const char* Name;
    bool User;
    bool Group;
    QStringList MethodFolders;
    QString ResultFolder;
    bool Own;  // the group's folders are proposed, not the store's
  };
  // Only the last case proposes the group's own folders. The others fall back to the store's
  // Data/Methods and Data/Results: no user, a user without a project group, a group without method
  // folders or with an empty first one, and the two groups whose folder names contain "default" in
  // either letter case.
  const Case cases[] = {
      {"no user", false, false, {}, "", false},
      {"no group", true, false, {}, "", false},
      {"no folder", true, true, {}, "", false},
      {"empty folder", true, true, {""}, "", false},
      {"Default folder", true, true, {"C:\\Methods\\Default"}, "C:\\Results\\DEFAULT", false},
      {"default2", true, true, {"/lab/default2"}, "/lab/default2", false},
      {"own folders", true, true, {"/lab/methods", "/lab/more"}, "/lab/results", true},
  };
  CAppState& state = ModAppFct::State();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The user is dropped each round, so no group from an earlier case carries over.
    state.CurrentUser.reset();
    if (c.User) {
      state.CurrentUser = std::make_shared<CUser>();
      if (c.Group) {
        auto group = std::make_shared<CProjectGroup>();
        group->SetName("Lab");
        // Folders keep the order they were added in, and the first one is the method folder
        // proposed.
        for (const QString& folder : c.MethodFolders) group->Folders()->Add(folder);
        group->SetResultFolder(c.ResultFolder);
        state.CurrentUser->AddProjectGroup(group);
      }
    }
    EXPECT_EQ(ModAppFct::MethodDirectory(), c.Own ? c.MethodFolders[0] : Path("Data/Methods"));
    EXPECT_EQ(ModAppFct::ResultDirectory(), c.Own ? c.ResultFolder : Path("Data/Results"));
  }
}

TEST_F(SettingsTest, InterruptQuestionSetsTheAbortFlagOnlyOnYes) {
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); });
  prompt.AnswerMessageBox(MsgAnswer::No);
  prompt.AnswerMessageBox(MsgAnswer::Yes);
  // The abort flag belongs to CAppServices, not to the fixture, so it is cleared before and after
  // the test.
  CAppServices::SetAbortRequested(false);
  // The first call meets the scripted No and leaves the flag clear; the second meets Yes and sets
  // it.
  ModAppFct::AskInterruptMeasurement();
  EXPECT_FALSE(CAppServices::AbortRequested());
  ModAppFct::AskInterruptMeasurement();
  EXPECT_TRUE(CAppServices::AbortRequested());
  CAppServices::SetAbortRequested(false);
  ASSERT_EQ(prompt.Asked().size(), 2);
  EXPECT_EQ(prompt.Asked()[0].Message.Text, "Do you really want to interrupt the measurement?");
  EXPECT_EQ(prompt.Asked()[0].Message.Buttons, MsgButtons::YesNo);
  EXPECT_EQ(prompt.Asked()[0].Message.Icon, MsgIcon::Question);
}

TEST_F(SettingsTest, InstrumentListIsNumberedFromOne) {
  // An empty list answers index 1 with nullptr rather than throwing.
  EXPECT_EQ(ModInst::InstrumentRef(1), nullptr);
  // AddInstrument returns the new 1-based index. The ID splits at its first '#' into type and
  // serial number, so "QR5#A#7" below keeps "A#7" as the serial.
  EXPECT_EQ(ModInst::AddInstrument("ZOLK#Default"), 1);
  ASSERT_NE(ModInst::InstrumentRef(1), nullptr);
  EXPECT_EQ(ModInst::InstrumentRef(1)->InstType(), "ZOLK");
  EXPECT_EQ(ModInst::InstrumentRef(1)->SerialNo(), "Default");
  EXPECT_EQ(mProxy->LoadInstInfo(ModInst::InstrumentRef(1)), 0);
  EXPECT_EQ(ModInst::AddInstrument("QR5#A#7"), 2);
  EXPECT_EQ(ModInst::InstrumentRef(2)->SerialNo(), "A#7");
  // Index 0 also gives nullptr, while 3, past the two instruments, throws KvError.
  EXPECT_EQ(ModInst::InstrumentRef(0), nullptr);
  EXPECT_THROW(ModInst::InstrumentRef(3), KvError);
  // Clearing empties the list: the count is 0 and index 1 is again nullptr.
  ModInst::ClearInstruments();
  EXPECT_EQ(ModInst::InstrumentRef(1), nullptr);
  EXPECT_EQ(ModInst::InstrumentCount(), 0);
}

namespace {

// A Qt message handler is a plain function without context, so the messages it keeps go to this
// file-level list.
QStringList gUiLog;

void KeepUiMessages(QtMsgType, const QMessageLogContext& pContext, const QString& pMessage) {
  // Messages of every other category are dropped, so only the UI layer's report is counted.
  if (pContext.category && QLatin1String(pContext.category) == QLatin1String("tavrix.ui")) gUiLog << pMessage;
}

// A user's click on the button, delivered as the programs' application
// object delivers it; answers whether the release was handled.
bool Click(QPushButton& pButton) {
  const QPointF at(pButton.rect().center());
  // The press holds the left button, and the release that follows reports no button held, as a
  // real click ends.
  QMouseEvent press(QEvent::MouseButtonPress, at, pButton.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, pButton.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // Only the release's result is returned, because the button emits clicked on release and that is
  // where the handler raises.
  CSuiteApplication::DeliverGuarded(&pButton, &press);
  return CSuiteApplication::DeliverGuarded(&pButton, &release);
}

}  // namespace

TEST_F(SettingsTest, AFailureAHandlerLetsEscapeIsShownAndLoggedAndTheNextEventComes) {
  ModAppFct::State().RecordEvents = true;
  QPushButton button;
  button.setObjectName(QStringLiteral("KVEScanType"));
  button.resize(80, 24);
  int clicks = 0;
  bool raise = true;
  // The handler counts every click and, while raise is true, sets a context and raises a
  // type-mismatch error through Check.
  QObject::connect(&button, &QPushButton::clicked, [&] {
    ++clicks;
    if (!raise) return;
    // What a handler raises that read an entry holding no number.
    CErrorService::SetContext(QStringLiteral("KVEWLEnd"));
    CErrorService::Check(PlatformError::TypeMismatch);
  });
  // Clearing the shown error first means ErrorShown below reflects this click alone.
  CAppServices::ShowError(QString());
  gUiLog.clear();
  // The UI category is switched on and the handler installed only around the click. Both are
  // restored at once, so later tests log as before.
  QLoggingCategory::setFilterRules(QStringLiteral("tavrix.ui=true"));
  const QtMessageHandler previous = qInstallMessageHandler(KeepUiMessages);
  const bool handled = Click(button);
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules(QString());

  // The release counts as not handled, and the shown text is the error text with the context in
  // parentheses.
  EXPECT_FALSE(handled);
  EXPECT_EQ(clicks, 1);
  const QString text = QStringLiteral("Type mismatch (KVEWLEnd)");
  EXPECT_EQ(CAppServices::ErrorShown(), text);
  ASSERT_EQ(gUiLog.size(), 1);
  // The log line names the button by its object name.
  EXPECT_TRUE(gUiLog.first().contains(QStringLiteral("KVEScanType"))) << gUiLog.first().toStdString();
  EXPECT_TRUE(gUiLog.first().contains(text)) << gUiLog.first().toStdString();
  auto log = StoredEvents();
  ASSERT_EQ(log->Count(), 1);
  // The event log entry puts the object name before the same text and is flagged as an error.
  EXPECT_EQ(log->Entry(1)->Text(), QStringLiteral("Unhandled error in KVEScanType: ") + text);
  EXPECT_TRUE(log->Entry(1)->ErrorFlag());
  // The failure's context does not stick to what fails next.
  EXPECT_EQ(CErrorService::Context(), QString());

  // The same button works on, and a handler that ends well is delivered as
  // before.
  raise = false;
  // The second round must show nothing, report the release as handled and add no event.
  CAppServices::ShowError(QString());
  EXPECT_TRUE(Click(button));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(CAppServices::ErrorShown(), QString());
  EXPECT_EQ(StoredEvents()->Count(), 1);
}

TEST(SuiteApplication, AProgramWhoseHandlerRaisesGoesOnWithItsNextEvent) {
  QProcess helper;
  // The helper program runs in its own process with the argument "escape", and it has up to 20
  // seconds to end.
  helper.start(QStringLiteral(TEST_HELPER), {QStringLiteral("escape")});
  ASSERT_TRUE(helper.waitForFinished(20000));
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
  // Its output must show the error text followed by "still running", so the program went on after
  // the handler raised.
  EXPECT_EQ(QString::fromLocal8Bit(helper.readAllStandardOutput()),
            QStringLiteral("Type mismatch (KVEWLEnd)\nstill running\n"));
}
