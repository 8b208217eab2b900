#pragma once
#include <memory>
#include <QString>

#include "KVControl.h"
#include "kvbase/KVRange.h"

class CParamDef;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// A labelled entry: caption on the left, the field, the unit on the right.
//
// Data types: 1 Boolean, 2 number, 3 number (whole numbers by custom), 4 text.
// Control types: 1 a plain field, 3 a check box, 5 a choice list of the
// range's items, 2 a choice list that also takes a typed text (its range
// lists what it offers; any text but an empty one is valid). A list shows
// each item localised (the localiser's text of the item as key), while
// Value, Range and ValueText keep the item.
//
// Value is the entry's value in its data type: a number keeps its full
// fraction whatever the output format shows; a text that does not read as
// the data type stays a text (and is invalid). A value written by code
// never notifies; the user's change of a field notifies ValueChangedByUser
// (host event "Change") when the edit is finished (Enter, leaving the
// field, or a step with the arrow keys), the user's choice in a list or a
// check box notifies ItemChosen (host event "ItemChosen"). Leaving the
// entry notifies FocusLeft (host event "LostFocus"), after the edit.
class KVEntry : public CKVControl {
  Q_OBJECT
 public:
  enum DataType { TypeBoolean = 1, TypeNumber = 2, TypeWhole = 3, TypeText = 4 };
  enum CtrlKind { CtrlField = 1, CtrlEditableList = 2, CtrlCheckBox = 3, CtrlChoiceList = 5 };

  explicit KVEntry(QWidget* pParent = nullptr);

  // How a form lays out one of its entries; places and sizes in twips.
  struct Design {
    const char* Name = "";
    QString Caption = {};
    int DataType = TypeNumber;
    int CtrlType = CtrlField;
    QString Range = {};
    QString Unit = {};
    QString Format = {};
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 315;
    int LabelWidth = 0;
    bool BoldLabel = false;
    bool LeftAligned = true;
    bool Locked = false;
  };
  // An entry made on pParent by its design, named for the localiser.
  static KVEntry* Create(QWidget* pParent, const Design& pDesign);

  // Design settings.
  QString Caption() const;
  void SetCaption(const QString& pCaption);
  int LabelWidth() const { return mLabelWidth; }  // twips
  void SetLabelWidth(int pTwips);
  bool LeftAligned() const { return mLeftAligned; }
  void SetLeftAligned(bool pLeft);
  // The caption in bold, as some forms set their labels off.
  bool LabelBold() const;
  void SetLabelBold(bool pBold);
  QString Unit() const;
  void SetUnit(const QString& pUnit);
  QString OutFormat() const { return mFormat; }
  void SetOutFormat(const QString& pFormat);
  int GetDataType() const { return mDataType; }
  void SetDataType(int pDataType);
  int CtrlType() const { return mCtrlType; }
  void SetCtrlType(int pCtrlType);
  bool Locked() const { return mLocked; }
  void SetLocked(bool pLocked);
  // With validation on, a finished edit marks an entry whose value does
  // not fit.
  bool Validate() const { return mValidate; }
  void SetValidate(bool pValidate) { mValidate = pValidate; }
  // A numeric entry whose value may be left open: an empty field (or "~")
  // holds the missing-value marker and counts as valid.
  bool NoValueAllowed() const { return mNoValueAllowed; }
  void SetNoValueAllowed(bool pAllowed);

  Variant Value() const;
  void SetValue(const Variant& pValue);
  QString Range() const { return mRange.Text(); }
  void SetRange(const QString& pRange);
  // The step of the arrow keys in a numeric field, as text ("0.02").
  QString Interval() const { return mInterval; }
  void SetInterval(const QString& pInterval);
  QString ID() const { return mID; }
  void SetID(const QString& pID) { mID = pID; }

  // A definition describing the entry: its ID, data type, caption, unit,
  // control type as entry kind, output format and range.
  std::shared_ptr<CParamDef> ParamDef() const;

  // True when the value fits the data type and the range; marks the entry
  // when it does not, and clears the mark when it does.
  bool IsValid();
  bool IsMarked() const { return mMarked; }
  // Marks the entry for a value its host refuses although it fits the
  // entry (a rule across entries: a start above its end); the next check
  // of IsValid, also the one after the user's edit, takes the mark away.
  void MarkRefused() { SetMarked(true); }
  // The value as text in the stored form (a list item, "True"/"False", a
  // number with "." as decimal point).
  QString ValueText() const;
  // The text the field shows (a list's item as localised).
  QString ShownText() const;

  // What a user does, for keyboard handling and tests: types a text and
  // finishes the edit, steps with the arrow keys, picks a list item.
  void UserEdit(const QString& pText);
  void UserStep(int pSteps);
  void UserChoose(int pIndex);

  QLineEdit* Field() const { return mEdit; }
  QComboBox* List() const { return mCombo; }
  QCheckBox* Check() const { return mCheck; }

 Q_SIGNALS:
  void ValueChangedByUser();
  void ItemChosen();
  void FocusLeft();

 protected:
  void resizeEvent(class QResizeEvent* pEvent) override;
  void changeEvent(class QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, class QEvent* pEvent) override;

 private:
  bool IsList() const { return mCtrlType == CtrlChoiceList || mCtrlType == CtrlEditableList; }
  bool IsEditableList() const { return mCtrlType == CtrlEditableList; }
  // The value a typed or chosen list text stands for: the item whose
  // localised text it is, else the text itself.
  QString ListValueOf(const QString& pText) const;
  void CommitListText();
  bool IsNumeric() const { return mDataType == TypeNumber || mDataType == TypeWhole; }
  Variant ValueFromText(const QString& pText) const;
  QString DisplayOf(const Variant& pValue) const;
  void ShowValue();
  void FillList();
  void CommitField();
  void SetMarked(bool pMarked);
  void UpdateEditor();
  void LayOut();
  void DefineMembers();

  int FieldWidthWanted() const;
  QLabel* mLabel;
  QLineEdit* mEdit;
  QComboBox* mCombo;
  QCheckBox* mCheck;
  QLabel* mUnitLabel;

  int mLabelWidth = 1250;
  bool mLeftAligned = true;
  QString mFormat;
  int mDataType = TypeNumber;
  int mCtrlType = CtrlField;
  bool mLocked = false;
  bool mValidate = true;
  bool mNoValueAllowed = false;
  KVRange mRange;
  QString mInterval;
  QString mID;
  Variant mValue;
  // The field's text as last shown or committed; a different text is a
  // user's edit still in progress.
  QString mShown;
  bool mMarked = false;
  // Set while code fills the widgets, so their own signals are not taken
  // for a user's action.
  bool mFilling = false;
};
