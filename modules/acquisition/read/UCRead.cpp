// The read module: its page entries, its method and the handlers of its own
// entries. The result table is in ReadResults.cpp, the readings in
// ReadMeasure.cpp.
#include "UCRead.h"

#include <mutex>
#include <QFrame>

#include "instrument/CZOLKProxy.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/COnlineResult.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CResultDef.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVSpread.h"
#include "modules/acquisition/FLUtils.h"
#include "panel/PanelLook.h"
#include "platform/Desktop.h"

const QString UCRead::kProgID = QStringLiteral("ZOLKRead.UCRead");
// The design wording of the read modes. A mode index is a position in this list. It is translated
// where the user sees it and compared untranslated against the word a method stores.
const QString UCRead::kReadModes = QStringLiteral("{Intensity;Polarization;Anisotropy}");

namespace {

// The design width and height are in twips, the same unit as the Place coordinates used for the
// page.
SAcqModuleTraits ReadTraits() {
  SAcqModuleTraits traits;
  traits.ClassName = QStringLiteral("UCRead");
  traits.NewMethodSuffix = QStringLiteral(" Read");
  traits.ResultGraph = false;
  // Every entry value makes a method: the copy shows what the page holds.
  traits.CopyMethodValidates = false;
  traits.PanelFollowsWidth = true;
  traits.DesignWidth = 10935;
  traits.DesignHeight = 8115;
  return traits;
}

// KVEBG and KVEBGIvv share one position. ApplyReadMode shows only one of them at a time, depending
// on the mode.
const SEntryDesign kReadEntries[] = {
    {"KVEReadMode", 150, 120, 2500, "Read Mode", "", "{Intensity;Polarization;Anisotropy}", KVEntry::TypeText,
     KVEntry::CtrlChoiceList},
    {"KVEIntTime", 2910, 120, 2025, "Int. Time", "s"},
    {"KVEExWL", 150, 540, 2205, "Ex. WL", "nm"},
    {"KVEEmWL", 2910, 540, 2025, "Em. WL", "nm"},
    {"KVEExSlit", 150, 930, 2205, "Ex. Slit", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "0.0"},
    {"KVEEmSlit", 2910, 930, 2025, "Em. Slit", "nm", "", KVEntry::TypeNumber, KVEntry::CtrlField, "0.0"},
    {"KVEGain", 5130, 540, 2100, "Gain", "", "{Medium;Low;High;Custom}", KVEntry::TypeText, KVEntry::CtrlChoiceList, "",
     1100},
    {"KVEAutoLamp", 5130, 930, 2100, "Auto Lamp", "", "{On;Off}", KVEntry::TypeText, KVEntry::CtrlChoiceList, "", 1100},
    {"KVEBG", 5130, 150, 1815, "BG", "", "", KVEntry::TypeNumber, KVEntry::CtrlField, "", 1100},
    {"KVEBGIvv", 5130, 150, 1815, "BG Ivv", "", "", KVEntry::TypeNumber, KVEntry::CtrlField, "", 1100},
    {"KVEBGIvh", 7560, 150, 1635, "BG Ivh", "", "", KVEntry::TypeNumber, KVEntry::CtrlField, "", 900},
    // A ratio of two readings has more digits than the field has room;
    // four decimals show it whole, and the entry keeps it as read.
    {"KVEGFactor", 7560, 570, 1635, "GFactor", "", "", KVEntry::TypeNumber, KVEntry::CtrlField, "0.####", 900},
};

// The entries that show a setup key of the instrument panel, in the order
// their ranges are taken from the setup description.
const std::pair<const char*, const char*> kReadMirrors[] = {
    {"IntTime", "KVEIntTime"}, {"ExSlit", "KVEExSlit"}, {"EmSlit", "KVEEmSlit"}, {"ExWl", "KVEExWL"}, {"EmWl", "KVEEmWL"}};

// The background entries: entry and the ID that is their method key.
const std::pair<const char*, const char*> kReadBackgrounds[] = {
    {"KVEBG", "BG"}, {"KVEBGIvv", "BGIvv"}, {"KVEBGIvh", "BGIvh"}, {"KVEGFactor", "GFactor"}};

// The background entries a read mode uses.
QStringList BackgroundEntries(int32_t pMode) {
  // Intensity mode uses a single background. Both polarized modes use the two polarized
  // backgrounds and the G factor.
  if (pMode == UCRead::ModeIntensity) return {QStringLiteral("KVEBG")};
  return {QStringLiteral("KVEBGIvv"), QStringLiteral("KVEBGIvh"), QStringLiteral("KVEGFactor")};
}

}  // namespace

