// The instrument as the window meets it through the suite's own manual
// control and an acquisition module, on the simulated instrument: its name,
// a configuration the method no longer fits, and its server ending during
// a run.
#include <gtest/gtest.h>

#include <signal.h>

#include <tuple>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "holders/UCHolder.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CResults.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "kvbase/testsupport/ScopedEnv.h"
#include "kvbase/testsupport/SilentProgram.h"
#include "lumserver/CLumClient.h"
#include "lumserver/LumProtocol.h"
#include "lumserver/testsupport/EndableServer.h"
#include "lumserver/testsupport/ServerProcess.h"
#include "platform/AutoObject.h"
#include "platform/LocalService.h"
#include "platform/ModalDialog.h"
#include "platform/PlatformErrors.h"
#include "platform/testsupport/OtherAccount.h"
#include "workbench/controls/UCResults.h"
#include "workbench/controls/testsupport/GridTyping.h"
#include "workbench/testsupport/HostedModuleTest.h"

namespace {

class WindowInstrumentTest : public HostedModuleTest {
 protected:
  void TearDown() override {
    CModalDialog::SetRunner(nullptr);
    // The manual control's instrument object is its library's, beyond the
    // window: it goes with the control's Terminate, as at the program's end.
    if (mWindow) {
      if (auto* manual = dynamic_cast<CAutoObject*>(&HostedModule("UCManual")))
        manual->Call(QStringLiteral("Terminate"));
    }
    HostedModuleTest::TearDown();
  }

  // The window with the acquisition module pID (pProgID, class pClassName),
  // the sample preparation pSamplePrep (the test sampler, with a standard
  // and a sample, unless given) and the suite's manual control, on the
  // instrument "ZOLK#QR6-0001" the simulation reports, whose server ends as
  // mServerEnd says.
  QWidget& OpenWith(const char* pID, const char* pProgID, const char* pClassName,
                    const QString& pSamplePrep = QStringLiteral("WbTestModules.UCSampler")) {
    SetUpHosting(QLatin1String(pID), QLatin1String(pProgID), pSamplePrep, QStringLiteral("ZOLKManual.UCManual"));
    SetRecordEvents(QStringLiteral("True"));
    // The modules are chosen by the instrument's type, which the manual
    // control reads from the instrument.
    auto modules = std::make_shared<CModuleInfo>();
    EXPECT_EQ(mProxy->LoadModuleInfo(modules), 0);
    modules->AddModule(QStringLiteral("ZOLKManual"), QStringLiteral("Control"), QStringLiteral("ZOLKManual.UCManual"),
                       QStringLiteral("ZOLKManual"), true, QString(), QString());
    modules->AddModule(QStringLiteral("ZOLKSampler"), QStringLiteral("Control"), pSamplePrep,
                       QStringLiteral("ZOLKSampler"), true, QString(), QString());
    EXPECT_EQ(mProxy->SaveModuleInfo(modules), 0);
    auto config = std::make_shared<CConfig>();
    mProxy->LoadSystemConfig(config);
    config->SetText(QStringLiteral("InstID"), QLatin1String(kInstID));
    EXPECT_EQ(mProxy->SaveSystemConfig(config), 0);
    const auto instrument = mInstrument;
    const auto end = mServerEnd;
    if (mRealServer) {
      CInstrumentServerFactory::SetFactory({});
    } else {
      CInstrumentServerFactory::SetFactory([instrument, end]() -> std::unique_ptr<IInstrumentServer> {
        return std::make_unique<CEndableServer>(std::make_unique<CLumServerObject>(instrument), end);
      });
    }
    OpenWindow();
    if (CTestModule* sampler = CTestModule::Find(QStringLiteral("Sampler"))) sampler->SetList(1, 1);
    return HostedModule(pClassName);
  }

  // The instrument's stored record.
  std::shared_ptr<CInstInfo> StoredInstrument() {
    auto info = std::make_shared<CInstInfo>();
    info->SetInstType(QStringLiteral("ZOLK"));
    info->SetSerialNo(QStringLiteral("QR6-0001"));
    EXPECT_EQ(mProxy->LoadInstInfo(info), 0);
    return info;
  }

