// The function keys, the data and display option dialogs, the About box
// and the instrument selection dialog of the workbench.
#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>

#include "WorkbenchTestSupport.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CStringList.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "platform/AppVersion.h"
#include "platform/ModalDialog.h"
#include "platform/PlatformErrors.h"
#include "services/CDBProxy.h"
#include "workbench/DlgAbout.h"
#include "workbench/DlgFctKeys.h"
#include "workbench/DlgOptions.h"
#include "workbench/controls/TBMain.h"
#include "workbench/controls/UCResults.h"

namespace {

// Fixture for the option dialogs: events are recorded, and every modal dialog the window opens
// goes through the runner below, which counts it, keeps its caption and hands it to mAnswer, or
// rejects it when no answer is set, so a test that sets no answer drives the Cancel path.
class WindowOptionsTest : public WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    SetRecordEvents("True");
    // SetRunner gives back the runner it replaces; keeping it lets TearDown put it back, so the
    // fake runner never outlives the test.
    mPreviousRunner = CModalDialog::SetRunner([this](QDialog& pDialog) {
      ++mDialogs;
      mCaption = pDialog.windowTitle();
      if (mAnswer) {
        mAnswer(pDialog);
      } else {
        pDialog.reject();
      }
    });
  }
  // The stop and abort flags are static service state; a test that sets abort (the Esc baseline
  // case) would otherwise leave the next test starting as if aborted.
  void TearDown() override {
    CModalDialog::SetRunner(mPreviousRunner);
    CDataServices::SetStopRequested(false);
    CAppServices::SetAbortRequested(false);
    WorkbenchTest::TearDown();
  }
  // The next dialogs of class D are answered by pAnswer.
  template <class D>
  void Answer(std::function<void(D&)> pAnswer) {
    // The dynamic_cast to a reference throws std::bad_cast if the dialog that comes up is not a D,
    // so answering the wrong dialog fails the test instead of passing it. The answer stays set for
    // every later dialog until replaced.
    mAnswer = [pAnswer](QDialog& pDialog) { pAnswer(dynamic_cast<D&>(pDialog)); };
  }

  static CConfig& AppConfig() { return *ModAppFct::State().AppConfig; }
  static CConfig& UserConfig() { return *ModAppFct::State().UserConfig; }
  // The configurations as stored.
  // A configuration not stored yet is empty.
  std::shared_ptr<CConfig> StoredAppConfig() {
    // LoadAppConfig's result is not checked, so an application configuration never stored comes
    // back as this fresh, empty CConfig.
    auto config = std::make_shared<CConfig>();
    mProxy->LoadAppConfig(QStringLiteral("KVAcquisition"), config);
    return config;
  }
  std::shared_ptr<CConfig> StoredUserConfig() {
    auto config = std::make_shared<CConfig>();
    // The user configuration is keyed by the current user's login name, and unlike the application
    // one its load must succeed (0).
    EXPECT_EQ(mProxy->LoadUserConfig(ModAppFct::State().CurrentUser->LoginName(), config), 0);
    return config;
  }
  // A key counts as held only when IndexOf gives a positive index; zero or less is treated as
  // absent.
  static bool Holds(const CConfig& pConfig, const QString& pKey) { return pConfig.Values()->IndexOf(pKey) > 0; }
  // Joins columns 1 to 5 with '|': key, all-users flag, caption, type and commands, e.g.
  // "F2|True|Lamp On|Instrument|Set Lamp=On". Row 1 is F2, so row n is F(n+1) and the 11 rows end
  // at F12.
  static QString Row(const DlgFctKeys& pDialog, int pRow) {
    const KVSpread& keys = *pDialog.Keys();
    QStringList cells;
    for (int col = 1; col <= 5; ++col) cells << keys.Cell(col, pRow).ToString();
    return cells.join(QLatin1Char('|'));
  }
  // TakeJournal(true) drains the journal, so a second call sees only calls made since; of those,
  // only the ones starting with pPrefix are kept, e.g. "AcqA.SetupModule" keeps
  // "AcqA.SetupModule(CConfig,CRights)".
  static QStringList Calls(const QString& pPrefix) {
    QStringList calls = CTestModule::TakeJournal(true);
    calls.removeIf([&pPrefix](const QString& pCall) { return !pCall.startsWith(pPrefix); });
    return calls;
  }
  static bool EntryOn(KVEntry* pEntry) { return pEntry->Value().ToBool(); }

  // Runner in place before SetUp, restored in TearDown.
  CModalDialog::Runner mPreviousRunner;
  // Applied to each dialog the runner gets; empty means reject.
  std::function<void(QDialog&)> mAnswer;
  int mDialogs = 0;
  QString mCaption;
};

