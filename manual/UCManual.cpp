#include "UCManual.h"

#include <QFont>
#include <QFrame>
#include <QScopedValueRollback>

#include "instrument/CZOLKProxy.h"
#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRights.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/KvMemberTable.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVPicButton.h"
#include "manual/DlgConfig.h"
#include "manual/ModManual.h"
#include "platform/Desktop.h"
#include "platform/Diagnostics.h"
#include "platform/Hourglass.h"
#include "platform/ModalDialog.h"
#include "platform/ProgIdRegistry.h"
#include "services/ModInst.h"

const QString UCManual::kProgID = QStringLiteral("ZOLKManual.UCManual");

namespace {

const QString kPanelProgID = QStringLiteral("ZOLKUI.UCZOLK");

// Instrument status: 0 offline, 1 initialising, 2 and above ready.
constexpr int32_t kStatusOffline = 0;
constexpr int32_t kStatusInitialising = 1;
// Milliseconds between two status displays.
constexpr int64_t kStatusIntervalMs = 1000;

// The surface, in twips. The panel keeps its design height and takes the
// control's width.
constexpr int kPanelWidth = 10485;
// The panel's surface is 7725 twips tall, but its schematic lies in the
// upper 3750: the buttons follow right below it, so that they stay on a
// window of its design size instead of below the tab's lower edge.
constexpr int kPanelHeight = 3750;
constexpr int kMargin = 120;
constexpr int kRowTop = 60;
constexpr int kRowHeight = 315;
constexpr int kEntryWidth = 3600;
constexpr int kSepTop = 435;
constexpr int kPanelTop = 480;
constexpr int kSepBottom = kPanelTop + kPanelHeight + 45;
constexpr int kButtonTop = kSepBottom + 60;
constexpr int kButtonWidth = 2400;
constexpr int kButtonHeight = 420;
constexpr int kDesignHeight = kButtonTop + kButtonHeight + 60;

// The id ("type#serial") of an instrument that said which one it is; ""
// while it has not (offline, or never initialised).
QString KnownID(const CInstInfo& pInfo) {
  return ModInst::KnownSerial(pInfo.SerialNo()) ? pInfo.RecordID()->IDText() : QString();
}

// The information as its record holds it.
QByteArray RecordBytes(const CInstInfo& pInfo) {
  CDataBuffer buffer;
  pInfo.Save(buffer);
  return buffer.GetBytes();
}

// Runs pDo and answers the number of its failure, 0 when it ran through; a
// failure of another kind than the system's counts as an automation error.
template <class F> int32_t CatchNumber(F&& pDo) {
  try {
    pDo();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  } catch (const std::exception&) {
    return PlatformError::AutomationError;
  }
}

Variant ObjectArg(const std::shared_ptr<CAutoObject>& pObject) { return Variant(Variant::ObjectRef(pObject)); }

KVEntry* NewReading(QWidget* pParent, const char* pName, const char* pCaption, const char* pFormat,
                    const QString& pUnit) {
  auto* entry = new KVEntry(pParent);
  entry->setObjectName(QLatin1String(pName));
  entry->SetCaption(QLatin1String(pCaption));
  entry->SetDataType(KVEntry::TypeNumber);
  entry->SetCtrlType(KVEntry::CtrlField);
  entry->SetOutFormat(QLatin1String(pFormat));
  entry->SetUnit(pUnit);
  entry->SetLabelWidth(1200);
  entry->SetLocked(true);
  entry->SetValidate(false);
  return entry;
}

KVPicButton* NewButton(QWidget* pParent, const char* pName, const char* pCaption) {
  auto* button = new KVPicButton(pParent);
  button->setObjectName(QLatin1String(pName));
  button->SetCaption(QLatin1String(pCaption));
  return button;
}

QFrame* NewLine(QWidget* pParent, const char* pName) {
  auto* line = new QFrame(pParent);
  line->setObjectName(QLatin1String(pName));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

void UCManual::Register(CProgIdRegistry& pRegistry) {
  pRegistry.RegisterControl(kProgID, [](QWidget* pParent) -> CAxControl* { return new UCManual(pParent); });
}

UCManual::UCManual(QWidget* pParent) : CKVControl(pParent), mInstInfo(std::make_shared<CInstInfo>()) {
  setObjectName(QStringLiteral("UCManual"));
  setFont(CDesignFont::Tahoma(8));
  CreateSurface();
  mTimer = new CAppTimer(this);
  mTimer->SetInterval(kStatusIntervalMs);
  connect(mTimer, &CAppTimer::Timeout, this, &UCManual::StatusTimerTick);
  DefineMembers();
  resize(sizeHint());
}

UCManual::~UCManual() { mTimer->Stop(); }

QSize UCManual::sizeHint() const { return QSize(TwipsToPixels(kPanelWidth), TwipsToPixels(kDesignHeight)); }

void UCManual::CreateSurface() {
  mIntens = NewReading(this, "KVEIntens", "Intensity", "0.000", QStringLiteral("#"));
  mTemp = NewReading(this, "KVETemp", "Temperature", "0.0", QStringLiteral("\u00B0C"));
  mSepTop = NewLine(this, "LinSepTop");
  // The panel comes from its own library: without it there is nothing to
  // show, and the host is told why the module could not be made.
  CAxControl* panel = CProgIdRegistry::Instance().CreateControl(kPanelProgID, this);
  mPanel = new CExtender(QStringLiteral("UCZOLK"), panel, this);
  mPanel->SetEventHandler([this](CExtender&, const QString& pName, Args&) { OnPanelEvent(pName); });
  mSepBot = NewLine(this, "LinSepBot");
  mEditSetup = NewButton(this, "KVPEditSetup", "Edit Configuration");
  mSaveConfig = NewButton(this, "KVPSaveConfig", "Save Configuration");
  // Without the right to modify nothing is offered until SetupModule says so.
  mEditSetup->hide();
  mSaveConfig->hide();
  connect(mEditSetup, &KVPicButton::Clicked, this, &UCManual::EditConfiguration);
  connect(mSaveConfig, &KVPicButton::Clicked, this, &UCManual::SaveConfiguration);
  LayOut();
}

void UCManual::LayOut() {
  const int width = PixelsToTwips(this->width());
  CTwips::Place(mIntens, kMargin, kRowTop, kEntryWidth, kRowHeight);
  CTwips::Place(mTemp, std::max(kMargin, width - kMargin - kEntryWidth), kRowTop, kEntryWidth, kRowHeight);
  CTwips::Place(mSepTop, 0, kSepTop, width, 30);
  if (CAxControl* panel = Panel()) CTwips::Place(panel, 0, kPanelTop, width, kPanelHeight);
  CTwips::Place(mSepBot, 0, kSepBottom, width, 30);
  CTwips::Place(mEditSetup, kMargin, kButtonTop, kButtonWidth, kButtonHeight);
  CTwips::Place(mSaveConfig, std::max(kMargin, width - kMargin - kButtonWidth), kButtonTop, kButtonWidth,
                kButtonHeight);
}

void UCManual::resizeEvent(QResizeEvent* pEvent) {
  CKVControl::resizeEvent(pEvent);
  LayOut();
}

CAxControl* UCManual::Panel() const { return mPanel ? mPanel->Control() : nullptr; }

void UCManual::DefineMembers() {
  const auto status = [](int32_t pNumber) { return Variant(pNumber); };
  DefineMethod(QStringLiteral("DisplayPage"), [this](Args& a) {
    RequireArgs(a, 2);
    DisplayPage(a[0].ToLong(), a[1].ToBool());
    return Variant();
  });
  DefineMethod(QStringLiteral("SetupModule"),
               [this, status](Args& a) { return status(SetupModule(KvInObjectArg<CRights>(a, 1))); });
  DefineMethod(QStringLiteral("SetConfigDir"), [this](Args& a) {
    SetConfigDir(KvTextArg(a, 0));
    return Variant();
  });
  DefineProperty(QStringLiteral("NrUsedInstruments"), [this](Args&) { return Variant(NrUsedInstruments()); });
  DefineProperty(QStringLiteral("UsedInstType"), [this](Args& a) { return Variant(UsedInstType(KvLongArg(a, 0))); });
  DefineMethod(QStringLiteral("SetInstrument"), [this](Args& a) {
    // An action member: arguments it cannot read are its failure too.
    int32_t answer = 0;
    const int32_t failed = CatchNumber([&] {
      const int32_t index = KvLongArg(a, 0);
      answer = index == 1 ? SetInstrument(index, ArgAt(a, 1).ToObjectAs<CInstInfo>()) : 0;
    });
    return Variant(failed != 0 ? failed : answer);
  });
  DefineMethod(QStringLiteral("ConnectInstrument"), [this, status](Args&) { return status(ConnectInstrument()); });
  DefineMethod(QStringLiteral("UpdateConfigDisplay"), [this, status](Args&) { return status(UpdateConfigDisplay()); });
  DefineMethod(QStringLiteral("GetDirectAccess"), [this](Args& a) {
    RequireArgs(a, 2);
    a[1] = ObjectArg(GetDirectAccess(a[0].ToLong()));
    return Variant();
  });
  DefineMethod(QStringLiteral("HandleMenuCommand"), [this, status](Args& a) {
    return status(HandleMenuCommand(KvTextArg(a, 0), KvTextArg(a, 1)));
  });
  DefineMethod(QStringLiteral("LocalizeControl"), [this](Args&) {
    LocalizeControl();
    return Variant();
  });
  DefineMethod(QStringLiteral("Terminate"), [this, status](Args&) { return status(Terminate()); });
  DefineMethod(QStringLiteral("ReleaseExtender"), [this](Args&) {
    ReleaseExtender();
    return Variant();
  });
}

// ---------------------------------------------------------------------------
// The host's interface
// ---------------------------------------------------------------------------

void UCManual::DisplayPage(int32_t pPageID, bool pLocked) {
  Q_UNUSED(pPageID);
  setEnabled(!pLocked);
}

int32_t UCManual::SetupModule(const CRights& pRights) {
  mModifyRight = pRights.HasRight(QStringLiteral("CProcess"), QStringLiteral("Modify"));
  mEditSetup->setVisible(mModifyRight);
  mSaveConfig->setVisible(mModifyRight);
  return 0;
}

QString UCManual::UsedInstType(int32_t pIndex) const {
  Q_UNUSED(pIndex);
  return QStringLiteral("ZOLK");
}

int32_t UCManual::SetInstrument(int32_t pIndex, const std::shared_ptr<CInstInfo>& pInstInfo) {
  if (pIndex != 1) return 0;
  return CatchNumber([&] {
    if (!pInstInfo) CErrorService::Check(PlatformError::ObjectRequired);
    mInstInfo = pInstInfo;
    mDirectAccess = false;
    // The id this information was stored under is the one a connection
    // compares with.
    mKnownID = KnownID(*mInstInfo);
    ModManual::EnsureInstrumentProxy()->Reset();
    ModInst::NameUnnamed(*mInstInfo);
  });
}

int32_t UCManual::ConnectInstrument() {
  const CBusyGuard busy;
  // No tick may fall into the wait below.
  mTimer->Stop();
  const int32_t number = CatchNumber([&] {
    const std::shared_ptr<CZOLKProxy> proxy = Proxy();
    PanelCall(QStringLiteral("DisplayStatus"), {Variant(kStatusInitialising)});
    if (!KnownID(*mInstInfo).isEmpty()) mKnownID = KnownID(*mInstInfo);
    CErrorService::Check(proxy->Initialize(*mInstInfo));
    CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Instrument initalizing...")));
    int32_t status = kStatusOffline;
    double intensity = 0;
    double temp = 0;
    for (;;) {
      proxy->GetStatus(status, intensity, temp);
      PanelCall(QStringLiteral("DisplayStatus"), {Variant(kStatusInitialising)});
      // Offline ends the wait as a ready instrument does; only the abort
      // ends an initialisation that does not end.
      if (status != kStatusInitialising || CAppServices::AbortRequested()) break;
      CAppServices::Wait(CZOLKProxy::kInitPollSeconds);
    }
    CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Loading instrument configuration...")));
    ReadInstInfo(*proxy);
    CAppServices::ShowStatus(QString());
    GiveDirectAccess(proxy);
  });
  if (number != 0) {
    // No "initialising" text stays behind a connection that failed.
    CAppServices::ShowStatus(QString());
    ReportError(number, QStringLiteral("connecting the instrument"));
    CatchNumber([&] { PanelCall(QStringLiteral("DisplayStatus"), {Variant(kStatusOffline)}); });
  }
  return number;
}

int32_t UCManual::UpdateConfigDisplay() {
  const int32_t number = CatchNumber([&] {
    const std::shared_ptr<CZOLKProxy> proxy = Proxy();
    auto desc = std::make_shared<CSetupDesc>();
    CErrorService::Check(proxy->GetInstSetupDesc(*desc));
    PanelCall(QStringLiteral("InitConfig"), {ObjectArg(mInstInfo)});
    PanelCall(QStringLiteral("DisplayConfig"));
    PanelCall(QStringLiteral("InitSetup"), {ObjectArg(desc)});
    int32_t status = kStatusOffline;
    double intensity = 0;
    double temp = 0;
    proxy->GetStatus(status, intensity, temp);
    mLastStatus = status;
    ShowInstStatus(*proxy, status, intensity, temp);
  });
  if (number != 0) ReportError(number, QStringLiteral("showing the configuration"));
  // The timer runs after a failure too: its ticks show the status again,
  // and read the information again, as soon as the instrument answers.
  if (ModManual::InstrumentProxy()) mTimer->Start();
  return number;
}

std::shared_ptr<CZOLKProxy> UCManual::GetDirectAccess(int32_t pIndex) const {
  Q_UNUSED(pIndex);
  return ModManual::InstrumentProxy();
}

int32_t UCManual::HandleMenuCommand(const QString& pType, const QString& pCommand) {
  if (pType.compare(QLatin1String("InstCmd"), Qt::CaseInsensitive) != 0) return 0;
  // "<verb> <id>=<value>", each part without the blanks around it.
  QString rest = pCommand;
  const QString verb = CStringUtil::TrimBlanks(CStringUtil::GetToken(rest, QStringLiteral(" ")));
  const QString id = CStringUtil::TrimBlanks(CStringUtil::GetToken(rest, QStringLiteral("=")));
  const QString value = CStringUtil::TrimBlanks(rest);
  if (verb.compare(QLatin1String("Set"), Qt::CaseInsensitive) != 0) return 0;
  return CatchNumber([&] {
    const CBusyGuard busy;
    const CHourglass hourglass;
    CErrorService::Check(Proxy()->SendProperty(id, value));
  });
}

void UCManual::LocalizeControl() {
  // A language table without this control's section, or with entries for
  // controls it lacks, leaves the English texts.
  CatchNumber([&] { CLocalizer::LocalizeControl(this, QStringLiteral("UCManual")); });
  CatchNumber([&] { PanelCall(QStringLiteral("LocalizeControl")); });
}

int32_t UCManual::Terminate() {
  mTimer->Stop();
  ModManual::ReleaseInstrumentProxy();
  return 0;
}

void UCManual::ReleaseExtender() {
  for (QWidget* child : findChildren<QWidget*>()) {
    auto* control = dynamic_cast<CAutoObject*>(child);
    if (!control || !control->HasMember(QStringLiteral("ReleaseExtender"))) continue;
    CatchNumber([&] { control->Call(QStringLiteral("ReleaseExtender")); });
  }
  // Nothing is raised into the host from now on.
  CKVControl::ReleaseExtender();
}

// ---------------------------------------------------------------------------
// The user's side
// ---------------------------------------------------------------------------

void UCManual::EditConfiguration() {
  // A tick that waits for the instrument counts as a command that waits.
  if (mInTick) {
    CDesktop::Beep();
    return;
  }
  if (CBusyGuard::RefuseCommand()) return;
  const int32_t number = CatchNumber([&] {
    DlgConfig dialog(this);
    dialog.Setup(*mInstInfo);
    CModalDialog::Run(dialog);
    if (!dialog.ok) return;
    // The user acts anew: what the status bar says from here on is this
    // command's. The host, told of the change, leaves a command's failure
    // in place, since it also hears of changes the status read finds on
    // its own, with a run's failure still unseen.
    CAppServices::ShowError(QString());
    const CBusyGuard busy;
    const QByteArray before = RecordBytes(*mInstInfo);
    dialog.Update(*mInstInfo);
    // A server that ended since is reached again (started when none
    // answers) and initialised below, as at the start.
    CZOLKProxy::ConnectAnew();
    // The server takes the new configuration with the next initialisation.
    Proxy()->Reset();
    // As after an offline spell, the host hears only of a change: setting
    // its modules up again lets go of the selected result and drops the
    // samples typed for the next run, for nothing when the OK changed
    // nothing (the instrument is initialised all the same, on a server
    // started anew too).
    if (ConnectInstrument() == 0 && RecordBytes(*mInstInfo) != before) RaiseEvent(QStringLiteral("InstConfigChanged"));
    UpdateConfigDisplay();
  });
  if (number != 0) ReportError(number, QStringLiteral("editing the configuration"));
}

void UCManual::SaveConfiguration() {
  if (mInTick) {
    CDesktop::Beep();
    return;
  }
  if (CBusyGuard::RefuseCommand()) return;
  RaiseEvent(QStringLiteral("SaveInstConfig"));
}

void UCManual::StatusTimerTick() {
  // Ticks also come inside the waits of this tick and of other modules'
  // commands; one reading at a time.
  if (mInTick) return;
  const QScopedValueRollback<bool> inTick(mInTick, true);
  const int32_t number = CatchNumber([&] {
    const std::shared_ptr<CZOLKProxy> proxy = Proxy();
    int32_t status = kStatusOffline;
    double intensity = 0;
    double temp = 0;
    proxy->GetStatus(status, intensity, temp);
    if (mLastStatus == kStatusOffline) mInfoLoaded = false;
    ShowInstStatus(*proxy, status, intensity, temp);
    mLastStatus = status;
    // Back from offline: the instrument may have changed meanwhile. The
    // host is told only between its commands; a command that waits (a run)
    // must not see its modules set up again under it. It is told only of
    // a change: setting its modules up again drops the samples typed for
    // the next run and leaves the selected result, for nothing when the
    // same instrument came back as it was.
    if (status > kStatusInitialising && !mInfoLoaded && !CBusyGuard::Busy()) {
      const bool changed = ReadInstInfo(*proxy);
      if (!mDirectAccess) GiveDirectAccess(proxy);
      UpdateConfigDisplay();
      if (changed) RaiseEvent(QStringLiteral("InstConfigChanged"));
    }
  });
  if (number == 0) {
    // The instrument answers: what this module said of it no longer holds.
    if (mTickError != 0) CAppServices::WithdrawError(mErrorShown);
    mTickError = 0;
    return;
  }
  // An instrument that cannot be read counts as offline: the panel says
  // so, and its information is read again once it answers. The reading
  // runs on its own: its failure does not cover a command's, which names
  // the command that failed (a run's, when the server ended under it).
  mLastStatus = kStatusOffline;
  // No reading of an instrument that no longer answers stays on show.
  mIntens->SetValue(Variant(QString()));
  mTemp->SetValue(Variant(QString()));
  CatchNumber([&] { PanelCall(QStringLiteral("DisplayStatus"), {Variant(kStatusOffline)}); });
  if (number != mTickError) {
    const int64_t shown =
        CAppServices::ShowBackgroundError(LoggedErrorText(number, QStringLiteral("reading the instrument status")));
    if (shown != 0) mErrorShown = shown;
  }
  mTickError = number;
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

std::shared_ptr<CZOLKProxy> UCManual::Proxy() {
  std::shared_ptr<CZOLKProxy> proxy = ModManual::InstrumentProxy();
  if (!proxy) ModManual::RaiseNoProxy();
  return proxy;
}

Variant UCManual::PanelCall(const QString& pMember, Args&& pArgs) const {
  CAutoObject* panel = mPanel ? mPanel->Object() : nullptr;
  if (!panel) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return panel->Call(pMember, pArgs);
}

bool UCManual::ReadInstInfo(CZOLKProxy& pProxy) {
  const QByteArray before = RecordBytes(*mInstInfo);
  // The proxy fills the host's object only from a complete read; a failed
  // one leaves it as it was and is reported, not taken for loaded.
  CErrorService::Check(pProxy.GetInstInfo(*mInstInfo));
  mInfoLoaded = true;
  // An offline instrument names no serial number: it may still be the
  // validated one.
  const QString id = KnownID(*mInstInfo);
  if (!id.isEmpty()) {
    // Which record another instrument is, as the validation program decides.
    ModInst::AdoptIdentified(*mInstInfo, mKnownID);
    mKnownID = id;
  }
  return RecordBytes(*mInstInfo) != before;
}

void UCManual::GiveDirectAccess(const std::shared_ptr<CZOLKProxy>& pProxy) {
  PanelCall(QStringLiteral("EnableDirectAccess"), {ObjectArg(pProxy), Variant(mModifyRight), Variant(mConfigDir)});
  mDirectAccess = true;
}

void UCManual::ShowInstStatus(CZOLKProxy& pProxy, int32_t pStatus, double pIntensity, double pTemp) {
  mIntens->SetValue(Variant(pIntensity));
  mTemp->SetValue(Variant(pTemp));
  if (pStatus > kStatusInitialising) {
    // The panel shows what the instrument is set to now; a reading that
    // fails leaves the values as they were.
    if (const auto setup = PanelCall(QStringLiteral("SetupRef")).ToObjectAs<CParamSet>())
      pProxy.UpdateCurrSetup(*setup);
    PanelCall(QStringLiteral("DisplayCurrentSetup"));
  }
  PanelCall(QStringLiteral("DisplayStatus"), {Variant(pStatus)});
}

void UCManual::OnPanelEvent(const QString& pName) {
  if (pName.compare(QLatin1String("ConfigChanged"), Qt::CaseInsensitive) != 0) return;
  // The panel's dialogs changed its copy; the host's object takes it over
  // and reaches the record when the user saves.
  const int32_t number = CatchNumber([&] {
    const auto config = PanelCall(QStringLiteral("ConfigRef")).ToObjectAs<CInstInfo>();
    if (!config) CErrorService::Check(PlatformError::ObjectRequired);
    mInstInfo->CopyFrom(*config);
  });
  if (number != 0) ReportError(number, QStringLiteral("taking the panel's configuration"));
}

QString UCManual::LoggedErrorText(int32_t pNumber, const QString& pWhat) {
  const QString text = CErrorService::ErrorText(pNumber);
  qCWarning(lcUi).noquote() << "manual control:" << pWhat << "failed:" << pNumber << text;
  return text;
}

void UCManual::ReportError(int32_t pNumber, const QString& pWhat) {
  CAppServices::ShowError(LoggedErrorText(pNumber, pWhat));
  mErrorShown = CAppServices::PanelMark();
}
