// The setup page of the acquisition frame: entries and panel, the views,
// details, layout, the table file and Copy Method.
#include "modules/acquisition/testsupport/AcqFrameTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CMethAcquis.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "platform/Desktop.h"
#include "platform/ScriptedUserPrompt.h"

namespace {

// Fixture helpers for the setup page. They reach the module through mModule, and every test that
// uses them calls Module() first.
class AcqSetupPageTest : public AcqFrameTest {
 protected:
  // Reads from the panel's own setup, so a test sees what the entries pushed into the panel rather
  // than what the entries hold.
  Variant PanelValue(const QString& pKey) { return mModule->PanelSetup()->ValueOf(pKey); }
  KVEntry& EntryOf(const char* pName) { return *mModule->Entry(QLatin1String(pName)); }
  // The panel shows a setup of its own, as its dialogs would.
  void PanelShows(const QString& pKey, const Variant& pValue) {
    // The changed copy reaches the module only through the panel's DisplaySetup call. The entries
    // must pick the value up from that call.
    auto setup = mModule->PanelSetup()->Clone();
    setup->SetValueOf(pKey, pValue);
    mModule->Panel()->Call(QStringLiteral("DisplaySetup"), Args{Variant(Variant::ObjectRef(setup))});
  }
};

// Choosing Custom (index 3) leaves the panel's 700 alone. Choosing High (index 2) writes its fixed
// 900.
TEST_F(AcqSetupPageTest, GainChoicesSetTheDetectorVoltageButCustomDoesNot) {
  Module();
  PanelShows(QStringLiteral("Voltage"), Variant(700.0));
  EntryOf("KVEGain").UserChoose(3);  // Custom
  EXPECT_EQ(PanelValue(QStringLiteral("Voltage")).ToDouble(), 700);
  EntryOf("KVEGain").UserChoose(2);  // High
  EXPECT_EQ(PanelValue(QStringLiteral("Voltage")).ToDouble(), 900);
}

// 700 matches none of the fixed voltages, so the gain falls to Custom. 650, 775 and 900 each name
// their own gain. ExWl and EmSlit copy straight into their entries.
TEST_F(AcqSetupPageTest, ThePanelsSetupComesBackIntoTheEntries) {
  Module();
  const struct {
    double Voltage;
    const char* Gain;
  } cases[] = {{700, "Custom"}, {650, "Low"}, {775, "Medium"}, {900, "High"}};
  for (const auto& c : cases) {
    PanelShows(QStringLiteral("Voltage"), Variant(c.Voltage));
    EXPECT_EQ(EntryOf("KVEGain").Value().ToString(), QLatin1String(c.Gain)) << c.Voltage;
  }
  PanelShows(QStringLiteral("ExWl"), Variant(420.0));
  EXPECT_EQ(EntryOf("KVEExWL").Value().ToDouble(), 420);
  PanelShows(QStringLiteral("EmSlit"), Variant(5.0));
  EXPECT_EQ(EntryOf("KVEEmSlit").Value().ToDouble(), 5);
}

// The reverse path: a user edit in an entry reaches the panel's setup.
TEST_F(AcqSetupPageTest, MirrorEntriesShowTheirValueInThePanel) {
  Module();
  EntryOf("KVEExWL").UserEdit(QStringLiteral("400"));
  EntryOf("KVEEmSlit").UserEdit(QStringLiteral("2.5"));
  EXPECT_EQ(PanelValue(QStringLiteral("ExWl")).ToDouble(), 400);
  EXPECT_EQ(PanelValue(QStringLiteral("EmSlit")).ToDouble(), 2.5);
  // Ranges come from the instrument's setup description.
  EXPECT_FALSE(EntryOf("KVEExWL").Range().isEmpty());
}

// With the interval at 1, an entered time of 2 is held back to 1. A time of 0.5 lies within the
// interval and is kept as typed.
TEST_F(AcqSetupPageTest, TheIntegrationTimeStaysWithinTheInterval) {
  Module();
  EntryOf("KVEInterval").SetValue(Variant(1.0));
  EntryOf("KVEIntTime").UserEdit(QStringLiteral("2"));
  EXPECT_EQ(EntryOf("KVEIntTime").Value().ToDouble(), 1);
  EntryOf("KVEIntTime").UserEdit(QStringLiteral("0.5"));
  EXPECT_EQ(EntryOf("KVEIntTime").Value().ToDouble(), 0.5);
}

// Only the first choice (index 0) sets the module's AutoLamp flag. Index 1 clears it.
TEST_F(AcqSetupPageTest, TheAutoLampFlagFollowsTheFirstChoice) {
  UCAcqTest& module = Module();
  EntryOf("KVEAutoLamp").UserChoose(1);
  EXPECT_FALSE(module.AutoLamp());
  EntryOf("KVEAutoLamp").UserChoose(0);
  EXPECT_TRUE(module.AutoLamp());
}

TEST_F(AcqSetupPageTest, DetailsTakeTheirHeightFromTheResultArea) {
  UCAcqTest& module = Module();
  // 720 x 500 pixels: 10800 x 7500 twips at 15 twips a pixel, room for
  // the whole page.
  module.show();
  module.resize(720, 500);
  // h is the page height in twips: 500 pixels at 15 twips a pixel.
  const int h = 7500;
  // pR is the setup area height. With pR 1440, the result panel runs from -30 and is 7500 - 1440 +
  // 45 = 6105 high. The graph and table are each 6060 high, the setup panel starts at 6075, and
  // the instrument panel starts 1410 + 15 below that, at 7500.
  const auto expectLayout = [&](int pR, const char* pWhen) {
    EXPECT_EQ(module.TwipsRect(module.PgSetup()), QRect(0, 0, 10815, h)) << pWhen;
    EXPECT_EQ(module.TwipsRect(module.PnlResult()), QRect(0, -30, 10815, h - pR + 45)) << pWhen;
    EXPECT_EQ(module.TwipsRect(module.Graph()).height(), h - pR) << pWhen;
    EXPECT_EQ(module.TwipsRect(module.Spread()).height(), h - pR) << pWhen;
    EXPECT_EQ(module.TwipsRect(module.PnlSetup()).top(), h - pR + 15) << pWhen;
    EXPECT_EQ(module.TwipsRect(module.PnlInst()).top(), h - pR + 15 + 1410 + 15) << pWhen;
    // Both detail buttons sit 450 twips above the page bottom, whatever pR is. The hide button is
    // also pinned at x 8370.
    EXPECT_EQ(module.TwipsRect(module.ShowDetailsButton()).top(), h - 450) << pWhen;
    EXPECT_EQ(module.TwipsRect(module.HideDetailsButton()).topLeft(), QPoint(8370, h - 450)) << pWhen;
  };
  expectLayout(1440, "at first");

  // A press followed by a release counts as a click on the picture button.
  module.ShowDetailsButton()->Press();
  module.ShowDetailsButton()->Release();
  EXPECT_TRUE(module.DetailsShown());
  EXPECT_TRUE(module.ShowDetailsButton()->isHidden());
  EXPECT_FALSE(module.HideDetailsButton()->isHidden());
  EXPECT_FALSE(module.PnlInst()->isHidden());
  // Showing details adds the instrument panel's 3585 twips to the 1440 setup area, and the views
  // lose the same height.
  EXPECT_EQ(module.SetupAreaHeight(), 1440 + 3585);
  expectLayout(1440 + 3585, "with details");

  module.HideDetailsButton()->Press();
  module.HideDetailsButton()->Release();
  EXPECT_FALSE(module.DetailsShown());
  EXPECT_TRUE(module.PnlInst()->isHidden());
  EXPECT_EQ(module.SetupAreaHeight(), 1440);
  expectLayout(1440, "details hidden again");
}

// After showing details the setup area needs 5025 twips. The resize below leaves the page only
// 3000, so the views keep their last height while the page and the detail buttons follow the new
// height.
TEST_F(AcqSetupPageTest, AControlSmallerThanItsSetupAreaKeepsTheLastViewHeights) {
  UCAcqTest& module = Module();
  module.show();
  module.resize(720, 500);
  module.ShowDetails();
  const int graphHeight = module.TwipsRect(module.Graph()).height();
  module.resize(720, 200);  // 3000 twips, less than 5025
  EXPECT_EQ(module.TwipsRect(module.Graph()).height(), graphHeight);
  EXPECT_EQ(module.TwipsRect(module.Spread()).height(), graphHeight);
  EXPECT_EQ(module.TwipsRect(module.PgSetup()).height(), 3000);
  EXPECT_EQ(module.TwipsRect(module.PnlSetup()).top(), graphHeight + 15);
  EXPECT_EQ(module.TwipsRect(module.ShowDetailsButton()).top(), 3000 - 450);
}

TEST_F(AcqSetupPageTest, ANarrowControlScrollsThePageSoThatEveryControlCanBeSeenWhole) {
  // The check is shared with the other frame tests and runs here on the module built by Module().
  ExpectEveryControlCanBeSeenWhole(Module());
}

// A module with an entry right of all others that only one of its modes
// shows.
class UCFarEntryModule : public UCAcqTest {
 public:
  using UCAcqTest::UCAcqTest;
  // Set by CreateEntries and hidden straight away, so at first it takes no room on the page.
  KVEntry* Far = nullptr;

