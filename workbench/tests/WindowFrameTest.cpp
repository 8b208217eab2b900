// The window's frame: layout and splitter, the context toolbars' places,
// keys, the documentation folder, and closing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>

#include "WorkbenchTestSupport.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CUser.h"
#include "kvcontrols/C1Tab.h"
#include "kvcontrols/KVSpread.h"
#include "platform/Desktop.h"
#include "workbench/controls/CElidedLabel.h"
#include "workbench/controls/CPicButton.h"
#include "workbench/controls/TBGraphic.h"
#include "workbench/controls/TBMain.h"
#include "workbench/controls/TBReport.h"
#include "workbench/controls/TBResults.h"
#include "workbench/controls/TBTable.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {

int Twips(int pPixels) { return static_cast<int>(CTwips::FromPixelsX(pPixels)); }

class WindowFrameTest : public WorkbenchTest {
 protected:
  // The splitter dragged by pDelta twips.
  void Drag(int pDelta) {
    mWindow->SplitterDown();
    mWindow->SplitterMove(pDelta);
    mWindow->SplitterUp();
  }
  int SplitLeft() const { return static_cast<int>(mWindow->SplitLeft()); }
  int OuterWidth() const { return Twips(mWindow->frameGeometry().width()); }
};

TEST_F(WindowFrameTest, TheSplitterStaysAThousandTwipsFromEitherEdge) {
  frmMain& window = StartWindow();
  window.resize(800, 500);
  window.ArrangeForm();
  ASSERT_EQ(window.SplitRatio(), 0.8);
  EXPECT_EQ(SplitLeft(), Twips(window.centralWidget()->width()) * 4 / 5);
  EXPECT_EQ(window.ExpData()->x(), window.Splitter()->x() + CTwips::ToPixelsX(60));
  EXPECT_EQ(window.NavBar()->width(), window.Splitter()->x());

  Drag(-100000);
  EXPECT_EQ(SplitLeft(), 1000);
  EXPECT_DOUBLE_EQ(window.SplitRatio(), 1000.0 / Twips(window.centralWidget()->width()));
  Drag(100000);
  EXPECT_EQ(SplitLeft(), OuterWidth() - 1000);
  EXPECT_EQ(window.Splitter()->x(), CTwips::ToPixelsX(OuterWidth() - 1000));
  // A move without the button held does nothing.
  window.SplitterMove(-500);
  EXPECT_EQ(SplitLeft(), OuterWidth() - 1000);
  // On a window narrower than 2000 twips the right edge's rule wins.
  EXPECT_EQ(frmMain::ClampSplitter(500, 1800), 800);
  EXPECT_EQ(frmMain::ClampSplitter(1500, 9000), 1500);
}

TEST_F(WindowFrameTest, ContextToolbarsStandRightAlignedLeftOfTheSplitter) {
  frmMain& window = StartWindow();
  window.resize(1700, 600);
  window.ArrangeForm();
  window.ReportToolbar()->show();
  window.GraphToolbar()->show();
  window.TableToolbar()->show();
  window.ArrangeContextToolbars();
  const int right = SplitLeft() - 120;
  const int report = right - window.ReportToolbar()->WidthTwips();
  const int graph = report - window.GraphToolbar()->WidthTwips();
  const int table = graph - window.TableToolbar()->WidthTwips();
  EXPECT_EQ(window.ReportToolbar()->x(), CTwips::ToPixelsX(report));
  EXPECT_EQ(window.GraphToolbar()->x(), CTwips::ToPixelsX(graph));
  EXPECT_EQ(window.TableToolbar()->x(), CTwips::ToPixelsX(table));
  // A hidden toolbar takes no place.
  window.GraphToolbar()->hide();
  window.ArrangeContextToolbars();
  EXPECT_EQ(window.TableToolbar()->x(), CTwips::ToPixelsX(report - window.TableToolbar()->WidthTwips()));
  // The result toolbar keeps to the right edge, never left of the splitter.
  EXPECT_EQ(window.ResultsToolbar()->x(),
            CTwips::ToPixelsX(std::max(Twips(window.centralWidget()->width()) - window.ResultsToolbar()->WidthTwips() - 15,
                                       SplitLeft())));
}

