// Tab, result and module events: the modules' edits go back into the
// working method and the selected result, a selected result goes out to
// every module, and module events reach the toolbars and the other modules.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMouseEvent>

#include "WorkbenchTestSupport.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CUser.h"
#include "kvbase/CSignatureList.h"
#include "kvbase/CVector.h"
#include "kvcontrols/C1Tab.h"
#include "workbench/controls/TBGraphic.h"
#include "workbench/controls/TBReport.h"
#include "workbench/controls/TBResults.h"
#include "workbench/controls/TBTable.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {

const QStringList kTabs = {"TabSamples", "TabSetup", "TabCalc", "TabReport", "TabManual"};

class WindowSyncTest : public WorkbenchTest {
 protected:
  // The user clicks a tab.
  void ClickTab(const QString& pTab) { mWindow->NavBar()->Strip()->SetCurrTab(kTabs.indexOf(pTab)); }
  // The calls since the last take, without DisplayPage, which every shown
  // module gets.
  static QStringList Calls() {
    QStringList calls = CTestModule::TakeJournal();
    calls.removeIf([](const QString& pCall) { return pCall.endsWith(".DisplayPage"); });
    return calls;
  }
  std::shared_ptr<CMethAcquis> WorkingAcq() const {
    return std::dynamic_pointer_cast<CMethAcquis>(mWindow->WorkingProcess()->Entry(mWindow->AcqEntry())->Method());
  }
  std::shared_ptr<CResults> AddResult(const QString& pName, const std::shared_ptr<CProcess>& pProcess) {
    auto result = Result(pName, pProcess);
    mWindow->ExpData()->AddResult(result);
    return result;
  }
};

TEST_F(WindowSyncTest, LeavingATabTakesTheModulesEditsIntoTheWorkingMethod) {
  frmMain& window = StartFullWindow();
  window.ShowTab("TabSetup");
  const QString identity = WorkingAcq()->Identity();
  const int32_t stamps = WorkingAcq()->Stamps()->Count();

  // Unchanged: no new version, nobody else told.
  CTestModule::TakeJournal();
  ClickTab("TabManual");
  EXPECT_EQ(Calls(), (QStringList{"Sampler.UpdateMethod", "AcqA.UpdateMethod"}));
  EXPECT_EQ(WorkingAcq()->Identity(), identity);
  EXPECT_EQ(WorkingAcq()->Stamps()->Count(), stamps);

  // Leaving the manual or the presentation tab collects nothing.
  ClickTab("TabReport");
  EXPECT_TRUE(Calls().isEmpty());
  ClickTab("TabSetup");
  EXPECT_TRUE(Calls().isEmpty());

  // The user changes the acquisition method and leaves its tab.
  Module("AcqA").EditMethod([](CRecord& pMethod) { static_cast<CMethAcquis&>(pMethod).SetName("Edited"); });
  ClickTab("TabCalc");
  EXPECT_EQ(Calls(), (QStringList{"Sampler.UpdateMethod", "AcqA.UpdateMethod", "Calc.SetupFromAcquisMethod",
                                  "Report.SetupFromAcquisMethod", "Report.GenerateReport"}));
  EXPECT_EQ(WorkingAcq()->Name(), "Edited");
  EXPECT_NE(WorkingAcq()->Identity(), identity);
  ASSERT_EQ(WorkingAcq()->Stamps()->Count(), stamps + 1);
  EXPECT_EQ(WorkingAcq()->Stamps()->Item(stamps + 1)->Action(), "Created");

  // The calculation tab's method goes to the presentation module with the
  // calculation data.
  Module("Calc").EditMethod([](CRecord& pMethod) { static_cast<CMethCalc&>(pMethod).SetName("C2"); });
  ClickTab("TabSetup");
  EXPECT_EQ(Calls(), (QStringList{"Calc.UpdateMethod", "Report.SetupFromCalcMethod", "Calc.DataRef",
                                  "Report.LoadCalcData", "Report.GenerateReport"}));
  EXPECT_EQ(window.WorkingProcess()->Entry(window.CalcEntry())->Method()->RecordID()->IDText(), "C2");

  // During a run a tab click only hides the context toolbars.
  ASSERT_FALSE(window.GraphToolbar()->isHidden());
  window.SetAppState(frmMain::StateRunning);
  Module("AcqA").EditMethod([](CRecord& pMethod) { static_cast<CMethAcquis&>(pMethod).SetName("During run"); });
  CTestModule::TakeJournal();
  ClickTab("TabSamples");
  EXPECT_TRUE(Calls().isEmpty());
  EXPECT_TRUE(window.GraphToolbar()->isHidden());
  EXPECT_EQ(WorkingAcq()->Name(), "Edited");
}