 protected:
  void CreateEntries() override {
    UCAcqTest::CreateEntries();
    Far = AddEntry({"KVEFar", 12000, 150, 2000, "Far"});
    Far->hide();
  }
};

// The page scrolls only while what it shows does not fit: an entry of
// another mode asks for room once it shows, and none once it is hidden.
TEST_F(AcqSetupPageTest, ThePageScrollsOnlyWhileTheControlsItShowsDoNotFit) {
  // The module is made as the subclass, so its far entry is part of the page.
  std::unique_ptr<UCFarEntryModule> module(CAcqModuleBase::Make<UCFarEntryModule>(nullptr));
  module->show();
  module->resize(900, 500);  // 13515 twips: room for all but the far entry
  // The page's horizontal bar is used. Visibility is judged relative to the module, which is
  // shown.
  QScrollBar* bar = module->findChild<QScrollArea*>()->horizontalScrollBar();
  EXPECT_FALSE(bar->isVisibleTo(module.get()));
  module->Far->show();
  EXPECT_TRUE(bar->isVisibleTo(module.get()));
  module->Far->hide();
  EXPECT_FALSE(bar->isVisibleTo(module.get()));
}

// A module that notes when the table row is synchronised with the cursor.
class UCSyncingModule : public UCAcqTest {
 public:
  using UCAcqTest::UCAcqTest;
  QStringList* Log = nullptr;

