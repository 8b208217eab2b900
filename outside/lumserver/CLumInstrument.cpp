#include "CLumInstrument.h"

#include <algorithm>
#include <cmath>

#include "kvbase/AppClock.h"
#include "LumMessages.h"

namespace {
constexpr double kInitSeconds = 3;
constexpr double kAmbient = 22;
constexpr double kBath = 25;

QStringList Words(const QString& pText) {
  QString text = pText.trimmed();
  if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}'))) {
    text = text.mid(1, text.size() - 2);
  }
  QStringList words = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString& word : words) {
    word = word.trimmed();
  }
  return words;
}

QString Choices(const QStringList& pNames) { return QLatin1Char('{') + pNames.join(QLatin1Char(';')) + QLatin1Char('}'); }

// Configuration properties the instrument needs, with what a fresh
// installation holds, so an echo of the configuration is always complete.
QList<SLumConfigItem> DefaultConfig() {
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
  return pKey.compare(QLatin1String("InstType"), Qt::CaseInsensitive) == 0 ||
         pKey.compare(QLatin1String("InstSerial"), Qt::CaseInsensitive) == 0 ||
         pKey.compare(QLatin1String("InstModel"), Qt::CaseInsensitive) == 0;
}

bool IsOn(const Variant& pValue) {
  if (pValue.GetKind() == Variant::Kind::Boolean) {
    return pValue.ToBool();
  }
  const QString text = pValue.ToString().trimmed();
  return text.compare(QLatin1String("On"), Qt::CaseInsensitive) == 0 ||
         text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1") ||
         text == QLatin1String("-1");
}

}  // namespace

double LumInterpolate(const std::vector<double>& pX, const std::vector<double>& pY, double pX0) {
  const size_t n = std::min(pX.size(), pY.size());
  if (n == 0) {
    return pX0;
  }
  if (n == 1) {
    return pY[0];
  }
  size_t i = 1;
  const bool rising = pX[n - 1] >= pX[0];
  while (i < n - 1 && (rising ? pX0 > pX[i] : pX0 < pX[i])) {
    ++i;
  }
  const double dx = pX[i] - pX[i - 1];
  if (dx == 0) {
    return pY[i];
  }
  return pY[i - 1] + (pY[i] - pY[i - 1]) * (pX0 - pX[i - 1]) / dx;
}

double CLumInstrument::SMono::At(int64_t pNow) const {
  if (pNow >= End || End <= Start) {
    return pNow >= Start ? To : From;
  }
  if (pNow <= Start) {
    return From;
  }
  return From + (To - From) * static_cast<double>(pNow - Start) / static_cast<double>(End - Start);
}

CLumInstrument::CLumInstrument(const SLumSimSettings& pSettings) : mSettings(pSettings), mRandom(pSettings.Seed) {
  mRealBase = RealNow();
  mLastReal = mRealBase;
  ApplyDefaults();
}

CLumInstrument::~CLumInstrument() = default;

// ---------------------------------------------------------------- time

int64_t CLumInstrument::RealNow() const {
  const int64_t now = CAppClock::Instance().NowMs();
  // A test may install a fresh clock that starts again at 0; instrument
  // time must still never run backwards.
  if (now < mLastReal) {
    mInstBase += static_cast<int64_t>(static_cast<double>(mLastReal - mRealBase) / mSettings.TimeScale);
    mRealBase = now;
  }
  mLastReal = now;
  return now;
}

int64_t CLumInstrument::Now() const {
  const int64_t real = RealNow();
  return mInstBase + static_cast<int64_t>(static_cast<double>(real - mRealBase) / mSettings.TimeScale);
}

int64_t CLumInstrument::RealDueMs(const SLumAction& pAction) const {
  if (pAction.Done) {
    return 0;
  }
  if (pAction.EndMs == SLumAction::kNever) {
    return INT64_MAX;
  }
  const double real = static_cast<double>(pAction.EndMs - mInstBase) * mSettings.TimeScale;
  return mRealBase + static_cast<int64_t>(std::ceil(real));
}

// ---------------------------------------------------------------- actions

