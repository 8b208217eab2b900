/*
 * Builds the configuration dialog's controls in code, fills them from the instrument information's
 * port, name and accessory properties, and writes the user's choices back. Setup maps the stored
 * accessory texts onto option buttons and check boxes by substring tests. It then records both the
 * stored texts and the texts the controls produce for them. Update compares the current choices
 * with those records to decide, frame by frame, whether to keep the stored text or build a new one
 * that still carries the stored items the dialog does not offer. The spectrometer port decides,
 * through ApplySimulationRule, which accessory controls are enabled, and the two extension boxes
 * exclude each other and lock the sampler options.
 */
#include "DlgConfig.h"

#include <QButtonGroup>
#include <QFont>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "instrument/InstPorts.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"

namespace {

// Slot 0 is unused so that an array index equals the item number OpticalItem takes; the counts
// below leave it out.
const char* const kOpticalItems[] = {"", "ExFilterWheel", "EmFilterWheel", "ExFFA", "EmFFA", "EmMirror"};
// Choices 6 and 7 are the ones the extension boxes stand for; several choices share words, which
// is why SamplerWords removes repeats.
const char* const kSamplerChoices[] = {"",
                                       "CellHolder",
                                       "CellChanger4;Stirrer",
                                       "Sipper",
                                       "CellHolder;Stirrer",
                                       "WPR",
                                       "Autosampler",
                                       "CellHolder;Stirrer;Peltier"};
// OpticalItem and SamplerChoice accept 1 up to these counts.
constexpr int kOpticalItemCount = 5;
constexpr int kSamplerChoiceCount = 7;
// The option of the optical row an item belongs to: items 1 and 2 the
// filter wheel, 3 and 4 the fast filter.
constexpr int kFilterWheelRow = 1;
constexpr int kFastFilterRow = 2;
// Item 5 belongs to no row: the mirror box stands alone below the rows.
constexpr int kMirrorItem = 5;
// Extension boxes and the sampler choices they stand for.
constexpr int kAutosamplerExt = 1;
constexpr int kPeltierExt = 2;
// Extension k stands for choice k + 5: the Autosampler box gives choice 6, the Peltier box choice
// 7.
constexpr int kFirstExtensionChoice = 6;

const QString kOpticalKey = QStringLiteral("OpticalAcc");
const QString kSampleKey = QStringLiteral("SampleAcc");

// Stores the index in the localizer's index property, so several controls can share one name and
// be told apart by index.
void SetIndex(QObject* pControl, const QString& pName, int pIndex) {
  pControl->setObjectName(pName);
  pControl->setProperty(CLocalizer::kIndexProperty, pIndex);
}

// A boolean check box that starts unticked; a negative pIndex gives a control with a name only, as
// the mirror box uses.
KVEntry* NewCheckBox(QWidget* pParent, const QString& pName, int pIndex, const QString& pCaption, int pLabelWidth) {
  auto* entry = new KVEntry(pParent);
  if (pIndex >= 0)
    SetIndex(entry, pName, pIndex);
  else
    entry->setObjectName(pName);
  entry->SetDataType(KVEntry::TypeBoolean);
  entry->SetCtrlType(KVEntry::CtrlCheckBox);
  entry->SetRange(QStringLiteral("{TRUE;FALSE}"));
  entry->SetCaption(pCaption);
  entry->SetLabelWidth(pLabelWidth);
  entry->SetValue(Variant(false));
  return entry;
}

// Used for all three port entries, so each offers the same port list.
KVEntry* NewPortEntry(QWidget* pParent, const QString& pName) {
  auto* entry = new KVEntry(pParent);
  entry->setObjectName(pName);
  entry->SetDataType(KVEntry::TypeText);
  // A fixed list of the four ports, not a list that also takes a typed
  // text: a typed port would reach the instrument server as the port to
  // open.
  entry->SetCtrlType(KVEntry::CtrlChoiceList);
  entry->SetRange(InstPorts::PortList());
  entry->SetCaption(QStringLiteral("Comport"));
  entry->SetLabelWidth(900);
  return entry;
}

bool Ticked(const KVEntry* pEntry) { return pEntry->Value().ToBool(); }

// pChoice with the items of pStored that are none of pKnown appended, in
// their stored order: "{Sipper}" and "{CellHolder;TempSensor}" give
// "{Sipper;TempSensor}".
QString WithUnknownItems(const QString& pChoice, const QString& pStored, const QStringList& pKnown) {
  CStringParts chosen;
  CStringUtil::SplitList(pChoice, chosen);
  QStringList items = chosen.List();
  CStringParts stored;
  CStringUtil::SplitList(pStored, stored);
  // Empty stored items, items the dialog offers and items already chosen are skipped, so nothing
  // is appended twice.
  for (const QString& item : stored) {
    if (!item.isEmpty() && !pKnown.contains(item) && !items.contains(item)) items << item;
  }
  return CStringUtil::JoinList(items);
}

// The known list for the optical frame: the five item names without slot 0.
QStringList OpticalWords() {
  QStringList words;
  for (int i = 1; i <= kOpticalItemCount; ++i) words << QLatin1String(kOpticalItems[i]);
  return words;
}

// Every distinct word of choices 1 to 7, split at ';', so words that appear only inside combined
// choices, such as Stirrer, count as known, and CellHolder is listed once though three choices
// hold it.
QStringList SamplerWords() {
  QStringList words;
  for (int i = 1; i <= kSamplerChoiceCount; ++i)
    for (const QString& word : QString::fromLatin1(kSamplerChoices[i]).split(QLatin1Char(';')))
      if (!words.contains(word)) words << word;
  return words;
}

// True when any item has something besides blanks, so a text of blank items only counts as naming
// nothing.
bool NamesItems(const QString& pStored) {
  CStringParts items;
  CStringUtil::SplitList(pStored, items);
  for (const QString& item : items)
    if (!item.trimmed().isEmpty()) return true;
  return false;
}

// What a frame writes: its stored text when the user left the frame as it
// was shown (a stored text the dialog reads back differently stays), else
// the choice with the stored text's unknown items. A stored text without
// items ("" or "{}") is no choice to keep: the frame writes what it shows.
QString FrameText(const QString& pChoice, const QString& pShown, const QString& pStored, const QStringList& pKnown) {
  // Example: a stored "{CellHolder;TempSensor}" shows as the single cellholder, so SamplerText
  // gives "{CellHolder}"; left alone it is written back as stored, while switched to Sipper it
  // becomes "{Sipper;TempSensor}".
  if (pChoice == pShown && NamesItems(pStored)) return pStored;
  return WithUnknownItems(pChoice, pStored, pKnown);
}

}  // namespace