 protected:
  // Logs instead of syncing, so the test can check where the sync falls among the host events.
  void SyncRowToCursor() override {
    if (Log) *Log << QStringLiteral("SyncRowToCursor");
  }
};

TEST_F(AcqSetupPageTest, SwitchingViewsTellsTheHostWhichIsActive) {
  std::unique_ptr<UCSyncingModule> module(CAcqModuleBase::Make<UCSyncingModule>(nullptr));
  QStringList log;
  module->Log = &log;
  // Each host event is logged as its name followed by its first argument, giving lines such as
  // "SpreadSelected76".
  module->SetEventSink([&log](const QString& pName, Args& pArgs) { log << pName + pArgs[0].ToString(); });

  QString command = QStringLiteral("ToTable");
  // Switching to the table syncs the row first, then tells the host the table is selected, then
  // the graph unselected. Going back (below) does no sync, and the selection order is reversed.
  module->Graph()->DoCommand(command);
  EXPECT_EQ(log, QStringList({QStringLiteral("SyncRowToCursor"), QStringLiteral("SpreadSelected76"),
                              QStringLiteral("GraphSelected0")}));
  EXPECT_TRUE(module->Graph()->isHidden());
  EXPECT_FALSE(module->Spread()->isHidden());
  EXPECT_FALSE(module->GraphShown());

  log.clear();
  command = QStringLiteral("ToGraph");
  module->Spread()->DoCommand(command);
  EXPECT_EQ(log, QStringList({QStringLiteral("GraphSelected124"), QStringLiteral("SpreadSelected0")}));
  EXPECT_FALSE(module->Graph()->isHidden());
  EXPECT_TRUE(module->Spread()->isHidden());
}

TEST_F(AcqSetupPageTest, TheTableIsSavedWhereTheUserSays) {
  UCAcqTest& module = Module();
  auto method = std::make_shared<CMethAcquis>();
  ASSERT_EQ(module.UpdateMethod(method), 0);
  ASSERT_EQ(module.LoadAcqData(MeasuredData(*method, {QStringLiteral("R1")}, {})), 0);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("table.txt"));
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  // An empty text clears the last shown error, so each later check sees only what this test
  // caused.
  CAppServices::ShowError(QString());
  QString save = QStringLiteral("Save");

