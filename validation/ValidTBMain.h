#pragma once
#include <QPixmap>
#include <QString>

#include "workbench/controls/CPicToolbar.h"

namespace Validation {

// The validation program's toolbar: Start and Stop, then CopyClip and
// Print, each a picture button of the workbench's toolbar frame. Which of
// Start and Stop are enabled and pressed shows the run state; CopyClip and
// Print are enabled in every state. The release of the mouse over an
// enabled button reports StatusChanged(tag, "0"). (The workbench's own
// toolbar, linked into the same program, is also called TBMain; hence the
// namespace.)
class TBMain : public CPicToolbar {
  Q_OBJECT
 public:
  enum EButton { Start = 1, Stop, CopyClip, Print };

  explicit TBMain(QWidget* pParent = nullptr);

  // PicBG and PicSel become the normal and pressed backgrounds, both group
  // ends show PicEnd; PicSep is not used.
  using CPicToolbar::SetBGImages;

  void SetStatusInit();
  void SetStatusCanStart();
  void SetStatusStarted();
  void SetStatusStopped();

  // Tool tips of buttons 1..4 (Start, Stop, CopyClip, Print).
  using CPicToolbar::SetToolTip;
  QString ToolTip(int pIdx) const { return ToolTipOf(pIdx); }
  // Locked while the program is busy: Start is off whatever the run state,
  // which comes back with the unlock. Stop is how a waiting command is
  // asked to end, and the window refuses CopyClip and Print itself.
  void LockUserAction(bool pLock) override;

  // State of a button by tag ("Start", "Stop", "CopyClip", "Print"); false
  // for an unknown tag.
  using CPicToolbar::IsButtonEnabled;
  bool IsButtonEnabled(const QString& pTag) const;
  bool IsButtonPressed(const QString& pTag) const;
  // The name of the picture a button shows ("Start", "StartInactive",
  // "Stop", "StopInactive", "Copy", "Print").
  QString ButtonPicture(const QString& pTag) const;
  // Presses and releases a button as the mouse does (nothing when it is
  // disabled or the tag unknown).
  void Click(const QString& pTag);

 Q_SIGNALS:
  void StatusChanged(const QString& pButtonID, const QString& pStatus);  // status always "0"

 protected:
  void SetPiecePictures(const QPixmap& pSep, const QPixmap& pEnd) override;
  void OnMouseUp(int pNumber) override;

 private:
  // Both images of the button enabled or disabled; a picture name given
  // replaces what the button shows.
  void SetButtonState(int pNumber, bool pEnabled, const QString& pPicture = QString());

  bool mStartWanted = true;  // Start as the run state has it
  bool mLocked = false;
};

}  // namespace Validation
