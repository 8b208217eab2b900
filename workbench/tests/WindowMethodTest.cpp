// The method commands (new, load, save), the module selection dialog and
// the choice of another calculation or presentation module.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QTableView>

#include "WorkbenchTestSupport.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CSignatureList.h"
#include "kvbase/CUser.h"
#include "kvcontrols/C1Tab.h"
#include "kvcontrols/KVSpread.h"
#include "platform/ModalDialog.h"
#include "platform/PlatformErrors.h"
#include "workbench/DlgLoadModule.h"
#include "workbench/controls/TBReport.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {

class WindowMethodTest : public WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    SetRecordEvents("True");
    mPreviousRunner = CModalDialog::SetRunner([this](QDialog& pDialog) {
      auto& dialog = dynamic_cast<DlgLoadModule&>(pDialog);
      ++mDialogs;
      mCaption = dialog.windowTitle();
      if (mPick) mPick(dialog);
      if (mConfirm) {
        dialog.OnOK();
      } else {
        dialog.reject();
      }
    });
  }
  void TearDown() override {
    CModalDialog::SetRunner(mPreviousRunner);
    WorkbenchTest::TearDown();
  }
  // The row whose id is pID in list pList, 0 for none.
  static int RowOf(const DlgLoadModule& pDialog, int pList, const QString& pID) {
    for (int row = 1; row <= pDialog.List(pList)->NrRows(); ++row)
      if (pDialog.List(pList)->Cell(2, row).ToString() == pID) return row;
    return 0;
  }
  // The dialog picks pID in list pList and confirms.
  void Choose(int pList, const QString& pID) {
    mConfirm = true;
    mPick = [pList, pID](DlgLoadModule& pDialog) { pDialog.SelectRow(pList, RowOf(pDialog, pList, pID)); };
  }
  template <class T>
  std::shared_ptr<T> Entry(int32_t pEntry) const {
    return std::dynamic_pointer_cast<T>(mWindow->WorkingProcess()->Entry(pEntry)->Method());
  }

  CModalDialog::Runner mPreviousRunner;
  std::function<void(DlgLoadModule&)> mPick;
  bool mConfirm = true;
  int mDialogs = 0;
  QString mCaption;
};

TEST_F(WindowMethodTest, TheSelectionDialogShowsTheListsAskedForWithTheCurrentModules) {
  StartProgram();
  DlgLoadModule dialog;
  const auto& modules = *ModAppFct::State().ModuleInfo;

  // Only the calculation list: at the top, no separator, height 1335+60+470.
  dialog.Setup(modules, "~", "", "~");
  EXPECT_TRUE(dialog.List(0)->isHidden());
  EXPECT_FALSE(dialog.List(1)->isHidden());
  EXPECT_TRUE(dialog.List(2)->isHidden());
  EXPECT_EQ(dialog.List(1)->y(), 0);
  EXPECT_TRUE(dialog.Separator(0)->isHidden());
  EXPECT_TRUE(dialog.Separator(1)->isHidden());
  EXPECT_EQ(dialog.HeightTwips(), 1865);
  // No current calculation module: "None" is preselected and answers "".
  EXPECT_EQ(dialog.List(1)->Cell(2, 1).ToString(), "None");
  EXPECT_EQ(dialog.List(1)->Cell(1, 1).ToString(), "*None");
  EXPECT_EQ(dialog.List(1)->SelectedRows(), QList<int>{1});
  EXPECT_EQ(dialog.SelectedCalc(), "");
  EXPECT_EQ(dialog.List(1)->NrRows(), 3) << "None, TestCalc, KVCalc";

  // All three: the acquisition module is found by its method tag's id.
  dialog.Setup(modules, "TestAcqB:1.00", "TestCalc", "TestReport");
  EXPECT_FALSE(dialog.Separator(0)->isHidden());
  EXPECT_FALSE(dialog.Separator(1)->isHidden());
  EXPECT_EQ(dialog.HeightTwips(), 1845 + 60 + 1335 + 60 + 1335 + 60 + 470);
  EXPECT_EQ(dialog.SelectedAcquis(), "TestAcqB");
  EXPECT_EQ(dialog.SelectedCalc(), "TestCalc");
  EXPECT_EQ(dialog.SelectedReport(), "TestReport");
  EXPECT_EQ(dialog.List(0)->NrRows(), 3) << "TestAcqA, TestAcqB, Missing; no None row";

  // A module name wider than the default column is shown whole.
  CModuleInfo named;
  named.AddModule("ZOLKWLScan", "ModAcq", "ZOLKWLScan.UCWLScan", "Wavelength Scan Module", true, "", "");
  dialog.Setup(named, "", "", "");
  QTableView* view = dialog.List(0)->View();
  EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance("Wavelength Scan Module"));
  EXPECT_GT(view->columnWidth(1), 0);
}