// ---------------------------------------------------------------------------
// The function-key dialog
// ---------------------------------------------------------------------------

TEST_F(WindowOptionsTest, KeyDialogShowsTheApplicationValueOverTheUsersAndKeepsColonsOfTheCommands) {
  // F2 is set in both configurations and the row shows the application's text with the all-users
  // flag True. Only the first two colons split a value, so F5's commands keep "a:b", and the type
  // keeps its case ("instrument").
  StartProgram();
  CConfig app;
  CConfig user;
  app.SetText("KeyF2", "Lamp On:Instrument:Set Lamp=On");
  user.SetText("KeyF2", "Mine:Instrument:Set Lamp=Off");
  user.SetText("KeyF5", "Slit:instrument:Set ExSlit=5;Set Note=a:b");
  user.SetText("KeyF7", "");
  DlgFctKeys dialog(false);
  dialog.Setup(app, user);
  EXPECT_EQ(Row(dialog, 1), "F2|True|Lamp On|Instrument|Set Lamp=On");
  EXPECT_EQ(Row(dialog, 4), "F5|False|Slit|instrument|Set ExSlit=5;Set Note=a:b");
  // Unassigned, also a key stored empty.
  EXPECT_EQ(Row(dialog, 2), "F3|False|-||");
  EXPECT_EQ(Row(dialog, 6), "F7|False|-||");
  EXPECT_EQ(Row(dialog, 11), "F12|False|-||");
  EXPECT_EQ(dialog.Keys()->NrRows(), 11);
  EXPECT_EQ(dialog.windowTitle(), "Function Keys");
}

// The all-users column decides which configuration stores a key; Update removes it from the other
// one.
TEST_F(WindowOptionsTest, KeyDialogStoresEachKeyInOneConfigurationAndAnUnassignedKeyInNone) {
  StartProgram();
  CConfig app;
  CConfig user;
  app.SetText("KeyF2", "A:Instrument:Set A=1");
  user.SetText("KeyF2", "A old:Instrument:Set A=0");
  user.SetText("KeyF3", "B:Instrument:Set B=1");
  app.SetText("KeyF4", "C:Method:Baseline");
  user.SetText("KeyF4", "C old:Method:Baseline");
  DlgFctKeys dialog(false);
  dialog.Setup(app, user);
  KVSpread& keys = *dialog.Keys();
  // Row 1 is F2, so this moves F2 from the application to the user configuration, with the
  // application's text.
  keys.SetCell(DlgFctKeys::ColAllUsers, 1, Variant(false));  // F2 becomes the user's
  keys.SetCell(DlgFctKeys::ColAllUsers, 2, Variant(true));   // F3 everybody's
  keys.SetCell(DlgFctKeys::ColCaption, 3, Variant("-"));     // F4 unassigned
  // With a cleared caption but a type and commands, F6 is still stored, as ":Instrument:Set
  // Lamp=On" with nothing before the first colon.
  keys.SetCell(DlgFctKeys::ColCaption, 5, Variant(""));      // F6 a cleared caption
  keys.SetCell(DlgFctKeys::ColType, 5, Variant("Instrument"));
  keys.SetCell(DlgFctKeys::ColCommands, 5, Variant("Set Lamp=On"));
  // Only a caption of "-" (F4 here) leaves a key out of both configurations.
  dialog.Update(app, user);
  EXPECT_EQ(user.GetText("KeyF2"), "A:Instrument:Set A=1");
  EXPECT_FALSE(Holds(app, "KeyF2"));
  EXPECT_EQ(app.GetText("KeyF3"), "B:Instrument:Set B=1");
  EXPECT_FALSE(Holds(user, "KeyF3"));
  EXPECT_FALSE(Holds(app, "KeyF4"));
  EXPECT_FALSE(Holds(user, "KeyF4"));
  EXPECT_EQ(user.GetText("KeyF6"), ":Instrument:Set Lamp=On");
  for (const char* unassigned : {"KeyF5", "KeyF7", "KeyF12"}) {
    EXPECT_FALSE(Holds(app, unassigned)) << unassigned;
    EXPECT_FALSE(Holds(user, unassigned)) << unassigned;
  }
}

