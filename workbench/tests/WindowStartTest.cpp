// The window's start-up: the command line, the method or result it begins
// with, the instrument and its modules, the user's rights, and a start-up
// that fails.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>

#include "WorkbenchTestSupport.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CUser.h"
#include "kvbase/testsupport/PaintCount.h"
#include "services/ModInst.h"
#include "workbench/controls/TBMain.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {

// Each case feeds one command line to frmMain::ParseCommandLine and checks both outputs. A single
// path, quoted or not, becomes the method when its extension is mth and the result when it is res,
// in any letter case. Anything else leaves both outputs empty.
TEST(WorkbenchCommandLine, NamesAMethodOrAResultByItsExtension) {
  struct SCase {
    const char* Meaning;
    const char* CommandLine;
    const char* Method;
    const char* Result;
  };
  // Traced examples: "R1.Res" gives Method "" and Result "R1.Res", so the extension is matched
  // without regard to case and the path is kept as written. "/data/a.mth -v" gives both empty, so
  // words after the path spoil the whole line rather than being dropped.
  const SCase cases[] = {
      {"quoted path with blanks, capital extension", "\"/data/my methods/Scan A.MTH\"", "/data/my methods/Scan A.MTH",
       ""},
      {"result", "/data/r1.res", "", "/data/r1.res"},
      {"result in mixed case", "R1.Res", "", "R1.Res"},
      {"other extension", "/data/r1.txt", "", ""},
      {"extra words after the path", "/data/a.mth -v", "", ""},
      {"nothing", "", "", ""},
  };
  for (const SCase& c : cases) {
    // Both outputs start as "stale", so a case that expects "" proves the parser clears an output
    // it does not fill.
    QString method = "stale";
    QString result = "stale";
    frmMain::ParseCommandLine(QString::fromUtf8(c.CommandLine), method, result);
    EXPECT_EQ(method, QString::fromUtf8(c.Method)) << c.Meaning;
    EXPECT_EQ(result, QString::fromUtf8(c.Result)) << c.Meaning;
  }
}

// The fixture adds nothing of its own; StartProgram, StartWindow, OpenWindow, mWindow, mDir,
// mProxy, mPrompt and the event log all come from WorkbenchTest.
class WindowStartTest : public WorkbenchTest {};

// The window paints itself as soon as it shows, before the instrument and
// its modules are loaded (a cold instrument server takes its time); the
// rest of the start-up goes on under the hourglass, which goes when the
// window is ready.
TEST_F(WindowStartTest, TheWindowPaintsBeforeTheInstrumentAndItsModulesLoad) {
  StartProgram();
  // The window is built by hand here, not through StartWindow, so the paint counter can be
  // attached before Load runs.
  mWindow = std::make_unique<frmMain>();
  ModAppFct::State().MainWindow = mWindow.get();
  const CPaintCount paints(*mWindow);
  // The start values -1 and false make both checks fail if the script below is never called.
  int paintsAtManualModule = -1;
  bool hourglassAtManualModule = false;
  // The script runs when Load reaches the manual module's LocalizeControl. It records how often
  // the window had painted by then and whether the hourglass was up.
  CTestModule::SetScript("Manual", "LocalizeControl", [&](CTestModule&, Args&) {
    paintsAtManualModule = paints.Paints();
    hourglassAtManualModule = CPaintCount::Hourglass();
    return Variant();
  });
  mWindow->Load();
  // More than zero paints at that point shows the window painted before the modules were loaded.
  // The null override cursor after Load shows the hourglass was taken down by the time the state
  // is Ready.
  EXPECT_GT(paintsAtManualModule, 0);
  EXPECT_TRUE(hourglassAtManualModule);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(mWindow->AppState(), frmMain::StateReady);
}

