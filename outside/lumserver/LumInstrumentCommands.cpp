// The command set of the simulated instrument: what each verb and property
// id does, how long it takes and what it answers.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "kvbase/CMathUtil.h"
#include "CLumInstrument.h"
#include "LumMessages.h"

namespace {
constexpr double kMonoSpeed = 200;  // nm/s slew (12000 nm/min)
constexpr double kSettle = 0.2;     // s after every move

bool Same(const QString& pA, const char* pB) { return pA.compare(QLatin1String(pB), Qt::CaseInsensitive) == 0; }

QString Invalid(const SLumCommand& pCmd) {
  return LumMsg::Answer(LumMsg::InvValue, pCmd.Id + QLatin1Char('=') + pCmd.Values.join(QLatin1Char(';')));
}

// Exactly one field, a number, within [pMin;pMax].
bool OneNumber(const SLumCommand& pCmd, double& pValue, double pMin = -1e300, double pMax = 1e300) {
  return pCmd.Values.size() == 1 && ParseLumNumber(pCmd.Values[0], pValue) && pValue >= pMin && pValue <= pMax;
}

// Exactly one field, one of pChoices (compared without regard to case); the
// canonical spelling comes back in pValue.
bool OneChoice(const SLumCommand& pCmd, const QStringList& pChoices, QString& pValue) {
  if (pCmd.Values.size() != 1) {
    return false;
  }
  for (const QString& choice : pChoices) {
    if (choice.compare(pCmd.Values[0], Qt::CaseInsensitive) == 0) {
      pValue = choice;
      return true;
    }
  }
  return false;
}

bool OnOff(const SLumCommand& pCmd, bool& pOn) {
  QString value;
  if (!OneChoice(pCmd, {QStringLiteral("On"), QStringLiteral("Off"), QStringLiteral("True"), QStringLiteral("False")},
                 value)) {
    return false;
  }
  pOn = value == QLatin1String("On") || value == QLatin1String("True");
  return true;
}

bool Numbers(const QStringList& pFields, int pCount, std::vector<double>& pValues) {
  if (pFields.size() != pCount) {
    return false;
  }
  pValues.assign(pCount, 0);
  for (int i = 0; i < pCount; ++i) {
    if (!ParseLumNumber(pFields[i], pValues[i])) {
      return false;
    }
  }
  return true;
}

// Stores pValue in the field named pName; false for a name not listed.
bool NumberField(const QString& pName, double pValue, std::initializer_list<std::pair<const char*, double*>> pFields) {
  for (const auto& field : pFields) {
    if (Same(pName, field.first)) {
      *field.second = pValue;
      return true;
    }
  }
  return false;
}

bool ExInRange(double pWl) { return pWl >= 200 && pWl <= 800; }
bool EmInRange(double pWl) { return pWl >= 200 && pWl <= 900; }
}  // namespace

LumActionPtr CLumInstrument::Execute(int pObject, const QString& pCommand) {
  Update();
  SLumCommand cmd;
  const QString error = ParseLumCommand(pCommand, cmd);
  if (!error.isEmpty()) {
    return Finished(error);
  }
  // The test hooks work in every state, so a test can take an offline
  // instrument back online.
  if ((cmd.IsVerb("Set") || cmd.IsVerb("SetM")) && cmd.Id.startsWith(QLatin1String("Sim."), Qt::CaseInsensitive)) {
    const QString name = cmd.Id.mid(4);
    const QString value = cmd.Values.join(QLatin1Char(';'));
    if (Same(name, "Trigger")) {
      mTriggerEvent = true;
      for (const LumActionPtr& action : mActions) {
        if (action->Subsystem == QLatin1String("Trigger")) {
          action->EndMs = Now();
        }
      }
      Update();
      return Finished(QString());
    }
    return Finished(ApplySetting(name, value) ? QString() : Invalid(cmd));
  }
  const int32_t status = StatusCode();
  if (status == 0) {
    return Finished(LumMsg::Answer(LumMsg::Offline));
  }
  if (status == 1) {
    return Finished(LumMsg::Answer(LumMsg::NotReady));
  }
  QString injected;
  if (FailInjected(cmd, injected)) {
    return Finished(injected);
  }
  return Dispatch(cmd);
}

bool CLumInstrument::FailInjected(const SLumCommand& pCmd, QString& pResult) {
  if (mSettings.FailNext.isEmpty()) {
    return false;
  }
  const QString target = mSettings.FailNext.section(QLatin1Char(':'), 0, 0).trimmed();
  const QString key = mSettings.FailNext.section(QLatin1Char(':'), 1).trimmed();
  if (target.compare(pCmd.Verb, Qt::CaseInsensitive) != 0 && target.compare(pCmd.Id, Qt::CaseInsensitive) != 0) {
    return false;
  }
  mSettings.FailNext.clear();
  pResult = LumMsg::Answer(key.isEmpty() ? QString::fromLatin1(LumMsg::InvValue) : key, QStringLiteral("injected"));
  return true;
}

