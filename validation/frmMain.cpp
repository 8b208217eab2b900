// The validation window: layout, menus, start-up of the instrument, keys,
// the option commands and closing. The procedure, the result panel's
// forwarding, the graph's curves and the record files are in frmMainRun.cpp.
#include "frmMain.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CConfig.h"
#include "kvbase/CConvert.h"
#include "services/CDBProxy.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "quillet/ICalculatorLink.h"
#include "kvbase/CUser.h"
#include "instrument/CZOLKProxy.h"
#include "platform/EndSignals.h"
#include "platform/Desktop.h"
#include "platform/Hourglass.h"
#include "FrmParams.h"
#include "kvcontrols/KVGraph.h"
#include "services/ModAppFct.h"
#include "services/ModInst.h"
#include "services/ModMain.h"
#include "platform/ModalDialog.h"
#include "platform/PlatformErrors.h"
#include "PnlResults.h"
#include "workbench/controls/CElidedLabel.h"
#include "workbench/controls/TBGraphic.h"
#include "ValidDialogs.h"
#include "ValidPrint.h"
#include "ValidStartup.h"
#include "ValidTBMain.h"

namespace Validation {

namespace {

const QString kDefaultCompany = QStringLiteral("Brekkeson");
const QString kShortDate = QStringLiteral("Short Date");

// The information panel: caption over label, left to right.
// Each label asks for at most its width in pixels, together less than the
// graph's width, so that a long company name, instrument name or comment
// never widens the fixed-size window; the comment takes what is left.
struct SInfoField {
  const char* Caption;
  const char* Label;
  int HintWidth;
};
const SInfoField kInfoFields[] = {
    {"Company", "LblComp", 110},          {"Instrument", "LblInst", 100}, {"Serial No.", "LblSerial", 90},
    {"Last validated", "LblValidDate", 80}, {"Date", "LblDate", 80},      {"Comment", "LblComment", 100},
};
// The graph's design size in pixels; the part of the window that gives up
// room on a small screen.
constexpr int kGraphWidth = 640;
constexpr int kGraphHeight = 320;
// The status bar: the user's name, and the status and error texts.
constexpr int kUserPanelWidth = 160;
constexpr int kStatusPanelWidth = 420;

}  // namespace

// ---------------------------------------------------------------------------
// Construction and layout
// ---------------------------------------------------------------------------

frmMain::frmMain(QWidget* pParent) : QMainWindow(pParent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Tavrix - Validation"));
  // Fixed border: no minimise or maximise box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  BuildLayout();
  BuildMenus();
  // While one of its commands waits, the window offers no other: the menus
  // and Start are off. Stop and Esc stay, to end what waits.
  CBusyGuard::Follow(this, [this](bool pBusy) {
    menuBar()->setEnabled(!pBusy);
    mTBMain->LockUserAction(pBusy);
  });
  // The window sees Esc, F2 and F3 before whichever of its controls has the
  // focus.
  qApp->installEventFilter(this);
  // SIGTERM, SIGHUP and SIGINT close the window as its close box does.
  CEndSignals::Watch(this);
}

frmMain::~frmMain() {
  qApp->removeEventFilter(this);
  Unload();
}

void frmMain::BuildLayout() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("PnlMain"));
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  // Toolbar strip: the validation toolbar left, the graph toolbar kept at the
  // right edge by the stretch between them.
  auto* strip = new QHBoxLayout;
  strip->setContentsMargins(0, 0, 0, 0);
  mTBMain = new TBMain(central);
  mTBMain->setObjectName(QStringLiteral("TBMain"));
  mTBGraphic = new TBGraphic(central);
  strip->addWidget(mTBMain);
  strip->addStretch(1);
  strip->addWidget(mTBGraphic);
  column->addLayout(strip);

  auto* info = new QFrame(central);
  info->setObjectName(QStringLiteral("PnlInfo"));
  info->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(info);
  int col = 0;
  for (const SInfoField& field : kInfoFields) {
    auto* caption = new QLabel(QString::fromLatin1(field.Caption), info);
    caption->setObjectName(QStringLiteral("LblCapt") + QString::fromLatin1(field.Label).mid(3));
    auto* label = new CElidedLabel(info, field.HintWidth);
    label->setObjectName(QString::fromLatin1(field.Label));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    grid->addWidget(caption, 0, col);
    grid->addWidget(label, 1, col);
    ++col;
  }
  grid->setColumnStretch(col - 1, 1);
  column->addWidget(info);

  mPnlResults = new PnlResults(central);
  mPnlResults->setObjectName(QStringLiteral("PnlResults"));
  column->addWidget(mPnlResults);

  mKVGResult = new KVGraph(central);
  mKVGResult->setObjectName(QStringLiteral("KVGResult"));
  mKVGResult->SetAxisCaption(1, QStringLiteral("WL"));
  mKVGResult->SetAxisUnit(1, QStringLiteral("nm"));
  mKVGResult->SetAxisCaption(2, QStringLiteral("Intensity"));
  // From 0 to 100 with the maximum following the data: a record loaded
  // before any test ran shows its peaks whole. Each test sets its own.
  mKVGResult->SetAxisMax(2, 100);
  mKVGResult->SetAutoMax(2, true);
  mKVGResult->SetPopupCode(112);
  mKVGResult->SetPopupEnabled(false);
  mKVGResult->setMinimumSize(kGraphWidth, kGraphHeight);
  column->addWidget(mKVGResult, 1);
  setCentralWidget(central);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("sbStatusBar"));
  status->setSizeGripEnabled(false);
  mPanelUser = new CElidedLabel(status, kUserPanelWidth);
  mPanelUser->setObjectName(QStringLiteral("sbPanel1"));
  mPanelUser->setMinimumWidth(kUserPanelWidth);
  mPanelStatus = new CElidedLabel(status, kStatusPanelWidth);
  mPanelStatus->setObjectName(QStringLiteral("sbPanel2"));
  status->addWidget(mPanelUser);
  status->addWidget(mPanelStatus, 1);
  setStatusBar(status);

  // A fixed-size window: the layout's own size.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(mTBMain, &TBMain::StatusChanged, this, &frmMain::OnTBMainStatusChanged);
  mTBGraphic->SetEventSink([this](const QString& pName, Args& pArgs) {
    if (pName == QLatin1String("StatusChanged") && pArgs.size() >= 2)
      OnGraphToolbar(pArgs[0].ToString(), pArgs[1].ToString());
  });
  // The graph's peak labels are asked for by an event and answered here.
  connect(mKVGResult, &KVGraph::RequestB, mKVGResult, &KVGraph::AnswerRequestB);
  connect(mKVGResult, &KVGraph::RequestA, mKVGResult, &KVGraph::AnswerRequestA);
  // A click on a result row shows that row's curve, except while a run
  // draws its own.
  connect(mPnlResults, &PnlResults::RowClicked, this, [this](int pRow) {
    if (!mRunning) ShowResultCurve(pRow);
  });
}

