/*
 * Builds the two option dialogs on a shared base. COptionDialog supplies the title, the font, the
 * OK/Cancel pair and the lookup of entries by object name, and each derived dialog places its
 * check-box entries in twips. Setup copies values from a CConfig's value set into the entries, and
 * Update writes them back; both do nothing when the configuration has no value set. DlgDataOpt
 * maps the letters of the result name mask onto four entries and keeps the date part on, while
 * DlgDisplayOpt shows AutoClearResults inverted.
 */
#include "DlgOptions.h"

#include <QGroupBox>
#include <QPushButton>

#include "kvbase/CConfig.h"
#include "kvbase/CConvert.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"

namespace {

// Button size in twips.
constexpr int kOptButtonWidth = 1215;
constexpr int kOptButtonHeight = 375;

const QString kResultNameMask = QStringLiteral("ResultNameMask");
const QString kAutoSaveBinary = QStringLiteral("AutoSaveBinary");
const QString kAutoSaveAscii = QStringLiteral("AutoSaveAscii");
const QString kAutoClearResults = QStringLiteral("AutoClearResults");
const QString kDisplayExpData = QStringLiteral("DisplayExpData");

// The name parts of the mask, in the order the mask stores them.
struct SMaskLetter {
  QChar Letter;
  const char* Entry;
};
// Update builds the mask by walking this array, so the letters always come out in A, B, S, T order
// whatever the order of the entries on screen. With user and batch on, the mask is "AB".
const SMaskLetter kMaskLetters[] = {
    {QLatin1Char('A'), "KVEAnalyst"},
    {QLatin1Char('B'), "KVEBatchID"},
    {QLatin1Char('S'), "KVESampleID"},
    {QLatin1Char('T'), "KVEAcqType"},
};

KVEntry* OnOffEntry(QWidget* pParent, const char* pName, const char* pCaption, int pLeft, int pTop, int pWidth) {
  KVEntry::Design design;
  design.Name = pName;
  design.Caption = QString::fromLatin1(pCaption);
  design.DataType = KVEntry::TypeBoolean;
  design.CtrlType = KVEntry::CtrlCheckBox;
  design.Left = pLeft;
  design.Top = pTop;
  design.Width = pWidth;
  // The label takes all but 360 twips of the width.
  design.LabelWidth = pWidth - 360;
  KVEntry* entry = KVEntry::Create(pParent, design);
  // Starts off, so a value that Setup does not set reads as off.
  entry->SetValue(Variant(false));
  return entry;
}

QGroupBox* OptionFrame(QWidget* pParent, const char* pName, const char* pHeading, int pLeft, int pTop, int pWidth,
                       int pHeight) {
  auto* frame = new QGroupBox(QString::fromLatin1(pHeading), pParent);
  frame->setObjectName(QString::fromLatin1(pName));
  CTwips::Place(frame, pLeft, pTop, pWidth, pHeight);
  return frame;
}

// A stored option as a truth value; false when it is missing or reads as
// none.
bool OptionIsOn(const CConfig& pConfig, const QString& pKey) {
  const auto values = pConfig.Values();
  // A missing value set gives false.
  return values && CConvert::ParseBool(values->ValueOf(pKey).ToString());
}

// An entry's value as a truth value: only a Boolean that is true is on.
bool EntryIsOn(const KVEntry* pEntry) {
  const Variant value = pEntry->Value();
  // Any value that is not a Boolean, such as an empty one, counts as off.
  return value.GetKind() == Variant::Kind::Boolean && value.ToBool();
}

void SetOption(CConfig& pConfig, const QString& pKey, const Variant& pValue) {
  // Without a value set, nothing is written and no error is raised.
  if (const auto values = pConfig.Values()) values->SetValueOf(pKey, pValue);
}

}  // namespace

// ---------------------------------------------------------------------------
// COptionDialog
// ---------------------------------------------------------------------------

COptionDialog::COptionDialog(const char* pName, const char* pCaption, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QString::fromLatin1(pName));
  setWindowTitle(QString::fromLatin1(pCaption));
  setFont(QFont(QStringLiteral("Tahoma"), 9));
}

void COptionDialog::AddButtons(int pLeft, int pTop) {
  auto* ok = NewDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), true);
  auto* cancel = NewDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), false);
  CTwips::Place(ok, pLeft, pTop, kOptButtonWidth, kOptButtonHeight);
  // Cancel's top lies 90 twips below the bottom of OK, at pTop + 465.
  CTwips::Place(cancel, pLeft, pTop + kOptButtonHeight + 90, kOptButtonWidth, kOptButtonHeight);
  connect(ok, &QPushButton::clicked, this, &COptionDialog::OnOK);
  connect(cancel, &QPushButton::clicked, this, &COptionDialog::OnCancel);
}

// findChild searches every descendant, so entries inside the group boxes are found; an unknown
// name gives null.
KVEntry* COptionDialog::Entry(const char* pName) const { return findChild<KVEntry*>(QString::fromLatin1(pName)); }

void COptionDialog::OnOK() {
  // Set before done() so that Ok already holds the answer when exec returns.
  mOk = true;
  done(QDialog::Accepted);
}

