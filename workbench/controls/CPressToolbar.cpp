/*
 * Gives each picture button a kind, kept by button number, and turns its mouse events into
 * StatusChanged reports and pressed looks according to that kind. The host reaches UpdateStatus
 * and ButtonIndex by name through the methods defined in the constructor. AfterPress lets a
 * subclass act once the container's handler for a press has returned.
 */
#include "CPressToolbar.h"

#include "CPicButton.h"

CPressToolbar::CPressToolbar(QWidget* pParent) : CPicToolbar(pParent) {
  DefineMethod(QStringLiteral("UpdateStatus"), [this](Args& pArgs) {
    RequireArgs(pArgs, 2);
    UpdateStatus(pArgs[0].ToString(), pArgs[1].ToString());
    return Variant();
  });
  DefineMethod(QStringLiteral("ButtonIndex"), [this](Args& pArgs) {
    const int index = ButtonIndex(ArgAt(pArgs, 0).ToString());
    // No match gives an empty Variant rather than 0.
    return index > 0 ? Variant(index) : Variant();
  });
}

void CPressToolbar::SetKind(int pNumber, EKind pKind) {
  if (pNumber < 1) return;
  // Grows on demand and fills skipped numbers with Command: setting kind 3 first gives {Command,
  // Command, kind}.
  if (mKinds.size() < static_cast<size_t>(pNumber)) mKinds.resize(static_cast<size_t>(pNumber), EKind::Command);
  mKinds[static_cast<size_t>(pNumber - 1)] = pKind;
}

CPressToolbar::EKind CPressToolbar::Kind(int pNumber) const {
  // Numbers never given a kind, and numbers below 1, read as Command.
  if (pNumber < 1 || static_cast<size_t>(pNumber) > mKinds.size()) return EKind::Command;
  return mKinds[static_cast<size_t>(pNumber - 1)];
}

bool CPressToolbar::IsToggle(const QString& pButtonId) const {
  const int n = ButtonIndex(pButtonId);
  return n > 0 && Kind(n) == EKind::Toggle;
}

bool CPressToolbar::IsDialogButton(const QString& pButtonId) const {
  const int n = ButtonIndex(pButtonId);
  return n > 0 && Kind(n) == EKind::Dialog;
}

void CPressToolbar::LockUserAction(bool pLock) {
  for (int n = 1; n <= ButtonCount(); ++n) {
    // Command and toggle buttons keep their enabled state.
    if (Kind(n) == EKind::Dialog) EnableButton(n, !pLock);
  }
}

void CPressToolbar::UpdateStatus(const QString& pButtonId, const QString& pStatus) {
  // Read the status first: a text that is no Boolean fails before any look
  // changes.
  const bool on = Variant(pStatus).ToBool();
  const int n = ButtonIndex(pButtonId);
  if (n > 0) SetPressed(n, on);
}

void CPressToolbar::AfterPress(int, const QString&) {}

void CPressToolbar::OnMouseDown(int pNumber) {
  CPicButton* button = Button(pNumber);
  if (!button) return;
  if (Kind(pNumber) == EKind::Toggle) {
    const bool on = !button->IsPressed();
    SetPressed(pNumber, on);
    RaiseStatus(button->Id(), on ? QStringLiteral("True") : QStringLiteral("False"));
    return;
  }
  // Kept before the report because the handler may change the button's id; AfterPress receives
  // this earlier id.
  const QString idBefore = button->Id();
  SetPressed(pNumber, true);
  // The pressed look must be on screen before a handler that may run long
  // or open a modal window; repainting the one button is enough and runs no
  // user input.
  button->repaint();
  RaiseStatus(idBefore, QString());
  // A dialog button comes up once the handler returns; a command button waits for the release.
  if (Kind(pNumber) == EKind::Dialog) SetPressed(pNumber, false);
  AfterPress(pNumber, idBefore);
}

void CPressToolbar::OnMouseUp(int pNumber) {
  if (Kind(pNumber) != EKind::Toggle) SetPressed(pNumber, false);
}

void CPressToolbar::hideEvent(QHideEvent* pEvent) {
  CPicToolbar::hideEvent(pEvent);
  for (int n = 1; n <= ButtonCount(); ++n) {
    if (Kind(n) != EKind::Toggle) SetPressed(n, false);
  }
}
