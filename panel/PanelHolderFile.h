#pragma once
#include <QString>

class CHolder;
class QWidget;

// Loading a tray (".tdf") or plate (".wpc") description file into the
// holder of an accessory dialog: the file dialog opens in the panels'
// configuration folder, owned by pOwner (nullptr: none), and the holder
// takes the file's positions under the file's base name. False when the
// user cancelled. A file that cannot be read or that is no description
// raises its error and leaves the holder as it was, so nothing of a bad
// file is shown or stored.
namespace PanelHolderFile {

enum class EKind { Tray, Plate };

// The configuration property that keeps the holder's definition:
// "ASTrayDef" or "WPRPlateDef".
QString DefinitionKey(EKind pKind);

bool Load(EKind pKind, QWidget* pOwner, CHolder& pHolder);

}  // namespace PanelHolderFile