  // The manual control's configuration dialog, answered by pAnswer and OK,
  // as the user opens it.
  void EditConfiguration(const std::function<void(QDialog&)>& pAnswer) {
    int shown = 0;
    CModalDialog::SetRunner([&](QDialog& pDialog) {
      ++shown;
      pAnswer(pDialog);
      pDialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    emit HostedModule("UCManual").findChild<KVPicButton*>(QStringLiteral("KVPEditSetup"))->Clicked();
    CModalDialog::SetRunner(nullptr);
    EXPECT_EQ(shown, 1);
  }

  QString InstNameLabel(const char* pModuleClass) {
    return HostedModule(pModuleClass).findChild<QLabel*>(QStringLiteral("LblInstName"))->text();
  }

  static constexpr const char* kInstID = "ZOLK#QR6-0001";
  std::shared_ptr<SServerEnd> mServerEnd = std::make_shared<SServerEnd>();
  // The lumserver program in place of the instrument in this process.
  bool mRealServer = false;
};

// The window on the lumserver program, whose process the test ends and
// starts again.
class ServerRestartTest : public WindowInstrumentTest {
 protected:
  void SetUp() override {
    WindowInstrumentTest::SetUp();
    static int sRun = 0;
    mEnv.Set("TAVRIX_LUMSERVER_NAME", QByteArray("tavrix-wbrestart-") +
                                          QByteArray::number(QCoreApplication::applicationPid()) + "-" +
                                          QByteArray::number(++sRun));
    mEnv.Set("TAVRIX_LUMSERVER_GRACE_MS", "0");
    // The instrument's moves and reads are over before the next poll.
    mEnv.Set("LUMSIM_TIME_SCALE", "0.000001");
    mRealServer = true;
    // A start of the program: no failed start of an earlier test answers.
    CInstrumentServerFactory::ConnectAnew();
  }
  void TearDown() override {
    WindowInstrumentTest::TearDown();
    for (const qint64 pid : {mOutside, CLumClient::StartedServerPid()})
      if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    QLocalServer::removeServer(LumProtocol::SocketName());
  }
  // The program's own server ends, and the manual control's status read
  // has seen it gone.
  void KillOwnServer() {
    ASSERT_TRUE(ServerProcess::Kill(CLumClient::StartedServerPid()));
    CAppServices::Wait(3);
    ASSERT_EQ(mWindow->StatusPanel(2)->text(), CErrorService::ErrorText(PlatformError::ServerUnavailable));
  }
  QLabel& ManualStatusLabel() { return *HostedModule("UCManual").findChild<QLabel*>(QStringLiteral("LblStatus")); }
  int ResultCount() const { return mWindow->ExpData()->Grid()->NrRows(); }
  // A run over one standard and one sample into a result of its own (each
  // run's time drive one second longer), as the user starts it: the
  // toolbar's Start.
  void Start() {
    SetEntry(HostedModule("UCTimeDrive"), "KVEDuration", -1, 2 + mRuns++);
    CTestModule::Find(QStringLiteral("Sampler"))->SetList(1, 1);
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  }

  CScopedEnv mEnv;
  qint64 mOutside = 0;
  int mRuns = 0;
};

// The program's own server, or one another program started, ended and
// started again outside; the user reaches it again with Edit Configuration
// OK or Start.
enum class EServerKind { Own, Outside };
enum class EReconnectRoute { EditConfiguration, Start };

class WindowServerRestartTest : public ServerRestartTest,
                                public ::testing::WithParamInterface<std::tuple<EServerKind, EReconnectRoute>> {
 protected:
};

// The server ends while the window runs: the manual control's status read
// says so, in the error panel and on its panel. A new server started
// outside, or none, then the user's Edit Configuration OK or the next
// Start reaches the one that runs, starting the program's own again as
// the start-up did, and measures: an instrument not yet initialised there
// is initialised with the workbench's configuration, as the start-up did.
TEST_P(WindowServerRestartTest, TheWindowReachesTheServerThatRunsAgain) {
  const auto [kind, route] = GetParam();
  if (kind == EServerKind::Outside) ASSERT_GT(mOutside = ServerProcess::StartOutside(), 0);
  SetEntries(OpenWith("ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive"), {{"KVEInterval", -1, 1}});
  Start();
  ASSERT_EQ(CAppServices::ErrorShown(), QString());
  ASSERT_EQ(ResultCount(), 1);
  const qint64 first = kind == EServerKind::Outside ? mOutside : CLumClient::StartedServerPid();
  ASSERT_GT(first, 0);

  ASSERT_TRUE(ServerProcess::Kill(first));
  CAppServices::Wait(3);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), CErrorService::ErrorText(PlatformError::ServerUnavailable));
  EXPECT_TRUE(ManualStatusLabel().isVisibleTo(&HostedModule("UCManual")));
  EXPECT_EQ(ManualStatusLabel().text(), "Instrument offline...");
  for (const char* reading : {"KVEIntens", "KVETemp"})
    EXPECT_EQ(HostedModule("UCManual").findChild<KVEntry*>(QLatin1String(reading))->ShownText(), QString())
        << reading << ": no reading of the server that ended stays";

