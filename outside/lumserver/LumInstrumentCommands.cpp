// The command set of the simulated instrument: what each verb does with the
// properties of the table (LumInstrumentProperties.cpp), the reads, the
// acquisitions and the accessories' commands.
#include <algorithm>
#include <cmath>

#include "kvbase/CMathUtil.h"
#include "kvbase/CStringUtil.h"
#include "CLumInstrument.h"
#include "LumMessages.h"

namespace {
// Used by MoveMonochromators: 100 nm of travel takes 100 / 200 = 0.5 s.
constexpr double kMonoSpeed = 200;  // nm/s slew (12000 nm/min)
constexpr double kGratingSettle = 0.2;     // s after every move of the gratings
constexpr double kFastFilter = 0.05;  // s a fast filter accessory takes to change
// The most points one scan or time drive delivers: far more than any
// method asks for, and few enough to count and time them safely.
constexpr double kMaxGridPoints = 10'000'000;

bool Same(const QString& pA, const char* pB) { return pA.compare(QLatin1String(pB), Qt::CaseInsensitive) == 0; }

// Ids that take several ";"-separated fields; anywhere else a second field
// is refused, so that no text can smuggle in a second command.
bool TakesFields(const QString& pId) {
  // IndexOfItem counts from 1 and gives 0 for an absent id, so > 0 means the id is listed.
  return CStringUtil::IndexOfItem(pId, QStringLiteral("{Wl;AS.Pos;WPR.Pos;WPR.XYCorr;Sipper.Pump}")) > 0;
}
}  // namespace

// Update runs first so that actions whose end has come apply their effect before the status, busy
// and value checks below look at the state. Refusals come in this order: parse error, then the
// Sim. hooks, then offline and not-ready status, then an injected failure, and only then the
// command itself.
LumActionPtr CLumInstrument::Execute(int pObject, const QString& pCommand) {
  Q_UNUSED(pObject);
  mQueue.Update();
  SLumCommand cmd;
  const QString error = ParseLumCommand(pCommand, cmd);
  if (!error.isEmpty()) {
    return Finished(error);
  }
  // The test hooks work in every state, so a test can take an offline
  // instrument back online.
  if ((cmd.IsVerb("Set") || cmd.IsVerb("SetM")) && cmd.Id.startsWith(QLatin1String("Sim."), Qt::CaseInsensitive)) {
    // The name after "Sim." goes to ApplySetting with its fields joined back, so "Set Sim.X=a;b"
    // passes "a;b".
    const QString name = cmd.Id.mid(4);
    if (Same(name, "Trigger")) {
      // Raises the trigger flag and ends any pending Wait Trigger at once.
      mTriggerEvent = true;
      mQueue.EndNow(QStringLiteral("Trigger"));
      return Finished(QString());
    }
    return Finished(ApplySetting(name, cmd.Values.join(QLatin1Char(';'))) ? QString() : LumInvalid(cmd));
  }
  // Status 0 answers offline and 1 answers not ready; any other code lets the command through.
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
  // FailNext holds "target" or "target:key". The target is compared ignoring case with the verb or
  // the id, and the key picks the answer. FailNext "Scan.Type" fails the next command on that id
  // with an invalid-value answer carrying "injected".
  const QString target = mSettings.FailNext.section(QLatin1Char(':'), 0, 0).trimmed();
  const QString key = mSettings.FailNext.section(QLatin1Char(':'), 1).trimmed();
  if (target.compare(pCmd.Verb, Qt::CaseInsensitive) != 0 && target.compare(pCmd.Id, Qt::CaseInsensitive) != 0) {
    return false;
  }
  // Cleared on a match, so one injection fails exactly one command.
  mSettings.FailNext.clear();
  pResult = LumMsg::Answer(key.isEmpty() ? QString::fromLatin1(LumMsg::InvValue) : key, QStringLiteral("injected"));
  return true;
}

