#pragma once
#include <cstdint>
#include <QString>
#include <QStringList>

#include "CGuiResource.h"
#include "KvBaseExport.h"

class QObject;
class QWidget;

// The process-wide localiser: the translated messages of the loaded
// language resources and their window-text table.
//
// Message lists hold one message per item: "key<TAB>text". Error-message
// lists hold "group<TAB>key<TAB>text" (or "key<TAB>text" for a key of any
// group); they translate the texts of registered errors.
//
// A control in a control array carries its index in the dynamic property
// "ctlIndex"; every other control has the index "".
class KVBASE_EXPORT CLocalizer {
 public:
  static constexpr const char* kIndexProperty = "ctlIndex";

  // The translation of pKey; without one pDefault, and with an empty
  // default the key itself (the English text is the key).
  static QString GetText(const QString& pKey, const QString& pDefault = QString());

  // Translates a form: the section named after the form (its object name,
  // else its class name) gives the form's own texts (entry named after the
  // section) and those of every descendant with an object name. A form
  // without a section stays as it is. Failing properties are skipped.
  static void LocalizeForm(QWidget* pForm);
  // Translates the descendants of a control from the section pSection (by
  // default the control's class name). Returns false when the table has no
  // such section; failing properties are skipped.
  static bool LocalizeControl(QWidget* pControl, const QString& pSection = QString());
  // Sets one text of a control: "Caption" (the text, title or window title,
  // whichever the control shows), "Text", "ToolTipText", or "Range" with
  // the translated items of a choice list ("{Ein;Aus}") on a control that
  // shows a choice list of as many items; an automation control's member of
  // that name, else a Qt property of that name (without regard to case).
  // Only texts: any other property, and a "Range" that is no such list,
  // answers 438 and changes nothing, so that a language resource cannot
  // undo what a form decides (a password's echo mode, a field's limits).
  static int32_t SetProperty(QObject* pControl, const QString& pProperty, const QString& pText);

  // The window-text table; language resources are loaded straight into it.
  static CGuiResource& LangTable();
  static CGuiResourceRef LangTableRef();
  // Takes the messages and error messages of a language resource. Lists of
  // several resources add up; a key given again takes the newer text.
  static void SetMessages(const QStringList& pMessages, const QStringList& pErrMessages);
  // The translated text of a registered error, "" when there is none.
  static QString ErrorMessage(const QString& pGroup, const QString& pKey);
  // Forgets every loaded text (messages, error messages, window texts).
  static void Reset();

  // How a control is found in a section: its object name and its index text.
  static QString ControlName(const QObject* pControl);
  static QString ControlIndex(const QObject* pControl);
};