// With no command line, the first acquisition module, TestAcqA, is chosen and no calculation
// module is loaded. The title is "Tavrix: " plus the new method's name "New ", trailing blank
// included.
TEST_F(WindowStartTest, WithNothingToLoadTheFirstAcquisitionModuleStartsANewMethod) {
  SetRecordEvents("True");
  frmMain& window = StartWindow();
  EXPECT_EQ(window.AppState(), frmMain::StateReady);
  EXPECT_FALSE(window.StartingUp());
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Manual), "TESTManual");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::SamplePrep), "TESTSampler");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Acq), "TestAcqA");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Calc), "");
  EXPECT_EQ(window.NavBar()->SelectedTab(), "TabSetup");
  EXPECT_EQ(window.windowTitle(), "Tavrix: New ");
  // The new method is what the modules show: one acquisition entry.
  ASSERT_EQ(window.WorkingProcess()->EntryCount(), 1);
  // Entries are numbered from 1, and AcqEntry names the entry that holds the acquisition method.
  EXPECT_EQ(window.WorkingProcess()->Entry(1)->ClassName(), "CMethAcquis");
  EXPECT_EQ(window.AcqEntry(), 1);
  // Panel 2 carries error texts in the other tests, so an empty panel means nothing failed; panel
  // 1 shows the current user's display name.
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
  EXPECT_EQ(window.StatusPanel(1)->text(), ModAppFct::State().CurrentUser->DisplayName());
  // Nothing was read, so nothing is recorded as loaded.
  EXPECT_TRUE(EventTexts().contains("Created new method"));
  for (const QString& text : EventTexts()) EXPECT_FALSE(text.startsWith("Loaded method")) << qPrintable(text);
}

TEST_F(WindowStartTest, AMethodNamedOnTheCommandLineIsLoadedIntoItsModules) {
  SetRecordEvents("True");
  // The method holds an acquisition entry and a calculation sub-method. This is why CalcEntry is 2
  // and the calculation module is TestCalc.
  auto process = Method("Scan A", {AcqMethod("TestAcqB", "Scan A"), SubMethod<CMethCalc>("TestCalc", "Calc A")});
  QDir().mkpath(mDir.path() + "/my methods");
  const QString path = WriteRecordFile("my methods/Scan A", process, "MTH");
  // The quoted path contains a blank, as in the first parser case, and must survive the whole
  // start-up.
  frmMain& window = StartWindow("\"" + path + "\"");
  EXPECT_EQ(window.AppState(), frmMain::StateReady);
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Acq), "TestAcqB");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Calc), "TestCalc");
  EXPECT_EQ(window.WorkingProcess()->Name(), "Scan A");
  EXPECT_EQ(window.StoredProcess()->Identity(), "{M-Scan A}");
  EXPECT_EQ(window.CalcEntry(), 2);
  EXPECT_EQ(window.windowTitle(), "Tavrix: Scan A");
  // The acquisition and sample modules both receive the method's own record ID. The calculation
  // module gets its sub-method's ID instead.
  EXPECT_EQ(Module("AcqB").Method()->RecordID()->IDText(), "Scan A");
  EXPECT_EQ(Module("Sampler").Method()->RecordID()->IDText(), "Scan A");
  EXPECT_EQ(Module("Calc").Method()->RecordID()->IDText(), "Calc A");
  EXPECT_TRUE(EventTexts().contains("Loaded method Scan A ({M-Scan A}) <= " + path));
}

TEST_F(WindowStartTest, AResultNamedOnTheCommandLineIsSelectedAndShownEverywhere) {
  SetRecordEvents("True");
  auto result = Result("Run 7", Method("Scan A", {AcqMethod("TestAcqB", "Scan A")}));
  // The path is unquoted and the extension is lower case.
  const QString path = WriteRecordFile("run7", result, "res");
  frmMain& window = StartWindow(path);
  ASSERT_EQ(window.AppState(), frmMain::StateReady);
  ASSERT_TRUE(window.SelectedResult());
  EXPECT_EQ(window.SelectedResult()->Identity(), "{R-Run 7}");
  EXPECT_EQ(window.ExpData()->Selected(), 1);
  EXPECT_EQ(window.WorkingProcess()->Name(), "Scan A");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Acq), "TestAcqB");
  // The journal lists the module calls made so far. It shows the result's data were loaded into
  // the sample and acquisition modules, not only selected in the list.
  const QStringList calls = CTestModule::TakeJournal();
  EXPECT_TRUE(calls.contains("Sampler.LoadSampleInfo"));
  EXPECT_TRUE(calls.contains("AcqB.LoadAcqData"));
  EXPECT_TRUE(EventTexts().contains("Loaded result " + window.SelectedResult()->Name() + " ({R-Run 7}) <= " + path));
}

