/*
 * Builds the eight pages of the spectrometer setup dialog and overrides CPanelDlg's PreparePage,
 * LoadValues, ValidatePage and ApplyValues, each of which acts on the page now shown. The
 * constructor places every entry on its frame by row. LoadRanges then copies the ranges of the
 * setup's definitions onto the entries. LoadValues fills the entries from the Status parameter set
 * through ItemIndex, and ApplyValues writes them back through ApplyValue, which sends each value
 * to the instrument first under direct access. The mode and mirror lists decide which entries show
 * and how tall pages 1 and 3 are.
 */
#include "DlgLS.h"

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "panel/PanelInst.h"
#include "panel/UCZOLK.h"
#include "platform/Desktop.h"
#include <QGroupBox>

namespace {

// Stored tokens of the lists whose shown items may differ; LoadEntry and ApplyValue match a token
// and a shown item by 1-based position, so a stored "Off" is position 2 and shows the entry's
// second item.
const QString kOnOffTokens = QStringLiteral("{On;Off}");
const QString kModeTokens = QStringLiteral("{Fluor;Phos;Biolum}");
const QString kMirrorTokens = QStringLiteral("{Out;In}");

// Page frames, twips. Page 1's height follows the luminescence mode and
// page 3's the mirror.
constexpr int kLampPageWidth = 3255;
// Page 1 height in fluorescence mode, with the four timing rows hidden; LumModeChanged picks one
// of the three heights.
constexpr int kFluorHeight = 1400;         // lamp, mode and excitation correction
// Row 6, the flash count, ends at 180 + 6*375 + 315 = 2745 twips, which this height leaves room
// for.
constexpr int kPhosHeight = 2835;          // down to the flash count
// The dark-current button in row 7 spans 2805 to 3150 twips (345 tall), so it fits under this
// height.
constexpr int kPhosDarkHeight = 3235;      // and the dark-current button
constexpr int kEmPageWidth = 3555;
// Page 3 height until LoadRanges knows whether the mirror is fitted.
constexpr int kEmDesignHeight = 1785;
// Row 3, the mirror, ends at 1305 + 315 = 1620 twips.
constexpr int kEmMirrorHeight = 1860;
// Row 2 ends at 930 + 315 = 1245 twips.
constexpr int kEmNoMirrorHeight = 1365;    // cuts the page below the cut-off filter

// Entries stand one under the other in rows of the same height.
constexpr int kLeft = 90;
constexpr int kFirstTop = 180;
constexpr int kRowStep = 375;
constexpr int kRowHeight = 315;
// Top of the single entry on pages 4 to 8.
constexpr int kOneEntryTop = 165;
// Rows count from 0: row 3 starts at 180 + 3*375 = 1305 twips, which leaves a 60-twip gap under
// each 315-twip row.
int RowTop(int pRow) { return kFirstTop + pRow * kRowStep; }

// Short aliases keep each entry table below on one line.
constexpr int kText = KVEntry::TypeText;
constexpr int kNumber = KVEntry::TypeNumber;
constexpr int kWhole = KVEntry::TypeWhole;
constexpr int kList = KVEntry::CtrlChoiceList;
constexpr int kField = KVEntry::CtrlField;

// One entry of a page: what it holds (the design's types, range, unit and
// format); the page places it.
struct SLSEntry {
  const char* Name;
  const char* Caption;
  int DataType;
  int CtrlType;
  // Either a "{a;b}" item list or a "[min;max]" interval; empty where LoadRanges supplies the
  // range from the setup.
  const char* Range;
  const char* Unit;
  const char* Format;
};

// Gives the entry the page width less the left margin on both sides, so a 3255-twip page yields a
// 3075-twip entry.
KVEntry* NewLSEntry(QWidget* pFrame, const SLSEntry& pEntry, int pTop, int pWidth, int pLabelWidth) {
  KVEntry::Design design;
  design.Name = pEntry.Name;
  design.Caption = QLatin1String(pEntry.Caption);
  design.DataType = pEntry.DataType;
  design.CtrlType = pEntry.CtrlType;
  design.Range = QLatin1String(pEntry.Range);
  design.Unit = QLatin1String(pEntry.Unit);
  design.Format = QLatin1String(pEntry.Format);
  design.Left = kLeft;
  design.Top = pTop;
  design.Width = pWidth - 2 * kLeft;
  design.Height = kRowHeight;
  design.LabelWidth = pLabelWidth;
  return KVEntry::Create(pFrame, design);
}

// The position of an entry's value in its own, possibly translated, list;
// 0 when it shows none of its items.
int ShownPosition(const KVEntry& pEntry) { return CStringUtil::IndexOfItem(pEntry.Value().ToString(), pEntry.Range()); }

}  // namespace