void frmMain::FitInto(const QSize& pRoom) {
  // The window takes the size its layout asks for at once: the client's
  // layout first, then the window's.
  const auto graphMinimum = [this](const QSize& pSize) {
    mKVGResult->setMinimumSize(pSize);
    centralWidget()->layout()->activate();
    layout()->activate();
  };
  graphMinimum(QSize(kGraphWidth, kGraphHeight));
  const QSize lacking = (size() - pRoom).expandedTo(QSize(0, 0));
  if (lacking.isNull()) return;
  graphMinimum(QSize(std::max(kGraphWidth / 2, kGraphWidth - lacking.width()),
                     std::max(kGraphHeight / 2, kGraphHeight - lacking.height())));
}

void frmMain::BuildMenus() {
  struct SEntry {
    const char* Name;
    const char* Text;
    const char* Shortcut;
    void (frmMain::*Command)();
  };
  struct SMenu {
    const char* Name;
    const char* Text;
    QList<SEntry> Entries;
  };
  // File/Exit closes the window, so that it goes the close box's way.
  const QList<SMenu> menus = {
      {"mnuFile",
       "&File",
       {{"mnuRun", "&Run", nullptr, &frmMain::RunValidation},
        {"mnuLoad", "&Load", nullptr, &frmMain::LoadCommand},
        {nullptr, nullptr, nullptr, nullptr},
        {"mnuExit", "E&xit", nullptr, nullptr}}},
      {"mnuActions",
       "&Actions",
       {{"mnuAddComment", "Add &Comment", "Ctrl+A", &frmMain::AddComment},
        {"mnuPrint", "&Print Results", "Ctrl+P", &frmMain::PrintResults},
        {"mnuSendCalc", "&Send Results to Calculator", "Ctrl+S", &frmMain::SendResultsToCalculator}}},
      {"mnuOptions",
       "&Options",
       {{"mnuCompany", "Set Company &Name", nullptr, &frmMain::SetCompanyName},
        {"mnuInstName", "Set &Instrument Name", nullptr, &frmMain::SetInstrumentName},
        {"mnuComPort", "Set Com &Port", nullptr, &frmMain::SetComPort},
        {"mnuSetupRanges", "Setup &Ranges", nullptr, &frmMain::SetupRanges}}},
      {"mnuHelp", "&Help", {{"mnuAbout", "&About", nullptr, &frmMain::ShowAbout}}},
  };
  int index = 0;
  for (const SMenu& menu : menus) {
    QMenu* top = menuBar()->addMenu(QString::fromLatin1(menu.Text));
    top->setObjectName(QString::fromLatin1(menu.Name));
    top->menuAction()->setObjectName(QString::fromLatin1(menu.Name));
    mTopMenus[index++] = top;
    for (const SEntry& entry : menu.Entries) {
      if (!entry.Name) {
        top->addSeparator();
        continue;
      }
      QAction* action = top->addAction(QString::fromLatin1(entry.Text));
      action->setObjectName(QString::fromLatin1(entry.Name));
      if (entry.Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(entry.Shortcut)));
      const auto command = entry.Command;
      if (command) {
        connect(action, &QAction::triggered, this, [this, command]() {
          // A shortcut still reaches a disabled menu bar's entry.
          if (CBusyGuard::RefuseCommand()) return;
          const CBusyGuard busy;
          // The outermost handler of a menu command: nothing unwinds into
          // the event loop.
          try {
            (this->*command)();
          } catch (const KvError& error) {
            CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
          }
        });
      } else {
        connect(action, &QAction::triggered, this, &QWidget::close);
      }
    }
  }
}