LumActionPtr CLumInstrument::Dispatch(const SLumCommand& pCmd) {
  if (pCmd.IsVerb("Set") || pCmd.IsVerb("SetM")) {
    return SetProperty(pCmd);
  }
  if (pCmd.IsVerb("Get")) {
    if (pCmd.HasValue) {
      return Finished(LumMsg::Answer(LumMsg::Syntax, pCmd.Id));
    }
    return GetProperty(pCmd);
  }
  if (pCmd.IsVerb("Enable")) {
    return Enable(pCmd);
  }
  if (pCmd.IsVerb("Run") && !pCmd.IsId("AS.Pump")) {
    return Run(pCmd);
  }
  if (pCmd.IsVerb("Wait")) {
    if (!pCmd.IsId("Trigger")) {
      return Finished(LumMsg::Answer(LumMsg::UnknownProp, pCmd.Id));
    }
    const double delay = mSettings.TriggerDelay;
    auto action = Timed(QString(), delay > 0 ? delay : -1, [this](SLumAction&) { mTriggerEvent = true; });
    action->Subsystem = QStringLiteral("Trigger");
    return action;
  }
  return AccessoryAction(pCmd);
}

// ---------------------------------------------------------------- Set

LumActionPtr CLumInstrument::SetProperty(const SLumCommand& pCmd) {
  const QString& id = pCmd.Id;
  // Only these take several ";"-separated fields; anywhere else a second
  // field is refused, so that no text can smuggle in a second command.
  const bool multi = Same(id, "Wl") || Same(id, "AS.Pos") || Same(id, "WPR.Pos") || Same(id, "WPR.XYCorr") ||
                     Same(id, "Sipper.Pump");
  if (!pCmd.HasValue && !Same(id, "AS.Up")) {
    return Finished(LumMsg::Answer(LumMsg::Syntax, id));
  }
  if (!multi && pCmd.Values.size() > 1) {
    return Finished(LumMsg::Answer(LumMsg::Syntax, id));
  }
  const bool optics = Same(id, "Wl") || Same(id, "ExWl") || Same(id, "EmWl") || Same(id, "ExSlit") ||
                      Same(id, "EmSlit") || Same(id, "ExFilter") || Same(id, "EmFilter") || Same(id, "EmCutFilter") ||
                      Same(id, "EmMirror") || Same(id, "LumMode") || Same(id, "Voltage") || Same(id, "IntTime");
  if (optics) {
    if (mAcq && mAcq->Running(Now())) {
      return Finished(LumMsg::Answer(LumMsg::InstBusy, id));
    }
    return SetOptics(pCmd);
  }
  return SetAccessory(pCmd);
}

