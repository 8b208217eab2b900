/*
 * Simulates the spectrometer without a thread or timer: each query first brings the action queue
 * up to date on the application clock. It then works out status, grating positions and readings
 * from stored start and end times. Initialize takes a client's configuration, drops the identity
 * keys, applies "Sim" keys as knobs and fills in missing defaults. It then resets optics and
 * accessories through ApplyDefaults and begins a kInitSeconds warm-up. Configuration questions all
 * go through ConfigText, and readings add Gaussian noise from a generator seeded by the Seed knob.
 */
#include "CLumInstrument.h"

#include <algorithm>
#include <cmath>

#include "kvbase/CConvert.h"
#include "kvbase/CStringUtil.h"
#include "LumMessages.h"

namespace {
constexpr double kBath = 25;  // degrees C of a stirred or thermostatted cell without a Peltier

// The items of an option list, without their surrounding blanks.
QStringList ListWords(const QString& pList) {
  CStringParts parts;
  CStringUtil::SplitList(pList, parts);
  QStringList words;
  for (const QString& part : parts) {
    // Items that are only blanks are dropped, so a list of blanks yields no words at all.
    if (!part.trimmed().isEmpty()) {
      words << part.trimmed();
    }
  }
  return words;
}

// Configuration properties the instrument needs, with what a fresh
// installation holds, so an echo of the configuration is always complete.
QList<SLumConfigItem> DefaultConfig() {
  // Initialize adds each of these whose key the client's configuration lacks, and InstInfo returns
  // the whole list before the first Initialize.
  return {
      {QStringLiteral("SampleAcc"), QStringLiteral("{CellHolder}")},
      {QStringLiteral("OpticalAcc"), QStringLiteral("{ExFilterWheel;EmFilterWheel;EmMirror}")},
      {QStringLiteral("ComPortLS"), QStringLiteral("Simulation")},
      {QStringLiteral("ComPortAS"), QStringLiteral("Simulation")},
      {QStringLiteral("ComPortPL"), QStringLiteral("Simulation")},
      {QStringLiteral("InstName"), QStringLiteral("ZOLK")},
      {QStringLiteral("InitLampOn"), true},
      {QStringLiteral("HighResData"), false},
      {QStringLiteral("OverInvalid"), false},
      {QStringLiteral("EMCorr"), QStringLiteral("Off")},
      {QStringLiteral("EMCorrName"), QString()},
      {QStringLiteral("ExFilter"), QStringLiteral("{Clear;Hor;Ver;F4;F5;Dark}")},
      {QStringLiteral("EmFilter"), QStringLiteral("{Clear;Hor;Ver;F4;F5;Dark}")},
      {QStringLiteral("ExFFA"), QStringLiteral("{Block;Clear;Hor;Ver;F4;Shut}")},
      {QStringLiteral("EmFFA"), QStringLiteral("{Block;Clear;Hor;Ver;F4;Shut}")},
      {QStringLiteral("ASTrayDef"), QString()},
      {QStringLiteral("WPRPlateDef"), QString()},
      {QStringLiteral("WPRXYCorr"), QString()},
      {QStringLiteral("TempAcc"), QStringLiteral("0.5")},
      {QStringLiteral("TempCorr"), QStringLiteral("Off")},
      {QStringLiteral("SipperDir"), QStringLiteral("Normal")},
  };
}

bool IsIdentityKey(const QString& pKey) {
  // An index above zero means pKey is one of the three listed keys; Initialize drops these because
  // InstInfo produces them itself.
  return CStringUtil::IndexOfItem(pKey, QStringLiteral("{InstType;InstSerial;InstModel}")) > 0;
}

// A configuration switch (a Boolean value reads as "True" or "False").
bool IsOn(const Variant& pValue) { return CConvert::IsSwitchOn(pValue.ToString()); }
}  // namespace

double LumInterpolate(const std::vector<double>& pX, const std::vector<double>& pY, double pX0) {
  const size_t n = std::min(pX.size(), pY.size());
  // With no points pX0 itself comes back; with one point its Y is returned for any pX0.
  if (n == 0) {
    return pX0;
  }
  if (n == 1) {
    return pY[0];
  }
  // The search stops at the first segment whose far end reaches pX0, but never past the last
  // segment. Example: X={400,500,600}, Y={1,3,2}, pX0=700 gives i=2 and 3+(2-3)*200/100 = 1. With
  // pX0=450 it gives i=1 and 1+2*50/100 = 2.
  size_t i = 1;
  const bool rising = pX[n - 1] >= pX[0];
  while (i < n - 1 && (rising ? pX0 > pX[i] : pX0 < pX[i])) {
    ++i;
  }
  const double dx = pX[i] - pX[i - 1];
  // Two equal X values would divide by zero, so the later Y is taken.
  if (dx == 0) {
    return pY[i];
  }
  return pY[i - 1] + (pY[i] - pY[i - 1]) * (pX0 - pX[i - 1]) / dx;
}