LumActionPtr CLumInstrument::Dispatch(const SLumCommand& pCmd) {
  if (pCmd.IsVerb("Set") || pCmd.IsVerb("SetM")) {
    return SetProperty(pCmd);
  }
  if (pCmd.IsVerb("Get")) {
    // Get takes no value: "Get Int=1" is a syntax error.
    if (pCmd.HasValue) {
      return Finished(LumMsg::Answer(LumMsg::Syntax, pCmd.Id));
    }
    return GetProperty(pCmd);
  }
  if (pCmd.IsVerb("Enable")) {
    return Enable(pCmd);
  }
  // Run AS.Pump belongs to the autosampler and falls through to AccessoryCommand.
  if (pCmd.IsVerb("Run") && !pCmd.IsId("AS.Pump")) {
    return Run(pCmd);
  }
  if (pCmd.IsVerb("Wait")) {
    if (!pCmd.IsId("Trigger")) {
      return Finished(LumMsg::Answer(LumMsg::UnknownProp, pCmd.Id));
    }
    const double delay = mSettings.TriggerDelay;
    // Without a positive TriggerDelay the wait has an open end and lasts until Set Sim.Trigger
    // ends it. Otherwise it completes after the delay and raises the trigger flag itself.
    auto action = mQueue.Timed(QString(), delay > 0 ? delay : -1, [this](SLumAction&) { mTriggerEvent = true; });
    // Labelled after creation, so that the EndNow("Trigger") call in the Sim.Trigger hook reaches
    // it.
    action->Subsystem = QStringLiteral("Trigger");
    return action;
  }
  return AccessoryCommand(pCmd);
}

// ---------------------------------------------------------------- Set

LumActionPtr CLumInstrument::SetProperty(const SLumCommand& pCmd) {
  const QString& id = pCmd.Id;
  // Only AS.Up may be set without a value.
  if (!pCmd.HasValue && !Same(id, "AS.Up")) {
    return Finished(LumMsg::Answer(LumMsg::Syntax, id));
  }
  // Multi-field values are allowed only for the ids TakesFields lists: "Set ExWl=350;400" is a
  // syntax error.
  if (!TakesFields(id) && pCmd.Values.size() > 1) {
    return Finished(LumMsg::Answer(LumMsg::Syntax, id));
  }
  if (const SLumProperty* property = FindProperty(id)) {
    // Table rows are refused in this order: an optical row while an acquisition runs, then an
    // accessory that fails its check, then the value.
    if (property->Optics && Acquiring()) {
      return Finished(LumMsg::Answer(LumMsg::InstBusy, id));
    }
    if (property->Accessory) {
      const QString check = AccessoryCheck(property->Accessory);
      if (!check.isEmpty()) {
        return Finished(check);
      }
    }
    // checked is false only for an InPhosMode row outside Phos mode. fitted is false only when the
    // row has a Fitted test that fails; rows without one count as fitted. Both go to LumCheckValue
    // with the row's range, which fills value.
    const bool checked = property->Check != ELumCheck::InPhosMode || mSet.Mode == ELumMode::Phos;
    const bool fitted = !property->Fitted || property->Fitted(*this);
    SLumValue value;
    const QString refusal = LumCheckValue(*property, RangeOf(*property), checked, fitted, pCmd, value);
    if (!refusal.isEmpty()) {
      return Finished(refusal);
    }
    return property->Apply(*this, value);
  }
  if (Same(id, "Wl")) {
    if (Acquiring()) {
      return Finished(LumMsg::Answer(LumMsg::InstBusy, id));
    }
    return SetWavelengths(pCmd);
  }
  if (Same(id, "WPR.XYCorr")) {
    // "" means no correction.
    return Finished(mPlateReader.SetCorrection(pCmd.Values) ? QString() : LumInvalid(pCmd));
  }
  return AccessoryCommand(pCmd);
}

// Also false when pId has no row in the table.
bool CLumInstrument::WavelengthInRange(const char* pId, double pWl) const {
  const SLumProperty* property = FindProperty(QString::fromLatin1(pId));
  return property && LumInRange(RangeOf(*property), pWl);
}

// "Wl=<ex>" or "Wl=<ex>;<em>": both gratings at once; 0 excitation is zero
// order.
LumActionPtr CLumInstrument::SetWavelengths(const SLumCommand& pCmd) {
  std::vector<double> wl;
  auto exFits = [this](double pWl) { return pWl == 0 || WavelengthInRange("ExWl", pWl); };
  // One field moves only the excitation grating; two fields move both. "Wl=350;450" fails the
  // one-field test on its count and takes the second branch. An excitation of 0 passes without a
  // range check.
  if (LumNumbers(pCmd.Values, 1, wl) && exFits(wl[0])) {
    return MoveMonochromators(wl[0], 0, true, false);
  }
  if (LumNumbers(pCmd.Values, 2, wl) && exFits(wl[0]) && WavelengthInRange("EmWl", wl[1])) {
    return MoveMonochromators(wl[0], wl[1], true, true);
  }
  return Finished(LumInvalid(pCmd));
}