// Frames 1 and 3 start at their design sizes; LumModeChanged and LoadRanges resize them later.
DlgLS::DlgLS(QWidget* pParent) : CPanelDlg(EPanelDlg::LS, pParent) {
  SetFrameSize(1, kLampPageWidth, kFluorHeight);
  SetFrameSize(2, kEmPageWidth, 945);
  SetFrameSize(3, kEmPageWidth, kEmDesignHeight);
  SetFrameSize(4, 2955, 645);
  SetFrameSize(5, 3570, 560);
  SetFrameSize(6, 3570, 560);
  SetFrameSize(7, 3555, 560);
  SetFrameSize(8, 3555, 560);

  // Page 1 rows share an 1800-twip label column.
  const auto lampRow = [this](const SLSEntry& pEntry, int pRow) {
    return NewLSEntry(Dlg(1), pEntry, RowTop(pRow), kLampPageWidth, 1800);
  };
  mLamp = lampRow({"KVELamp", "Lamp", kText, kList, "{On;Off}", "", ""}, 0);
  mLumMode = lampRow({"KVELumMode", "Luminescence Mode", kText, kList, "{Fluor;Phos;Biolum}", "", ""}, 1);
  mExCorr = lampRow({"KVEExCorr", "Excitation Correction", kText, kList, "{On;Off}", "", ""}, 2);
  mDelay = lampRow({"KVEDelay", "Delay", kNumber, kField, "[0.00;9000]", "ms", "0.00"}, 3);
  mGate = lampRow({"KVEGate", "Gate", kNumber, kField, "[0.01;500]", "ms", "0.00"}, 4);
  mCycle = lampRow({"KVECycle", "Cycle", kWhole, kField, "[16;9980]", "ms", ""}, 5);
  mFlash = lampRow({"KVEFlash", "Flash count", kWhole, kField, "[1;10]", "", ""}, 6);
  mDarkCurrent = new KVButton(Dlg(1));
  mDarkCurrent->setObjectName(QStringLiteral("KVBDarkCurrent"));
  mDarkCurrent->SetCaption(QStringLiteral("Measure and Set Dark Current"));
  // Placed in row 7, below the flash count, and 30 twips taller than an entry; LumModeChanged
  // shows it only under direct instrument access.
  CTwips::Place(mDarkCurrent, kLeft, RowTop(7), kLampPageWidth - 2 * kLeft, kRowHeight + 30);

  const auto monoRow = [this](int32_t pFrame, const SLSEntry& pEntry, int pRow) {
    return NewLSEntry(Dlg(pFrame), pEntry, RowTop(pRow), kEmPageWidth, 1900);
  };
  mExWl = monoRow(2, {"KVEExWl", "Excitation Wavelength", kNumber, kField, "[200;800]", "nm", ""}, 0);
  // The single width 10 stands until a setup definition with ID ExSlit gives its own range in
  // LoadRanges.
  mExSlit = monoRow(2, {"KVEExSlit", "Excitation Slit", kNumber, kField, "{10}", "nm", ""}, 1);
  mEmWl = monoRow(3, {"KVEEmWl", "Emission Wavelength", kNumber, kField, "[200;900]", "nm", ""}, 0);
  mEmSlit = monoRow(3, {"KVEEmSlit", "Emission Slit", kNumber, kField, "{10}", "nm", ""}, 1);
  // Without a range of its own, the list holds what the EmCutFilter definition supplies.
  mEmCutFilter = monoRow(3, {"KVEEmCutFilter", "Emission Cut Off Filter", kText, kList, "", "", ""}, 2);
  mEmMirror = monoRow(3, {"KVEEmMirror", "Emission Mirror", kText, kList, "{Out;In}", "", ""}, 3);

  // Page 4 is narrower and uses a 1200-twip label column.
  mVoltage = NewLSEntry(Dlg(4), {"KVEVoltage", "Gain", kNumber, kField, "", "V", ""}, kOneEntryTop, 2955, 1200);
  const auto filterPage = [this](int32_t pFrame, int pWidth, const SLSEntry& pEntry) {
    return NewLSEntry(Dlg(pFrame), pEntry, kOneEntryTop, pWidth, 1900);
  };
  mAccExFilter = filterPage(5, 3570, {"KVEAccExFilter", "Excitation Filter", kText, kList, "", "", ""});
  mAccEmFilter = filterPage(6, 3570, {"KVEAccEmFilter", "Emission Filter", kText, kList, "", "", ""});
  mAccExFFA = filterPage(7, 3555, {"KVEAccExFFA", "Excitation Fast Filter", kText, kList, "", "", ""});
  mAccEmFFA = filterPage(8, 3555, {"KVEAccEmFFA", "Emission Fast Filter", kText, kList, "", "", ""});

  // Choosing a mode or mirror position reshapes the page at once; LoadValues calls the same
  // handlers after loading.
  connect(mLumMode, &KVEntry::ItemChosen, this, [this] { LumModeChanged(); });
  connect(mEmMirror, &KVEntry::ItemChosen, this, [this] { MirrorChanged(); });
  connect(mDarkCurrent, &KVButton::Clicked, this, [this] { DarkCurrentClick(); });
}

