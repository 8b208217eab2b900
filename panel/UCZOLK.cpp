/*
 * Implements the panel control: it shows the instrument's configuration and setup in the panel's
 * labels and pictures, and exposes its operations to the host by name. Setup keys are stored as
 * indexes into the panel's own parameter set; InitSetup fills those indexes, so Clear writes
 * nothing until it has run. DisplayConfig works out the accessory keys from the configuration
 * texts and picks the pictures from PanelArt's image list. A status below 2 keeps the cover frame
 * up and the panel disabled. All panels of the process share the dialogs in PanelDialogs and the
 * configuration folder.
 */
#include "UCZOLK.h"

#include <QFrame>
#include <QLabel>

#include "kvbase/CConvert.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "panel/PanelArt.h"
#include "panel/PanelDialogs.h"
#include "platform/ProgIdRegistry.h"

const QString UCZOLK::kProgID = QStringLiteral("ZOLKUI.UCZOLK");

namespace {

// SetupKeyName indexes this array by the numeric value of ESetupKey, so the names must follow the
// enumerators' order exactly.
const char* const kSetupKeyNames[kSetupKeyCount] = {
    "Lamp", "LumMode", "PhosDelay", "PhosCycle", "PhosGate", "PhosFlash", "ExCorr", "ExWl", "EmWl",
    "ExSlit", "EmSlit", "EmCutFilter", "EmMirror", "EmFilter", "ExFilter", "IntTime", "Voltage"};

// The setup Clear writes, in the order it writes it. The gain is a number:
// the instrument describes "Voltage" as one, and the value is sent in the
// definition's stored form.
struct SDefaultValue {
  ESetupKey Key;
  Variant Value;
};
const std::vector<SDefaultValue>& ClearValues() {
  // The list runs in a different order from ESetupKey (IntTime and Voltage come before ExFilter
  // and EmFilter), and Clear writes the values in the list's order.
  static const std::vector<SDefaultValue> values = {
      {ESetupKey::Lamp, Variant("On")},          {ESetupKey::LumMode, Variant("Fluor")},
      {ESetupKey::PhosDelay, Variant(1)},        {ESetupKey::PhosCycle, Variant(20)},
      {ESetupKey::PhosGate, Variant(1)},         {ESetupKey::PhosFlash, Variant(1)},
      {ESetupKey::ExCorr, Variant("On")},        {ESetupKey::ExWl, Variant(400)},
      {ESetupKey::EmWl, Variant(500)},           {ESetupKey::ExSlit, Variant(10)},
      {ESetupKey::EmSlit, Variant(10)},          {ESetupKey::EmCutFilter, Variant("Clear")},
      {ESetupKey::EmMirror, Variant("Out")},     {ESetupKey::IntTime, Variant(1.0)},
      {ESetupKey::Voltage, Variant(775)},        {ESetupKey::ExFilter, Variant("Clear")},
      {ESetupKey::EmFilter, Variant("Clear")},
  };
  return values;
}

bool ContainsWord(const QString& pText, const char* pWord) {
  // A case-insensitive substring test, so a word also matches inside a longer one: "ExFFA" is
  // found in "exffa2".
  return pText.contains(QLatin1String(pWord), Qt::CaseInsensitive);
}

// Shared by every panel of the process: the folder of the last
// EnableDirectAccess.
QString& ConfigDir() {
  // One folder for the whole process: each EnableDirectAccess overwrites it, so the last panel
  // enabled decides what PanelConfigDir returns for all.
  static QString folder;
  return folder;
}

// The panel's dialogs, loaded when a panel is made and unloaded when one
// ends, in this order.
constexpr EPanelDlg kDialogLoadOrder[] = {EPanelDlg::LS, EPanelDlg::Acc, EPanelDlg::LSCalib, EPanelDlg::AccCalib};

}  // namespace

QString SetupKeyName(ESetupKey pKey) { return QLatin1String(kSetupKeyNames[static_cast<int>(pKey)]); }

void UCZOLK::Register(CProgIdRegistry& pRegistry) {
  pRegistry.RegisterControl(kProgID, [](QWidget* pParent) -> CAxControl* { return new UCZOLK(pParent); });
}

UCZOLK::UCZOLK(QWidget* pParent)
    : CKVControl(pParent), mPanelSetup(std::make_shared<CParamSet>()), mPanelConfig(std::make_shared<CInstInfo>()) {
  // Until InitSetup runs every key has index -1, which Clear's index > 0 test treats as absent.
  mSetupKeyIndex.fill(-1);
  CreateSurface();
  for (auto [picture, key] : {std::pair{EPicture::Detect, "DetectStd"}, std::pair{EPicture::ExMono, "ExMono"},
                              std::pair{EPicture::EmMono, "EmMono"}}) {
    ShowPicture(picture, QLatin1String(key));
  }
  // The cover hides the schematic until the first status arrives.
  mFrmInit->move(0, 0);
  // The shared dialogs are loaded here and unloaded in the destructor; Load skips a dialog that is
  // already loaded, so several panels can go through this safely.
  for (EPanelDlg dialog : kDialogLoadOrder) PanelDialogs::Load(dialog);
  DefineMembers();
}

