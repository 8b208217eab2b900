/*
 * Keeps process-wide localisation state in one static: message texts, error texts keyed by
 * lower-case group and key, and the window-text table. SetMessages fills the maps and installs
 * ErrorTranslator with CErrorService. LocalizeForm and LocalizeControl find a section in the table
 * and apply each matching entry through SetProperty. SetProperty accepts only text-like properties
 * and tries an automation member first, then a writable Qt property, then the Caption and
 * ToolTipText fallbacks.
 */
#include "CLocalizer.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QWidget>

#include "platform/AutoObject.h"
#include "CErrorService.h"
#include "CStringUtil.h"

namespace {
struct Texts {
  QHash<QString, QString> Messages;       // key -> text
  QHash<QString, QString> ErrorMessages;  // "group\tkey" or "\tkey" (lower case) -> text
  CGuiResourceRef Table = std::make_shared<CGuiResource>();
};

Texts& State() {
  // Created on first use and shared by every CLocalizer call.
  static Texts texts;
  return texts;
}

QString ErrorTranslator(const QString& pGroup, const QString& pKey) { return CLocalizer::ErrorMessage(pGroup, pKey); }

QString SectionName(const QObject* pObject, bool pPreferObjectName) {
  QString className = QString::fromLatin1(pObject->metaObject()->className());
  // Keeps only the text after the last ':', so "ns::frmMain" gives "frmMain"; a non-empty object
  // name wins when asked for.
  className = className.mid(className.lastIndexOf(QLatin1Char(':')) + 1);
  if (pPreferObjectName && !pObject->objectName().isEmpty()) return pObject->objectName();
  return className;
}

void ApplyEntry(QObject* pControl, const CGuiEntry& pEntry) {
  // Properties are applied in entry order; SetProperty's result is ignored, so a property that
  // cannot be set is skipped.
  for (int32_t p = 1; p <= pEntry.PropertyCount(); ++p)
    CLocalizer::SetProperty(pControl, pEntry.PropertyName(p), pEntry.PropertyText(p));
}

// Every descendant that a section can name, in creation order, depth first.
void LocalizeChildren(QObject* pRoot, const CGuiSection& pSection) {
  // The search is recursive; a child without an object name has no entry and is skipped.
  const QList<QObject*> children = pRoot->findChildren<QObject*>();
  for (QObject* child : children) {
    const QString name = CLocalizer::ControlName(child);
    if (name.isEmpty()) continue;
    if (const CGuiEntry* entry = pSection.Entry(name, CLocalizer::ControlIndex(child))) ApplyEntry(child, *entry);
  }
}

bool SetCaption(QObject* pControl, const QString& pText) {
  // QAction and QMenu are tested before the general QWidget case, so a menu gets its title rather
  // than a window title.
  if (auto* action = qobject_cast<QAction*>(pControl)) {
    action->setText(pText);
  } else if (auto* menu = qobject_cast<QMenu*>(pControl)) {
    menu->setTitle(pText);
  } else if (auto* group = qobject_cast<QGroupBox*>(pControl)) {
    group->setTitle(pText);
  } else if (auto* button = qobject_cast<QAbstractButton*>(pControl)) {
    button->setText(pText);
  } else if (auto* label = qobject_cast<QLabel*>(pControl)) {
    label->setText(pText);
  } else if (auto* widget = qobject_cast<QWidget*>(pControl); widget && widget->isWindow()) {
    widget->setWindowTitle(pText);
  } else {
    // False lets SetProperty go on to report MemberNotFound.
    return false;
  }
  return true;
}
bool IsNamed(const QString& pProperty, const char* pName) {
  return pProperty.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0;
}

// The number of items of a choice list "{a;b;c}", -1 for any other text.
int32_t ChoiceCount(const QString& pList) {
  const QString list = pList.trimmed();
  if (!list.startsWith(QLatin1Char('{')) || !list.endsWith(QLatin1Char('}'))) return -1;
  CStringParts items;
  return CStringUtil::SplitList(list, items);
}

// What a language resource may set: texts, and the items of a choice list
// in place of as many items.
bool IsTextProperty(QObject* pControl, const QString& pProperty, const QString& pText) {
  // Caption, Text and ToolTipText are always allowed; Range is allowed only on an automation
  // object that has it, with the same item count, so "{eins;zwei}" may replace "{one;two}" but not
  // "{one;two;three}".
  if (IsNamed(pProperty, "Caption") || IsNamed(pProperty, "Text") || IsNamed(pProperty, "ToolTipText")) return true;
  if (!IsNamed(pProperty, "Range")) return false;
  auto* automation = dynamic_cast<CAutoObject*>(pControl);
  if (!automation || !automation->HasMember(pProperty)) return false;
  try {
    const int32_t items = ChoiceCount(pText);
    return items >= 0 && items == ChoiceCount(automation->Get(pProperty).ToString());
  } catch (const KvError&) {
    return false;
  }
}
}  // namespace

QString CLocalizer::GetText(const QString& pKey, const QString& pDefault) {
  auto it = State().Messages.constFind(pKey);
  if (it != State().Messages.constEnd()) return it.value();
  // An unknown key returns pDefault, or the key itself when pDefault is empty.
  return pDefault.isEmpty() ? pKey : pDefault;
}