// The constructor flag picks the default set: true gives Baseline on F2 and White Light on F3, and
// everything from F4 is unassigned, so the user's F9 is dropped from the rows too.
TEST_F(WindowOptionsTest, ResetGivesTheDefaultsOfTheInstrumentTypeAndEscPressesIt) {
  StartProgram();
  CConfig app;
  CConfig user;
  user.SetText("KeyF9", "Old:Instrument:Set X=1");
  DlgFctKeys la(true);
  la.Setup(app, user);
  la.OnReset();
  EXPECT_EQ(Row(la, 1), "F2|True|Baseline|Method|Baseline");
  EXPECT_EQ(Row(la, 2), "F3|True|White Light|Instrument|Set WL=0");
  EXPECT_EQ(Row(la, 3), "F4|False|-||");
  EXPECT_EQ(Row(la, 8), "F9|False|-||");

  DlgFctKeys other(false);
  other.Setup(app, user);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Escape sent as a key event fills the rows with the non-LA defaults (Lamp On, Lamp Off, White
  // Light) and leaves the dialog not accepted.
  QApplication::sendEvent(&other, &esc);
  EXPECT_FALSE(other.Ok());
  EXPECT_EQ(Row(other, 1), "F2|True|Lamp On|Instrument|Set Lamp=On");
  EXPECT_EQ(Row(other, 2), "F3|True|Lamp Off|Instrument|Set Lamp=Off");
  EXPECT_EQ(Row(other, 3), "F4|True|White Light|Instrument|Set ExWL=0;Set Lamp=On");
  EXPECT_EQ(Row(other, 8), "F9|False|-||");
  // Reset stores nothing.
  EXPECT_EQ(user.GetText("KeyF9"), "Old:Instrument:Set X=1");
}

// The connect script makes the instrument report type "TESTLA", and the window then counts as an
// LA type, so Reset in the dialog opened from the menu gives the LA defaults.
TEST_F(WindowOptionsTest, TheResetDefaultsFollowTheTypeOfTheInstrumentLoaded) {
  // The instrument turns out to be an "LA" type when connected.
  CTestModule::SetScript("Manual", "ConnectInstrument", [](CTestModule& pModule, Args&) {
    pModule.InstInfo()->SetInstType("TESTLA");
    return Variant(int32_t(0));
  });
  frmMain& window = StartWindow();
  ASSERT_TRUE(window.InstTypeIsLA());
  QString first;
  Answer<DlgFctKeys>([&first](DlgFctKeys& pDialog) {
    pDialog.OnReset();
    first = Row(pDialog, 1);
    pDialog.OnOK();
  });
  // Options entry 0 opens the function-key dialog. F2's default has the all-users flag on, so OK
  // stores it in the application configuration.
  window.MenuEntry("mnuOptions", 0)->trigger();
  EXPECT_EQ(first, "F2|True|Baseline|Method|Baseline");
  EXPECT_EQ(StoredAppConfig()->GetText("KeyF2"), "Baseline:Method:Baseline");
}

// Each pass first gives row 3 a plain caption, so only the column under test holds a colon. OK
// must then show a message naming ":" (answered with OK, queued before OnOK), leave the dialog
// rejected and not Ok, and select row 3.
TEST_F(WindowOptionsTest, ACaptionOrTypeWithAColonIsRefusedAndTheDialogStaysOpen) {
  StartProgram();
  CConfig app;
  CConfig user;
  DlgFctKeys dialog(false);
  dialog.Setup(app, user);
  for (const auto& [col, text] : {std::pair{int(DlgFctKeys::ColCaption), "Lamp:On"},
                                  std::pair{int(DlgFctKeys::ColType), "Instrument:"}}) {
    SCOPED_TRACE(text);
    dialog.Keys()->SetCell(DlgFctKeys::ColCaption, 3, Variant("Lamp"));
    dialog.Keys()->SetCell(col, 3, Variant(text));
    mPrompt.AnswerMessageBox(MsgAnswer::OK);
    dialog.OnOK();
    EXPECT_FALSE(dialog.Ok());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Keys()->SelectedRows(), QList<int>{3});
    EXPECT_TRUE(mPrompt.MessageTexts().last().contains("\":\""));
  }
  // After the loop the caption is "Lamp" and the type still "Instrument:"; a type without the
  // colon lets OK through.
  dialog.Keys()->SetCell(DlgFctKeys::ColType, 3, Variant("Instrument"));
  dialog.OnOK();
  EXPECT_TRUE(dialog.Ok());
}

TEST_F(WindowOptionsTest, ShortcutKeysStoresBothConfigurationsOnOkAndNothingOnCancel) {
  frmMain& window = StartWindow();
  const auto before = Snapshot();
  // No answer is set, so the dialog is rejected; nothing that Snapshot covers may change.
  window.MenuEntry("mnuOptions", 0)->trigger();
  EXPECT_EQ(mDialogs, 1);
  EXPECT_EQ(mCaption, "Function Keys");
  EXPECT_EQ(Changed(before, Snapshot()), QStringList{});

  Answer<DlgFctKeys>([](DlgFctKeys& pDialog) {
    pDialog.Keys()->SetCell(DlgFctKeys::ColCaption, 2, Variant("Mine"));
    pDialog.Keys()->SetCell(DlgFctKeys::ColType, 2, Variant("Instrument"));
    pDialog.Keys()->SetCell(DlgFctKeys::ColCommands, 2, Variant("Set Lamp=On"));
    // F5 gets only a caption and the all-users flag; the empty type and commands keep their
    // separators, so it is stored as "All::".
    pDialog.Keys()->SetCell(DlgFctKeys::ColCaption, 4, Variant("All"));
    pDialog.Keys()->SetCell(DlgFctKeys::ColAllUsers, 4, Variant(true));
    pDialog.OnOK();
  });
  window.MenuEntry("mnuOptions", 0)->trigger();
  EXPECT_EQ(StoredUserConfig()->GetText("KeyF3"), "Mine:Instrument:Set Lamp=On");
  EXPECT_EQ(StoredAppConfig()->GetText("KeyF5"), "All::");
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
}

