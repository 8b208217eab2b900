#include <signal.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "validation/FrmParams.h"
#include "kvbase/testsupport/ScopedEnv.h"
#include "kvcontrols/KVEntry.h"
#include "lumserver/CLumClient.h"
#include "lumserver/LumProtocol.h"
#include "lumserver/testsupport/ServerProcess.h"
#include "platform/LocalService.h"
#include "platform/testsupport/OtherAccount.h"
#include "services/ModAppFct.h"
#include "validation/PnlResults.h"
#include "validation/core/ValidParams.h"
#include "validation/ValidTBMain.h"
#include "validation/tests/ValidTestSupport.h"

namespace {

class WindowOptions : public ValidWindowTest {
 protected:
  // A stored record of the simulator's instrument ("ZOLK#QR6-0001").
  void StoreKnownInstrument(const QString& pName, double pValidated) {
    auto stored = std::make_shared<CInstInfo>();
    stored->SetInstType("ZOLK");
    stored->SetSerialNo("QR6-0001");
    stored->SetName(pName);
    stored->SetValidationDate(pValidated);
    ASSERT_EQ(mProxy->SaveInstInfo(stored), 0);
  }
  bool CanStart() const {
    return mWindow->Toolbar()->IsButtonEnabled("Start") && mWindow->MenuAction("mnuRun")->isEnabled();
  }
};

TEST_F(WindowOptions, CancelledPortChangeTouchesNothing) {
  frmMain& window = StartWindow();
  window.InstInfo()->SetName("Lab 2");
  window.InstInfo()->SetValidationDate(45000);
  QString shownPort;
  AnswerDialog<DlgComport>([&shownPort](DlgComport& pDialog) {
    shownPort = pDialog.Port();
    pDialog.SetPort("Com1");
    pDialog.OnCancel();
  });
  TakeCommands();
  window.SetComPort();
  EXPECT_EQ(shownPort, "Simulation");
  EXPECT_TRUE(TakeCommands().isEmpty());
  EXPECT_EQ(window.InstInfo()->Name(), "Lab 2");
  EXPECT_EQ(window.InstInfo()->ValidationDate(), 45000);
  EXPECT_EQ(window.InstInfo()->SerialNo(), "QR6-0001");
  EXPECT_EQ(window.InstInfo()->Prop("ComPortLS").ToString(), "Simulation");
  EXPECT_TRUE(CanStart());
}

TEST_F(WindowOptions, ConfirmedPortResetsTheRecordAndInitialisesAgain) {
  struct Case {
    const char* Name;
    bool Known;  // the store has a record of the identified instrument
    const char* ExpectedName;
  };
  // Only a user renames an instrument: one the store does not know keeps
  // the name it had before the port changed.
  const Case cases[] = {{"unknown instrument", false, "ZOLK"}, {"known instrument", true, "Lab 7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Known) StoreKnownInstrument("Lab 7", 45000);
    frmMain& window = StartWindow();
    // The same port as before still counts as a change.
    window.InstInfo()->SetValidationDate(44000);
    AnswerPort("Simulation");
    TakeCommands();
    window.SetComPort();
    const QStringList commands = TakeCommands();
    ASSERT_GE(commands.size(), 2);
    EXPECT_EQ(commands.mid(0, 2), (QStringList{"<Reset>", "<Initialize>"}));
    EXPECT_TRUE(commands.contains("Get Inst.Type"));
    EXPECT_EQ(window.InstInfo()->SerialNo(), "QR6-0001");
    EXPECT_EQ(window.InstInfo()->Prop("ComPortLS").ToString(), "Simulation");
    EXPECT_EQ(window.InstInfo()->Name(), c.ExpectedName);
    EXPECT_EQ(Label("LblInst"), c.ExpectedName);
    EXPECT_EQ(window.InstInfo()->ValidationDate(), c.Known ? 45000.0 : CConvert::NoValue(5));
    EXPECT_EQ(Label("LblValidDate"), CConvert::FormatDate(window.InstInfo()->ValidationDate(), "Short Date"));
    EXPECT_TRUE(CanStart());
    EXPECT_TRUE(window.close());
    mWindow.reset();
  }
}

TEST_F(WindowOptions, PortWithoutInstrumentShowsTheErrorAndLeavesStartDisabled) {
  frmMain& window = StartWindow();
  AnswerPort("Com1");  // no instrument answers behind it
  window.SetComPort();
  EXPECT_EQ(StatusPanel(), "Instrument is offline");
  EXPECT_EQ(window.InstInfo()->Name(), "ZOLK");
  EXPECT_EQ(window.InstInfo()->ValidationDate(), CConvert::NoValue(5));
  EXPECT_EQ(window.InstInfo()->Prop("ComPortLS").ToString(), "Com1");
  EXPECT_FALSE(window.Toolbar()->IsButtonEnabled("Start"));
  EXPECT_FALSE(window.Toolbar()->IsButtonEnabled("Stop"));
  EXPECT_FALSE(window.MenuAction("mnuRun")->isEnabled());

  // Back on the simulation the instrument comes up again.
  AnswerPort("Simulation");
  window.SetComPort();
  EXPECT_TRUE(CanStart());
}

// The instrument server ends while the window runs, the program's own
// (its start-up started it) or one another program started, which starts
// one again. The port change reaches the server that runs, starting the
// program's own again as the start-up did, and initialises it.
TEST_F(WindowOptions, PortChangeReachesTheServerThatRunsAgain) {
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "started outside" : "the program's own");
    CScopedEnv env;
    static int sRun = 0;
    env.Set("TAVRIX_LUMSERVER_NAME", QByteArray("tavrix-validrestart-") +
                                         QByteArray::number(QCoreApplication::applicationPid()) + "-" +
                                         QByteArray::number(++sRun));
    env.Set("TAVRIX_LUMSERVER_GRACE_MS", "0");
    env.Set("LUMSIM_TIME_SCALE", "0.000001");
    qint64 outsidePid = outside ? ServerProcess::StartOutside() : 0;
    ASSERT_EQ(outsidePid > 0, outside);
    StartProgram();
    CInstrumentServerFactory::SetFactory({});
    frmMain& window = OpenWindow();
    ASSERT_TRUE(CanStart());
    const qint64 first = outside ? outsidePid : CLumClient::StartedServerPid();
    ASSERT_TRUE(ServerProcess::Kill(first));
    if (outside) ASSERT_GT(outsidePid = ServerProcess::StartOutside(), 0);
    const qint64 startedBefore = CLumClient::StartedServerPid();

    AnswerPort("Simulation");
    window.SetComPort();
    EXPECT_TRUE(CanStart());
    EXPECT_EQ(window.InstInfo()->SerialNo(), "QR6-0001");
    EXPECT_EQ(StatusPanel(), "");
    const qint64 reached = CLumClient::StartedServerPid();
    if (outside)
      EXPECT_EQ(reached, startedBefore) << "none started";
    else
      EXPECT_NE(reached, startedBefore) << "one started anew";
    mWindow.reset();
    for (const qint64 pid : {outsidePid, reached})
      if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    QLocalServer::removeServer(LumProtocol::SocketName());
  }
}

