// The workbench window: its controls and their layout, the splitter, the
// menus, the keys, the caption, the context toolbars and closing.
#include "frmMain.h"
#include "CrashCopy.h"
#include "WorkbenchText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSessionManager>
#include <QStatusBar>
#include <QWindow>

#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CResults.h"
#include "kvbase/CStampedRecord.h"
#include "platform/EndSignals.h"
#include "platform/Desktop.h"
#include "platform/Diagnostics.h"
#include "platform/FileErrors.h"
#include "platform/UserPrompt.h"
#include "services/AppOptions.h"
#include "services/CDBProxy.h"
#include "services/ModAppFct.h"
#include "services/ModMain.h"
#include "services/StoreSetup.h"
#include "workbench/controls/CElidedLabel.h"
#include "workbench/controls/TBGraphic.h"
#include "workbench/controls/TBMain.h"
#include "workbench/controls/TBReport.h"
#include "workbench/controls/TBResults.h"
#include "workbench/controls/TBTable.h"
#include "workbench/controls/ToolbarArt.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

// The splitter between the navigation bar and the result list: a thin bar
// the user drags. Its clamp and the split ratio are the window's rules, so
// it only reports the mouse in twips.
class CSplitBar : public QWidget {
 public:
  explicit CSplitBar(frmMain* pOwner) : QWidget(pOwner), mOwner(pOwner) {
    setObjectName(QStringLiteral("ImgSplit"));
    setCursor(Qt::SplitHCursor);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xB8, 0xC8, 0xE0));
    setPalette(palette);
  }

 protected:
  void mousePressEvent(QMouseEvent* pEvent) override {
    if (pEvent->button() == Qt::LeftButton) mOwner->SplitterDown();
  }
  void mouseMoveEvent(QMouseEvent* pEvent) override {
    mOwner->SplitterMove(static_cast<int>(CTwips::FromPixelsX(qRound(pEvent->position().x()))));
  }
  void mouseReleaseEvent(QMouseEvent* pEvent) override {
    if (pEvent->button() == Qt::LeftButton) mOwner->SplitterUp();
  }

 private:
  frmMain* mOwner;
};

namespace {

// Design places and sizes, in twips.
constexpr int kToolbarHeight = 615;
constexpr int kNavTop = 600;
constexpr int kStatusBarHeight = 345;
constexpr int kSplitterWidth = 75;
constexpr int kResultsGap = 60;
constexpr int kContextToolbarGap = 120;
// The splitter keeps this far from either edge of the window.
constexpr int kSplitterMargin = 1000;

int PxX(double pTwips) { return CTwips::ToPixelsX(pTwips); }
int PxY(double pTwips) { return CTwips::ToPixelsY(pTwips); }
double TwX(int pPixels) { return CTwips::FromPixelsX(pPixels); }
double TwY(int pPixels) { return CTwips::FromPixelsY(pPixels); }

// Places a control in twips; a negative size is a step that fails, and the
// control keeps what it had.
void SetLeft(QWidget* pWidget, double pLeft) { pWidget->move(PxX(pLeft), pWidget->y()); }
void SetWidth(QWidget* pWidget, double pWidth) {
  if (pWidth >= 0) pWidget->resize(PxX(pWidth), pWidget->height());
}
void SetHeight(QWidget* pWidget, double pHeight) {
  if (pHeight >= 0) pWidget->resize(pWidget->width(), PxY(pHeight));
}

// The status bar: as high as the design has it, or higher where its font
// needs more, so that its texts show whole, underscores and descenders
// too, at every resolution and font size.
class CStatusBar : public QStatusBar {
 public:
  explicit CStatusBar(QWidget* pParent) : QStatusBar(pParent) {}
  QSize sizeHint() const override { return AtLeastDesign(QStatusBar::sizeHint()); }
  QSize minimumSizeHint() const override { return AtLeastDesign(QStatusBar::minimumSizeHint()); }

