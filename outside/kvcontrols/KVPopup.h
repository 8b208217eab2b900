#pragma once
#include <functional>
#include <optional>
#include <span>
#include <QPoint>
#include <QStringList>

class QWidget;

// One entry of a control's popup menu: the popup-code bit that offers it,
// the command text it runs (the same text DoCommand takes) and what the
// menu shows.
struct KVPopupItem {
  int Bit;
  const char* Command;
  const char* Text;
};

namespace KVPopup {
// The commands of the items whose bit is set in pCode, in table order.
QStringList Commands(std::span<const KVPopupItem> pItems, int pCode);
// Shows the menu of pCommands at pGlobal and returns the chosen command, ""
// when none was chosen. pChecked marks toggles: a value makes the item
// checkable and checked as given.
QString Exec(QWidget* pOwner, std::span<const KVPopupItem> pItems, const QStringList& pCommands, const QPoint& pGlobal,
             const std::function<std::optional<bool>(const QString&)>& pChecked = nullptr);
}  // namespace KVPopup
