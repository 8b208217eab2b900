// The setup page of the acquisition modules: the result area with graph and
// table, the setup panel with the module's entries, the details panel with
// the instrument panel, their handlers and the layout that follows the
// control's size.
#include <QAction>
#include <QCursor>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopedValueRollback>

#include "AcqModuleBase.h"
#include "FLUtils.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "panel/PanelLook.h"
#include "platform/Desktop.h"
#include "platform/Diagnostics.h"
#include "services/DlgFile.h"

namespace {

const char* const kPanelProgID = "ZOLKUI.UCZOLK";
// Popup codes of the result views: what their menus offer (see KVSpread
// and KVGraph for the bits).
constexpr int kTablePopupCode = 76;
constexpr int kGraphPopupCode = 124;
// The entries' left margin, kept right of the farthest control too.
constexpr int kPageMargin = 150;

QFrame* NewPanelFrame(QWidget* pParent, const char* pName) {
  auto* frame = new QFrame(pParent);
  frame->setObjectName(QLatin1String(pName));
  frame->setFrameShape(QFrame::NoFrame);
  PanelLook::FillBackground(frame);
  return frame;
}

}  // namespace

// ---------------------------------------------------------------------------
// Making the page
// ---------------------------------------------------------------------------

void CAcqModuleBase::CreateSurface() {
  setFont(PanelLook::Font());
  PanelLook::FillBackground(this);

  // The page keeps its design places; where the control is narrower than
  // they need, it scrolls sideways (see LayOut).
  mPageScroll = new QScrollArea(this);
  mPageScroll->setObjectName(QStringLiteral("PageScroll"));
  mPageScroll->setFrameShape(QFrame::NoFrame);
  mPageScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mPageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PanelLook::FillBackground(mPageScroll->viewport());
  mPgSetup = NewPanelFrame(mPageScroll->viewport(), "PgSetup");
  mPageScroll->setWidget(mPgSetup);
  connect(mPageScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (mPnlResult) ApplyPlace(mPnlResult);
  });
  Place(mPgSetup, 0, 0, 10485, 9375);
  mPnlInst = NewPanelFrame(mPgSetup, "PnlInst");
  Place(mPnlInst, -30, 5670, 10365, 3585);
  mPnlInst->hide();
  mPnlResult = NewPanelFrame(mPgSetup, "PnlResult");
  // At -30 twips, as the page's initialisation puts it.
  Place(mPnlResult, 0, -30, 10335, 4245);
  mPnlSetup = NewPanelFrame(mPgSetup, "PnlSetup");
  Place(mPnlSetup, -30, 4260, 10350, 1410);
  mPnlSetup->installEventFilter(this);
  mPnlInst->installEventFilter(this);

  mSpread = new KVSpread(mPnlResult);
  mSpread->setObjectName(QStringLiteral("KVSResult"));
  Place(mSpread, 0, 0, 10170, 2205);
  mSpread->SetPopupCode(kTablePopupCode);
  mSpread->SetSelectionMode(KVSpread::Selection::None);
  mSpread->SetRowCaptionsVisible(false);
  mSpread->SetNrCols(2);
  PanelLook::FillBackground(mSpread);
  mSpread->hide();

  mGraph = new KVGraph(mPnlResult);
  mGraph->setObjectName(QStringLiteral("KVGResult"));
  Place(mGraph, 0, 0, 10185, 3855);
  mGraph->SetPopupCode(kGraphPopupCode);
  mGraph->SetZoomEnabled(true);
  mGraph->SetSelectionMode(KVGraph::Selection::Multiple);
  mGraph->SetBackground(Qt::white);
  mGraph->SetGridColour(QColor(224, 224, 224));
  mGraph->SetGridLines(false);
  mGraph->SetLegendPosition(2);
  // The curves take the graph's own colours in turn, blue first: the
  // legend tells the items apart as every graph of the suite does.
  for (int axis = 1; axis <= 2; ++axis) {
    mGraph->SetAxisMin(axis, 0);
    mGraph->SetAxisMax(axis, 1);
    mGraph->SetAutoMax(axis, false);
  }

  mShowDetails = new KVPicButton(mPgSetup);
  mShowDetails->setObjectName(QStringLiteral("KVPShowDetails"));
  mHideDetails = new KVPicButton(mPgSetup);
  mHideDetails->setObjectName(QStringLiteral("KVPHideDetails"));
  QFont bold = PanelLook::Font(9, true);
  for (KVPicButton* button : {mShowDetails, mHideDetails}) button->setFont(bold);
  mShowDetails->SetCaption(QStringLiteral("Show Details"));
  mHideDetails->SetCaption(QStringLiteral("Hide Details"));
  Place(mShowDetails, 8370, 6150, 1845, 345);
  Place(mHideDetails, 8370, 5760, 1845, 345);
  mHideDetails->hide();

  mPopup = new QMenu(this);
  mPopup->setObjectName(QStringLiteral("mnuPopUp"));
  mCopyMethod = mPopup->addAction(QStringLiteral("Copy Method"));
  mCopyMethod->setObjectName(QStringLiteral("mnuCopyMethod"));

  // The buttons lie over the setup and details panels.
  mShowDetails->raise();
  mHideDetails->raise();

  connect(mShowDetails, &KVPicButton::Clicked, this, [this] {
    if (!mReleased) ShowDetails();
  });
  connect(mHideDetails, &KVPicButton::Clicked, this, [this] {
    if (!mReleased) HideDetails();
  });
  connect(mGraph, &KVGraph::ShowTableRequested, this, [this] {
    if (!mReleased) SwitchToTable();
  });
  connect(mSpread, &KVSpread::ShowGraphRequested, this, [this] {
    if (!mReleased) SwitchToGraph();
  });
  connect(mGraph, &KVGraph::RequestA, this, [this] {
    if (!mReleased) mGraph->AnswerRequestA();
  });
  connect(mGraph, &KVGraph::RequestB, this, [this] {
    if (!mReleased) mGraph->AnswerRequestB();
  });
  connect(mSpread, &KVSpread::Request, this, [this] {
    if (!mReleased) mSpread->AnswerRequest();
  });
  connect(mSpread, &KVSpread::SaveRequested, this, [this] {
    // Asked from the grid's own menu: no host hears the answer, the module
    // shows it.
    if (mReleased) return;
    if (const int32_t error = SaveTable()) CAppServices::ShowError(CErrorService::ErrorText(error));
  });
  connect(mCopyMethod, &QAction::triggered, this, [this] {
    if (!mReleased) CopyMethod();
  });

  CreatePanel();
}