  const qint64 startedBefore = CLumClient::StartedServerPid();
  if (kind == EServerKind::Outside) {
    // Another program starts a server and initialises its instrument.
    ASSERT_GT(mOutside = ServerProcess::StartOutside(), 0);
    QProcess lumctl;
    lumctl.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumctl")),
                 {QStringLiteral("--init"), QStringLiteral("Get ExWl")});
    ASSERT_TRUE(lumctl.waitForFinished(20000));
    ASSERT_EQ(lumctl.exitCode(), 0) << lumctl.readAllStandardError().toStdString();
  }
  if (route == EReconnectRoute::EditConfiguration) {
    EditConfiguration([](QDialog&) {});
    EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString());
    EXPECT_FALSE(ManualStatusLabel().isVisibleTo(&HostedModule("UCManual")));
  }
  Start();
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString()) << "the acquisition module reaches it too";
  EXPECT_EQ(ResultCount(), 2) << "and measures";
  CAppServices::Wait(3);
  EXPECT_FALSE(ManualStatusLabel().isVisibleTo(&HostedModule("UCManual"))) << "the status read reaches it too";
  const qint64 reached = CLumClient::StartedServerPid();
  if (kind == EServerKind::Outside) {
    EXPECT_EQ(reached, startedBefore) << "none started";
  } else {
    EXPECT_NE(reached, startedBefore) << "one started anew";
    EXPECT_EQ(::kill(static_cast<pid_t>(reached), 0), 0) << "and running";
  }
}

// A short run reaches the server; the status read makes no call meanwhile.
// The server ends after the run: the status read says so, in the error
// panel and on its panel, and reaches no other server until the user asks
// again.
TEST_F(ServerRestartTest, AServerThatEndsAfterARunStaysEndedForTheStatusRead) {
  OpenWith("ZOLKRead", "ZOLKRead.UCRead", "UCRead");
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  ASSERT_EQ(CAppServices::ErrorShown(), QString());
  ASSERT_EQ(ResultCount(), 1);
  const qint64 reached = CLumClient::StartedServerPid();
  ASSERT_NO_FATAL_FAILURE(KillOwnServer());
  EXPECT_EQ(ManualStatusLabel().text(), "Instrument offline...");
  EXPECT_EQ(CLumClient::StartedServerPid(), reached) << "none started";
}

// The server ends and another account's process takes its name, in a
// folder every account may write: the user's Start refuses it, the error
// panel says why, and nothing is measured or sent to it. Once it has gone,
// the next Start reaches a server of this account and measures.
TEST_F(ServerRestartTest, StartRefusesAServerOfAnotherAccount) {
  if (!COtherAccount::Possible()) GTEST_SKIP() << "only root runs a process as another account";
  COtherAccount other;
  const QString name = other.Path(QStringLiteral("lumserver"));
  mEnv.Set("TAVRIX_LUMSERVER_NAME", QFile::encodeName(name));
  SetEntries(OpenWith("ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive"), {{"KVEInterval", -1, 1}});
  Start();
  ASSERT_EQ(CAppServices::ErrorShown(), QString());
  ASSERT_EQ(ResultCount(), 1);
  ASSERT_NO_FATAL_FAILURE(KillOwnServer());
  LocalService::RemoveServer(name);
  ASSERT_TRUE(other.Listen(name));

  Start();
  EXPECT_EQ(mWindow->StatusPanel(2)->text().toStdString(),
            QStringLiteral("Refused a server of another account (the server at \"%1\" belongs to another account, "
                           "uid 65534; name a socket in a folder only this account may write)")
                .arg(name)
                .toStdString());
  EXPECT_EQ(ResultCount(), 1);
  EXPECT_EQ(other.EndListener(), 0) << "nothing sent to it";

  Start();
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString());
  EXPECT_EQ(ResultCount(), 2);
  // Ended before its folder goes with the test.
  ASSERT_TRUE(ServerProcess::Kill(CLumClient::StartedServerPid()));
}