// Out of range, 0 included, gives a null QString rather than the unused slot.
QString DlgConfig::OpticalItem(int pIndex) {
  return pIndex >= 1 && pIndex <= kOpticalItemCount ? QLatin1String(kOpticalItems[pIndex]) : QString();
}

QString DlgConfig::SamplerChoice(int pIndex) {
  return pIndex >= 1 && pIndex <= kSamplerChoiceCount ? QLatin1String(kSamplerChoices[pIndex]) : QString();
}

DlgConfig::DlgConfig(QWidget* pParent) : QDialog(pParent) {
  setObjectName(QStringLiteral("DlgConfig"));
  setWindowTitle(QStringLiteral("Edit Configuration"));
  // A fixed dialog: no minimise, no maximise, no resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(CDesignFont::Tahoma(8));
  // LocalizeForm can reach only controls that exist, with their names and indexes, so the surface
  // is built first.
  CreateSurface();
  CLocalizer::LocalizeForm(this);
}

void DlgConfig::CreateSurface() {
  // Places a group box in twips and files it in mDlg under pIndex; the indexes 0 to 3 follow the
  // Dlg accessor, not the order on screen.
  const auto frame = [this](int pIndex, const char* pCaption, int pTop, int pHeight) {
    auto* box = new QGroupBox(QLatin1String(pCaption), this);
    SetIndex(box, QStringLiteral("Dlg"), pIndex);
    CTwips::Place(box, 120, pTop, 4800, pHeight);
    mDlg[static_cast<size_t>(pIndex)] = box;
    return box;
  };

  // Instrument.
  QGroupBox* instrument = frame(3, "Instrument", 60, 900);
  mName = new KVEntry(instrument);
  mName->setObjectName(QStringLiteral("KVEName"));
  mName->SetDataType(KVEntry::TypeText);
  mName->SetCtrlType(KVEntry::CtrlField);
  mName->SetCaption(QStringLiteral("Name"));
  mName->SetLabelWidth(900);
  CTwips::Place(mName, 120, 240, 4560, 315);
  mComLS = NewPortEntry(instrument, QStringLiteral("KVEComLS"));
  CTwips::Place(mComLS, 120, 555, 2700, 315);

  // Optical accessories: one row per option, the boxes of a row beside it.
  QGroupBox* optical = frame(1, "Optical Accessories", 1020, 1560);
  auto* opticalPanel = new QWidget(optical);
  opticalPanel->setObjectName(QStringLiteral("PnlDlgOptAcc"));
  CTwips::Place(opticalPanel, 60, 210, 4680, 1290);
  // The group makes the three options exclusive; each button's id is its row number.
  mOpticalGroup = new QButtonGroup(this);
  const char* const opticalCaptions[] = {"None", "Filter wheel", "Fast Filter"};
  // Each row sits 330 twips below the one before: None at 30, Filter wheel at 360, Fast Filter at
  // 690.
  for (int i = 0; i <= kFastFilterRow; ++i) {
    auto* option = new QRadioButton(QLatin1String(opticalCaptions[i]), opticalPanel);
    SetIndex(option, QStringLiteral("OptAccOpt"), i);
    CTwips::Place(option, 60, 30 + i * 330, 1900, 300);
    mOpticalGroup->addButton(option, i);
    mOptAccOpt[static_cast<size_t>(i)] = option;
  }
  // The Ex and Em boxes of rows 1 and 2 take their option's top, so each pair lies beside its
  // option.
  for (int row = kFilterWheelRow; row <= kFastFilterRow; ++row) {
    const int top = 30 + row * 330;
    mEx[static_cast<size_t>(row)] = NewCheckBox(opticalPanel, QStringLiteral("KVEEx"), row, QStringLiteral("Ex"), 400);
    CTwips::Place(mEx[static_cast<size_t>(row)], 2100, top, 900, 300);
    mEm[static_cast<size_t>(row)] = NewCheckBox(opticalPanel, QStringLiteral("KVEEm"), row, QStringLiteral("Em"), 400);
    CTwips::Place(mEm[static_cast<size_t>(row)], 3150, top, 900, 300);
  }
  // The mirror box has no index and takes a fourth row at 30 + 3 * 330 = 1020 twips.
  mTEM = NewCheckBox(opticalPanel, QStringLiteral("KVETEM"), -1, QStringLiteral("Total emission mirror"), 2000);
  CTwips::Place(mTEM, 60, 30 + 3 * 330, 2500, 300);

  // Sampling accessories.
  QGroupBox* sampling = frame(2, "Sampling Accessories", 2640, 1980);
  auto* samplingPanel = new QWidget(sampling);
  samplingPanel->setObjectName(QStringLiteral("PnlDlgSmpAcc"));
  CTwips::Place(samplingPanel, 60, 210, 4680, 1710);
  // Only options 1 to 5 are buttons; choices 6 and 7 are made through the extension boxes.
  mSamplerGroup = new QButtonGroup(this);
  const char* const samplerCaptions[] = {"",      "Single cellholder",    "4-position cellchanger",
                                         "Sipper", "Biokinetics accesory", "Plate Reader"};
  // Ids start at 1, so option i sits at 30 + (i - 1) * 330: option 1 at 30, option 5 at 1350.
  for (int i = 1; i <= 5; ++i) {
    auto* option = new QRadioButton(QLatin1String(samplerCaptions[i]), samplingPanel);
    SetIndex(option, QStringLiteral("OptAccSamp"), i);
    CTwips::Place(option, 60, 30 + (i - 1) * 330, 3000, 300);
    mSamplerGroup->addButton(option, i);
    mOptAccSamp[static_cast<size_t>(i)] = option;
  }

  // External accessories: each box with the port it hangs on.
  QGroupBox* external = frame(0, "External Accessories", 4680, 960);
  const char* const extCaptions[] = {"", "Autosampler", "Peltier"};
  // The tops come out at 240 and 585, the same as the Autosampler and Peltier port entries, so
  // each box lies beside its port.
  for (int k = kAutosamplerExt; k <= kPeltierExt; ++k) {
    const int top = 240 + (k - 1) * 345;
    KVEntry* box = NewCheckBox(external, QStringLiteral("KVEAccExt"), k, QLatin1String(extCaptions[k]), 1300);
    CTwips::Place(box, 120, top, 1700, 315);
    mAccExt[static_cast<size_t>(k)] = box;
    // Each box passes its own index, so ExtensionChanged knows which box was ticked.
    connect(box, &KVEntry::ItemChosen, this, [this, k] { ExtensionChanged(k); });
  }
  mComAS = NewPortEntry(external, QStringLiteral("KVEComAS"));
  CTwips::Place(mComAS, 2000, 240, 2700, 315);
  mComPL = NewPortEntry(external, QStringLiteral("KVEComPL"));
  CTwips::Place(mComPL, 2000, 585, 2700, 315);

  mOK = NewDialogButton(this, QStringLiteral("OKButton"), QStringLiteral("OK"), true);
  CTwips::Place(mOK, 2280, 5760, 1200, 375);
  mCancel = NewDialogButton(this, QStringLiteral("CancelButton"), QStringLiteral("Cancel"), false);
  CTwips::Place(mCancel, 3720, 5760, 1200, 375);
  connect(mOK, &QPushButton::clicked, this, &DlgConfig::OKClick);
  // Esc reaches reject() as well.
  connect(mCancel, &QPushButton::clicked, this, &DlgConfig::reject);

  // Choosing another spectrometer port locks or reopens the accessory choices at once.
  connect(mComLS, &KVEntry::ItemChosen, this, &DlgConfig::ApplySimulationRule);

  // 5040 by 6300 twips: the buttons, placed at 5760 with a height of 375, end at 6135, inside the
  // dialog.
  setFixedSize(CTwips::ToPixelsX(5040), CTwips::ToPixelsY(6300));
  // Defaults before Setup: no optical accessory and the single cellholder.
  mOptAccOpt[0]->setChecked(true);
  mOptAccSamp[1]->setChecked(true);
}