// The server ends and another account's process takes its name, in a
// folder every account may write: the port change refuses it, the status
// bar says why and Start stays off. Once it has gone, the next port change
// reaches a server of this account again.
TEST_F(WindowOptions, PortChangeRefusesAServerOfAnotherAccount) {
  if (!COtherAccount::Possible()) GTEST_SKIP() << "only root runs a process as another account";
  COtherAccount other;
  const QString name = other.Path(QStringLiteral("lumserver"));
  CScopedEnv env;
  env.Set("TAVRIX_LUMSERVER_NAME", QFile::encodeName(name));
  env.Set("TAVRIX_LUMSERVER_GRACE_MS", "0");
  env.Set("LUMSIM_TIME_SCALE", "0.000001");
  StartProgram();
  CInstrumentServerFactory::SetFactory({});
  frmMain& window = OpenWindow();
  ASSERT_TRUE(CanStart());
  ASSERT_TRUE(ServerProcess::Kill(CLumClient::StartedServerPid()));
  LocalService::RemoveServer(name);
  ASSERT_TRUE(other.Listen(name));

  AnswerPort("Simulation");
  window.SetComPort();
  EXPECT_EQ(StatusPanel().toStdString(),
            QStringLiteral("Refused a server of another account (the server at \"%1\" belongs to another account, "
                           "uid 65534; name a socket in a folder only this account may write)")
                .arg(name)
                .toStdString());
  EXPECT_FALSE(CanStart());
  EXPECT_EQ(other.EndListener(), 0) << "nothing sent to it";

  AnswerPort("Simulation");
  window.SetComPort();
  EXPECT_TRUE(CanStart());
  EXPECT_EQ(StatusPanel(), "");
  mWindow.reset();
  ::kill(static_cast<pid_t>(CLumClient::StartedServerPid()), SIGKILL);
}