// In each case the command line names a file, and the LastUsedMethod setting names another. The
// window falls back to the last used method if it can, otherwise to a new method. Every failed
// read yields exactly one event, and that event's reason also fills status panel 2.
TEST_F(WindowStartTest, AFileThatCannotBeReadIsReportedAndTheWindowFallsBack) {
  SetRecordEvents("True");
  const QString lastUsed = WriteRecordFile("last", Method("Last", {AcqMethod("TestAcqB", "Last")}), "mth");
  const QString missing = mDir.path() + "/gone.mth";
  struct SCase {
    const char* Meaning;
    QString CommandLine;
    QString LastUsed;
    QString Method;  // "" for a new method
    QString Reported;
  };
  const QString damaged = mDir.path() + "/damaged.res";
  WriteAll(damaged, "not a result");
  const SCase cases[] = {
      {"missing method, last used method", missing, lastUsed, "Last", "Error loading method from " + missing},
      {"damaged result, last used method", damaged, lastUsed, "Last", "Error loading result from " + damaged},
      {"missing method, nothing used before", missing, "", "", "Error loading method from " + missing},
      {"other extension, last used method", lastUsed + ".txt", lastUsed, "Last", ""},
      {"missing last used method", "", missing, "", "Error loading method from " + missing},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Meaning);
    StartProgram();
    // As the instrument's manual control does, connecting clears the status.
    CTestModule::SetScript("Manual", "ConnectInstrument", [](CTestModule&, Args&) {
      CAppServices::ShowStatus(QString());
      return Variant(int32_t(0));
    });
    ModAppFct::SetUserSetting("LastUsedMethod", Variant(c.LastUsed));
    // The event log keeps growing across iterations, so only the events after this count belong to
    // the current case.
    const qsizetype before = EventTexts().size();
    frmMain& window = OpenWindow(c.CommandLine);
    EXPECT_EQ(window.AppState(), frmMain::StateReady);
    const QStringList events = EventTexts().mid(before);
    if (c.Method.isEmpty()) {
      EXPECT_EQ(window.ModuleId(frmMain::EModule::Acq), "TestAcqA");
      EXPECT_EQ(window.WorkingProcess()->Name(), "New ");
      // The last event is the final outcome, so a failed read that is followed by a fallback still
      // ends with the fallback's own event.
      EXPECT_EQ(events.last(), "Created new method");
    } else {
      EXPECT_EQ(window.WorkingProcess()->Name(), c.Method);
      EXPECT_EQ(events.last(), "Loaded method Last ({M-Last}) <= " + lastUsed);
    }
    const QStringList errors = events.filter("Error loading");
    if (c.Reported.isEmpty()) {
      EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('|'));
      EXPECT_EQ(window.StatusPanel(2)->text(), "");
    } else {
      ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join(" | "));
      EXPECT_TRUE(errors[0].startsWith(c.Reported + ": ")) << qPrintable(errors[0]);
      // Taking the text from Reported's length plus 2 drops the prefix and ": ". For example,
      // "Error loading method from /d/gone.mth: why" leaves "why".
      EXPECT_EQ(window.StatusPanel(2)->text(), errors[0].mid(c.Reported.size() + 2));
    }
    // The window is destroyed and the application exited, so the next iteration's StartProgram
    // begins from scratch.
    mWindow.reset();
    ModMain::ExitApplication();
  }
}