INSTANTIATE_TEST_SUITE_P(, WindowServerRestartTest,
                         ::testing::Combine(::testing::Values(EServerKind::Own, EServerKind::Outside),
                                            ::testing::Values(EReconnectRoute::EditConfiguration,
                                                              EReconnectRoute::Start)));

// The plate reader with the suite's sample preparation and the read module
// on the lumserver program, the window opened by a user of a right group.
class WindowPlateRestartTest : public ServerRestartTest {
 protected:
  void OpenAs(const char* pGroup) {
    auto plate = std::make_shared<CInstInfo>();
    plate->SetInstType(QStringLiteral("ZOLK"));
    plate->SetSerialNo(QStringLiteral("QR6-0001"));
    plate->SetProp(QStringLiteral("SampleAcc"), Variant(QStringLiteral("{WPR}")));
    ASSERT_EQ(mProxy->SaveInstInfo(plate), 0);
    auto users = std::make_shared<CUserInfo>();
    users->SetLoginMode(2);
    users->AddUser(User(QStringLiteral("lab"), {QString::fromLatin1(pGroup)}));
    users->SetPassword(1, QStringLiteral("pw"));
    SaveUserList(users);
    mDialog.mAnswer = QStringLiteral("lab");
    OpenWith("ZOLKRead", "ZOLKRead.UCRead", "UCRead", QStringLiteral("ZOLKSamplePrep.UCSamplePrep"));
    ASSERT_EQ(ModAppFct::State().CurrentUser->LoginName(), "lab");
    mWindow->show();
    mWindow->ShowTab(QStringLiteral("TabSamples"));
  }
  // The user clicks the well pWell in the plate's drawing, which puts a
  // sample there, and types its id into the sample's row.
  void AddSample(const QString& pWell, const QString& pID) {
    QWidget* samplePrep = mWindow->SamplePrep().Extender()->Control();
    auto* plate = samplePrep->findChild<UCHolder*>();
    ASSERT_NE(plate, nullptr);
    ASSERT_GT(plate->PosIndex(pWell), 0);
    const HolderPosition& well = plate->Desc()->Position(plate->PosIndex(pWell));
    // The drawing is the plate, 127.5 x 85.5 mm, across the whole picture.
    const QSize picture = plate->Picture().size();
    QTest::mouseClick(plate->hWnd(), Qt::LeftButton, {},
                      QPoint(qRound(well.X * picture.width() / 127.5), qRound(well.Y * picture.height() / 85.5)));
    KVSpread& grid = SampleGrid();
    ASSERT_EQ(grid.Cell(grid.ColIndex(CDataServices::PositionKey()), grid.NrRows()).ToString(), pWell);
    TypeIntoCell(grid, grid.ColIndex(CDataServices::SampleIDKey()), grid.NrRows(), pID, true);
  }
  KVSpread& SampleGrid() const {
    return *mWindow->SamplePrep().Extender()->Control()->findChild<KVSpread*>(QStringLiteral("KVSSample"));
  }
  // The Samples tab's rows, "id@well" each.
  QStringList Rows() const {
    const KVSpread& grid = SampleGrid();
    QStringList rows;
    for (int r = 1; r <= grid.NrRows(); ++r)
      rows << grid.Cell(grid.ColIndex(CDataServices::SampleIDKey()), r).ToString() + QLatin1Char('@') +
                  grid.Cell(grid.ColIndex(CDataServices::PositionKey()), r).ToString();
    return rows;
  }
  // The ids of the samples the selected result holds, each with "*" when
  // measured.
  QStringList ResultSamples() const {
    QStringList ids;
    const auto result = mWindow->SelectedResult();
    if (!result) return ids;
    const auto data = result->AcqData(1);
    for (int32_t i = 1; i <= data->SampleCount(); ++i)
      ids << data->ItemInfo(CAcqData::ResSample, i)->ValueOf(CDataServices::SampleIDKey()).ToString() +
                 (data->Measured(CAcqData::ResSample, i) ? QStringLiteral("*") : QString());
    return ids;
  }
  QStringList ChangeEvents() { return EventTexts().filter(QStringLiteral("Changed instrument configuration")); }
};