TEST_F(WindowMethodTest, NewMethodLoadsTheChosenModulesAndBuildsTheMethodFromThem) {
  frmMain& window = StartWindow();
  Choose(1, "TestCalc");
  window.StartNewMethod();
  EXPECT_EQ(mCaption, "New Method");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Calc), "TestCalc");
  EXPECT_EQ(window.WorkingProcess()->EntryCount(), 2);
  EXPECT_EQ(window.CalcEntry(), 2);
  EXPECT_EQ(window.NavBar()->SelectedTab(), "TabSetup");
  EXPECT_EQ(EventTexts().last(), "Created new method");

  // Cancelled: nothing changes and nothing is recorded.
  const QStringList events = EventTexts();
  mConfirm = false;
  window.StartNewMethod();
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Calc), "TestCalc");
  EXPECT_EQ(EventTexts(), events);
}

TEST_F(WindowMethodTest, SavingKeepsUnchangedSubMethodsAndLoadingBringsTheMethodBack) {
  frmMain& window = StartWindow();
  const QString acqIdentity = Entry<CMethAcquis>(window.AcqEntry())->Identity();
  const int32_t acqStamps = Entry<CMethAcquis>(window.AcqEntry())->Stamps()->Count();
  const QString path = mDir.path() + "/Saved Scan.mth";
  mPrompt.AnswerSaveFile(path);
  window.SaveMethodFile();

  EXPECT_EQ(window.WorkingProcess()->Name(), "Saved Scan");
  EXPECT_EQ(window.windowTitle(), "Tavrix: Saved Scan");
  EXPECT_EQ(Entry<CMethAcquis>(window.AcqEntry())->Identity(), acqIdentity);
  EXPECT_EQ(Entry<CMethAcquis>(window.AcqEntry())->Stamps()->Count(), acqStamps);
  EXPECT_EQ(window.StoredProcess()->Stamps()->Current()->Action(), "Created");
  EXPECT_EQ(ModAppFct::GetUserSetting("LastUsedMethod", QString()), path);
  EXPECT_EQ(EventTexts().last(), "Saved method Saved Scan (" + window.StoredProcess()->Identity() + ") => " + path);

  // Another method, then the saved one loaded back.
  Module("AcqA").EditMethod([](CRecord& pMethod) { static_cast<CMethAcquis&>(pMethod).SetName("Changed"); });
  window.ResetMethod();
  mPrompt.AnswerOpenFile(path);
  window.LoadMethodFile();
  EXPECT_EQ(window.WorkingProcess()->Name(), "Saved Scan");
  EXPECT_EQ(Entry<CMethAcquis>(window.AcqEntry())->Identity(), acqIdentity);
  EXPECT_EQ(EventTexts().last(),
            "Loaded method Saved Scan (" + window.WorkingProcess()->Identity() + ") <= " + path);

  // A file that cannot be read leaves the working method as it was.
  const QString name = window.WorkingProcess()->Name();
  const int32_t entries = window.WorkingProcess()->EntryCount();
  mPrompt.AnswerOpenFile(mDir.path() + "/missing.mth");
  window.LoadMethodFile();
  EXPECT_EQ(window.WorkingProcess()->Name(), name);
  EXPECT_EQ(window.WorkingProcess()->EntryCount(), entries);
  EXPECT_EQ(Entry<CMethAcquis>(window.AcqEntry())->Identity(), acqIdentity);
  EXPECT_TRUE(EventTexts().last().startsWith("Error loading method from " + mDir.path() + "/missing.mth: "))
      << qPrintable(EventTexts().last());
  EXPECT_FALSE(window.StatusPanel(2)->text().isEmpty());
}

