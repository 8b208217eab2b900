/*
 * Defines the modal prompts that a manual sampler shows before a measurement. CSamplePrompt gives
 * each prompt its Start and Stop buttons and routes Enter, Esc and the window's close request:
 * Start runs a virtual check before accepting, and Stop rejects. DlgAddSample lays out a one-row
 * grid with default widths in its constructor; SetupInfo then fills the grid, resizes it and
 * widens the window, so it has to run before the prompt is shown. DlgBaseline shows a fixed
 * instruction over an etched separator, and DlgAutozero reuses that layout under another name and
 * caption.
 */
#include "SamplePrompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>

#include "SamplePrepFct.h"
#include "SamplePrepLayout.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "platform/Desktop.h"
#include "workbench/controls/ToolbarArt.h"

namespace {
// A fixed dialog without system menu, minimise or maximise, left through
// its own buttons only.
constexpr Qt::WindowFlags kPromptFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
// What a column of the width 0 ("the default width") takes, twips.
constexpr int kDefaultColumnWidth = 1500;
const QColor kSeparatorGrey(128, 128, 128);
const QColor kSeparatorWhite(255, 255, 255);
const QColor kSeparatorDark(0, 0, 0);
}  // namespace

// ---------------------------------------------------------------------------
// CSamplePrompt
// ---------------------------------------------------------------------------

CSamplePrompt::CSamplePrompt(const QString& pName, const QString& pCaption, bool pEscStops, QWidget* pParent)
    : QDialog(pParent, kPromptFlags), mEscStops(pEscStops) {
  setObjectName(pName);
  setWindowTitle(pCaption);
  setFont(DesignFont(10));
}

void CSamplePrompt::AddButtons(int pStartLeft, int pStopLeft, int pStopWidth, int pTop) {
  // This local store is used only to place the buttons; a later Get on another store falls back to
  // pixel geometry.
  CTwipsPlaces places;
  mStart = new KVPicButton(this);
  mStop = new KVPicButton(this);
  ToolbarArt::DressPromptButton(*mStart, QStringLiteral("PBTStart"), QStringLiteral("Start"));
  ToolbarArt::DressPromptButton(*mStop, QStringLiteral("PBTStop"), QStringLiteral("Stop"));
  places.Set(mStart, pStartLeft, pTop, 1545, 525);
  places.Set(mStop, pStopLeft, pTop, pStopWidth, 525);
  // Clicked runs the virtual Start, so a subclass's checks apply to the button exactly as they do
  // to Enter.
  connect(mStart, &KVPicButton::Clicked, this, [this] { Start(); });
  connect(mStop, &KVPicButton::Clicked, this, &CSamplePrompt::Stop);
  // The window sees Enter and Esc before its controls, so that Enter on a
  // focused Stop button still starts.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void CSamplePrompt::Start() { Accept(); }

void CSamplePrompt::Accept() {
  // OK is set before accept() so that a caller reads it once the modal display has ended.
  OK = true;
  accept();
}

void CSamplePrompt::Stop() {
  OK = false;
  // This calls the base reject() directly; the override calls Stop, so calling it here would
  // recurse without end.
  QDialog::reject();
}

void CSamplePrompt::reject() {
  // The window's close request is Esc's: it stops only where Esc does.
  if (mEscStops) Stop();
}

bool CSamplePrompt::HandleKey(int pKey) {
  switch (pKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Start(); return true;
    case Qt::Key_Escape:
      // Esc is consumed even when it does nothing, so QDialog's own Esc handling, which would call
      // reject, is never reached.
      if (mEscStops) Stop();
      return true;
    default: return false;
  }
}

void CSamplePrompt::keyPressEvent(QKeyEvent* pEvent) {
  if (!HandleKey(pEvent->key())) QDialog::keyPressEvent(pEvent);
}

bool CSamplePrompt::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // Returning true stops the key before the focused child sees it.
  if (pEvent->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(pEvent)->key())) return true;
  return QDialog::eventFilter(pWatched, pEvent);
}

// ---------------------------------------------------------------------------
// DlgAddSample
// ---------------------------------------------------------------------------

DlgAddSample::DlgAddSample(QWidget* pParent)
    : CSamplePrompt(QStringLiteral("DlgAddSample"), QStringLiteral("Please insert sample:"), true, pParent),
      mGrid(new KVSpread(this)),
      mSep(new CSeparatorLine(QStringLiteral("Sep"), 2, kSeparatorDark, this)) {
  setFont(DesignFont(9.75));
  CTwipsPlaces places;
  mGrid->setObjectName(QStringLiteral("KVSSample"));
  mGrid->SetPopupEnabled(true);
  mGrid->SetPopupCode(0);
  mGrid->SetSelectionMode(KVSpread::Selection::None);
  mGrid->SetRowCaptionsVisible(false);
  mGrid->setFont(DesignFont(9.75));
  SetBackColour(mGrid, kSamplePrepBackColour);
  // These are the default width and place; SetupInfo recomputes the width from the columns.
  places.Set(mGrid, 120, 120, mGridWidth, 645);
  static_cast<CSeparatorLine*>(mSep)->PlaceAt(places, -30, mWidth, 870);
  AddButtons(150, 1830, 1575, 960);
  setFixedSize(CTwips::ToPixelsX(mWidth), CTwips::ToPixelsY(1545));
  CLocalizer::LocalizeForm(this);
  // The grid stays empty until SetupInfo adds its row.
  mGrid->SetNrRows(0);
}

