/*
 * Builds a labelled entry from a caption label, a line edit, a combo box, a check box and a unit
 * label, showing only the editor for the control type. The value lives in mValue. ShowValue writes
 * it to the visible editor while mFilling is set, so the widgets' own signals are ignored, and
 * records the shown text in mShown; a field text that differs from it is an edit still in
 * progress. The user's actions go through CommitField, CommitListText, UserStep, UserChoose and
 * the check box's click. Each one stores the new value, validates when validation is on or the
 * entry is marked, emits its signal and raises the host event. Setters for type, control type,
 * range or format re-read and re-show the value, and LayOut places the five widgets whenever
 * sizes, unit, items or font change.
 */
#include "KVEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "kvbase/CLocalizer.h"
#include "kvbase/CParamDef.h"
#include "platform/Desktop.h"
#include "KVText.h"

namespace {
// SetMarked gives the field and the list this background when the value does not fit. The check
// box is never styled, and an empty style sheet takes the mark away.
const char* kInvalidStyle = "background-color: #ffd0d0;";
}

// All five widgets are children of the entry and share its area. LayOut places them side by side,
// and UpdateEditor shows one of the three editors at a time.
KVEntry::KVEntry(QWidget* pParent)
    : CKVControl(pParent),
      mLabel(new QLabel(this)),
      mEdit(new QLineEdit(this)),
      mCombo(new QComboBox(this)),
      mCheck(new QCheckBox(this)),
      mUnitLabel(new QLabel(this)) {
  mCombo->setEditable(false);
  // The filter sees each editor lose focus and the arrow keys pressed in the field. The typed line
  // inside an editable list is hooked in UpdateEditor instead, because it exists only while the
  // list is editable.
  mEdit->installEventFilter(this);
  mCombo->installEventFilter(this);
  mCheck->installEventFilter(this);
  // Enter or leaving the field finishes the edit. CommitField ignores a text equal to mShown, so
  // the focus-out handler's second call does not notify again.
  connect(mEdit, &QLineEdit::editingFinished, this, [this] {
    if (!mFilling) CommitField();
  });
  // activated comes from the user's choice, including choosing the same item again, and not from
  // setCurrentIndex.
  connect(mCombo, qOverload<int>(&QComboBox::activated), this, [this](int pIndex) {
    if (!mFilling) UserChoose(pIndex);
  });
  // A click stores a Boolean straight away, without ValueFromText, and notifies as a choice rather
  // than a change. The entry is checked again only while it is marked.
  connect(mCheck, &QCheckBox::clicked, this, [this](bool pChecked) {
    if (mFilling) return;
    mValue = Variant(pChecked);
    if (mMarked) IsValid();
    Q_EMIT ItemChosen();
    RaiseEvent("ItemChosen");
  });
  // UpdateEditor shows the plain field for the default control type and lays the widgets out once.
  DefineMembers();
  UpdateEditor();
}

// Every design setting goes through the public setter, so each one re-lays out or re-shows the
// value just as a host's change would. Places and sizes are in twips.
KVEntry* KVEntry::Create(QWidget* pParent, const Design& pDesign) {
  auto* entry = new KVEntry(pParent);
  entry->setObjectName(QString::fromLatin1(pDesign.Name));
  entry->SetCaption(pDesign.Caption);
  entry->SetDataType(pDesign.DataType);
  entry->SetCtrlType(pDesign.CtrlType);
  entry->SetRange(pDesign.Range);
  entry->SetUnit(pDesign.Unit);
  entry->SetOutFormat(pDesign.Format);
  entry->SetLabelWidth(pDesign.LabelWidth);
  entry->SetLabelBold(pDesign.BoldLabel);
  entry->SetLeftAligned(pDesign.LeftAligned);
  entry->SetLocked(pDesign.Locked);
  CTwips::Place(entry, pDesign.Left, pDesign.Top, pDesign.Width, pDesign.Height);
  return entry;
}