// Calling both error getters here registers their messages before any run or button needs the
// numbers. InvalidGFactorError also registers the instrument proxy's messages.
UCRead::UCRead(QWidget* pParent) : CAcqModuleBase(ReadTraits(), pParent) {
  InvalidGFactorError();
  NoPolarizersError();
}

int32_t UCRead::InvalidGFactorError() {
  // RegisterError fills handle inside call_once, so registration happens once per process across
  // all instances and threads. Every call after that only turns the handle into its error number.
  static int32_t handle = 0;
  static std::once_flag once;
  std::call_once(once, [] {
    CZOLKProxy::RegisterMessages();
    CErrorService::RegisterError(QStringLiteral("AcqModule"), QStringLiteral("InvGF"),
                                 QStringLiteral("GFactor could not be calculated: Ihh=0 or Ihv=0"), 0, handle);
  });
  return CErrorService::ErrNumber(handle);
}

int32_t UCRead::NoPolarizersError() {
  static int32_t handle = 0;
  static std::once_flag once;
  std::call_once(once, [] {
    CErrorService::RegisterError(QStringLiteral("AcqModule"), QStringLiteral("NoPolarizers"),
                                 QStringLiteral("The filter wheels have no polarizers"), 0, handle);
  });
  return CErrorService::ErrNumber(handle);
}

// ---------------------------------------------------------------------------
// The page's own entries
// ---------------------------------------------------------------------------

void UCRead::CreateEntries() {
  // All entries are created first. The IDs, mirrors and gain and lamp roles below look the entries
  // up by name, so they must come after.
  for (const SEntryDesign& design : kReadEntries) AddEntry(design);
  // Each background entry's ID is its method key, and ControlsToMethod writes the value under
  // entry->ID().
  for (const auto& [entry, id] : kReadBackgrounds) Entry(QLatin1String(entry))->SetID(QLatin1String(id));
  for (const auto& [key, entry] : kReadMirrors) SetMirrorEntry(QLatin1String(key), Entry(QLatin1String(entry)));
  SetGainEntry(Entry(QStringLiteral("KVEGain")));
  SetAutoLampEntry(Entry(QStringLiteral("KVEAutoLamp")));
  // The page starts in intensity mode. ApplyReadMode later swaps which background entries are
  // visible.
  for (const char* name : {"KVEBGIvv", "KVEBGIvh", "KVEGFactor"}) Entry(QLatin1String(name))->hide();

  const auto readButton = [this](const char* pName, int pTop) {
    auto* button = new KVButton(PnlSetup());
    button->setObjectName(QLatin1String(pName));
    button->SetCaption(QStringLiteral("Read"));
    button->setFont(PanelLook::Font(9, true));
    Place(button, 9270, pTop, 795, 345);
    return button;
  };
  mBGRead = readButton("KVBG", 150);
  // Both Read buttons share one column at left 9270. The G factor button is visible only in
  // polarized modes.
  mGFactorRead = readButton("KVBGFactor", 570);
  mGFactorRead->hide();

  connect(Entry(QStringLiteral("KVEReadMode")), &KVEntry::ItemChosen, this, [this] {
    Quietly("read mode", [this] {
      KVEntry* mode = Entry(QStringLiteral("KVEReadMode"));
      // The entry's range may be the translated or shortened list set by SetEntryRanges, so the
      // mode is taken from the chosen item's position, not its word.
      mReadMode = CStringUtil::IndexOfItem(mode->Value().ToString(), mode->Range());
      ApplyReadMode();
    });
  });
  connect(mBGRead, &KVButton::Clicked, this, &UCRead::ReadBackground);
  connect(mGFactorRead, &KVButton::Clicked, this, &UCRead::ReadGFactor);
}