 private:
  static QSize AtLeastDesign(QSize pSize) {
    pSize.setHeight(std::max(pSize.height(), PxY(kStatusBarHeight)));
    return pSize;
  }
};

// The menus. Entries with "yes" in the right column show only to users who
// may create methods; whole menus likewise. A command not in this build
// leaves its entry disabled.
struct SMenuEntry {
  const char* Text;  // nullptr: a separator
  const char* Shortcut;
  bool NeedsRight;
  void (frmMain::*Command)();
};
struct SMenu {
  const char* TopName;
  const char* Text;
  const char* ArrayName;
  bool NeedsRight;
  QList<SMenuEntry> Entries;
};

const QList<SMenu>& Menus() {
  static const QList<SMenu> menus = {
      {"mnuFileTop",
       "&File",
       "mnuFile",
       false,
       {{"New Method", nullptr, true, &frmMain::StartNewMethod},
        {"Load Method", nullptr, false, &frmMain::LoadMethodFile},
        {"Save Method", nullptr, true, &frmMain::SaveMethodFile},
        {nullptr, nullptr, true, nullptr},
        {"Clear Data", nullptr, false, &frmMain::ClearData},
        {"Load Data", nullptr, false, &frmMain::LoadResultFile},
        {"Save Data", nullptr, false, &frmMain::ExportResult},
        {nullptr, nullptr, false, nullptr},
        {"Clear Experiment", nullptr, true, &frmMain::ClearExperimentAsk},
        {"Load Experiment", nullptr, true, &frmMain::LoadExperimentFile},
        {"Save Experiment", nullptr, true, &frmMain::SaveExperimentFile},
        {nullptr, nullptr, true, nullptr},
        {"Exit", nullptr, false, nullptr}}},
      {"mnuActionsTop",
       "Actions",
       "mnuActions",
       true,
       {{"Start Quillet Calculator", "Ctrl+F", false, &frmMain::StartQuilletCalculator},
        {"Send Curves to Quillet Calculator", "Ctrl+S", false, &frmMain::SendCurvesToCalculator}}},
      {"mnuOptionsTop",
       "Options",
       "mnuOptions",
       true,
       {{"Shortcut Keys", nullptr, false, &frmMain::EditShortcutKeys},
        {nullptr, nullptr, false, nullptr},
        {"Data Options", nullptr, false, &frmMain::EditDataOptions},
        {"Display Options", nullptr, false, &frmMain::EditDisplayOptions},
        {nullptr, nullptr, false, nullptr},
        {"New Calculator", nullptr, false, &frmMain::SelectCalculator},
        {"New Presentation", nullptr, false, &frmMain::SelectPresentation}}},
      {"mnuHelpTop",
       "Help",
       "mnuHelp",
       false,
       {{"About", nullptr, false, &frmMain::ShowAbout}, {"Documentation", nullptr, false, &frmMain::OpenDocumentation}}},
  };
  return menus;
}

constexpr int kExitEntry = 12;

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

QString WorkbenchText::Text(const char* pKey, const char* pDefault) {
  return CLocalizer::GetText(QString::fromLatin1(pKey), QString::fromLatin1(pDefault));
}

struct frmMain::SFiledResult {
  std::weak_ptr<const CResults> Result;
  CResults::SMark Mark;
  QString Path;  // the file; "" for a record of the store
};

QString WorkbenchText::RecordLine(const CStampedRecord& pRecord) {
  return pRecord.Name() + QStringLiteral(" (") + pRecord.Identity() + QLatin1Char(')');
}

frmMain::frmMain(QWidget* pParent) : QMainWindow(pParent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Tavrix - Acquisition"));
  setFont(QFont(QStringLiteral("Tahoma"), 11));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
  setPalette(palette);
  BuildControls();
  BuildMenus();
  BuildStatusBar();
  ConnectControls();
  resize(PxX(14490), PxY(8685));
  // The menus are off while a command waits, whatever the mode.
  CBusyGuard::Follow(this, [this](bool) { UpdateMenus(); });
  // Key preview: the window sees every key before the focused control,
  // which still receives it.
  qApp->installEventFilter(this);
  // SIGTERM, SIGHUP and SIGINT close the window as its close box does.
  CEndSignals::Watch(this);
  // A session that ends asks the window like any other close.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& pManager) {
    if (!mUnloaded && !QueryClose()) pManager.cancel();
  });
}