void CAcqModuleBase::CreatePanel() {
  try {
    CAxControl* control = CProgIdRegistry::Instance().CreateControl(QLatin1String(kPanelProgID), mPnlInst);
    mPanel = new CExtender(QStringLiteral("UCZOLK"), control, this);
    mPanel->SetEventHandler([this](CExtender&, const QString& pName, Args&) { OnPanelEvent(pName); });
    Place(control, 60, 60, 10215, 3435);
  } catch (const KvError& error) {
    // The page works without its details; the panel's members then fail
    // with 424.
    qCWarning(lcUi) << "acquisition module: no instrument panel," << error.Number()
                    << CProgIdRegistry::Instance().LastLoadError(QLatin1String(kPanelProgID));
  }
}

KVEntry* CAcqModuleBase::AddEntry(const SEntryDesign& pDesign) {
  auto* entry = new KVEntry(mPnlSetup);
  entry->setObjectName(QLatin1String(pDesign.Name));
  entry->SetLabelWidth(pDesign.LabelWidth);
  entry->SetLeftAligned(true);
  entry->SetLabelBold(true);
  entry->SetValidate(true);
  entry->SetCaption(QString::fromUtf8(pDesign.Caption));
  entry->SetUnit(QString::fromUtf8(pDesign.Unit));
  entry->SetDataType(pDesign.DataType);
  entry->SetCtrlType(pDesign.CtrlType);
  entry->SetRange(QString::fromUtf8(pDesign.Range));
  entry->SetOutFormat(QString::fromUtf8(pDesign.Format));
  Place(entry, pDesign.Left, pDesign.Top, pDesign.Width, pDesign.Height);
  mShowDetails->raise();
  mHideDetails->raise();
  return entry;
}