// 1024 pixels at 96 DPI (as 1280 at 120 DPI) leave the report toolbar's
// editing set too little room left of the splitter: it never covers the
// main toolbar, whose Stop stays in reach, however narrow the window or far
// left the splitter. Run on past the splitter, it takes the result toolbar
// along instead of standing in front of part of it.
TEST_F(WindowFrameTest, TheContextToolbarsNeverCoverTheMainToolbarsStopNorTheResultToolbar) {
  frmMain& window = StartWindow();
  window.show();
  CPicButton* stop = window.MainToolbar()->Button(TBMain::Stop);
  CPicButton* page = window.ReportToolbar()->Button(TBReport::PageButton);
  QWidget* client = window.centralWidget();
  const auto reachable = [client](QWidget* pButton) {
    return client->childAt(pButton->mapTo(client, pButton->rect().center())) == pButton;
  };
  const struct {
    const char* Meaning;
    void (frmMain::*Show)(int32_t);
    int32_t Code;
    QWidget* Toolbar;
  } cases[] = {
      {"report template", &frmMain::ShowReportToolbar, 1 | 4, window.ReportToolbar()},
      {"report page", &frmMain::ShowReportToolbar, 2 | 4, window.ReportToolbar()},
      {"graph", &frmMain::ShowGraphToolbar, 0x7FF, window.GraphToolbar()},
  };
  for (const auto& c : cases) {
    (window.*c.Show)(c.Code);
    for (const int width : {1280, 1024, 800, 640}) {
      for (const int drag : {0, -100000, 100000}) {
        SCOPED_TRACE(testing::Message() << c.Meaning << ", " << width << " px, splitter at " << SplitLeft());
        window.resize(width, 600);
        window.ArrangeForm();
        Drag(drag);
        const QRect context = c.Toolbar->geometry();
        const QRect results = window.ResultsToolbar()->geometry();
        EXPECT_GE(context.left(), window.MainToolbar()->geometry().right() + 1);
        EXPECT_TRUE(reachable(stop));
        EXPECT_FALSE(context.intersects(results)) << "context " << context.left() << ".." << context.right()
                                                  << ", results " << results.left() << ".." << results.right();
        EXPECT_GE(results.left(), window.Splitter()->x());
        if (c.Toolbar == window.ReportToolbar() && page->mapTo(client, page->rect().center()).x() < client->width()) {
          EXPECT_TRUE(reachable(page));
        }
      }
    }
  }
  // Another tab hides the context toolbar: the result toolbar goes back to
  // the window's edge.
  window.resize(800, 600);
  window.ArrangeForm();
  window.ShowReportToolbar(1 | 4);
  ASSERT_GT(window.ResultsToolbar()->x(), window.Splitter()->x());
  window.ShowTab(QStringLiteral("TabManual"));
  EXPECT_EQ(window.ResultsToolbar()->x(),
            CTwips::ToPixelsX(std::max(Twips(client->width()) - window.ResultsToolbar()->WidthTwips() - 15, SplitLeft())));
}

// A message longer than the status bar is cut there and whole in the tool
// tip; the window keeps its size.
TEST_F(WindowFrameTest, ALongStatusMessageNeitherWidensTheWindowNorIsLost) {
  frmMain& window = StartWindow();
  window.resize(800, 500);
  QApplication::processEvents();
  const int width = window.width();
  const QString message = "Invalid value in the sample information file (" + QString(400, 'x') + ")";
  CAppServices::ShowError(message);
  QApplication::processEvents();
  EXPECT_EQ(window.width(), width);
  EXPECT_LE(window.StatusPanel(2)->sizeHint().width(), width);
  EXPECT_EQ(window.StatusPanel(2)->text(), message);
  auto* panel = qobject_cast<CElidedLabel*>(window.StatusPanel(2));
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->IsElided());
}

