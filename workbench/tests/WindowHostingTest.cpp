// The instrument and the modules on the window's tabs: which module a
// request loads, the set-up each kind gets, a module that cannot be set up,
// language resources, and the instrument configuration.
#include <gtest/gtest.h>

#include "WorkbenchTestSupport.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CStringList.h"
#include "kvbase/CUser.h"
#include "services/LangResource.h"
#include "services/ModInst.h"
#include "kvcontrols/C1Tab.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {

// Adds to the shared workbench fixture only a check of whether a navigation tab is visible.
class WindowHostingTest : public WorkbenchTest {
 protected:
  bool TabShown(const QString& pTab) const {
    // The tab's index is its position in this fixed list, so "TabCalc" gives 2; a name not in the
    // list gives -1, which is passed on as it is.
    const int index = QStringList{"TabSamples", "TabSetup", "TabCalc", "TabReport", "TabManual"}.indexOf(pTab);
    return mWindow->NavBar()->Strip()->TabVisible(index);
  }
};

TEST_F(WindowHostingTest, WhichRequestsLoadRemoveOrRefuseAModule) {
  frmMain& window = StartWindow();
  using K = frmMain::EModule;
  // The error number looked up by name that every refused request in the table below expects back.
  const int32_t invalid = ModMain::ErrNumber("DataAcq", "InvApp");
  // Calc and Report are loaded first so that the cases which ask for them again or remove them
  // have a module to act on.
  ASSERT_EQ(window.LoadCalcModule("TestCalc"), 0);
  ASSERT_EQ(window.LoadReportModule("TestReport"), 0);
  struct SCase {
    const char* Meaning;
    K Kind;
    const char* ID;
    int32_t Answer;
    const char* IdAfter;
    const char* Message;  // the box the loader shows, "" for none
  };
  // The cases run in order and share the window's state: "calculation None" comes after the empty
  // id has already removed Calc, so its refusal leaves the kind empty.
  const SCase cases[] = {
      {"same acquisition module in other letter case", K::Acq, "testacqa", 0, "TestAcqA", ""},
      {"empty acquisition id keeps the module", K::Acq, "", 0, "TestAcqA", ""},
      {"same calculation module", K::Calc, "TESTCALC", 0, "TestCalc", ""},
      {"presentation None removes it", K::Report, "None", 0, "", ""},
      {"empty calculation id removes it", K::Calc, "", 0, "", ""},
      {"calculation None is looked up like any id", K::Calc, "None", invalid, "", ""},
      {"an acquisition id of another type", K::Acq, "TestCalc", invalid, "", "Invalid Module(TestCalc)"},
      {"a sample preparation id of another type", K::SamplePrep, "TestAcqB", invalid, "",
       "Invalid method type (TestAcqB)"},
      {"manual None removes it", K::Manual, "none", 0, "", ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QString message = QString::fromLatin1(c.Message);
    // The OK answer is queued before the call only when a box is expected, so the loader's box
    // finds its answer.
    if (!message.isEmpty()) mPrompt.AnswerMessageBox(MsgAnswer::OK);
    // Counting the questions first lets mid(asked) pick out only the boxes this case raised.
    const qsizetype asked = mPrompt.Asked().size();
    // Emptying the journal here means the check on an unchanged module sees only the calls this
    // load made.
    CTestModule::TakeJournal();
    EXPECT_EQ(window.LoadModule(c.Kind, c.ID), c.Answer);
    EXPECT_EQ(window.ModuleId(c.Kind), c.IdAfter);
    // A slot exists exactly when an id is left: for example, "None" for Report leaves "" and no
    // slot.
    EXPECT_EQ(window.Slot(c.Kind) != nullptr, !QString(c.IdAfter).isEmpty());
    EXPECT_EQ(mPrompt.MessageTexts().mid(asked), message.isEmpty() ? QStringList() : QStringList{message});
    // A request for what is there already changes nothing at all.
    const bool unchanged = c.Answer == 0 && !QString(c.IdAfter).isEmpty();
    if (unchanged) {
      EXPECT_TRUE(CTestModule::TakeJournal().isEmpty());
    }
  }
  EXPECT_FALSE(TabShown("TabCalc"));
  EXPECT_FALSE(TabShown("TabReport"));
}

TEST_F(WindowHostingTest, EachKindIsSetUpInItsOrder) {
  frmMain& window = StartWindow();
  // The instrument's two modules at the start, the manual one connected
  // in between.
  const QStringList startup = CTestModule::TakeJournal();
  const QStringList expectedStart = {
      "Manual.SetupModule", "Manual.SetConfigDir", "Manual.LocalizeControl", "Manual.DisplayPage",
      "Manual.SetInstrument", "Manual.ConnectInstrument", "Manual.UpdateConfigDisplay", "Sampler.SetupModule",
      "Sampler.SetConfigDir", "Sampler.SetExchangeDir", "Sampler.SetInstrument", "Sampler.LocalizeControl",
      "Sampler.UpdateConfigDisplay"};
  // Only the first entries are compared, because the start may log further calls after the
  // instrument's modules are set up.
  EXPECT_EQ(startup.mid(0, expectedStart.size()), expectedStart);
  EXPECT_EQ(Module("Sampler").Kept("SetConfigDir").ToString(), Path("System/Config"));
  EXPECT_EQ(Module("Sampler").InstInfo(), ModInst::InstrumentRef(1));

  // Unloading and then emptying the journal leaves only the three loads below in the next check.
  window.UnloadAcqModule();
  CTestModule::TakeJournal();
  ASSERT_EQ(window.LoadAcqModule("TestAcqB"), 0);
  ASSERT_EQ(window.LoadCalcModule("TestCalc"), 0);
  ASSERT_EQ(window.LoadReportModule("TestReport"), 0);
  // With arguments shown, the journal gives each kind's set-up: AcqB gets the instrument, Calc
  // only set-up and localising, Report the temp folder, the result folder and the user.
  EXPECT_EQ(CTestModule::TakeJournal(true),
            (QStringList{"AcqB.SetupModule(CConfig,CRights)", "AcqB.SetInstrument(1,CInstInfo)", "AcqB.LocalizeControl()",
                         "AcqB.UpdateConfigDisplay()", "Calc.SetupModule(CConfig,CRights)", "Calc.LocalizeControl()",
                         "Report.SetupModule(CConfig,CRights)", "Report.SetTempDir(" + Path("System/Temp") + ")",
                         "Report.SetResultDir(" + ModAppFct::ResultDirectory() + ")", "Report.LocalizeControl()",
                         "Report.SetUser(CUser:" + ModAppFct::State().CurrentUser->LoginName() + ")"}));
  EXPECT_TRUE(TabShown("TabCalc"));
  EXPECT_TRUE(TabShown("TabReport"));
  // Removal: Terminate, then ReleaseExtender; the tab goes with the module.
  window.UnloadCalcModule();
  EXPECT_EQ(CTestModule::TakeJournal(), (QStringList{"Calc.Terminate", "Calc.ReleaseExtender"}));
  EXPECT_FALSE(TabShown("TabCalc"));
}

TEST_F(WindowHostingTest, AModuleThatFailsItsSetUpIsRemovedAndCanBeAskedForAgain) {
  frmMain& window = StartWindow();
  // Calc's LocalizeControl is made to fail, so the load stops after it and the module is undone
  // with Terminate and ReleaseExtender.
  CTestModule::SetFailure("Calc", "LocalizeControl", PlatformError::InvalidCall);
  CTestModule::TakeJournal();
  EXPECT_EQ(window.LoadCalcModule("TestCalc"), PlatformError::InvalidCall);
  EXPECT_EQ(CTestModule::TakeJournal(), (QStringList{"Calc.SetupModule", "Calc.LocalizeControl", "Calc.Terminate",
                                                      "Calc.ReleaseExtender"}));
  // After the failure no id, slot, navigation-bar module or tab is left behind for the kind.
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Calc), "");
  EXPECT_EQ(window.Slot(frmMain::EModule::Calc), nullptr);
  EXPECT_EQ(window.NavBar()->GetModule("TabCalc"), nullptr);
  EXPECT_FALSE(TabShown("TabCalc"));
  // The same id again is a new attempt, not "already loaded".
  CTestModule::ResetScripts();
  EXPECT_EQ(window.LoadCalcModule("TestCalc"), 0);
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Calc), "TestCalc");
  EXPECT_TRUE(Module("Calc").Kept("SetupModule").IsObject());

  // A library that does not exist: the navigation bar says why, the
  // acquisition loader names the module, and the kind has no module.
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  // Two OK answers are queued above because a missing library raises two boxes; the last one is
  // the loader's.
  EXPECT_EQ(window.LoadAcqModule("Missing"), PlatformError::CannotCreateObject);
  EXPECT_EQ(mPrompt.MessageTexts().last(), "Invalid Module(Missing)");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Acq), "");
}