void CAcqModuleBase::SetMirrorEntry(const QString& pSetupKey, KVEntry* pEntry, bool pFollowsPanel) {
  mMirrors.push_back(SMirror{pSetupKey, pEntry, pFollowsPanel});
  const size_t index = mMirrors.size() - 1;
  connect(pEntry, &KVEntry::ValueChangedByUser, this, [this, index] {
    if (!mReleased) OnMirrorChanged(mMirrors[index]);
  });
}

void CAcqModuleBase::SetGainEntry(KVEntry* pEntry) {
  mGainEntry = pEntry;
  connect(pEntry, &KVEntry::ItemChosen, this, [this] {
    if (!mReleased) OnGainChosen();
  });
}

void CAcqModuleBase::SetAutoLampEntry(KVEntry* pEntry) {
  mAutoLampEntry = pEntry;
  connect(pEntry, &KVEntry::ItemChosen, this, [this] {
    if (!mReleased) OnAutoLampChosen();
  });
}

void CAcqModuleBase::CapEntryAt(KVEntry* pEntry, KVEntry* pLimit) {
  connect(pEntry, &KVEntry::ValueChangedByUser, this, [this, entry = QPointer<KVEntry>(pEntry),
                                                        limit = QPointer<KVEntry>(pLimit)] {
    if (mReleased || !entry || !limit) return;
    Quietly("entry limit", [&] {
      const Variant value = entry->Value();
      const Variant most = limit->Value();
      if (value.IsNumeric() && most.IsNumeric() && value.ToDouble() > most.ToDouble()) entry->SetValue(most);
    });
  });
}

void CAcqModuleBase::CheckEntries(const std::vector<KVEntry*>& pEntries) {
  KVEntry* refused = nullptr;
  bool valid = mMethodEntries.ValidateEntries(&refused) == 0;
  for (KVEntry* entry : pEntries) {
    if (!entry) CErrorService::Check(PlatformError::ObjectRequired);
    if (entry->IsValid()) continue;
    if (valid) refused = entry;
    valid = false;
  }
  if (valid) return;
  if (refused) RefuseEntry(*refused, CMethodEntries::InvalidEntryError(), RefusedEntryName(*refused));
  CErrorService::Check(CMethodEntries::InvalidEntryError());
}

void CAcqModuleBase::RefuseEntry(KVEntry& pEntry, int32_t pError, const QString& pName) {
  pEntry.MarkRefused();
  CErrorService::SetContext(pName.isEmpty() ? pEntry.Caption() : pName);
  CErrorService::Check(pError);
}

QString CAcqModuleBase::RefusedEntryName(const KVEntry& pEntry) const { return pEntry.Caption(); }

double CAcqModuleBase::EntryNumberOf(KVEntry* pEntry) const {
  if (!pEntry) CErrorService::Check(PlatformError::ObjectRequired);
  const Variant value = pEntry->Value();
  if (!value.IsNumeric()) {
    mRefusedEntry = pEntry;
    RefuseEntry(*pEntry, CMethodEntries::InvalidEntryError(), RefusedEntryName(*pEntry));
  }
  return value.ToDouble();
}

void CAcqModuleBase::ReactToEdit(const std::function<void()>& pReaction) {
  mRefusedEntry = nullptr;
  try {
    pReaction();
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    mEditFailureEntry = mRefusedEntry;
    // The entry named is this failure's only.
    CErrorService::SetContext(QString());
    CAppServices::ShowError(text);
    mEditFailureShown = CAppServices::PanelMark();
    return;
  }
  if (mEditFailureEntry && !mEditFailureEntry->Value().IsNumeric()) return;
  CAppServices::WithdrawError(mEditFailureShown);
  mEditFailureShown = 0;
  mEditFailureEntry = nullptr;
}