UCZOLK::~UCZOLK() {
  // Unload leaves a dialog that is still showing, so a panel that ends during a modal dialog does
  // not delete it.
  for (EPanelDlg dialog : kDialogLoadOrder) PanelDialogs::Unload(dialog);
}

void UCZOLK::DefineMembers() {
  // Each name is bound to a lambda that checks and converts the host's arguments before calling
  // the member function of the same name.
  DefineMethod("EnableDirectAccess", [this](Args& a) {
    RequireArgs(a, 3);
    EnableDirectAccess(a[0].ToObject(), a[1].ToBool(), a[2].ToString());
    return Variant();
  });
  DefineProperty("InstAccessEnabled", [this](Args&) { return Variant(InstAccessEnabled()); });
  DefineProperty("Inst", [this](Args&) { return Variant(Variant::ObjectRef(Inst())); });
  DefineMethod("Clear", [this](Args&) {
    Clear();
    return Variant();
  });
  DefineMethod("InitConfig", [this](Args& a) {
    auto info = ArgAt(a, 0).ToObjectAs<CInstInfo>();
    // An argument that is not of the expected object type is reported as a type mismatch before
    // any state changes; the same holds for InitSetup and DisplaySetup.
    if (!info) throw KvError(PlatformError::TypeMismatch);
    InitConfig(*info);
    return Variant();
  });
  DefineMethod("DisplayConfig", [this](Args&) {
    DisplayConfig();
    return Variant();
  });
  DefineMethod("ConfigRef", [this](Args&) { return Variant(Variant::ObjectRef(ConfigRef())); });
  DefineMethod("InitSetup", [this](Args& a) {
    auto desc = ArgAt(a, 0).ToObjectAs<CSetupDesc>();
    if (!desc) throw KvError(PlatformError::TypeMismatch);
    InitSetup(*desc);
    return Variant();
  });
  DefineMethod("DisplaySetup", [this](Args& a) {
    auto setup = ArgAt(a, 0).ToObjectAs<CParamSet>();
    if (!setup) throw KvError(PlatformError::TypeMismatch);
    DisplaySetup(*setup);
    return Variant();
  });
  DefineMethod("DisplaySingleSetup", [this](Args& a) {
    RequireArgs(a, 2);
    DisplaySingleSetup(a[0].ToString(), a[1]);
    return Variant();
  });
  DefineMethod("DisplayCurrentSetup", [this](Args&) {
    DisplayCurrentSetup();
    return Variant();
  });
  DefineMethod("SetupRef", [this](Args&) { return Variant(Variant::ObjectRef(SetupRef())); });
  DefineMethod("DisplayStatus", [this](Args& a) {
    DisplayStatus(ArgAt(a, 0).ToLong());
    return Variant();
  });
  DefineMethod("LocalizeControl", [this](Args&) {
    LocalizeControl();
    return Variant();
  });
  DefineMethod("ReleaseExtender", [this](Args&) {
    ReleaseExtender();
    return Variant();
  });
}

void UCZOLK::EnableDirectAccess(std::shared_ptr<CAutoObject> pInstrument, bool pAllowCalib,
                                const QString& pConfigDir) {
  mInst = std::move(pInstrument);
  mFrmInstInfo->show();
  mAllowCalib = pAllowCalib;
  // The proxy is replaced and the instrument information frame shown before the folder is stored.
  mInstAccessEnabled = true;
  ConfigDir() = pConfigDir;
}

QString UCZOLK::PanelConfigDir() { return ConfigDir(); }

void UCZOLK::Clear() {
  for (const SDefaultValue& item : ClearValues()) {
    // A key the instrument does not describe has no place to take a value.
    const int32_t index = SetupKeyIndex(item.Key);
    // Setup indexes start at 1; 0 or less means the instrument's setup has no such key, and that
    // value is skipped.
    if (index > 0) mPanelSetup->SetValue(index, item.Value);
  }
  RefreshDisplay();
  // Clear and DisplaySetup raise SetupChanged after refreshing; DisplaySingleSetup only refreshes.
  RaiseEvent(QStringLiteral("SetupChanged"));
}

void UCZOLK::InitConfig(const CInstInfo& pInfo) { mPanelConfig->CopyFrom(pInfo); }