TEST_F(WindowStartTest, AnInstrumentWhoseModulesCannotBeMadeLeavesTheWindowInTheErrorMode) {
  SetRecordEvents("True");
  // No manual module of this type in the list.
  SetSystemSetting("InstID", "NONE#1");
  frmMain& window = StartWindow();
  EXPECT_EQ(window.AppState(), frmMain::StateError);
  EXPECT_FALSE(window.StartingUp());
  const QString text = MessageText(ModMain::ErrNumber("DataAcq", "InvApp")) + " (NONEManual)";
  EXPECT_EQ(window.StatusPanel(2)->text(), text);
  EXPECT_TRUE(EventTexts().contains("Error starting application: " + text)) << qPrintable(EventTexts().join(" | "));
  // The menus stay usable so the user can close the window; the tabs are
  // locked.
  EXPECT_TRUE(window.TopMenu("mnuFileTop")->menuAction()->isEnabled());
  EXPECT_TRUE(window.MenuEntry("mnuFile", 12)->isEnabled());
  EXPECT_EQ(ModInst::InstrumentRef(1)->InstType(), "NONE");
}

TEST_F(WindowStartTest, AManualModuleWhoseLibraryIsMissingIsShownAndEndsTheStart) {
  auto modules = std::make_shared<CModuleInfo>();
  // The module list is read through the proxy, given a manual module for type GONE whose library
  // does not exist, and saved back. The module is therefore found in the list but cannot be
  // created.
  ASSERT_EQ(mProxy->LoadModuleInfo(modules), 0);
  modules->AddModule("GONEManual", "Control", "WbNoSuchLibrary.UCManual", "Gone", true, "", "");
  ASSERT_EQ(mProxy->SaveModuleInfo(modules), 0);
  SetSystemSetting("InstID", "GONE#1");
  // The navigation bar tells the user why the control is not there.
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  frmMain& window = StartWindow();
  EXPECT_EQ(window.AppState(), frmMain::StateError);
  EXPECT_TRUE(mPrompt.MessageTexts().value(0).startsWith(MessageText(PlatformError::CannotCreateObject)));
  EXPECT_TRUE(window.StatusPanel(2)->text().startsWith(MessageText(PlatformError::CannotCreateObject)));
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Manual), "");
  EXPECT_EQ(window.Slot(frmMain::EModule::Manual), nullptr);
}

TEST_F(WindowStartTest, WhatAUserWithoutTheRightToCreateMethodsSees) {
  struct SCase {
    const char* Meaning;
    bool MayCreate;
    const char* DisplayExpData;
    double SplitRatio;
  };
  // The split ratio is 0.8 only when the user may create methods and DisplayExpData is True. In
  // every other case it is 1.0.
  const SCase cases[] = {
      {"may create, list shown", true, "True", 0.8},
      {"may create, list not wanted", true, "False", 1.0},
      {"may not create, list wanted", false, "True", 1.0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Meaning);
    StartProgram();
    CAppState& state = ModAppFct::State();
    // Only the third case replaces the current user, with one built as "routine" in "Routine
    // User".
    if (!c.MayCreate) state.CurrentUser = std::make_shared<CUser>(User("routine", {"Routine User"}));
    state.UserConfig->SetText("DisplayExpData", c.DisplayExpData);
    frmMain& window = OpenWindow();
    EXPECT_EQ(window.SplitRatio(), c.SplitRatio);
    EXPECT_EQ(window.TopMenu("mnuActionsTop")->menuAction()->isVisible(), c.MayCreate);
    EXPECT_EQ(window.TopMenu("mnuOptionsTop")->menuAction()->isVisible(), c.MayCreate);
    QList<int> fileEntries;
    for (int i = 0; i <= 12; ++i)
      if (window.MenuEntry("mnuFile", i)->isVisible()) fileEntries << i;
    // Without the right to create methods, only File entries 1, 4, 5, 6, 7 and 12 stay visible.
    // The Start button is shown either way.
    const QList<int> expected =
        c.MayCreate ? QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} : QList<int>{1, 4, 5, 6, 7, 12};
    EXPECT_EQ(fileEntries, expected);
    EXPECT_EQ(window.MainToolbar()->IsButtonShown(::TBMain::NewMethod), c.MayCreate);
    EXPECT_TRUE(window.MainToolbar()->IsButtonShown(::TBMain::Start));
    mWindow.reset();
    ModMain::ExitApplication();
  }
}

}  // namespace
