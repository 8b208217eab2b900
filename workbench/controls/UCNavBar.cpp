/*
 * Hosts a tab strip above a panel and keeps one record per tab: its id, four menu codes, a page, a
 * lock flag and an optional module control created by ProgID. mTabs is indexed from 1 with slot 0
 * as a dummy, so tab i sits at strip position i - 1, and mCurrent, mPrevious and mShown all hold
 * tab indices. Changes arrive from the strip through OnStripChanged, which raises TabSelected, or
 * from the script members set up in DefineMembers. Both paths end in ShowTabModule, which hides
 * the previously shown module, then resizes, pages and shows the new one.
 */
#include "UCNavBar.h"

#include <QDebug>

#include "platform/Diagnostics.h"
#include "kvcontrols/C1Tab.h"
#include "kvbase/CErrorService.h"
#include "kvcontrols/KVControl.h"
#include "platform/ProgIdRegistry.h"
#include "platform/UserPrompt.h"
#include "WbErrors.h"

namespace {
// Twips.
constexpr int kStripTop = 30;
constexpr int kStripHeight = 795;
constexpr int kPanelTop = 420;
constexpr int kModuleMargin = 30;

int Px(int pTwips) { return CKVControl::TwipsToPixels(pTwips); }

// A tab or slot index out of range is reported through CErrorService as SubscriptOutOfRange.
void SubscriptCheck(bool pInRange) {
  if (!pInRange) CErrorService::Check(PlatformError::SubscriptOutOfRange);
}

// Steps whose failure the bar drops so that the next step still runs.
template <class F>
void Try(const char* pStep, F&& pStepFn) {
  // Only KvError is caught and logged; any other exception still reaches the caller.
  try {
    pStepFn();
  } catch (const KvError& error) {
    qCDebug(lcUi) << "UCNavBar:" << pStep << "failed with" << error.Number();
  }
}

Variant ExtenderRef(CExtender* pExtender) {
  // The script gets an empty Variant when there is no extender or the extender has no object.
  return pExtender && pExtender->Object() ? Variant::Borrow(pExtender->Object()) : Variant();
}
}  // namespace