TEST_F(WindowSyncTest, LeavingTheSamplesTabTakesTheSampleInformationIntoTheSelectedResult) {
  frmMain& window = StartFullWindow();
  window.ShowTab("TabSamples");
  // No result selected: only the method is collected.
  CTestModule::TakeJournal();
  ClickTab("TabSetup");
  EXPECT_EQ(Calls(), (QStringList{"Sampler.UpdateMethod", "AcqA.UpdateMethod"}));

  auto result = AddResult("R1", window.WorkingProcess());
  window.ExpData()->SelectResult(1);
  window.ShowTab("TabSamples");
  // Unchanged information: nothing is reloaded.
  CTestModule::TakeJournal();
  ClickTab("TabSetup");
  EXPECT_EQ(Calls(), (QStringList{"Sampler.UpdateMethod", "AcqA.UpdateMethod", "Sampler.UpdateResultSampleInfo"}));
  // Changed: the result's data go to the modules again.
  window.ShowTab("TabSamples");
  Module("Sampler").SetSampleInfoChanged(true);
  CTestModule::TakeJournal();
  ClickTab("TabSetup");
  EXPECT_EQ(Calls(), (QStringList{"Sampler.UpdateMethod", "AcqA.UpdateMethod", "Sampler.UpdateResultSampleInfo",
                                  "AcqA.LoadAcqData", "Calc.LoadAcqData", "Calc.ReCalculate", "Report.LoadResult",
                                  "Calc.DataRef", "Report.LoadCalcData", "Report.GenerateReport"}));
  EXPECT_EQ(Module("AcqA").Kept("LoadAcqData").ToObject(), result->AcqData(1));
  // A failing sample list is shown and ends the tab's handling.
  window.ShowTab("TabSamples");
  CTestModule::SetFailure("Sampler", "UpdateResultSampleInfo", PlatformError::InvalidCall);
  ClickTab("TabSetup");
  EXPECT_EQ(window.StatusPanel(2)->text(), MessageText(PlatformError::InvalidCall));
}