LumActionPtr CLumInstrument::MoveMonochromators(double pEx, double pEm, bool pMoveEx, bool pMoveEm) {
  // The motion begins once earlier Mono actions are done, so queued moves chain; the SMono timing
  // below uses this start, not Now.
  const int64_t start = mQueue.FreeAt(QStringLiteral("Mono"));
  // Both gratings turn at once; the slower one sets the time, and the
  // command ends after the settling time that follows the travel.
  auto travel = [](double pFrom, double pTo) { return std::abs(pTo - pFrom) / kMonoSpeed; };
  // Travel is measured from each grating's last target, which is where it will stand once earlier
  // moves end.
  const double exTime = pMoveEx ? travel(mEx.To, pEx) : 0;
  const double emTime = pMoveEm ? travel(mEm.To, pEm) : 0;
  if (pMoveEx) {
    // The grating runs from the old target to the new one between start and start plus its own
    // travel, which lets At() give its position mid-move.
    mEx = SMono{mEx.To, pEx, start, start + CLumActionQueue::Ms(exTime)};
  }
  if (pMoveEm) {
    mEm = SMono{mEm.To, pEm, start, start + CLumActionQueue::Ms(emTime)};
  }
  // Example: Ex 300 to 500 nm takes 1 s and Em 400 to 450 nm takes 0.25 s, so the command takes 1
  // + 0.2 = 1.2 s. No travel at all means 0 s with no settling.
  const double seconds = exTime + emTime > 0 ? std::max(exTime, emTime) + kGratingSettle : 0;
  // An emergency stop leaves the gratings where they are at that moment.
  auto stop = [this]() {
    const int64_t at = Now();
    const double ex = mEx.At(at);
    const double em = mEm.At(at);
    mEx = SMono{ex, ex, at, at};
    mEm = SMono{em, em, at, at};
  };
  // No Complete is needed: the positions follow from mEx and mEm over time, so nothing changes at
  // the end.
  return mQueue.Timed(QStringLiteral("Mono"), seconds, nullptr, stop);
}

LumActionPtr CLumInstrument::MoveFilter(QString& pPosition, bool pExcitation, const SLumProperty& pProperty,
                                        const QString& pName) {
  bool fast = false;
  // FilterNames also reports whether a fast filter accessory stands in for the wheel.
  const QStringList names = FilterNames(pExcitation, &fast);
  const int target = static_cast<int>(names.indexOf(pName));
  const int from = static_cast<int>(names.indexOf(pPosition));
  // An unknown current position counts as one step.
  int steps = from < 0 ? 1 : std::abs(target - from);
  // On a wheel of 6 names, going from index 0 to 5 is min(5, 6 - 5) = 1 step.
  steps = std::min<int>(steps, static_cast<int>(names.size()) - steps);  // the wheel turns the shorter way
  // The fast accessory takes the same time for any change and none for no change; the wheel takes
  // Move per step.
  const double seconds = fast ? (target == from ? 0 : kFastFilter) : pProperty.Move * steps;
  QString* position = &pPosition;
  // The position string changes only at completion, so reads show the old filter until the move
  // ends.
  return mQueue.Timed(pProperty.Part, seconds, [position, pName](SLumAction&) { *position = pName; });
}

// ---------------------------------------------------------------- Get

LumActionPtr CLumInstrument::GetProperty(const SLumCommand& pCmd) {
  const QString& id = pCmd.Id;
  // Data, intensity, model and temperature reads are answered before the table lookup; any other
  // id must be a row.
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
    return ReadTemperature();
  }
  const SLumProperty* property = FindProperty(id);
  if (!property) {
    return Finished(LumMsg::Answer(LumMsg::UnknownProp, id));
  }
  return Finished(QString(), LumCurrentText(*property, property->Value(*this)));
}

LumActionPtr CLumInstrument::ReadIntensity() {
  // The reading occupies the detector for mIntTime seconds. It is taken at completion, from the
  // grating positions at that moment.
  return mQueue.Timed(QStringLiteral("Detector"), mIntTime, [this](SLumAction& pAction) {
    const int64_t now = Now();
    const double value = Reading(mEx.At(now), mEm.At(now), mIntTime, now);
    // The answer is "value,temperature,trigger", the temperature with one decimal. The trigger
    // flag is cleared right after, so each trigger shows in one reading only.
    pAction.Answer = FormatPoint(value) + QLatin1Char(',') + QString::number(Temperature(now), 'f', 1) +
                     QLatin1Char(',') + (mTriggerEvent ? QStringLiteral("1") : QStringLiteral("0"));
    mTriggerEvent = false;
  });
}

LumActionPtr CLumInstrument::ReadTemperature() {
  const QString check = AccessoryCheck("Peltier");
  if (!check.isEmpty()) {
    return Finished(check);
  }
  // A fresh random draw on each read, passed to the Peltier display.
  const double uniform = std::uniform_real_distribution<double>(0, 1)(mRandom);
  return Finished(QString(), mPeltier.Display(Now(), TempCorrection(), uniform));
}

