#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLayout>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "validation/FrmParams.h"
#include "kvbase/testsupport/ScopedEnv.h"
#include "kvbase/testsupport/TestClock.h"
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
#include "workbench/controls/CElidedLabel.h"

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
  // The status text at the window's size: shown whole, or cut with "…"
  // after a beginning that says pWhy and with the whole text as the tool
  // tip the panel offers; the panel lies wholly inside the window.
  void ExpectStatusReadable(const QString& pWhy) {
    mWindow->layout()->activate();
    QApplication::processEvents();
    auto* panel = qobject_cast<CElidedLabel*>(mWindow->findChild<QLabel*>("sbPanel2"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(mWindow->rect().contains(QRect(panel->mapTo(mWindow.get(), QPoint(0, 0)), panel->size())));
    const QString shown = panel->ShownText();
    EXPECT_TRUE(shown.startsWith(pWhy)) << shown.toStdString();
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), panel->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(panel, &help);
    if (shown == panel->text()) {
      EXPECT_EQ(panel->toolTip(), "");
    } else {
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width());
      EXPECT_EQ(panel->toolTip(), panel->text());
    }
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

// A start that did not reach the instrument's server made no connection
// to it and no instrument record: no server program where the start looked,
// a server of another account at the server's name, a server whose report
// of its start never came, which the start has ended. The status bar says
// why, readable at the window's size; Options > Set Com Port > OK makes
// what the start could not, as the start makes it: while the fault lasts it
// says the same why, and once the fault has gone it reaches the server that
// runs or starts one, and Start comes on.
TEST_F(WindowOptions, PortChangeAfterAFailedStartMakesWhatTheStartCouldNot) {
  enum class EFault { NoProgram, OtherAccount, NoReport };
  struct Case {
    const char* Name;
    EFault Fault;
    const char* Why;  // how the status text begins
  };
  const Case cases[] = {
      {"no server program", EFault::NoProgram, "Cannot create object (instrument server: No such file or directory: "},
      {"a server of another account", EFault::OtherAccount, "Refused a server of another account (the server at "},
      {"a server that never reports its start", EFault::NoReport,
       "Cannot create object (the instrument server did not start: "},
  };
  const QString program = CLumClient::ServerProgram();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Only root runs a process as another account.
    if (c.Fault == EFault::OtherAccount && !COtherAccount::Possible()) continue;
    QTemporaryDir folder;
    COtherAccount other;
    CScopedEnv env;
    static int sRun = 0;
    const QString name = c.Fault == EFault::OtherAccount
                             ? other.Path(QStringLiteral("lumserver"))
                             : QStringLiteral("tavrix-validfailed-%1-%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(++sRun);
    env.Set("TAVRIX_LUMSERVER_NAME", QFile::encodeName(name));
    env.Set("TAVRIX_LUMSERVER_GRACE_MS", "0");
    env.Set("LUMSIM_TIME_SCALE", "0.000001");
    const QString placed = folder.filePath(QStringLiteral("lumserver"));
    // A server that listens without reporting: once it listens, the rest of
    // the start's wait is for the report, and the clock moves on past it.
    int64_t look = 0;
    bool listened = false;
    std::function<void()> lookForListener = [&]() {
      look = 0;
      QLocalSocket probe;
      probe.connectToServer(LumProtocol::SocketName());
      listened = probe.waitForConnected(LocalService::kSliceMs);
      probe.abort();
      if (listened) {
        TestClock().Advance(60000);
      } else {
        look = CAppClock::Instance().Schedule(LocalService::kSliceMs, lookForListener);
      }
    };
    switch (c.Fault) {
      case EFault::NoProgram:
        env.Set("TAVRIX_LUMSERVER", QFile::encodeName(placed));
        break;
      case EFault::OtherAccount:
        ASSERT_TRUE(other.Listen(name));
        break;
      case EFault::NoReport: {
        // The server program runs and listens, but its report goes nowhere.
        QFile script(placed);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec '" + QFile::encodeName(program) + "' --grace 60000\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.Set("TAVRIX_LUMSERVER", QFile::encodeName(placed));
        look = CAppClock::Instance().Schedule(0, lookForListener);
        break;
      }
    }
    StartProgram();
    CInstrumentServerFactory::SetFactory({});
    const qint64 startedBefore = CLumClient::StartedServerPid();
    frmMain& window = OpenWindow();
    if (look != 0) CAppClock::Instance().Cancel(look);
    // The server the start launched, 0 when it launched none.
    const qint64 launched = CLumClient::StartedServerPid() != startedBefore ? CLumClient::StartedServerPid() : 0;
    EXPECT_EQ(launched > 0, c.Fault == EFault::NoReport);
    if (launched > 0) EXPECT_TRUE(ServerProcess::Ended(launched)) << "the start ends the server it waited for in vain";
    EXPECT_FALSE(CanStart());
    EXPECT_EQ(window.Proxy(), nullptr);
    EXPECT_TRUE(StatusPanel().startsWith(c.Why)) << StatusPanel().toStdString();
    ExpectStatusReadable(c.Why);

    // The fault lasts: the same why, not an object the start did not make.
    if (c.Fault != EFault::NoReport) {
      const QString why = StatusPanel();
      AnswerPort("Simulation");
      window.MenuAction("mnuComPort")->trigger();
      EXPECT_EQ(StatusPanel(), why);
      EXPECT_FALSE(CanStart());
      ExpectStatusReadable(c.Why);
    }

    // The fault goes: the program is put in place (of the one that does
    // not report), the other account's server ends.
    switch (c.Fault) {
      case EFault::NoReport:
        ASSERT_TRUE(listened);
        ASSERT_TRUE(QFile::remove(placed));
        [[fallthrough]];
      case EFault::NoProgram:
        ASSERT_TRUE(QFile::link(program, placed));
        break;
      case EFault::OtherAccount:
        EXPECT_EQ(other.EndListener(), 0) << "nothing sent to it";
        break;
    }
    AnswerPort("Simulation");
    window.MenuAction("mnuComPort")->trigger();
    EXPECT_TRUE(window.Proxy() && window.InstInfo()) << "the instrument objects";
    EXPECT_EQ(Label("LblSerial"), "QR6-0001");
    EXPECT_TRUE(window.Identified());
    EXPECT_TRUE(CanStart());
    EXPECT_EQ(StatusPanel(), "");
    // The server the port change started, 0 when it started none.
    const qint64 started = CLumClient::StartedServerPid() != startedBefore ? CLumClient::StartedServerPid() : 0;
    EXPECT_GT(started, 0) << "one started";
    EXPECT_NE(started, launched);
    EXPECT_TRUE(window.close());
    mWindow.reset();
    for (const qint64 pid : {launched, started})
      if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    QLocalServer::removeServer(name);
  }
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