LumActionPtr CLumInstrument::SetOptics(const SLumCommand& pCmd) {
  const QString& id = pCmd.Id;
  double v = 0;
  QString text;
  if (Same(id, "Wl")) {
    std::vector<double> wl;
    if (pCmd.Values.size() == 1 && Numbers(pCmd.Values, 1, wl) && (wl[0] == 0 || ExInRange(wl[0]))) {
      return MoveMonochromators(wl[0], 0, true, false);
    }
    if (Numbers(pCmd.Values, 2, wl) && (wl[0] == 0 || ExInRange(wl[0])) && EmInRange(wl[1])) {
      return MoveMonochromators(wl[0], wl[1], true, true);
    }
    return Finished(Invalid(pCmd));
  }
  if (Same(id, "ExWl")) {
    // 0 is zero order: the grating passes the lamp's white light.
    if (!OneNumber(pCmd, v) || !(v == 0 || ExInRange(v))) {
      return Finished(Invalid(pCmd));
    }
    return MoveMonochromators(v, 0, true, false);
  }
  if (Same(id, "EmWl")) {
    if (!OneNumber(pCmd, v, 200, 900)) {
      return Finished(Invalid(pCmd));
    }
    return MoveMonochromators(0, v, false, true);
  }
  if (Same(id, "ExSlit") || Same(id, "EmSlit")) {
    const bool ex = Same(id, "ExSlit");
    const QStringList slits = SlitValues();
    const bool known = OneNumber(pCmd, v) && std::any_of(slits.begin(), slits.end(), [&](const QString& pSlit) {
                         return std::abs(pSlit.toDouble() - v) < 1e-6;
                       });
    if (!known) {
      return Finished(Invalid(pCmd));
    }
    return Timed(QStringLiteral("Slits"), 0.3, [this, ex, v](SLumAction&) { (ex ? mExSlit : mEmSlit) = v; });
  }
  if (Same(id, "ExFilter")) {
    bool fast = false;
    const QStringList names = FilterNames(true, &fast);
    return MoveFilter(mExFilter, names, fast, pCmd.Values.value(0), "ExFilter");
  }
  if (Same(id, "EmFilter")) {
    bool fast = false;
    const QStringList names = FilterNames(false, &fast);
    return MoveFilter(mEmFilter, names, fast, pCmd.Values.value(0), "EmFilter");
  }
  if (Same(id, "EmCutFilter")) {
    const QStringList edges = {QStringLiteral("Clear"), QStringLiteral("290"), QStringLiteral("350"),
                               QStringLiteral("390"),   QStringLiteral("430"), QStringLiteral("515")};
    int target = -1;
    for (int i = 0; i < edges.size(); ++i) {
      double edge = 0;
      if (edges[i].compare(pCmd.Values.value(0), Qt::CaseInsensitive) == 0 ||
          (i > 0 && ParseLumNumber(pCmd.Values.value(0), edge) && edge == edges[i].toDouble())) {
        target = i;
      }
    }
    if (target < 0) {
      return Finished(Invalid(pCmd));
    }
    const int from = std::max<int>(0, static_cast<int>(edges.indexOf(mCutFilter)));
    const QString name = edges[target];
    return Timed(QStringLiteral("CutFilter"), 0.4 * std::abs(target - from),
                 [this, name](SLumAction&) { mCutFilter = name; });
  }
  if (Same(id, "EmMirror")) {
    if (!OneChoice(pCmd, {QStringLiteral("Out"), QStringLiteral("In")}, text)) {
      return Finished(Invalid(pCmd));
    }
    const bool in = text == QLatin1String("In");
    if (in && !HasWord(QStringLiteral("OpticalAcc"), "EmMirror")) {
      return Finished(LumMsg::Answer(LumMsg::NotFitted, QStringLiteral("EmMirror")));
    }
    return Timed(QStringLiteral("Mirror"), in == mMirrorIn ? 0 : 0.5, [this, in](SLumAction&) { mMirrorIn = in; });
  }
  if (Same(id, "LumMode")) {
    if (!OneChoice(pCmd, {QStringLiteral("Fluor"), QStringLiteral("Phos"), QStringLiteral("Biolum")}, text)) {
      return Finished(Invalid(pCmd));
    }
    mMode = text == QLatin1String("Fluor") ? ELumMode::Fluor
                                           : (text == QLatin1String("Phos") ? ELumMode::Phos : ELumMode::Biolum);
    return Finished(QString());
  }
  if (Same(id, "Voltage")) {
    if (!OneNumber(pCmd, v, 200, 1000)) {
      return Finished(Invalid(pCmd));
    }
    mVoltage = v;
    return Finished(QString());
  }
  // IntTime
  if (!OneNumber(pCmd, v, 0.01, 100)) {
    return Finished(Invalid(pCmd));
  }
  mIntTime = v;
  return Finished(QString());
}

