/*
 * Builds and runs a control's popup menu from a table of items. Commands keeps the command texts
 * whose bit is set in a popup code, in table order. Exec shows each of them as a menu action,
 * translating the table's text where the table has that command, and returns the command stored in
 * the chosen action's data.
 */
#include "KVPopup.h"

#include <QCoreApplication>
#include <QMenu>

namespace KVPopup {
QStringList Commands(std::span<const KVPopupItem> pItems, int pCode) {
  QStringList commands;
  for (const KVPopupItem& item : pItems)
    if (pCode & item.Bit) commands << QString::fromLatin1(item.Command);
  return commands;
}

QString Exec(QWidget* pOwner, std::span<const KVPopupItem> pItems, const QStringList& pCommands, const QPoint& pGlobal,
             const std::function<std::optional<bool>(const QString&)>& pChecked) {
  if (pCommands.isEmpty()) return QString();
  QMenu menu(pOwner);
  for (const QString& command : pCommands) {
    QString text = command;
    for (const KVPopupItem& item : pItems)
      if (command == QLatin1String(item.Command)) text = QCoreApplication::translate("KVPopup", item.Text);
    QAction* action = menu.addAction(text);
    action->setData(command);
    if (pChecked) {
      if (const std::optional<bool> checked = pChecked(command)) {
        action->setCheckable(true);
        action->setChecked(*checked);
      }
    }
  }
  QAction* chosen = menu.exec(pGlobal);
  return chosen ? chosen->data().toString() : QString();
}
}  // namespace KVPopup