TEST_F(WindowSyncTest, SwitchingResultsKeepsTheLeftResultsMethodsAndShowsTheNewOne) {
  frmMain& window = StartFullWindow();
  auto first = AddResult("R1", Method("First", {AcqMethod("TestAcqA", "First"), SubMethod<CMethCalc>("TestCalc", "C1"),
                                                SubMethod<CMethPresent>("TestReport", "P1")}));
  auto second = AddResult("R2", Method("Second", {AcqMethod("TestAcqB", "Second")}));
  window.ShowTab("TabSetup");
  window.ExpData()->SelectResult(1);
  EXPECT_EQ(window.WorkingProcess()->Name(), "First");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Acq), "TestAcqA");

  // Edits on the calculation and the acquisition module; then the user
  // picks the second result.
  Module("Calc").EditMethod([](CRecord& pMethod) { static_cast<CMethCalc&>(pMethod).SetName("C1 edited"); });
  Module("AcqA").EditMethod([](CRecord& pMethod) { static_cast<CMethAcquis&>(pMethod).SetName("not taken"); });
  const auto firstProcess = first->Process();
  CTestModule::TakeJournal();
  window.ExpData()->SelectResult(2);
  // The left result has a new method object with the calculation and
  // presentation methods of the modules; its acquisition method stays.
  EXPECT_NE(first->Process(), firstProcess);
  EXPECT_EQ(first->Process()->Entry(2)->Method()->RecordID()->IDText(), "C1 edited");
  EXPECT_EQ(first->Process()->Entry(1)->Method()->RecordID()->IDText(), "First");
  // The new result's method and data are everywhere.
  EXPECT_EQ(window.WorkingProcess()->Name(), "Second");
  EXPECT_EQ(window.StoredProcess()->Name(), "Second");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Acq), "TestAcqB");
  EXPECT_EQ(window.ModuleId(frmMain::EModule::Calc), "");
  EXPECT_EQ(Module("AcqB").Kept("LoadAcqData").ToObject(), second->AcqData(1));
  EXPECT_EQ(window.StatusPanel(2)->text(), "Data restored successfully");
  EXPECT_EQ(window.AppState(), frmMain::StateReady);

  // No result: the modules' data go, the method and the mode stay.
  window.SetAppState(frmMain::StateError);
  CTestModule::TakeJournal();
  window.ExpData()->SelectResult(0);
  EXPECT_EQ(window.ExpData()->Selected(), 0);
  EXPECT_EQ(Calls(), (QStringList{"Sampler.RemoveSamples", "AcqB.ClearAcqData"}));
  EXPECT_EQ(window.WorkingProcess()->Name(), "Second");
  EXPECT_EQ(window.AppState(), frmMain::StateError);
}

TEST_F(WindowSyncTest, ContextToolbarsFollowTheModulesAndTheReportPagesAreTheWindowsToSwitch) {
  frmMain& window = StartFullWindow();
  window.ShowTab("TabReport");
  ASSERT_FALSE(window.ReportToolbar()->isHidden());  // "ReportSelected" with code 7
  EXPECT_EQ(window.NavBar()->MenuCode(3), 7);
  CTestModule::TakeJournal(true);
  window.OnContextToolbar("Report", "ShowTemplate", "");
  window.OnContextToolbar("Report", "showreport", "");
  window.OnContextToolbar("Report", "Zoom", "150");
  EXPECT_EQ(CTestModule::TakeJournal(true), (QStringList{"Report.DisplayPage(1,False)", "Report.DisplayPage(2,False)",
                                                         "Report.HandleMenuCommand(Report,Zoom=150)"}));
  // A graph shown hides a table; code 0 hides only the toolbar named.
  window.ShowTableToolbar(9);
  window.ShowGraphToolbar(13);
  EXPECT_TRUE(window.TableToolbar()->isHidden());
  EXPECT_TRUE(window.ReportToolbar()->isHidden());
  EXPECT_FALSE(window.GraphToolbar()->isHidden());
  window.ShowTableToolbar(0);
  EXPECT_FALSE(window.GraphToolbar()->isHidden());
  window.ShowGraphToolbar(0);
  EXPECT_TRUE(window.GraphToolbar()->isHidden());
}

TEST_F(WindowSyncTest, OnlyTheModuleOnTheCurrentTabShowsAContextToolbar) {
  frmMain& window = StartFullWindow();
  ClickTab("TabManual");
  // Sample preparation selects its list again after a new instrument
  // configuration, the acquisition module its graph: neither is shown.
  Module("Sampler").RaiseEvent("SpreadSelected", Args{Variant(int32_t(9))});
  Module("AcqA").RaiseEvent("GraphSelected", Args{Variant(int32_t(13))});
  Module("Report").RaiseEvent("ReportSelected", Args{Variant(int32_t(7))});
  EXPECT_TRUE(window.TableToolbar()->isHidden());
  EXPECT_TRUE(window.GraphToolbar()->isHidden());
  EXPECT_TRUE(window.ReportToolbar()->isHidden());
  EXPECT_EQ(window.NavBar()->MenuCode(1), 0);
  EXPECT_EQ(window.NavBar()->MenuCode(2), 0);

  ClickTab("TabSamples");
  Module("Sampler").RaiseEvent("SpreadSelected", Args{Variant(int32_t(9))});
  Module("AcqA").RaiseEvent("GraphSelected", Args{Variant(int32_t(13))});
  EXPECT_FALSE(window.TableToolbar()->isHidden());
  EXPECT_TRUE(window.GraphToolbar()->isHidden());
  EXPECT_EQ(window.NavBar()->MenuCode(1), 9);
}