TEST_F(WindowOptions, PortChangeAppliesTheDefaultsOfTheInstrumentsModel) {
  mSim.Model = "QR4";
  frmMain& window = StartWindow();
  // Limits the user did not save are replaced by the model's defaults.
  window.Params().Scatter[0].ExSlit = 2;
  AnswerPort("Simulation");
  window.SetComPort();
  EXPECT_EQ(window.InstType(), "QR4");
  EXPECT_EQ(window.Params().Scatter[0].ExSlit, 10);
  EXPECT_EQ(window.Params().Scatter[1].Voltage, 700);
  EXPECT_EQ(window.windowTitle(), "Tavrix Validation (QR4)");
}

TEST_F(WindowOptions, CommentCompanyAndInstrumentName) {
  frmMain& window = StartWindow();
  window.InfoLabel("LblComment")->setText("old comment");
  // An empty entry confirmed empties the comment.
  AnswerDialog<DlgInput>([](DlgInput& pDialog) {
    EXPECT_EQ(pDialog.windowTitle(), "Comment");
    EXPECT_EQ(pDialog.WidthTwips(), 7000);
    EXPECT_EQ(pDialog.Text(), "");
    pDialog.OnOK();
  });
  window.AddComment();
  EXPECT_EQ(Label("LblComment"), "");

  // Cancel keeps the company; OK takes the entry.
  for (const bool confirm : {false, true}) {
    AnswerDialog<DlgInput>([confirm](DlgInput& pDialog) {
      EXPECT_EQ(pDialog.Text(), "Brekkeson");
      EXPECT_EQ(pDialog.WidthTwips(), 4000);
      pDialog.SetText("Acme Labs");
      confirm ? pDialog.OnOK() : pDialog.OnCancel();
    });
    window.SetCompanyName();
    EXPECT_EQ(Label("LblComp"), confirm ? "Acme Labs" : "Brekkeson");
  }

  AnswerDialog<DlgInput>([](DlgInput& pDialog) {
    EXPECT_EQ(pDialog.windowTitle(), "Instrument Name");
    pDialog.SetText("Lab 9");
    pDialog.OnOK();
  });
  window.SetInstrumentName();
  EXPECT_EQ(window.InstInfo()->Name(), "Lab 9");
  EXPECT_EQ(Label("LblInst"), "Lab 9");
}