void CAcqModuleBase::TakeAutoLampFromEntry() {
  if (!mAutoLampEntry) CErrorService::Check(PlatformError::ObjectRequired);
  mAutoLamp = CStringUtil::IndexOfItem(mAutoLampEntry->Value().ToString(), mAutoLampEntry->Range()) == 1;
}

void CAcqModuleBase::TakeAutoLampFromMethod(const CMethAcquis& pMethod) {
  if (!mAutoLampEntry) CErrorService::Check(PlatformError::ObjectRequired);
  mAutoLamp = MethodAutoLamp(pMethod);
  // The list's own wording: "On" first, "Off" second.
  mAutoLampEntry->SetValue(Variant(CStringUtil::ItemAt(mAutoLamp ? 1 : 2, mAutoLampEntry->Range())));
}

// ---------------------------------------------------------------------------
// Places in twips
// ---------------------------------------------------------------------------

void CAcqModuleBase::Place(QWidget* pWidget, int pLeft, int pTop, int pWidth, int pHeight) {
  mPlaces.insert(pWidget, QRect(pLeft, pTop, std::max(0, pWidth), std::max(0, pHeight)));
  ApplyPlace(pWidget);
}

QRect CAcqModuleBase::TwipsRect(const QWidget* pWidget) const { return mPlaces.value(pWidget); }

void CAcqModuleBase::ApplyPlace(QWidget* pWidget) {
  const QRect twips = mPlaces.value(pWidget);
  // The scroll area moves the page; its place gives only its size.
  if (pWidget == mPgSetup) {
    pWidget->resize(CTwips::ToPixelsX(twips.width()), CTwips::ToPixelsY(twips.height()));
    return;
  }
  // The result views keep to the view while the page scrolls under them:
  // only the entries and details need the room the view lacks.
  const int shift = pWidget == mPnlResult ? mPageScroll->horizontalScrollBar()->value() : 0;
  pWidget->setGeometry(CTwips::ToPixelsX(twips.left()) + shift, CTwips::ToPixelsY(twips.top()),
                       CTwips::ToPixelsX(twips.width()), CTwips::ToPixelsY(twips.height()));
}

bool CAcqModuleBase::SetTwipsTop(QWidget* pWidget, int pTop) {
  QRect& place = mPlaces[pWidget];
  place.moveTop(pTop);
  ApplyPlace(pWidget);
  return true;
}

bool CAcqModuleBase::SetTwipsWidth(QWidget* pWidget, int pWidth) {
  if (pWidth < 0) return false;
  mPlaces[pWidget].setWidth(pWidth);
  ApplyPlace(pWidget);
  return true;
}

bool CAcqModuleBase::SetTwipsHeight(QWidget* pWidget, int pHeight) {
  if (pHeight < 0) return false;
  mPlaces[pWidget].setHeight(pHeight);
  ApplyPlace(pWidget);
  return true;
}

// ---------------------------------------------------------------------------
// Showing the page
// ---------------------------------------------------------------------------

void CAcqModuleBase::DisplayPage(int32_t, bool pLocked) {
  mPnlSetup->setEnabled(!pLocked);
  mPnlInst->setEnabled(!pLocked);
  mGraph->SetPopupEnabled(!pLocked);
  mSpread->SetPopupEnabled(!pLocked);

  mPnlSetup->setVisible(mMayEditMethods);
  mPnlInst->setVisible(mDetailsShown && mMayEditMethods);
  mShowDetails->setVisible(!mDetailsShown && mMayEditMethods);
  mHideDetails->setVisible(mDetailsShown && mMayEditMethods);

  int32_t height = 0;
  if (mMayEditMethods) height += TwipsRect(mPnlSetup).height() + 30;
  // Counted even for a user who cannot see it: the details stay where the
  // user left them when the rights come back.
  if (mDetailsShown) height += TwipsRect(mPnlInst).height();
  mSetupAreaHeight = height;

  RaiseViewEvents();
  LayOut();
}