// ---------------------------------------------------------------------------
// Running the keys
// ---------------------------------------------------------------------------

TEST_F(WindowOptionsTest, AnInstrumentKeySendsEachCommandToTheManualModuleInOrder) {
  // The application's F4 wins over the user's. The type matches whatever its case ("INSTRUMENT"),
  // and the commands are split at ';' and sent one by one, in order, as InstCmd to the Manual
  // module.
  frmMain& window = StartWindow();
  UserConfig().SetText("KeyF4", "Mine:Instrument:Set Lamp=Off");
  AppConfig().SetText("KeyF4", "White Light:INSTRUMENT:Set ExWL=0;Set Lamp=On");
  CTestModule::TakeJournal();
  PressKey(Qt::Key_F4);
  EXPECT_EQ(Calls("Manual.HandleMenuCommand"),
            (QStringList{"Manual.HandleMenuCommand(InstCmd,Set ExWL=0)", "Manual.HandleMenuCommand(InstCmd,Set Lamp=On)"}));
  EXPECT_EQ(window.StatusPanel(2)->text(), "Function Key (4) White Light");
  EXPECT_EQ(window.AppState(), frmMain::StateReady);
}

// In each case the status is first set to "before" and the journal emptied; the key must call no
// module and show no message. When ready, the status still names the key and its caption (an
// unassigned key leaves nothing after the space); while running or after an error the key is
// ignored and the status stays "before".
TEST_F(WindowOptionsTest, KeysThatDoNothing) {
  frmMain& window = StartWindow();
  AppConfig().SetText("KeyF2", "Lamp On:Instrument:Set Lamp=On");
  AppConfig().SetText("KeyF3", "Other:Method:Calibrate");
  AppConfig().SetText("KeyF6", "Odd:Macro:Set Lamp=On");
  struct SCase {
    const char* Meaning;
    int Key;
    int32_t Mode;
    const char* Status;
  };
  const SCase cases[] = {
      {"unassigned key", 5, frmMain::StateReady, "Function Key (5) "},
      {"method key that is no baseline", 3, frmMain::StateReady, "Function Key (3) Other"},
      {"a type no key has", 6, frmMain::StateReady, "Function Key (6) Odd"},
      {"while a run goes on", 2, frmMain::StateRunning, "before"},
      {"after an error", 2, frmMain::StateError, "before"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Meaning);
    window.SetAppState(c.Mode);
    CAppServices::ShowStatus("before");
    CTestModule::TakeJournal();
    window.ExecuteFunctionKey(c.Key);
    EXPECT_EQ(CTestModule::TakeJournal(), QStringList{});
    EXPECT_EQ(window.StatusPanel(2)->text(), c.Status);
    EXPECT_EQ(mPrompt.MessageTexts(), QStringList{});
  }
  window.SetAppState(frmMain::StateReady);
}

// With the manual module unloaded, an instrument key puts the text of ObjectVariableNotSet into
// the status bar instead of sending commands.
TEST_F(WindowOptionsTest, AnInstrumentKeyWithoutManualModuleShowsTheError) {
  frmMain& window = StartWindow();
  AppConfig().SetText("KeyF2", "Lamp On:Instrument:Set Lamp=On");
  window.UnloadManualModule();
  window.ExecuteFunctionKey(2);
  EXPECT_EQ(window.StatusPanel(2)->text(), CErrorService::ErrorText(PlatformError::ObjectVariableNotSet));
}