// Throws ObjectVariableNotSet when the dialog has no panel to map the key to a setup index.
int32_t DlgLS::ItemIndex(ESetupKey pKey) const {
  const UCZOLK* panel = Panel();
  if (!panel) throw KvError(PlatformError::ObjectVariableNotSet);
  return panel->SetupKeyIndex(pKey);
}

// Runs at each page preparation, so the entries follow the definitions of the current setup.
void DlgLS::PreparePage() { LoadRanges(); }

// Walks the setup's definitions from 1 to Count. Each definition gives its range to every target
// whose ID matches case-insensitively. ExFilter and EmFilter also feed the fast filter entries of
// pages 7 and 8. Entries named by no definition keep their design ranges.
void DlgLS::LoadRanges() {
  struct SRangeTarget {
    const char* ID;
    KVEntry* First;
    KVEntry* Second;
  };
  const SRangeTarget targets[] = {
      {"ExSlit", mExSlit, nullptr},         {"EmSlit", mEmSlit, nullptr},
      {"ExWl", mExWl, nullptr},             {"EmWl", mEmWl, nullptr},
      {"Voltage", mVoltage, nullptr},       {"EmCutFilter", mEmCutFilter, nullptr},
      {"ExFilter", mAccExFilter, mAccExFFA}, {"EmFilter", mAccEmFilter, mAccEmFFA},
  };
  const CParamSet& setup = Status();
  for (int32_t i = 1; i <= setup.Count(); ++i) {
    const CParamDefRef def = setup.Def(i);
    const QString id = def->ID();
    const QString range = def->Range();
    for (const SRangeTarget& target : targets) {
      if (id.compare(QLatin1String(target.ID), Qt::CaseInsensitive) != 0) continue;
      target.First->SetRange(range);
      if (target.Second) target.Second->SetRange(range);
    }
    // Besides hiding the entry, a missing mirror shortens page 3 from 1860 to 1365 twips.
    if (id.compare(QLatin1String("EmMirror"), Qt::CaseInsensitive) == 0) {
      // An instrument without the mirror describes it as "{Out}".
      const bool fitted = range.contains(QLatin1String("In"), Qt::CaseSensitive);
      mEmMirror->setVisible(fitted);
      SetFrameSize(3, kEmPageWidth, fitted ? kEmMirrorHeight : kEmNoMirrorHeight);
    }
  }
}

// Without tokens, the stored value is shown as it is. With tokens, the token's position picks the
// shown item: a stored "Phos" is position 2 in kModeTokens, so the entry shows the second item of
// its own range. A token not in the list gives position 0.
void DlgLS::LoadEntry(KVEntry* pEntry, ESetupKey pKey, const QString& pTokens) {
  const Variant value = Status().Value(ItemIndex(pKey));
  if (pTokens.isEmpty()) {
    pEntry->SetValue(value);
    return;
  }
  const int32_t position = CStringUtil::IndexOfItem(value.ToString(), pTokens);
  pEntry->SetValue(Variant(CStringUtil::ItemAt(position, pEntry->Range())));
}

