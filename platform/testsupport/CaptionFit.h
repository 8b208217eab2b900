#pragma once
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "platform/Desktop.h"

// The captions under pRoot that do not show whole at the size they are laid
// out in, each as "object name: text": a one-line label narrower than its
// text, a choice list whose text field is narrower than its longest item,
// and, for a window, a title its width leaves the title bar too little room
// for.
inline QStringList CutCaptions(const QWidget& pRoot) {
  QStringList cut;
  if (pRoot.isWindow() && !pRoot.windowTitle().isEmpty() && pRoot.width() < TitleBarWidth(pRoot.windowTitle()))
    cut << QStringLiteral("title: ") + pRoot.windowTitle();
  for (const QLabel* label : pRoot.findChildren<QLabel*>()) {
    if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
    if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
      cut << label->objectName() + QStringLiteral(": ") + label->text();
  }
  for (const QComboBox* list : pRoot.findChildren<QComboBox*>()) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    for (int i = 0; i < list->count(); ++i) {
      if (list->fontMetrics().horizontalAdvance(list->itemText(i)) > field.width())
        cut << list->parentWidget()->objectName() + QStringLiteral(": ") + list->itemText(i);
    }
  }
  return cut;
}