TEST_F(WindowOptionsTest, BaselineMeasuresTheCorrectionIntoANewResultInTheRunningMode) {
  frmMain& window = StartWindow();
  AppConfig().SetText("KeyF2", "Baseline:Method:Baseline");
  int32_t modeDuring = -1;
  // The script runs inside the measurement. It checks the mode and fires the key and Start again;
  // the single MeasureCorrection in the expected calls shows that neither of them started a second
  // measurement. pArgs[1] is the acquisition data, given one correction as the measured result.
  CTestModule::SetScript("AcqA", "MeasureCorrection", [&](CTestModule&, Args& pArgs) {
    // As the acquisition modules' set-up says.
    CAppServices::ShowStatus("Setting up instrument...");
    modeDuring = mWindow->AppState();
    // Neither a second key nor Start begins another measurement meanwhile.
    mWindow->ExecuteFunctionKey(2);
    mWindow->OnMainToolbar("Start", "");
    pArgs[1].ToObjectAs<CAcqData>()->SetCorrectionCount(1);
    return Variant(int32_t(0));
  });
  CTestModule::TakeJournal();
  PressKey(Qt::Key_F2);
  QStringList calls = CTestModule::TakeJournal();
  // DisplayPage calls are dropped from the comparison; only the order of the measurement calls is
  // checked.
  calls.removeIf([](const QString& pCall) { return pCall.contains(".DisplayPage"); });
  // What the sampler brought for the correction is given back, and the
  // sampler parks as after a run.
  EXPECT_EQ(calls, (QStringList{"AcqA.UpdateMethod", "Sampler.InitalizeSampler", "AcqA.InitMeasurement",
                                "Sampler.PerformCorrectionPrep", "AcqA.MeasureCorrection", "Sampler.ReleaseSample",
                                "AcqA.ExitMeasurement", "Sampler.ParkSampler"}));
  EXPECT_EQ(modeDuring, frmMain::StateRunning);
  EXPECT_EQ(window.AppState(), frmMain::StateReady);
  // The correction goes into a new result, which becomes selected as item 1 and holds the
  // correction count set by the script.
  ASSERT_EQ(window.ExpData()->Selected(), 1);
  EXPECT_EQ(window.SelectedResult()->AcqData(1)->CorrectionCount(), 1);
  EXPECT_EQ(EventTexts().last(), "Measured Baseline");
  // The bar ends with what the key did, not with the module's set-up text.
  EXPECT_EQ(window.StatusPanel(2)->text(), "Measured Baseline");
}

TEST_F(WindowOptionsTest, AFailingBaselineEndsTheMeasurementAndLeavesNoEmptyResult) {
  frmMain& window = StartWindow();
  // Two method commands, the first in lower case: matching ignores case, and the second must not
  // run once the first fails.
  AppConfig().SetText("KeyF2", "Baseline:Method:baseline;Baseline");
  CTestModule::SetFailure("Sampler", "PerformCorrectionPrep", PlatformError::MemberNotFound);
  const int32_t before = window.ExpData()->Grid()->NrRows();
  CTestModule::TakeJournal();
  window.ExecuteFunctionKey(2);
  QStringList calls = CTestModule::TakeJournal();
  calls.removeIf([](const QString& pCall) { return pCall.contains(".DisplayPage"); });
  // The second command is not run after the first failed; the sampler
  // gives back whatever it took and parks all the same. The new result
  // never joined the list: the modules let it go, and the Samples tab
  // shows the typed list for editing again, as after a run's unused result.
  EXPECT_EQ(calls, (QStringList{"AcqA.UpdateMethod", "Sampler.InitalizeSampler", "AcqA.InitMeasurement",
                                "Sampler.PerformCorrectionPrep", "Sampler.ReleaseSample", "AcqA.ExitMeasurement",
                                "Sampler.ParkSampler", "Sampler.LeaveResultView", "AcqA.ClearAcqData"}));
  EXPECT_EQ(window.StatusPanel(2)->text(), CErrorService::ErrorText(PlatformError::MemberNotFound));
  // The grid keeps its row count: the failed baseline's result was never added.
  EXPECT_EQ(window.ExpData()->Grid()->NrRows(), before);
  EXPECT_EQ(window.AppState(), frmMain::StateReady);

  // Esc during the correction leaves the sampler where it is.
  CTestModule::SetScript("Sampler", "PerformCorrectionPrep", nullptr);
  // Setting the abort flag and returning the abort number acts like Esc. ExecuteMethodCommand
  // passes that number back, the sampler neither releases nor parks, and TearDown clears the flag.
  CTestModule::SetScript("AcqA", "MeasureCorrection", [](CTestModule&, Args&) {
    CAppServices::SetAbortRequested(true);
    return Variant(CAppServices::AbortErrorNumber());
  });
  CTestModule::TakeJournal();
  EXPECT_EQ(window.ExecuteMethodCommand("Baseline"), CAppServices::AbortErrorNumber());
  calls = CTestModule::TakeJournal();
  EXPECT_FALSE(calls.contains("Sampler.ReleaseSample")) << calls.join(", ").toStdString();
  EXPECT_FALSE(calls.contains("Sampler.ParkSampler")) << calls.join(", ").toStdString();
  EXPECT_TRUE(calls.contains("Sampler.LeaveResultView")) << calls.join(", ").toStdString();
  EXPECT_FALSE(calls.contains("Sampler.RemoveSamples")) << calls.join(", ").toStdString();
}