LumActionPtr CLumInstrument::SetAccessory(const SLumCommand& pCmd) {
  const QString& id = pCmd.Id;
  double v = 0;
  bool on = false;
  QString text;
  std::vector<double> values;
  auto done = [this]() { return Finished(QString()); };
  auto invalid = [&]() { return Finished(Invalid(pCmd)); };

  if (Same(id, "Lamp")) {
    if (!OnOff(pCmd, on)) return invalid();
    if (on && !mLampOn) {
      mLampOnSince = Now();
    }
    mLampOn = on;
    return done();
  }
  if (Same(id, "PhosDelay") || Same(id, "PhosCycle") || Same(id, "PhosGate") || Same(id, "PhosFlash")) {
    // Outside phosphorescence mode the hidden entries are written as they
    // are; only the mode that uses them checks their ranges.
    if (!OneNumber(pCmd, v)) return invalid();
    const bool phos = mMode == ELumMode::Phos;
    if (Same(id, "PhosDelay")) {
      if (phos && (v < 0 || v > 9000)) return invalid();
      mPhosDelay = v;
    } else if (Same(id, "PhosCycle")) {
      if (phos && (v < 16 || v > 9980)) return invalid();
      mPhosCycle = v;
    } else if (Same(id, "PhosGate")) {
      if (phos && (v < 0.01 || v > 500)) return invalid();
      mPhosGate = v;
    } else {
      if (phos && (v < 1 || v > 10)) return invalid();
      mPhosFlash = static_cast<int>(std::lround(v));
    }
    return done();
  }
  if (Same(id, "ExCorr")) {
    if (!OnOff(pCmd, on)) return invalid();
    mExCorr = on;
    return done();
  }
  if (Same(id, "SubDC")) {
    if (!OnOff(pCmd, on)) return invalid();
    mSubDC = on;
    return done();
  }
  if (Same(id, "Scan.HighResData") || Same(id, "HighResData")) {
    if (!OnOff(pCmd, on)) return invalid();
    mHighRes = on;
    return done();
  }
  if (Same(id, "OverInvalid")) {
    if (!OnOff(pCmd, on)) return invalid();
    mOverInvalid = on;
    return done();
  }
  if (Same(id, "EMCorr")) {
    // Stored only: the acquisition modules apply the correction curve.
    if (!OnOff(pCmd, on)) return invalid();
    mEmCorr = on;
    return done();
  }
  if (Same(id, "SimFactor")) {
    if (!OneNumber(pCmd, v, 0)) return invalid();
    mSimFactor = v;
    return done();
  }
  if (id.startsWith(QLatin1String("Scan."), Qt::CaseInsensitive)) {
    const QString part = id.mid(5);
    if (!OneNumber(pCmd, v)) return invalid();
    if (Same(part, "Type")) {
      if (v != std::floor(v) || v < 1 || v > 4) return invalid();
      mScan.Type = static_cast<int>(v);
      return done();
    }
    return NumberField(part, v, {{"Start", &mScan.Start}, {"End", &mScan.End}, {"Interval", &mScan.Interval},
                                 {"Speed", &mScan.Speed}})
               ? done()
               : Finished(LumMsg::Answer(LumMsg::UnknownProp, id));
  }
  if (id.startsWith(QLatin1String("TD."), Qt::CaseInsensitive)) {
    const QString part = id.mid(3);
    if (Same(part, "Type")) {
      if (!OneChoice(pCmd, {QStringLiteral("FixWave"), QStringLiteral("ShortPhos"), QStringLiteral("1"),
                            QStringLiteral("2")},
                     text)) {
        return invalid();
      }
      mTD.Type = text == QLatin1String("2") || text == QLatin1String("ShortPhos") ? QStringLiteral("ShortPhos")
                                                                                 : QStringLiteral("FixWave");
      return done();
    }
    if (!OneNumber(pCmd, v)) return invalid();
    return NumberField(part, v, {{"Start", &mTD.Start}, {"End", &mTD.End}, {"Interval", &mTD.Interval},
                                 {"Resp", &mTD.Resp}})
               ? done()
               : Finished(LumMsg::Answer(LumMsg::UnknownProp, id));
  }
  if (Same(id, "TempAcc")) {
    if (!OneNumber(pCmd, v) || !(v == 0.5 || v == 0.2 || v == 0.1)) return invalid();
    mTempAcc = v;
    return done();
  }
  if (Same(id, "TempCorr")) {
    if (!OnOff(pCmd, on)) return invalid();
    mTempCorr = on;
    return done();
  }
  if (Same(id, "Sipper.Dir")) {
    if (!OneChoice(pCmd, {QStringLiteral("Normal"), QStringLiteral("Reverse")}, text)) return invalid();
    mSipperReverse = text == QLatin1String("Reverse");
    return done();
  }
  if (Same(id, "WPR.XYCorr")) {
    // "" means no correction.
    if (pCmd.Values.size() == 1 && pCmd.Values[0].isEmpty()) {
      values = {1, 0, 1, 0};
    } else if (!Numbers(pCmd.Values, 4, values)) {
      return invalid();
    }
    std::copy(values.begin(), values.end(), mWprCorr);
    return done();
  }
  if (Same(id, "Stirrer") || Same(id, "TempSet") || Same(id, "Sipper.Pump") || Same(id, "Changer.Pos") ||
      id.startsWith(QLatin1String("AS."), Qt::CaseInsensitive) || Same(id, "WPR.Pos")) {
    return AccessoryAction(pCmd);
  }
  return Finished(LumMsg::Answer(LumMsg::UnknownProp, id));
}