TEST_F(WindowMethodTest, AMethodWithoutAnAcquisitionPartHandsNoOtherPartToTheAcquisitionModule) {
  StartProgram();
  auto process = Method("CalcOnly", {SubMethod<CMethCalc>("TestCalc", "C")});
  frmMain& window = OpenWindow(WriteRecordFile("calconly", process, "mth"));
  // The window still has its acquisition module.
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Acq), "TestAcqA");
  CTestModule::TakeJournal(true);

  ASSERT_EQ(window.ImportMethodRecord(mDir.path() + "/calconly.mth"), 0);
  EXPECT_EQ(window.AcqEntry(), -1);
  EXPECT_EQ(window.CalcEntry(), 1);
  ASSERT_EQ(window.PushMethodToModules(), 0);
  const QStringList calls = CTestModule::TakeJournal(true);
  EXPECT_FALSE(calls.contains("AcqA.LoadMethod(CMethCalc)"));
  EXPECT_FALSE(calls.contains("Sampler.LoadMethod(CMethCalc)"));
  EXPECT_TRUE(calls.contains("Calc.LoadMethod(CMethCalc)"));

  // Collecting appends the acquisition part and leaves the calculation part
  // where it is.
  ASSERT_EQ(window.CollectMethodFromModules(window.WorkingProcess(), true), 0);
  EXPECT_EQ(window.WorkingProcess()->EntryCount(), 2);
  EXPECT_EQ(window.AcqEntry(), 2);
  EXPECT_NE(Entry<CMethCalc>(1), nullptr);
  EXPECT_NE(Entry<CMethAcquis>(2), nullptr);
}

TEST_F(WindowMethodTest, ChoosingACalculatorOrPresentation) {
  frmMain& window = StartWindow();
  // A calculator for a method without one: a new entry, set up and
  // recalculated.
  Choose(1, "TestCalc");
  CTestModule::TakeJournal();
  window.SelectCalculator();
  EXPECT_EQ(mCaption, "Select Calculator");
  EXPECT_EQ(window.CalcEntry(), 2);
  QStringList calls = CTestModule::TakeJournal();
  calls.removeIf([](const QString& pCall) { return !pCall.startsWith("Calc.") || pCall == "Calc.DisplayPage"; });
  EXPECT_EQ(calls.mid(calls.indexOf("Calc.ClearMethod")),
            (QStringList{"Calc.ClearMethod", "Calc.SetupFromAcquisMethod", "Calc.ReCalculate"}));
  EXPECT_EQ(EventTexts().last(), "Selected new calculator TestCalc");

  // The same calculator again: the module stays, its method starts anew.
  Module("Calc").EditMethod([](CRecord& pMethod) { static_cast<CMethCalc&>(pMethod).SetName("Edited"); });
  window.ResetMethod();
  CTestModule* before = &Module("Calc");
  window.SelectCalculator();
  EXPECT_EQ(&Module("Calc"), before);
  EXPECT_EQ(Entry<CMethCalc>(window.CalcEntry())->Name(), "");

  // A presentation: one more entry, and the module gets everything.
  Choose(2, "TestReport");
  CTestModule::TakeJournal();
  const int32_t count = window.WorkingProcess()->EntryCount();
  window.SelectPresentation();
  EXPECT_EQ(window.PresentEntry(), count + 1);
  calls = CTestModule::TakeJournal();
  calls.removeIf([](const QString& pCall) { return !pCall.startsWith("Report.") || pCall == "Report.DisplayPage"; });
  EXPECT_EQ(calls.mid(calls.indexOf("Report.ClearMethod")),
            (QStringList{"Report.ClearMethod", "Report.SetupFromAcquisMethod", "Report.SetupFromCalcMethod",
                         "Report.UpdateMethod", "Report.LoadCalcData"}));

  // "None" while the calculation or presentation tab is shown removes the
  // module, hides its tab and goes to the acquisition tab, where the bar and
  // the strip agree and the toolbars reach the acquisition module.
  struct SNone {
    const char* Tab;
    int List;
    void (frmMain::*Select)();
    frmMain::EModule Kind;
    int Position;
  };
  for (const SNone& c : {SNone{"TabCalc", 1, &frmMain::SelectCalculator, frmMain::EModule::Calc, 2},
                         SNone{"TabReport", 2, &frmMain::SelectPresentation, frmMain::EModule::Report, 3}}) {
    SCOPED_TRACE(c.Tab);
    window.ShowTab(c.Tab);
    window.ShowReportToolbar(7);
    Choose(c.List, "None");
    (window.*c.Select)();
    EXPECT_EQ(window.ModuleId(c.Kind), "");
    EXPECT_FALSE(window.NavBar()->Strip()->TabVisible(c.Position));
    EXPECT_EQ(window.NavBar()->SelectedTab(), "TabSetup");
    EXPECT_EQ(window.NavBar()->Strip()->CurrTab(), 1);
    EXPECT_TRUE(window.ReportToolbar()->isHidden());
    CTestModule::TakeJournal(true);
    window.RouteToolbarCommand("Graph", "Zoom");
    EXPECT_EQ(CTestModule::TakeJournal(true), QStringList{"AcqA.HandleMenuCommand(Graph,Zoom)"});
  }
  EXPECT_EQ(EventTexts().last(), "Selected new report ");
  Choose(2, "TestReport");
  window.SelectPresentation();
  Choose(1, "TestCalc");
  window.SelectCalculator();
  window.ShowTab("TabCalc");
  Choose(1, "None");
  window.SelectCalculator();
  EXPECT_EQ(EventTexts().last(), "Selected new calculator ");

  // Cancelled: nothing.
  const QStringList events = EventTexts();
  mConfirm = false;
  window.SelectPresentation();
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Report), "TestReport");
  EXPECT_EQ(EventTexts(), events);
}