// A selected result "Kept" exists when InitMeasurement fails. The command matches in upper case,
// the measurement is still ended with ExitMeasurement(CMethAcquis), the selection stays "Kept" and
// the Samples tab does not leave its result view.
TEST_F(WindowOptionsTest, AFailingBaselineKeepsTheSelectedResult) {
  frmMain& window = StartWindow();
  const auto result = Result("Kept", window.WorkingProcess());
  window.ExpData()->SetSelected(window.ExpData()->AddResult(result));
  CTestModule::SetFailure("AcqA", "InitMeasurement", PlatformError::ObjectVariableNotSet);
  EXPECT_EQ(window.ExecuteMethodCommand("BASELINE"), PlatformError::ObjectVariableNotSet);
  EXPECT_EQ(window.SelectedResult(), result);
  EXPECT_EQ(Calls("AcqA.ExitMeasurement"), QStringList{"AcqA.ExitMeasurement(CMethAcquis)"});
  // The Samples tab goes on showing the selected result.
  EXPECT_EQ(Calls("Sampler.LeaveResultView"), QStringList{});
}

// ---------------------------------------------------------------------------
// Data and display options
// ---------------------------------------------------------------------------

TEST_F(WindowOptionsTest, DataOptionsShowTheMaskLettersAsStoredAndWriteThemInOrder) {
  // The mask letters are matched by case: lower-case "tsba" turns no entry on. Update writes the
  // letters in the fixed order A, B, S, T, so "TSB" is stored as "BST". The date entry is always
  // on and disabled and adds no letter. AutoSaveBinary is stored as a bool Variant and
  // AutoSaveAscii as text, and both must read back right.
  StartProgram();
  struct SCase {
    const char* Mask;
    bool Batch, Sample, Type, Analyst;
    const char* Stored;
  };
  const SCase cases[] = {
      {"TSB", true, true, true, false, "BST"},
      {"tsba", false, false, false, false, ""},
      {"ABST", true, true, true, true, "ABST"},
      {"", false, false, false, false, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Mask);
    CConfig config;
    config.SetText("ResultNameMask", c.Mask);
    config.Values()->SetValueOf("AutoSaveBinary", Variant(false));
    config.SetText("AutoSaveAscii", "True");
    DlgDataOpt dialog;
    dialog.Setup(config);
    EXPECT_EQ(EntryOn(dialog.Entry("KVEBatchID")), c.Batch);
    EXPECT_EQ(EntryOn(dialog.Entry("KVESampleID")), c.Sample);
    EXPECT_EQ(EntryOn(dialog.Entry("KVEAcqType")), c.Type);
    EXPECT_EQ(EntryOn(dialog.Entry("KVEAnalyst")), c.Analyst);
    EXPECT_TRUE(EntryOn(dialog.Entry("KVEDate")));
    EXPECT_FALSE(dialog.Entry("KVEDate")->isEnabled());
    EXPECT_FALSE(EntryOn(dialog.Entry("KVESaveBinary")));
    EXPECT_TRUE(EntryOn(dialog.Entry("KVESaveAscii")));
    dialog.Update(config);
    EXPECT_EQ(config.GetText("ResultNameMask"), c.Stored);
    EXPECT_FALSE(config.Values()->ValueOf("AutoSaveBinary").ToBool());
    EXPECT_TRUE(config.Values()->ValueOf("AutoSaveAscii").ToBool());
  }
}

TEST_F(WindowOptionsTest, DataOptionsAreSavedAndRecordedOnOkOnly) {
  frmMain& window = StartWindow();
  const auto before = Snapshot();
  const QStringList events = EventTexts();
  // Options entry 2 opens the data options; the unanswered dialog is rejected, so nothing is
  // stored and no event is logged.
  window.MenuEntry("mnuOptions", 2)->trigger();
  EXPECT_EQ(mCaption, "Data Options");
  EXPECT_EQ(Changed(before, Snapshot()), QStringList{});
  EXPECT_EQ(EventTexts(), events);

  Answer<DlgDataOpt>([](DlgDataOpt& pDialog) {
    pDialog.Entry("KVEBatchID")->SetValue(Variant(true));
    pDialog.Entry("KVESaveAscii")->SetValue(Variant(true));
    pDialog.OnOK();
  });
  window.MenuEntry("mnuOptions", 2)->trigger();
  const auto stored = StoredAppConfig();
  // Only the batch entry was turned on, so the stored mask is "B"; AutoSaveBinary is stored as
  // true although the answer did not touch it.
  EXPECT_EQ(stored->GetText("ResultNameMask"), "B");
  EXPECT_TRUE(CConvert::ParseBool(stored->GetText("AutoSaveAscii")));
  EXPECT_TRUE(CConvert::ParseBool(stored->GetText("AutoSaveBinary")));
  EXPECT_EQ(EventTexts().last(), "Saved data options");
}