UCNavBar::UCNavBar(QWidget* pParent) : CAxControl(pParent), mStrip(new C1Tab(this)), mPanel(new QWidget(this)) {
  setObjectName(QStringLiteral("UCNavBar"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
  setPalette(palette);
  mPanel->setObjectName(QStringLiteral("PnlModules"));
  mPanel->setAutoFillBackground(true);
  palette.setColor(QPalette::Window, QColor(0xD8, 0xE4, 0xF8));
  mPanel->setPalette(palette);
  mStrip->setObjectName(QStringLiteral("TabMain"));
  mStrip->setGeometry(0, Px(kStripTop), Px(12465), Px(kStripHeight));
  mPanel->setGeometry(0, Px(kPanelTop), Px(11175), Px(7575));
  // Creates dummy slot 0, so TabCount starts at 0 and the first added tab gets index 1.
  mTabs.resize(1);
  // The strip reports 0-based positions; OnStripChanged turns them into tab indices.
  connect(mStrip, &C1Tab::CurrTabChanged, this, [this](int pPos) { OnStripChanged(pPos); });
  resize(Px(11175), Px(7725));
  // The script members are defined last, after the strip and panel they act on exist.
  DefineMembers();
}

UCNavBar::~UCNavBar() {
  // The host removes its modules before it closes; what is left goes with
  // the panel, without Terminate.
  for (STab& tab : mTabs) tab.Module.clear();
  mParentForm.clear();
}

void UCNavBar::DefineMembers() {
  DefineMethod(QStringLiteral("SetParent"), [this](Args& pArgs) {
    // The script SetParent stores its argument as a Variant in mParentRef, while the C++ SetParent
    // keeps a QObject in mParentForm.
    mParentRef = ArgAt(pArgs, 0);
    return Variant();
  });
  // The getter is null, so Locked can be written from script but not read.
  DefineProperty(QStringLiteral("Locked"), nullptr, [this](Args&, const Variant& pValue) { SetLocked(pValue.ToBool()); });
  DefineMethod(QStringLiteral("AddTab"), [this](Args& pArgs) {
    // All three arguments are required before any of them is indexed.
    RequireArgs(pArgs, 3);
    AddTab(pArgs[0].ToString(), pArgs[1].ToString(), pArgs[2].ToBool());
    return Variant();
  });
  DefineMethod(QStringLiteral("GetModule"), [this](Args& pArgs) { return ExtenderRef(GetModule(ArgAt(pArgs, 0).ToString())); });
  DefineMethod(QStringLiteral("AddModule"), [this](Args& pArgs) {
    RequireArgs(pArgs, 3);
    return ExtenderRef(AddModule(pArgs[0].ToString(), pArgs[1].ToString(), pArgs[2].ToLong()));
  });
  DefineMethod(QStringLiteral("RemoveModule"), [this](Args& pArgs) {
    RemoveModule(ArgAt(pArgs, 0).ToString());
    return Variant();
  });
  DefineProperty(QStringLiteral("TabLocked"), nullptr, [this](Args& pArgs, const Variant& pValue) {
    SetTabLocked(ArgAt(pArgs, 0).ToString(), pValue.ToBool());
  });
  DefineProperty(QStringLiteral("TabVisible"), nullptr, [this](Args& pArgs, const Variant& pValue) {
    SetTabVisible(ArgAt(pArgs, 0).ToString(), pValue.ToBool());
  });
  DefineMethod(QStringLiteral("UpdateCurrTab"), [this](Args&) {
    UpdateCurrTab();
    return Variant();
  });
  DefineMethod(QStringLiteral("SelectTab"), [this](Args& pArgs) {
    SelectTab(ArgAt(pArgs, 0).ToString());
    return Variant();
  });
  DefineProperty(QStringLiteral("SelectedTab"), [this](Args&) { return Variant(SelectedTab()); });
  DefineProperty(QStringLiteral("PreviousTab"), [this](Args&) { return Variant(PreviousTab()); });
  // An indexed property: its first argument selects menu-code slot 1 to 4 of the current tab.
  DefineProperty(
      QStringLiteral("MenuCode"), [this](Args& pArgs) { return Variant(MenuCode(ArgAt(pArgs, 0).ToLong())); },
      [this](Args& pArgs, const Variant& pValue) { SetMenuCode(ArgAt(pArgs, 0).ToLong(), pValue.ToLong()); });
  DefineMethod(QStringLiteral("ResizeModule"), [this](Args& pArgs) {
    ResizeModule(ArgAt(pArgs, 0).ToLong());
    return Variant();
  });
}

void UCNavBar::SetParent(QObject* pParent) { mParentForm = pParent; }

void UCNavBar::SetLocked(bool pLocked) { mStrip->setEnabled(!pLocked); }

int UCNavBar::TabIndex(const QString& pTabID) const {
  // A linear search from index 1 that skips the dummy slot and returns the first match. For
  // example, with tabs "A", "B", "A", looking up "A" gives 1. An unknown id gives -1.
  for (int i = 1; i <= TabCount(); ++i) {
    if (mTabs[static_cast<size_t>(i)].TabID == pTabID) return i;
  }
  return -1;
}

UCNavBar::STab& UCNavBar::TabAt(int pIndex) {
  SubscriptCheck(pIndex >= 1 && pIndex <= TabCount());
  return mTabs[static_cast<size_t>(pIndex)];
}

void UCNavBar::AddTab(const QString& pTabID, const QString& pCaption, bool pVisible) {
  // No check for a repeated id: the first tab of an id is the one found.
  STab tab;
  tab.TabID = pTabID;
  mTabs.push_back(tab);
  // The strip position returned here is expected to be TabCount() - 1, the position of the tab
  // just pushed.
  const int pos = mStrip->AddTab(pCaption);
  mStrip->SetTabVisible(pos, pVisible);
  // Resetting mPrevious makes PreviousTab empty after any tab is added.
  mPrevious = -1;
}

CExtender* UCNavBar::GetModule(const QString& pTabID) const {
  const int i = TabIndex(pTabID);
  return i < 1 ? nullptr : mTabs[static_cast<size_t>(i)].Module.data();
}

CExtender* UCNavBar::AddModule(const QString& pTabID, const QString& pProgID, int32_t pPage) {
  const int i = TabIndex(pTabID);
  if (i < 1) return nullptr;
  try {
    // value() gives a null QPointer both for an unused name and for an extender already deleted,
    // so only a live module blocks its name. The NameInUse error is caught below and shown in a
    // message box.
    if (mRuntime.value(pTabID)) CErrorService::Check(WbError::NameInUse());
    CAxControl* control = CProgIdRegistry::Instance().CreateControl(pProgID, mPanel);
    // A new module stays hidden until its tab is shown.
    control->hide();
    auto* extender = new CExtender(pTabID, control, this);
    // The extender is recorded twice: under its name in mRuntime, and in the tab record below.
    mRuntime.insert(pTabID, extender);
    STab& tab = mTabs[static_cast<size_t>(i)];
    tab.Module = extender;
    // The full panel size: the margin comes when the tab is shown.
    extender->SetGeometry(QRect(0, 0, mPanel->width(), mPanel->height()));
    tab.Page = pPage;
    return extender;
  } catch (const KvError& error) {
    CUserPrompt::MsgBox(CErrorService::ErrorText(error.Number()), MsgButtons::OKOnly, MsgIcon::None, QString(), this);
    return nullptr;
  }
}

void UCNavBar::RemoveModule(const QString& pTabID) {
  const int i = TabIndex(pTabID);
  if (i < 1) return;
  STab& tab = mTabs[static_cast<size_t>(i)];
  CExtender* module = tab.Module.data();
  if (!module) return;
  // The module is hidden first, so it is off screen while Terminate and ReleaseExtender run.
  module->SetVisible(false);
  // Terminate first: the module lets go of what it shares with others while
  // its children still exist; ReleaseExtender then releases the children.
  Try("Terminate", [&] {
    if (CAutoObject* object = module->Object()) object->Call(QStringLiteral("Terminate"));
  });
  Try("ReleaseExtender", [&] {
    if (CAutoObject* object = module->Object()) object->Call(QStringLiteral("ReleaseExtender"));
  });
  // The tab record drops its module here. Taking the name out of mRuntime lets a later AddModule
  // reuse it, and deleteLater defers deletion to the event loop.
  tab.Module.clear();
  if (CExtender* runtime = mRuntime.take(pTabID)) {
    runtime->Release();
    runtime->deleteLater();
  }
}

void UCNavBar::SetTabLocked(const QString& pTab, bool pLock) {
  const int i = TabIndex(pTab);
  if (i < 1) return;
  mTabs[static_cast<size_t>(i)].Locked = pLock;
  // The current module gets DisplayPage again so that it takes the new state.
  if (i == mCurrent) Try("TabLocked", [&] { ShowTabModule(i); });
}

void UCNavBar::SetTabVisible(const QString& pTab, bool pVisible) {
  const int i = TabIndex(pTab);
  if (i < 1) return;
  // Tab i sits at strip position i - 1.
  Try("TabVisible", [&] { mStrip->SetTabVisible(i - 1, pVisible); });
}

// With no current tab (0 or -1), TabAt reports SubscriptOutOfRange to the caller, because this
// call is not wrapped in Try.
void UCNavBar::UpdateCurrTab() { ShowTabModule(mCurrent); }

void UCNavBar::SelectTab(const QString& pTab) {
  const int i = TabIndex(pTab);
  // An unknown id gives i = -1. The current index becomes -1, and both the strip move and the
  // showing step then fail inside Try and are only logged. The module shown before is already
  // hidden by then.
  if (i == mCurrent) return;
  mPrevious = mCurrent;
  mCurrent = i;
  // The current index is changed first, so the strip's notification of this
  // move finds nothing to do and TabSelected stays silent.
  Try("SelectTab strip", [&] { mStrip->SetCurrTab(i - 1); });
  Try("SelectTab show", [&] { ShowTabModule(i); });
}

QString UCNavBar::SelectedTab() const {
  // Empty both before any tab was current (0) and after an unknown id (-1).
  return mCurrent < 1 ? QString() : mTabs[static_cast<size_t>(mCurrent)].TabID;
}

QString UCNavBar::PreviousTab() const {
  return mPrevious < 1 ? QString() : mTabs[static_cast<size_t>(mPrevious)].TabID;
}

int32_t UCNavBar::MenuCode(int32_t pIdx) const {
  // Returns 0 before any tab was current. With mCurrent -1 the subscript check fails instead.
  if (mCurrent == 0) return 0;
  SubscriptCheck(mCurrent >= 1 && pIdx >= 1 && pIdx <= 4);
  return mTabs[static_cast<size_t>(mCurrent)].MenuCodes[pIdx - 1];
}

void UCNavBar::SetMenuCode(int32_t pIdx, int32_t pMenuCode) {
  if (mCurrent == 0) return;
  SubscriptCheck(mCurrent >= 1 && pIdx >= 1 && pIdx <= 4);
  mTabs[static_cast<size_t>(mCurrent)].MenuCodes[pIdx - 1] = pMenuCode;
}

void UCNavBar::ResizeModule(int32_t pIdx) {
  // This guard covers the 0 and -1 current indices that resizeEvent passes in.
  if (pIdx < 1) return;
  CExtender* module = TabAt(pIdx).Module.data();
  if (!module) return;
  const int margin = Px(kModuleMargin);
  // The geometry starts at the panel's origin, so the 30-twip margin lies only on the right and
  // bottom edges.
  module->SetGeometry(QRect(0, 0, mPanel->width() - margin, mPanel->height() - margin));
}

void UCNavBar::ShowTabModule(int pIndex) {
  // mShown 0 means nothing has been shown yet. If the shown tab's module was removed, its QPointer
  // is null and there is nothing to hide.
  if (mShown > 0) {
    if (CExtender* shown = mTabs[static_cast<size_t>(mShown)].Module.data()) shown->SetVisible(false);
  }
  STab& tab = TabAt(pIndex);
  if (CExtender* module = tab.Module.data()) {
    // Resize, then DisplayPage, then show: the module lays its page out at
    // its final size before it becomes visible.
    ResizeModule(pIndex);
    if (CAutoObject* object = module->Object()) {
      object->Call(QStringLiteral("DisplayPage"), Args{Variant(tab.Page), Variant(tab.Locked)});
    }
    module->SetVisible(true);
  }
  // Recorded even for a tab without a module, so the next switch does not look at an older tab.
  mShown = pIndex;
}

void UCNavBar::OnStripChanged(int pPos) {
  // Catches the strip's echo of SelectTab's own SetCurrTab call, which finds the index already
  // changed.
  if (pPos + 1 == mCurrent) return;
  mPrevious = mCurrent;
  mCurrent = pPos + 1;
  // Both indices are updated before the event, so the handler sees the new SelectedTab and the old
  // PreviousTab.
  Try("TabSelected", [&] { RaiseEvent(QStringLiteral("TabSelected")); });
  Try("tab change", [&] { ShowTabModule(mCurrent); });
}

void UCNavBar::resizeEvent(QResizeEvent* pEvent) {
  CAxControl::resizeEvent(pEvent);
  mStrip->resize(width(), mStrip->height());
  // The panel fills everything below kPanelTop. std::max keeps its height at 0 when the bar is
  // shorter than 420 twips.
  mPanel->setGeometry(0, Px(kPanelTop), width(), std::max(0, height() - Px(kPanelTop)));
  // mCurrent below 1 makes ResizeModule return without doing anything, so a resize before any tab
  // is selected is harmless.
  Try("resize", [&] { ResizeModule(mCurrent); });
}
