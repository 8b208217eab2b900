// The selected result between the window and the modules, new results, the
// experiment file commands and the sample-information exchange with the
// sample preparation module.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "WorkbenchTestSupport.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CSignatureList.h"
#include "kvbase/CUser.h"
#include "platform/PlatformErrors.h"
#include "services/CDBProxy.h"
#include "services/ModAppFct.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"
#include "workbench/controls/testsupport/GridTyping.h"

namespace {

// The fixture's StartFullWindow hides the one of WorkbenchTest. The helpers read the experiment's
// result list, panel 2 and the modules' journals.
class WindowExperimentTest : public WorkbenchTest {
 protected:
  // A window whose method names a calculation and a presentation module.
  frmMain& StartFullWindow() {
    // Event recording is set before the program starts, so save and load lines reach EventTexts.
    SetRecordEvents("True");
    StartProgram();
    // The acquisition, calculation and presentation sub-methods give the Sampler, AcqA, Calc and
    // Report journals the tests expect.
    auto process = Method("Full", {AcqMethod("TestAcqA", "Full"), SubMethod<CMethCalc>("TestCalc", "C"),
                                   SubMethod<CMethPresent>("TestReport", "P")});
    return OpenWindow(WriteRecordFile("full", process, "mth"));
  }
  void AddResults(const QStringList& pNames) {
    // Each result gets its own empty method named "Of <name>".
    for (const QString& name : pNames) mWindow->ExpData()->AddResult(Result(name, Method("Of " + name, {})));
  }
  QStringList ResultNames() const {
    QStringList names;
    const auto experiment = std::dynamic_pointer_cast<CExperiment>(mWindow->ExpData()->ExperimentRef());
    // The experiment's items are numbered from 1 to Count.
    for (int32_t i = 1; i <= experiment->Count(); ++i) names << experiment->Item(i)->Name();
    return names;
  }
  QString ExperimentName() const {
    return std::dynamic_pointer_cast<CExperiment>(mWindow->ExpData()->ExperimentRef())->Name();
  }
  QString ErrorPanel() const { return mWindow->StatusPanel(2)->text(); }
  static QStringList Calls() {
    QStringList calls = CTestModule::TakeJournal();
    // TakeJournal also empties the journal. DisplayPage calls are dropped so expectations list
    // only the data calls.
    calls.removeIf([](const QString& pCall) { return pCall.endsWith(".DisplayPage"); });
    return calls;
  }
  // A table of text columns captioned as given, one row per entry.
  static std::shared_ptr<CGenericList> Table(const QStringList& pCaptions, const QList<QStringList>& pRows) {
    auto table = std::make_shared<CGenericList>();
    for (const QString& caption : pCaptions) {
      // The caption serves as both identifier and caption. Rows reads back the identifier.
      auto def = std::make_shared<CParamDef>();
      def->SetID(caption);
      def->SetCaption(caption);
      table->AddColumn(def);
    }
    for (const QStringList& row : pRows) {
      const int32_t r = table->AddRow();
      // Cells are addressed (column, row), both from 1, hence c + 1.
      for (int32_t c = 0; c < row.size(); ++c) table->SetValue(c + 1, r, Variant(row[c]));
    }
    return table;
  }
  // A list as rows of cell texts, the column identifiers first.
  static QList<QStringList> Rows(const std::shared_ptr<CGenericList>& pList) {
    QList<QStringList> rows;
    // A null list gives no rows at all, not even the identifier row.
    if (!pList) return rows;
    QStringList captions;
    for (int32_t c = 1; c <= pList->ColCount(); ++c) captions << pList->ColDef(c)->ID();
    rows << captions;
    for (int32_t r = 1; r <= pList->RowCount(); ++r) {
      QStringList cells;
      for (int32_t c = 1; c <= pList->ColCount(); ++c) cells << pList->Value(c, r).ToString();
      rows << cells;
    }
    return rows;
  }
  static QByteArray Bytes(const CRecord& pRecord) {
    std::shared_ptr<CDataBuffer> buffer;
    // Saving to a buffer lets two records be compared byte for byte.
    pRecord.SaveToBuffer(buffer, false);
    return buffer->GetBytes();
  }
};

// ---------------------------------------------------------------------------
// Result data
// ---------------------------------------------------------------------------

TEST_F(WindowExperimentTest, PushingTheSelectedResultCallsTheLoadedModulesUntilOneFails) {
  frmMain& window = StartFullWindow();
  AddResults({"R1"});
  window.ExpData()->SetSelected(1);
  struct SCase {
    const char* Meaning;
    std::function<void()> Prepare;
    int32_t Expected;
    QStringList Calls;
  };
  // The cases run in order on one window, and each Prepare builds on what earlier cases left. The
  // third resets the answer the second set, and the last reselects the result the fourth
  // deselected. Calls lists the expected journal in call order.
  const SCase cases[] = {
      {"every module", [] {}, 0,
       {"Sampler.LoadSampleInfo", "AcqA.LoadAcqData", "Calc.LoadAcqData", "Calc.ReCalculate", "Report.LoadResult",
        "Calc.DataRef", "Report.LoadCalcData", "Report.GenerateReport"}},
      {"acquisition refuses the data",
       [] { CTestModule::SetAnswer("AcqA", "LoadAcqData", Variant(int32_t(PlatformError::DeviceIO))); },
       PlatformError::DeviceIO,
       {"Sampler.LoadSampleInfo", "AcqA.LoadAcqData"}},
      {"no calculation module",
       [&window] {
         CTestModule::SetAnswer("AcqA", "LoadAcqData", Variant(int32_t(0)));
         // With Calc unloaded, the chain goes from AcqA straight to Report, and no Calc or
         // LoadCalcData call appears.
         window.UnloadCalcModule();
       },
       0,
       {"Sampler.LoadSampleInfo", "AcqA.LoadAcqData", "Report.LoadResult", "Report.GenerateReport"}},
      {"no result selected", [&window] { window.ExpData()->SetSelected(0); }, 0, {}},
      {"no sample preparation module",
       [&window] {
         window.ExpData()->SetSelected(1);
         // Without the sample preparation module, the push fails with ObjectVariableNotSet before
         // any module is called.
         window.UnloadSamplePrepModule();
       },
       PlatformError::ObjectVariableNotSet,
       {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Meaning);
    c.Prepare();
    // Drops the calls made by Prepare.
    CTestModule::TakeJournal();
    EXPECT_EQ(window.PushResultToModules(), c.Expected);
    EXPECT_EQ(Calls(), c.Calls);
  }
}

TEST_F(WindowExperimentTest, ANewResultIsNamedStampedAndCommentedWithItsCreationDate) {
  StartWindow();
  const auto method = Method("M", {});
  const auto result = frmMain::NewResultObject("Run7", method);
  EXPECT_EQ(result->Name(), "Run7");
  EXPECT_FALSE(result->Identity().isEmpty());
  // A second result of the same name and method gets a different identity.
  EXPECT_NE(frmMain::NewResultObject("Run7", method)->Identity(), result->Identity());
  ASSERT_EQ(result->Stamps()->Count(), 1);
  const auto stamp = result->Stamps()->Item(1);
  EXPECT_EQ(stamp->Action(), "Created");
  EXPECT_EQ(stamp->UserName(), ModAppFct::State().CurrentUser->LoginName());
  EXPECT_EQ(result->Comment(), "Created " + CConvert::FormatDate(stamp->Date()));
  // The result keeps the method as it was: later edits of the method do
  // not reach it.
  EXPECT_EQ(result->Process()->Name(), "M");
  // Renaming the method object afterwards must leave the result's process name as "M".
  method->SetName("Edited");
  EXPECT_EQ(result->Process()->Name(), "M");
}

// ---------------------------------------------------------------------------
// Experiment files
// ---------------------------------------------------------------------------

TEST_F(WindowExperimentTest, ClearingTheExperimentAsksAndCancelChangesNothing) {
  frmMain& window = StartFullWindow();
  AddResults({"R1", "R2"});
  window.ExpData()->SetSelected(2);
  CTestModule::TakeJournal();
  // Cancel must leave the results, the selection (2) and the modules untouched.
  mPrompt.AnswerMessageBox(MsgAnswer::Cancel);
  // mnuFile entry 8 is the clear command, which asks first.
  window.MenuEntry("mnuFile", 8)->trigger();
  EXPECT_EQ(mPrompt.MessageTexts().value(0),
            "Clearing the experiment will result in a loss of unsaved results\nDo you want to clear the experiment");
  EXPECT_EQ(ResultNames(), (QStringList{"R1", "R2"}));
  EXPECT_EQ(window.ExpData()->Selected(), 2);
  EXPECT_EQ(Calls(), QStringList());

  // OK from the result toolbar: the list and the modules are emptied.
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  // The toolbar's NewExp asks in the same way, and this time OK is answered.
  window.OnResultsToolbar("NewExp", QString());
  EXPECT_EQ(ResultNames(), QStringList());
  EXPECT_EQ(window.ExpData()->Selected(), 0);
  EXPECT_EQ(Calls(), (QStringList{"Sampler.RemoveSamples", "AcqA.ClearAcqData", "Calc.ClearResults",
                                  "Report.ClearResults", "Report.GenerateReport"}));
}

TEST_F(WindowExperimentTest, AnExperimentFileKeepsItsResultsInOrderUnderTheNameItWasSavedAs) {
  frmMain& window = StartFullWindow();
  AddResults({"First", "Second", "Third"});
  const QString path = ModAppFct::ResultDirectory() + "/Run7.exp";

  // A cancelled dialog changes nothing and records nothing.
  const QStringList eventsBefore = EventTexts();
  // std::nullopt stands for a cancelled save dialog.
  mPrompt.AnswerSaveFile(std::nullopt);
  window.SaveExperimentFile();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(EventTexts(), eventsBefore);

  mPrompt.AnswerSaveFile(path);
  window.OnResultsToolbar("SaveExp", QString());
  EXPECT_EQ(mPrompt.Asked().last().File.Title, "Save Experiment");
  EXPECT_EQ(ExperimentName(), "Run7");
  EXPECT_EQ(EventTexts().last(), "Saved experiment Run7 => " + path);
  // The file holds the name the experiment took with this save.
  auto written = std::make_shared<CExperiment>();
  // The test reads written afterwards, so the load is expected to fill the object target points
  // to.
  CRecordRef target = written;
  ASSERT_EQ(CDataServices::LoadRecordFile(path, target), 0);
  EXPECT_EQ(written->Name(), "Run7");
  EXPECT_EQ(written->Count(), 3);

  // A write that fails keeps the name the experiment had.
  const QString unwritable = ModAppFct::ResultDirectory() + "/no such folder/Run8.exp";
  // The folder does not exist, so the write fails. The name stays "Run7" and the failure is
  // logged.
  mPrompt.AnswerSaveFile(unwritable);
  window.SaveExperimentFile();
  EXPECT_EQ(ExperimentName(), "Run7");
  EXPECT_TRUE(EventTexts().last().startsWith("Error saving experiment Run7 => " + unwritable + ": "));

  // Another experiment in memory, its second result selected on the sample
  // tab with edits pending: loading replaces it, and what the modules held
  // for the result left behind goes into none of the loaded ones.
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  window.ClearExperimentAsk();
  AddResults({"Other1", "Other2"});
  window.ExpData()->SelectResult(2);
  window.ShowTab("TabSamples");
  // Marks edits pending in the sampler. The load must not write them into any loaded result.
  Module("Sampler").SetSampleInfoChanged(true);
  // The file's second result as saved, to compare with the loaded second result.
  const QByteArray secondBefore = Bytes(*written->Item(2));
  CTestModule::TakeJournal();
  mPrompt.AnswerOpenFile(path);
  // mnuFile entry 9 opens an experiment. Afterwards the first loaded result is selected.
  window.MenuEntry("mnuFile", 9)->trigger();
  EXPECT_EQ(ResultNames(), (QStringList{"First", "Second", "Third"}));
  EXPECT_EQ(ExperimentName(), "Run7");
  EXPECT_EQ(window.ExpData()->Selected(), 1);
  EXPECT_EQ(window.SelectedResult()->Name(), "First");
  const QStringList calls = Calls();
  // The sampler is never asked to write its pending edits into a result. It is only given the
  // newly selected one.
  EXPECT_FALSE(calls.contains("Sampler.UpdateResultSampleInfo")) << calls.join(' ').toStdString();
  EXPECT_TRUE(calls.contains("Sampler.LoadSampleInfo"));
  const auto experiment = std::dynamic_pointer_cast<CExperiment>(window.ExpData()->ExperimentRef());
  EXPECT_EQ(Bytes(*experiment->Item(2)), secondBefore);
  EXPECT_EQ(EventTexts().last(), "Loaded result Run7 <= " + path);

  // An experiment without results selects none and empties the modules.
  const QString empty = ModAppFct::ResultDirectory() + "/Empty.exp";
  // An experiment record with no results, written straight to a file.
  ASSERT_EQ(mProxy->ExportRecord(empty, std::make_shared<CExperiment>()), 0);
  CTestModule::TakeJournal();
  mPrompt.AnswerOpenFile(empty);
  window.LoadExperimentFile();
  EXPECT_EQ(ResultNames(), QStringList());
  EXPECT_EQ(window.ExpData()->Selected(), 0);
  EXPECT_TRUE(Calls().contains("Sampler.RemoveSamples"));
}

// A comment the user is still typing into the result list when Save
// Experiment is chosen from the menu (which leaves the cell open) is saved
// with the others.
TEST_F(WindowExperimentTest, ACommentStillBeingTypedIsInTheSavedExperiment) {
  frmMain& window = StartFullWindow();
  AddResults({"First", "Second"});
  // The window is shown so the grid's cell editor can open.
  window.show();
  KVSpread& list = *window.ExpData()->Grid();
  TypeIntoCell(list, list.ColIndex(QStringLiteral("Comment")), 2, QStringLiteral("diluted 1:10"), false);

  const QString path = ModAppFct::ResultDirectory() + "/Typed.exp";
  mPrompt.AnswerSaveFile(path);
  // mnuFile entry 10 is Save Experiment, chosen while the comment cell is still open.
  window.MenuEntry("mnuFile", 10)->trigger();
  auto written = std::make_shared<CExperiment>();
  CRecordRef target = written;
  ASSERT_EQ(CDataServices::LoadRecordFile(path, target), 0);
  ASSERT_EQ(written->Count(), 2);
  EXPECT_EQ(written->Item(2)->Comment(), "diluted 1:10");
  // The grid cell itself keeps the typed text too.
  EXPECT_EQ(list.Cell(list.ColIndex(QStringLiteral("Comment")), 2).ToString(), "diluted 1:10");
}

TEST_F(WindowExperimentTest, AFailedExperimentLoadLeavesTheExperimentAndTheModulesAlone) {
  frmMain& window = StartFullWindow();
  AddResults({"Kept1", "Kept2"});
  window.ExpData()->SelectResult(2);
  const QString dir = ModAppFct::ResultDirectory();
  QFile broken(dir + "/Broken.exp");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // Bytes that form no record.
  broken.write("not an experiment");
  broken.close();
  // A method record is no experiment either.
  const QString method = WriteRecordFile("AMethod", Method("M", {}), "exp");

  // Three loads that must fail: unreadable bytes, a missing file, and a method record. Each must
  // leave results, selection and journal unchanged, show an error and log the path.
  for (const QString& path : QStringList{dir + "/Broken.exp", dir + "/Missing.exp", method}) {
    SCOPED_TRACE(path.toStdString());
    CTestModule::TakeJournal();
    mPrompt.AnswerOpenFile(path);
    window.LoadExperimentFile();
    EXPECT_EQ(ResultNames(), (QStringList{"Kept1", "Kept2"}));
    EXPECT_EQ(window.ExpData()->Selected(), 2);
    EXPECT_EQ(Calls(), QStringList());
    EXPECT_FALSE(ErrorPanel().isEmpty());
    EXPECT_TRUE(EventTexts().last().startsWith("Error loading experiment from " + path + ": "));
  }
}

// ---------------------------------------------------------------------------
// Sample-information exchange
// ---------------------------------------------------------------------------

TEST_F(WindowExperimentTest, SampleInformationTravelsSectionBySectionThroughTheExchangeText) {
  StartWindow();
  CTestModule& sampler = Module("Sampler");
  // Only the Generic and Sample lists are set here. The export has no standards section until a
  // Standard list is given.
  sampler.SetInfoList("Generic", Table({"Batch"}, {{"B1"}}));
  sampler.SetInfoList("Sample", Table({"SampleID", "Weight"}, {{"P1", "1.5"}, {"P2", "2"}}));
  const QString exchange = mProxy->Directory("Exchange");
  // The exchange folder may not exist yet, and the dialog starts in it.
  QDir().mkpath(exchange);

  // Without standards the text holds the batch row and the samples only.
  const QString exported = exchange + "/info.txt";
  mPrompt.AnswerSaveFile(exported);
  sampler.RaiseEvent("ExportSampleInfo");
  EXPECT_EQ(mPrompt.Asked().last().File.Title, "Export Sample Info");
  EXPECT_EQ(mPrompt.Asked().last().File.InitialFolder, exchange);
  // A bracketed header per section, the Sample list under [Samples], a tab after every cell
  // including the last, and CRLF line ends.
  EXPECT_EQ(ReadAll(exported), QByteArray("[Generic]\r\nBatch\t\r\nB1\t\r\n"
                                          "[Samples]\r\nSampleID\tWeight\t\r\nP1\t1.5\t\r\nP2\t2\t\r\n"));

  // A text with only samples replaces them and leaves the batch row and the
  // standards as they were.
  sampler.SetInfoList("Standard", Table({"SampleID"}, {{"S1"}}));
  const QString onlySamples = exchange + "/samples.txt";
  QFile file(onlySamples);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A text with only the [Samples] section.
  file.write("[Samples]\r\nSampleID\tWeight\t\r\nQ1\t3\t\r\n");
  file.close();
  mPrompt.AnswerOpenFile(onlySamples);
  sampler.RaiseEvent("ImportSampleInfo");
  EXPECT_EQ(mPrompt.Asked().last().File.Title, "Import Sample Info");
  EXPECT_EQ(Rows(sampler.InfoList("Sample")), (QList<QStringList>{{"SampleID", "Weight"}, {"Q1", "3"}}));
  EXPECT_EQ(Rows(sampler.InfoList("Generic")), (QList<QStringList>{{"Batch"}, {"B1"}}));
  EXPECT_EQ(Rows(sampler.InfoList("Standard")), (QList<QStringList>{{"SampleID"}, {"S1"}}));

  // The exported text reads back whole.
  mPrompt.AnswerOpenFile(exported);
  sampler.RaiseEvent("ImportSampleInfo");
  // Importing the exported text restores P1 and P2 with their weights.
  EXPECT_EQ(Rows(sampler.InfoList("Sample")), (QList<QStringList>{{"SampleID", "Weight"}, {"P1", "1.5"}, {"P2", "2"}}));

  // A text that cannot be read shows the error and changes no list; a
  // cancelled dialog does nothing.
  mPrompt.AnswerOpenFile(exchange + "/missing.txt");
  // A missing file shows an error. The checks below find the lists unchanged by this and by the
  // cancelled dialog.
  sampler.RaiseEvent("ImportSampleInfo");
  EXPECT_FALSE(ErrorPanel().isEmpty());
  mPrompt.AnswerOpenFile(std::nullopt);
  sampler.RaiseEvent("ImportSampleInfo");
  EXPECT_EQ(Rows(sampler.InfoList("Sample")), (QList<QStringList>{{"SampleID", "Weight"}, {"P1", "1.5"}, {"P2", "2"}}));
  EXPECT_EQ(Rows(sampler.InfoList("Standard")), (QList<QStringList>{{"SampleID"}, {"S1"}}));
}

TEST_F(WindowExperimentTest, ExchangeWithoutASamplePreparationModuleIsAnError) {
  frmMain& window = StartWindow();
  // Without the sample preparation module there is no list to export. No file is written and an
  // error is shown.
  window.UnloadSamplePrepModule();
  const QString exchange = mProxy->Directory("Exchange");
  QDir().mkpath(exchange);
  mPrompt.AnswerSaveFile(exchange + "/none.txt");
  window.ExportSampleInfoFile();
  EXPECT_FALSE(QFile::exists(exchange + "/none.txt"));
  EXPECT_FALSE(ErrorPanel().isEmpty());
}

}  // namespace