LumActionPtr CLumInstrument::ReadData(bool pScan) {
  const int64_t now = Now();
  // With no acquisition, or one of the other kind (Scan.Intensity during a time drive), the answer
  // is end of data.
  if (!mAcq || mAcq->Scan != pScan) {
    return Finished(LumMsg::EndOfDataText());
  }
  SAcquisition& acq = *mAcq;
  // Counts the points ready by pTime: none before the first is due, then one more every StepMs,
  // capped at Count; a StepMs of 0 makes all of them ready at once. Example: with FirstMs and
  // StepMs both 600, 1500 ms after Start gives (1500 - 600) / 600 + 1 = 2 points.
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
    // Each read hands out only points not delivered yet; a read that finds none new gives an empty
    // answer until Count is reached.
    if (acq.Delivered >= acq.Count) {
      return Finished(LumMsg::EndOfDataText());
    }
    ready = readyBy(now);
  }
  QStringList points;
  for (int k = acq.Delivered; k < ready; ++k) {
    double ex = 0;
    double em = 0;
    // Each point is computed on demand from its path wavelengths and its ready time, with Tau as
    // the integration time.
    acq.Path(k, ex, em);
    points << FormatPoint(Reading(ex, em, acq.Tau, acq.ReadyMs(k)));
  }
  acq.Delivered = std::max(acq.Delivered, ready);
  return Finished(QString(), points.join(QLatin1Char(';')));
}

// ---------------------------------------------------------------- Enable and Run