DlgAddSample::~DlgAddSample() = default;

void DlgAddSample::SetupInfo(std::shared_ptr<CStringList> pUsedIDs, const CParamSet& pInfo) {
  // A null list skips the duplicate check in Start.
  mUsedIDs = std::move(pUsedIDs);
  try {
    const int32_t n = pInfo.Count();
    // Item 1 (the position) is skipped. With items 2 and 3 of widths 2000 and 0, total is 45 +
    // 2000 + 1500 = 3545, the grid width is 3570, and the window gets max(3500, 3905) before the
    // title is weighed.
    int total = 45;
    for (int32_t j = 2; j <= n; ++j) {
      const int width = pInfo.Def(j)->Width();
      total += width > 0 ? width : kDefaultColumnWidth;
    }
    mGridWidth = total + 25;
    CTwipsPlaces places;
    places.Set(mGrid, 120, 120, mGridWidth, 645);
    mGrid->SetNrCols(0);
    mGrid->SetNrRows(1);
    for (int32_t j = 2; j <= n; ++j) {
      const CParamDefRef def = pInfo.Def(j);
      mGrid->AddColumn(def, def->Width() > 0 ? def->Width() : kDefaultColumnWidth);
      // Item j goes into grid column j - 1, so column 1 holds item 2, the identifier.
      mGrid->SetCell(j - 1, 1, pInfo.Value(j));
    }
    // The frame is outside the size set here, so the outer and the inner
    // width are the same.
    mWidth = TwipsWidthForTitle(std::max(3500, total + 360), windowTitle());
    setFixedSize(CTwips::ToPixelsX(mWidth), CTwips::ToPixelsY(1545));
    static_cast<CSeparatorLine*>(mSep)->PlaceAt(places, -30, mWidth, 870);
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

std::shared_ptr<CParamSet> DlgAddSample::UpdatedInfo() const {
  const auto contents = mGrid->Contents();
  // A grid without rows hands back an empty set.
  return contents->RowCount() >= 1 ? contents->RowParams(1) : std::make_shared<CParamSet>();
}

void DlgAddSample::Start() {
  // An edit still open in the grid counts.
  if (QWidget* focus = QApplication::focusWidget(); focus && mGrid->isAncestorOf(focus)) focus->clearFocus();
  // The operator learns which value keeps the prompt open (an empty
  // identifier, a number out of its column's range).
  for (int c = 1; c <= mGrid->NrCols(); ++c) {
    // Columns are checked left to right, and only the first refused value is reported.
    if (mGrid->Model().CellValid(c, 1)) continue;
    // The value goes with this message only, not with later failures.
    const auto forgetContext = qScopeGuard([] { CErrorService::SetContext(QString()); });
    CErrorService::SetContext(SamplePrepFct::RefusedValue(mGrid->Model().ColCaption(c), mGrid->Model().CellText(c, 1)));
    CAppServices::ShowError(CErrorService::ErrorText(SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplEntry)));
    return;
  }
  // The identifier is compared exactly, letter case included, with each used ID; a grid without
  // columns skips the check.
  if (mUsedIDs && mGrid->NrCols() >= 1) {
    const QString id = mGrid->Cell(1, 1).ToString();
    for (const QString& used : mUsedIDs->Items()) {
      if (used == id) {
        CAppServices::ShowError(
            CErrorService::ErrorText(SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvDupSmplID)));
        return;
      }
    }
  }
  Accept();
}

// ---------------------------------------------------------------------------
// DlgBaseline and DlgAutozero
// ---------------------------------------------------------------------------

DlgBaseline::DlgBaseline(QWidget* pParent)
    : DlgBaseline(QStringLiteral("DlgBaseline"), QStringLiteral("Baseline Correction"), pParent) {}

DlgBaseline::DlgBaseline(const QString& pName, const QString& pCaption, QWidget* pParent)
    : CSamplePrompt(pName, pCaption, false, pParent) {
  setFont(DesignFont(9.75));
  CTwipsPlaces places;
  auto* label = new QLabel(QStringLiteral("Please remove all Samples"), this);
  label->setObjectName(QStringLiteral("Label1"));
  label->setFont(DesignFont(9.75, true));
  places.Set(label, 90, 180, 5115, 345);
  // An etched separator: a white line under a grey one.
  auto* white = new CSeparatorLine(QStringLiteral("Delim2"), 2, kSeparatorWhite, this);
  // Both lines share the name "Delim2", and the index property keeps them apart for the localizer.
  white->setProperty(CLocalizer::kIndexProperty, QStringLiteral("0"));
  // The white line is placed at 675, 15 twips below the grey one at 660.
  white->PlaceAt(places, 0, 5880, 675);
  auto* grey = new CSeparatorLine(QStringLiteral("Delim2"), 1, kSeparatorGrey, this);
  grey->setProperty(CLocalizer::kIndexProperty, QStringLiteral("1"));
  grey->PlaceAt(places, 0, 5880, 660);
  AddButtons(150, 1800, 1575, 750);
  // The width is at least 3615 twips and may grow for the title; the height is fixed at 1395.
  setFixedSize(CTwips::ToPixelsX(TwipsWidthForTitle(3615, windowTitle())), CTwips::ToPixelsY(1395));
  CLocalizer::LocalizeForm(this);
}

DlgAutozero::DlgAutozero(QWidget* pParent)
    : DlgBaseline(QStringLiteral("DlgAutozero"), QStringLiteral("Autozero"), pParent) {}