QString CLocalizer::ControlName(const QObject* pControl) { return pControl ? pControl->objectName() : QString(); }

QString CLocalizer::ControlIndex(const QObject* pControl) {
  if (!pControl) return QString();
  QVariant index = pControl->property(kIndexProperty);
  // An absent index property gives "", the index of entries for controls outside an array.
  return index.isValid() ? index.toString() : QString();
}

void CLocalizer::LocalizeForm(QWidget* pForm) {
  if (!pForm) return;
  const CGuiResource& table = *State().Table;
  // The section is found by the form's object name first and its class name otherwise.
  int32_t index = table.IndexOf(SectionName(pForm, true));
  if (index < 0) return;
  const CGuiSection& section = table.Item(index);
  // The form's own entry is the one named like the section, with an empty index.
  if (const CGuiEntry* own = section.Entry(section.Name(), QString())) ApplyEntry(pForm, *own);
  LocalizeChildren(pForm, section);
}

bool CLocalizer::LocalizeControl(QWidget* pControl, const QString& pSection) {
  if (!pControl) return false;
  const CGuiResource& table = *State().Table;
  // Without an explicit section only the class name is used, so one section serves every instance
  // of a control class.
  int32_t index = table.IndexOf(pSection.isEmpty() ? SectionName(pControl, false) : pSection);
  if (index < 0) return false;
  LocalizeChildren(pControl, table.Item(index));
  return true;
}

// Reports failures as error numbers and returns 0 on success; errors from automation members are
// caught, not rethrown.
int32_t CLocalizer::SetProperty(QObject* pControl, const QString& pProperty, const QString& pText) {
  if (!pControl) return PlatformError::ObjectVariableNotSet;
  if (!IsTextProperty(pControl, pProperty, pText)) return PlatformError::MemberNotFound;
  // An automation member takes precedence over a Qt property of the same name.
  if (auto* automation = dynamic_cast<CAutoObject*>(pControl); automation && automation->HasMember(pProperty)) {
    try {
      automation->Let(pProperty, Variant(pText));
      return 0;
    } catch (const KvError& e) {
      return e.Number();
    }
  }
  const QMetaObject* meta = pControl->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    QMetaProperty property = meta->property(i);
    // Qt property names match without regard to case; a failed write reports TypeMismatch.
    if (property.isWritable() && pProperty.compare(QLatin1String(property.name()), Qt::CaseInsensitive) == 0)
      return property.write(pControl, pText) ? 0 : PlatformError::TypeMismatch;
  }
  if (pProperty.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0 && SetCaption(pControl, pText)) return 0;
  if (pProperty.compare(QLatin1String("ToolTipText"), Qt::CaseInsensitive) == 0) {
    if (auto* action = qobject_cast<QAction*>(pControl)) {
      action->setToolTip(pText);
      return 0;
    }
    if (auto* widget = qobject_cast<QWidget*>(pControl)) {
      widget->setToolTip(pText);
      return 0;
    }
  }
  return PlatformError::MemberNotFound;
}

CGuiResource& CLocalizer::LangTable() { return *State().Table; }
CGuiResourceRef CLocalizer::LangTableRef() { return State().Table; }

void CLocalizer::SetMessages(const QStringList& pMessages, const QStringList& pErrMessages) {
  Texts& state = State();
  // Lines of the form "key<TAB>text" are merged into the existing map; lines with no tab or a
  // leading tab are skipped, and a repeated key overwrites.
  for (const QString& item : pMessages) {
    qsizetype tab = item.indexOf(QLatin1Char('\t'));
    if (tab > 0) state.Messages.insert(item.left(tab), item.mid(tab + 1));
  }
  for (const QString& item : pErrMessages) {
    QStringList fields = item.split(QLatin1Char('\t'));
    // A two-field line has no group and gets an empty one; the text is everything after the second
    // tab, so "Err<TAB>NoFile<TAB>File not found" is stored under "err<TAB>nofile".
    if (fields.size() == 2) fields.prepend(QString());
    if (fields.size() < 3 || fields[1].isEmpty()) continue;
    const QString key = fields[0].toLower() + QLatin1Char('\t') + fields[1].toLower();
    state.ErrorMessages.insert(key, fields.mid(2).join(QLatin1Char('\t')));
  }
  CErrorService::SetTranslator(&ErrorTranslator);
}

QString CLocalizer::ErrorMessage(const QString& pGroup, const QString& pKey) {
  const Texts& state = State();
  auto it = state.ErrorMessages.constFind(pGroup.toLower() + QLatin1Char('\t') + pKey.toLower());
  // The group-specific text comes first, then the group-less one; an empty string is returned when
  // neither exists.
  if (it == state.ErrorMessages.constEnd()) it = state.ErrorMessages.constFind(QLatin1Char('\t') + pKey.toLower());
  return it == state.ErrorMessages.constEnd() ? QString() : it.value();
}

void CLocalizer::Reset() {
  Texts& state = State();
  state.Messages.clear();
  state.ErrorMessages.clear();
  // The table is cleared in place, so references obtained from LangTableRef stay valid.
  state.Table->Clear();
}