// Edit Configuration is an administrator's; a member (Analyst, Routine
// User) reaches the instrument after its server ended with Start alone,
// which finds the program's server started anew, brings up its instrument
// with the workbench's configuration before the plate is reset, and
// measures the wells clicked for it.
class WindowMemberRestartTest : public WindowPlateRestartTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowMemberRestartTest, AMembersStartMeasuresOnTheServerStartedAnew) {
  ASSERT_NO_FATAL_FAILURE(OpenAs(GetParam()));
  EXPECT_TRUE(HostedModule("UCManual").findChild<KVPicButton*>(QStringLiteral("KVPEditSetup"))->isHidden());
  ASSERT_NO_FATAL_FAILURE(AddSample(QStringLiteral("A1"), QStringLiteral("P1")));
  ASSERT_NO_FATAL_FAILURE(AddSample(QStringLiteral("B2"), QStringLiteral("P2")));
  ASSERT_NO_FATAL_FAILURE(KillOwnServer());

  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString());
  EXPECT_EQ(ResultSamples(), (QStringList{"P1*", "P2*"}));
  EXPECT_TRUE(ChangeEvents().isEmpty()) << "the same configuration came back";
}

INSTANTIATE_TEST_SUITE_P(, WindowMemberRestartTest, ::testing::Values("Analyst", "Routine User"));

// After the server ended, an administrator's Edit Configuration OK that
// changes nothing reaches a server started anew and initialises its
// instrument, but sets no module up again: the selected result and the
// rows clicked and typed on the Samples tab for the next Start stay, and
// no change is recorded. An OK that changes something still tells the
// modules and is recorded.
TEST_F(WindowPlateRestartTest, AnOKThatChangesNothingKeepsThePlateAndTheResult) {
  ASSERT_NO_FATAL_FAILURE(OpenAs("Administrator"));
  ASSERT_NO_FATAL_FAILURE(AddSample(QStringLiteral("A1"), QStringLiteral("P1")));
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  ASSERT_EQ(ResultSamples(), QStringList{"P1*"});
  const auto result = mWindow->SelectedResult();
  // The status read has followed the instrument since the run.
  CAppServices::Wait(2);
  ASSERT_NO_FATAL_FAILURE(AddSample(QStringLiteral("B1"), QStringLiteral("Q1")));
  ASSERT_NO_FATAL_FAILURE(KillOwnServer());

  EditConfiguration([](QDialog&) {});
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString());
  EXPECT_TRUE(ChangeEvents().isEmpty()) << qPrintable(EventTexts().join('\n'));
  EXPECT_EQ(mWindow->SelectedResult(), result);
  EXPECT_EQ(Rows(), (QStringList{"P1@A1", "Q1@B1"}));
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString());
  EXPECT_EQ(mWindow->SelectedResult(), result);
  EXPECT_EQ(ResultSamples(), (QStringList{"P1*", "Q1*"}));

  EditConfiguration([](QDialog& pDialog) { pDialog.findChild<KVEntry*>(QStringLiteral("KVEName"))->UserEdit("Lab 3"); });
  EXPECT_EQ(ChangeEvents(), QStringList{"Changed instrument configuration: ZOLK#QR6-0001"});
}

// The server program never reports that it listens: the workbench's start
// runs it once and waits for its report once, for the manual control, the
// sample preparation and the acquisition module alike, then ends it and
// what it started. The status bar and the event log say why, once.
TEST_F(ServerRestartTest, AServerProgramThatNeverReportsCostsTheStartOneWaitAndLeavesNothing) {
  const CSilentProgram silent;
  ASSERT_TRUE(silent.Valid());
  mEnv.Set("TAVRIX_LUMSERVER", QFile::encodeName(silent.Program()));
  SetRecordEvents(QStringLiteral("True"));
  OpenWith("ZOLKRead", "ZOLKRead.UCRead", "UCRead", QStringLiteral("ZOLKSamplePrep.UCSamplePrep"));
  EXPECT_EQ(silent.Starts(), 1);
  EXPECT_EQ(silent.Running(), QList<qint64>()) << "the program and its child are ended";
  const QString why = QStringLiteral("Cannot create object (the instrument server did not start: %1; named by "
                                     "TAVRIX_LUMSERVER)")
                          .arg(silent.Program());
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), why);
  EXPECT_EQ(EventTexts().filter(QStringLiteral("starting application")),
            QStringList{QStringLiteral("Warning starting application: ") + why});
}

