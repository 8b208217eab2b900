#pragma once
#include <QPixmap>
#include <QString>

class KVPicButton;

// The pictures of the workbench toolbars, drawn at run time so that every
// icon shares one stroke width, palette and grid (32 units to the icon).
namespace ToolbarArt {

enum class EPiece { Start, Separator, End };
// The widths of the pieces in twips.
constexpr int kStartWidth = 75;
constexpr int kSeparatorWidth = 105;
constexpr int kEndWidth = 135;

// The icon of a button id ("LoadMethod", "StartInactive", ...), pSizeTwips
// square. An unknown name gives a plain question mark, so a missing icon is
// visible on screen instead of an empty cell.
QPixmap Icon(const QString& pName, int pSizeTwips = 480);
bool HasIcon(const QString& pName);

// Dresses the Start or Stop button of an operator prompt (pCaption "Start"
// or "Stop", which also names its picture): large bold caption, picture
// and label at the prompts' offsets.
void DressPromptButton(KVPicButton& pButton, const QString& pName, const QString& pCaption);

// The released and the pressed button background; they are stretched over
// each button cell.
QPixmap Background(bool pPressed);
// A fixed background behind the report toolbar's lists.
QPixmap FixedBackground();
QPixmap Piece(EPiece pPiece);

}  // namespace ToolbarArt