double CLumInstrument::SMono::At(int64_t pNow) const {
  // A move that is over, or has no duration, jumps: To once Start is reached, From before it.
  // Example: From 400, To 500, Start 1000, End 2000, pNow 1500 gives 450.
  if (pNow >= End || End <= Start) {
    return pNow >= Start ? To : From;
  }
  if (pNow <= Start) {
    return From;
  }
  return From + (To - From) * static_cast<double>(pNow - Start) / static_cast<double>(End - Start);
}

// mInitialized stays false here, so the status reads 0 until Initialize runs.
CLumInstrument::CLumInstrument(const SLumSimSettings& pSettings)
    : mSettings(pSettings), mQueue(pSettings.TimeScale), mRandom(pSettings.Seed) {
  ApplyDefaults();
}

CLumInstrument::~CLumInstrument() = default;

// ---------------------------------------------------------------- actions

bool CLumInstrument::Running() {
  // Update first completes every action already due, so Busy reflects the current time.
  mQueue.Update();
  return mQueue.Busy() || Acquiring();
}

void CLumInstrument::EmergencyStop() {
  mQueue.Update();
  const int64_t now = Now();
  // An acquisition's StoppedAt makes SAcquisition::Running false from here on, so Acquiring turns
  // false too.
  EndAllActions();
  if (Acquiring()) {
    mAcq->StoppedAt = now;
    // A scan's gratings stop where the scan had got to.
    const double ex = mEx.At(now);
    const double em = mEm.At(now);
    mEx = SMono{ex, ex, now, now};
    mEm = SMono{em, em, now, now};
  }
}

// ---------------------------------------------------------------- knobs

bool CLumInstrument::ApplySetting(const QString& pName, const QString& pValue) {
  // A refused name or value leaves every setting as it was.
  if (!mSettings.Set(pName, pValue)) {
    return false;
  }
  if (pName.compare(QLatin1String("TimeScale"), Qt::CaseInsensitive) == 0) {
    // The queue keeps its own time scale, so a changed TimeScale has to reach it here.
    mQueue.SetTimeScale(mSettings.TimeScale);
  }
  if (pName.compare(QLatin1String("Seed"), Qt::CaseInsensitive) == 0) {
    // The noise starts over: no value drawn before the seed is left over.
    mRandom.seed(mSettings.Seed);
    mGauss.reset();
  }
  return true;
}

QString CLumInstrument::ApplyEnvironment(const QStringList& pKnobs) {
  // Every knob is checked before any is applied, so a refused one changes
  // nothing.
  QStringList changed;
  for (const QString& knob : pKnobs) {
    // The name is the text before the first '=' and the value all after it. "Noise=0.5" gives
    // "Noise" and "0.5".
    const QString name = knob.section(QLatin1Char('='), 0, 0);
    const QString value = knob.section(QLatin1Char('='), 1);
    // Each knob is tried on a copy of the current settings, not on one that already holds the
    // knobs before it.
    SLumSimSettings probe = mSettings;
    if (!probe.Set(name, value)) {
      // The refusal names the environment variable when EnvName knows one, else the knob itself,
      // followed by the expected form.
      const QString env = SLumSimSettings::EnvName(name);
      return LumMsg::Answer(LumMsg::SimSetting, (env.isEmpty() ? name : env) + QLatin1Char('=') + value +
                                                     QStringLiteral(": ") + SLumSimSettings::Expected(name));
    }
    // A knob whose normalised text equals the current one is skipped. A Seed equal to the running
    // one therefore does not restart the noise.
    if (probe.Text(name) != mSettings.Text(name)) {
      changed << knob;
    }
  }
  for (const QString& knob : changed) {
    // ApplySetting is used so that TimeScale and Seed carry their side effects.
    ApplySetting(knob.section(QLatin1Char('='), 0, 0), knob.section(QLatin1Char('='), 1));
  }
  return QString();
}

// ---------------------------------------------------------------- objects and lock

int CLumInstrument::OpenObject() { return mNextObject++; }

void CLumInstrument::CloseObject(int pObject) {
  // A holder that goes away frees the lock, so the instrument is not left locked by an object that
  // no longer exists.
  if (mLockHolder == pObject) {
    mLockHolder = 0;
  }
}