// Measure first, pick a calculator and a presentation second: the result's
// own method has no entries for them, and saving, leaving or switching the
// result writes them into it by their class.
TEST_F(WindowMethodTest, ModulesChosenAfterTheMeasurementGoIntoTheResultsMethod) {
  frmMain& window = StartWindow();
  Module("Sampler").SetList(1, 0);
  window.StartAcquisition();
  const auto measured = window.SelectedResult();
  ASSERT_NE(measured, nullptr);
  ASSERT_NE(measured->Process(), window.WorkingProcess());
  ASSERT_EQ(measured->Process()->EntryCount(), 1);
  Choose(1, "TestCalc");
  window.SelectCalculator();
  Choose(2, "TestReport");
  window.SelectPresentation();
  ASSERT_EQ(window.CalcEntry(), 2);
  ASSERT_EQ(window.PresentEntry(), 3);

  const QString path = ModAppFct::ResultDirectory() + "/Calculated.res";
  mPrompt.AnswerSaveFile(path);
  window.ExportResult();
  EXPECT_EQ(window.StatusPanel(2)->text(), "Result saved successfully");
  auto saved = std::make_shared<CResults>();
  ASSERT_EQ(mProxy->ImportRecord(path, saved), 0);
  const CProcess& method = *saved->Process();
  EXPECT_EQ(method.EntryCount(), 3);
  EXPECT_EQ(method.LastEntryOf("CMethAcquis"), 1);
  EXPECT_EQ(method.LastEntryOf("CMethCalc"), 2);
  EXPECT_EQ(method.LastEntryOf("CMethPresent"), 3);
  // The window's entries stay those of its working method.
  EXPECT_EQ(window.CalcEntry(), 2);
  EXPECT_EQ(window.PresentEntry(), 3);
  EXPECT_EQ(window.WorkingProcess()->EntryCount(), 3);

  // A calculator chosen for a result whose method has none, then that
  // result left from the Samples tab: its sample information edits are
  // taken and its method gains the calculation.
  auto plain = Result("Plain", Method("Plain", {AcqMethod("TestAcqA", "Acq")}));
  window.ExpData()->SelectResult(window.ExpData()->AddResult(plain));
  ASSERT_EQ(window.ModuleId(frmMain::EModule::Calc), "");
  Choose(1, "TestCalc");
  window.SelectCalculator();
  ASSERT_EQ(window.CalcEntry(), 2);
  window.ShowTab("TabSamples");
  Module("Sampler").SetSampleInfoChanged(true);
  CTestModule::TakeJournal();
  window.StatusPanel(2)->clear();
  window.ExpData()->SelectResult(1);
  EXPECT_EQ(window.StatusPanel(2)->text(), "Data restored successfully");
  EXPECT_TRUE(CTestModule::TakeJournal().contains("Sampler.UpdateResultSampleInfo"));
  EXPECT_EQ(plain->Process()->EntryCount(), 2);
  EXPECT_EQ(plain->Process()->LastEntryOf("CMethCalc"), 2);
}