void CAcqModuleBase::RaiseViewEvents() {
  if (!mTraits.ResultGraph) {
    RaiseEvent(QStringLiteral("SpreadSelected"), Args{Variant(int32_t(mSpread->PopupCode()))});
    RaiseEvent(QStringLiteral("GraphSelected"), Args{Variant(int32_t(0))});
  } else if (mGraphShown) {
    RaiseEvent(QStringLiteral("GraphSelected"), Args{Variant(int32_t(mGraph->PopupCode()))});
    RaiseEvent(QStringLiteral("SpreadSelected"), Args{Variant(int32_t(0))});
  } else {
    RaiseEvent(QStringLiteral("GraphSelected"), Args{Variant(int32_t(0))});
    RaiseEvent(QStringLiteral("SpreadSelected"), Args{Variant(int32_t(mSpread->PopupCode()))});
  }
}

int CAcqModuleBase::ContentWidthTwips() const {
  int right = 0;
  // Only what shows: an entry of another mode, the details while they are
  // hidden or panels the user may not see ask for no room.
  const auto reach = [&](const QWidget* pChild, int pOffset) {
    if (!pChild->isVisibleTo(mPgSetup)) return;
    const QRect place = mPlaces.contains(pChild) ? mPlaces.value(pChild) : QRect();
    right = std::max(right, pOffset + place.left() + place.width());
  };
  const QWidget* followsWidth = mTraits.PanelFollowsWidth ? PanelControl() : nullptr;
  for (const QFrame* panel : {mPnlSetup, mPnlInst}) {
    for (const QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // A panel as wide as the control fits it whatever its width.
      if (child != followsWidth) reach(child, TwipsRect(panel).left());
    }
  }
  reach(mShowDetails, 0);
  reach(mHideDetails, 0);
  return right + kPageMargin;
}

void CAcqModuleBase::LayOut() {
  if (!mPgSetup || mLayingOut) return;
  const QScopedValueRollback layingOut(mLayingOut, true);
  // A control narrower than the page's shown controls need scrolls the
  // page under a scroll bar of its own rather than cut them off: every
  // entry and button stays whole and in reach, and the result views, as
  // wide as the view, stay whole in it. Wide enough, it does not scroll.
  const int controlWidth = static_cast<int>(std::lround(CTwips::FromPixelsX(width()))) + 15;
  if (CAxControl* panel = mTraits.PanelFollowsWidth ? PanelControl() : nullptr)
    SetTwipsWidth(panel, controlWidth - 30);
  const int w = std::max(controlWidth, ContentWidthTwips());
  const bool scrolls = w > controlWidth;
  mPageScroll->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  mPageScroll->setGeometry(rect());
  const int bar = scrolls ? mPageScroll->horizontalScrollBar()->sizeHint().height() : 0;
  const int h = static_cast<int>(std::lround(CTwips::FromPixelsY(std::max(0, height() - bar))));
  const int r = mSetupAreaHeight;
  // Each step is tried on its own: a size refused (negative, when the
  // control is smaller than its setup area) leaves that part as it was and
  // the rest still follows.
  SetTwipsWidth(mPgSetup, w);
  SetTwipsHeight(mPgSetup, h);
  SetTwipsWidth(mPnlResult, controlWidth);
  SetTwipsHeight(mPnlResult, h - r + 45);
  SetTwipsWidth(mGraph, controlWidth);
  SetTwipsHeight(mGraph, h - r);
  SetTwipsWidth(mSpread, controlWidth);
  SetTwipsHeight(mSpread, h - r);
  SetTwipsTop(mPnlSetup, TwipsRect(mSpread).height() + 15);
  SetTwipsWidth(mPnlSetup, w);
  SetTwipsTop(mPnlInst, TwipsRect(mPnlSetup).top() + TwipsRect(mPnlSetup).height() + 15);
  SetTwipsWidth(mPnlInst, w);
  SetTwipsTop(mHideDetails, h - 450);
  SetTwipsTop(mShowDetails, h - 450);
  // The page is a pixel wider than a control it fits: nothing to scroll to.
  if (!scrolls) mPageScroll->horizontalScrollBar()->setValue(0);
}

void CAcqModuleBase::resizeEvent(QResizeEvent* pEvent) {
  CAxControl::resizeEvent(pEvent);
  LayOut();
}

