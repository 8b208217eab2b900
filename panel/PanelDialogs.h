#pragma once
#include <functional>

#include "panel/CPanelDlg.h"

class QWidget;

// The one instance of each panel dialog that every panel of the process
// shares. A panel loads the four (hidden) when it is made and unloads them
// when it ends; a dialog used while unloaded is loaded again.
namespace PanelDialogs {

using Factory = std::function<CPanelDlg*()>;
// Installs the maker of a kind of dialog (nullptr: the built-in one) and
// gives back the one it replaces. Without a maker a kind has no dialog.
Factory SetFactory(EPanelDlg pKind, Factory pFactory);

// Makes the dialog hidden and translates it, unless it is loaded already.
void Load(EPanelDlg pKind);
// Deletes the dialog; one that is showing stays until it closes and is
// unloaded by the next panel that ends.
void Unload(EPanelDlg pKind);
bool IsLoaded(EPanelDlg pKind);
// The dialog, loaded on first use; nullptr when there is none of that kind.
CPanelDlg* Dialog(EPanelDlg pKind);
// Release of a loaded dialog.
void Release(EPanelDlg pKind);

// Shows the dialog modally until it closes: with pOwner as its owner, or
// without one (nullptr), modal to the whole application either way.
void ShowModal(CPanelDlg& pDialog, QWidget* pOwner);

}  // namespace PanelDialogs
