#pragma once
#include <vector>

#include "CPicToolbar.h"

// The context toolbars' button model: a button reports at the moment it is
// pressed, while the mouse button is still down.
// - command buttons report "" and come back up when the mouse button is
//   released;
// - toggle buttons flip at each press and report the new state, "True" or
//   "False"; a toggle is on exactly while it shows the pressed look;
// - dialog buttons report "" and come back up as soon as the container's
//   handler returns (it may have opened a modal window meanwhile); they are
//   the only buttons LockUserAction touches.
class CPressToolbar : public CPicToolbar {
  Q_OBJECT
 public:
  enum class EKind { Command, Toggle, Dialog };

  bool IsToggle(const QString& pButtonId) const;
  bool IsDialogButton(const QString& pButtonId) const;

  void LockUserAction(bool pLock) override;
  // Mirrors a toggle state without reporting it. pStatus is a Boolean text
  // ("True", "False" or a number, non-zero meaning true); any other text is
  // a type mismatch and changes no look. An id no button carries changes
  // nothing.
  void UpdateStatus(const QString& pButtonId, const QString& pStatus);

 protected:
  explicit CPressToolbar(QWidget* pParent);

  void SetKind(int pNumber, EKind pKind);
  EKind Kind(int pNumber) const;
  // Called after the handler of a non-toggle press returned, with the id the
  // button had before the event.
  virtual void AfterPress(int pNumber, const QString& pIdBefore);

  void OnMouseDown(int pNumber) override;
  void OnMouseUp(int pNumber) override;
  // A command button's press that shows the other view hides this toolbar
  // while the mouse button is still down: the release never reaches the
  // button, which would stand pressed when the toolbar shows again.
  void hideEvent(QHideEvent* pEvent) override;

 private:
  std::vector<EKind> mKinds;  // index = button number - 1
};