// The three helpers turn a typed getter and setter into a property by name: text goes through
// ToString, numbers through ToLong and come back as 32-bit whole numbers, and flags go through
// ToBool. Value passes the Variant as given, ParamDef has no setter, and IsValid is a method
// because it also sets or clears the mark.
void KVEntry::DefineMembers() {
  auto text = [this](const char* pName, std::function<QString()> pGet, std::function<void(const QString&)> pLet) {
    DefineProperty(pName, [pGet](Args&) { return Variant(pGet()); },
                   [pLet](Args&, const Variant& v) { pLet(v.ToString()); });
  };
  auto number = [this](const char* pName, std::function<int()> pGet, std::function<void(int)> pLet) {
    DefineProperty(pName, [pGet](Args&) { return Variant(int32_t(pGet())); },
                   [pLet](Args&, const Variant& v) { pLet(v.ToLong()); });
  };
  auto flag = [this](const char* pName, std::function<bool()> pGet, std::function<void(bool)> pLet) {
    DefineProperty(pName, [pGet](Args&) { return Variant(pGet()); },
                   [pLet](Args&, const Variant& v) { pLet(v.ToBool()); });
  };
  text("Caption", [this] { return Caption(); }, [this](const QString& v) { SetCaption(v); });
  text("Unit", [this] { return Unit(); }, [this](const QString& v) { SetUnit(v); });
  text("OutFormat", [this] { return OutFormat(); }, [this](const QString& v) { SetOutFormat(v); });
  text("Range", [this] { return Range(); }, [this](const QString& v) { SetRange(v); });
  text("Interval", [this] { return Interval(); }, [this](const QString& v) { SetInterval(v); });
  text("ID", [this] { return ID(); }, [this](const QString& v) { SetID(v); });
  number("LabelWidth", [this] { return LabelWidth(); }, [this](int v) { SetLabelWidth(v); });
  number("DataType", [this] { return GetDataType(); }, [this](int v) { SetDataType(v); });
  number("CtrlType", [this] { return CtrlType(); }, [this](int v) { SetCtrlType(v); });
  flag("Locked", [this] { return Locked(); }, [this](bool v) { SetLocked(v); });
  flag("Validate", [this] { return Validate(); }, [this](bool v) { SetValidate(v); });
  flag("LeftAligned", [this] { return LeftAligned(); }, [this](bool v) { SetLeftAligned(v); });
  flag("LabelBold", [this] { return LabelBold(); }, [this](bool v) { SetLabelBold(v); });
  DefineProperty("Value", [this](Args&) { return Value(); }, [this](Args&, const Variant& v) { SetValue(v); });
  DefineMethod("IsValid", [this](Args&) { return Variant(IsValid()); });
  DefineProperty("ParamDef", [this](Args&) { return Variant(Variant::ObjectRef(ParamDef())); });
}

QString KVEntry::Caption() const { return mLabel->text(); }
// The check box carries no text of its own, so the caption becomes its accessible name.
void KVEntry::SetCaption(const QString& pCaption) {
  mLabel->setText(pCaption);
  mCheck->setAccessibleName(pCaption);
}

// A negative width counts as none. LayOut converts the twips to pixels and caps them at the
// entry's width.
void KVEntry::SetLabelWidth(int pTwips) {
  mLabelWidth = std::max(0, pTwips);
  LayOut();
}

