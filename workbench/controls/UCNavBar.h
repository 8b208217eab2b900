#pragma once
#include <vector>
#include <QHash>
#include <QPointer>

#include "platform/AxControl.h"

class C1Tab;
class CExtender;

// The navigation bar: a row of tabs and one panel that shows the module
// control of the current tab. Each tab is known by a text id (compared
// exactly, the first tab of an id wins) and may host one module control,
// created from a ProgID under the tab's id. Of a hosted module the bar
// calls only DisplayPage(pPageID, pLocked), Terminate and ReleaseExtender,
// by name, so any control offering these can be hosted.
//
// Tabs are numbered from 1 in the order they were added; tab i stands at
// strip position i - 1. The current index is 0 before any tab was made
// current and -1 after SelectTab with an unknown id.
//
// Event: TabSelected, raised when the user changes the tab, before the new
// tab's module is shown, so that the host's handler still sees the module
// being left and PreviousTab names its tab.
class UCNavBar : public CAxControl {
  Q_OBJECT
 public:
  explicit UCNavBar(QWidget* pParent = nullptr);
  ~UCNavBar() override;

  // The hosting form; kept, not used otherwise.
  void SetParent(QObject* pParent);
  // Disables (true) or enables the whole tab strip; modules keep their state.
  void SetLocked(bool pLocked);
  void AddTab(const QString& pTabID, const QString& pCaption, bool pVisible);
  // nullptr for an unknown id or a tab without module.
  CExtender* GetModule(const QString& pTabID) const;
  // Creates the tab's module control; it stays hidden at the full panel size
  // until its tab is shown. A failure is shown in a message box and gives
  // nullptr; an unknown tab id gives nullptr without a message.
  CExtender* AddModule(const QString& pTabID, const QString& pProgID, int32_t pPage);
  // Hides the module, calls its Terminate and ReleaseExtender and removes
  // it; the tab keeps its page, lock and menu codes.
  void RemoveModule(const QString& pTabID);
  void SetTabLocked(const QString& pTab, bool pLock);
  void SetTabVisible(const QString& pTab, bool pVisible);
  // Shows the current tab's module again (hide, resize, DisplayPage, show).
  void UpdateCurrTab();
  // Makes a tab current and shows its module without raising TabSelected.
  void SelectTab(const QString& pTab);
  QString SelectedTab() const;
  QString PreviousTab() const;
  // Menu code slot pIdx (1-4) of the current tab.
  int32_t MenuCode(int32_t pIdx) const;
  void SetMenuCode(int32_t pIdx, int32_t pMenuCode);
  // Sizes the module of tab pIdx to the panel less 30 twips each way.
  void ResizeModule(int32_t pIdx);

  int TabCount() const { return static_cast<int>(mTabs.size()) - 1; }
  C1Tab* Strip() const { return mStrip; }
  QWidget* Panel() const { return mPanel; }

 protected:
  void resizeEvent(QResizeEvent* pEvent) override;

 private:
  struct STab {
    QString TabID;
    int32_t MenuCodes[4] = {0, 0, 0, 0};
    QPointer<CExtender> Module;
    int32_t Page = 0;
    bool Locked = false;
  };

  int TabIndex(const QString& pTabID) const;
  STab& TabAt(int pIndex);
  void ShowTabModule(int pIndex);
  void OnStripChanged(int pPos);
  void DefineMembers();

  C1Tab* mStrip;
  QWidget* mPanel;
  // Slot 0 is the empty record that stands while no tab exists.
  std::vector<STab> mTabs;
  int mCurrent = 0;
  int mPrevious = -1;
  int mShown = 0;
  QPointer<QObject> mParentForm;
  Variant mParentRef;
  // The run-time controls by name; a name in use cannot be created again.
  QHash<QString, QPointer<CExtender>> mRuntime;
};