TEST_F(WindowOptions, SavedRangesAreStoredAndKeptFromTheModelDefaults) {
  SetRecordEvents("True");
  frmMain& window = StartWindow();
  AnswerDialog<FrmParams>([](FrmParams& pDialog) { pDialog.OnCancel(); });
  window.SetupRanges();
  EXPECT_FALSE(window.RangesEdited());
  EXPECT_EQ(frmMain::GetAppSetting("ConfigUpdated", "missing"), "missing");

  AnswerDialog<FrmParams>([](FrmParams& pDialog) {
    pDialog.Entry("KVERamanStart")->SetValue(Variant(381.0));
    pDialog.OnSave();
  });
  window.SetupRanges();
  EXPECT_TRUE(window.RangesEdited());
  EXPECT_EQ(window.Params().RamanScan.Start, 381);
  EXPECT_EQ(frmMain::GetAppSetting("ConfigUpdated", ""), "True");
  EXPECT_EQ(frmMain::GetAppSetting("RamanScan", ""), ModParams::FormatScanParams(window.Params().RamanScan));
  EXPECT_EQ(frmMain::GetAppSetting("RamanTD", ""), ModParams::FormatTDParams(window.Params().RamanTD));
  EXPECT_EQ(frmMain::GetAppSetting("Scatter1", ""), ModParams::FormatScanParams(window.Params().Scatter[0]));
  EXPECT_EQ(frmMain::GetAppSetting("Scatter2", ""), ModParams::FormatScanParams(window.Params().Scatter[1]));
  EXPECT_TRUE(EventTexts().contains("Modified setup parameters"));

  // Edited ranges survive a port change.
  AnswerPort("Simulation");
  window.SetComPort();
  EXPECT_EQ(window.Params().RamanScan.Start, 381);
}

// A settings record that cannot be read is never saved over, so what the
// user changes in it is lost at the exit: the window says so at the start
// and after each change, and the damaged file stays as it was.
TEST_F(WindowOptions, SettingsThatCouldNotBeReadAreSaidToBeKeptForTheSessionOnly) {
  const QString appPath = Path("System/Config/App_KVValidation.cfg");
  WriteAll(appPath, "damaged application configuration");
  // The start names the file and why (the services say it for every
  // program); the window's status bar keeps reminding.
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  frmMain& window = StartWindow();
  ASSERT_NE(ModAppFct::State().AppConfigError, 0);
  ASSERT_EQ(mPrompt.MessageTexts().size(), 1);
  EXPECT_TRUE(mPrompt.MessageTexts().first().contains(appPath)) << qPrintable(mPrompt.MessageTexts().first());
  const QString unkept =
      "Kept for this session only: the application configuration could not be read at start (" + appPath + ")";
  EXPECT_EQ(StatusPanel(), unkept);
  EXPECT_TRUE(CanStart());

  CAppServices::ShowStatus(QString());
  AnswerDialog<FrmParams>([](FrmParams& pDialog) {
    pDialog.Entry("KVERamanStart")->SetValue(Variant(381.0));
    pDialog.OnSave();
  });
  window.SetupRanges();
  EXPECT_EQ(window.Params().RamanScan.Start, 381);  // in force for this session
  EXPECT_EQ(StatusPanel(), unkept);

  CAppServices::ShowStatus(QString());
  AnswerDialog<DlgInput>([](DlgInput& pDialog) {
    pDialog.SetText("Acme Labs");
    pDialog.OnOK();
  });
  window.SetCompanyName();
  EXPECT_EQ(Label("LblComp"), "Acme Labs");
  EXPECT_EQ(StatusPanel(), unkept);

  EXPECT_TRUE(window.close());
  EXPECT_EQ(ReadAll(appPath), "damaged application configuration");
}

TEST_F(WindowOptions, AboutNamesTheMainWindow) {
  frmMain& window = StartWindow();
  QString caption;
  AnswerDialog<frmAbout>([&caption](frmAbout& pDialog) {
    caption = pDialog.windowTitle();
    pDialog.OnOK();
  });
  window.MenuAction("mnuAbout")->trigger();
  EXPECT_EQ(caption, "About Tavrix Validation (QR6)");
}

}  // namespace