QLabel* frmMain::InfoLabel(const QString& pName) const { return findChild<QLabel*>(pName); }

QAction* frmMain::MenuAction(const QString& pName) const {
  for (QMenu* menu : mTopMenus) {
    if (!menu) continue;
    if (menu->objectName() == pName) return menu->menuAction();
    for (QAction* action : menu->actions())
      if (action->objectName() == pName) return action;
  }
  return nullptr;
}

void frmMain::EnableMenus(bool pEnabled) {
  for (QMenu* menu : mTopMenus)
    if (menu) menu->menuAction()->setEnabled(pEnabled);
}

void frmMain::resizeEvent(QResizeEvent* pEvent) {
  // The toolbar strip's layout keeps TBGraphic's right edge on the window's.
  QMainWindow::resizeEvent(pEvent);
}

// ---------------------------------------------------------------------------
// Settings, user
// ---------------------------------------------------------------------------

QString frmMain::GetAppSetting(const QString& pName, const QString& pDefault) {
  const auto& config = ModAppFct::State().AppConfig;
  if (!config) return pDefault;
  const auto values = config->Values();
  if (values->IndexOf(pName) > 0) return values->ValueOf(pName).ToString();
  return pDefault;
}

void frmMain::SetAppSetting(const QString& pName, const QString& pValue) {
  const auto& config = ModAppFct::State().AppConfig;
  if (config) config->SetText(pName, pValue);
}

QString frmMain::UserDisplayName() {
  const auto& user = ModAppFct::State().CurrentUser;
  return user ? user->DisplayName() : QString();
}