void CAcqModuleBase::ShowDetails() {
  mDetailsShown = true;
  mShowDetails->hide();
  mHideDetails->show();
  mPnlInst->show();
  mSetupAreaHeight += TwipsRect(mPnlInst).height();
  LayOut();
}

void CAcqModuleBase::HideDetails() {
  mDetailsShown = false;
  mShowDetails->show();
  mHideDetails->hide();
  mPnlInst->hide();
  mSetupAreaHeight = TwipsRect(mPnlSetup).height() + 30;
  LayOut();
}

void CAcqModuleBase::SwitchToTable() {
  Quietly("switch to the table", [this] {
    mGraphShown = false;
    mGraph->hide();
    if (mTraits.SyncRowOnTableSwitch) SyncRowToCursor();
    mSpread->show();
    RaiseEvent(QStringLiteral("SpreadSelected"), Args{Variant(int32_t(mSpread->PopupCode()))});
    RaiseEvent(QStringLiteral("GraphSelected"), Args{Variant(int32_t(0))});
  });
}

void CAcqModuleBase::SwitchToGraph() {
  if (!mTraits.ResultGraph) return;
  Quietly("switch to the graph", [this] {
    mGraphShown = true;
    mGraph->show();
    mSpread->hide();
    RaiseEvent(QStringLiteral("GraphSelected"), Args{Variant(int32_t(mGraph->PopupCode()))});
    RaiseEvent(QStringLiteral("SpreadSelected"), Args{Variant(int32_t(0))});
  });
}

// ---------------------------------------------------------------------------
// The table as text, the method on the clipboard
// ---------------------------------------------------------------------------

int32_t CAcqModuleBase::SaveTable() {
  QString fileName;
  if (DlgFile::ShowSaveDialog(this, CLocalizer::GetText(QStringLiteral("Save File")), QString(), QString(),
                              QStringLiteral("txt"), fileName) != 0)
    return 0;
  return mSpread->SaveToFile(fileName);
}

