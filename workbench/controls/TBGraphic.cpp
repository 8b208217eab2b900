/*
 * Builds the graph toolbar from a table of eleven button rows. Each row gives the id, tooltip,
 * kind and the menu-code bit the header lists for that button, and the table goes with two
 * separator piece names to CMenuCodeToolbar.
 */
#include "TBGraphic.h"

namespace {
using K = CPressToolbar::EKind;
// One bit can govern several buttons: bit 5 covers both auto-scale buttons and bit 6 both cursor
// toggles.
const std::vector<CMenuCodeToolbar::SButtonDef> kGraphicButtons = {
    {"AutoScaleX", "Auto Scale X", K::Command, 5, 75, 480},
    {"AutoScaleY", "Auto Scale Y", K::Command, 5, 75, 480},
    {"ScaleXY", "Scale Axes", K::Command, 4, 75, 480},
    {"ShowCursorX", "Cursor X", K::Toggle, 6, 75, 480},
    {"ShowCursorY", "Cursor Y", K::Toggle, 6, 75, 480},
    {"AddText", "Add Text", K::Dialog, 7, 75, 480},
    {"LabelPeaks", "Label Peaks", K::Dialog, 7, 75, 480},
    {"Delete", "Delete", K::Command, 8, 135, 360},  // the smaller icon sits lower
    {"Copy", "Copy Graph", K::Command, 3, 75, 480},
    {"Setup", "Setup Graph", K::Dialog, 0, 75, 480},
    {"ToTable", "Display as Table", K::Command, 2, 75, 480},
};
}  // namespace

TBGraphic::TBGraphic(QWidget* pParent)
    : CMenuCodeToolbar(kGraphicButtons, QStringLiteral("ImgSep(0)"), QStringLiteral("ImgSep(1)"), pParent) {
  setObjectName(QStringLiteral("TBGraphic"));
}