bool frmMain::IsRoutineUser() const {
  const auto& user = ModAppFct::State().CurrentUser;
  if (!user) return false;
  for (int32_t i = 1; i <= user->RightGroupCount(); ++i)
    if (user->RightGroupName(i).contains(QLatin1String("Routine"), Qt::CaseInsensitive)) return true;
  return false;
}

void frmMain::ReportUnkeptSettings() {
  // A settings record that exists but could not be read is never saved
  // over: the company and the ranges shown are the defaults, and what the
  // user changes holds for this session only. Said, not left to be found
  // at the next start.
  const int32_t kept = ModAppFct::SessionOnlyAppConfig();
  if (kept == 0) return;
  CAppServices::ShowError(CErrorService::ErrorText(kept));
  CErrorService::SetContext(QString());
}

bool frmMain::RefuseRoutineUser() {
  if (!IsRoutineUser()) return false;
  // The entries are hidden from routine users; a shortcut or a call from
  // elsewhere must not get round that.
  CDesktop::Beep();
  CAppServices::ShowError(CLocalizer::GetText(QStringLiteral("MsgRoutineRefused"),
                                              QStringLiteral("Not available to routine users")));
  return true;
}

// ---------------------------------------------------------------------------
// Load and the instrument
// ---------------------------------------------------------------------------

void frmMain::Load() {
  mLoading = true;
  // Nothing can be validated before an instrument has been identified.
  SetCanStart(false);
  // The wait for the instrument lets events through: no command, no close.
  const CBusyGuard busy;
  int32_t settingsError = 0;
  try {
    CLocalizer::LocalizeForm(this);
    CAppServices::BindErrorPanel(mPanelStatus);
    CAppServices::BindStatusPanel(mPanelStatus);
    mTBGraphic->Setup(mKVGResult->PopupCode());

    ClearResults();
    mRunning = false;
    CAppServices::SetAbortRequested(false);
    CDataServices::SetStopRequested(false);
    mReloadMark = false;
    CreateResultCurves();
    mPanelUser->setText(UserDisplayName());

    const bool routine = IsRoutineUser();
    MenuAction(QStringLiteral("mnuSetupRanges"))->setVisible(!routine);
    MenuAction(QStringLiteral("mnuLoad"))->setVisible(!routine);
    // Within this program the user may keep what a validation writes: the
    // record, the stamped instrument record and the instrument's id.
    if (const auto& user = ModAppFct::State().CurrentUser) ValidStartup::ResetUserRights(*user);

    mRunTime = CWallClock::Now();
    InfoLabel(QStringLiteral("LblComp"))->setText(GetAppSetting(QStringLiteral("CompanyName"), kDefaultCompany));

    // "True" exactly: another spelling counts as never edited.
    mRangesEdited = GetAppSetting(QStringLiteral("ConfigUpdated"), QStringLiteral("False")) == QLatin1String("True");
    // The defaults first, so that a stored set that cannot be measured is
    // replaced by its default rather than left empty.
    ModParams::SetDefaultParams(mParams, QStringLiteral("QR6"));
    if (mRangesEdited) {
      const auto parse = [&settingsError](auto pParse, auto& pSet, const char* pKey) {
        try {
          pParse(pSet, GetAppSetting(QString::fromLatin1(pKey), QString()));
        } catch (const KvError& error) {
          if (settingsError == 0) settingsError = error.Number();
        }
      };
      parse(&ModParams::ParseScanParams, mParams.RamanScan, "RamanScan");
      parse(&ModParams::ParseTDParams, mParams.RamanTD, "RamanTD");
      parse(&ModParams::ParseScanParams, mParams.Scatter[0], "Scatter1");
      parse(&ModParams::ParseScanParams, mParams.Scatter[1], "Scatter2");
    }
    ShowLimits();
    mPanelUser->setText(UserDisplayName());

    FitInto(WindowRoom(this));
    show();
    CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("MsgStartInst"), QStringLiteral("Starting instrument...")));
    // The window shows at once; the instrument (a server to start, its
    // initialisation) follows under the hourglass.
    CAppServices::PaintNow(*this);
    const CHourglass hourglass;

    MakeInstrumentObjects();
    CErrorService::Check(InitInstrument());
    SetCanStart(true);
    CAppServices::ShowStatus(QString());
    if (settingsError != 0) {
      CAppServices::ShowError(CErrorService::ErrorText(settingsError));
    } else {
      ReportUnkeptSettings();
    }
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    ModAppFct::LogError(CLocalizer::GetText(QStringLiteral("Error starting validation")), text);
  }
  mLoading = false;
}