QString CLumInstrument::SetLock(int pObject, bool pLock) {
  // Object numbers start at 1, so 0 means unlocked. An unlock by an object that does not hold the
  // lock changes nothing and still returns "".
  if (!pLock) {
    if (mLockHolder == pObject) {
      mLockHolder = 0;
    }
    return QString();
  }
  // The holder may lock again; only another object is refused.
  if (mLockHolder != 0 && mLockHolder != pObject) {
    return LumMsg::Answer(LumMsg::Locked);
  }
  mLockHolder = pObject;
  return QString();
}

// ---------------------------------------------------------------- configuration

QString CLumInstrument::ConfigText(const QString& pKey) const {
  // The first key that matches without regard to case wins; a missing key reads as "".
  for (const SLumConfigItem& item : mConfig) {
    if (item.Key.compare(pKey, Qt::CaseInsensitive) == 0) {
      return item.Value.ToString();
    }
  }
  return QString();
}

bool CLumInstrument::HasWord(const QString& pKey, const char* pWord) const {
  return CStringUtil::IndexOfItem(QString::fromLatin1(pWord), ConfigText(pKey)) > 0;
}

bool CLumInstrument::AccessoryFitted(const char* pWord) const {
  // The changer has a stirrer of its own.
  if (qstrcmp(pWord, "Stirrer") == 0 && HasWord(QStringLiteral("SampleAcc"), "CellChanger4")) {
    return true;
  }
  return HasWord(QStringLiteral("SampleAcc"), pWord);
}

bool CLumInstrument::PortAnswers(const QString& pKey) const {
  const QString port = ConfigText(pKey).trimmed();
  // An empty port name, or any name containing "Sim", counts as simulated and always answers. A
  // real port answers only when the Ports knob lists it.
  if (port.isEmpty() || port.contains(QLatin1String("Sim"), Qt::CaseInsensitive)) {
    return true;
  }
  return mSettings.Ports.contains(port, Qt::CaseInsensitive);
}

bool CLumInstrument::InSimulation() const {
  const QString port = ConfigText(QStringLiteral("ComPortLS")).trimmed();
  return port.isEmpty() || port.contains(QLatin1String("Sim"), Qt::CaseInsensitive);
}