void UCZOLK::DisplayConfig() {
  // Every step stands alone: a configuration that lacks a property still
  // shows what it has.
  auto step = [](auto&& pFn) {
    // Catches KvError only; NamedLabel and ShowPicture throw it for a missing label or picture
    // key, so those failures also just end the one step.
    try {
      pFn();
    } catch (const KvError&) {
    }
  };
  step([&] {
    QLabel* name = NamedLabel("LblInstName");
    name->setText(mPanelConfig->Name());
    name->adjustSize();
    QLabel* serial = NamedLabel("LblSerNo");
    serial->setText(mPanelConfig->SerialNo());
    serial->adjustSize();
  });
  step([&] {
    mOpticalAccText = mPanelConfig->Prop(QStringLiteral("OpticalAcc")).ToString();
    mSampleAccText = mPanelConfig->Prop(QStringLiteral("SampleAcc")).ToString();
  });
  step([&] {
    QLabel* validated = NamedLabel("LblValidated");
    validated->setText(CConvert::FormatDate(mPanelConfig->ValidationDate(), QStringLiteral("Short Date")));
    validated->adjustSize();
  });
  step([&] {
    // A fast filter accessory wins over a filter wheel on the same side.
    mExOptAccKey.clear();
    mEmOptAccKey.clear();
    // The FFA checks run after the filter-wheel checks and overwrite the key, so a configuration
    // naming both gives "ExFFA" or "EmFFA".
    if (ContainsWord(mOpticalAccText, "ExFilterWheel")) mExOptAccKey = QStringLiteral("ExFilter");
    if (ContainsWord(mOpticalAccText, "EmFilterWheel")) mEmOptAccKey = QStringLiteral("EmFilter");
    if (ContainsWord(mOpticalAccText, "ExFFA")) mExOptAccKey = QStringLiteral("ExFFA");
    if (ContainsWord(mOpticalAccText, "EmFFA")) mEmOptAccKey = QStringLiteral("EmFFA");
  });
  struct SOptSide {
    // Key refers to the member key itself, so the loop sees the values just set by the previous
    // step.
    const QString& Key;
    EPicture Picture;
    const char* Caption;
    const char* Value;
  };
  for (const SOptSide& side : {SOptSide{mExOptAccKey, EPicture::OptAccEx, "LblOptAccEx", "LblAccOptExVal"},
                               SOptSide{mEmOptAccKey, EPicture::OptAccEm, "LblOptAccEm", "LblAccOptEmVal"}}) {
    step([&] {
      const bool fitted = !side.Key.isEmpty();
      if (fitted) {
        ShowPicture(side.Picture, side.Key);
        NamedLabel(side.Caption)->setText(CLocalizer::GetText(side.Key, QString()));
      }
      // Without a key, the picture and both labels of that side are hidden, and the previous
      // picture is not replaced.
      Picture(side.Picture)->setVisible(fitted);
      NamedLabel(side.Caption)->setVisible(fitted);
      NamedLabel(side.Value)->setVisible(fitted);
    });
  }
  step([&] {
    // Later rules win, except that a stirrer only makes a plain cell holder
    // a bio-kinetics accessory.
    struct SRule {
      const char* Word;
      const char* Key;
      const char* Picture;
      const char* Caption;
    };
    static const SRule kRules[] = {
        {"Sipper", "Sipper", "Sipper", "Sipper"},
        {"TempSensor", "BioKin", "BioKin", "Bio Kinetics"},
        {"CellChanger4", "CellChanger4", "CellChanger4", "Cell Changer"},
        {"WPR", "WPR", "WPR", "Well Plate Reader"},
        {"Stirrer", "BioKin", "BioKin", "Bio Kinetics"},
        {"Autosampler", "AS", "AS", "Autosampler"},
        {"Peltier", "Peltier", "BioKin", "Peltier"},
    };
    // The plain cell holder is the default when no rule's word appears in the sample accessory
    // text.
    QString key = QStringLiteral("CellHolder");
    QString picture = QStringLiteral("CellHolder");
    QString caption = QStringLiteral("Cell Holder");
    for (const SRule& rule : kRules) {
      if (!ContainsWord(mSampleAccText, rule.Word)) continue;
      // A stirrer counts only while the key is still the plain cell holder: for "Sipper, Stirrer"
      // the sipper stays, while for "Stirrer" alone the result is BioKin.
      if (qstrcmp(rule.Word, "Stirrer") == 0 && key != QLatin1String("CellHolder")) continue;
      key = QLatin1String(rule.Key);
      picture = QLatin1String(rule.Picture);
      caption = QLatin1String(rule.Caption);
    }
    // The key is stored before the picture and caption are shown, and those two sit in steps of
    // their own, so a failure in one still lets the other run.
    mSmplAccKey = key;
    step([&] { ShowPicture(EPicture::SmplAcc, picture); });
    step([&] { NamedLabel("LblSmplAcc")->setText(CLocalizer::GetText(caption, QString())); });
  });
}

