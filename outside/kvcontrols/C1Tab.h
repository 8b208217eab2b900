#pragma once
#include <QString>

#include "KVControl.h"

class QTabBar;

// A strip of tabs addressed by zero-based position. The strip starts
// without tabs.
//
// CurrTabChanged(position) is emitted whenever the current tab changes, by
// the user or through SetCurrTab, the way the strip's owner expects a tab
// strip to notify; an owner that moved the strip itself recognises its own
// position and ignores it. Hiding, showing or removing a tab never notifies,
// even when the strip moves its current tab off a hidden one.
// Host event: "Click" with the new position.
class C1Tab : public CKVControl {
  Q_OBJECT
 public:
  explicit C1Tab(QWidget* pParent = nullptr);

  // Appends a tab and returns its position.
  int AddTab(const QString& pCaption);
  // Positions outside 0 to TabCount - 1 fail with 9 (subscript out of range).
  void RemoveTab(int pPos);
  int TabCount() const;

  QString TabCaption(int pPos) const;
  void SetTabCaption(int pPos, const QString& pCaption);
  bool TabVisible(int pPos) const;
  void SetTabVisible(int pPos, bool pVisible);
  bool TabEnabled(int pPos) const;
  void SetTabEnabled(int pPos, bool pEnabled);

  // -1 when the strip has no tab.
  int CurrTab() const;
  void SetCurrTab(int pPos);

  // The caption tab's text: the first tab's caption; setting it on an empty
  // strip adds the tab.
  QString Caption() const;
  void SetCaption(const QString& pCaption);

  QTabBar* Bar() const { return mBar; }

 Q_SIGNALS:
  void CurrTabChanged(int pPos);

 private:
  void CheckPos(int pPos) const;

  QTabBar* mBar;
  // Set while the strip itself adjusts its current tab (hide, remove).
  bool mQuiet = false;
};