frmMain::~frmMain() {
  qApp->removeEventFilter(this);
  // Nothing may call back into a window that is going: the controls and
  // modules lose their way to it first.
  for (QPointer<CExtender>& slot : mSlots) {
    if (slot) slot->SetEventHandler(nullptr);
  }
  for (CAxControl* control : std::initializer_list<CAxControl*>{mNavBar, mExpData, mTBMain, mTBResults, mTBGraphic,
                                                                mTBTable, mTBReport}) {
    if (control) control->SetEventSink(nullptr);
  }
  if (!mUnloaded) {
    CAppServices::BindErrorPanel(static_cast<QLabel*>(nullptr));
    CAppServices::BindStatusPanel(static_cast<QLabel*>(nullptr));
  }
}

void frmMain::BuildControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("PnlClient"));
  setCentralWidget(central);
  // The window's own layout rules place the controls whenever the client
  // area changes size.
  central->installEventFilter(this);

  auto* strip = new QLabel(central);
  strip->setObjectName(QStringLiteral("ImgToolbar"));
  strip->setPixmap(ToolbarArt::Background(false));
  strip->setScaledContents(true);
  strip->setGeometry(PxX(-15), 0, PxX(14445), PxY(kToolbarHeight));
  mImgToolbar = strip;

  mTBMain = new ::TBMain(central);
  mTBMain->move(0, 0);
  mTBTable = new TBTable(central);
  mTBTable->move(PxX(5100), 0);
  mTBGraphic = new TBGraphic(central);
  mTBGraphic->move(PxX(6600), 0);
  mTBReport = new TBReport(central);
  mTBReport->move(PxX(8430), 0);
  mTBResults = new TBResults(central);
  mTBResults->move(PxX(11880), 0);
  for (QWidget* toolbar : std::initializer_list<QWidget*>{mTBMain, mTBTable, mTBGraphic, mTBReport, mTBResults})
    toolbar->resize(toolbar->sizeHint());
  mTBTable->hide();
  mTBGraphic->hide();
  mTBReport->hide();

  mNavBar = new UCNavBar(central);
  mNavBar->setGeometry(0, PxY(kNavTop), PxX(11175), PxY(7725));

  mImgSplit = new CSplitBar(this);
  mImgSplit->setParent(central);
  mImgSplit->setGeometry(PxX(11190), 0, PxX(kSplitterWidth), PxY(8250));

  mExpData = new UCResults(central);
  mExpData->setObjectName(QStringLiteral("UCExpData"));
  mExpData->setGeometry(PxX(11280), PxY(kNavTop), PxX(3195), PxY(7725));
  // The toolbars stand in front of the strip picture.
  for (QWidget* toolbar : std::initializer_list<QWidget*>{mTBMain, mTBTable, mTBGraphic, mTBReport, mTBResults})
    toolbar->raise();
}

void frmMain::BuildMenus() {
  int top = 0;
  for (const SMenu& menu : Menus()) {
    QMenu* topMenu = menuBar()->addMenu(QString::fromLatin1(menu.Text));
    topMenu->setObjectName(QString::fromLatin1(menu.TopName));
    topMenu->menuAction()->setObjectName(QString::fromLatin1(menu.TopName));
    mTopMenus[top++] = topMenu;
    int index = 0;
    for (const SMenuEntry& entry : menu.Entries) {
      QAction* action = entry.Text ? topMenu->addAction(QString::fromLatin1(entry.Text)) : topMenu->addSeparator();
      action->setObjectName(QString::fromLatin1(menu.ArrayName));
      action->setProperty(CLocalizer::kIndexProperty, QString::number(index));
      if (entry.Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(entry.Shortcut)));
      const bool isExit = menu.ArrayName == QLatin1String("mnuFile") && index == kExitEntry;
      if (isExit) {
        // Exit goes the way of the close box, through the closing rules.
        connect(action, &QAction::triggered, this, &QWidget::close);
      } else if (entry.Command) {
        const auto command = entry.Command;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
      } else if (entry.Text) {
        action->setEnabled(false);
      }
      ++index;
    }
  }
}