// A status text shows whole, its underscores and descenders too, in the
// window's font (Tahoma 11), in that font as large as 120 DPI makes it and
// in a larger one; the bar is never lower than its design height.
TEST_F(WindowFrameTest, TheStatusBarShowsItsTextsWholeInAnyFontSize) {
  frmMain& window = StartWindow();
  window.show();
  QStatusBar* bar = window.statusBar();
  const QFont design = window.font();
  for (const double points : {design.pointSizeF(), design.pointSizeF() * 120 / 96, 20.0}) {
    SCOPED_TRACE(testing::Message() << points << " pt");
    QFont font = design;
    font.setPointSizeF(points);
    window.setFont(font);
    // The panels, then the bar, then the window lay themselves out anew.
    for (int step = 0; step < 3; ++step) QApplication::processEvents();
    EXPECT_GE(bar->height(), CTwips::ToPixelsY(345));
    EXPECT_TRUE(window.rect().contains(bar->geometry()));
    for (const int index : {1, 2}) {
      QLabel* panel = window.StatusPanel(index);
      EXPECT_GE(panel->contentsRect().height(), panel->fontMetrics().height()) << "panel " << index;
      EXPECT_TRUE(bar->rect().contains(panel->geometry())) << "panel " << index;
    }
  }
  window.setFont(design);
}

TEST_F(WindowFrameTest, EscAsksToInterruptAndTheKeyStillReachesTheControl) {
  frmMain& window = StartWindow();
  // Yes without a run has nothing to stop: no flag is left for the next
  // command of the instrument.
  mPrompt.AnswerMessageBox(MsgAnswer::Yes);
  PressKey(Qt::Key_Escape);
  EXPECT_EQ(mPrompt.Asked().size(), 1);
  EXPECT_FALSE(CAppServices::AbortRequested());
  // F1 does nothing; a focused entry still gets what is typed.
  auto* entry = new QLineEdit(window.centralWidget());
  entry->show();
  entry->setFocus();
  PressKey(Qt::Key_F1);
  PressKey(Qt::Key_A, "a");
  EXPECT_EQ(entry->text(), "a");
  mPrompt.AnswerMessageBox(MsgAnswer::No);
  PressKey(Qt::Key_Escape);
  EXPECT_EQ(mPrompt.Asked().size(), 2);
}

// What a real prompt does to the focus: it takes it while it is open and
// leaves the window without a focused control when it closes.
class CFocusTakingPrompt : public IUserPrompt {
 public:
  CFocusTakingPrompt() : mInner(CUserPrompt::Set(this)) {}
  ~CFocusTakingPrompt() override { CUserPrompt::Set(mInner); }
  int32_t MessageBox(const MessageBoxRequest& pRequest) override {
    const int32_t answer = mInner->MessageBox(pRequest);
    QWidget* focus = QApplication::focusWidget();
    if (!focus && ModAppFct::State().MainWindow) focus = ModAppFct::State().MainWindow->focusWidget();
    if (focus) focus->clearFocus();
    return answer;
  }
  std::optional<QString> OpenFile(const FileDialogRequest& pRequest) override { return mInner->OpenFile(pRequest); }
  std::optional<QString> SaveFile(const FileDialogRequest& pRequest) override { return mInner->SaveFile(pRequest); }
  std::optional<QString> BrowseFolder(QWidget* pOwner, const QString& pTitle, const QString& pFolder) override {
    return mInner->BrowseFolder(pOwner, pTitle, pFolder);
  }
  bool PrintSetup(QWidget* pOwner, QPrinter& pPrinter) override { return mInner->PrintSetup(pOwner, pPrinter); }
  std::optional<QString> InputText(const TextInputRequest& pRequest) override { return mInner->InputText(pRequest); }

 private:
  IUserPrompt* mInner;
};