TEST_F(WindowSyncTest, ModuleEventsByNameInAnyLetterCase) {
  frmMain& window = StartFullWindow();
  window.ShowTab("TabSetup");
  Module("AcqA").RaiseEvent("spreadselected", Args{Variant(int32_t(9))});
  EXPECT_FALSE(window.TableToolbar()->isHidden());
  Module("Report").RaiseEvent("ZOOMCHANGED", Args{Variant(150.0)});
  EXPECT_EQ(window.ReportToolbar()->ZoomList()->currentText(), "150");
  // A zoom the toolbar does not list is an error in the status bar.
  Module("Report").RaiseEvent("ZoomChanged", Args{Variant(151.0)});
  EXPECT_FALSE(window.StatusPanel(2)->text().isEmpty());
  window.OnStatusPanelClick();
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
  // Unknown names go unnoticed.
  CTestModule::TakeJournal();
  Module("AcqA").RaiseEvent("SomethingElse", Args{Variant(int32_t(1))});
  EXPECT_TRUE(CTestModule::TakeJournal().isEmpty());
  EXPECT_EQ(window.StatusPanel(2)->text(), "");

  // New data of a run: recalculated and reported. Of the calculation:
  // reported.
  AddResult("R1", window.WorkingProcess());
  window.ExpData()->SelectResult(1);
  CTestModule::TakeJournal();
  Module("AcqA").RaiseEvent("NewDataAvail");
  EXPECT_EQ(Calls(), (QStringList{"Calc.LoadAcqData", "Calc.ReCalculate", "Report.LoadResult", "Calc.DataRef",
                                  "Report.LoadCalcData", "Report.GenerateReport"}));
  Module("Calc").RaiseEvent("newdataavail");
  EXPECT_EQ(Calls(), (QStringList{"Calc.DataRef", "Report.LoadCalcData", "Report.GenerateReport"}));
}

TEST_F(WindowSyncTest, DeletingExcludedSamplesAndResults) {
  frmMain& window = StartFullWindow();
  auto result = AddResult("R1", window.WorkingProcess());
  auto data = result->AcqData(1);
  CParamSet info;
  data->AddSample(info);
  data->AddSample(info);
  data->SetExcluded(CAcqData::ResSample, 1, true);
  window.ExpData()->SelectResult(1);
  CTestModule::TakeJournal();

  // Checked when the command runs, not only when the button shows: never
  // under a run, which measures into the result, nor while another command
  // waits, nor without the right to create methods.
  window.SetAppState(frmMain::StateRunning);
  Module("Sampler").RaiseEvent("DeleteExcludedSamples");
  window.SetAppState(frmMain::StateReady);
  {
    const CBusyGuard busy;
    Module("Sampler").RaiseEvent("DeleteExcludedSamples");
  }
  CAppState& state = ModAppFct::State();
  const auto user = state.CurrentUser;
  state.CurrentUser = std::make_shared<CUser>(User("routine", {"Routine User"}));
  Module("Sampler").RaiseEvent("DeleteExcludedSamples");
  state.CurrentUser = user;
  EXPECT_EQ(window.StatusPanel(2)->text(), "Permission denied");
  EXPECT_EQ(data->SampleCount(), 2);
  EXPECT_EQ(Calls(), QStringList());

  Module("Sampler").RaiseEvent("DeleteExcludedSamples");
  EXPECT_EQ(data->SampleCount(), 1);
  EXPECT_EQ(Calls(), (QStringList{"Sampler.UpdateResultSampleInfo", "Sampler.LoadSampleInfo"}));

  // The result toolbar's delete removes the selected result; the modules
  // lose its data.
  CTestModule::TakeJournal();
  window.OnResultsToolbar("DelResult", "");
  EXPECT_EQ(window.ExpData()->ExperimentRef()->Get("Count").ToLong(), 0);
  EXPECT_EQ(window.ExpData()->Selected(), 0);
  EXPECT_TRUE(Calls().contains("AcqA.ClearAcqData"));
}

