#pragma once
#include "CPicToolbar.h"

// The result-list toolbar. A button reports StatusChanged(id, "") when the
// mouse button is released and comes back up. Its numbering is not the
// order on screen: "DelResult" is number 1 but stands last.
class TBResults : public CPicToolbar {
  Q_OBJECT
 public:
  enum EButton { DelResult = 1, NewExp, LoadExp, SaveExp };

  explicit TBResults(QWidget* pParent = nullptr);

  void LockUserAction(bool pLock) override;

 protected:
  void OnMouseUp(int pNumber) override;
};
