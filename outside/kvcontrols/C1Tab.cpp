/*
 * Wraps a QTabBar as a host control whose methods and properties address tabs by zero-based
 * position. A change of the current tab, by the user or through SetCurrTab, reaches C++ owners as
 * CurrTabChanged and the host as the event "Click", both from one handler. While the control
 * itself adds, removes, hides or disables a tab it sets mQuiet, so any move of the current tab
 * that the bar makes then is not reported. Each method that takes a position runs CheckPos first,
 * so a bad position fails through the error service before the bar is touched.
 */
#include "C1Tab.h"

#include <QTabBar>
#include <QVBoxLayout>

#include "kvbase/CErrorService.h"

C1Tab::C1Tab(QWidget* pParent) : CKVControl(pParent), mBar(new QTabBar(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mBar);
  // The stretch takes the height below the bar, so the bar keeps its own height at the top of the
  // control.
  layout->addStretch(1);
  mBar->setExpanding(false);
  mBar->setDrawBase(true);
  setFocusProxy(mBar);
  connect(mBar, &QTabBar::currentChanged, this, [this](int pPos) {
    // A position of -1 means the bar has no current tab; it is not reported as a click.
    if (mQuiet || pPos < 0) return;
    Q_EMIT CurrTabChanged(pPos);
    RaiseEvent("Click", Args{Variant(int32_t(pPos))});
  });

  DefineMethod("AddTab", [this](Args& a) {
    RequireArgs(a, 1);
    return Variant(int32_t(AddTab(a[0].ToString())));
  });
  DefineMethod("RemoveTab", [this](Args& a) {
    RequireArgs(a, 1);
    RemoveTab(a[0].ToLong());
    return Variant();
  });
  DefineProperty("TabCount", [this](Args&) { return Variant(int32_t(TabCount())); });
  DefineIndexedProperty("TabCaption", [this](int p) { return Variant(TabCaption(p)); },
                        [this](int p, const Variant& v) { SetTabCaption(p, v.ToString()); });
  DefineIndexedProperty("TabVisible", [this](int p) { return Variant(TabVisible(p)); },
                        [this](int p, const Variant& v) { SetTabVisible(p, v.ToBool()); });
  DefineIndexedProperty("TabEnabled", [this](int p) { return Variant(TabEnabled(p)); },
                        [this](int p, const Variant& v) { SetTabEnabled(p, v.ToBool()); });
  DefineProperty("CurrTab", [this](Args&) { return Variant(int32_t(CurrTab())); },
                 [this](Args&, const Variant& v) { SetCurrTab(v.ToLong()); });
  DefineProperty("Caption", [this](Args&) { return Variant(Caption()); },
                 [this](Args&, const Variant& v) { SetCaption(v.ToString()); });
}

void C1Tab::CheckPos(int pPos) const {
  if (pPos < 0 || pPos >= mBar->count()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
}

int C1Tab::AddTab(const QString& pCaption) {
  // The first tab becomes current by itself; that is no user's choice.
  mQuiet = true;
  const int pos = mBar->addTab(pCaption);
  mQuiet = false;
  return pos;
}

void C1Tab::RemoveTab(int pPos) {
  CheckPos(pPos);
  // Removing the current tab makes the bar pick another current tab; mQuiet keeps that from being
  // reported.
  mQuiet = true;
  mBar->removeTab(pPos);
  mQuiet = false;
}

int C1Tab::TabCount() const { return mBar->count(); }

QString C1Tab::TabCaption(int pPos) const {
  CheckPos(pPos);
  return mBar->tabText(pPos);
}

void C1Tab::SetTabCaption(int pPos, const QString& pCaption) {
  CheckPos(pPos);
  mBar->setTabText(pPos, pCaption);
}

bool C1Tab::TabVisible(int pPos) const {
  CheckPos(pPos);
  return mBar->isTabVisible(pPos);
}

void C1Tab::SetTabVisible(int pPos, bool pVisible) {
  CheckPos(pPos);
  // Hiding the current tab moves the bar's current tab to another; that move stays unreported.
  mQuiet = true;
  mBar->setTabVisible(pPos, pVisible);
  mQuiet = false;
}

bool C1Tab::TabEnabled(int pPos) const {
  CheckPos(pPos);
  return mBar->isTabEnabled(pPos);
}

void C1Tab::SetTabEnabled(int pPos, bool pEnabled) {
  CheckPos(pPos);
  mQuiet = true;
  // Any move of the current tab that disabling causes is not reported either.
  mBar->setTabEnabled(pPos, pEnabled);
  mQuiet = false;
}

int C1Tab::CurrTab() const { return mBar->currentIndex(); }

void C1Tab::SetCurrTab(int pPos) {
  CheckPos(pPos);
  // Unlike the calls above this one is not quiet, so a real change raises both the signal and
  // "Click"; setting the tab that is already current raises nothing, since the bar emits no change
  // then.
  mBar->setCurrentIndex(pPos);
}

// An empty strip has no caption tab and answers an empty string.
QString C1Tab::Caption() const { return mBar->count() > 0 ? mBar->tabText(0) : QString(); }

void C1Tab::SetCaption(const QString& pCaption) {
  if (mBar->count() == 0) {
    // AddTab is quiet, so the new first tab becomes current without an event.
    AddTab(pCaption);
  } else {
    mBar->setTabText(0, pCaption);
  }
}