LumActionPtr CLumInstrument::Finished(const QString& pResult, const QString& pAnswer) {
  auto action = std::make_shared<SLumAction>();
  action->Result = pResult;
  action->Answer = pAnswer;
  action->Done = true;
  return action;
}

LumActionPtr CLumInstrument::Timed(const QString& pSubsystem, double pSeconds,
                                   std::function<void(SLumAction&)> pComplete, std::function<void()> pStop) {
  const int64_t now = Now();
  auto action = std::make_shared<SLumAction>();
  if (pSeconds < 0 || pSubsystem.isEmpty()) {
    // An open end (waiting for the remote contact) queues nothing behind
    // it; every waiter ends at the same closure.
    action->EndMs = pSeconds < 0 ? SLumAction::kNever : now + Ms(pSeconds);
  } else {
    // An action on a subsystem that is still moving waits for it.
    int64_t& busy = mBusyUntil[pSubsystem];
    const int64_t start = std::max(now, busy);
    action->EndMs = start + Ms(pSeconds);
    busy = action->EndMs;
  }
  action->Complete = std::move(pComplete);
  action->Stop = std::move(pStop);
  action->Subsystem = pSubsystem;
  mActions.push_back(action);
  Update();
  return action;
}

void CLumInstrument::Update() {
  const int64_t now = Now();
  // In order of their ends, so that one action's effect is in place before
  // the next one (queued behind it) applies its own.
  std::sort(mActions.begin(), mActions.end(), [](const LumActionPtr& a, const LumActionPtr& b) {
    return a->EndMs < b->EndMs;
  });
  while (!mActions.empty() && mActions.front()->EndMs <= now) {
    LumActionPtr action = mActions.front();
    mActions.erase(mActions.begin());
    if (action->Complete) {
      action->Complete(*action);
    }
    action->Done = true;
  }
}

bool CLumInstrument::Running() {
  Update();
  return !mActions.empty() || (mAcq && mAcq->Running(Now()));
}

void CLumInstrument::EndAllActions() {
  for (const LumActionPtr& action : mActions) {
    if (action->Stop) {
      action->Stop();
    }
    action->Result = LumMsg::Answer(LumMsg::Stopped);
    action->Answer.clear();
    action->Done = true;
  }
  mActions.clear();
  mBusyUntil.clear();
}

void CLumInstrument::Cancel(const LumActionPtr& pAction) {
  auto it = std::find(mActions.begin(), mActions.end(), pAction);
  if (it == mActions.end()) {
    return;
  }
  mActions.erase(it);
  // The subsystem is free again unless another action queued behind it.
  auto busy = mBusyUntil.find(pAction->Subsystem);
  if (busy != mBusyUntil.end() && busy->second == pAction->EndMs) {
    busy->second = Now();
  }
  if (pAction->Stop) {
    pAction->Stop();
  }
  pAction->Result = LumMsg::Answer(LumMsg::Stopped);
  pAction->Done = true;
}

void CLumInstrument::EmergencyStop() {
  Update();
  const int64_t now = Now();
  EndAllActions();
  if (mAcq && mAcq->Running(now)) {
    mAcq->StoppedAt = now;
    // A scan's gratings stop where the scan had got to.
    const double ex = mEx.At(now);
    const double em = mEm.At(now);
    mEx = SMono{ex, ex, now, now};
    mEm = SMono{em, em, now, now};
  }
}

bool CLumInstrument::ApplySetting(const QString& pName, const QString& pValue) {
  const bool scale = pName.compare(QLatin1String("TimeScale"), Qt::CaseInsensitive) == 0;
  const int64_t now = Now();
  const int64_t real = RealNow();
  if (!mSettings.Set(pName, pValue)) {
    return false;
  }
  if (scale) {
    // Instrument time goes on from where it is, at the new pace.
    mInstBase = now;
    mRealBase = real;
  }
  if (pName.compare(QLatin1String("Seed"), Qt::CaseInsensitive) == 0) {
    mRandom.seed(mSettings.Seed);
  }
  return true;
}

// ---------------------------------------------------------------- objects and lock

int CLumInstrument::OpenObject() { return mNextObject++; }