// An Analyst may write new methods but not change stored ones: saving over
// one is refused in the file dialog, before it asks whether to replace the
// file, and the dialog then takes another name.
TEST_F(WindowMethodTest, SavingOverAMethodWithoutTheRightIsRefusedBeforeTheQuestion) {
  frmMain& window = StartWindow();
  const QString kept = ModAppFct::MethodDirectory() + "/Kept.mth";
  mPrompt.AnswerSaveFile(kept);
  window.SaveMethodFile();
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();

  auto analyst = std::make_shared<CUser>(User("analyst", {}));
  analyst->Rights()->SetRights("CProcess", CAppServices::ParseRights("Load;Create"));
  ModAppFct::Store().Login(analyst);
  Module("AcqA").EditMethod([](CRecord& pMethod) { static_cast<CMethAcquis&>(pMethod).SetName("Changed"); });
  const QString other = ModAppFct::MethodDirectory() + "/Other.mth";
  mPrompt.AnswerSaveFile(kept);
  mPrompt.AnswerSaveFile(other);
  window.SaveMethodFile();
  EXPECT_EQ(mPrompt.Asked().last().Refusals,
            QStringList{"User has no permission to modify record (" + kept + ")"});
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  EXPECT_TRUE(QFile::exists(other));
  EXPECT_EQ(EventTexts().last().left(19), "Saved method Other ");

  // Cancelled after the refusal: nothing saved, nothing shown as failed.
  mPrompt.AnswerSaveFile(kept);
  window.StatusPanel(2)->clear();
  window.SaveMethodFile();
  EXPECT_EQ(mPrompt.Asked().last().Refusals.size(), 1);
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
}

// Back from the command's dialog the result list takes the focus again; the
// method just made or loaded stays, and no result is chosen behind the
// user's back to put its own method in its place.
TEST_F(WindowMethodTest, ANewOrLoadedMethodStaysWhenTheResultListTakesTheFocusBack) {
  frmMain& window = StartWindow();
  const QString path = WriteRecordFile("Lab", Method("Lab", {AcqMethod("TestAcqA", "Lab")}), "mth");
  window.ExpData()->AddResult(Result("Old1", Method("Old1", {AcqMethod("TestAcqA", "Old1")})));
  window.ExpData()->AddResult(Result("Old2", Method("Old2", {AcqMethod("TestAcqA", "Old2")})));
  struct {
    const char* Meaning;
    void (frmMain::*Command)();
    const char* Status;
  } cases[] = {
      {"new method", &frmMain::StartNewMethod, "Created Method successfully"},
      {"loaded method", &frmMain::LoadMethodFile, "Loaded Method successfully"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    window.ExpData()->SelectResult(2);
    ASSERT_EQ(window.WorkingProcess()->Name(), "Old2");
    if (c.Command == &frmMain::LoadMethodFile) mPrompt.AnswerOpenFile(path);
    (window.*c.Command)();
    const QString method = window.WorkingProcess()->Name();
    ASSERT_NE(method, "Old2");
    QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(window.ExpData()->Grid()->View(), &focus);
    EXPECT_EQ(window.ExpData()->Selected(), 0);
    EXPECT_EQ(window.WorkingProcess()->Name(), method);
    EXPECT_EQ(window.StatusPanel(2)->text(), c.Status);
  }
}

// A module's warning while a method loads (a read mode the instrument
// cannot read, say) shares the status bar's panel with the command's
// closing text; the warning stays for the user to read, and is recorded.
TEST_F(WindowMethodTest, AWarningShownWhileAMethodLoadsIsNotReplacedByTheClosingText) {
  frmMain& window = StartWindow();
  const QString path = WriteRecordFile("Lab", Method("Lab", {AcqMethod("TestAcqA", "Lab")}), "mth");
  window.ExpData()->AddResult(Result("Old", Method("Old", {AcqMethod("TestAcqA", "Old")})));
  CTestModule::SetScript("AcqA", "LoadMethod", [](CTestModule&, Args&) {
    CAppServices::ShowError("Read as Intensity");
    return Variant();
  });
  mPrompt.AnswerOpenFile(path);
  window.LoadMethodFile();
  EXPECT_EQ(window.StatusPanel(2)->text(), "Read as Intensity");
  QStringList events = EventTexts();
  EXPECT_TRUE(events.last().startsWith("Loaded method Lab ")) << qPrintable(events.last());
  EXPECT_EQ(events.at(events.size() - 2), "Warning loading method from " + path + ": Read as Intensity");
  window.ExpData()->SelectResult(1);
  EXPECT_EQ(window.StatusPanel(2)->text(), "Read as Intensity") << "a result's method loads the same way";
  EXPECT_EQ(EventTexts().last(), "Warning restoring data: Read as Intensity");

  CTestModule::ResetScripts();
  mPrompt.AnswerOpenFile(path);
  window.LoadMethodFile();
  EXPECT_EQ(window.StatusPanel(2)->text(), "Loaded Method successfully");
  window.ExpData()->SelectResult(1);
  EXPECT_EQ(window.StatusPanel(2)->text(), "Data restored successfully");
}

}  // namespace