LumActionPtr CLumInstrument::MoveMonochromators(double pEx, double pEm, bool pMoveEx, bool pMoveEm) {
  const int64_t now = Now();
  const int64_t start = std::max(now, mBusyUntil[QStringLiteral("Mono")]);
  // Both gratings turn at once; the slower one sets the time, and the
  // command ends after the settling time that follows the travel.
  auto travel = [](double pFrom, double pTo) { return std::abs(pTo - pFrom) / kMonoSpeed; };
  const double exTime = pMoveEx ? travel(mEx.To, pEx) : 0;
  const double emTime = pMoveEm ? travel(mEm.To, pEm) : 0;
  if (pMoveEx) {
    mEx = SMono{mEx.To, pEx, start, start + Ms(exTime)};
  }
  if (pMoveEm) {
    mEm = SMono{mEm.To, pEm, start, start + Ms(emTime)};
  }
  const double seconds = exTime + emTime > 0 ? std::max(exTime, emTime) + kSettle : 0;
  // An emergency stop leaves the gratings where they are at that moment.
  auto stop = [this]() {
    const int64_t at = Now();
    const double ex = mEx.At(at);
    const double em = mEm.At(at);
    mEx = SMono{ex, ex, at, at};
    mEm = SMono{em, em, at, at};
  };
  return Timed(QStringLiteral("Mono"), seconds, nullptr, stop);
}

LumActionPtr CLumInstrument::MoveFilter(QString& pPosition, const QStringList& pNames, bool pFastAccessory,
                                        const QString& pName, const char* pSubsystem) {
  int target = -1;
  for (int i = 0; i < pNames.size(); ++i) {
    if (pNames[i].compare(pName, Qt::CaseInsensitive) == 0) {
      target = i;
    }
  }
  if (target < 0) {
    // Without a wheel only the open beam exists.
    const bool fitted = !(pNames.size() == 1 && pNames[0] == QLatin1String("Clear"));
    return Finished(LumMsg::Answer(fitted ? LumMsg::InvValue : LumMsg::NotFitted, pName));
  }
  const int from = static_cast<int>(pNames.indexOf(pPosition));
  int steps = from < 0 ? 1 : std::abs(target - from);
  steps = std::min<int>(steps, static_cast<int>(pNames.size()) - steps);  // the wheel turns the shorter way
  const double seconds = pFastAccessory ? (target == from ? 0 : 0.05) : 0.4 * steps;
  const QString name = pNames[target];
  QString* position = &pPosition;
  return Timed(QString::fromLatin1(pSubsystem), seconds, [position, name](SLumAction&) { *position = name; });
}

// ---------------------------------------------------------------- Get

LumActionPtr CLumInstrument::GetProperty(const SLumCommand& pCmd) {
  const QString& id = pCmd.Id;
  if (Same(id, "Scan.Intensity") || Same(id, "TD.Intensity")) {
    return ReadData(Same(id, "Scan.Intensity"));
  }
  if (Same(id, "Int")) {
    return ReadIntensity();
  }
  if (Same(id, "Inst.Type")) {
    return Finished(QString(), mSettings.Model);
  }
  if (Same(id, "TempCurr")) {
    const QString check = AccessoryCheck("Peltier");
    if (!check.isEmpty()) {
      return Finished(check);
    }
    double block = 0;
    const double sample = Temperature(Now(), &block);
    // The display value: the sample temperature the calibration says the
    // block gives, or the block itself without it.
    SLumCurve table;
    double shown = block;
    if (mTempCorr && Calibration(QStringLiteral("TempCorrID"), table) && table.X.size() >= 2) {
      shown = LumInterpolate(table.X, table.Y, block);
    }
    shown += mTempAcc / 10 * (2 * std::uniform_real_distribution<double>(0, 1)(mRandom) - 1);
    return Finished(QString(), QString::number(shown, 'f', 2) + QLatin1Char(';') + QString::number(sample, 'f', 2));
  }
  if (Same(id, "SimFactor")) {
    return Finished(QString(), QString::number(mSimFactor));
  }
  if (Same(id, "Changer.Pos")) {
    return Finished(QString(), QString::number(mChangerPos));
  }
  if (Same(id, "Stirrer")) {
    return Finished(QString(), mStirrer);
  }
  const QString value = CurrentText(id);
  if (value.isNull()) {
    return Finished(LumMsg::Answer(LumMsg::UnknownProp, id));
  }
  return Finished(QString(), value);
}

LumActionPtr CLumInstrument::ReadIntensity() {
  return Timed(QStringLiteral("Detector"), mIntTime, [this](SLumAction& pAction) {
    const int64_t now = Now();
    const double value = Reading(mEx.At(now), mEm.At(now), mIntTime, now);
    pAction.Answer = FormatPoint(value) + QLatin1Char(',') + QString::number(Temperature(now), 'f', 1) +
                     QLatin1Char(',') + (mTriggerEvent ? QStringLiteral("1") : QStringLiteral("0"));
    mTriggerEvent = false;
  });
}

