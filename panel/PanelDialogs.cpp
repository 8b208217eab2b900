#include "PanelDialogs.h"

#include <array>
#include <QPointer>

#include "kvbase/CLocalizer.h"
#include "panel/DlgAcc.h"
#include "panel/DlgAccCalib.h"
#include "panel/DlgLS.h"
#include "panel/DlgLSCalib.h"
#include "panel/UCZOLK.h"
#include "platform/ModalDialog.h"

namespace PanelDialogs {
namespace {

constexpr size_t kKinds = 4;

// The dialogs this library builds; a kind without one is opened by nobody.
Factory BuiltInFactory(EPanelDlg pKind) {
  switch (pKind) {
    case EPanelDlg::LS: return [] { return new DlgLS; };
    case EPanelDlg::Acc: return [] { return new DlgAcc; };
    case EPanelDlg::LSCalib: return [] { return new DlgLSCalib; };
    case EPanelDlg::AccCalib: return [] { return new DlgAccCalib; };
  }
  return nullptr;
}

struct SSlot {
  Factory Make;
  bool Replaced = false;
  // A dialog shown with an owner is deleted with it; the slot then
  // empties itself and the next use loads a new one.
  QPointer<CPanelDlg> Dialog;
};

SSlot& SlotOf(EPanelDlg pKind) {
  static std::array<SSlot, kKinds> table;
  return table[static_cast<size_t>(pKind)];
}

Factory MakerOf(EPanelDlg pKind) {
  SSlot& slot = SlotOf(pKind);
  return slot.Replaced ? slot.Make : BuiltInFactory(pKind);
}

}  // namespace

Factory SetFactory(EPanelDlg pKind, Factory pFactory) {
  SSlot& slot = SlotOf(pKind);
  Factory previous = MakerOf(pKind);
  slot.Make = std::move(pFactory);
  slot.Replaced = static_cast<bool>(slot.Make);
  return previous;
}

void Load(EPanelDlg pKind) {
  SSlot& slot = SlotOf(pKind);
  if (slot.Dialog) return;
  const Factory make = MakerOf(pKind);
  if (!make) return;
  slot.Dialog = make();
  if (slot.Dialog) CLocalizer::LocalizeForm(slot.Dialog);
}

void Unload(EPanelDlg pKind) {
  SSlot& slot = SlotOf(pKind);
  if (!slot.Dialog || slot.Dialog->isVisible()) return;
  delete slot.Dialog.data();
}

bool IsLoaded(EPanelDlg pKind) { return static_cast<bool>(SlotOf(pKind).Dialog); }

CPanelDlg* Dialog(EPanelDlg pKind) {
  Load(pKind);
  return SlotOf(pKind).Dialog.data();
}

void Release(EPanelDlg pKind) {
  if (CPanelDlg* dialog = SlotOf(pKind).Dialog.data()) dialog->Release();
}

void ShowModal(CPanelDlg& pDialog, QWidget* pOwner) {
  QPointer<CPanelDlg> dialog(&pDialog);
  const Qt::WindowFlags flags = pDialog.windowFlags();
  if (pOwner) pDialog.setParent(pOwner, flags);
  pDialog.setWindowModality(Qt::ApplicationModal);
  CModalDialog::Run(pDialog);
  // The shared dialog belongs to nobody between uses.
  if (dialog && dialog->parent()) dialog->setParent(nullptr, flags);
}

}  // namespace PanelDialogs