// One press, one action: the key travels up from the focused control, and
// neither a prompt nor a run that locks the focused control makes a later
// stop on its way a second press.
TEST_F(WindowFrameTest, OneKeyPressRunsItsActionOnceWhereverTheFocusIs) {
  frmMain& window = StartWindow();
  ModAppFct::State().AppConfig->SetText("KeyF2", "Baseline:Method:Baseline");
  int baselines = 0;
  CTestModule::SetScript("AcqA", "MeasureCorrection", [&](CTestModule&, Args& pArgs) {
    ++baselines;
    pArgs[1].ToObjectAs<CAcqData>()->SetCorrectionCount(1);
    return Variant(int32_t(0));
  });
  const CFocusTakingPrompt prompt;
  struct SFocus {
    const char* Meaning;
    std::function<QWidget*()> Control;
  };
  const SFocus places[] = {
      {"the tab bar", [&] { return window.NavBar()->Strip()->findChild<QTabBar*>(); }},
      {"the result list", [&] { return static_cast<QWidget*>(window.ExpData()->Grid()); }},
      {"nothing, after a prompt closed", [] { return static_cast<QWidget*>(nullptr); }},
  };
  for (const SFocus& place : places) {
    SCOPED_TRACE(place.Meaning);
    const auto focusOn = [&] {
      QWidget* control = place.Control();
      if (control) {
        control->setFocus();
        ASSERT_TRUE(window.focusWidget() == control || control->isAncestorOf(window.focusWidget()));
      } else if (QWidget* focus = window.focusWidget()) {
        focus->clearFocus();
      }
    };
    focusOn();
    const qsizetype asked = mPrompt.Asked().size();
    mPrompt.AnswerMessageBox(MsgAnswer::No);
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(mPrompt.Asked().size(), asked + 1);

    focusOn();
    baselines = 0;
    PressKey(Qt::Key_F2);
    EXPECT_EQ(baselines, 1);
    EXPECT_EQ(window.AppState(), frmMain::StateReady);
  }
}

// During a run Esc asks once, and Yes leaves the flag that stops it.
TEST_F(WindowFrameTest, EscDuringARunAsksOnceAndStopsIt) {
  frmMain& window = StartWindow();
  Module("Sampler").SetList(1, 0);
  const CFocusTakingPrompt prompt;
  bool abortAfterTheKey = false;
  CTestModule::SetScript("AcqA", "MeasureSample", [&](CTestModule&, Args&) {
    window.ExpData()->Grid()->setFocus();
    mPrompt.AnswerMessageBox(MsgAnswer::Yes);
    PressKey(Qt::Key_Escape);
    abortAfterTheKey = CAppServices::AbortRequested();
    return Variant(int32_t(0));
  });
  window.StartAcquisition();
  EXPECT_EQ(mPrompt.MessageTexts(), QStringList{"Do you really want to interrupt the measurement?"});
  EXPECT_TRUE(abortAfterTheKey);
  EXPECT_FALSE(CAppServices::AbortRequested());
}

TEST_F(WindowFrameTest, DocumentationOpensTheStoresFolderWithTheGuideInTheFileManager) {
  SetRecordEvents("True");
  frmMain& window = StartWindow();
  // A store made before the guide came with the programs gets it.
  const QString folder = mProxy->Directory("Docu");
  for (const QString& name : QDir(folder).entryList(QDir::Files)) ASSERT_TRUE(QFile::remove(folder + "/" + name));
  window.MenuEntry("mnuHelp", 1)->trigger();
  EXPECT_EQ(mDesktop.OpenedFolders(), QStringList{folder});
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
  EXPECT_EQ(ReadAll(folder + "/README.html"), ReadAll(CStoreSetup::GuideFolder() + "/README.html"));
  EXPECT_FALSE(ReadAll(folder + "/README.html").isEmpty());
  // The file manager is looked for only once the command has handed the
  // folder over: not found then, it is shown and logged when that comes.
  const QString reason = "no program that opens folders is installed: xdg-open found none for " + folder;
  mDesktop.NotShown(reason);
  EXPECT_EQ(window.StatusPanel(2)->text(), "File not found (" + reason + ")");
  const QStringList events = EventTexts();
  EXPECT_EQ(events.value(events.size() - 1), "Error opening the documentation: File not found (" + reason + ")");
  // A folder that is not there is an error in the status bar.
  QDir(folder).removeRecursively();
  window.MenuEntry("mnuHelp", 1)->trigger();
  EXPECT_FALSE(window.StatusPanel(2)->text().isEmpty());
}