void CLumInstrument::CloseObject(int pObject) {
  if (mLockHolder == pObject) {
    mLockHolder = 0;
  }
}

QString CLumInstrument::SetLock(int pObject, bool pLock) {
  if (!pLock) {
    if (mLockHolder == pObject) {
      mLockHolder = 0;
    }
    return QString();
  }
  if (mLockHolder != 0 && mLockHolder != pObject) {
    return LumMsg::Answer(LumMsg::Locked);
  }
  mLockHolder = pObject;
  return QString();
}

// ---------------------------------------------------------------- configuration

QString CLumInstrument::ConfigText(const QString& pKey) const {
  for (const SLumConfigItem& item : mConfig) {
    if (item.Key.compare(pKey, Qt::CaseInsensitive) == 0) {
      return item.Value.ToString();
    }
  }
  return QString();
}

bool CLumInstrument::HasWord(const QString& pKey, const char* pWord) const {
  for (const QString& word : Words(ConfigText(pKey))) {
    if (word.compare(QLatin1String(pWord), Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

bool CLumInstrument::AccessoryFitted(const char* pWord) const {
  const QString word = QString::fromLatin1(pWord);
  if (word == QLatin1String("Stirrer") && HasWord(QStringLiteral("SampleAcc"), "CellChanger4")) {
    return true;
  }
  return HasWord(QStringLiteral("SampleAcc"), pWord);
}

bool CLumInstrument::PortAnswers(const QString& pKey) const {
  const QString port = ConfigText(pKey).trimmed();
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
  if (HasWord(QStringLiteral("OpticalAcc"), ffa.toLatin1().constData())) {
    if (pFast) {
      *pFast = true;
    }
    return Words(ConfigText(ffa));
  }
  if (HasWord(QStringLiteral("OpticalAcc"), (side + QStringLiteral("FilterWheel")).toLatin1().constData())) {
    return Words(ConfigText(side + QStringLiteral("Filter")));
  }
  return {QStringLiteral("Clear")};
}

void CLumInstrument::ApplyDefaults() {
  const int64_t now = Now();
  mEx = SMono{400, 400, now, now};
  mEm = SMono{500, 500, now, now};
  const QStringList slits = SlitValues();
  const double slit = slits.size() == 1 ? slits.front().toDouble() : 10;
  mExSlit = slit;
  mEmSlit = slit;
  mExFilter = mEmFilter = mCutFilter = QStringLiteral("Clear");
  mMirrorIn = false;
  mMode = ELumMode::Fluor;
  mPhosDelay = 1;
  mPhosCycle = 20;
  mPhosGate = 1;
  mPhosFlash = 1;
  mExCorr = true;
  mIntTime = 1;
  mVoltage = 775;
  mSubDC = false;
  mDarkMeasured = false;
  mSimFactor = 0;
  mTriggerEvent = false;
  mScan = SScanSetup();
  mTD = STimeDrive();
  mAcq.reset();
  mStirrer = QStringLiteral("Off");
  mPeltier = SPeltier();
  mPeltier.At = now;
  mChangerPos = 1;
  mNeedleDown = false;
  mAsX = mAsY = 0;
  mWprX = mWprY = 0;
}

void CLumInstrument::Initialize(const QList<SLumConfigItem>& pConfig) {
  Update();
  // Whatever runs for any client ends: the instrument starts over.
  EndAllActions();
  QList<SLumConfigItem> config;
  for (const SLumConfigItem& item : pConfig) {
    if (IsIdentityKey(item.Key)) {
      continue;
    }
    if (item.Key.startsWith(QLatin1String("Sim"), Qt::CaseInsensitive)) {
      ApplySetting(item.Key.mid(3), item.Value.ToString());
    }
    config.push_back(item);
  }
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
  ApplyDefaults();
  mHighRes = IsOn(Variant(ConfigText(QStringLiteral("HighResData"))));
  mOverInvalid = IsOn(Variant(ConfigText(QStringLiteral("OverInvalid"))));
  mEmCorr = IsOn(Variant(ConfigText(QStringLiteral("EMCorr"))));
  mTempCorr = ConfigText(QStringLiteral("TempCorr")) == QLatin1String("On");
  double acc = 0.5;
  if (ParseLumNumber(ConfigText(QStringLiteral("TempAcc")), acc)) {
    mTempAcc = acc;
  }
  mSipperReverse = ConfigText(QStringLiteral("SipperDir")).compare(QLatin1String("Reverse"), Qt::CaseInsensitive) == 0;
  const QStringList corr = ConfigText(QStringLiteral("WPRXYCorr")).split(QLatin1Char(';'));
  double values[4] = {1, 0, 1, 0};
  bool ok = corr.size() == 4;
  for (int i = 0; ok && i < 4; ++i) {
    ok = ParseLumNumber(corr[i], values[i]);
  }
  for (int i = 0; i < 4; ++i) {
    mWprCorr[i] = ok ? values[i] : (i % 2 == 0 ? 1 : 0);
  }
  bool lampOn = true;
  for (const SLumConfigItem& item : mConfig) {
    if (item.Key.compare(QLatin1String("InitLampOn"), Qt::CaseInsensitive) == 0) {
      lampOn = IsOn(item.Value);
    }
  }
  mLampOn = lampOn;
  mLampOnSince = Now();
  mInitialized = true;
  mReadyAt = Now() + Ms(kInitSeconds);
}

void CLumInstrument::SetCalibration(const SLumCurve& pCurve) { mCalibration.insert(pCurve.Id.toUpper(), pCurve); }

bool CLumInstrument::Calibration(const QString& pId, SLumCurve& pCurve) const {
  auto it = mCalibration.find(pId.toUpper());
  if (it == mCalibration.end()) {
    return false;
  }
  pCurve = *it;
  return true;
}

QList<SLumConfigItem> CLumInstrument::InstInfo() {
  const bool online = mInitialized && StatusCode() != 0;
  QList<SLumConfigItem> info = {
      {QStringLiteral("InstType"), QStringLiteral("ZOLK")},
      {QStringLiteral("InstSerial"), online ? mSettings.Model + QStringLiteral("-0001") : QStringLiteral("~")},
      {QStringLiteral("InstModel"), mSettings.Model},
  };
  info += mInitialized ? mConfig : DefaultConfig();
  return info;
}

// ---------------------------------------------------------------- status

int32_t CLumInstrument::StatusCode() {
  Update();
  const int64_t now = Now();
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
  pIntensity = pStatus > 1 ? Reading(mEx.At(now), mEm.At(now), 0.1, now) : 0;
}

// ---------------------------------------------------------------- signal

SLumOptics CLumInstrument::Optics(int64_t pNow, double pEx, double pEm) const {
  SLumOptics o;
  o.ExWl = pEx == 0 ? 0 : pEx + mSettings.ExWlError;
  o.EmWl = pEm + mSettings.EmWlError;
  o.ExSlit = mExSlit;
  o.EmSlit = mEmSlit;
  o.LampOn = mLampOn;
  o.Mode = mMode;
  o.PhosDelay = mPhosDelay;
  o.PhosGate = mPhosGate;
  o.PhosFlash = mPhosFlash;
  o.ExCorr = mExCorr;
  o.Voltage = mVoltage;
  o.ExFilter = mExFilter;
  o.EmFilter = mEmFilter;
  o.CutFilter = mCutFilter;
  o.MirrorIn = mMirrorIn;
  o.SubtractDark = mSubDC && mDarkMeasured;
  o.SimFactor = mSimFactor;
  o.LampHours = mLampOn ? static_cast<double>(pNow - mLampOnSince) / 3.6e6 : 0;
  o.DriftPerHour = mSettings.Drift;
  return o;
}

double CLumInstrument::Reading(double pEx, double pEm, double pTau, int64_t pNow) {
  const SLumOptics optics = Optics(pNow, pEx, pEm);
  const double mean = LumSignal(optics);
  // The noise follows the light that reached the detector, dark included.
  const double light = optics.SubtractDark ? mean + LumDarkSignal(optics.Voltage) : mean;
  return mean + LumNoiseSigma(light, pTau, mSettings.Noise) * mGauss(mRandom);
}

QString CLumInstrument::FormatPoint(double pValue) const {
  constexpr double kOverrange = 10000;
  if (pValue > kOverrange) {
    if (mOverInvalid) {
      return QStringLiteral("~");
    }
    pValue = kOverrange;
  }
  return QString::number(pValue, 'f', mHighRes ? 4 : 2);
}

// ---------------------------------------------------------------- temperature

double CLumInstrument::Temperature(int64_t pNow, double* pBlock) const {
  if (AccessoryFitted("Peltier")) {
    // Block and sample relax towards their targets (time constants 20 s
    // and 40 s); the sample lags a little behind the block towards the room.
    const double t = static_cast<double>(std::max<int64_t>(pNow - mPeltier.At, 0)) / 1000;
    const double target = mPeltier.Target;
    const double block = target + (mPeltier.Block - target) * std::exp(-t / 20);
    const double sampleTarget = target - 0.03 * (target - kAmbient);
    const double sample = sampleTarget + (mPeltier.Sample - sampleTarget) * std::exp(-t / 40);
    if (pBlock) {
      *pBlock = block;
    }
    return sample;
  }
  const double bath = AccessoryFitted("Stirrer") || AccessoryFitted("TempSensor") ? kBath : kAmbient;
  if (pBlock) {
    *pBlock = bath;
  }
  return bath;
}

void CLumInstrument::SetPeltierTarget(double pSetPoint, int64_t pNow) {
  double block = 0;
  mPeltier.Sample = Temperature(pNow, &block);
  mPeltier.Block = block;
  mPeltier.At = pNow;
  mPeltier.SetPoint = pSetPoint;
  mPeltier.Regulating = true;
  SLumCurve table;
  // With the calibration in use the block is driven to the temperature at
  // which the sample reaches the set point.
  if (mTempCorr && Calibration(QStringLiteral("TempCorrID"), table) && table.X.size() >= 2) {
    mPeltier.Target = LumInterpolate(table.Y, table.X, pSetPoint);
  } else {
    mPeltier.Target = pSetPoint;
  }
}

// ---------------------------------------------------------------- setup description

QList<SLumSetupItem> CLumInstrument::SetupDesc() const {
  bool exFast = false;
  bool emFast = false;
  const QStringList exNames = FilterNames(true, &exFast);
  const QStringList emNames = FilterNames(false, &emFast);
  const QString slits = Choices(SlitValues());
  const QString mirror = HasWord(QStringLiteral("OpticalAcc"), "EmMirror") ? QStringLiteral("{Out;In}")
                                                                          : QStringLiteral("{Out}");
  return {
      {QStringLiteral("Lamp"), QStringLiteral("Lamp"), 4, QString(), QString(), QStringLiteral("{On;Off}")},
      {QStringLiteral("LumMode"), QStringLiteral("Mode"), 4, QString(), QString(), QStringLiteral("{Fluor;Phos;Biolum}")},
      {QStringLiteral("PhosDelay"), QStringLiteral("Delay"), 2, QStringLiteral("ms"), QStringLiteral("0.00"),
       QStringLiteral("[0.00;9000]")},
      {QStringLiteral("PhosCycle"), QStringLiteral("Cycle"), 3, QStringLiteral("ms"), QStringLiteral("0"),
       QStringLiteral("[16;9980]")},
      {QStringLiteral("PhosGate"), QStringLiteral("Gate"), 2, QStringLiteral("ms"), QStringLiteral("0.00"),
       QStringLiteral("[0.01;500]")},
      {QStringLiteral("PhosFlash"), QStringLiteral("Flash"), 3, QString(), QStringLiteral("0"), QStringLiteral("[1;10]")},
      {QStringLiteral("ExCorr"), QStringLiteral("Ex. Correction"), 4, QString(), QString(), QStringLiteral("{On;Off}")},
      {QStringLiteral("ExWl"), QStringLiteral("Ex. Wavelength"), 2, QStringLiteral("nm"), QStringLiteral("0.0"),
       QStringLiteral("[200;800]")},
      {QStringLiteral("EmWl"), QStringLiteral("Em. Wavelength"), 2, QStringLiteral("nm"), QStringLiteral("0.0"),
       QStringLiteral("[200;900]")},
      {QStringLiteral("ExSlit"), QStringLiteral("Ex. Slit"), 2, QStringLiteral("nm"), QStringLiteral("0.0"), slits},
      {QStringLiteral("EmSlit"), QStringLiteral("Em. Slit"), 2, QStringLiteral("nm"), QStringLiteral("0.0"), slits},
      {QStringLiteral("EmCutFilter"), QStringLiteral("Cut-off Filter"), 4, QString(), QString(),
       QStringLiteral("{Clear;290;350;390;430;515}")},
      {QStringLiteral("EmMirror"), QStringLiteral("Total Emission Mirror"), 4, QString(), QString(), mirror},
      {QStringLiteral("EmFilter"), QStringLiteral("Em. Filter"), 4, QString(), QString(), Choices(emNames)},
      {QStringLiteral("ExFilter"), QStringLiteral("Ex. Filter"), 4, QString(), QString(), Choices(exNames)},
      {QStringLiteral("IntTime"), QStringLiteral("Integration Time"), 2, QStringLiteral("s"), QStringLiteral("0.00"),
       QStringLiteral("[0.01;100]")},
      {QStringLiteral("Voltage"), QStringLiteral("Gain"), 2, QStringLiteral("V"), QStringLiteral("0"),
       QStringLiteral("[200;1000]")},
  };
}

std::vector<Variant> CLumInstrument::CurrentSetup() {
  Update();
  const int64_t now = Now();
  auto onOff = [](bool pOn) { return Variant(pOn ? QStringLiteral("On") : QStringLiteral("Off")); };
  return {
      onOff(mLampOn),
      Variant(CurrentText(QStringLiteral("LumMode"))),
      Variant(mPhosDelay),
      Variant(static_cast<int32_t>(std::lround(mPhosCycle))),
      Variant(mPhosGate),
      Variant(static_cast<int32_t>(mPhosFlash)),
      onOff(mExCorr),
      Variant(std::round(mEx.At(now) * 10) / 10),
      Variant(std::round(mEm.At(now) * 10) / 10),
      Variant(mExSlit),
      Variant(mEmSlit),
      Variant(mCutFilter),
      Variant(mMirrorIn ? QStringLiteral("In") : QStringLiteral("Out")),
      Variant(mEmFilter),
      Variant(mExFilter),
      Variant(mIntTime),
      Variant(mVoltage),
  };
}

QString CLumInstrument::CurrentText(const QString& pId) {
  const int64_t now = Now();
  auto is = [&](const char* pName) { return pId.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0; };
  auto number = [](double pValue, int pDecimals) { return QString::number(pValue, 'f', pDecimals); };
  if (is("Lamp")) return mLampOn ? QStringLiteral("On") : QStringLiteral("Off");
  if (is("LumMode")) {
    return mMode == ELumMode::Fluor ? QStringLiteral("Fluor")
                                    : (mMode == ELumMode::Phos ? QStringLiteral("Phos") : QStringLiteral("Biolum"));
  }
  if (is("PhosDelay")) return number(mPhosDelay, 2);
  if (is("PhosCycle")) return number(mPhosCycle, 0);
  if (is("PhosGate")) return number(mPhosGate, 2);
  if (is("PhosFlash")) return QString::number(mPhosFlash);
  if (is("ExCorr")) return mExCorr ? QStringLiteral("On") : QStringLiteral("Off");
  if (is("ExWl")) return number(mEx.At(now), 1);
  if (is("EmWl")) return number(mEm.At(now), 1);
  if (is("ExSlit")) return number(mExSlit, 1);
  if (is("EmSlit")) return number(mEmSlit, 1);
  if (is("EmCutFilter")) return mCutFilter;
  if (is("EmMirror")) return mMirrorIn ? QStringLiteral("In") : QStringLiteral("Out");
  if (is("EmFilter")) return mEmFilter;
  if (is("ExFilter")) return mExFilter;
  if (is("IntTime")) return number(mIntTime, 2);
  if (is("Voltage")) return number(mVoltage, 0);
  return QString();
}
