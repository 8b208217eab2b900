/*
 * Defines the table toolbar as data. The button list is handed, together with the ids of its two
 * separator pieces, to the CMenuCodeToolbar base, and the constructor itself only names the
 * widget.
 */
#include "TBTable.h"

namespace {
using K = CPressToolbar::EKind;
// "Setup" of the table is a plain command, unlike the graph's.
const std::vector<CMenuCodeToolbar::SButtonDef> kTableButtons = {
    {"EditCol", "Edit Column", K::Dialog, 7, 75, 480},
    {"AddCol", "Insert Column", K::Dialog, 7, 75, 480},
    {"DelCol", "Remove Column", K::Command, 7, 75, 480},
    {"FillDown", "Fill down", K::Command, 5, 75, 480},
    {"FillDownInc", "Fill down with increment", K::Command, 5, 75, 480},
    {"Copy", "Copy Table", K::Command, 3, 75, 480},
    {"Paste", "Paste Table", K::Command, 4, 75, 480},
    {"Setup", "Setup Table", K::Command, 0, 75, 480},
    {"ToGraph", "Display as Graph", K::Command, 2, 75, 480},
};
}  // namespace

// The fourth field of each entry is the menu-code bit listed in the header, so EditCol, AddCol and
// DelCol share bit 7, and FillDown and FillDownInc share bit 5.
TBTable::TBTable(QWidget* pParent)
    : CMenuCodeToolbar(kTableButtons, QStringLiteral("ImgSep(1)"), QStringLiteral("ImgSep(2)"), pParent) {
  setObjectName(QStringLiteral("TBTable"));
}