// Removing the results empties the modules: the status bar no longer says
// that the data of the result left were restored.
TEST_F(WindowSyncTest, RemovedResultsLeaveNoTextThatTheirDataWereRestored) {
  frmMain& window = StartFullWindow();
  const struct {
    const char* Meaning;
    std::function<void()> Remove;
  } cases[] = {
      {"Remove Result", [&window] { window.OnResultsToolbar("DelResult", ""); }},
      {"Clear Experiment",
       [this, &window] {
         mPrompt.AnswerMessageBox(MsgAnswer::OK);
         window.ClearExperimentAsk();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    AddResult("R1", window.WorkingProcess());
    window.ExpData()->SelectResult(1);
    ASSERT_EQ(window.StatusPanel(2)->text(), "Data restored successfully");
    c.Remove();
    EXPECT_EQ(window.ExpData()->ExperimentRef()->Get("Count").ToLong(), 0);
    EXPECT_EQ(window.StatusPanel(2)->text(), "");
  }
}

TEST_F(WindowSyncTest, TheInstallationsCalculationAndPresentationModulesReportASelectedResult) {
  StartProgram();
  auto acquis = AcqMethod("TestAcqA", "Assay");
  acquis->SetAxisCount(1);
  acquis->SetSubAxisCount(1, 1);
  acquis->SetAxisDef(1, 1, CAppServices::NewParamDef("WL", 2, "Wavelength", "nm", 0, "0.0", "", "", true, 0, 0));
  acquis->SetPointCount(1, 2);
  acquis->SetPointValue(1, 1, 1, 400);
  acquis->SetPointValue(1, 1, 2, 410);
  acquis->SetResultDefCount(1);
  acquis->SetResultDef(1, CAppServices::NewResultDef("Int", 2, "Intensity", "", "0.0"));
  auto process = Method("Assay", {acquis, SubMethod<CMethCalc>("KVCalc", "Peaks"), SubMethod<CMethPresent>("KVPresent", "Sheet")});
  frmMain& window = OpenWindow(WriteRecordFile("assay", process, "mth"));
  ASSERT_EQ(window.ModuleId(frmMain::EModule::Calc), "KVCalc");
  ASSERT_EQ(window.ModuleId(frmMain::EModule::Report), "KVPresent");

  auto result = Result("Run <1>", window.WorkingProcess());
  auto data = result->AcqData(1);
  CParamSet info;
  info.Add(CAppServices::NewParamDef("SampleID", 4, "ID", "", 0, "", "", "", true, 0, 0), Variant("S-17"));
  const int32_t sample = data->AddSample(info);
  data->StoreValues(sample, 1, CAcqData::ResSample, CVector({2.0}), 0);
  data->StoreValues(sample, 2, CAcqData::ResSample, CVector({5.0}), 0);
  window.ExpData()->AddResult(result);
  window.ExpData()->SelectResult(1);
  EXPECT_EQ(window.StatusPanel(2)->text(), "Data restored successfully");
  const QString report = window.Report().Object().Get("ReportHtml").ToString();
  EXPECT_TRUE(report.contains("Run &lt;1&gt;")) << qPrintable(report);
  EXPECT_TRUE(report.contains("<td>S-17</td>")) << qPrintable(report);
  EXPECT_TRUE(report.contains("<td>5.000</td>")) << qPrintable(report);  // the maximum
}

}  // namespace
