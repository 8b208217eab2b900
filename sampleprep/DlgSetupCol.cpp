/*
 * Edits one column description (CParamDef) of a table in a fixed-size dialog. Setup takes either a
 * description to edit or, given none, a fresh editable one, decides which entries show or are
 * locked, and DisplayDesc copies the description into the entries. While the dialog is open,
 * changes to the ID, the type and the Enhanced box update the form at once. OK runs InputValid,
 * then StoreDesc writes the entries back into the shared description, sets OK and accepts, so
 * Setup has to run before the dialog is shown.
 */
#include "DlgSetupCol.h"

#include <QFrame>
#include <QShowEvent>

#include "SamplePrepLayout.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/KVRange.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVText.h"
#include "platform/Desktop.h"
#include "platform/UserPrompt.h"

namespace {
// Twips, turned into pixels by ApplyEnhanced along with the current height.
constexpr int kDialogWidth = 6660;
// The save mode that the "Do not save Info in Method" box stands for: any other mode shows
// unchecked, and an unchecked box stores an empty mode.
const QString kDontSave = QStringLiteral("DontSave");

// The design of one entry as the entry lambda uses it: Place is in twips, and DataType and
// CtrlType go unchanged to the entry's setters.
struct SSetupColEntry {
  const char* Name;
  const char* Caption;
  int DataType;
  int CtrlType;
  QRect Place;
  int LabelWidth;
};

// Column IDs match regardless of case, so "batchid" counts as "BatchID".
bool SameID(const QString& pA, const QString& pB) { return pA.compare(pB, Qt::CaseInsensitive) == 0; }
}  // namespace