LumActionPtr CLumInstrument::ReadData(bool pScan) {
  const int64_t now = Now();
  if (!mAcq || mAcq->Scan != pScan) {
    return Finished(LumMsg::EndOfDataText());
  }
  SAcquisition& acq = *mAcq;
  auto readyBy = [&acq](int64_t pTime) {
    const int64_t first = acq.Start + acq.FirstMs;
    if (pTime < first) {
      return 0;
    }
    const int64_t steps = acq.StepMs > 0 ? (pTime - first) / acq.StepMs + 1 : acq.Count;
    return static_cast<int>(std::min<int64_t>(steps, acq.Count));
  };
  int ready = 0;
  if (acq.StoppedAt >= 0) {
    // After an emergency stop: once what was measured, then "stopped" until
    // the next Enable or Run, never the end of data, so a reader can tell
    // an aborted acquisition from a finished one.
    if (acq.StopReported) {
      return Finished(LumMsg::Answer(LumMsg::Stopped));
    }
    acq.StopReported = true;
    ready = readyBy(acq.StoppedAt);
  } else {
    if (acq.Delivered >= acq.Count) {
      return Finished(LumMsg::EndOfDataText());
    }
    ready = readyBy(now);
  }
  QStringList points;
  for (int k = acq.Delivered; k < ready; ++k) {
    double ex = 0;
    double em = 0;
    acq.Path(k, ex, em);
    points << FormatPoint(Reading(ex, em, acq.Tau, acq.ReadyMs(k)));
  }
  acq.Delivered = std::max(acq.Delivered, ready);
  return Finished(QString(), points.join(QLatin1Char(';')));
}

// ---------------------------------------------------------------- Enable and Run

LumActionPtr CLumInstrument::Enable(const SLumCommand& pCmd) {
  if (mAcq && mAcq->Running(Now())) {
    return Finished(LumMsg::Answer(LumMsg::InstBusy, pCmd.Id));
  }
  if (pCmd.IsId("Phos")) {
    if (mMode == ELumMode::Phos && !(mPhosDelay + mPhosGate < mPhosCycle)) {
      return Finished(LumMsg::Answer(LumMsg::PhosTiming));
    }
    return Finished(QString());
  }
  if (pCmd.IsId("Scan")) {
    SScanSetup& s = mScan;
    const bool exScanned = s.Type != 2;
    auto inRange = [&](double pWl) { return exScanned ? ExInRange(pWl) : EmInRange(pWl); };
    if (s.Type < 1 || s.Type > 4 || !inRange(s.Start) || !inRange(s.End) || s.Interval <= 0 || s.Speed < 10 ||
        s.Speed > 1500) {
      return Finished(LumMsg::Answer(LumMsg::InvValue, QStringLiteral("Scan")));
    }
    if (mMirrorIn && s.Type != 1) {
      return Finished(LumMsg::Answer(LumMsg::MirrorIn));
    }
    s.Enabled = true;
    mAcq.reset();
    return Finished(QString());
  }
  if (pCmd.IsId("TD")) {
    STimeDrive& t = mTD;
    if (t.Start < 0 || t.End <= t.Start || t.Interval <= 0) {
      return Finished(LumMsg::Answer(LumMsg::InvValue, QStringLiteral("TD")));
    }
    t.Enabled = true;
    mAcq.reset();
    return Finished(QString());
  }
  return Finished(LumMsg::Answer(LumMsg::UnknownProp, pCmd.Id));
}