// Each indexed accessor gives nullptr outside its used range, where the arrays hold empty slots.
QRadioButton* DlgConfig::OptAccOpt(int pIndex) const {
  return pIndex >= 0 && pIndex <= kFastFilterRow ? mOptAccOpt[static_cast<size_t>(pIndex)] : nullptr;
}

KVEntry* DlgConfig::KVEEx(int pIndex) const {
  return pIndex >= kFilterWheelRow && pIndex <= kFastFilterRow ? mEx[static_cast<size_t>(pIndex)] : nullptr;
}

KVEntry* DlgConfig::KVEEm(int pIndex) const {
  return pIndex >= kFilterWheelRow && pIndex <= kFastFilterRow ? mEm[static_cast<size_t>(pIndex)] : nullptr;
}

QRadioButton* DlgConfig::OptAccSamp(int pIndex) const {
  return pIndex >= 1 && pIndex <= 5 ? mOptAccSamp[static_cast<size_t>(pIndex)] : nullptr;
}

KVEntry* DlgConfig::KVEAccExt(int pIndex) const {
  return pIndex >= kAutosamplerExt && pIndex <= kPeltierExt ? mAccExt[static_cast<size_t>(pIndex)] : nullptr;
}

QGroupBox* DlgConfig::Dlg(int pIndex) const {
  return pIndex >= 0 && pIndex <= 3 ? mDlg[static_cast<size_t>(pIndex)] : nullptr;
}