// The overlay entry shows AutoClearResults inverted: it starts off under the defaults, and turning
// it on stores AutoClearResults as False. Hiding the list moves the divider at once, from a ratio
// of 0.8 to 1.0, which puts it at the central widget's full width in twips.
TEST_F(WindowOptionsTest, DisplayOptionsShowAutoClearInvertedAndMoveTheDividerAtOnce) {
  frmMain& window = StartWindow();
  ASSERT_EQ(window.SplitRatio(), 0.8);
  bool overlayShown = true;
  bool listShown = false;
  Answer<DlgDisplayOpt>([&](DlgDisplayOpt& pDialog) {
    overlayShown = EntryOn(pDialog.Entry("KVEOverlayResuts"));
    listShown = EntryOn(pDialog.Entry("KVEShowExpData"));
    pDialog.Entry("KVEOverlayResuts")->SetValue(Variant(true));
    pDialog.Entry("KVEShowExpData")->SetValue(Variant(false));
    pDialog.OnOK();
  });
  CTestModule::TakeJournal();
  window.MenuEntry("mnuOptions", 3)->trigger();
  EXPECT_EQ(mCaption, "Data Display Options");
  EXPECT_FALSE(overlayShown);
  EXPECT_TRUE(listShown);
  EXPECT_EQ(window.SplitRatio(), 1.0);
  EXPECT_EQ(window.SplitLeft(), CTwips::FromPixelsX(window.centralWidget()->width()));
  const auto stored = StoredUserConfig();
  EXPECT_FALSE(CConvert::ParseBool(stored->GetText("AutoClearResults")));
  EXPECT_FALSE(CConvert::ParseBool(stored->GetText("DisplayExpData")));
  // The acquisition module is set up again with a copy of the options.
  EXPECT_EQ(Calls("AcqA.SetupModule"), QStringList{"AcqA.SetupModule(CConfig,CRights)"});
  EXPECT_EQ(EventTexts().last(), "Saved display options");
}

TEST_F(WindowOptionsTest, DisplayOptionsWithoutAcquisitionModuleAreSavedWithoutAnError) {
  frmMain& window = StartWindow();
  window.UnloadAcqModule();
  UserConfig().SetText("DisplayExpData", "False");
  // The unanswered dialog is rejected, and the stored "False" is not applied by it, so the ratio
  // stays 0.8.
  window.MenuEntry("mnuOptions", 3)->trigger();  // Cancel
  EXPECT_EQ(window.SplitRatio(), 0.8);
  Answer<DlgDisplayOpt>([](DlgDisplayOpt& pDialog) {
    pDialog.Entry("KVEShowExpData")->SetValue(Variant(true));
    pDialog.OnOK();
  });
  // Turning the list on with no acquisition module still stores the choice and the event, leaves
  // the status empty and keeps the ratio at 0.8.
  window.MenuEntry("mnuOptions", 3)->trigger();
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
  EXPECT_EQ(window.SplitRatio(), 0.8);
  EXPECT_TRUE(CConvert::ParseBool(StoredUserConfig()->GetText("DisplayExpData")));
  EXPECT_EQ(EventTexts().last(), "Saved display options");
}