void frmMain::BuildStatusBar() {
  auto* bar = new CStatusBar(this);
  bar->setObjectName(QStringLiteral("SbStatusBar"));
  bar->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    // A message longer than the panel is cut with "…" and shown whole as
    // the tool tip; a plain label widened the window to fit it.
    auto* panel = new CElidedLabel(bar, PxX(i == 0 ? 2400 : 6000));
    panel->setObjectName(QStringLiteral("sbPanel%1").arg(i + 1));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->installEventFilter(this);
    mPanels[i] = panel;
  }
  mPanels[0]->setMinimumWidth(PxX(2400));
  bar->addWidget(mPanels[0]);
  bar->addWidget(mPanels[1], 1);
  setStatusBar(bar);
}

void frmMain::ConnectControls() {
  mNavBar->SetEventSink([this](const QString& pName, Args&) {
    if (pName == QLatin1String("TabSelected")) OnTabSelected();
  });
  mExpData->SetEventSink([this](const QString& pName, Args& pArgs) {
    const int32_t index = pArgs.empty() ? 0 : pArgs[0].ToLong();
    if (pName == QLatin1String("ResultUnselected")) {
      OnResultUnselected(index);
    } else if (pName == QLatin1String("ResultSelected")) {
      OnResultSelected(index);
    } else if (pName == QLatin1String("ResultCleared")) {
      ClearData();
      // The modules show no result now: a status that spoke of the one
      // restored or loaded no longer holds.
      CAppServices::ShowStatus(QString());
    }
  });
  const auto status = [](Args& pArgs, int pIndex) { return pArgs.size() > size_t(pIndex) ? pArgs[pIndex].ToString() : QString(); };
  mTBMain->SetEventSink([this, status](const QString& pName, Args& pArgs) {
    if (pName == QLatin1String("StatusChanged")) OnMainToolbar(status(pArgs, 0), status(pArgs, 1));
  });
  mTBResults->SetEventSink([this, status](const QString& pName, Args& pArgs) {
    if (pName == QLatin1String("StatusChanged")) OnResultsToolbar(status(pArgs, 0), status(pArgs, 1));
  });
  const QList<std::pair<CAxControl*, QString>> context = {
      {mTBGraphic, QStringLiteral("Graph")}, {mTBTable, QStringLiteral("Table")}, {mTBReport, QStringLiteral("Report")}};
  // A plain variable, not a structured binding, goes into the lambda: the
  // fuzz build's compiler cannot capture a binding.
  for (const auto& entry : context) {
    const QString type = entry.second;
    entry.first->SetEventSink([this, status, type](const QString& pName, Args& pArgs) {
      if (pName == QLatin1String("StatusChanged")) OnContextToolbar(type, status(pArgs, 0), status(pArgs, 1));
    });
  }
}

void frmMain::BeginAction() { CErrorService::SetContext(QString()); }