void UCRead::ApplyReadMode() {
  const bool polarized = mReadMode != ModeIntensity;
  for (const char* name : {"KVEGFactor", "KVEBGIvv", "KVEBGIvh"}) Entry(QLatin1String(name))->setVisible(polarized);
  mGFactorRead->setVisible(polarized);
  Entry(QStringLiteral("KVEBG"))->setVisible(!polarized);
  // The background button follows the last background entry.
  const QRect last = TwipsRect(Entry(polarized ? QStringLiteral("KVEBGIvh") : QStringLiteral("KVEBG")));
  const QRect button = TwipsRect(mBGRead);
  Place(mBGRead, last.left() + last.width() + 90, button.top(), button.width(), button.height());
  // This rebuilds the table's value columns for the mode and also empties its rows.
  LayoutResultTable();
}

// Returns the first position of the filter wheel pFilterID whose name begins with pPrefix,
// ignoring letter case. It returns an empty string when the description lacks that wheel (index 0
// or below) or no position matches.
QString UCRead::FindPositionName(const CSetupDesc& pDesc, const QString& pPrefix, const QString& pFilterID) {
  const int32_t index = pDesc.IndexOf(pFilterID);
  if (index <= 0) return QString();
  CStringParts positions;
  CStringUtil::SplitList(pDesc.Item(index)->Range(), positions);
  for (int32_t i = 1; i <= positions.Count(); ++i) {
    const QString name = positions.Item(i);
    if (name.left(pPrefix.size()).compare(pPrefix, Qt::CaseInsensitive) == 0) return name;
  }
  return QString();
}

void UCRead::SetEntryRanges(const CSetupDesc& pDesc) {
  // The base frame sets the common ranges first. The polarizer positions below decide the read
  // mode's range.
  CAcqModuleBase::SetEntryRanges(pDesc);
  // When this is set, ReadInt waits kFilterSettleSeconds after moving the filters for a polarized
  // reading.
  mFastFilters = InstInfo() && InstInfo()->Prop(QStringLiteral("OpticalAcc")).ToString().contains(
                                   QLatin1String("FFA"), Qt::CaseInsensitive);
  mExHor = FindPositionName(pDesc, QStringLiteral("Hor"), QStringLiteral("ExFilter"));
  mEmHor = FindPositionName(pDesc, QStringLiteral("Hor"), QStringLiteral("EmFilter"));
  mExVer = FindPositionName(pDesc, QStringLiteral("Ver"), QStringLiteral("ExFilter"));
  mEmVer = FindPositionName(pDesc, QStringLiteral("Ver"), QStringLiteral("EmFilter"));
  const bool polarizers = PolarizersFitted();
  // Unless all four polarizer positions were found, the mode list offers Intensity alone.
  Entry(QStringLiteral("KVEReadMode"))->SetRange(CLocalizer::GetText(polarizers ? kReadModes : QStringLiteral("{Intensity}")));
  // The entry keeps its value and the module its mode while the instrument
  // can read it.
  if (!polarizers && mReadMode != ModeIntensity) {
    // This resets the member and the entry to intensity and reports the mode that was in use.
    FallBackToIntensity(mReadMode);
    ApplyReadMode();
  }
}

bool UCRead::PolarizersFitted() const {
  // All four positions are needed. Polarized readings use excitation vertical with both emission
  // positions, and the G factor uses excitation horizontal with both.
  return !mExHor.isEmpty() && !mEmHor.isEmpty() && !mExVer.isEmpty() && !mEmVer.isEmpty();
}

void UCRead::FallBackToIntensity(int32_t pWanted) {
  mReadMode = ModeIntensity;
  KVEntry* mode = Entry(QStringLiteral("KVEReadMode"));
  // The intensity item is taken from the entry's current range, so it matches the wording the
  // entry shows.
  mode->SetValue(Variant(CStringUtil::ItemAt(ModeIntensity, mode->Range())));
  // The mode the method wanted, in the user's words.
  CErrorService::SetContext(CStringUtil::ItemAt(pWanted, CLocalizer::GetText(kReadModes)));
  CAppServices::ShowError(CErrorService::ErrorText(NoPolarizersError()));
  // The context is cleared so that later error texts do not carry this mode's name.
  CErrorService::SetContext(QString());
}