void frmMain::MakeInstrumentObjects() {
  // The proxy reaches the instrument's server, or starts one when none
  // answers; a start that could not makes neither object.
  if (!mProxy) mProxy = std::make_unique<CZOLKProxy>();
  // The record the workbench starts on as well; a missing one leaves the
  // new one, which the instrument fills in.
  if (!mInstInfo) {
    mInstInfo = ModInst::NewInstrument(ModInst::CurrentInstID());
    ModInst::LoadRecord(mInstInfo);
  }
}

int32_t frmMain::InitInstrument() {
  mIdentified = false;
  try {
    if (!mProxy || !mInstInfo) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    const QString before = mInstInfo->RecordID()->IDText();
    // A configuration or calibration that did not reach the server leaves
    // an instrument that may still report ready: its number is kept and
    // raised below, before the wait's.
    CErrorService::SetContext(QString());
    const int32_t initError = mProxy->Initialize(*mInstInfo);
    const QString initContext = CErrorService::Context();
    CAppServices::ShowStatus(
        CLocalizer::GetText(QStringLiteral("MsgLoadCfg"), QStringLiteral("Loading instrument configuration...")));
    // The wait's error carries only its own context: neither what an
    // earlier step left behind nor the command of a read below that fails
    // on an instrument that is not there.
    CErrorService::SetContext(QString());
    const int32_t waitError = mProxy->WaitInitialized();
    const QString waitContext = CErrorService::Context();
    const bool infoRead = mProxy->GetInstInfo(*mInstInfo) == 0;
    QString model;
    mInstType = mProxy->ReadProperty(QStringLiteral("Inst.Type"), model) == 0 ? model : QString();
    const bool ready = initError == 0 && waitError == 0;
    const bool identified = ready && infoRead && !mInstType.isEmpty() && !mInstInfo->InstType().isEmpty() &&
                            ModInst::KnownSerial(mInstInfo->SerialNo());
    // Another instrument than the record described is its own record's, as
    // in the workbench.
    if (identified) ModInst::AdoptIdentified(*mInstInfo, before);
    ShowInstrumentHeader(*mInstInfo);
    if (!mRangesEdited) ModParams::SetDefaultParams(mParams, mInstType);
    ShowLimits();
    // Raised last, so that an offline instrument still shows its header and
    // the limits.
    if (initError != 0) {
      CErrorService::SetContext(initContext);
      CErrorService::Check(initError);
    }
    if (waitError != 0) {
      CErrorService::SetContext(waitContext);
      CErrorService::Check(waitError);
    }
    CErrorService::SetContext(QString());
    if (!identified) CErrorService::Check(ValidStartup::MessageNumber(QStringLiteral("NotIdentified")));
    mIdentified = true;
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void frmMain::ShowInstrumentHeader(const CInstInfo& pInfo) {
  InfoLabel(QStringLiteral("LblInst"))->setText(pInfo.Name());
  InfoLabel(QStringLiteral("LblSerial"))->setText(pInfo.SerialNo());
  InfoLabel(QStringLiteral("LblValidDate"))->setText(CConvert::FormatDate(pInfo.ValidationDate(), kShortDate));
  InfoLabel(QStringLiteral("LblDate"))->setText(CConvert::FormatDate(CWallClock::Now(), kShortDate));
  setWindowTitle(QStringLiteral("Tavrix Validation (") + mInstType + QLatin1Char(')'));
}

void frmMain::SetCanStart(bool pCanStart) {
  // The menu's "Run" goes with the toolbar's Start: an instrument that a
  // port change left uninitialised cannot be validated from either.
  if (pCanStart) {
    mTBMain->SetStatusCanStart();
  } else {
    mTBMain->SetStatusInit();
  }
  if (QAction* run = MenuAction(QStringLiteral("mnuRun"))) run->setEnabled(pCanStart);
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------

bool frmMain::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // A click on either status bar panel clears the status text.
  if (pEvent->type() == QEvent::MouseButtonPress && (pWatched == mPanelUser || pWatched == mPanelStatus)) {
    CAppServices::ShowStatus(QString());
    return false;
  }
  if (pEvent->type() == QEvent::KeyPress && pWatched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(pWatched);
    if (widget->window() == this && !mUnloaded) {
      const int key = static_cast<QKeyEvent*>(pEvent)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_F2 || key == Qt::Key_F3) {
        HandleKey(key);
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(pWatched, pEvent);
}

void frmMain::keyPressEvent(QKeyEvent* pEvent) {
  // Esc, F2 and F3 never get here: the application-wide filter takes them
  // first.
  QMainWindow::keyPressEvent(pEvent);
}

void frmMain::HandleKey(int pKey) {
  try {
    if (pKey == Qt::Key_Escape) {
      // Always asked, also without a run: Yes leaves the abort flag set
      // until the next run clears it.
      ModAppFct::AskInterruptMeasurement();
    } else if ((pKey == Qt::Key_F2 || pKey == Qt::Key_F3) && !mRunning && mProxy) {
      if (CBusyGuard::RefuseCommand()) return;
      const CBusyGuard busy;
      mProxy->SendProperty(QStringLiteral("Lamp"), pKey == Qt::Key_F2 ? QStringLiteral("On") : QStringLiteral("Off"));
    }
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

// ---------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent* pEvent) {
  if (mUnloaded) {
    pEvent->accept();
    return;
  }
  CAppServices::SetAbortRequested(true);
  // A command inside one of its waits (the start-up, a port change, a run)
  // would go on with released objects; the abort flag stays set, so a run
  // ends at its next poll and the user closes again.
  if (CBusyGuard::RefuseClose(pEvent)) return;
  {
    // No command starts in this last look at the events.
    const CBusyGuard busy;
    CAppServices::Wait(0.1);
  }
  CAppState& state = ModAppFct::State();
  // An instrument whose serial number is unknown (offline at the start, a
  // port without one) is no instrument to store: its serial "~" would
  // replace the record and the "InstID" of the last one that answered.
  if (mInstInfo && ModInst::KnownSerial(mInstInfo->SerialNo())) {
    if (state.DBProxy) state.DBProxy->SaveInstInfo(mInstInfo);
    ModAppFct::SetSystemSetting(QStringLiteral("InstID"), mInstInfo->RecordID()->IDText());
  }
  SetAppSetting(QStringLiteral("CompanyName"), InfoLabel(QStringLiteral("LblComp"))->text());
  if (state.MainWindow == this) state.MainWindow = nullptr;
  ModMain::ExitApplication();
  Unload();
  pEvent->accept();
}

void frmMain::Unload() {
  if (mUnloaded) return;
  mUnloaded = true;
  // The program's other windows go with it, the last opened first.
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (auto it = windows.crbegin(); it != windows.crend(); ++it)
    if (*it != this && (*it)->isVisible()) (*it)->close();
  mProxy.reset();
  CAppServices::BindErrorPanel(static_cast<QLabel*>(nullptr));
  CAppServices::BindStatusPanel(static_cast<QLabel*>(nullptr));
  ReleaseResultCurves();
  mCurrentCurve.reset();
  mInstInfo.reset();
}

// ---------------------------------------------------------------------------
// Toolbars
// ---------------------------------------------------------------------------

void frmMain::OnTBMainStatusChanged(const QString& pButtonID, const QString&) {
  // Stop only asks what waits to end; every other button is a command.
  if (pButtonID != QLatin1String("Stop") && CBusyGuard::RefuseCommand()) return;
  try {
    if (pButtonID == QLatin1String("Start")) {
      RunValidation();
    } else if (pButtonID == QLatin1String("Stop")) {
      mTBMain->SetStatusStopped();
      CAppServices::SetAbortRequested(true);
    } else if (pButtonID == QLatin1String("Print")) {
      PrintResults();
    } else if (pButtonID == QLatin1String("CopyClip")) {
      const int32_t error = CopyResultsText();
      if (error != 0) CAppServices::ShowError(CErrorService::ErrorText(error));
    }
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

void frmMain::OnGraphToolbar(const QString& pButtonID, const QString& pStatus) {
  // A toggle reports its new state; the graph takes it as "Name=State".
  QString command = pStatus.isEmpty() ? pButtonID : pButtonID + QLatin1Char('=') + pStatus;
  mKVGResult->DoCommand(command);
}

// ---------------------------------------------------------------------------
// Menu commands
// ---------------------------------------------------------------------------

void frmMain::LoadCommand() {
  if (RefuseRoutineUser()) return;
  try {
    const auto& store = ModAppFct::State().DBProxy;
    if (!store) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    QString fileName;
    if (store->DlgImportRecord(CLocalizer::GetText(QStringLiteral("Load Validation Data")), QString(),
                               store->Directory(QStringLiteral("Validation")), QStringLiteral("vld"), fileName) != 0)
      return;
    LoadValidationRecord(fileName);
    ShowResultCurve(1);
    // What an earlier command left in the status bar is no longer true.
    CAppServices::ShowStatus(QString());
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

void frmMain::SetupRanges() {
  if (RefuseRoutineUser()) return;
  // Errors are not shown; the dialog goes in every case.
  try {
    FrmParams dialog(mParams, mInstType, this);
    CModalDialog::Run(dialog);
    if (!dialog.ok) return;
    ShowLimits();
    SetAppSetting(QStringLiteral("ConfigUpdated"), QStringLiteral("True"));
    SetAppSetting(QStringLiteral("RamanScan"), ModParams::FormatScanParams(mParams.RamanScan));
    SetAppSetting(QStringLiteral("RamanTD"), ModParams::FormatTDParams(mParams.RamanTD));
    SetAppSetting(QStringLiteral("Scatter1"), ModParams::FormatScanParams(mParams.Scatter[0]));
    SetAppSetting(QStringLiteral("Scatter2"), ModParams::FormatScanParams(mParams.Scatter[1]));
    mRangesEdited = true;
    ModAppFct::LogEvent(CLocalizer::GetText(QStringLiteral("Modified setup parameters")));
    ReportUnkeptSettings();
  } catch (const KvError&) {
  }
}

void frmMain::AddComment() {
  try {
    DlgInput dialog(this);
    dialog.Setup(CLocalizer::GetText(QStringLiteral("Comment")), 7000);
    CModalDialog::Run(dialog);
    if (dialog.ok) InfoLabel(QStringLiteral("LblComment"))->setText(dialog.Text());
  } catch (const KvError&) {
  }
}

void frmMain::SetCompanyName() {
  try {
    DlgInput dialog(this);
    dialog.Setup(CLocalizer::GetText(QStringLiteral("Company Name")), 4000);
    QLabel* company = InfoLabel(QStringLiteral("LblComp"));
    dialog.SetText(company->text());
    CModalDialog::Run(dialog);
    if (dialog.ok) {
      company->setText(dialog.Text());
      ReportUnkeptSettings();
    }
  } catch (const KvError&) {
  }
}

void frmMain::SetInstrumentName() {
  try {
    DlgInput dialog(this);
    // Passed as it is: this caption is not translated.
    dialog.Setup(QStringLiteral("Instrument Name"), 4000);
    QLabel* name = InfoLabel(QStringLiteral("LblInst"));
    dialog.SetText(name->text());
    CModalDialog::Run(dialog);
    if (dialog.ok && mInstInfo) {
      mInstInfo->SetName(dialog.Text());
      name->setText(mInstInfo->Name());
    }
  } catch (const KvError&) {
  }
}

void frmMain::SetComPort() {
  // The re-initialisation waits for the instrument.
  const CBusyGuard busy;
  try {
    DlgComport dialog(this);
    if (mInstInfo) dialog.SetPort(mInstInfo->Prop(QStringLiteral("ComPortLS")).ToString());
    CModalDialog::Run(dialog);
    if (!dialog.ok) return;
    // A stop asked for before (Esc with nothing running) is not meant for
    // this wait, which it would end at once.
    CAppServices::SetAbortRequested(false);
    SetCanStart(false);
    // A server that ended since is reached again (started when none
    // answers), as at the start; so is one that a failed start never
    // reached, whose objects are made now as the start makes them.
    CZOLKProxy::ConnectAnew();
    MakeInstrumentObjects();
    // Until the instrument answers, the record describes one not yet
    // identified. Its name stays: only a user renames the instrument, and
    // another instrument behind the port takes its own record's name once
    // it answers.
    mInstInfo->SetValidationDate(CConvert::NoValue(5));
    mInstInfo->SetSerialNo(QStringLiteral("~"));
    mInstInfo->SetProp(QStringLiteral("ComPortLS"), Variant(dialog.Port()));
    mProxy->Reset();
    // An instrument the store already knows gets its name and its last
    // validation back from the initialisation.
    CErrorService::Check(InitInstrument());
    ShowInstrumentHeader(*mInstInfo);
    // The model's defaults follow the instrument's model text ("QR4"), not
    // the record's type key ("ZOLK").
    if (!mRangesEdited) {
      ModParams::SetDefaultParams(mParams, mInstType);
      ShowLimits();
    }
    SetCanStart(true);
    CAppServices::ShowStatus(QString());
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    ModAppFct::LogError(CLocalizer::GetText(QStringLiteral("Error initializing instrument")), text);
  }
}

void frmMain::ShowAbout() {
  frmAbout dialog(windowTitle(), this);
  CModalDialog::Run(dialog);
}

// ---------------------------------------------------------------------------
// Report, clipboard, printing and the calculator
// ---------------------------------------------------------------------------

CValidReportView frmMain::ReportView() const {
  CValidReportView view;
  view.Company = InfoLabel(QStringLiteral("LblComp"))->text();
  view.Instrument = InfoLabel(QStringLiteral("LblInst"))->text();
  view.Serial = InfoLabel(QStringLiteral("LblSerial"))->text();
  view.LastValidated = InfoLabel(QStringLiteral("LblValidDate"))->text();
  view.Date = InfoLabel(QStringLiteral("LblDate"))->text();
  view.Comment = InfoLabel(QStringLiteral("LblComment"))->text();
  view.Analyst = UserDisplayName();
  view.RunTime = mRunTime;
  mPnlResults->FillView(view);
  view.Params = mParams;
  return view;
}

int32_t frmMain::CopyResultsText() {
  if (mRunning) return 0;
  return CDesktop::SetClipboardText(ValidReport::ClipboardText(ReportView()));
}

void frmMain::PrintResults() {
  if (mRunning) return;
  const CBusyGuard busy;
  const int32_t error = ValidPrint::PrintResults(this, ReportView());
  if (error == 0) return;
  // Shown and recorded as every failed save is, naming the file and why.
  const QString text = CErrorService::ErrorText(error);
  CAppServices::ShowError(text);
  ModAppFct::LogError(CLocalizer::GetText(QStringLiteral("Error printing results")), text);
}

void frmMain::SendResultsToCalculator() {
  if (!mCurrentCurve) return;
  // A calculator that cannot be reached or refuses the curve is reported
  // here; the command never fails. Starting the calculator waits for it.
  const CBusyGuard busy;
  try {
    const auto buffer = ValidReport::CalculatorHandOff(UserDisplayName(), CWallClock::Now(), *mCurrentCurve);
    // The calculator program's object (CQuilletCalc), made for this one
    // hand-off.
    const auto calculator = CCalculatorLinkFactory::Create();
    calculator->Send(*buffer);
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

}  // namespace Validation