LumActionPtr CLumInstrument::Enable(const SLumCommand& pCmd) {
  // Enabling anything is refused while an acquisition runs.
  if (Acquiring()) {
    return Finished(LumMsg::Answer(LumMsg::InstBusy, pCmd.Id));
  }
  if (pCmd.IsId("Phos")) {
    // In Phos mode delay plus gate must stay below the cycle: delay 10 and gate 5 pass with cycle
    // 16, not with cycle 15. Outside Phos mode Enable Phos always succeeds.
    if (mSet.Mode == ELumMode::Phos && !(mSet.PhosDelay + mSet.PhosGate < mPhosCycle)) {
      return Finished(LumMsg::Answer(LumMsg::PhosTiming));
    }
    return Finished(QString());
  }
  if (pCmd.IsId("Scan")) {
    SScanSetup& s = mScan;
    // Type 2 scans the emission grating; every other type scans the excitation grating, whose
    // range then bounds Start and End.
    const char* scanned = s.Type != 2 ? "ExWl" : "EmWl";
    if (s.Type < 1 || s.Type > 4 || !WavelengthInRange(scanned, s.Start) || !WavelengthInRange(scanned, s.End) ||
        s.Interval <= 0 || s.Speed < 10 || s.Speed > 1500 ||
        CMathUtil::GridPointCount(s.End - s.Start, s.Interval) > kMaxGridPoints) {
      return Finished(LumMsg::Answer(LumMsg::InvValue, QStringLiteral("Scan")));
    }
    // With the total emission mirror in, only an excitation scan (type 1) may be enabled.
    if (mSet.MirrorIn && s.Type != 1) {
      return Finished(LumMsg::Answer(LumMsg::MirrorIn));
    }
    s.Enabled = true;
    // Dropping the last acquisition makes data reads answer end of data until the next Run.
    mAcq.reset();
    return Finished(QString());
  }
  if (pCmd.IsId("TD")) {
    STimeDrive& t = mTD;
    // Start may be 0 but not negative, and End must lie after Start.
    if (t.Start < 0 || t.End <= t.Start || t.Interval <= 0 ||
        CMathUtil::GridPointCount(t.End - t.Start, t.Interval) > kMaxGridPoints) {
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
    // Dark measurement needs the lamp off, except in Biolum mode. It occupies the detector for 2 s
    // and then marks the dark current as measured.
    if (mSet.LampOn && mSet.Mode != ELumMode::Biolum) {
      return Finished(LumMsg::Answer(LumMsg::LampOn));
    }
    return mQueue.Timed(QStringLiteral("Detector"), 2, [this](SLumAction&) { mDarkMeasured = true; });
  }
  if (!pCmd.IsId("Scan") && !pCmd.IsId("TD")) {
    return Finished(LumMsg::Answer(LumMsg::UnknownProp, pCmd.Id));
  }
  // A second Scan or TD is refused while one runs.
  if (Acquiring()) {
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
    // The first point comes at once and the next ones every Interval seconds; Tau is |Resp|, or
    // Interval when Resp is 0. Example: an Interval of 0.5 s gives a StepMs of 500.
    acq->Count = static_cast<int>(CMathUtil::GridPointCount(mTD.End - mTD.Start, mTD.Interval));
    acq->FirstMs = 0;
    acq->StepMs = CLumActionQueue::Ms(mTD.Interval);
    acq->Tau = mTD.Resp != 0 ? std::abs(mTD.Resp) : mTD.Interval;
    // Both gratings stay where they stood at Run for every point.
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
  // A copy, so a later Set Scan.* does not change a running scan's path.
  const SScanSetup s = mScan;
  const double direction = s.End >= s.Start ? 1 : -1;
  const int count = static_cast<int>(CMathUtil::GridPointCount(s.End - s.Start, s.Interval));
  // offset keeps type 3 at a fixed gap in nm. shift keeps type 4 at a fixed gap in wavenumbers,
  // 1e7 / nm being cm⁻¹, and is 0 when either grating stands at 0.
  const double offset = em0 - ex0;
  const double shift = ex0 > 0 && em0 > 0 ? 1e7 / ex0 - 1e7 / em0 : 0;
  auto path = [s, direction, ex0, em0, offset, shift](int pIndex, double& pEx, double& pEm) {
    // The direction flips the steps when End lies below Start, so a scan from 500 to 400 nm
    // descends.
    const double wl = s.Start + direction * s.Interval * pIndex;
    switch (s.Type) {
      case 1: pEx = wl; pEm = em0; break;
      case 2: pEx = ex0; pEm = wl; break;
      case 3: pEx = wl; pEm = wl + offset; break;
      // Example for type 4 with ex0 300 and em0 400: shift = 33333.3 - 25000 = 8333.3, and at wl
      // 350 em = 1e7 / (28571.4 - 8333.3) ≈ 494.1 nm.
      default: pEx = wl; pEm = 1e7 / (1e7 / wl - shift); break;
    }
  };
  double firstEx = 0;
  double firstEm = 0;
  double lastEx = 0;
  double lastEm = 0;
  path(0, firstEx, firstEm);
  path(count - 1, lastEx, lastEm);
  // Only the first and last points of the path are checked against the grating ranges.
  if (!WavelengthInRange("ExWl", firstEx) || !WavelengthInRange("ExWl", lastEx) || !WavelengthInRange("EmWl", firstEm) ||
      !WavelengthInRange("EmWl", lastEm)) {
    return Finished(LumMsg::Answer(LumMsg::InvValue, QStringLiteral("Scan path")));
  }
  // Example: 1 nm steps at 100 nm/min dwell 0.6 s, so the first point is ready 600 ms after Run
  // and one more follows every 600 ms.
  const double dwell = s.Interval * 60 / s.Speed;  // s per point
  acq->Scan = true;
  acq->Count = count;
  acq->FirstMs = CLumActionQueue::Ms(dwell);
  acq->StepMs = CLumActionQueue::Ms(dwell);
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
  // Refusals come in this order: not fitted, then offline by the AccOffline setting (naming this
  // accessory or "All"), then, for the autosampler and the Peltier only, a COM port that does not
  // answer.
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

// The accessories' own commands: homing the changer, the autosampler and
// the plate reader, the autosampler's needle, arm and pump, the plate
// position and the sipper's pump.
LumActionPtr CLumInstrument::AccessoryCommand(const SLumCommand& pCmd) {
  const QString& id = pCmd.Id;
  // Runs pAct only when the accessory check passes; otherwise it returns the check's answer.
  auto checked = [this](const char* pWord, const std::function<LumActionPtr()>& pAct) {
    const QString check = AccessoryCheck(pWord);
    return check.isEmpty() ? pAct() : Finished(check);
  };
  if (Same(id, "Changer") || Same(id, "Changer.Pos")) {
    return checked("CellChanger4", [&] { return mChanger.Command(pCmd); });
  }
  if (Same(id, "AS") || id.startsWith(QLatin1String("AS."), Qt::CaseInsensitive)) {
    return checked("Autosampler", [&] { return mAutosampler.Command(pCmd); });
  }
  if (Same(id, "WPR") || Same(id, "WPR.Pos")) {
    return checked("WPR", [&] { return mPlateReader.Command(pCmd); });
  }
  // Sipper.Pump is taken only with Set or SetM; any other verb on it ends as an unknown property.
  if ((pCmd.IsVerb("Set") || pCmd.IsVerb("SetM")) && Same(id, "Sipper.Pump")) {
    return checked("Sipper", [&] { return mSipper.Command(pCmd); });
  }
  return Finished(LumMsg::Answer(LumMsg::UnknownProp, id));
}
