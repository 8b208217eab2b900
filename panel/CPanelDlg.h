#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <QDialog>
#include <QPointer>
#include <QString>

#include "kvbase/CBusyGuard.h"
#include "platform/Hourglass.h"

class CHolder;
class CInstInfo;
class CPanelInst;
class CParamSet;
class CRecord;
class QGroupBox;
class QPushButton;
class UCZOLK;

// The panel's four dialogs: the spectrometer setup, the accessory dialog,
// the spectrometer configuration and the accessory calibration.
enum class EPanelDlg { LS, Acc, LSCalib, AccCalib };

// The frame every panel dialog is built on: one hidden page frame per page
// (Dlg(1), Dlg(2), ...), a Setup that picks the page of a component, sizes
// the window around it and fills it, a busy state around instrument
// actions, and the buttons with their result flag Ok, which the panel reads
// after the dialog closed.
//
// What differs between the four kinds is fixed here:
//
//   kind      pages / frames  buttons     OK            Cancel (Esc)          Ok after Cancel
//   LS        8 / 8           OK Cancel   validates,    nothing written       False
//                                         applies
//   Acc       6 / 6           Exit        closes only   (Esc presses Exit)    (True)
//   LSCalib   6 / 3           OK Cancel   applies       nothing written       False
//   AccCalib  4 / 4           OK Cancel   applies       the dialog's own      True
//                                                       CancelPage first
//
// The dialogs add their pages' controls to the frames and fill in the hooks.
// Each exists once per process (PanelDialogs.h); closing only hides it, so
// between uses it keeps its last page, panel and edited object.
class CPanelDlg : public QDialog {
  Q_OBJECT
 public:
  ~CPanelDlg() override;

  EPanelDlg Kind() const { return mKind; }
  // The page of a component key of that kind of dialog, compared with case;
  // 0 for a key it has no page for.
  static int32_t ComponentPage(EPanelDlg pKind, const QString& pComponent);

  // Prepares the page of pComponent for the panel pParent: 0 when it is
  // ready, -1 when the dialog has no such page (nothing changes then) or
  // preparing it failed. The setup dialog edits the panel's setup (a
  // CParamSet), the other three its configuration (a CInstInfo); another
  // record fails. Ok stays as it was.
  int32_t Setup(UCZOLK* pParent, const QString& pComponent, std::shared_ptr<CRecord> pEdited);
  // Drops the panel, the edited object and the holder.
  void Release();
  // True after a successful OK or an Exit; after Cancel False, but True in
  // the accessory calibration.
  bool Ok() const { return mOk; }

  // OK (Exit in the accessory dialog) and Cancel, as the buttons and Esc
  // press them. Neither does anything while the dialog is busy.
  void OKClick();
  void CancelClick();
  // Esc and the window's close: Cancel (Exit in the accessory dialog).
  void reject() override;

  // What the dialog looks like now.
  int32_t Page() const { return mPage; }
  // The frame that holds a page (the configuration dialog's filter pages
  // share frame 3).
  int32_t FrameOfPage(int32_t pPage) const;
  int32_t FrameCount() const { return static_cast<int32_t>(mFrames.size()); }
  QGroupBox* Dlg(int32_t pFrame) const;
  QPushButton* OKButton() const { return mOKButton; }
  // nullptr in the accessory dialog.
  QPushButton* CancelButton() const { return mCancelButton; }
  // The window's outer size in twips, as the last arrangement set it.
  int WindowWidthTwips() const { return mWindowWidth; }
  int WindowHeightTwips() const { return mWindowHeight; }
  bool IsBusy() const { return mBusy; }
  UCZOLK* Panel() const { return mParent.data(); }
  // Whether the panel drives the instrument: its dialogs then send what
  // they apply.
  bool DirectAccess() const;

 protected:
  explicit CPanelDlg(EPanelDlg pKind, QWidget* pParent = nullptr);

  // A page frame's design size in twips; the arrangement reads it from
  // here. A page whose height changes calls ArrangePage again.
  void SetFrameSize(int32_t pFrame, int pWidthTwips, int pHeightTwips);
  // Shows the chosen page and sizes the window round it.
  void ArrangePage();
  // False enters the busy state (hourglass, the buttons or the accessory
  // page disabled), True leaves it; a short wait lets the window repaint
  // before an instrument action blocks.
  void SetBusy(bool pEnable);
  // Clears the process's abort flag, so that a measurement aborted earlier
  // does not stop the commands of this page, and applies the page; the
  // number of the first failure, 0 when all of it was applied. What was
  // applied before a failure stays applied.
  int32_t ApplyPage();
  // One instrument action of a page, started by the user: the abort flag
  // cleared (an earlier abort must not stop its commands), busy, pWork
  // with the panel's proxy, idle again; the first failure ends the work
  // and its text is shown. Nothing happens while the dialog is busy.
  void RunInstAction(const std::function<void(CPanelInst&)>& pWork);

  // The edited objects: the setup for the setup dialog, the configuration
  // for the others. They fail with 91 while none is bound.
  CParamSet& Status() const;
  CInstInfo& Config() const;
  // The holder geometry made new at every Setup of the accessory dialogs.
  CHolder& Holder() const;

  // Hooks of the dialogs. PreparePage runs before the arrangement (the setup
  // dialog loads its entry ranges there); its failure ends Setup with -1.
  virtual void PreparePage() {}
  virtual void LoadValues() = 0;
  // The setup dialog's check of its entries before OK applies them; False
  // keeps the dialog open with nothing written. The others do not check.
  virtual bool ValidatePage() { return true; }
  // Writes the page back, and under direct access to the instrument;
  // raises the first failure. Not called in the accessory dialog.
  virtual void ApplyValues() {}
  // The accessory calibration's work before its Cancel closes (the other
  // kinds' Cancel does nothing); a failure is shown and the dialog closes
  // all the same.
  virtual void CancelPage() {}

 private:
  struct SKindTraits;
  static const SKindTraits& TraitsOf(EPanelDlg pKind);
  // Runs one step of the arrangement: a failure ends it (setup and
  // accessory dialogs) or is skipped (the calibration dialogs).
  template <class F> void ArrangeStep(F&& pStep);

  EPanelDlg mKind;
  bool mOk = false;
  int32_t mPage = 0;
  QPointer<UCZOLK> mParent;
  std::shared_ptr<CRecord> mEdited;
  std::shared_ptr<CHolder> mHolder;
  std::vector<QGroupBox*> mFrames;
  std::vector<QSize> mFrameTwips;
  QPushButton* mOKButton = nullptr;
  QPushButton* mCancelButton = nullptr;
  int mWindowWidth = 0;
  int mWindowHeight = 0;
  bool mBusy = false;
  std::optional<CHourglass> mHourglass;
  std::optional<CBusyGuard> mBusyGuard;
};