  // No file name, as when the dialog is cancelled: nothing is written and no error is shown.
  prompt.AnswerSaveFile(std::nullopt);
  module.Spread()->DoCommand(save);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(CAppServices::ErrorShown(), QString());
  // The prompt asked once, with the title and default extension checked below.
  ASSERT_EQ(prompt.Asked().size(), 1);
  EXPECT_EQ(prompt.Asked()[0].File.Title, QStringLiteral("Save File"));
  EXPECT_EQ(prompt.Asked()[0].File.DefaultExtension, QStringLiteral("txt"));

  prompt.AnswerSaveFile(path);
  module.Spread()->DoCommand(save);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The header line is tab separated and ends in CR LF. Its second column is named after the R1
  // item.
  EXPECT_EQ(file.readLine(), QByteArray("Time [s]\tInt(Data.R1) [#]\r\n"));
  EXPECT_EQ(CAppServices::ErrorShown(), QString());

  // Writing into a folder that does not exist fails, and the failure surfaces as a shown error.
  prompt.AnswerSaveFile(dir.filePath(QStringLiteral("no/such/folder/table.txt")));
  module.Spread()->DoCommand(save);
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());
}

TEST_F(AcqSetupPageTest, CopyMethodPutsTheValidMethodOnTheClipboard) {
  UCAcqTest& module = Module();
  module.CopyMethodAction()->trigger();
  const QString text = CDesktop::ClipboardText();
  // The copied text starts with Reads, Interval and AutoLampOff, one tab-separated pair per line.
  EXPECT_TRUE(text.startsWith(QStringLiteral("Reads\t3\nInterval\t1\nAutoLampOff\tOn\n"))) << text.toStdString();
  auto method = std::make_shared<CMethAcquis>();
  ASSERT_EQ(module.UpdateMethod(method), 0);
  // One line feed per parameter of the method UpdateMethod builds, so the whole method is copied.
  // Unlike the table file, it has no carriage returns.
  EXPECT_EQ(text.count(QLatin1Char('\n')), method->ParamCount());
  EXPECT_FALSE(text.contains(QLatin1Char('\r')));

  // Entries that do not hold copy nothing and say which.
  CDesktop::SetClipboardText(QStringLiteral("untouched"));
  CAppServices::ShowError(QString());
  // An interval of 0 does not hold, so CopyMethod must leave the clipboard and name the entry.
  EntryOf("KVEInterval").SetValue(Variant(0.0));
  module.CopyMethod();
  EXPECT_EQ(CDesktop::ClipboardText(), QStringLiteral("untouched"));
  EXPECT_EQ(CAppServices::ErrorShown(), QStringLiteral("Invalid entry detected (Interval)"));
  EXPECT_TRUE(EntryOf("KVEInterval").IsMarked());

  // A copy that goes through says nothing of an earlier failure.
  EntryOf("KVEInterval").SetValue(Variant(1.0));
  // A stale context is set by hand, so the test can show that a copy that succeeds clears it.
  CErrorService::SetContext(QStringLiteral("Interval"));
  module.CopyMethod();
  EXPECT_NE(CDesktop::ClipboardText(), QStringLiteral("untouched"));
  EXPECT_EQ(CErrorService::Context(), QString());
}