// The server has ended, and the program that the user's Start starts in
// its place never reports: the Start waits for it once, and so does the
// manual control's status read that follows (no call starts it again until
// the user asks), and it is ended with what it started.
TEST_F(ServerRestartTest, AStartAfterTheServerEndedWaitsOnceForAProgramThatNeverReports) {
  OpenWith("ZOLKRead", "ZOLKRead.UCRead", "UCRead");
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  ASSERT_EQ(ResultCount(), 1);
  ASSERT_NO_FATAL_FAILURE(KillOwnServer());
  const CSilentProgram silent;
  ASSERT_TRUE(silent.Valid());
  mEnv.Set("TAVRIX_LUMSERVER", QFile::encodeName(silent.Program()));

  CTestModule::Find(QStringLiteral("Sampler"))->SetList(1, 1);
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  CAppServices::Wait(3);
  EXPECT_EQ(silent.Starts(), 1);
  EXPECT_EQ(silent.Running(), QList<qint64>()) << "the program and its child are ended";
  EXPECT_EQ(mWindow->StatusPanel(2)->text(),
            QStringLiteral("Cannot create object (the instrument server did not start: %1; named by TAVRIX_LUMSERVER)")
                .arg(silent.Program()));
  EXPECT_EQ(ResultCount(), 1);
}

// The name set in the validation program (the record's name) is the one
// the panels show and the results carry; a name typed in Edit
// Configuration is the record's name the validation program shows next.
TEST_F(WindowInstrumentTest, TheInstrumentHasOneNameInPanelsResultsAndItsRecord) {
  {
    auto named = std::make_shared<CInstInfo>();
    named->SetInstType(QStringLiteral("ZOLK"));
    named->SetSerialNo(QStringLiteral("QR6-0001"));
    named->SetName(QStringLiteral("Lab 2"));
    ASSERT_EQ(mProxy->SaveInstInfo(named), 0);
  }
  QWidget& module = OpenWith("ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive");
  EXPECT_EQ(InstNameLabel("UCManual"), "Lab 2");
  EXPECT_EQ(InstNameLabel("UCTimeDrive"), "Lab 2");

  ModAppFct::State().AppConfig->SetText(QStringLiteral("AutoSaveAscii"), QStringLiteral("True"));
  SetEntries(module, {{"KVEDuration", -1, 2}, {"KVEInterval", -1, 1}});
  mWindow->StartAcquisition();
  ASSERT_EQ(CAppServices::ErrorShown(), QString());
  const QStringList texts = QDir(ModAppFct::ResultDirectory()).entryList({QStringLiteral("*.txt")}, QDir::Files);
  ASSERT_EQ(texts.size(), 1);
  QFile text(QDir(ModAppFct::ResultDirectory()).filePath(texts.first()));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  EXPECT_TRUE(text.readAll().contains("\r\nLab 2\t")) << "the instrument's line of [Info]";

  EditConfiguration([](QDialog& pDialog) { pDialog.findChild<KVEntry*>(QStringLiteral("KVEName"))->UserEdit("Lab 3"); });
  EXPECT_EQ(InstNameLabel("UCManual"), "Lab 3");
  EXPECT_EQ(InstNameLabel("UCTimeDrive"), "Lab 3");
  emit HostedModule("UCManual").findChild<KVPicButton*>(QStringLiteral("KVPSaveConfig"))->Clicked();
  EXPECT_EQ(StoredInstrument()->Name(), "Lab 3");
}

// The instrument's server is gone when the user logs in: the manual
// control's failed connection, shown in the status bar and on its panel,
// is recorded in the event log.
TEST_F(WindowInstrumentTest, AnInstrumentThatFailsToStartAtLoginIsRecorded) {
  mServerEnd->End();
  OpenWith("ZOLKRead", "ZOLKRead.UCRead", "UCRead");
  const QString failure = CErrorService::ErrorText(PlatformError::ServerUnavailable);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), failure);
  EXPECT_EQ(HostedModule("UCManual").findChild<QLabel*>(QStringLiteral("LblStatus"))->text(), "Instrument offline...");
  EXPECT_TRUE(EventTexts().contains("Warning starting application: " + failure)) << qPrintable(EventTexts().join('\n'));
}

