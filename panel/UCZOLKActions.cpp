// What a click on each of the panel's pictures opens, and what the panel
// does with the dialog's result.
#include <optional>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CParamSet.h"
#include "panel/PanelDialogs.h"
#include "panel/UCZOLK.h"

namespace {

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;

int ButtonCode(Qt::MouseButton pButton) {
  switch (pButton) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
  }
}

// After a dialog closed: whether the panel redraws, and the event it raises.
enum class EAfter {
  IfConfirmed,          // redraw and raise only when the dialog's Ok is True
  RedrawAlways,         // redraw whatever the result, raise nothing
  RedrawIfConfirmed,    // redraw when confirmed, raise nothing
  RaiseAlways,          // redraw and raise whatever the result
};

}  // namespace

bool UCZOLK::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pEvent->type() == QEvent::MouseButtonPress) {
    for (int i = 0; i < kPictureCount; ++i) {
      if (pWatched != mPictures[static_cast<size_t>(i)]) continue;
      // A disabled panel (instrument not ready) ignores every click.
      if (!mPictures[static_cast<size_t>(i)]->isEnabled()) return true;
      PictureMouseDown(static_cast<EPicture>(i), ButtonCode(static_cast<QMouseEvent*>(pEvent)->button()));
      return true;
    }
  }
  return CKVControl::eventFilter(pWatched, pEvent);
}

void UCZOLK::PictureMouseDown(EPicture pPicture, int pButton) {
  struct SChoice {
    EPanelDlg Dialog;
    QString Component;
    EAfter After;
    const char* Event;  // raised after the dialog, nullptr for none
  };
  const char* const setupChanged = "SetupChanged";
  const char* const configChanged = "ConfigChanged";
  std::optional<SChoice> choice;

  if (pButton == kLeftButton) {
    switch (pPicture) {
      case EPicture::Src: choice = SChoice{EPanelDlg::LS, QStringLiteral("Lamp"), EAfter::IfConfirmed, setupChanged}; break;
      case EPicture::Detect: choice = SChoice{EPanelDlg::LS, QStringLiteral("Voltage"), EAfter::IfConfirmed, setupChanged}; break;
      case EPicture::ExMono: choice = SChoice{EPanelDlg::LS, QStringLiteral("ExWl"), EAfter::IfConfirmed, setupChanged}; break;
      case EPicture::EmMono: choice = SChoice{EPanelDlg::LS, QStringLiteral("EmWl"), EAfter::IfConfirmed, setupChanged}; break;
      case EPicture::OptAccEx: choice = SChoice{EPanelDlg::LS, mExOptAccKey, EAfter::RedrawAlways, nullptr}; break;
      case EPicture::OptAccEm: choice = SChoice{EPanelDlg::LS, mEmOptAccKey, EAfter::RedrawIfConfirmed, nullptr}; break;
      case EPicture::SmplAcc:
        // The accessory dialog drives the instrument: direct access only.
        if (mInstAccessEnabled) choice = SChoice{EPanelDlg::Acc, mSmplAccKey, EAfter::RaiseAlways, configChanged};
        break;
    }
  } else if (pButton == kRightButton && mAllowCalib) {
    switch (pPicture) {
      case EPicture::Src: choice = SChoice{EPanelDlg::LSCalib, QStringLiteral("Lamp"), EAfter::IfConfirmed, configChanged}; break;
      case EPicture::Detect: choice = SChoice{EPanelDlg::LSCalib, QStringLiteral("Voltage"), EAfter::IfConfirmed, configChanged}; break;
      case EPicture::ExMono:
      case EPicture::EmMono: break;
      case EPicture::OptAccEx: choice = SChoice{EPanelDlg::LSCalib, mExOptAccKey, EAfter::IfConfirmed, configChanged}; break;
      case EPicture::OptAccEm: choice = SChoice{EPanelDlg::LSCalib, mEmOptAccKey, EAfter::IfConfirmed, configChanged}; break;
      case EPicture::SmplAcc: choice = SChoice{EPanelDlg::AccCalib, mSmplAccKey, EAfter::IfConfirmed, configChanged}; break;
    }
  }
  if (!choice) return;

  try {
    CPanelDlg* dialog = PanelDialogs::Dialog(choice->Dialog);
    if (!dialog) return;
    // The setup dialog edits the setup, the others the configuration. A
    // page that could not be prepared is never shown: its entries would
    // hold another page's values, which OK would write.
    std::shared_ptr<CRecord> edited = choice->Dialog == EPanelDlg::LS ? std::shared_ptr<CRecord>(mPanelSetup)
                                                                     : std::shared_ptr<CRecord>(mPanelConfig);
    if (dialog->Setup(this, choice->Component, edited) != 0) return;
    // The accessory dialogs belong to the panel; the spectrometer's stand
    // on their own.
    const bool owned = choice->Dialog == EPanelDlg::Acc || choice->Dialog == EPanelDlg::AccCalib;
    QPointer<UCZOLK> self(this);
    QPointer<CPanelDlg> shown(dialog);
    PanelDialogs::ShowModal(*dialog, owned ? this : nullptr);
    // A host that removed the panel meanwhile took its dialogs with it.
    if (!self || !shown) return;
    const bool confirmed = dialog->Ok();
    bool redraw = false;
    bool raise = false;
    switch (choice->After) {
      case EAfter::IfConfirmed: redraw = raise = confirmed; break;
      case EAfter::RedrawAlways: redraw = true; break;
      case EAfter::RedrawIfConfirmed: redraw = confirmed; break;
      case EAfter::RaiseAlways: redraw = raise = true; break;
    }
    if (redraw) RefreshDisplay();
    if (raise && choice->Event) RaiseEvent(QLatin1String(choice->Event));
  } catch (const KvError& e) {
    CAppServices::ShowError(CErrorService::ErrorText(e.Number()));
  }
}