void UCRead::ReadBackground() {
  // The background is read outside a run. Intensity mode fills KVEBG. Polarized modes fill Ivv
  // (vertical/vertical) and Ivh (vertical excitation, horizontal emission).
  ReadOutsideRun([this] {
    // Raw intensities: a background is not corrected by itself.
    if (mReadMode == ModeIntensity) {
      Entry(QStringLiteral("KVEBG"))->SetValue(Variant(ReadInt(false, QString(), QString()).Intensity));
      return;
    }
    const double ivv = ReadInt(true, mExVer, mEmVer).Intensity;
    const double ivh = ReadInt(true, mExVer, mEmHor).Intensity;
    Entry(QStringLiteral("KVEBGIvv"))->SetValue(Variant(ivv));
    Entry(QStringLiteral("KVEBGIvh"))->SetValue(Variant(ivh));
  });
}

void UCRead::ReadGFactor() {
  ReadOutsideRun([this] {
    // The G factor is Ihv / Ihh, both read with excitation horizontal. For example, Ihh 2000 and
    // Ihv 1800 give 0.9.
    const double ihh = ReadInt(true, mExHor, mEmHor).Intensity;
    const double ihv = ReadInt(true, mExHor, mEmVer).Intensity;
    // A zero reading on either side is refused. The check raises InvalidGFactorError before the
    // entry is set, so the entry keeps its old value.
    if (ihh == 0 || ihv == 0) {
      // The reads worked; no command is to blame.
      CErrorService::SetContext(QString());
      CErrorService::Check(InvalidGFactorError());
    }
    Entry(QStringLiteral("KVEGFactor"))->SetValue(Variant(ihv / ihh));
  });
}

// ---------------------------------------------------------------------------
// The method
// ---------------------------------------------------------------------------

void UCRead::BindMethodEntries() {
  CMethodEntries& entries = MethodEntries();
  // Only these three entries are bound, with captions translated at bind time. ControlsToMethod
  // writes the backgrounds for the present mode, and FLUtils writes the instrument setup.
  const char* const bindings[][3] = {
      {"KVEReadMode", "ReadMode", "Read Mode"}, {"KVEIntTime", "IntTime", "Int.Time"}, {"KVEAutoLamp", "AutoLamp", "AutoLampOff"}};
  for (const auto& binding : bindings)
    entries.BindEntry(Entry(QLatin1String(binding[0])), QLatin1String(binding[1]), CLocalizer::GetText(QLatin1String(binding[2])));
}

void UCRead::SetMethodDefaults() {
  const auto set = [this](const char* pName, const Variant& pValue) { Entry(QLatin1String(pName))->SetValue(pValue); };
  const auto first = [this](const char* pName) {
    KVEntry* entry = Entry(QLatin1String(pName));
    entry->SetValue(Variant(CStringUtil::ItemAt(1, entry->Range())));
  };
  set("KVEIntTime", Variant(int32_t(1)));
  set("KVEGFactor", Variant(int32_t(1)));
  for (const char* name : {"KVEBG", "KVEBGIvv", "KVEBGIvh"}) set(name, Variant(int32_t(0)));
  set("KVEExSlit", Variant(int32_t(10)));
  set("KVEEmSlit", Variant(int32_t(10)));
  // first() sets the first item of the entry's current range.
  first("KVEGain");
  first("KVEAutoLamp");
  // The member and the entry are set to intensity together. ApplyReadMode then shows intensity's
  // entries and lays out its table.
  mReadMode = ModeIntensity;
  first("KVEReadMode");
  ApplyReadMode();
}