void DlgLS::LoadValues() {
  switch (Page()) {
    case 1:
      // LumModeChanged at the end of this case reads the shown mode, so the mode must be loaded
      // before it runs.
      LoadEntry(mLumMode, ESetupKey::LumMode, kModeTokens);
      LoadEntry(mLamp, ESetupKey::Lamp, kOnOffTokens);
      LoadEntry(mDelay, ESetupKey::PhosDelay);
      LoadEntry(mCycle, ESetupKey::PhosCycle);
      LoadEntry(mGate, ESetupKey::PhosGate);
      LoadEntry(mFlash, ESetupKey::PhosFlash);
      LoadEntry(mExCorr, ESetupKey::ExCorr, kOnOffTokens);
      LumModeChanged();
      break;
    case 2:
      LoadEntry(mExWl, ESetupKey::ExWl);
      LoadEntry(mExSlit, ESetupKey::ExSlit);
      break;
    case 3:
      // Loaded before the mirror so that MirrorChanged can overwrite it with 800 when the mirror
      // is in.
      LoadEntry(mEmWl, ESetupKey::EmWl);
      LoadEntry(mEmSlit, ESetupKey::EmSlit);
      LoadEntry(mEmCutFilter, ESetupKey::EmCutFilter);
      LoadEntry(mEmMirror, ESetupKey::EmMirror, kMirrorTokens);
      MirrorChanged();
      break;
    case 4: LoadEntry(mVoltage, ESetupKey::Voltage); break;
    case 5: LoadEntry(mAccExFilter, ESetupKey::ExFilter); break;
    case 6: LoadEntry(mAccEmFilter, ESetupKey::EmFilter); break;
    case 7: LoadEntry(mAccExFFA, ESetupKey::ExFilter); break;
    case 8: LoadEntry(mAccEmFFA, ESetupKey::EmFilter); break;
    default: break;
  }
}

// Position 1 of the mode list hides the four timing entries and gives page 1 a height of 1400
// twips. Otherwise the height is 2835 twips, or 3235 when direct access shows the dark-current
// button. The page is rearranged only while it is the one shown.
void DlgLS::LumModeChanged() {
  const bool fluorescence = ShownPosition(*mLumMode) == 1;
  for (KVEntry* entry : {mDelay, mGate, mFlash, mCycle}) entry->setVisible(!fluorescence);
  const bool direct = Panel() && Panel()->InstAccessEnabled();
  mDarkCurrent->setVisible(direct);
  SetFrameSize(1, kLampPageWidth, fluorescence ? kFluorHeight : direct ? kPhosDarkHeight : kPhosHeight);
  if (Page() == 1) ArrangePage();
}

// Taking the mirror out enables the wavelength again but keeps the 800 until the user changes it.
void DlgLS::MirrorChanged() {
  // The mirror sends all light to the detector: the emission
  // monochromator stands aside at 800 nm.
  if (ShownPosition(*mEmMirror) == 2) {
    mEmWl->SetValue(Variant(800));
    mEmWl->setEnabled(false);
  } else {
    mEmWl->setEnabled(true);
  }
}

// Only the entries of the shown page are checked; an unknown page has none and counts as valid.
bool DlgLS::ValidatePage() {
  QList<KVEntry*> entries;
  switch (Page()) {
    case 1:
      entries = {mLumMode, mLamp};
      // The phosphorescence timing counts only where it is used.
      if (ShownPosition(*mLumMode) != 1) entries << mFlash << mGate << mCycle << mDelay;
      break;
    case 2: entries = {mExSlit, mExWl}; break;
    case 3: entries = {mEmCutFilter, mEmSlit, mEmWl}; break;
    case 4: entries = {mVoltage}; break;
    case 5: entries = {mAccExFilter}; break;
    case 6: entries = {mAccEmFilter}; break;
    case 7: entries = {mAccExFFA}; break;
    case 8: entries = {mAccEmFFA}; break;
    default: break;
  }
  // Every entry is checked, so each shows its own mark.
  bool valid = true;
  // IsValid is called before the &&, so a failing entry does not skip the later ones.
  for (KVEntry* entry : entries) valid = entry->IsValid() && valid;
  return valid;
}