// Configurations that could not be read at start are never saved over:
// what the user chooses in the options holds for the session all the same,
// and the status bar says so, naming the file; the event log keeps it.
TEST_F(WindowOptionsTest, OptionsOfConfigurationsThatCouldNotBeReadHoldForTheSessionAndSaySo) {
  const QString appPath = Path("System/Config/App_KVAcquisition.cfg");
  const QString userPath = Path("System/Config/User_" + mWindowsUser + ".cfg");
  WriteAll(appPath, "damaged application configuration");
  WriteAll(userPath, "damaged user configuration");
  // Reading the damaged files at start brings up a message box, answered with OK in advance.
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  frmMain& window = StartWindow();
  const QString appKept =
      "Kept for this session only: the application configuration could not be read at start (" + appPath + ")";
  const QString userKept =
      "Kept for this session only: the user configuration could not be read at start (" + userPath + ")";
  CTestModule::TakeJournal();
  struct SCase {
    const char* Meaning;
    int Entry;
    std::function<void(QDialog&)> Choose;
    QString Said;
    const char* Event;
    std::function<bool()> Holds;
  };
  // Each case opens an options entry, answers it, and checks that the choice holds in the session,
  // the status text, and the event (the event prefix, ": ", then the status text). The function
  // keys report the application file because the reset F2 is an all-users key.
  const SCase cases[] = {
      {"function keys", 0,
       [](QDialog& pDialog) {
         auto& keys = dynamic_cast<DlgFctKeys&>(pDialog);
         keys.OnReset();
         keys.OnOK();
       },
       appKept, "Error saving user configuration",
       [&] { return window.FunctionKeyValue(2) == "Lamp On:Instrument:Set Lamp=On"; }},
      {"data options", 2,
       [](QDialog& pDialog) {
         auto& options = dynamic_cast<DlgDataOpt&>(pDialog);
         options.Entry("KVEBatchID")->SetValue(Variant(true));
         options.OnOK();
       },
       appKept, "Error saving data options", [] { return AppConfig().GetText("ResultNameMask") == "B"; }},
      {"display options", 3,
       [](QDialog& pDialog) {
         auto& options = dynamic_cast<DlgDisplayOpt&>(pDialog);
         options.Entry("KVEShowExpData")->SetValue(Variant(false));
         options.OnOK();
       },
       userKept, "Error saving display options",
       [&] {
         // The journal was drained before the loop and the earlier cases drain it through nothing,
         // so this counts every SetupModule call since; exactly one means only the display options
         // set the module up.
         return window.SplitRatio() == 1.0 &&
                Calls("AcqA.SetupModule") == QStringList{"AcqA.SetupModule(CConfig,CRights)"};
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Meaning);
    mAnswer = c.Choose;
    window.MenuEntry("mnuOptions", c.Entry)->trigger();
    EXPECT_TRUE(c.Holds());
    EXPECT_EQ(window.StatusPanel(2)->text(), c.Said);
    EXPECT_EQ(EventTexts().last(), QString::fromLatin1(c.Event) + ": " + c.Said);
  }
  // Neither damaged file may have been overwritten by any of the three saves.
  EXPECT_EQ(ReadAll(appPath), "damaged application configuration");
  EXPECT_EQ(ReadAll(userPath), "damaged user configuration");
}

// ---------------------------------------------------------------------------
// About and instrument selection
// ---------------------------------------------------------------------------

TEST_F(WindowOptionsTest, AboutShowsTheProductAndTheProgramVersion) {
  frmMain& window = StartWindow();
  // The application version is changed only for this dialog and restored right after the menu
  // returns, before any check can stop the test.
  const QString saved = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion("1.2.4");
  QString name;
  QString revision;
  Answer<DlgAbout>([&](DlgAbout& pDialog) {
    name = pDialog.AppName();
    revision = pDialog.Revision();
    pDialog.OnCancel();
  });
  window.MenuEntry("mnuHelp", 0)->trigger();
  QCoreApplication::setApplicationVersion(saved);
  EXPECT_EQ(mCaption, "About Tavrix");
  EXPECT_EQ(name, "Tavrix");
  EXPECT_EQ(revision, CAppVersion::RevisionOf("1.2.4", CAppVersion::Comments()));
  // The version shows the minor and patch parts with two digits: "1.2.4" becomes "Version
  // 1.02.04".
  EXPECT_TRUE(revision.startsWith("Version 1.02.04"));
}

TEST(DlgSelectInst, SelectAnswersTheRecordIdOfTheSelectedRow) {
  DlgSelectInst dialog;
  EXPECT_EQ(dialog.windowTitle(), "Select Instrument");
  // Each string is split at ';' into name, type and record id; only three columns are shown, so
  // extra fields are dropped, and "Short;QR4" still makes a row.
  dialog.Setup(CStringList({"Lab 1;QR5;1234;extra;fields", "Lab 2;QR6LA;77", "Short;QR4"}));
  ASSERT_EQ(dialog.Instruments()->NrRows(), 3);
  EXPECT_EQ(dialog.Instruments()->NrCols(), 3);
  EXPECT_EQ(dialog.Instruments()->Cell(3, 1).ToString(), "1234");

  // No row selected: a choice of nothing.
  dialog.Instruments()->SelectRow(0);
  dialog.OnSelect();
  EXPECT_TRUE(dialog.Ok());
  EXPECT_EQ(dialog.SelectedInst(), "");

  dialog.Instruments()->SelectRow(2);
  dialog.OnSelect();
  // The choice is the row's type and record id joined by '#'.
  EXPECT_EQ(dialog.SelectedInst(), "QR6LA#77");
  dialog.Instruments()->SelectRow(1);
  dialog.OnSelect();
  EXPECT_EQ(dialog.SelectedInst(), "QR5#1234");

  // Cancel clears the choice to "" and leaves the dialog not Ok.
  dialog.OnCancel();
  EXPECT_FALSE(dialog.Ok());
  EXPECT_EQ(dialog.SelectedInst(), "");
}

}  // namespace