int32_t UCRead::ValidateControls() {
  try {
    QStringList names{QStringLiteral("KVEExWL"), QStringLiteral("KVEEmWL"), QStringLiteral("KVEExSlit"),
                      QStringLiteral("KVEEmSlit")};
    // Only the present mode's background entries are checked. The hidden ones of the other mode
    // are not. A failure raised by CheckEntries comes back as its number.
    names << BackgroundEntries(mReadMode);
    std::vector<KVEntry*> entries;
    for (const QString& name : names) entries.push_back(Entry(name));
    CheckEntries(entries);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCRead::ControlsToMethod(CMethAcquis& pMethod) {
  try {
    // A failure while writing the bound entries ends the call before the backgrounds, setup or
    // result definitions are written.
    CErrorService::Check(MethodEntries().EntriesToMethod(pMethod));
    // Only the present mode's backgrounds: those of the other mode stay as
    // the method had them.
    for (const QString& name : BackgroundEntries(mReadMode)) {
      KVEntry* entry = Entry(name);
      pMethod.SetParamValueOf(entry->ID(), CParamDef::TypeNumber, entry->Value());
    }
    FLUtils::StoreSetupInMethod(pMethod, *InstrumentSetup());
    // A read method is stored with no axis.
    pMethod.SetAxisCount(0);
    const QStringList columns = ModeColumns();
    // The result definitions follow ModeColumns in column order: two for intensity, four for the
    // polarized modes.
    pMethod.SetResultDefCount(static_cast<int32_t>(columns.size()));
    for (int32_t i = 0; i < columns.size(); ++i) {
      auto def = std::dynamic_pointer_cast<CResultDef>(ResultDef(columns[i])->DisplayDef());
      // A display definition that is not a CResultDef fails with TypeMismatch. Whatever was
      // written before stays in the method.
      if (!def) CErrorService::Check(PlatformError::TypeMismatch);
      pMethod.SetResultDef(i + 1, def);
    }
    StampMethod(pMethod, QStringLiteral("FLRead"), QStringLiteral("ZOLKRead:1.00.00"));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCRead::MethodToControls(const CMethAcquis& pMethod) {
  try {
    // Order matters. The instrument panel first shows the method's setup values. Then the bound
    // entries, the lamp and the mode are read back in turn.
    PanelCall(QStringLiteral("DisplaySetup"), Args{Variant(Variant::ObjectRef(pMethod.SetupValues()))});
    // A parameter that does not fit its entry leaves that entry alone.
    MethodEntries().MethodToEntries(pMethod);
    // A method without the key runs without automatic lamp control, and
    // the entry says so.
    TakeAutoLampFromMethod(pMethod);
    KVEntry* mode = Entry(QStringLiteral("KVEReadMode"));
    // The mode is taken from the entry's position in its current range, which MethodToEntries has
    // just set.
    mReadMode = CStringUtil::IndexOfItem(mode->Value().ToString(), mode->Range());
    // The method stores the design word of its mode; a polarized one that
    // this instrument cannot read does not load as no mode at all.
    const int32_t wanted =
        CStringUtil::IndexOfItem(pMethod.ParamValueOf(QStringLiteral("ReadMode"), Variant()).ToString(), kReadModes);
    // Only a polarized method on an instrument without polarizers falls back. FallBackToIntensity
    // also sets mReadMode, so the branch below loads KVEBG.
    if (wanted > ModeIntensity && !PolarizersFitted()) FallBackToIntensity(wanted);
    // Only the present mode's backgrounds are loaded. A missing background defaults to 0 and a
    // missing G factor to 1. The other mode's entries keep their values.
    if (mReadMode == ModeIntensity) {
      Entry(QStringLiteral("KVEBG"))->SetValue(pMethod.ParamValueOf(QStringLiteral("BG"), Variant(int32_t(0))));
    } else {
      Entry(QStringLiteral("KVEBGIvv"))->SetValue(pMethod.ParamValueOf(QStringLiteral("BGIvv"), Variant(int32_t(0))));
      Entry(QStringLiteral("KVEBGIvh"))->SetValue(pMethod.ParamValueOf(QStringLiteral("BGIvh"), Variant(int32_t(0))));
      Entry(QStringLiteral("KVEGFactor"))->SetValue(pMethod.ParamValueOf(QStringLiteral("GFactor"), Variant(int32_t(1))));
    }
    ApplyReadMode();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// One online result is built: a table whose layout uses the result table's present column
// definitions. Its selector lists the IDs of those same columns, in the same order.
void UCRead::SetOnlineResult(CMethAcquis& pMethod) {
  pMethod.SetOnlineResultCount(1);
  const KVSpread& table = *Spread();
  QString items;
  CStringUtil::BeginList(items);
  std::vector<std::shared_ptr<CParamDef>> columns;
  for (int col = 1; col <= table.NrCols(); ++col) {
    columns.push_back(table.ColDef(col));
    items += table.ColDef(col)->ID() + QLatin1Char(';');
  }
  CStringUtil::EndList(items);
  std::shared_ptr<CResultSelector> selector;
  CDataServices::NewResultSelector(QString(), QStringLiteral("Acq"), QStringLiteral("Any"), items, selector);
  pMethod.SetOnlineResult(1, CDataServices::NewOnlineTable(CLocalizer::GetText(QStringLiteral("Online Result")), selector,
                                                           CDataServices::NewTableLayout(columns), QString()));
}