// With tokens, the shown position turns back into the stored token, so the second shown lamp item
// stores "Off". Any KvError from the send or the store is caught and returned as its number.
int32_t DlgLS::ApplyValue(int32_t pItem, KVEntry* pEntry, const QString& pTokens) {
  try {
    const Variant value = pTokens.isEmpty() ? pEntry->Value()
                                            : Variant(CStringUtil::ItemAt(ShownPosition(*pEntry), pTokens));
    // Under direct access the setup holds only what the instrument took.
    if (DirectAccess()) CErrorService::Check(CPanelInst(Panel()).SendPropertyED(Status().Def(pItem), value));
    // Reached only when the send succeeded, because Check throws on a failure.
    Status().SetValue(pItem, value);
  } catch (const KvError& error) {
    return error.Number();
  }
  return 0;
}

// Each apply raises the returned error again through Check, so the first refused value stops the
// rest of the page.
void DlgLS::ApplyValues() {
  const auto apply = [this](ESetupKey pKey, KVEntry* pEntry, const QString& pTokens = QString()) {
    CErrorService::Check(ApplyValue(ItemIndex(pKey), pEntry, pTokens));
  };
  switch (Page()) {
    case 1: {
      apply(ESetupKey::LumMode, mLumMode, kModeTokens);
      apply(ESetupKey::Lamp, mLamp, kOnOffTokens);
      // The timing is kept in every mode, also while its entries are hidden.
      apply(ESetupKey::PhosDelay, mDelay);
      apply(ESetupKey::PhosCycle, mCycle);
      apply(ESetupKey::PhosGate, mGate);
      apply(ESetupKey::PhosFlash, mFlash);
      // Sent after the four timing values and before the excitation correction, and only under
      // direct access.
      if (DirectAccess()) CErrorService::Check(CPanelInst(Panel()).ExecCommandSynch(QStringLiteral("Enable Phos")));
      apply(ESetupKey::ExCorr, mExCorr, kOnOffTokens);
      break;
    }
    case 2:
      apply(ESetupKey::ExSlit, mExSlit);
      apply(ESetupKey::ExWl, mExWl);
      break;
    case 3: {
      // The mirror moves out before the emission monochromator is set and
      // in only after it.
      const int32_t mirror = ShownPosition(*mEmMirror);
      apply(ESetupKey::EmSlit, mEmSlit);
      if (mirror == 1) apply(ESetupKey::EmMirror, mEmMirror, kMirrorTokens);
      apply(ESetupKey::EmWl, mEmWl);
      apply(ESetupKey::EmSlit, mEmSlit);
      apply(ESetupKey::EmCutFilter, mEmCutFilter);
      if (mirror == 2) apply(ESetupKey::EmMirror, mEmMirror, kMirrorTokens);
      break;
    }
    case 4: apply(ESetupKey::Voltage, mVoltage); break;
    case 5: apply(ESetupKey::ExFilter, mAccExFilter); break;
    case 6: apply(ESetupKey::EmFilter, mAccEmFilter); break;
    case 7: apply(ESetupKey::ExFilter, mAccExFFA); break;
    case 8: apply(ESetupKey::EmFilter, mAccEmFFA); break;
    default: break;
  }
}

// Does nothing without direct access or while busy. The three commands run in order, and Check
// stops at the first failure. The error is shown here rather than raised to the caller.
void DlgLS::DarkCurrentClick() {
  if (!DirectAccess() || IsBusy()) return;
  // Clears the error context so the message names no file.
  CErrorService::SetContext(QString());
  SetBusy(false);
  try {
    CPanelInst inst(Panel());
    // The dark current is measured with the lamp off; switching it on
    // again is left to the user (OK on this page sends the lamp's value).
    for (const char* command : {"Set Lamp=Off", "Set SubDC=On", "Run SubDC"})
      CErrorService::Check(inst.ExecCommandSynch(QLatin1String(command)));
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
  SetBusy(true);
}
