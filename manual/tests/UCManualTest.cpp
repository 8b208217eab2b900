#include <functional>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "ManualTestSupport.h"
#include "kvbase/AppClock.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CRights.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVPicButton.h"
#include "lumserver/LumMessages.h"
#include "manual/DlgConfig.h"

namespace {

QString PanelStatusText(const UCZOLK& pPanel) {
  const auto* label = pPanel.findChild<QLabel*>(QStringLiteral("LblStatus"));
  return label ? label->text() : QString();
}

// Answers the configuration dialog in place of the user.
class DialogAnswer {
 public:
  explicit DialogAnswer(std::function<void(DlgConfig&)> pAnswer)
      : mPrevious(CModalDialog::SetRunner([this, pAnswer](QDialog& pDialog) {
          ++Shown;
          pAnswer(dynamic_cast<DlgConfig&>(pDialog));
        })) {}
  ~DialogAnswer() { CModalDialog::SetRunner(mPrevious); }
  int Shown = 0;

 private:
  CModalDialog::Runner mPrevious;
};

}  // namespace

using ManualModuleTest = ManualFixture;

// ---------------------------------------------------------------------------
// SetInstrument
// ---------------------------------------------------------------------------

TEST_F(ManualModuleTest, SetInstrumentServesIndexOneOnlyAndMakesTheProxyOnce) {
  EXPECT_EQ(Manual->GetDirectAccess(1), nullptr);
  const QByteArray before = SavedBytes(*Info);
  EXPECT_EQ(Manual->SetInstrument(2, Info), 0);
  EXPECT_EQ(ObjectsMade, 0);
  EXPECT_EQ(Manual->GetDirectAccess(1), nullptr);
  EXPECT_NE(Manual->InstInfo(), Info);
  EXPECT_EQ(SavedBytes(*Info), before);

  ASSERT_EQ(Manual->SetInstrument(1, Info), 0);
  EXPECT_EQ(Manual->InstInfo(), Info);
  const auto proxy = Manual->GetDirectAccess(7);
  ASSERT_NE(proxy, nullptr);
  ASSERT_EQ(Manual->SetInstrument(1, Info), 0);
  // One proxy for the library, reset on every call.
  EXPECT_EQ(ObjectsMade, 1);
  EXPECT_EQ(Manual->GetDirectAccess(1), proxy);
  EXPECT_EQ(Script->Count(QStringLiteral("Reset")), 2);

  // A second module of the library shares the proxy.
  UCManual second;
  ASSERT_EQ(second.SetInstrument(1, StoredInstrument()), 0);
  EXPECT_EQ(second.GetDirectAccess(1), proxy);
  EXPECT_EQ(ObjectsMade, 1);
}

TEST_F(ManualModuleTest, OnlyAnEmptyNameBecomesLS) {
  const struct {
    const char* Given;
    const char* Kept;
  } cases[] = {{"", "LS"}, {"   ", "   "}, {"Bench", "Bench"}};
  for (const auto& c : cases) {
    auto info = StoredInstrument();
    info->SetName(QLatin1String(c.Given));
    ASSERT_EQ(Manual->SetInstrument(1, info), 0);
    EXPECT_EQ(info->Name(), QLatin1String(c.Kept)) << "given \"" << c.Given << '"';
  }
}