TEST_F(WindowHostingTest, AModuleCannotReplaceTheUsersConfiguration) {
  StartProgram();
  const auto config = ModAppFct::State().UserConfig;
  const auto user = ModAppFct::State().CurrentUser;
  // The script both edits the configuration it receives and replaces the argument with a new one;
  // the test expects neither change to reach the program's state.
  CTestModule::SetScript("AcqA", "SetupModule", [](CTestModule&, Args& pArgs) {
    pArgs[0].ToObjectAs<CConfig>()->SetText("AutoClearResults", "Changed");
    pArgs[0] = Variant(Variant::ObjectRef(std::make_shared<CConfig>()));
    return Variant(int32_t(0));
  });
  frmMain& window = OpenWindow();
  ASSERT_EQ(window.ModuleId(frmMain::EModule::Acq), "TestAcqA");
  EXPECT_EQ(ModAppFct::State().UserConfig, config);
  EXPECT_EQ(config->GetText("AutoClearResults"), "True");
  EXPECT_EQ(ModAppFct::State().CurrentUser, user);
}

TEST_F(WindowHostingTest, TheManualModuleGoesByTheTypeBeforeTheConnectionAndSamplePrepByTheTypeAfter) {
  // The instrument turns out to be an "LA" type when connected.
  CTestModule::SetScript("Manual", "ConnectInstrument", [](CTestModule& pModule, Args&) {
    // The type changes during the connection, so modules chosen before and after it see different
    // types.
    pModule.InstInfo()->SetInstType("TESTLA");
    return Variant(int32_t(0));
  });
  frmMain& window = StartWindow();
  // The manual module's id is built from the type before the connection ("TEST"), the sample
  // preparation id from the type after it ("TESTLA").
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Manual), "TESTManual");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::SamplePrep), "TESTLASampler");
  EXPECT_TRUE(window.InstTypeIsLA());
  CTestModule::ResetScripts();
  // The window is dropped and the program ended before the second start, so nothing from the LA
  // start carries over.
  mWindow.reset();
  ModMain::ExitApplication();
  frmMain& plain = StartWindow();
  EXPECT_FALSE(plain.InstTypeIsLA());
}