void COptionDialog::OnCancel() {
  mOk = false;
  done(QDialog::Rejected);
}

// ---------------------------------------------------------------------------
// DlgDataOpt
// ---------------------------------------------------------------------------

DlgDataOpt::DlgDataOpt(QWidget* pParent) : COptionDialog("DlgDataOpt", "Data Options", pParent) {
  QGroupBox* name = OptionFrame(this, "FraName", "Create default name from", 120, 120, 3480, 2160);
  OnOffEntry(name, "KVEBatchID", "Batch Name", 180, 300, 3000);
  OnOffEntry(name, "KVESampleID", "Sample Name", 180, 660, 3000);
  OnOffEntry(name, "KVEAcqType", "Aquisition Type", 180, 1020, 3000);
  OnOffEntry(name, "KVEAnalyst", "Analyst Name", 180, 1380, 3000);
  KVEntry* date = OnOffEntry(name, "KVEDate", "Date/Time", 180, 1740, 3000);
  // Every name ends in its date and time: the part cannot be switched off.
  date->SetValue(Variant(true));
  // Locked and disabled as well as set, so the user cannot clear it.
  date->SetLocked(true);
  date->setEnabled(false);
  QGroupBox* save = OptionFrame(this, "FraSave", "Automatically save data", 120, 2400, 3480, 1080);
  OnOffEntry(save, "KVESaveBinary", "Binary Format", 180, 300, 3000);
  OnOffEntry(save, "KVESaveAscii", "Text Format", 180, 660, 3000);
  AddButtons(3780, 210);
  setFixedSize(CTwips::ToPixelsX(5160), CTwips::ToPixelsY(3630));
  CLocalizer::LocalizeForm(this);
}

void DlgDataOpt::Setup(const CConfig& pConfig) {
  Entry("KVESaveBinary")->SetValue(Variant(OptionIsOn(pConfig, kAutoSaveBinary)));
  Entry("KVESaveAscii")->SetValue(Variant(OptionIsOn(pConfig, kAutoSaveAscii)));
  // The letters are read as stored: a lower-case letter names no part.
  const auto values = pConfig.Values();
  // Without a value set, the mask is empty and all four parts start off.
  const QString mask = values ? values->ValueOf(kResultNameMask).ToString() : QString();
  // Each letter is looked for anywhere in the mask, in any order: "SB" switches on Sample and
  // Batch and leaves the other two off.
  for (const SMaskLetter& part : kMaskLetters)
    Entry(part.Entry)->SetValue(Variant(mask.contains(part.Letter, Qt::CaseSensitive)));
  // The mask has no letter for the date, so the entry is set on again here.
  Entry("KVEDate")->SetValue(Variant(true));
}

void DlgDataOpt::Update(CConfig& pConfig) const {
  SetOption(pConfig, kAutoSaveBinary, Variant(EntryIsOn(Entry("KVESaveBinary"))));
  SetOption(pConfig, kAutoSaveAscii, Variant(EntryIsOn(Entry("KVESaveAscii"))));
  QString mask;
  for (const SMaskLetter& part : kMaskLetters)
    if (EntryIsOn(Entry(part.Entry))) mask += part.Letter;
  SetOption(pConfig, kResultNameMask, Variant(mask));
}


// ---------------------------------------------------------------------------
// DlgDisplayOpt
// ---------------------------------------------------------------------------

DlgDisplayOpt::DlgDisplayOpt(QWidget* pParent) : COptionDialog("DlgDisplayOpt", "Data Display Options", pParent) {
  // The object name is spelled "KVEOverlayResuts" here and in Setup and Update, which find the
  // entry by exactly this name.
  OnOffEntry(this, "KVEShowExpData", "Display Experiment Data Window", 180, 210, 3600);
  OnOffEntry(this, "KVEOverlayResuts", "Overlay Results", 180, 570, 3600);
  AddButtons(3960, 120);
  setFixedSize(CTwips::ToPixelsX(5340), CTwips::ToPixelsY(1200));
  CLocalizer::LocalizeForm(this);
}

void DlgDisplayOpt::Setup(const CConfig& pConfig) {
  // Each entry on its own: one that cannot be read leaves the other.
  const auto values = pConfig.Values();
  // Without a value set, both entries keep the off state they were created with.
  if (!values) return;
  // A positive index means the key is present; an absent key leaves the entry off.
  if (values->IndexOf(kAutoClearResults) > 0)
    Entry("KVEOverlayResuts")->SetValue(Variant(!OptionIsOn(pConfig, kAutoClearResults)));
  if (values->IndexOf(kDisplayExpData) > 0)
    Entry("KVEShowExpData")->SetValue(Variant(OptionIsOn(pConfig, kDisplayExpData)));
}

void DlgDisplayOpt::Update(CConfig& pConfig) const {
  // Both keys are always written, including any that Setup found missing.
  SetOption(pConfig, kAutoClearResults, Variant(!EntryIsOn(Entry("KVEOverlayResuts"))));
  SetOption(pConfig, kDisplayExpData, Variant(EntryIsOn(Entry("KVEShowExpData"))));
}