void UCZOLK::InitSetup(const CSetupDesc& pSetupDesc) {
  mPanelSetup->InitFromDesc(pSetupDesc);
  // Looks up each known key name in the new set; the table then holds one index per ESetupKey, in
  // the enum's order.
  for (int i = 0; i < kSetupKeyCount; ++i) mSetupKeyIndex[static_cast<size_t>(i)] = mPanelSetup->IndexOf(QLatin1String(kSetupKeyNames[i]));
}

void UCZOLK::DisplaySetup(const CParamSet& pSetup) {
  // Parameters are matched by identifier, not by position, so a value the panel's setup does not
  // know is dropped.
  for (int32_t i = 1; i <= pSetup.Count(); ++i) {
    const int32_t index = mPanelSetup->IndexOf(pSetup.Def(i)->ID());
    if (index > 0) mPanelSetup->SetValue(index, pSetup.Value(i));
  }
  RefreshDisplay();
  RaiseEvent(QStringLiteral("SetupChanged"));
}

void UCZOLK::DisplaySingleSetup(const QString& pID, const Variant& pValue) {
  const int32_t index = mPanelSetup->IndexOf(pID);
  if (index <= 0) return;
  mPanelSetup->SetValue(index, pValue);
  RefreshDisplay();
}

void UCZOLK::DisplayCurrentSetup() { RefreshDisplay(); }

void UCZOLK::DisplayStatus(int32_t pInstStat) {
  // Statuses 0 and 1 show the cover and raise it above the schematic; 2 and above hide it.
  mFrmInit->setVisible(pInstStat < 2);
  if (pInstStat < 2) mFrmInit->raise();
  // A disabled panel ignores every click: no dialog opens before the
  // instrument is ready.
  setEnabled(pInstStat >= 2);
  if (pInstStat == 0) {
    mLblStatus->setText(CLocalizer::GetText(QStringLiteral("MsgOffline"), QStringLiteral("Instrument offline")) +
                        QStringLiteral("..."));
  } else if (pInstStat == 1) {
    // The dots run 1, 2, 3, 1, ... on successive status-1 calls, so the message appears to count
    // up while connecting.
    mConnectDots = mConnectDots >= 3 ? 1 : mConnectDots + 1;
    mLblStatus->setText(CLocalizer::GetText(QStringLiteral("MsgConnect"), QStringLiteral("Connecting to instrument")) +
                        QString(mConnectDots, QLatin1Char('.')));
  }
}

void UCZOLK::LocalizeControl() {
  try {
    CLocalizer::LocalizeControl(this, QStringLiteral("UCZOLK"));
  } catch (const KvError&) {
    // A damaged language table leaves the English texts.
  }
}

void UCZOLK::ReleaseExtender() {
  // Children that are hosted controls let go of their own hosts; the
  // panel's plain labels and pictures have nothing to release.
  for (QWidget* child : findChildren<QWidget*>()) {
    // Only children that are also CAutoObject instances are called; failures of each one are
    // swallowed so the rest are still released.
    auto* object = dynamic_cast<CAutoObject*>(child);
    if (!object) continue;
    try {
      object->Call(QStringLiteral("ReleaseExtender"));
    } catch (const KvError&) {
    }
  }
  // The dialogs are released in this order, not in the load order, and only those loaded at the
  // time.
  for (EPanelDlg dialog : {EPanelDlg::LS, EPanelDlg::LSCalib, EPanelDlg::Acc, EPanelDlg::AccCalib}) {
    PanelDialogs::Release(dialog);
  }
  // The base class releases the panel's own host last, after its children and dialogs.
  CKVControl::ReleaseExtender();
}

QLabel* UCZOLK::NamedLabel(const char* pName) const {
  // Searches all descendants by object name and throws rather than return null, so callers can use
  // the result directly.
  QLabel* label = findChild<QLabel*>(QLatin1String(pName));
  if (!label) throw KvError(PlatformError::SubscriptOutOfRange);
  return label;
}

void UCZOLK::ShowPicture(EPicture pPicture, const QString& pKey) {
  const auto& list = PanelArt::ImageList();
  const auto it = list.find(pKey);
  // An unknown key throws before anything is changed, so the picture keeps its old image and
  // mPictureKeys its old key.
  if (it == list.end()) throw KvError(PlatformError::SubscriptOutOfRange);
  Picture(pPicture)->setPixmap(it.value());
  mPictureKeys[static_cast<size_t>(pPicture)] = pKey;
}