TEST_F(WindowHostingTest, AModulesLanguageResourceIsAddedOnce) {
  CGuiResource table;
  // The file holds one text, "Acq", and a control section for the class UCAcqA.
  table.AddSection("UCAcqA").AddEntry("lblName").SetPropertyText("Caption", "Name");
  CLangResource::WriteFile(Path("System/Resource/TestAcq.res"), CStringList(QStringList{"Acq\tErfassung"}),
                           CStringList(), table);
  // The localizer is emptied so that its table holds only what this start reads.
  CLocalizer::Reset();
  frmMain& window = StartWindow();
  EXPECT_EQ(CLocalizer::GetText("Acq"), "Erfassung");
  const int32_t sections = CLocalizer::LangTable().Count();
  // Gone and back: the class's section is there, nothing is read again.
  QFile::remove(Path("System/Resource/TestAcq.res"));
  window.UnloadAcqModule();
  ASSERT_EQ(window.LoadAcqModule("TestAcqA"), 0);
  EXPECT_EQ(CLocalizer::LangTable().Count(), sections);
  // A module without resource, and a row that does not exist.
  EXPECT_EQ(window.LoadModuleResource(2), 0);
  EXPECT_EQ(window.LoadModuleResource(0), 0);
  // The localizer is emptied again so that later tests do not see this test's texts.
  CLocalizer::Reset();
}

TEST_F(WindowHostingTest, SavingTheInstrumentConfiguration) {
  SetRecordEvents("True");
  frmMain& window = StartWindow();
  // Offline: refused with a status text, the start instrument stays.
  ModInst::InstrumentRef(1)->SetSerialNo("~");
  Module("Manual").RaiseEvent("SaveInstConfig");
  EXPECT_EQ(window.StatusPanel(2)->text(), "Instrument offline: Configuration was not saved");
  EXPECT_EQ(ModAppFct::GetSystemSetting("InstID"), "TEST#1");
  // Online: stored, made the start instrument, recorded.
  ModInst::InstrumentRef(1)->SetSerialNo("42");
  ModInst::InstrumentRef(1)->SetName("Bench 2");
  // The event name is written in lower case here and is handled the same way.
  Module("Manual").RaiseEvent("saveinstconfig");
  EXPECT_EQ(window.StatusPanel(2)->text(), "Config has been saved successfully");
  // The start instrument's id joins type and serial number: "TEST" and "42" give "TEST#42".
  EXPECT_EQ(ModAppFct::GetSystemSetting("InstID"), "TEST#42");
  auto stored = std::make_shared<CInstInfo>();
  stored->SetInstType("TEST");
  stored->SetSerialNo("42");
  // Loading by type and serial number from the store confirms that the name was written too.
  ASSERT_EQ(mProxy->LoadInstInfo(stored), 0);
  EXPECT_EQ(stored->Name(), "Bench 2");
  EXPECT_EQ(EventTexts().last(), "Saved instrument configuration: TEST#42");
}

TEST_F(WindowHostingTest, AChangedInstrumentConfigurationRefreshesTheModules) {
  SetRecordEvents("True");
  frmMain& window = StartWindow();
  // An earlier failure of the status read is old news once the instrument
  // is back; a command's failure would stay.
  CAppServices::ShowBackgroundError("Instrument is offline");
  CTestModule::TakeJournal();
  Module("Manual").RaiseEvent("InstConfigChanged");
  // The samples and acquisition data are cleared first, then both modules show the new
  // configuration, then both reload the method.
  EXPECT_EQ(CTestModule::TakeJournal(),
            (QStringList{"Sampler.RemoveSamples", "AcqA.ClearAcqData", "AcqA.UpdateConfigDisplay",
                         "Sampler.UpdateConfigDisplay", "Sampler.LoadMethod", "AcqA.LoadMethod"}));
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
  EXPECT_EQ(EventTexts().last(), "Changed instrument configuration: TEST#1");
  // Without an acquisition module there is nothing to refresh.
  window.UnloadAcqModule();
  CTestModule::TakeJournal();
  // With no acquisition module the handler calls no module at all.
  window.OnInstConfigChanged();
  EXPECT_TRUE(CTestModule::TakeJournal().isEmpty());
}

}  // namespace