LumActionPtr CLumInstrument::Run(const SLumCommand& pCmd) {
  const int64_t now = Now();
  if (pCmd.IsId("SubDC")) {
    if (mLampOn && mMode != ELumMode::Biolum) {
      return Finished(LumMsg::Answer(LumMsg::LampOn));
    }
    return Timed(QStringLiteral("Detector"), 2, [this](SLumAction&) { mDarkMeasured = true; });
  }
  if (!pCmd.IsId("Scan") && !pCmd.IsId("TD")) {
    return Finished(LumMsg::Answer(LumMsg::UnknownProp, pCmd.Id));
  }
  if (mAcq && mAcq->Running(now)) {
    return Finished(LumMsg::Answer(LumMsg::InstBusy, pCmd.Id));
  }
  auto acq = std::make_unique<SAcquisition>();
  acq->Start = now;
  // The monochromators stand where the last moves left them: a scan takes
  // its fixed wavelength (or offset) from there, not from Enable.
  const double ex0 = mEx.At(now);
  const double em0 = mEm.At(now);
  if (pCmd.IsId("TD")) {
    if (!mTD.Enabled) {
      return Finished(LumMsg::Answer(LumMsg::NotEnabled, QStringLiteral("TD")));
    }
    acq->Scan = false;
    acq->Count = static_cast<int>(CMathUtil::GridPointCount(mTD.End - mTD.Start, mTD.Interval));
    acq->FirstMs = 0;
    acq->StepMs = Ms(mTD.Interval);
    acq->Tau = mTD.Resp != 0 ? std::abs(mTD.Resp) : mTD.Interval;
    acq->Path = [ex0, em0](int, double& pEx, double& pEm) {
      pEx = ex0;
      pEm = em0;
    };
    mAcq = std::move(acq);
    return Finished(QString());
  }
  if (!mScan.Enabled) {
    return Finished(LumMsg::Answer(LumMsg::NotEnabled, QStringLiteral("Scan")));
  }
  const SScanSetup s = mScan;
  const double direction = s.End >= s.Start ? 1 : -1;
  const int count = static_cast<int>(CMathUtil::GridPointCount(s.End - s.Start, s.Interval));
  const double offset = em0 - ex0;
  const double shift = ex0 > 0 && em0 > 0 ? 1e7 / ex0 - 1e7 / em0 : 0;
  auto path = [s, direction, ex0, em0, offset, shift](int pIndex, double& pEx, double& pEm) {
    const double wl = s.Start + direction * s.Interval * pIndex;
    switch (s.Type) {
      case 1: pEx = wl; pEm = em0; break;
      case 2: pEx = ex0; pEm = wl; break;
      case 3: pEx = wl; pEm = wl + offset; break;
      default: pEx = wl; pEm = 1e7 / (1e7 / wl - shift); break;
    }
  };
  double firstEx = 0;
  double firstEm = 0;
  double lastEx = 0;
  double lastEm = 0;
  path(0, firstEx, firstEm);
  path(count - 1, lastEx, lastEm);
  if (!ExInRange(firstEx) || !ExInRange(lastEx) || !EmInRange(firstEm) || !EmInRange(lastEm)) {
    return Finished(LumMsg::Answer(LumMsg::InvValue, QStringLiteral("Scan path")));
  }
  const double dwell = s.Interval * 60 / s.Speed;  // s per point
  acq->Scan = true;
  acq->Count = count;
  acq->FirstMs = Ms(dwell);
  acq->StepMs = Ms(dwell);
  acq->Tau = dwell;
  acq->Path = path;
  // The scanned gratings travel along with the data and rest at the end.
  const int64_t end = acq->ReadyMs(count - 1);
  mEx = SMono{firstEx, lastEx, now, end};
  mEm = SMono{firstEm, lastEm, now, end};
  mAcq = std::move(acq);
  return Finished(QString());
}

// ---------------------------------------------------------------- sample accessories

QString CLumInstrument::AccessoryCheck(const char* pWord) const {
  if (!AccessoryFitted(pWord)) {
    return LumMsg::Answer(LumMsg::NotFitted, QString::fromLatin1(pWord));
  }
  const QString word = QString::fromLatin1(pWord);
  const QString dead = mSettings.AccOffline;
  const QString port = word == QLatin1String("Autosampler") ? QStringLiteral("ComPortAS")
                       : word == QLatin1String("Peltier")   ? QStringLiteral("ComPortPL")
                                                            : QString();
  if (Same(dead, pWord) || Same(dead, "All") || (!port.isEmpty() && !PortAnswers(port))) {
    return LumMsg::Answer(LumMsg::AccOffline, word);
  }
  return QString();
}