// The method is refused with the entry to mend named in the status text
// (the error's context), and every entry that does not hold is marked.
TEST_F(AcqSetupPageTest, AnEntryThatDoesNotHoldIsMarkedAndNamed) {
  UCAcqTest& module = Module();
  const struct {
    const char* Meaning;
    std::vector<std::pair<const char*, double>> Values;
    const char* Named;
  } cases[] = {
      {"a bound method entry", {{"KVEReads", 0}}, "Reads"},
      {"one of the module's own entries", {{"KVEIntTime", -1}}, "Int. Time"},
      {"of two, the first asked", {{"KVEIntTime", -1}, {"KVEReads", 101}}, "Reads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    // Each case starts with a cleared method and context, so nothing from the last case can be
    // read as this one's result.
    module.ClearMethod();
    CErrorService::SetContext(QString());
    for (const auto& [entry, value] : c.Values) EntryOf(entry).SetValue(Variant(value));
    const int32_t refused = module.UpdateMethod(std::make_shared<CMethAcquis>());
    // Every refusal gives the same code. The entry is named only through ErrorText, which reads
    // the context.
    ASSERT_EQ(refused, CMethodEntries::InvalidEntryError());
    EXPECT_EQ(CErrorService::ErrorText(refused), QStringLiteral("Invalid entry detected (%1)").arg(QLatin1String(c.Named)));
    // Both values of the third case are marked, even though only Reads is named.
    for (const auto& [entry, value] : c.Values) EXPECT_TRUE(EntryOf(entry).IsMarked()) << entry;
  }
}

TEST_F(AcqSetupPageTest, TheRightButtonOnTheSetupPanelOpensThePopup) {
  UCAcqTest& module = Module();
  module.show();
  QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), module.PnlSetup()->mapToGlobal(QPointF(5, 5)),
                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // A left press on the panel leaves the popup closed.
  QCoreApplication::sendEvent(module.PnlSetup(), &left);
  EXPECT_FALSE(module.PopupMenu()->isVisible());
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), module.PnlSetup()->mapToGlobal(QPointF(5, 5)),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(module.PnlSetup(), &right);
  EXPECT_TRUE(module.PopupMenu()->isVisible());
  // The popup holds exactly one action, Copy Method.
  ASSERT_EQ(module.PopupMenu()->actions().size(), 1);
  EXPECT_EQ(module.PopupMenu()->actions()[0]->text(), QStringLiteral("Copy Method"));
  // Hidden so the open menu does not outlast the test.
  module.PopupMenu()->hide();
}

// Every item's curve has its own colour, from the palette every graph of
// the suite draws with (blue first): the legend tells Blank from W1.
TEST_F(AcqSetupPageTest, EachItemsCurveTakesItsOwnColourFromTheSharedPalette) {
  UCAcqTest& module = Module();
  auto method = std::make_shared<CMethAcquis>();
  ASSERT_EQ(module.UpdateMethod(method), 0);
  // One blank and two items give three curves, counted from 1.
  ASSERT_EQ(module.LoadAcqData(MeasuredData(*method, {QStringLiteral("Blank")}, {QStringLiteral("W1"), QStringLiteral("W2")})), 0);
  const KVGraph& graph = *module.Graph();
  ASSERT_EQ(graph.CurveCount(), 3);
  // A default graph supplies the shared palette to compare against.
  const KVGraph anyGraph;
  EXPECT_EQ(graph.CurveColour(1), QColor(0, 0, 255));
  for (int curve = 1; curve <= 3; ++curve) EXPECT_EQ(graph.CurveColour(curve), anyGraph.CurveColour(curve)) << curve;
  EXPECT_NE(graph.CurveColour(1), graph.CurveColour(2));
  EXPECT_NE(graph.CurveColour(2), graph.CurveColour(3));
}

}  // namespace