TEST_F(WindowFrameTest, ClosingIsRefusedWhileTheWindowWorksAndLeavesNoAbortBehind) {
  frmMain& window = StartWindow();
  // A measurement runs: it is told to stop, the window stays.
  window.SetAppState(frmMain::StateRunning);
  EXPECT_FALSE(window.close());
  EXPECT_EQ(mDesktop.Beeps(), 1);
  EXPECT_TRUE(CAppServices::AbortRequested());
  CAppServices::SetAbortRequested(false);
  window.SetAppState(frmMain::StateReady);
  // Another command waits: refused, and nothing is aborted.
  CAppServices::SetBusy(true);
  EXPECT_FALSE(window.close());
  EXPECT_EQ(mDesktop.Beeps(), 2);
  EXPECT_FALSE(CAppServices::AbortRequested());
  CAppServices::SetBusy(false);
  // "No" keeps the window, without an abort flag.
  mPrompt.AnswerMessageBox(MsgAnswer::No);
  EXPECT_FALSE(window.close());
  EXPECT_FALSE(CAppServices::AbortRequested());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(mPrompt.MessageTexts().last(),
            "The current method might have changed\nDo you want to exit without saving changes?");
}

TEST_F(WindowFrameTest, AClosingDuringTheStartIsRefused) {
  bool refused = false;
  CTestModule::SetScript("Manual", "ConnectInstrument", [this, &refused](CTestModule&, Args&) {
    EXPECT_TRUE(mWindow->StartingUp());
    refused = !mWindow->close();
    return Variant(int32_t(0));
  });
  frmMain& window = StartWindow();
  EXPECT_TRUE(refused);
  EXPECT_EQ(mDesktop.Beeps(), 1);
  // The connection was not aborted.
  EXPECT_FALSE(CAppServices::AbortRequested());
  EXPECT_EQ(window.AppState(), frmMain::StateReady);
}

TEST_F(WindowFrameTest, AConfirmedCloseRemovesTheModulesAndEndsTheProgram) {
  StartProgram();
  auto process = Method("Full", {AcqMethod("TestAcqA", "Full"), SubMethod<CMethCalc>("TestCalc", "C"),
                                 SubMethod<CMethPresent>("TestReport", "P")});
  frmMain& window = OpenWindow(WriteRecordFile("full", process, "mth"));
  const QString login = ModAppFct::State().CurrentUser->LoginName();
  window.resize(700, 450);
  mPrompt.AnswerMessageBox(MsgAnswer::Yes);
  CTestModule::TakeJournal();
  window.MenuEntry("mnuFile", 12)->trigger();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(CTestModule::TakeJournal(),
            (QStringList{"Sampler.Terminate", "Sampler.ReleaseExtender", "AcqA.Terminate", "AcqA.ReleaseExtender",
                         "Calc.Terminate", "Calc.ReleaseExtender", "Manual.Terminate", "Manual.ReleaseExtender",
                         "Report.Terminate", "Report.ReleaseExtender"}));
  EXPECT_FALSE(CAppServices::AbortRequested());
  // The program ended: its state is released and the position stored.
  EXPECT_FALSE(ModAppFct::State().DBProxy);
  auto config = std::make_shared<CConfig>();
  ASSERT_EQ(mProxy->LoadUserConfig(login, config), 0);
  EXPECT_FALSE(config->GetText("KVAcquisition.WinPos").isEmpty());
}

}  // namespace