// Every later member says why there is no instrument, as the failure that
// kept the proxy from being made said it: the start-up message names the
// refused setting or the server program, never a bare "object not set".
TEST_F(ManualModuleTest, WithoutAProxyEveryMemberNamesWhyItCouldNotBeMade) {
  const struct {
    const char* Meaning;
    std::function<void()> Fail;
    QString Shown;
  } cases[] = {
      {"a simulation setting refused",
       [] { LumMsg::Raise(LumMsg::Answer(LumMsg::SimSetting, "LUMSIM_MODEL=QR9: QR4, QR5 or QR6")); },
       "Simulation setting refused (LUMSIM_MODEL=QR9: QR4, QR5 or QR6)"},
      {"no server program",
       [] {
         CErrorService::SetContext("instrument server: No such file or directory: /opt/lumserver");
         CErrorService::Check(PlatformError::CannotCreateObject);
       },
       "Cannot create object (instrument server: No such file or directory: /opt/lumserver)"},
      {"the server gone", [] { CErrorService::Check(PlatformError::ServerUnavailable); },
       CErrorService::ErrorText(PlatformError::ServerUnavailable)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    ModManual::ReleaseInstrumentProxy();
    CErrorService::SetContext(QString());
    const auto fail = c.Fail;
    CInstrumentServerFactory::SetFactory([fail]() -> std::unique_ptr<IInstrumentServer> {
      fail();
      return nullptr;
    });
    const int32_t number = Manual->SetInstrument(1, Info);
    EXPECT_NE(number, 0);
    EXPECT_EQ(Manual->GetDirectAccess(1), nullptr);
    // A later failure with another context does not change what is said.
    CErrorService::SetContext("elsewhere");
    // Nothing to connect through: answered, not raised.
    CAppServices::ShowError(QString());
    EXPECT_EQ(Manual->ConnectInstrument(), number);
    EXPECT_EQ(CAppServices::ErrorShown(), c.Shown);
    CAppServices::ShowError(QString());
    EXPECT_EQ(Manual->UpdateConfigDisplay(), number);
    EXPECT_EQ(CAppServices::ErrorShown(), c.Shown);
    EXPECT_FALSE(Manual->Timer()->IsActive());
    // A command's failure is the host's to show: it is answered.
    EXPECT_EQ(CErrorService::ErrorText(Manual->HandleMenuCommand(QStringLiteral("InstCmd"), QStringLiteral("Set Lamp=On"))),
              c.Shown);
  }
  CErrorService::SetContext(QString());
}

// ---------------------------------------------------------------------------
// ConnectInstrument and UpdateConfigDisplay
// ---------------------------------------------------------------------------

TEST_F(ManualModuleTest, ConnectingAReadyInstrumentLoadsItsInformationAndGivesThePanelDirectAccess) {
  Connect();
  EXPECT_EQ(ConnectAnswer, 0);
  EXPECT_EQ(UpdateAnswer, 0);
  EXPECT_EQ(Script->Count(QStringLiteral("Initialize")), 1);
  // The server's information landed in the host's own object.
  EXPECT_EQ(Info->Prop(QStringLiteral("OpticalAcc")).ToString(),
            QStringLiteral("{ExFilterWheel;EmFilterWheel;EmMirror}"));
  EXPECT_EQ(Info->ValidationDate(), 45000);
  EXPECT_TRUE(Manual->InfoLoaded());
  EXPECT_EQ(CAppServices::StatusShown(), QString());
  EXPECT_TRUE(Panel().InstAccessEnabled());
  EXPECT_EQ(Panel().Inst(), Manual->GetDirectAccess(1));
  EXPECT_TRUE(Panel().isEnabled());
  EXPECT_EQ(Panel().ConfigRef()->Prop(QStringLiteral("OpticalAcc")).ToString(),
            QStringLiteral("{ExFilterWheel;EmFilterWheel;EmMirror}"));
  EXPECT_DOUBLE_EQ(Manual->KVEIntens()->Value().ToDouble(), 1234.5);
  EXPECT_DOUBLE_EQ(Manual->KVETemp()->Value().ToDouble(), 25.0);
  EXPECT_TRUE(Manual->Timer()->IsActive());
  EXPECT_EQ(Manual->Timer()->Interval(), 1000);
  EXPECT_TRUE(Events.isEmpty());
}

TEST_F(ManualModuleTest, ConnectingAnInitialisingInstrumentPollsItsStatusInShortSteps) {
  // Three reads of "initialising", then ready; the display reads one more.
  Script->Statuses = {1, 1, 1, 2, 2};
  const int64_t start = TestClock().NowMs();
  Connect();
  EXPECT_EQ(ConnectAnswer, 0);
  // Ready is seen within a fifth of a second of the instrument, not a
  // whole second later.
  EXPECT_EQ(TestClock().NowMs() - start, std::llround(3 * CZOLKProxy::kInitPollSeconds * 1000));
  EXPECT_LE(CZOLKProxy::kInitPollSeconds, 0.2);
  EXPECT_TRUE(Manual->InfoLoaded());
}

TEST_F(ManualModuleTest, OnlyAnotherKnownSerialNumberClearsTheValidationDate) {
  const struct {
    const char* Name;
    const char* Stored;
    const char* Reported;
    bool Kept;
  } cases[] = {
      {"same instrument", "QR6-0001", "QR6-0001", true},
      {"same, other letter case", "QR6-0001", "qr6-0001", true},
      {"another instrument", "QR6-0001", "QR4-0001", false},
      {"offline instrument names no serial", "QR6-0001", "~", true},
      {"empty serial read", "QR6-0001", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Info = StoredInstrument(QLatin1String(c.Stored));
    Script->InstInfo = ServerInfoBytes(QLatin1String(c.Reported));
    Connect();
    EXPECT_EQ(ConnectAnswer, 0);
    EXPECT_EQ(CConvert::IsNoValue(Info->ValidationDate(), 5), !c.Kept);
  }
}

TEST_F(ManualModuleTest, AnOfflineInstrumentIsNoFailure) {
  Script->Statuses = {0};
  Script->InstInfo = ServerInfoBytes(QStringLiteral("~"));
  Connect();
  EXPECT_EQ(ConnectAnswer, 0);
  EXPECT_EQ(UpdateAnswer, 0);
  EXPECT_TRUE(Panel().InstAccessEnabled());
  EXPECT_FALSE(Panel().isEnabled());
  EXPECT_EQ(PanelStatusText(Panel()), QStringLiteral("Instrument offline..."));
  EXPECT_EQ(Info->ValidationDate(), 45000);
  EXPECT_TRUE(Manual->Timer()->IsActive());
}

TEST_F(ManualModuleTest, OnlyTheAbortEndsAnInitialisationThatDoesNotEnd) {
  Script->Statuses = {1};
  bool tickedDuringWait = false;
  CAppTimer abort;
  abort.SetSingleShot(true);
  abort.SetInterval(3500);
  QObject::connect(&abort, &CAppTimer::Timeout, [&] {
    tickedDuringWait = Manual->Timer()->IsActive();
    CAppServices::SetAbortRequested(true);
  });
  ASSERT_EQ(Manual->SetInstrument(1, Info), 0);
  const int64_t start = TestClock().NowMs();
  abort.Start();
  const int32_t answer = Manual->ConnectInstrument();
  CAppServices::SetAbortRequested(false);
  EXPECT_EQ(answer, 0);
  // Polled in short steps until the abort: the next poll ends the wait.
  EXPECT_GE(TestClock().NowMs() - start, 3500);
  EXPECT_LE(TestClock().NowMs() - start, 3500 + std::llround(CZOLKProxy::kInitPollSeconds * 1000));
  EXPECT_FALSE(tickedDuringWait);
  EXPECT_EQ(PanelStatusText(Panel()).left(24), QStringLiteral("Connecting to instrument"));
  EXPECT_TRUE(Panel().InstAccessEnabled());
}

TEST_F(ManualModuleTest, AFailedConnectionShowsItsErrorAndTheDisplayRecoversWhenTheInstrumentAnswers) {
  Script->Failing = {QStringLiteral("GetStatus")};
  Connect();
  EXPECT_EQ(ConnectAnswer, PlatformError::ServerUnavailable);
  EXPECT_EQ(UpdateAnswer, PlatformError::ServerUnavailable);
  // No "initialising" text is left standing; the error says what went wrong.
  EXPECT_EQ(CAppServices::StatusShown(), QString());
  EXPECT_EQ(CAppServices::ErrorShown(), CErrorService::ErrorText(PlatformError::ServerUnavailable));
  EXPECT_EQ(PanelStatusText(Panel()), QStringLiteral("Instrument offline..."));
  EXPECT_EQ(Info->Prop(QStringLiteral("OpticalAcc")).ToString(), QString());
  // The timer runs anyway: once the instrument answers, the information is
  // read, the panel is usable and the host hears of it.
  EXPECT_TRUE(Manual->Timer()->IsActive());
  Tick();
  EXPECT_TRUE(Events.isEmpty());
  Script->Failing.clear();
  Tick();
  EXPECT_EQ(Events, QStringList{QStringLiteral("InstConfigChanged")});
  EXPECT_EQ(Info->Prop(QStringLiteral("OpticalAcc")).ToString(),
            QStringLiteral("{ExFilterWheel;EmFilterWheel;EmMirror}"));
  EXPECT_TRUE(Panel().isEnabled());
  EXPECT_TRUE(Panel().InstAccessEnabled());
  EXPECT_EQ(CAppServices::ErrorShown(), QString());
}

TEST_F(ManualModuleTest, AFailedInformationReadLeavesTheHostsInformationAsItWas) {
  Script->Failing = {QStringLiteral("GetInstInfo")};
  ASSERT_EQ(Manual->SetInstrument(1, Info), 0);
  const QByteArray before = SavedBytes(*Info);
  EXPECT_EQ(Manual->ConnectInstrument(), PlatformError::ServerUnavailable);
  EXPECT_EQ(SavedBytes(*Info), before);
  EXPECT_FALSE(Manual->InfoLoaded());
  EXPECT_EQ(CAppServices::StatusShown(), QString());
  EXPECT_EQ(CAppServices::ErrorShown(), CErrorService::ErrorText(PlatformError::ServerUnavailable));

  // The ticks keep trying; the host hears only of a read that succeeded.
  EXPECT_NE(Manual->UpdateConfigDisplay(), -1);
  Tick();
  EXPECT_TRUE(Events.isEmpty());
  EXPECT_EQ(SavedBytes(*Info), before);
  Script->Failing.clear();
  Tick();
  EXPECT_EQ(Events, QStringList{QStringLiteral("InstConfigChanged")});
}

// ---------------------------------------------------------------------------
// The status timer
// ---------------------------------------------------------------------------

TEST_F(ManualModuleTest, TheTimerReadsTheInformationAgainOnlyAfterTheInstrumentWasOffline) {
  const struct {
    const char* Name;
    // The statuses the ticks read; a tick that reads the information again
    // refreshes the display, which reads one more.
    std::deque<int32_t> Statuses;
    std::vector<int> EventsAfter;  // the number of events after each tick
  } cases[] = {
      {"back from offline", {2, 0, 2}, {0, 0, 1}},
      {"initialising is not offline", {2, 1, 2}, {0, 0, 0}},
      {"offline twice", {0, 2, 2, 0, 2}, {0, 1, 1, 2}},
      {"offline, then still initialising", {0, 1, 1, 2}, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Events.clear();
    Script = SimLikeScript();
    // The connection and the display read one ready status each.
    Script->Statuses = {2, 2};
    Script->Statuses.insert(Script->Statuses.end(), c.Statuses.begin(), c.Statuses.end());
    Info = StoredInstrument();
    Connect();
    ASSERT_EQ(ConnectAnswer, 0);
    for (size_t i = 0; i < c.EventsAfter.size(); ++i) {
      // Each tick the instrument would report another serial number: a
      // read is news, and the host hears of it.
      Script->InstInfo = ServerInfoBytes(QStringLiteral("QR6-%1").arg(i + 2));
      Tick();
      EXPECT_EQ(Events.size(), c.EventsAfter[i]) << "after tick " << i + 1;
    }
    Manual->Terminate();
  }
}

// Setting the modules up again drops the samples typed for the next run
// and leaves the selected result: the host hears of an offline spell only
// when the instrument came back other than it was.
TEST_F(ManualModuleTest, TheSameInstrumentBackAsItWasIsNoNews) {
  // A tick that reads the information again refreshes the display, which
  // reads one more status.
  Script->Statuses = {2, 2, 0, 2, 2, 0, 2};
  Connect();
  ASSERT_EQ(ConnectAnswer, 0);
  const QByteArray loaded = SavedBytes(*Info);
  Tick();
  Tick();
  EXPECT_TRUE(Events.isEmpty());
  EXPECT_EQ(SavedBytes(*Info), loaded);
  EXPECT_TRUE(Panel().isEnabled());
  // Back with another sample accessory: the configuration changed.
  Script->InstInfo = ServerInfoBytes(QStringLiteral("QR6-0001"), QStringLiteral("{Autosampler}"));
  Tick();
  Tick();
  EXPECT_EQ(Events, QStringList{QStringLiteral("InstConfigChanged")});
  EXPECT_EQ(Info->Prop(QStringLiteral("SampleAcc")).ToString(), QStringLiteral("{Autosampler}"));
}

TEST_F(ManualModuleTest, AnInstrumentSwappedWhileOfflineLosesTheValidationDate) {
  Script->Statuses = {2, 2, 0, 2};
  Connect();
  Tick();
  EXPECT_EQ(Info->ValidationDate(), 45000);
  Script->InstInfo = ServerInfoBytes(QStringLiteral("QR4-0001"));
  Tick();
  EXPECT_EQ(Events, QStringList{QStringLiteral("InstConfigChanged")});
  EXPECT_EQ(Info->SerialNo(), QStringLiteral("QR4-0001"));
  EXPECT_TRUE(CConvert::IsNoValue(Info->ValidationDate(), 5));
}

// The simulated instrument reports back the configuration it was started
// with; the Calibrate pages change only the host's. A tray loaded and
// filters renamed there must outlive an offline spell, to be saved with the
// next "save configuration".
TEST_F(ManualModuleTest, CalibrateChangesOutliveAnOfflineSpell) {
  const auto instrument = std::make_shared<CLumInstrument>(SLumSimSettings());
  CInstrumentServerFactory::SetFactory(
      [instrument]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<CLumServerObject>(instrument); });
  Connect();
  ASSERT_EQ(ConnectAnswer, 0);
  const QString tray = QStringLiteral("Tray 2\n2:-1:-1\nA:5:9:1:0:True\nB:5:1:1:0:True\n");
  const QString filters = QStringLiteral("{Block;Clear;Pol 0;Pol 90;Blue;Shut}");
  Panel().ConfigRef()->SetProp(QStringLiteral("ASTrayDef"), Variant(tray));
  Panel().ConfigRef()->SetProp(QStringLiteral("ExFFA"), Variant(filters));
  Panel().RaiseEvent(QStringLiteral("ConfigChanged"));

  const auto offlineSpell = [&](const QString& pModelBack) {
    ASSERT_EQ(instrument->ApplyEnvironment({QStringLiteral("Offline=1")}), QString());
    Tick();
    ASSERT_EQ(instrument->ApplyEnvironment({QStringLiteral("Offline=0"), QStringLiteral("Model=") + pModelBack}),
              QString());
    Tick();
  };
  const auto saved = [&](const QString& pSerial) {
    Manual->KVPSaveConfig()->Clicked();
    EXPECT_EQ(Events.last(), QStringLiteral("SaveInstConfig"));
    // The host saves its own object, and a later change in the panel hands
    // over the panel's copy: both still hold the changes.
    for (const CInstInfo* config : {Info.get(), Panel().ConfigRef().get()}) {
      EXPECT_EQ(config->Prop(QStringLiteral("ASTrayDef")).ToString(), tray);
      EXPECT_EQ(config->Prop(QStringLiteral("ExFFA")).ToString(), filters);
      EXPECT_EQ(config->SerialNo(), pSerial) << "the identity is the server's";
    }
  };
  offlineSpell(QStringLiteral("QR6"));
  EXPECT_TRUE(Events.isEmpty()) << "the same instrument came back as it was";
  saved(QStringLiteral("QR6-0001"));
  // Another model back: read again and told, the changes still kept.
  Events.clear();
  offlineSpell(QStringLiteral("QR4"));
  ASSERT_EQ(Events, QStringList{QStringLiteral("InstConfigChanged")}) << "the information was read again";
  saved(QStringLiteral("QR4-0001"));
}

TEST_F(ManualModuleTest, AFailingStatusReadIsShownOnceAndTheTimerGoesOn) {
  Connect();
  Script->Failing = {QStringLiteral("GetStatus")};
  CAppServices::ShowError(QString());
  Tick();
  EXPECT_EQ(CAppServices::ErrorShown(), CErrorService::ErrorText(PlatformError::ServerUnavailable));
  EXPECT_EQ(PanelStatusText(Panel()), QStringLiteral("Instrument offline..."));
  EXPECT_FALSE(Panel().isEnabled());
  // The host's own texts are not overwritten by every further tick.
  CAppServices::ShowError(QStringLiteral("other"));
  Tick();
  EXPECT_EQ(CAppServices::ErrorShown(), QStringLiteral("other"));
  EXPECT_TRUE(Manual->Timer()->IsActive());
  // Seen as offline: back, it is read again, and what it reports anew is
  // told.
  Script->InstInfo = ServerInfoBytes(QStringLiteral("QR6-0001"), QStringLiteral("{Autosampler}"));
  Script->Failing.clear();
  Tick();
  EXPECT_EQ(Events, QStringList{QStringLiteral("InstConfigChanged")});
  EXPECT_EQ(Info->Prop(QStringLiteral("SampleAcc")).ToString(), QStringLiteral("{Autosampler}"));
  EXPECT_TRUE(Panel().isEnabled());
}

TEST_F(ManualModuleTest, WhileACommandWaitsTheInformationIsReadOnlyAfterIt) {
  Script->Statuses = {2, 2, 0, 2};
  Connect();
  Script->InstInfo = ServerInfoBytes(QStringLiteral("QR6-0001"), QStringLiteral("{Autosampler}"));
  Tick();
  {
    const CBusyGuard busy;
    Tick();
    EXPECT_TRUE(Events.isEmpty());
    EXPECT_EQ(Info->Prop(QStringLiteral("SampleAcc")).ToString(), QStringLiteral("{CellHolder}"));
  }
  Tick();
  EXPECT_EQ(Events, QStringList{QStringLiteral("InstConfigChanged")});
}

// ---------------------------------------------------------------------------
// Function-key commands
// ---------------------------------------------------------------------------

TEST_F(ManualModuleTest, InstrumentCommandsAreParsedAndOnlySetIsSent) {
  const struct {
    const char* Type;
    const char* Command;
    const char* Sent;  // nullptr: nothing reaches the instrument
  } cases[] = {
      {"InstCmd", "Set Lamp=On", "Exec Set Lamp=On"},
      {"instcmd", "set Lamp=On", "Exec Set Lamp=On"},
      {"INSTCMD", "SET Lamp=On", "Exec Set Lamp=On"},
      {"InstCmd", "Set  Lamp = Off ", "Exec Set Lamp=Off"},
      {"InstCmd", "Set voltage=high", "Exec Set voltage=high"},
      {"InstCmd", "Set ExWl=450", "Start Set ExWl=450"},
      {"InstCmd", "Set Name=a=b", "Exec Set Name=a=b"},
      {"Graph", "Set Lamp=On", nullptr},
      {"InstCmd", "Get Lamp", nullptr},
      {"InstCmd", "Run SubDC", nullptr},
      {"InstCmd", "", nullptr},
  };
  Connect();
  for (const auto& c : cases) {
    Script->Log.clear();
    CAppServices::ShowError(QString());
    EXPECT_EQ(Manual->HandleMenuCommand(QLatin1String(c.Type), QLatin1String(c.Command)), 0) << c.Command;
    const QStringList sent = Script->Log.filter(QRegularExpression(QStringLiteral("^(Exec|Start) ")));
    if (c.Sent)
      EXPECT_EQ(sent, QStringList{QLatin1String(c.Sent)}) << c.Type << " " << c.Command;
    else
      EXPECT_TRUE(sent.isEmpty()) << c.Type << " " << c.Command;
    EXPECT_EQ(CAppServices::ErrorShown(), QString()) << c.Command;
  }
}

TEST_F(ManualModuleTest, ARejectedCommandIsAnsweredToTheHostWhoseCommandItIs) {
  Connect();
  Script->Failing = {QStringLiteral("ExecCommand")};
  CAppServices::ShowError(QString());
  EXPECT_EQ(Manual->Call("HandleMenuCommand", {Variant("InstCmd"), Variant("Set Lamp=On")}).ToLong(),
            PlatformError::ServerUnavailable);
  // The host shows and records it: the module does not show it a second time.
  EXPECT_EQ(CAppServices::ErrorShown(), QString());
  EXPECT_FALSE(CBusyGuard::Busy());
}

// ---------------------------------------------------------------------------
// Configuration buttons, rights and the panel's configuration
// ---------------------------------------------------------------------------

TEST_F(ManualModuleTest, WithoutTheModifyRightNoConfigurationIsOfferedAndThePanelOffersNoCalibration) {
  CRights routine;
  routine.SetRights(QStringLiteral("CProcess"), CRights::kLoad | CRights::kExecute);
  EXPECT_EQ(Manual->SetupModule(routine), 0);
  Connect();
  EXPECT_TRUE(Manual->KVPEditSetup()->isHidden());
  EXPECT_TRUE(Manual->KVPSaveConfig()->isHidden());
  EXPECT_FALSE(Panel().AllowCalib());

  CRights analyst;
  analyst.SetRights(QStringLiteral("CProcess"), CRights::kAll);
  EXPECT_EQ(Manual->SetupModule(analyst), 0);
  Connect();
  EXPECT_FALSE(Manual->KVPEditSetup()->isHidden());
  EXPECT_FALSE(Manual->KVPSaveConfig()->isHidden());
  EXPECT_TRUE(Panel().AllowCalib());

  // The tab of the workbench at its design size gives the module about
  // 6900 twips of height: both buttons lie within it, below the schematic.
  Manual->resize(KVPicButton::TwipsToPixels(10485), KVPicButton::TwipsToPixels(6900));
  for (KVPicButton* button : {Manual->KVPEditSetup(), Manual->KVPSaveConfig()}) {
    EXPECT_LE(button->geometry().bottom(), Manual->height());
    EXPECT_GE(button->geometry().top(), KVPicButton::TwipsToPixels(480 + 3750));
  }
}

TEST_F(ManualModuleTest, CancelledConfigurationChangesNothing) {
  Connect();
  const QByteArray before = SavedBytes(*Info);
  const int resets = Script->Count(QStringLiteral("Reset"));
  DialogAnswer answer([](DlgConfig& pDialog) {
    pDialog.KVEName()->UserEdit(QStringLiteral("Other"));
    pDialog.CancelButton()->click();
  });
  Manual->EditConfiguration();
  EXPECT_EQ(answer.Shown, 1);
  EXPECT_EQ(SavedBytes(*Info), before);
  EXPECT_EQ(Script->Count(QStringLiteral("Reset")), resets);
  EXPECT_EQ(Script->Count(QStringLiteral("Initialize")), 1);
  EXPECT_TRUE(Events.isEmpty());
}

TEST_F(ManualModuleTest, ConfirmedConfigurationReachesTheInstrumentAndTheHost) {
  Connect();
  DialogAnswer answer([](DlgConfig& pDialog) {
    pDialog.KVEName()->UserEdit(QStringLiteral("Bench 2"));
    pDialog.OKButton()->click();
  });
  Manual->EditConfiguration();
  // The instrument was initialised again with the new configuration.
  EXPECT_EQ(Script->Count(QStringLiteral("Initialize")), 2);
  CDataBuffer sent;
  sent.SetBytes(Script->InitConfig);
  CParamSet config;
  config.Load(sent);
  EXPECT_EQ(config.ValueOf(QStringLiteral("InstName")).ToString(), QStringLiteral("Bench 2"));
  EXPECT_EQ(Events, QStringList{QStringLiteral("InstConfigChanged")});
  EXPECT_TRUE(Manual->Timer()->IsActive());
  EXPECT_FALSE(CBusyGuard::Busy());
}

TEST_F(ManualModuleTest, AFailedReconnectRaisesNoEventButThePanelIsRefreshed) {
  Connect();
  // The panel shows the dialog's name only once UpdateConfigDisplay ran.
  DialogAnswer answer([this](DlgConfig& pDialog) {
    pDialog.KVEName()->UserEdit(QStringLiteral("Bench 2"));
    Script->Failing = {QStringLiteral("Initialize")};
    pDialog.OKButton()->click();
  });
  Manual->EditConfiguration();
  EXPECT_TRUE(Events.isEmpty());
  EXPECT_EQ(CAppServices::ErrorShown(), CErrorService::ErrorText(PlatformError::ServerUnavailable));
  EXPECT_EQ(Panel().ConfigRef()->Prop(QStringLiteral("InstName")).ToString(), QStringLiteral("Bench 2"));
  // The name typed is the record's name, which its identity frame shows.
  EXPECT_EQ(Info->Name(), QStringLiteral("Bench 2"));
  EXPECT_EQ(Panel().findChild<QLabel*>(QStringLiteral("LblInstName"))->text(), QStringLiteral("Bench 2"));
  EXPECT_TRUE(Manual->Timer()->IsActive());
}

TEST_F(ManualModuleTest, AFailingResetAfterOKIsShownNotRaised) {
  Connect();
  DialogAnswer answer([this](DlgConfig& pDialog) {
    Script->Failing = {QStringLiteral("Reset")};
    pDialog.OKButton()->click();
  });
  Manual->EditConfiguration();
  EXPECT_TRUE(Events.isEmpty());
  EXPECT_EQ(CAppServices::ErrorShown(), CErrorService::ErrorText(PlatformError::ServerUnavailable));
}

TEST_F(ManualModuleTest, ButtonsAreRefusedWhileACommandWaits) {
  Connect();
  DialogAnswer answer([](DlgConfig& pDialog) { pDialog.CancelButton()->click(); });
  {
    const CBusyGuard busy;
    Manual->EditConfiguration();
    Manual->SaveConfiguration();
  }
  EXPECT_EQ(answer.Shown, 0);
  EXPECT_TRUE(Events.isEmpty());
  Manual->KVPSaveConfig()->Clicked();
  EXPECT_EQ(Events, QStringList{QStringLiteral("SaveInstConfig")});
}

TEST_F(ManualModuleTest, ThePanelsConfigurationChangeLandsInTheHostsInformationWithoutAnEvent) {
  Connect();
  Panel().ConfigRef()->SetProp(QStringLiteral("SampleAcc"), Variant(QStringLiteral("{Sipper}")));
  Panel().RaiseEvent(QStringLiteral("ConfigChanged"));
  EXPECT_EQ(Info->Prop(QStringLiteral("SampleAcc")).ToString(), QStringLiteral("{Sipper}"));
  EXPECT_EQ(Manual->InstInfo(), Info);
  EXPECT_TRUE(Events.isEmpty());
}

// ---------------------------------------------------------------------------
// Page, end and the hosted module
// ---------------------------------------------------------------------------

TEST_F(ManualModuleTest, TerminateStopsTheTimerAndReleasesTheProxyThePanelStillHolds) {
  Connect();
  Manual->DisplayPage(5, true);
  EXPECT_FALSE(Manual->isEnabled());
  Manual->DisplayPage(5, false);
  EXPECT_TRUE(Manual->isEnabled());

  EXPECT_EQ(Manual->Terminate(), 0);
  EXPECT_FALSE(Manual->Timer()->IsActive());
  EXPECT_EQ(Manual->GetDirectAccess(1), nullptr);
  ASSERT_NE(Panel().Inst(), nullptr);
  QString answer;
  Args args{Variant(QStringLiteral("Get Lamp")), Variant(answer)};
  EXPECT_EQ(Panel().Inst()->Call(QStringLiteral("ExecCommandSynch"), args).ToLong(), 0);
  Tick();
  Manual->ReleaseExtender();
  Panel().RaiseEvent(QStringLiteral("ConfigChanged"));
  Manual->RaiseEvent(QStringLiteral("SaveInstConfig"));
  EXPECT_TRUE(Events.isEmpty());
}

TEST(ManualHostedTest, TheLibraryMakesTheModuleWhichAnswersByName) {
  QWidget host;
  const QString progID = QStringLiteral("ZOLKManual.UCManual");
  CAxControl* control = CProgIdRegistry::Instance().CreateControl(progID, &host);
  ASSERT_TRUE(control) << CProgIdRegistry::Instance().LastLoadError(progID).toStdString();
  CExtender extender(QStringLiteral("UCManual1"), control);
  CAutoObject& module = *extender.Object();
  for (const char* member : {"DisplayPage", "SetupModule", "SetConfigDir", "NrUsedInstruments", "UsedInstType",
                             "SetInstrument", "ConnectInstrument", "UpdateConfigDisplay", "GetDirectAccess",
                             "HandleMenuCommand", "LocalizeControl", "Terminate", "ReleaseExtender"})
    EXPECT_TRUE(module.HasMember(QLatin1String(member))) << member;
  EXPECT_EQ(module.Get(QStringLiteral("NrUsedInstruments")).ToLong(), 1);
  EXPECT_EQ(module.Get(QStringLiteral("UsedInstType"), {Variant(3)}).ToString(), QStringLiteral("ZOLK"));
  EXPECT_EQ(module.Call(QStringLiteral("SetInstrument"), {Variant(2), Variant()}).ToLong(), 0);
  Args access{Variant(1), Variant()};
  module.Call(QStringLiteral("GetDirectAccess"), access);
  EXPECT_EQ(access[1].ToObject(), nullptr);
  // An information that is no object is the call's failure, answered.
  EXPECT_NE(module.Call(QStringLiteral("SetInstrument"), {Variant(1), Variant(5)}).ToLong(), 0);
  EXPECT_EQ(module.Call(QStringLiteral("Terminate")).ToLong(), 0);
  module.Call(QStringLiteral("ReleaseExtender"));
}