// mDesc starts as an empty description so that handlers reading it, such as TypeChanged, have one
// even before Setup runs.
DlgSetupCol::DlgSetupCol(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mPnlStd(new QFrame(this)),
      mPnlEnhanced(new QFrame(this)),
      mDesc(std::make_shared<CParamDef>()) {
  setObjectName(QStringLiteral("DlgSetupCol"));
  setWindowTitle(QStringLiteral("Setup Column"));
  setFont(DesignFont(9));
  CTwipsPlaces places;
  for (QFrame* frame : {mPnlStd, mPnlEnhanced}) frame->setFrameShape(QFrame::StyledPanel);
  mPnlStd->setObjectName(QStringLiteral("PnlStd"));
  mPnlEnhanced->setObjectName(QStringLiteral("PnlEnhanced"));
  places.Set(mPnlStd, 60, 0, 4935, 1575);
  places.Set(mPnlEnhanced, 60, 1530, 4935, 1185);

  // Each entry is made with its own validation off; the dialog checks validity only when OK is
  // pressed.
  auto entry = [&places](QWidget* pOwner, const SSetupColEntry& pDesign) {
    auto* e = new KVEntry(pOwner);
    e->setObjectName(QString::fromLatin1(pDesign.Name));
    e->SetCaption(QString::fromLatin1(pDesign.Caption));
    e->SetDataType(pDesign.DataType);
    e->SetCtrlType(pDesign.CtrlType);
    e->SetLabelWidth(pDesign.LabelWidth);
    e->SetValidate(false);
    places.Set(e, pDesign.Place);
    return e;
  };
  mColID = entry(mPnlStd, {"KVEColID", "Name", 4, 1, QRect(210, 270, 2100, 345), 700});
  mColType = entry(mPnlStd, {"KVEColType", "Type", 4, 5, QRect(2600, 270, 2100, 345), 700});
  mName = entry(mPnlStd, {"KVEName", "Caption", 4, 1, QRect(210, 750, 2100, 315), 700});
  mUnit = entry(mPnlStd, {"KVEUnit", "Unit", 4, 1, QRect(2600, 750, 2100, 315), 700});
  // Force input has the same place as Unit; Setup and TypeChanged show Unit for numeric types and
  // Force input for text.
  mForceIn = entry(mPnlStd, {"KVEForceIn", "Force input", 1, 3, QRect(2600, 750, 1260, 315), 1000});
  mFormat = entry(mPnlStd, {"KVEFormat", "Format", 4, 2, QRect(210, 1140, 2100, 315), 700});
  mRange = entry(mPnlStd, {"KVERange", "Range", 4, 2, QRect(2600, 1140, 2100, 315), 700});
  // Enhanced belongs to the dialog, not to the enhanced panel, so it stays visible when
  // ApplyEnhanced hides that panel.
  mEnhanced = entry(this, {"KVEEnhanced", "Enhanced", 1, 3, QRect(5190, 1200, 1185, 315), 1000});
  mLockInfo = entry(mPnlEnhanced, {"KVELockInfo", "Lock Information", 1, 3, QRect(180, 240, 1800, 315), 1500});
  mSaveInfo = entry(mPnlEnhanced, {"KVESaveInfo", "Do not save Info in Method", 1, 3, QRect(2145, 240, 2580, 315), 2370});
  mDescription = entry(mPnlEnhanced, {"KVEDescription", "Description", 4, 1, QRect(180, 630, 4530, 315), 1000});
  mColID->SetLocked(true);
  mColType->SetLocked(true);
  mColType->setEnabled(false);
  mForceIn->SetRange(QStringLiteral("{TRUE;FALSE}"));
  mForceIn->hide();
  mFormat->SetRange(QStringLiteral("{0.0;0.00;SF3}"));
  mRange->SetRange(QStringLiteral("{>0;<0;<>0}"));

  mOk = new KVButton(this);
  mOk->setObjectName(QStringLiteral("KVBOk"));
  mOk->SetCaption(QStringLiteral("OK"));
  places.Set(mOk, 5190, 150, 1215, 375);
  mCancel = new KVButton(this);
  mCancel->setObjectName(QStringLiteral("KVBCancel"));
  mCancel->SetCaption(QStringLiteral("Cancel"));
  places.Set(mCancel, 5190, 570, 1215, 375);
  connect(mOk, &KVButton::Clicked, this, &DlgSetupCol::OnOK);
  connect(mCancel, &KVButton::Clicked, this, &DlgSetupCol::OnCancel);

  // A typed change and a choice from the list both lead to the same handler.
  for (auto signal : {&KVEntry::ValueChangedByUser, &KVEntry::ItemChosen}) {
    connect(mColID, signal, this, &DlgSetupCol::IDChanged);
    connect(mColType, signal, this, &DlgSetupCol::TypeChanged);
    connect(mEnhanced, signal, this, &DlgSetupCol::ApplyEnhanced);
  }
  connect(mColID, &KVEntry::FocusLeft, this, &DlgSetupCol::IDLeft);

  // Loading: translated texts, the type names, the required values.
  CLocalizer::LocalizeForm(this);
  // The type names are built as a braced list, the same form as the range strings such as
  // "{TRUE;FALSE}".
  QString types;
  CStringUtil::BeginList(types);
  for (int32_t type : {CParamDef::TypeText, CParamDef::TypeNumber, CParamDef::TypeInteger, CParamDef::TypeDate,
                       CParamDef::TypeBoolean})
    types += CConvert::TypeName(type) + QLatin1Char(';');
  CStringUtil::EndList(types);
  mColType->SetRange(types);
  mColID->SetRange(QStringLiteral("*"));
  mName->SetRange(QStringLiteral("*"));
  // Sets the enhanced panel and the fixed size from the box's current value.
  ApplyEnhanced();
}

DlgSetupCol::~DlgSetupCol() = default;

KVEntry* DlgSetupCol::Entry(const QString& pName) const { return findChild<KVEntry*>(pName); }

// A null pDesc means adding a column. The grid's predefined columns that it does not yet hold
// (ColIndex <= 0) become the ID choices: with predefined A, B and C and B already in the grid, the
// list is "{A;C}". When all are present the list comes out as "{}", and the ID falls back to a
// free field with range "*".
void DlgSetupCol::Setup(std::shared_ptr<CParamDef> pDesc, const KVSpread* pGrid) {
  mEditMode = static_cast<bool>(pDesc);
  mGrid = pGrid;
  mPredefined.reset();
  QString ids;
  if (pGrid) {
    mPredefined = pGrid->PredefinedCols();
    CStringUtil::BeginList(ids);
    for (int32_t i = 1; i <= mPredefined->Count(); ++i) {
      const QString id = mPredefined->Item(i)->ID();
      if (pGrid->ColIndex(id) <= 0) ids += id + QLatin1Char(';');
    }
    CStringUtil::EndList(ids);
    if (ids == QStringLiteral("{}")) ids.clear();
  }
  if (!ids.isEmpty()) {
    mColID->SetCtrlType(KVEntry::CtrlEditableList);
    mColID->SetRange(ids);
  } else {
    mColID->SetCtrlType(KVEntry::CtrlField);
    mColID->SetRange(QStringLiteral("*"));
  }
  if (mEditMode) {
    // The description is shared with the caller, so StoreDesc changes the caller's object in edit
    // mode.
    mDesc = std::move(pDesc);
  } else {
    mDesc = std::make_shared<CParamDef>();
    mDesc->SetEditable(true);
    mDesc->SetRemovable(true);
  }
  mColID->SetLocked(mEditMode);
  mColType->SetLocked(mEditMode);
  // The caption can be edited only for the special IDs or an editable description.
  mName->SetLocked(!(IsSpecial() || mDesc->Editable()));
  const int32_t type = mDesc->DataType();
  // The range and format stay open unless the description locks its info and is not editable.
  const bool shapeOpen = !mDesc->LockInfo() || mDesc->Editable();
  mUnit->setVisible(CConvert::IsNumericType(type));
  mForceIn->setVisible(type == CParamDef::TypeText);
  mRange->setVisible(CConvert::IsNumericType(type) && shapeOpen);
  mFormat->setVisible((mDesc->EntryKind() == 1 || mDesc->EntryKind() == 5) && shapeOpen && type != CParamDef::TypeText);
  mEnhanced->setEnabled(IsSpecial() || mDesc->Editable());
  DisplayDesc();
}

// The CDataServices sample-ID and ConcKey columns and "BatchID" keep the caption and Enhanced open
// even on a description that is not editable.
bool DlgSetupCol::IsSpecial() const {
  const QString id = mDesc->ID();
  return SameID(id, CDataServices::SampleIDKey()) || SameID(id, CDataServices::ConcKey()) ||
         SameID(id, QStringLiteral("BatchID"));
}

void DlgSetupCol::DisplayDesc() {
  mColID->SetValue(Variant(mDesc->ID()));
  mColType->SetValue(Variant(CConvert::TypeName(mDesc->DataType())));
  mName->SetValue(Variant(mDesc->Caption()));
  mUnit->SetValue(Variant(mDesc->Unit()));
  mFormat->SetValue(Variant(mDesc->Format()));
  mRange->SetValue(Variant(mDesc->Range()));
  // Force input shows as checked when the range is "*" after trimming, so " * " also counts;
  // StoreDesc turns it back into "*".
  mForceIn->SetValue(Variant(mDesc->Range().trimmed() == QStringLiteral("*")));
  mLockInfo->SetValue(Variant(mDesc->LockInfo()));
  mDescription->SetValue(Variant(mDesc->Description()));
  // The flags of an item are the run's, never the method's: they are
  // always saved.
  const bool flagColumn = SameID(mDesc->ID(), CDataServices::ExcludedKey()) || SameID(mDesc->ID(), QStringLiteral("Measured"));
  mSaveInfo->setEnabled(!flagColumn);
  mSaveInfo->SetValue(Variant(!flagColumn && SameID(mDesc->SaveMode(), kDontSave)));
}

// Every entry is read, even a hidden one. For a text column the Force input box then replaces the
// range: checked gives "*", unchecked gives an empty range.
void DlgSetupCol::StoreDesc() {
  mDesc->SetID(mColID->ValueText());
  mDesc->SetDataType(CConvert::ParseTypeName(mColType->ValueText()));
  mDesc->SetCaption(mName->ValueText());
  mDesc->SetUnit(mUnit->ValueText());
  mDesc->SetFormat(mFormat->ValueText());
  mDesc->SetRange(mRange->ValueText());
  if (mDesc->DataType() == CParamDef::TypeText)
    mDesc->SetRange(mForceIn->Value().ToBool() ? QStringLiteral("*") : QString());
  mDesc->SetLockInfo(mLockInfo->Value().ToBool());
  mDesc->SetDescription(mDescription->ValueText());
  mDesc->SetSaveMode(mSaveInfo->Value().ToBool() ? kDontSave : QString());
}

// Both entries are asked before the other checks. IDIsNew and ShapeReadable each show a message
// and put the focus on their entry, and because of && the first one that fails stops the rest.
bool DlgSetupCol::InputValid() {
  const bool id = mColID->IsValid();
  const bool caption = mName->IsValid();
  return id && caption && IDIsNew() && ShapeReadable();
}

// Checked only when adding with a grid: the trimmed ID is looked up, and a column that already
// exists at an index above 0 is refused, naming its ID and caption.
bool DlgSetupCol::IDIsNew() {
  if (mEditMode || !mGrid) return true;
  const int existing = mGrid->ColIndex(mColID->ValueText().trimmed());
  if (existing <= 0) return true;
  const CParamDefRef column = mGrid->ColDef(existing);
  Refuse(CLocalizer::GetText(QStringLiteral("The table already has the column \"%1\" (%2)."))
             .arg(column->ID(), column->Caption()),
         mColID);
  return false;
}

// Hidden entries are not checked; the format is checked only when the type chosen in the type
// entry is numeric.
bool DlgSetupCol::ShapeReadable() {
  // An unreadable range would admit every value, an unreadable format
  // would show numbers that the cells cannot read back.
  const QString range = mRange->ValueText().trimmed();
  if (!mRange->isHidden() && !KVRange(range).IsReadable()) {
    Refuse(CLocalizer::GetText(QStringLiteral("The range \"%1\" cannot be read. A range reads like >0, >=1, <>0, "
                                              "[0;100] or {1;2;5}."))
               .arg(range),
           mRange);
    return false;
  }
  const int32_t type = CConvert::ParseTypeName(mColType->ValueText());
  const QString format = mFormat->ValueText().trimmed();
  if (!mFormat->isHidden() && CConvert::IsNumericType(type) && !KVText::IsReadableFormat(format)) {
    Refuse(CLocalizer::GetText(QStringLiteral("The format \"%1\" cannot be read. A number format reads like 0.00, "
                                              "#,##0.0, 0.00E+00 or Sf3."))
               .arg(format),
           mFormat);
    return false;
  }
  return true;
}

// Shows a modal message with the dialog's title, then moves the focus to the entry that was
// refused.
void DlgSetupCol::Refuse(const QString& pText, KVEntry* pEntry) {
  CUserPrompt::MsgBox(pText, MsgButtons::OKOnly, MsgIcon::Exclamation, windowTitle(), this);
  pEntry->setFocus();
}

// The height switches between the plain and the enhanced value; the width stays the same.
void DlgSetupCol::ApplyEnhanced() {
  const bool enhanced = mEnhanced->Value().ToBool();
  mPnlEnhanced->setVisible(enhanced);
  mHeight = enhanced ? kEnhancedHeight : kPlainHeight;
  setFixedSize(CTwips::ToPixelsX(kDialogWidth), CTwips::ToPixelsY(mHeight));
}

// When the ID matches a predefined column (index above 0), the type is locked and the caption,
// type, unit and format are copied from it. TypeChanged runs before the format is set because it
// replaces the format's choices.
void DlgSetupCol::IDChanged() {
  if (!mPredefined) return;
  const int32_t index = mPredefined->IndexOf(mColID->ValueText());
  mColType->SetLocked(index > 0);
  if (index <= 0) return;
  const CParamDefRef predefined = mPredefined->Item(index);
  mName->SetValue(Variant(predefined->Caption()));
  mColType->SetValue(Variant(CConvert::TypeName(predefined->DataType())));
  TypeChanged();
  mUnit->SetValue(Variant(predefined->Unit()));
  mFormat->SetValue(Variant(predefined->Format()));
}

// An empty caption takes the ID when the ID entry loses focus; a caption that is already there
// stays.
void DlgSetupCol::IDLeft() {
  if (mName->ValueText().isEmpty()) mName->SetValue(Variant(mColID->ValueText()));
}

// Writes the type into mDesc at once, not only on OK. Text keeps its earlier format choices (the
// default branch), but its format entry is hidden.
void DlgSetupCol::TypeChanged() {
  const int32_t type = CConvert::ParseTypeName(mColType->ValueText());
  mDesc->SetDataType(type);
  const bool shapeOpen = !mDesc->LockInfo() || mDesc->Editable();
  mUnit->setVisible(CConvert::IsNumericType(type));
  mRange->setVisible(CConvert::IsNumericType(type) && shapeOpen);
  mFormat->setVisible(type != CParamDef::TypeText && shapeOpen);
  mForceIn->setVisible(type == CParamDef::TypeText);
  switch (type) {
    case CParamDef::TypeDate: mFormat->SetRange(QStringLiteral("{dd.mm.yyyy;mm/dd/yyyy;Short Date}")); break;
    case CParamDef::TypeNumber: mFormat->SetRange(QStringLiteral("{0.00;0.0000;Sf3}")); break;
    case CParamDef::TypeBoolean:
    case CParamDef::TypeInteger: mFormat->SetRange(QString()); break;
    default: break;
  }
}

void DlgSetupCol::OnOK() {
  if (!InputValid()) return;
  StoreDesc();
  OK = true;
  accept();
}

void DlgSetupCol::OnCancel() {
  OK = false;
  QDialog::reject();
}

// Escape and the window's close go through OnCancel, so OK is false after them too.
void DlgSetupCol::reject() { OnCancel(); }

// In edit mode the ID is locked, so the focus goes to the caption; when adding, it goes to the ID.
void DlgSetupCol::showEvent(QShowEvent* pEvent) {
  QDialog::showEvent(pEvent);
  (mEditMode ? mName : mColID)->setFocus();
}