void CAcqModuleBase::CopyMethod() {
  try {
    // The status text names only what this copy refuses.
    CErrorService::SetContext(QString());
    // Only entries that hold: a method copied from entries that do not
    // would carry values no run accepts (an interval of 0 into a point
    // count), and the clipboard would not say so.
    // Without the instrument's set-up the entries' ranges are unknown too:
    // this, not an entry, is what to mend.
    InstrumentSetup();
    if (mTraits.CopyMethodValidates) CErrorService::Check(ValidateControls());
    auto method = std::make_shared<CMethAcquis>();
    CErrorService::Check(ControlsToMethod(*method));
    FLUtils::CopyMethodToClipboard(*method);
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

bool CAcqModuleBase::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // The room the page needs follows the entries and buttons of the setup
  // and details panels as they show, hide, move or change their size,
  // whoever does it (a mode that shows other entries, a button placed
  // after them).
  const bool panel = pWatched == mPnlSetup || pWatched == mPnlInst;
  if (panel && pEvent->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(pEvent)->child();
    if (child->isWidgetType()) child->installEventFilter(this);
  } else if (!panel && pWatched->isWidgetType() && (pWatched->parent() == mPnlSetup || pWatched->parent() == mPnlInst)) {
    switch (pEvent->type()) {
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
      case QEvent::Move:
      case QEvent::Resize:
        if (!mReleased) LayOut();
        break;
      default:
        break;
    }
  }
  if (pWatched == mPnlSetup && pEvent->type() == QEvent::MouseButtonPress && !mReleased) {
    const auto* mouse = static_cast<QMouseEvent*>(pEvent);
    if (mouse->button() == Qt::RightButton) {
      mPopup->popup(mouse->globalPosition().toPoint());
      return true;
    }
  }
  return CAxControl::eventFilter(pWatched, pEvent);
}

// ---------------------------------------------------------------------------
// Entries and the instrument panel
// ---------------------------------------------------------------------------

CAutoObject* CAcqModuleBase::Panel() const { return mPanel ? mPanel->Object() : nullptr; }

CAxControl* CAcqModuleBase::PanelControl() const { return mPanel ? mPanel->Control() : nullptr; }

KVEntry* CAcqModuleBase::Entry(const QString& pName) const {
  return mPnlSetup ? mPnlSetup->findChild<KVEntry*>(pName, Qt::FindDirectChildrenOnly) : nullptr;
}

Variant CAcqModuleBase::PanelCall(const QString& pMember, Args&& pArgs) const {
  CAutoObject* panel = Panel();
  if (!panel) CErrorService::Check(PlatformError::ObjectRequired);
  return panel->Call(pMember, pArgs);
}

std::shared_ptr<CParamSet> CAcqModuleBase::PanelSetup() const {
  auto setup = PanelCall(QStringLiteral("SetupRef")).ToObjectAs<CParamSet>();
  if (!setup) CErrorService::Check(PlatformError::ObjectRequired);
  return setup;
}

std::shared_ptr<CParamSet> CAcqModuleBase::InstrumentSetup() const {
  auto setup = PanelSetup();
  if (setup->Count() == 0) {
    // The entries show zeros then; what failed before (the instrument's
    // start) is no part of this refusal.
    CErrorService::SetContext(QString());
    CErrorService::Check(NoInstSetupError());
  }
  return setup;
}

int32_t CAcqModuleBase::NoInstSetupError() {
  static const int32_t handle = [] {
    int32_t h = 0;
    CErrorService::RegisterError(QStringLiteral("AcqModule"), QStringLiteral("NoInstSetup"),
                                 QStringLiteral("The instrument's set-up is unknown (the instrument was not started): "
                                                "no method is written without it"),
                                 0, h);
    return h;
  }();
  return CErrorService::ErrNumber(handle);
}

void CAcqModuleBase::OnMirrorChanged(const SMirror& pMirror) {
  Quietly("entry to the panel", [&] {
    if (!pMirror.Entry) return;
    // The panel shows the value and raises no SetupChanged for it.
    PanelCall(QStringLiteral("DisplaySingleSetup"), Args{Variant(pMirror.SetupKey), pMirror.Entry->Value()});
  });
}

void CAcqModuleBase::OnGainChosen() {
  Quietly("gain to the panel", [this] {
    if (!mGainEntry) return;
    const int32_t gain = CStringUtil::IndexOfItem(mGainEntry->Value().ToString(), mGainEntry->Range());
    const double voltage = FLUtils::GainToVoltage(gain);
    // Custom, or a text the list does not hold, leaves the voltage alone.
    if (voltage > 0) PanelCall(QStringLiteral("DisplaySingleSetup"), Args{Variant(QStringLiteral("Voltage")), Variant(voltage)});
  });
}

void CAcqModuleBase::OnAutoLampChosen() {
  Quietly("auto lamp", [this] { TakeAutoLampFromEntry(); });
}

void CAcqModuleBase::OnPanelEvent(const QString& pName) {
  if (mReleased || pName.compare(QLatin1String("SetupChanged"), Qt::CaseInsensitive) != 0) return;
  Quietly("panel to the entries", [this] { SetupChanged(*PanelSetup()); });
}

void CAcqModuleBase::SetupChanged(const CParamSet& pSetup) {
  for (const SMirror& mirror : mMirrors) {
    if (mirror.FollowsPanel && mirror.Entry) mirror.Entry->SetValue(pSetup.ValueOf(mirror.SetupKey));
  }
  if (mGainEntry) {
    const int32_t gain = FLUtils::VoltageToGain(pSetup.ValueOf(QStringLiteral("Voltage")).ToDouble());
    mGainEntry->SetValue(Variant(CStringUtil::ItemAt(gain, mGainEntry->Range())));
  }
}

void CAcqModuleBase::SetEntryRanges(const CSetupDesc& pDesc) {
  for (const SMirror& mirror : mMirrors) {
    const int32_t index = pDesc.IndexOf(mirror.SetupKey);
    if (index > 0 && mirror.Entry) mirror.Entry->SetRange(pDesc.Item(index)->Range());
  }
}