// A method the configuration no longer fits falls back as the module says,
// and its warning stays in front of the user and in the event log.
TEST_F(WindowInstrumentTest, AWarningRaisedByAConfigurationChangeStaysAndIsRecorded) {
  QWidget& module = OpenWith("ZOLKRead", "ZOLKRead.UCRead", "UCRead");
  module.findChild<KVEntry*>(QStringLiteral("KVEReadMode"))->UserChoose(1);
  const QString path = QDir(ModAppFct::MethodDirectory()).filePath(QStringLiteral("Polar.mth"));
  mPrompt.AnswerSaveFile(path);
  mWindow->SaveMethodFile();
  mPrompt.AnswerOpenFile(path);
  mWindow->LoadMethodFile();
  ASSERT_EQ(mWindow->StatusPanel(2)->text(), "Loaded Method successfully");

  // Optical accessories "None": the filter wheels and their polarizers go.
  EditConfiguration([](QDialog& pDialog) {
    for (QRadioButton* option : pDialog.findChildren<QRadioButton*>(QStringLiteral("OptAccOpt")))
      if (CLocalizer::ControlIndex(option) == QStringLiteral("0")) option->click();
  });
  const QString warning = "The filter wheels have no polarizers (Polarization)";
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), warning);
  EXPECT_TRUE(EventTexts().contains("Warning changing instrument configuration: " + warning))
      << qPrintable(EventTexts().join('\n'));
  // The status read goes on, and the warning stays until the user clears it.
  CAppServices::Wait(3);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), warning);
}

// The server ends during a run: the run's failure names the command that
// failed, and the manual control's status read, failing once a second for
// the same cause, does not replace it.
TEST_F(WindowInstrumentTest, ARunsFailureStaysInFrontOfTheStatusReadsFailure) {
  QWidget& module = OpenWith("ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive");
  SetEntries(module, {{"KVEDuration", -1, 5}, {"KVEInterval", -1, 1}});
  auto reads = std::make_shared<int>(0);
  mServerEnd->EndsAt = [reads](const QString& pCommand) {
    return pCommand.startsWith(QLatin1String("Get TD.Intensity")) && ++*reads == 3;
  };
  mWindow->StartAcquisition();
  const QString failure = CErrorService::ErrorText(PlatformError::ServerUnavailable) + " (Get TD.Intensity)";
  ASSERT_TRUE(mServerEnd->Ended);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), failure);
  CAppServices::Wait(5);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), failure);
  EXPECT_EQ(EventTexts().last(), "Stopped acquisiton: " + failure);

  // Once the user has cleared it, the bar does not fill again with a
  // failure already seen.
  mWindow->OnStatusPanelClick();
  CAppServices::Wait(3);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString());
}

// The instrument goes offline during a run and comes back with another
// configuration; the status read finds it so and the window sets its
// modules up again. The run's failure is still in front of the user, who
// has not seen it yet; the user's own Edit Configuration then starts
// afresh.
TEST_F(WindowInstrumentTest, ARunsFailureStaysWhenTheInstrumentComesBackWithAnotherConfiguration) {
  QWidget& module = OpenWith("ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive");
  SetEntries(module, {{"KVEDuration", -1, 5}, {"KVEInterval", -1, 1}});
  const auto instrument = mInstrument;
  auto reads = std::make_shared<int>(0);
  mServerEnd->EndsAt = [instrument, reads](const QString& pCommand) {
    if (pCommand.startsWith(QLatin1String("Get TD.Intensity")) && ++*reads == 3)
      instrument->ApplyEnvironment({QStringLiteral("Offline=1")});
    return false;
  };
  mWindow->StartAcquisition();
  const QString failure = mWindow->StatusPanel(2)->text();
  ASSERT_TRUE(failure.endsWith(QLatin1String(" (Get TD.Intensity)"))) << qPrintable(failure);
  CAppServices::Wait(2);
  ASSERT_EQ(instrument->ApplyEnvironment({QStringLiteral("Offline=0"), QStringLiteral("Model=QR4")}), QString());
  CAppServices::Wait(5);
  ASSERT_EQ(EventTexts().filter("Changed instrument configuration: ").size(), 1)
      << qPrintable(EventTexts().join('\n'));
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), failure);

  EditConfiguration([](QDialog&) {});
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString());
}

}  // namespace