// Gives the index of the first checked button. Null slots, the unused indexes, are skipped, and -1
// means none is checked.
int DlgConfig::CheckedOption(const std::array<QRadioButton*, 6>& pOptions) const {
  for (size_t i = 0; i < pOptions.size(); ++i)
    if (pOptions[i] && pOptions[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void DlgConfig::Setup(const CInstInfo& pInfo) {
  const QString optical = pInfo.Prop(kOpticalKey).ToString();
  const QString sampler = pInfo.Prop(kSampleKey).ToString();
  mComLS->SetValue(Variant(pInfo.Prop(QStringLiteral("ComPortLS")).ToString()));
  mComAS->SetValue(Variant(pInfo.Prop(QStringLiteral("ComPortAS")).ToString()));
  mComPL->SetValue(Variant(pInfo.Prop(QStringLiteral("ComPortPL")).ToString()));
  mName->SetValue(Variant(pInfo.Prop(QStringLiteral("InstName")).ToString()));
  mSimulated = mComLS->ValueText().contains(QLatin1String("Sim"));

  // Every test is a substring test with letter case over the whole text.
  mOptAccOpt[0]->setChecked(true);
  // Items 1 and 2 map to the filter-wheel row and items 3 and 4 to the fast-filter row; odd items
  // tick Ex, even ones Em. Example: "{ExFFA;EmMirror}" finds item 3, checks Fast Filter and ticks
  // that row's Ex box. Boxes are only set to true here, so their unticked start must come from a
  // fresh dialog. When both rows' items occur, the later row's option stays checked, but both rows
  // keep their ticks.
  for (int item = 1; item <= 4; ++item) {
    if (!optical.contains(OpticalItem(item))) continue;
    const int row = item <= 2 ? kFilterWheelRow : kFastFilterRow;
    mOptAccOpt[static_cast<size_t>(row)]->setChecked(true);
    KVEntry* box = item % 2 == 1 ? mEx[static_cast<size_t>(row)] : mEm[static_cast<size_t>(row)];
    box->SetValue(Variant(true));
  }
  if (optical.contains(OpticalItem(kMirrorItem))) mTEM->SetValue(Variant(true));

  // The last choice text found wins: choice 7 holds choice 4, so the
  // bio-kinetics option comes with the Peltier box.
  mOptAccSamp[1]->setChecked(true);
  // Choice 1 is the default and is not tested, so a text that matches none of choices 2 to 5 shows
  // the single cellholder.
  for (int choice = 2; choice <= 5; ++choice)
    if (sampler.contains(SamplerChoice(choice))) mOptAccSamp[static_cast<size_t>(choice)]->setChecked(true);
  // Unlike the optical boxes, these are set both ways, each from its own substring test.
  mAccExt[kAutosamplerExt]->SetValue(Variant(sampler.contains(SamplerChoice(kFirstExtensionChoice))));
  mAccExt[kPeltierExt]->SetValue(Variant(sampler.contains(SamplerChoice(kFirstExtensionChoice + 1))));

  // The whole rule, not the sampler half only: with a real port the
  // optical choices are locked from the moment the dialog opens.
  ApplySimulationRule();

  // Recorded after the controls are filled, so the shown texts are exactly what OpticalText and
  // SamplerText give for the stored ones.
  mStoredOptical = optical;
  mStoredSampler = sampler;
  mShownOptical = OpticalText();
  mShownSampler = SamplerText();
}

QString DlgConfig::OpticalText() const {
  QString text;
  CStringUtil::BeginList(text);
  const int row = CheckedOption(mOptAccOpt);
  // Only the boxes of the selected row count.
  if (row == kFilterWheelRow || row == kFastFilterRow) {
    // Fast Filter with its Em box ticked gives item 4, EmFFA; each item is followed by ';' inside
    // the list.
    const int first = row == kFilterWheelRow ? 1 : 3;
    if (Ticked(mEx[static_cast<size_t>(row)])) text += OpticalItem(first) + QLatin1Char(';');
    if (Ticked(mEm[static_cast<size_t>(row)])) text += OpticalItem(first + 1) + QLatin1Char(';');
  }
  // The mirror is written whatever row is checked, None included.
  if (Ticked(mTEM)) text += OpticalItem(kMirrorItem) + QLatin1Char(';');
  CStringUtil::EndList(text);
  return text;
}

QString DlgConfig::SamplerText() const {
  // With no option checked, CheckedOption's -1 becomes 1 through the max, so the text reads as
  // choice 1.
  QString text = SamplerChoice(std::max(1, CheckedOption(mOptAccSamp)));
  // An extension replaces the option.
  for (int k = kAutosamplerExt; k <= kPeltierExt; ++k)
    if (Ticked(mAccExt[static_cast<size_t>(k)])) text = SamplerChoice(kFirstExtensionChoice + k - 1);
  // With both boxes ticked, the Peltier text wins as the later one. The braces are added here
  // because the choice texts hold none: option 3 alone gives "{Sipper}".
  return QLatin1Char('{') + text + QLatin1Char('}');
}

void DlgConfig::Update(CInstInfo& pInfo) const {
  // Each frame is weighed against what Setup read and showed, with its own list of known words.
  pInfo.SetProp(kOpticalKey, Variant(FrameText(OpticalText(), mShownOptical, mStoredOptical, OpticalWords())));
  pInfo.SetProp(kSampleKey, Variant(FrameText(SamplerText(), mShownSampler, mStoredSampler, SamplerWords())));
  // Ports and name are written as the controls show them, changed or not.
  pInfo.SetProp(QStringLiteral("ComPortLS"), Variant(mComLS->ValueText()));
  pInfo.SetProp(QStringLiteral("ComPortAS"), Variant(mComAS->ValueText()));
  pInfo.SetProp(QStringLiteral("ComPortPL"), Variant(mComPL->ValueText()));
  pInfo.SetProp(QStringLiteral("InstName"), Variant(mName->ValueText()));
}

void DlgConfig::OKClick() {
  // ok is set before accept, so it already holds when the modal run returns.
  ok = true;
  accept();
}

void DlgConfig::reject() {
  ok = false;
  QDialog::reject();
}

void DlgConfig::ApplySimulationRule() {
  // A case-sensitive substring test on the spectrometer port text, the same one Setup makes.
  mSimulated = mComLS->ValueText().contains(QLatin1String("Sim"));
  // Disabling only locks the controls; their values stay and still reach OpticalText and Update.
  for (int i = 0; i <= kFastFilterRow; ++i) mOptAccOpt[static_cast<size_t>(i)]->setEnabled(mSimulated);
  for (int row = kFilterWheelRow; row <= kFastFilterRow; ++row) {
    mEx[static_cast<size_t>(row)]->setEnabled(mSimulated);
    mEm[static_cast<size_t>(row)]->setEnabled(mSimulated);
  }
  mTEM->setEnabled(mSimulated);
  EnableSamplerChoices();
}

void DlgConfig::ExtensionChanged(int pIndex) {
  // Ticking one box clears the other; clearing a box leaves the other as it is.
  if (Ticked(mAccExt[static_cast<size_t>(pIndex)])) {
    const int other = pIndex == kAutosamplerExt ? kPeltierExt : kAutosamplerExt;
    mAccExt[static_cast<size_t>(other)]->SetValue(Variant(false));
  }
  EnableSamplerChoices();
}

void DlgConfig::EnableSamplerChoices() {
  // With an extension ticked the options are locked, since SamplerText then ignores them; a port
  // other than the simulated one locks them in any case.
  const bool open = mSimulated && !Ticked(mAccExt[kAutosamplerExt]) && !Ticked(mAccExt[kPeltierExt]);
  for (int i = 1; i <= 5; ++i) mOptAccSamp[static_cast<size_t>(i)]->setEnabled(open);
}