void KVEntry::SetLeftAligned(bool pLeft) {
  mLeftAligned = pLeft;
  // Only the caption moves within its own area; the field keeps its place.
  mLabel->setAlignment((pLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
}

bool KVEntry::LabelBold() const { return mLabel->font().bold(); }
void KVEntry::SetLabelBold(bool pBold) {
  QFont font = mLabel->font();
  font.setBold(pBold);
  mLabel->setFont(font);
}

QString KVEntry::Unit() const { return mUnitLabel->text(); }
// A longer or shorter unit changes the room left for the field, so the widgets are placed again.
void KVEntry::SetUnit(const QString& pUnit) {
  mUnitLabel->setText(pUnit);
  LayOut();
}

// Only the display changes: mValue keeps its full value, and ShowValue formats it anew.
void KVEntry::SetOutFormat(const QString& pFormat) {
  mFormat = pFormat;
  ShowValue();
}

// For example, a text entry holding "12.5" becomes the number 12.5 when the type turns numeric, if
// KVText::ParseNumber reads it. "abc" stays a text and then fails IsValid.
void KVEntry::SetDataType(int pDataType) {
  mDataType = pDataType;
  // Re-reads the value in the new type, as the field's text would be.
  mValue = ValueFromText(ValueText());
  ShowValue();
}

void KVEntry::SetCtrlType(int pCtrlType) {
  // The text is taken before the type changes, because Value reads a different widget for a check
  // box.
  const QString current = ValueText();
  mCtrlType = pCtrlType;
  UpdateEditor();
  FillList();
  // Turning into a check box keeps true only for a value that already is a Boolean true; anything
  // else becomes false. Other control types re-read the stored text like any typed text.
  mValue = mCtrlType == CtrlCheckBox ? Variant(mValue.GetKind() == Variant::Kind::Boolean && mValue.ToBool())
                                     : ValueFromText(current);
  ShowValue();
}

void KVEntry::SetLocked(bool pLocked) {
  // The field stays focusable but read-only, while the list and the check box are disabled.
  // UserStep, UserChoose and an editable list's UserEdit also check mLocked.
  mLocked = pLocked;
  mEdit->setReadOnly(pLocked);
  mCombo->setEnabled(!pLocked);
  mCheck->setEnabled(!pLocked);
}

void KVEntry::SetRange(const QString& pRange) {
  // The field's tool tip shows the range, the list takes the new items, and ShowValue finds the
  // value's place among them. An existing mark is reconsidered, but a new range alone never marks
  // an unmarked entry.
  mRange = KVRange(pRange);
  mEdit->setToolTip(mRange.DisplayText());
  FillList();
  ShowValue();
  if (mMarked) IsValid();
}

void KVEntry::SetInterval(const QString& pInterval) { mInterval = pInterval; }

void KVEntry::SetNoValueAllowed(bool pAllowed) {
  // With the allowance on, re-reading turns an empty or "~" field of a numeric entry into the
  // missing-value marker.
  mNoValueAllowed = pAllowed;
  mValue = ValueFromText(ValueText());
  ShowValue();
  if (mMarked) IsValid();
}

// A Boolean entry or a check box reads the text using the list's items as spellings when the range
// is a list, and the output format otherwise. A numeric entry reads a number, then, if allowed, an
// empty text or "~" as the missing value. Anything that does not read stays a String, which
// IsValid finds of the wrong type; "abc" in a number entry is kept as "abc".
Variant KVEntry::ValueFromText(const QString& pText) const {
  if (mCtrlType == CtrlCheckBox || mDataType == TypeBoolean) {
    bool value = false;
    if (KVText::ParseBool(pText, mRange.GetKind() == KVRange::Kind::List ? mRange.Text() : mFormat, value))
      return Variant(value);
    return Variant(pText);
  }
  if (IsNumeric()) {
    double value = 0;
    if (KVText::ParseNumber(pText, value)) return Variant(value);
    const QString text = pText.trimmed();
    if (mNoValueAllowed && (text.isEmpty() || text == QStringLiteral("~"))) return Variant(KVText::NoValue());
  }
  return Variant(pText);
}

// A format starting with "{" is read as a list, like a range. With two items or more, true shows
// the first and false the second. Numbers use the output format, and the missing-value marker
// shows as an empty field.
QString KVEntry::DisplayOf(const Variant& pValue) const {
  switch (pValue.GetKind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null: return QString();
    case Variant::Kind::Boolean: {
      const QString list = mFormat.startsWith('{') ? mFormat : mRange.Text();
      const QStringList items = KVRange(list).Items();
      if (items.size() >= 2) return pValue.ToBool() ? items[0] : items[1];
      return pValue.ToBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    case Variant::Kind::Long:
    case Variant::Kind::Double:
      if (KVText::IsNoValue(pValue.ToDouble())) return QString();
      return KVText::FormatDisplay(pValue.ToDouble(), mFormat);
    default: return pValue.ToString();
  }
}

// Unlike DisplayOf, this ignores the output format and list spellings. It goes through Value, so a
// field still being typed in answers with its current text.
QString KVEntry::ValueText() const {
  const Variant value = Value();
  switch (value.GetKind()) {
    case Variant::Kind::Boolean: return value.ToBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Kind::Long:
    case Variant::Kind::Double: return KVText::FormatStored(value.ToDouble());
    case Variant::Kind::Empty:
    case Variant::Kind::Null: return QString();
    default: return value.ToString();
  }
}

QString KVEntry::ShownText() const {
  if (mCtrlType == CtrlCheckBox) return mCheck->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
  if (IsEditableList()) return mCombo->currentText();
  // A plain list whose value matches none of its items has no current item. ShowValue then put the
  // value's display into the placeholder, and that is what it shows.
  if (IsList()) return mCombo->currentIndex() >= 0 ? mCombo->currentText() : mCombo->placeholderText();
  return mEdit->text();
}

QString KVEntry::ListValueOf(const QString& pText) const {
  // The first item whose localised text matches wins; a text no item gives stays as typed.
  for (const QString& item : mRange.Items())
    if (CLocalizer::GetText(item) == pText) return item;
  return pText;
}

// Leaving the list after Enter calls this twice, and comparing with mShown makes the second call
// do nothing.
void KVEntry::CommitListText() {
  const QString text = mCombo->currentText();
  if (text == mShown) return;
  mValue = Variant(ListValueOf(text));
  mShown = text;
  if (mValidate || mMarked) IsValid();
  Q_EMIT ValueChangedByUser();
  RaiseEvent("Change");
}

Variant KVEntry::Value() const {
  // The check box's state is the value itself; mValue is not read for it.
  if (mCtrlType == CtrlCheckBox) return Variant(mCheck->isChecked());
  // A field the user is still typing in answers with what it shows.
  if (!IsList() && mEdit->text() != mShown) return ValueFromText(mEdit->text());
  // The same holds for an editable list: its typed text stands for the item it localises, or else
  // for itself.
  if (IsEditableList() && mCombo->currentText() != mShown) return Variant(ListValueOf(mCombo->currentText()));
  return mValue;
}

void KVEntry::SetValue(const Variant& pValue) {
  // A String is read in the data type unless the entry is a list, which keeps it as an item. In a
  // numeric entry any numeric Variant becomes a Double, so 3 is kept as 3.0. Other kinds are
  // stored as given.
  if (pValue.GetKind() == Variant::Kind::String) {
    mValue = IsList() ? pValue : ValueFromText(pValue.ToString());
  } else if (IsNumeric() && pValue.IsNumeric()) {
    mValue = Variant(pValue.ToDouble());
  } else {
    mValue = pValue;
  }
  if (IsList() && !IsEditableList()) {
    // A list answers with its own spelling of the item.
    const int index = mRange.IndexOf(mValue.ToString());
    // The index counts from 1; 0 leaves an unmatched value as it is.
    if (index > 0) mValue = Variant(mRange.Items()[index - 1]);
  }
  ShowValue();
  // Setting a value never notifies; it only reconsiders an existing mark.
  if (mMarked) IsValid();
}

void KVEntry::ShowValue() {
  // Without this flag, every widget change below would reach the signal handlers as if the user
  // had made it.
  mFilling = true;
  if (mCtrlType == CtrlCheckBox) {
    bool checked = false;
    if (mValue.GetKind() == Variant::Kind::Boolean) checked = mValue.ToBool();
    else KVText::ParseBool(mValue.ToString(), mRange.Text(), checked);
    mCheck->setChecked(checked);
  } else if (IsEditableList()) {
    // Typed texts are kept as typed: "0.0" is not the item "0.00".
    const int index = static_cast<int>(mRange.Items().indexOf(mValue.IsEmpty() ? QString() : mValue.ToString())) + 1;
    mShown = index > 0 ? CLocalizer::GetText(mRange.Items()[index - 1]) : DisplayOf(mValue);
    // An index of 0 means no item: setCurrentIndex(-1) clears the choice, and setEditText then
    // shows the value's own display.
    mCombo->setCurrentIndex(index - 1);
    mCombo->setEditText(mShown);
  } else if (IsList()) {
    const int index = mRange.IndexOf(mValue.IsEmpty() ? QString() : mValue.ToString());
    // index - 1 turns the count from 1 into the list's row; -1 leaves no item chosen.
    mCombo->setCurrentIndex(index - 1);
    mCombo->setPlaceholderText(index > 0 ? QString() : DisplayOf(mValue));
  } else {
    mShown = DisplayOf(mValue);
    mEdit->setText(mShown);
    // A value the program sets shows its first digits when the field is
    // too narrow for all of them ("1.00769…", not "…0769231"); the user's
    // own editing keeps the cursor where it is.
    if (!mEdit->hasFocus()) mEdit->setCursorPosition(0);
  }
  mFilling = false;
}

void KVEntry::FillList() {
  mFilling = true;
  // Clearing and adding items make the list signal, and mFilling keeps anything they trigger from
  // counting as the user's.
  mCombo->clear();
  // The list shows the items in the user's language; the value stays the
  // item itself, so what a method stores does not depend on the language.
  if (mRange.GetKind() == KVRange::Kind::List)
    for (const QString& item : mRange.Items()) mCombo->addItem(CLocalizer::GetText(item));
  mFilling = false;
  // Other items may want another width of the field.
  LayOut();
}

void KVEntry::CommitField() {
  // An unchanged text is no edit, so pressing Enter and then leaving the field notifies only once.
  if (mEdit->text() == mShown) return;
  mValue = ValueFromText(mEdit->text());
  mShown = mEdit->text();
  if (mValidate || mMarked) IsValid();
  Q_EMIT ValueChangedByUser();
  RaiseEvent("Change");
}

std::shared_ptr<CParamDef> KVEntry::ParamDef() const {
  auto def = std::make_shared<CParamDef>();
  def->SetID(mID);
  def->SetDataType(mDataType);
  def->SetCaption(Caption());
  def->SetUnit(Unit());
  def->SetEntryKind(mCtrlType);
  def->SetFormat(mFormat);
  def->SetRange(mRange.Text());
  return def;
}

// A check box always fits, and an editable list needs only some text that is not blank. Otherwise
// the missing-value marker is valid where allowed. Any other value must fit the type (any value
// fits a text entry or a list), pass the range's check as stored text, not be blank under the
// range "*", and, for a number, also pass AcceptsNumber. For example, "abc" in a number entry
// fails on type, and an empty field under "*" fails as required.
bool KVEntry::IsValid() {
  bool valid = false;
  if (mCtrlType == CtrlCheckBox) {
    valid = true;
  } else if (IsEditableList()) {
    valid = !ValueText().trimmed().isEmpty();
  } else {
    // Value includes text still being typed, so a check during the edit judges what is shown.
    const Variant value = Value();
    if (mNoValueAllowed && IsNumeric() && value.IsNumeric() && KVText::IsNoValue(value.ToDouble())) {
      SetMarked(false);
      return true;
    }
    const bool typeFits = mDataType == TypeText || IsList() ||
                          (IsNumeric() ? value.IsNumeric() : value.GetKind() == Variant::Kind::Boolean);
    // The range "*" admits any value but asks for one.
    const bool required = mRange.Text().trimmed() == QStringLiteral("*");
    valid = typeFits && mRange.Accepts(ValueText(), IsList() ? TypeText : mDataType) &&
            !(required && ValueText().trimmed().isEmpty());
    if (valid && IsNumeric() && value.IsNumeric()) valid = mRange.AcceptsNumber(value.ToDouble());
  }
  SetMarked(!valid);
  return valid;
}

void KVEntry::SetMarked(bool pMarked) {
  mMarked = pMarked;
  const QString style = pMarked ? QString::fromLatin1(kInvalidStyle) : QString();
  mEdit->setStyleSheet(style);
  mCombo->setStyleSheet(style);
}

void KVEntry::UserEdit(const QString& pText) {
  // An editable list takes the text into its typed line and commits it like a finished edit. Other
  // entries set the field's text and commit through CommitField.
  if (IsEditableList()) {
    if (mLocked) return;
    mCombo->setEditText(pText);
    CommitListText();
    return;
  }
  mEdit->setText(pText);
  CommitField();
}

// Interval must read as a positive number and the field's text must read as a number; otherwise
// nothing happens. For example, a value of 1.0076923 shown as "1.01" with Interval "0.02" steps up
// to 1.0276923. Had the user typed "2" without finishing, the step would start from 2 and give
// 2.02. ShowValue then makes the new text the committed one.
void KVEntry::UserStep(int pSteps) {
  double step = 0;
  double value = 0;
  if (mLocked || !IsNumeric() || !KVText::ParseNumber(mInterval, step) || step <= 0) return;
  if (!KVText::ParseNumber(mEdit->text(), value)) return;
  // Steps start from the full value, not from its rounded display.
  if (mEdit->text() == mShown && mValue.IsNumeric()) value = mValue.ToDouble();
  const double next = value + pSteps * step;
  mValue = Variant(next);
  ShowValue();
  if (mValidate || mMarked) IsValid();
  Q_EMIT ValueChangedByUser();
  RaiseEvent("Change");
}

void KVEntry::UserChoose(int pIndex) {
  if (mLocked || pIndex < 0 || pIndex >= mCombo->count()) return;
  // The list's rows are the range's items in order, as FillList added them. The row therefore
  // picks the item itself, not its localised text.
  mValue = Variant(mRange.Items()[pIndex]);
  ShowValue();
  // An editable list is checked on every choice, so a mark left by an empty typed text goes away.
  if (mMarked || IsEditableList()) IsValid();
  Q_EMIT ItemChosen();
  RaiseEvent("ItemChosen");
}

bool KVEntry::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // Focus leaving the list's own typed line counts too, because that line is a widget apart from
  // the combo box.
  if (pEvent->type() == QEvent::FocusOut &&
      (pWatched == mEdit || pWatched == mCombo || pWatched == mCheck || pWatched == mCombo->lineEdit())) {
    // The edit is finished first, so the entry is left with its value.
    if (pWatched == mEdit && !mFilling) CommitField();
    if (IsEditableList() && !mFilling) CommitListText();
    Q_EMIT FocusLeft();
    RaiseEvent("LostFocus");
  }
  // Up and Down are consumed in the field even when UserStep does nothing, so they never reach the
  // line edit.
  if (pWatched == mEdit && pEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(pEvent)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      UserStep(key == Qt::Key_Up ? 1 : -1);
      return true;
    }
  }
  return CKVControl::eventFilter(pWatched, pEvent);
}

void KVEntry::UpdateEditor() {
  mCombo->setEditable(IsEditableList());
  // The property marks a typed line that is already hooked, so running this again on each control
  // type change adds no second filter or connection. A new line edit, as Qt makes when the list
  // turns editable again, gets hooked in turn.
  if (QLineEdit* typed = mCombo->lineEdit(); typed && typed->property("kvEntryHooked").isNull()) {
    typed->setProperty("kvEntryHooked", true);
    typed->installEventFilter(this);
    connect(typed, &QLineEdit::editingFinished, this, [this] {
      if (!mFilling && IsEditableList()) CommitListText();
    });
  }
  mEdit->setVisible(!IsList() && mCtrlType != CtrlCheckBox);
  mCombo->setVisible(IsList());
  mCheck->setVisible(mCtrlType == CtrlCheckBox);
  // The focus proxy passes focus given to the entry on to the visible editor.
  setFocusProxy(IsList() ? static_cast<QWidget*>(mCombo)
                         : mCtrlType == CtrlCheckBox ? static_cast<QWidget*>(mCheck) : mEdit);
  LayOut();
}

void KVEntry::resizeEvent(QResizeEvent* pEvent) {
  CKVControl::resizeEvent(pEvent);
  // The field's width and the label's share depend on the entry's width.
  LayOut();
}

void KVEntry::changeEvent(QEvent* pEvent) {
  CKVControl::changeEvent(pEvent);
  // Another font needs other widths: a unit laid out for the old one would
  // be cut ("°C" after the Peltier page's larger font).
  if (pEvent->type() == QEvent::FontChange) LayOut();
}

// The label takes LabelWidth, the unit its text's width plus a 4 pixel gap, and the field the
// rest. All three editors get the same place, since only one is visible. For example, an entry 120
// pixels wide with a label of 80 and a unit of 40 leaves the field nothing. With 50 wanted and a
// caption needing 50, the label lends its spare 30, giving label 50 and field 30.
void KVEntry::LayOut() {
  const int h = height();
  int labelWidth = std::min(width(), TwipsToPixels(mLabelWidth));
  const int unitWidth = mUnitLabel->text().isEmpty() ? 0 : mUnitLabel->sizeHint().width() + 4;
  int fieldWidth = std::max(0, width() - labelWidth - unitWidth);
  // A narrow entry with a wide unit ("nm/min") would leave its field too
  // little room to show the value: "1500" reads as "500", or nothing shows
  // at all. The field then takes what the caption does not need of the
  // label's room; the caption itself is never cut.
  const int wanted = FieldWidthWanted();
  if (fieldWidth < wanted) {
    const int caption = mLabel->text().isEmpty() ? 0 : mLabel->sizeHint().width() + 4;
    const int borrowed = std::min(std::max(0, labelWidth - caption), wanted - fieldWidth);
    labelWidth -= borrowed;
    fieldWidth += borrowed;
  }
  mLabel->setGeometry(0, 0, labelWidth, h);
  for (QWidget* editor : {static_cast<QWidget*>(mEdit), static_cast<QWidget*>(mCombo), static_cast<QWidget*>(mCheck)})
    editor->setGeometry(labelWidth, 0, fieldWidth, h);
  mUnitLabel->setGeometry(labelWidth + fieldWidth + 4, 0, std::max(0, unitWidth - 4), h);
}

int KVEntry::FieldWidthWanted() const {
  // A check box asks for no room, so it never takes any from the label.
  if (mCtrlType == CtrlCheckBox) return 0;
  if (IsList()) {
    // The widest item inside the list's frame and arrow, measured now: the
    // list keeps the size it first worked out until it is shown, often
    // before its items came, and "SynchEnergy" would show as "SynchEnerg".
    const QFontMetrics metrics = mCombo->fontMetrics();
    int widest = 0;
    for (int i = 0; i < mCombo->count(); ++i) widest = std::max(widest, metrics.boundingRect(mCombo->itemText(i)).width());
    QStyleOptionComboBox option;
    option.initFrom(mCombo);
    option.editable = mCombo->isEditable();
    return mCombo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), mCombo).width();
  }
  // Room for five digits inside the field's frame.
  return mEdit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12;
}