QStringList CLumInstrument::SlitValues() const {
  // QR4 has one slit value, QR5 two, and every other model five.
  if (mSettings.Model == QLatin1String("QR4")) {
    return {QStringLiteral("10")};
  }
  if (mSettings.Model == QLatin1String("QR5")) {
    return {QStringLiteral("10"), QStringLiteral("20")};
  }
  return {QStringLiteral("2.5"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20")};
}

QStringList CLumInstrument::FilterNames(bool pExcitation, bool* pFast) const {
  const QString side = pExcitation ? QStringLiteral("Ex") : QStringLiteral("Em");
  const QString ffa = side + QStringLiteral("FFA");
  if (pFast) {
    *pFast = false;
  }
  // A fitted FFA takes precedence over the filter wheel on the same side. With neither, the only
  // position is "Clear".
  if (HasWord(QStringLiteral("OpticalAcc"), ffa.toLatin1().constData())) {
    if (pFast) {
      *pFast = true;
    }
    return ListWords(ConfigText(ffa));
  }
  if (HasWord(QStringLiteral("OpticalAcc"), (side + QStringLiteral("FilterWheel")).toLatin1().constData())) {
    return ListWords(ConfigText(side + QStringLiteral("Filter")));
  }
  return {QStringLiteral("Clear")};
}

void CLumInstrument::ApplyDefaults() {
  const int64_t now = Now();
  mEx = SMono{400, 400, now, now};
  mEm = SMono{500, 500, now, now};
  const QStringList slits = SlitValues();
  // The lamp keeps its state across the reset of every other optical setting.
  const bool lampOn = mSet.LampOn;
  mSet = SLumOptics();
  mSet.LampOn = lampOn;
  // A model with a single slit value takes that value; the others start at 10.
  mSet.ExSlit = mSet.EmSlit = slits.size() == 1 ? slits.front().toDouble() : 10;
  mPhosCycle = 20;
  mIntTime = 1;
  mSubDC = false;
  mDarkMeasured = false;
  mTriggerEvent = false;
  mScan = SScanSetup();
  mTD = STimeDrive();
  mAcq.reset();
  mStirrer = QStringLiteral("Off");
  mPeltier.Reset(now);
  mChanger.Reset();
  mAutosampler.Reset();
  mPlateReader.Reset();
}

void CLumInstrument::Initialize(const QList<SLumConfigItem>& pConfig) {
  // Actions whose end has already come complete normally before the rest are stopped.
  mQueue.Update();
  // Whatever runs for any client ends: the instrument starts over.
  EndAllActions();
  QList<SLumConfigItem> config;
  for (const SLumConfigItem& item : pConfig) {
    if (IsIdentityKey(item.Key)) {
      continue;
    }
    // A "Sim" key is applied as a knob without its prefix, so "SimNoise" sets "Noise". A refused
    // value is ignored, and the item stays in the configuration.
    if (item.Key.startsWith(QLatin1String("Sim"), Qt::CaseInsensitive)) {
      ApplySetting(item.Key.mid(3), item.Value.ToString());
    }
    config.push_back(item);
  }
  // The key match ignores case, so "initlampon" from a client keeps its own value.
  for (const SLumConfigItem& item : DefaultConfig()) {
    const bool present = std::any_of(config.begin(), config.end(), [&](const SLumConfigItem& have) {
      return have.Key.compare(item.Key, Qt::CaseInsensitive) == 0;
    });
    if (!present) {
      config.push_back(item);
    }
  }
  mConfig = config;
  mCalibration.clear();
  // ApplyDefaults runs after the Sim knobs, so a Model knob already decides the slit width.
  ApplyDefaults();
  mHighRes = IsOn(Variant(ConfigText(QStringLiteral("HighResData"))));
  mOverInvalid = IsOn(Variant(ConfigText(QStringLiteral("OverInvalid"))));
  mEmCorr = IsOn(Variant(ConfigText(QStringLiteral("EMCorr"))));
  mPeltier.Corrected = IsOn(Variant(ConfigText(QStringLiteral("TempCorr"))));
  double accuracy = 0.5;
  // An unreadable TempAcc leaves the Peltier's accuracy as it was.
  if (ParseLumNumber(ConfigText(QStringLiteral("TempAcc")), accuracy)) {
    mPeltier.Accuracy = accuracy;
  }
  // Any text but "Reverse" means the normal direction.
  mSipper.Reverse = ConfigText(QStringLiteral("SipperDir")).compare(QLatin1String("Reverse"), Qt::CaseInsensitive) == 0;
  // A correction that cannot be read is none.
  if (!mPlateReader.SetCorrection(ConfigText(QStringLiteral("WPRXYCorr")).split(QLatin1Char(';')))) {
    mPlateReader.SetCorrection({QString()});
  }
  // The last InitLampOn item decides when a client sends more than one.
  bool lampOn = true;
  for (const SLumConfigItem& item : mConfig) {
    if (item.Key.compare(QLatin1String("InitLampOn"), Qt::CaseInsensitive) == 0) {
      lampOn = IsOn(item.Value);
    }
  }
  mSet.LampOn = lampOn;
  // Lamp hours count from here; Optics divides the elapsed ms by 3.6e6.
  mLampOnSince = Now();
  mInitialized = true;
  // Until mReadyAt, StatusCode reports 1 (initialising).
  mReadyAt = Now() + CLumActionQueue::Ms(kInitSeconds);
}

// Ids are filed upper-case, so lookups ignore case and a later curve with the same id replaces the
// earlier one.
void CLumInstrument::SetCalibration(const SLumCurve& pCurve) { mCalibration.insert(pCurve.Id.toUpper(), pCurve); }

bool CLumInstrument::Calibration(const QString& pId, SLumCurve& pCurve) const {
  auto it = mCalibration.find(pId.toUpper());
  if (it == mCalibration.end()) {
    return false;
  }
  pCurve = *it;
  return true;
}

const SLumCurve* CLumInstrument::TempCorrection() const {
  // The temperature correction is the curve filed under the id "TEMPCORRID".
  auto it = mCalibration.find(QStringLiteral("TEMPCORRID"));
  return it == mCalibration.end() ? nullptr : &*it;
}

QList<SLumConfigItem> CLumInstrument::InstInfo() {
  // During the warm-up (status 1) the instrument counts as online and shows its serial; when
  // offline the serial reads "~".
  const bool online = mInitialized && StatusCode() != 0;
  QList<SLumConfigItem> info = {
      {QStringLiteral("InstType"), QStringLiteral("ZOLK")},
      {QStringLiteral("InstSerial"), online ? mSettings.Model + QStringLiteral("-0001") : QStringLiteral("~")},
      {QStringLiteral("InstModel"), mSettings.Model},
  };
  // Before the first Initialize, the defaults stand in for the configuration.
  info += mInitialized ? mConfig : DefaultConfig();
  return info;
}

// ---------------------------------------------------------------- status

int32_t CLumInstrument::StatusCode() {
  mQueue.Update();
  const int64_t now = Now();
  // The lamp port is checked only after the warm-up. A missing port therefore still shows 1 for
  // the first kInitSeconds, then 0.
  if (!mInitialized || mSettings.Offline || (now >= mReadyAt && !PortAnswers(QStringLiteral("ComPortLS")))) {
    return 0;
  }
  if (now < mReadyAt) {
    return 1;
  }
  return Running() ? 3 : 2;
}

void CLumInstrument::Status(int32_t& pStatus, double& pIntensity, double& pTemp) {
  pStatus = StatusCode();
  const int64_t now = Now();
  pTemp = Temperature(now);
  // The intensity is read only when the status is 2 or 3, at the current grating positions with
  // 0.1 s of integration. Each call draws new noise.
  pIntensity = pStatus > 1 ? Reading(mEx.At(now), mEm.At(now), 0.1, now) : 0;
}

// ---------------------------------------------------------------- signal

SLumOptics CLumInstrument::Optics(int64_t pNow, double pEx, double pEm) const {
  SLumOptics o = mSet;
  // An excitation wavelength of 0 stays 0, without the wavelength error.
  o.ExWl = pEx == 0 ? 0 : pEx + mSettings.ExWlError;
  o.EmWl = pEm + mSettings.EmWlError;
  // Dark subtraction applies only after the dark current has been measured.
  o.SubtractDark = mSubDC && mDarkMeasured;
  // Example: 1.8e6 ms with the lamp on gives 0.5 hours; with the lamp off it gives 0.
  o.LampHours = mSet.LampOn ? static_cast<double>(pNow - mLampOnSince) / 3.6e6 : 0;
  o.DriftPerHour = mSettings.Drift;
  return o;
}

double CLumInstrument::Reading(double pEx, double pEm, double pTau, int64_t pNow) {
  const SLumOptics optics = Optics(pNow, pEx, pEm);
  const double mean = LumSignal(optics);
  // The noise follows the light that reached the detector, dark included.
  const double light = optics.SubtractDark ? mean + LumDarkSignal(optics.Voltage) : mean;
  // The noise sigma for the detected light and integration time is scaled by one standard normal
  // draw.
  return mean + LumNoiseSigma(light, pTau, mSettings.Noise) * mGauss(mRandom);
}

QString CLumInstrument::FormatPoint(double pValue) const {
  constexpr double kOverrange = 10000;
  // Above 10000 a point is either "~" (OverInvalid) or clipped. 12345.6 becomes "10000.00", or
  // "10000.0000" with HighResData.
  if (pValue > kOverrange) {
    if (mOverInvalid) {
      return QStringLiteral("~");
    }
    pValue = kOverrange;
  }
  return QString::number(pValue, 'f', mHighRes ? 4 : 2);
}

double CLumInstrument::Temperature(int64_t pNow) const {
  // A fitted Peltier gives its own temperature; a stirrer or sensor gives the 25 C bath; otherwise
  // the ambient value is used.
  if (AccessoryFitted("Peltier")) {
    return mPeltier.Sample(pNow);
  }
  return AccessoryFitted("Stirrer") || AccessoryFitted("TempSensor") ? kBath : CLumPeltier::kAmbient;
}

// ---------------------------------------------------------------- setup description

QString CLumInstrument::RangeOf(const SLumProperty& pProperty) const {
  // A property with a RangeOf function works out its range from this instrument; otherwise its
  // fixed Range applies.
  return pProperty.RangeOf ? pProperty.RangeOf(*this) : pProperty.Range;
}

QList<SLumSetupItem> CLumInstrument::SetupDesc() const {
  QList<SLumSetupItem> items;
  for (const SLumProperty& property : Properties()) {
    if (property.InSetupDesc()) {
      items.push_back({property.Id, property.Caption, property.DataType, property.Unit, property.Format,
                       RangeOf(property)});
    }
  }
  return items;
}

// The same filter and order as SetupDesc, so value k belongs to description item k.
std::vector<Variant> CLumInstrument::CurrentSetup() {
  mQueue.Update();
  std::vector<Variant> values;
  for (const SLumProperty& property : Properties()) {
    if (property.InSetupDesc()) {
      values.push_back(LumCurrentValue(property, property.Value(*this)));
    }
  }
  return values;
}