void frmMain::RunCommand(void (frmMain::*pCommand)()) {
  // No second command while one waits; this one holds the window busy
  // for its length.
  if (CBusyGuard::RefuseCommand()) return;
  const CBusyGuard busy;
  BeginAction();
  try {
    (this->*pCommand)();
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

QWidget* frmMain::Splitter() const { return mImgSplit; }

QLabel* frmMain::StatusPanel(int pPanel) const { return pPanel == 1 || pPanel == 2 ? mPanels[pPanel - 1] : nullptr; }

QMenu* frmMain::TopMenu(const QString& pName) const {
  for (QMenu* menu : mTopMenus)
    if (menu && menu->objectName() == pName) return menu;
  return nullptr;
}

QAction* frmMain::MenuEntry(const QString& pMenu, int pIndex) const {
  for (QMenu* menu : mTopMenus) {
    if (!menu) continue;
    for (QAction* action : menu->actions()) {
      if (action->objectName() == pMenu && action->property(CLocalizer::kIndexProperty).toString().toInt() == pIndex)
        return action;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Layout and splitter
// ---------------------------------------------------------------------------

void frmMain::ArrangeForm() {
  QWidget* client = centralWidget();
  // The status bar is part of the client area in the window's twips rules.
  const int statusPx = statusBar() ? statusBar()->height() : PxY(kStatusBarHeight);
  const double scaleWidth = TwX(client->width());
  const double scaleHeight = TwY(client->height() + statusPx);
  const double statusHeight = TwY(statusPx);
  const double splitLeft = scaleWidth * mSplitRatio;

  mSplitLeft = splitLeft;
  SetLeft(mImgSplit, splitLeft);
  SetHeight(mImgSplit, scaleHeight);
  SetHeight(mNavBar, scaleHeight - kNavTop - statusHeight);
  SetWidth(mNavBar, splitLeft);
  SetLeft(mExpData, splitLeft + kResultsGap);
  SetHeight(mExpData, scaleHeight - kNavTop - statusHeight);
  SetWidth(mExpData, scaleWidth - (splitLeft + kResultsGap) - kResultsGap);
  SetWidth(mImgToolbar, scaleWidth);
  // The result toolbar follows the context toolbars' places.
  ArrangeContextToolbars();
}

void frmMain::ArrangeContextToolbars() {
  const auto contextToolbars = {static_cast<CPicToolbar*>(mTBReport), static_cast<CPicToolbar*>(mTBGraphic),
                                static_cast<CPicToolbar*>(mTBTable)};
  int width = 0;
  for (const CPicToolbar* toolbar : contextToolbars)
    if (!toolbar->isHidden()) width += toolbar->WidthTwips();
  int x = static_cast<int>(std::min(mSplitLeft - kContextToolbarGap, TwX(frameGeometry().width())));
  // Never over the main toolbar, whose Stop must stay in reach: where the
  // room left of the splitter is too small, they run on past it.
  x = std::max(x, static_cast<int>(TwX(mTBMain->x())) + mTBMain->WidthTwips() + width);
  const int contextRight = x;
  // Right to left: report, graph, table.
  for (CPicToolbar* toolbar : contextToolbars) {
    if (toolbar->isHidden()) continue;
    x -= toolbar->WidthTwips();
    toolbar->resize(toolbar->sizeHint());
    SetLeft(toolbar, x);
  }
  // The result toolbar keeps to the right edge, never left of the splitter.
  // Where the context toolbars run on past the splitter it follows them
  // rather than stand half hidden behind them; what finds no room then lies
  // beyond the window's edge, as it does in any window too narrow for it.
  double resultsLeft = std::max(TwX(centralWidget()->width()) - mTBResults->WidthTwips() - 15, mSplitLeft);
  if (width > 0) resultsLeft = std::max(resultsLeft, static_cast<double>(contextRight));
  SetLeft(mTBResults, resultsLeft);
}

void frmMain::HideContextToolbars() {
  mTBGraphic->hide();
  mTBTable->hide();
  mTBReport->hide();
  ArrangeContextToolbars();
}

void frmMain::SplitterDown() { mSplitDragging = true; }

void frmMain::SplitterUp() { mSplitDragging = false; }

void frmMain::SplitterMove(int pXTwips) {
  if (!mSplitDragging) return;
  const double p = ClampSplitter(mSplitLeft + pXTwips, TwX(frameGeometry().width()));
  mSplitLeft = p;
  SetLeft(mImgSplit, p);
  const double scaleWidth = TwX(centralWidget()->width());
  if (scaleWidth > 0) mSplitRatio = p / scaleWidth;
  ArrangeForm();
}

double frmMain::ClampSplitter(double pLeft, double pOuterWidth) {
  return std::min(pOuterWidth - kSplitterMargin, std::max(double(kSplitterMargin), pLeft));
}

// ---------------------------------------------------------------------------
// Caption, context toolbars, documentation
// ---------------------------------------------------------------------------

void frmMain::UpdateCaption(const QString& pText) { setWindowTitle(QStringLiteral("Tavrix: ") + pText); }

void frmMain::ShowContextToolbar(int pWhich, int32_t pMenuCode) {
  // pWhich: 1 table, 2 graph, 3 report, as the navigation bar keeps their
  // menu codes per tab.
  CMenuCodeToolbar* table = mTBTable;
  CMenuCodeToolbar* graph = mTBGraphic;
  CPicToolbar* shown = pWhich == 1 ? static_cast<CPicToolbar*>(table)
                                   : pWhich == 2 ? static_cast<CPicToolbar*>(graph) : mTBReport;
  if (pMenuCode != 0) {
    for (CPicToolbar* other : std::initializer_list<CPicToolbar*>{mTBTable, mTBGraphic, mTBReport}) {
      if (other != shown) other->hide();
    }
  }
  mNavBar->SetMenuCode(pWhich, pMenuCode);
  if (pWhich == 1) table->Setup(pMenuCode);
  if (pWhich == 2) graph->Setup(pMenuCode);
  if (pWhich == 3) mTBReport->Setup(pMenuCode);
  shown->setVisible(pMenuCode != 0);
  ArrangeContextToolbars();
}

void frmMain::ShowTableToolbar(int32_t pMenuCode) { ShowContextToolbar(1, pMenuCode); }

void frmMain::ShowGraphToolbar(int32_t pMenuCode) { ShowContextToolbar(2, pMenuCode); }

void frmMain::ShowReportToolbar(int32_t pMenuCode) { ShowContextToolbar(3, pMenuCode); }

void frmMain::OpenDocumentation() {
  const auto& store = ModAppFct::State().DBProxy;
  if (!store) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  // The file manager gets the folder as one argument: no command line is
  // built, so no folder name can change what runs.
  const QString folder = store->Directory(QStringLiteral("Docu"));
  // A store made before this build gets the programs' own guide now; one
  // this account cannot write to keeps what it holds and opens all the same.
  if (CStoreSetup::InstallGuide(folder) != 0)
    qCDebug(lcUi).noquote() << "user's guide not put into" << folder << ":" << CErrorService::Context();
  CErrorService::SetContext(folder);
  // A file manager that is not found only once xdg-open runs is as much
  // this command's failure as one found missing at once: shown and logged
  // when it comes, whatever the window does by then.
  CErrorService::Check(CDesktop::OpenFolder(folder, [](const QString& pReason) {
    CErrorService::SetContext(pReason);
    const QString text = CErrorService::ErrorText(PlatformError::FileNotFound);
    CErrorService::SetContext(QString());
    CAppServices::ShowError(text);
    ModAppFct::LogError(QStringLiteral("Error opening the documentation"), text);
  }));
  CErrorService::SetContext(QString());
}

// ---------------------------------------------------------------------------
// Keys and the status bar
// ---------------------------------------------------------------------------

bool frmMain::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pEvent->type() == QEvent::MouseButtonPress && (pWatched == mPanels[0] || pWatched == mPanels[1])) {
    OnStatusPanelClick();
  } else if (pEvent->type() == QEvent::Resize && pWatched == centralWidget()) {
    ArrangeForm();
  } else if (pEvent->type() == QEvent::KeyPress && pWatched == windowHandle() && !mUnloaded) {
    // A key the user presses reaches the window's platform window once,
    // before it goes on to the focused control (which still gets it). The
    // window takes it there: among the controls the key travels up from
    // the focus, and an action that moves the focus (a prompt, a locked
    // tab strip) would make a later stop on that way look like a new key.
    HandleKey(static_cast<QKeyEvent*>(pEvent)->key());
  }
  return QMainWindow::eventFilter(pWatched, pEvent);
}

void frmMain::HandleKey(int pKey) {
  BeginAction();
  try {
    // Asked at any time, also without a run. Yes while nothing runs or
    // waits has nothing to stop: the flag goes again, as after a refused
    // close, or it would stop the next command of the instrument.
    if (pKey == Qt::Key_Escape) {
      ModAppFct::AskInterruptMeasurement();
      if (mAppState != StateRunning && !CAppServices::Busy()) CAppServices::SetAbortRequested(false);
    }
    // F2 to F12 are the function keys; F1 and the rest do nothing here.
    if (pKey >= Qt::Key_F2 && pKey <= Qt::Key_F12) ExecuteFunctionKey(pKey - Qt::Key_F1 + 1);
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

// ---------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------

bool frmMain::ConfirmExit() {
  try {
    const QString text = CLocalizer::GetText(QStringLiteral("The current method might have changed"), QString()) +
                         QLatin1Char('\n') +
                         CLocalizer::GetText(QStringLiteral("Do you want to exit without saving changes?"), QString());
    MessageBoxRequest request;
    request.Owner = this;
    request.Text = text;
    request.Buttons = MsgButtons::YesNo;
    // A program that the session ends goes: what the close keeps (the
    // records given back, the settings) is kept only if it closes.
    request.Unattended = MsgAnswer::Yes;
    return CUserPrompt::Instance().MessageBox(request) == MsgAnswer::Yes;
  } catch (const KvError&) {
    return true;
  }
}

bool frmMain::QueryClose() {
  if (mUnloaded) return true;
  if (mAppState == StateRunning) {
    // Only a running measurement is told to stop: it notices the flag at
    // its next poll. A flag left behind by a refused close would stop
    // every later command of the instrument.
    CAppServices::SetAbortRequested(true);
    CAppServices::Wait(0.1);
  }
  // A command that waits keeps the window (or, when the program ends by a
  // signal, is stopped and the close comes again once it has ended).
  if (CBusyGuard::RefuseClose(nullptr)) return false;
  if (mAppState == StateRunning || mStartingUp) {
    CDesktop::Beep();
    return false;
  }
  if (!ConfirmExit()) return false;
  if (CEndSignals::Ending()) KeepUnsavedResults();
  // The presentation module goes last, also through Terminate and
  // ReleaseExtender, so that every module lets go of what it holds.
  for (EModule kind : {EModule::SamplePrep, EModule::Acq, EModule::Calc, EModule::Manual, EModule::Report})
    UnloadModule(kind);
  ModAppOptions::SaveWindowPos(this);
  // The session ends normally: its crash copy is no longer the last word
  // of a run, and the next session may write over it.
  if (mCrashCopy) mCrashCopy->EndSession();
  CAppState& state = ModAppFct::State();
  if (state.MainWindow == this) state.MainWindow = nullptr;
  ModMain::ExitApplication();
  Unload();
  return true;
}

void frmMain::KeepUnsavedResults() {
  const auto& store = ModAppFct::State().DBProxy;
  if (!store) return;
  std::shared_ptr<CExperiment> experiment;
  try {
    experiment = Experiment();
    // The Samples tab's rows, a cell still being typed into included, go
    // into the selected result first, as a save would take them.
    ResultAsShown();
  } catch (const KvError& error) {
    // The results are kept as they are.
    ModAppFct::LogError(QStringLiteral("Error keeping unsaved results"), CErrorService::ErrorText(error.Number()));
    if (!experiment) return;
  }
  for (int32_t i = 1; i <= experiment->Count(); ++i) {
    const auto result = experiment->Item(i);
    // A result that holds nothing measured has nothing to lose.
    if (!result || ResultEmpty(*result) || ResultInFile(result)) continue;
    const CErrorContextKeeper keep;
    PlatformError::CFileContext context;
    try {
      MakeCrashCopy(*store);
      // Sample preparation knows its records by row, not by result: only
      // the selected result's copy, which the run measured into, notes
      // them, as only its copy lets them go. A note against another
      // result's rows would let a record go whose item no file holds.
      const bool selected = result == SelectedResult();
      const QString kept = mCrashCopy->Keep(*result, selected ? SavingWatch(result) : SafeFile::FWatch());
      ModAppFct::LogEvent(QStringLiteral("Kept unsaved result ") + WorkbenchText::RecordLine(*result) +
                          QStringLiteral(" => ") + kept);
      // A file on disk now holds the run's items with their points: their
      // records of the sample-information file are not given back.
      if (selected) TellResultSaved(result);
    } catch (const KvError& error) {
      LogCrashCopyFailure(error.Number(), context);
    }
  }
}

void frmMain::MakeCrashCopy(const CDBProxy& pStore) {
  if (mCrashCopy) return;
  mCrashCopy = std::make_unique<CCrashCopy>(pStore.Directory(QStringLiteral("Temporary")), CAppServices::WindowsUser());
}

void frmMain::LogCrashCopyFailure(int32_t pNumber, PlatformError::CFileContext& pContext) const {
  const QString path = mCrashCopy ? mCrashCopy->Path() : QStringLiteral("TempData");
  ModAppFct::LogError(QStringLiteral("Error saving crash copy => ") + path,
                      CErrorService::ErrorText(pContext.Failed(pNumber, path)));
}

void frmMain::NoteResultInFile(const std::shared_ptr<CResults>& pResult, const QString& pPath) {
  if (!pResult) return;
  std::erase_if(mFiledResults, [&pResult](const SFiledResult& pFiled) {
    const auto filed = pFiled.Result.lock();
    return !filed || filed == pResult;
  });
  mFiledResults.push_back({pResult, pResult->Mark(), pPath});
}

void frmMain::NoteExperimentInFile(const QString& pPath) {
  const auto experiment = Experiment();
  for (int32_t i = 1; i <= experiment->Count(); ++i) NoteResultInFile(experiment->Item(i), pPath);
}

namespace {
// Whether the record file pPath holds pResult as it is: as the result, or
// as one of the experiment's.
bool FileHolds(const QString& pPath, const CResults& pResult) {
  std::shared_ptr<CRecord> read;
  if (pPath.isEmpty() || CDataServices::LoadRecordFile(pPath, read) != 0) return false;
  std::vector<std::shared_ptr<CResults>> held;
  if (const auto result = std::dynamic_pointer_cast<CResults>(read)) held.push_back(result);
  if (const auto experiment = std::dynamic_pointer_cast<CExperiment>(read))
    for (int32_t i = 1; i <= experiment->Count(); ++i) held.push_back(experiment->Item(i));
  const QByteArray bytes = CRecordFile::Bytes(pResult);
  return std::any_of(held.begin(), held.end(),
                     [&bytes](const auto& pHeld) { return pHeld && CRecordFile::Bytes(*pHeld) == bytes; });
}
}  // namespace

bool frmMain::ResultInFile(const std::shared_ptr<CResults>& pResult) const {
  for (const SFiledResult& filed : mFiledResults) {
    if (filed.Result.lock() != pResult) continue;
    try {
      // Nothing gained and nothing changed since: as it was. The mark also
      // takes a part written anew with the same content (the Samples tab's
      // batch information, taken again) for a change: the file then tells.
      CResults::SMark since = filed.Mark;
      const auto growth = pResult->GrowthSince(since);
      return (growth && growth->Empty()) || FileHolds(filed.Path, *pResult);
    } catch (const KvError&) {
      return false;
    }
  }
  return false;
}

void frmMain::closeEvent(QCloseEvent* pEvent) {
  if (QueryClose()) {
    pEvent->accept();
  } else {
    pEvent->ignore();
  }
}

void frmMain::Unload() {
  mUnloaded = true;
  // Every other window of the program goes with this one, the last opened
  // first.
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (qsizetype i = windows.size() - 1; i >= 0; --i) {
    QWidget* window = windows[i];
    if (window != this && window->isVisible()) window->close();
  }
  CAppServices::BindErrorPanel(static_cast<QLabel*>(nullptr));
  CAppServices::BindStatusPanel(static_cast<QLabel*>(nullptr));
}