LumActionPtr CLumInstrument::AccessoryAction(const SLumCommand& pCmd) {
  const QString& id = pCmd.Id;
  const QString verb = pCmd.Verb;
  double v = 0;
  QString text;
  std::vector<double> values;
  auto invalid = [&]() { return Finished(Invalid(pCmd)); };
  auto checked = [&](const char* pWord, const std::function<LumActionPtr()>& pAct) {
    const QString check = AccessoryCheck(pWord);
    return check.isEmpty() ? pAct() : Finished(check);
  };
  const bool set = Same(verb, "Set") || Same(verb, "SetM");

  if (set && Same(id, "Stirrer")) {
    return checked("Stirrer", [&] {
      if (!OneChoice(pCmd, {QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("High")}, text)) return invalid();
      const QString speed = text;
      return Timed(QStringLiteral("Stirrer"), 0.1, [this, speed](SLumAction&) { mStirrer = speed; });
    });
  }
  if (set && Same(id, "TempSet")) {
    return checked("Peltier", [&] {
      if (!OneNumber(pCmd, v, -5, 105)) return invalid();
      SetPeltierTarget(v, Now());
      return Finished(QString());
    });
  }
  if (set && Same(id, "Sipper.Pump")) {
    return checked("Sipper", [&] {
      if (pCmd.Values.size() != 2 || !ParseLumNumber(pCmd.Values[0], v) || v < 0 ||
          !OneChoice(SLumCommand{verb, id, {pCmd.Values[1]}, true}, {QStringLiteral("Pump"), QStringLiteral("Purge")},
                     text)) {
        return invalid();
      }
      return Timed(QStringLiteral("Sipper"), v, nullptr);
    });
  }
  if (Same(id, "Changer.Pos") || Same(id, "Changer")) {
    return checked("CellChanger4", [&]() -> LumActionPtr {
      if (Same(verb, "Reset") || Same(verb, "Park")) {
        return Timed(QStringLiteral("Changer"), Same(verb, "Reset") ? 2 : 1.0 * ((5 - mChangerPos) % 4),
                     [this](SLumAction&) { mChangerPos = 1; });
      }
      if (!set || !OneNumber(pCmd, v, 1, 4) || v != std::floor(v)) return invalid();
      const int cell = static_cast<int>(v);
      const int steps = (cell - mChangerPos + 4) % 4;  // the turret turns one way only
      return Timed(QStringLiteral("Changer"), 1.0 * steps, [this, cell](SLumAction&) { mChangerPos = cell; });
    });
  }
  if (Same(id, "AS") || id.startsWith(QLatin1String("AS."), Qt::CaseInsensitive)) {
    return checked("Autosampler", [&]() -> LumActionPtr {
      if ((Same(verb, "Reset") || Same(verb, "Park")) && Same(id, "AS")) {
        const bool reset = Same(verb, "Reset");
        return Timed(QStringLiteral("AS"), reset ? 3 : 2, [this](SLumAction&) {
          mNeedleDown = false;
          mAsX = 0;
          mAsY = 0;
        });
      }
      if (set && Same(id, "AS.Up")) {
        return Timed(QStringLiteral("AS"), 1, [this](SLumAction&) { mNeedleDown = false; });
      }
      if (set && Same(id, "AS.Down")) {
        if (!OneNumber(pCmd, v, 0, 150)) return invalid();
        return Timed(QStringLiteral("AS"), 1, [this](SLumAction&) { mNeedleDown = true; });
      }
      if (set && Same(id, "AS.Pos")) {
        if (!Numbers(pCmd.Values, 2, values) || values[0] < 0 || values[0] > 360 || values[1] < 0 || values[1] > 280) {
          return invalid();
        }
        // Moving the arm with the needle in a vial would break the needle.
        if (mNeedleDown) return Finished(LumMsg::Answer(LumMsg::NeedleDown));
        const double x = values[0];
        const double y = values[1];
        const double seconds = std::hypot(x - mAsX, y - mAsY) / 100 + kSettle;
        return Timed(QStringLiteral("AS"), seconds, [this, x, y](SLumAction&) {
          mAsX = x;
          mAsY = y;
        });
      }
      if (Same(verb, "Run") && Same(id, "AS.Pump")) {
        if (pCmd.Values.size() != 3 || !ParseLumNumber(pCmd.Values[0], v) || v < 20 || v > 120) return invalid();
        double seconds = 0;
        if (!ParseLumNumber(pCmd.Values[1], seconds) || seconds < 0 ||
            !OneChoice(SLumCommand{verb, id, {pCmd.Values[2]}, true}, {QStringLiteral("Pump"), QStringLiteral("Purge")},
                       text)) {
          return invalid();
        }
        return Timed(QStringLiteral("ASPump"), seconds, nullptr);
      }
      return Finished(LumMsg::Answer(LumMsg::UnknownProp, id));
    });
  }
  if (Same(id, "WPR") || Same(id, "WPR.Pos")) {
    return checked("WPR", [&]() -> LumActionPtr {
      if ((Same(verb, "Reset") || Same(verb, "Park")) && Same(id, "WPR")) {
        return Timed(QStringLiteral("WPR"), Same(verb, "Reset") ? 3 : 2, [this](SLumAction&) {
          mWprX = 0;
          mWprY = 0;
        });
      }
      if (set && Same(id, "WPR.Pos")) {
        if (!Numbers(pCmd.Values, 2, values)) return invalid();
        // Nominal plate millimetres to stage millimetres.
        const double x = values[0] * mWprCorr[0] + mWprCorr[1];
        const double y = values[1] * mWprCorr[2] + mWprCorr[3];
        if (x < 0 || x > 130 || y < 0 || y > 90) return invalid();
        const double seconds = std::hypot(x - mWprX, y - mWprY) / 50 + kSettle;
        return Timed(QStringLiteral("WPR"), seconds, [this, x, y](SLumAction&) {
          mWprX = x;
          mWprY = y;
        });
      }
      return Finished(LumMsg::Answer(LumMsg::UnknownProp, id));
    });
  }
  if (set) {
    return Finished(LumMsg::Answer(LumMsg::UnknownProp, id));
  }
  return Finished(LumMsg::Answer(LumMsg::UnknownProp, id));
}
