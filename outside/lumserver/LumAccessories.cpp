/*
 * Simulates the sample accessories. The Peltier holder's temperatures are computed in closed form
 * from the last set point and the time since. The cell changer, autosampler, sipper and plate
 * reader check each command's values and turn it into a timed action on the shared queue. Actions
 * on the same subsystem name run one after another, and a move's new position or cell is applied
 * by its completion callback when its time is up, not when the command is accepted. A command that
 * fails its checks comes back as an already finished action carrying its keyed answer.
 */
#include "LumAccessories.h"

#include <cmath>

#include "kvbase/CStringUtil.h"
#include "CLumInstrument.h"
#include "LumMessages.h"

namespace {
constexpr double kArmSettle = 0.2;  // s after every move of an arm or stage

// The changer, the autosampler and the plate reader all accept both homing verbs.
bool IsHoming(const SLumCommand& pCmd) { return pCmd.IsVerb("Reset") || pCmd.IsVerb("Park"); }
bool IsSetting(const SLumCommand& pCmd) { return pCmd.IsVerb("Set") || pCmd.IsVerb("SetM"); }

// "Pump" or "Purge": which way a pump runs.
bool IsPumpWay(const QString& pText) { return CStringUtil::IndexOfItem(pText, QStringLiteral("{Pump;Purge}")) > 0; }

LumActionPtr UnknownAccessoryProperty(const SLumCommand& pCmd) {
  return CLumActionQueue::Finished(LumMsg::Answer(LumMsg::UnknownProp, pCmd.Id));
}
}  // namespace

// ---------------------------------------------------------------- Peltier

void CLumPeltier::Reset(int64_t pNow) {
  // Also sets mAt, so Sample counts elapsed time from the reset.
  mBlock = mSample = mTarget = mSetPoint = kAmbient;
  mAt = pNow;
}

// A pNow before mAt counts as no time elapsed, so the state stored at mAt comes back.
double CLumPeltier::Sample(int64_t pNow, double* pBlock) const {
  // Block and sample relax towards their targets (time constants 20 s and
  // 40 s); the sample lags a little behind the block towards the room.
  const double t = static_cast<double>(std::max<int64_t>(pNow - mAt, 0)) / 1000;
  // Worked number: with the block at 22 and a target of 42, after 20 s the block is 42 − 20·e⁻¹ ≈
  // 34.6.
  const double block = mTarget + (mBlock - mTarget) * std::exp(-t / 20);
  // The sample aims 3% of the way back from the target towards the room: a target of 42 gives 42 −
  // 0.6 = 41.4.
  const double sampleTarget = mTarget - 0.03 * (mTarget - kAmbient);
  const double sample = sampleTarget + (mSample - sampleTarget) * std::exp(-t / 40);
  if (pBlock) {
    *pBlock = block;
  }
  return sample;
}

void CLumPeltier::SetPoint(double pSetPoint, int64_t pNow, const SLumCurve* pCorrection) {
  // Stores the current block and sample as the new starting point before the target changes, so
  // both curves go on from where they are instead of jumping.
  mSample = Sample(pNow, &mBlock);
  mAt = pNow;
  mSetPoint = pSetPoint;
  // Interpolation needs at least two points; otherwise, or with Corrected off, the block's target
  // is the set point itself.
  const bool corrected = Corrected && pCorrection && pCorrection->X.size() >= 2;
  // Passes the table as (Y, X) here and as (X, Y) in Display: one goes from the wanted sample
  // temperature to a block target, the other from the block back to the sample temperature shown.
  mTarget = corrected ? LumInterpolate(pCorrection->Y, pCorrection->X, pSetPoint) : pSetPoint;
}

QString CLumPeltier::Display(int64_t pNow, const SLumCurve* pCorrection, double pUniform) const {
  double block = 0;
  const double sample = Sample(pNow, &block);
  double shown = block;
  if (Corrected && pCorrection && pCorrection->X.size() >= 2) {
    shown = LumInterpolate(pCorrection->X, pCorrection->Y, block);
  }
  // The offset is up to a tenth of Accuracy either way: with Accuracy 0.5, pUniform 0 gives −0.05,
  // 0.5 gives none and 1 gives +0.05.
  shown += Accuracy / 10 * (2 * pUniform - 1);
  return QString::number(shown, 'f', 2) + QLatin1Char(';') + QString::number(sample, 'f', 2);
}

// ---------------------------------------------------------------- cell changer

LumActionPtr CLumCellChanger::MoveTo(int pCell, double pStepSeconds) {
  // Example: from cell 3 to cell 1 is (1 − 3 + 4) % 4 = 2 steps. A move to the current cell is 0
  // steps, an action that ends at once.
  const int steps = (pCell - mCell + 4) % 4;  // the turret turns one way only
  return mQueue.Timed(QStringLiteral("Changer"), pStepSeconds * steps, [this, pCell](SLumAction&) { mCell = pCell; });
}

LumActionPtr CLumCellChanger::Command(const SLumCommand& pCmd) {
  if (!IsHoming(pCmd)) {
    return CLumActionQueue::Finished(LumInvalid(pCmd));
  }
  // Reset always takes 2 s. Park takes one second per cell still to pass on the way to 1: 3 s from
  // cell 2, 1 s from cell 4 and 0 s from cell 1.
  const double seconds = pCmd.IsVerb("Reset") ? 2 : 1.0 * ((5 - mCell) % 4);
  return mQueue.Timed(QStringLiteral("Changer"), seconds, [this](SLumAction&) { mCell = 1; });
}

// ---------------------------------------------------------------- autosampler

void CLumAutosampler::Reset() {
  mNeedleDown = false;
  mX = mY = 0;
}

LumActionPtr CLumAutosampler::Command(const SLumCommand& pCmd) {
  const QString subsystem = QStringLiteral("AS");
  auto invalid = [&pCmd]() { return CLumActionQueue::Finished(LumInvalid(pCmd)); };
  double v = 0;
  std::vector<double> values;
  // Homing applies only to the exact id "AS"; it takes 3 s for Reset and 2 s for Park, and it
  // raises the needle and returns the arm to 0,0 when done.
  if (IsHoming(pCmd) && pCmd.IsId("AS")) {
    return mQueue.Timed(subsystem, pCmd.IsVerb("Reset") ? 3 : 2, [this](SLumAction&) { Reset(); });
  }
  if (IsSetting(pCmd) && pCmd.IsId("AS.Up")) {
    // mNeedleDown changes only when this 1 s action completes.
    return mQueue.Timed(subsystem, 1, [this](SLumAction&) { mNeedleDown = false; });
  }
  if (IsSetting(pCmd) && pCmd.IsId("AS.Down")) {
    // The depth in mm below the tray's top.
    if (pCmd.Values.size() != 1 || !ParseLumNumber(pCmd.Values[0], v) || v < 0 || v > 150) return invalid();
    return mQueue.Timed(subsystem, 1, [this](SLumAction&) { mNeedleDown = true; });
  }
  if (IsSetting(pCmd) && pCmd.IsId("AS.Pos")) {
    // Both coordinates must parse and lie within 0 to 360 mm by 0 to 280 mm.
    if (!LumNumbers(pCmd.Values, 2, values) || values[0] < 0 || values[0] > 360 || values[1] < 0 || values[1] > 280) {
      return invalid();
    }
    // Moving the arm with the needle in a vial would break the needle.
    if (mNeedleDown) return CLumActionQueue::Finished(LumMsg::Answer(LumMsg::NeedleDown));
    const double x = values[0];
    const double y = values[1];
    // The arm travels at 100 mm/s plus the settle time: from 0,0 to 60,80 is 100 mm, so 1.2 s.
    const double seconds = std::hypot(x - mX, y - mY) / 100 + kArmSettle;
    return mQueue.Timed(subsystem, seconds, [this, x, y](SLumAction&) {
      mX = x;
      mY = y;
    });
  }
  if (pCmd.IsVerb("Run") && pCmd.IsId("AS.Pump")) {
    // Speed in % of the pump's rate, seconds, and which way; rinsing is
    // pumping with the needle in the rinse position.
    double seconds = 0;
    // Needs a speed from 20 to 120, a non-negative duration, and Pump or Purge.
    if (pCmd.Values.size() != 3 || !ParseLumNumber(pCmd.Values[0], v) || v < 20 || v > 120 ||
        !ParseLumNumber(pCmd.Values[1], seconds) || seconds < 0 || !IsPumpWay(pCmd.Values[2])) {
      return invalid();
    }
    // Runs on "ASPump", apart from the arm's "AS", so pumping does not queue behind arm moves; it
    // changes no state.
    return mQueue.Timed(QStringLiteral("ASPump"), seconds, nullptr);
  }
  return UnknownAccessoryProperty(pCmd);
}

// ---------------------------------------------------------------- sipper

LumActionPtr CLumSipper::Command(const SLumCommand& pCmd) {
  double seconds = 0;
  // Needs exactly a non-negative duration and Pump or Purge; anything else is an invalid command.
  if (pCmd.Values.size() != 2 || !ParseLumNumber(pCmd.Values[0], seconds) || seconds < 0 ||
      !IsPumpWay(pCmd.Values[1])) {
    return CLumActionQueue::Finished(LumInvalid(pCmd));
  }
  return mQueue.Timed(QStringLiteral("Sipper"), seconds, nullptr);
}

// ---------------------------------------------------------------- plate reader

void CLumPlateReader::Reset() { mX = mY = 0; }

bool CLumPlateReader::SetCorrection(const QStringList& pFields) {
  // Starts from the identity correction. A single blank field keeps it; any other setting must be
  // four numbers.
  std::vector<double> values = {1, 0, 1, 0};
  if (!(pFields.size() == 1 && pFields[0].trimmed().isEmpty()) && !LumNumbers(pFields, 4, values)) {
    return false;
  }
  // mCorr changes only after all four values parsed, so a bad setting leaves the old correction in
  // place.
  std::copy(values.begin(), values.end(), mCorr);
  return true;
}

LumActionPtr CLumPlateReader::Command(const SLumCommand& pCmd) {
  const QString subsystem = QStringLiteral("WPR");
  if (IsHoming(pCmd) && pCmd.IsId("WPR")) {
    return mQueue.Timed(subsystem, pCmd.IsVerb("Reset") ? 3 : 2, [this](SLumAction&) { Reset(); });
  }
  if (IsSetting(pCmd) && pCmd.IsId("WPR.Pos")) {
    std::vector<double> values;
    if (!LumNumbers(pCmd.Values, 2, values)) return CLumActionQueue::Finished(LumInvalid(pCmd));
    // Nominal plate millimetres to stage millimetres.
    const double x = values[0] * mCorr[0] + mCorr[1];
    const double y = values[1] * mCorr[2] + mCorr[3];
    // The range is checked on the corrected stage position, so a correction can push a nominal
    // position out of reach.
    if (x < 0 || x > 130 || y < 0 || y > 90) return CLumActionQueue::Finished(LumInvalid(pCmd));
    // The stage travels at 50 mm/s: a move of 30 by 40 mm is 50 mm, so 1 s plus 0.2 s settle.
    const double seconds = std::hypot(x - mX, y - mY) / 50 + kArmSettle;
    return mQueue.Timed(subsystem, seconds, [this, x, y](SLumAction&) {
      mX = x;
      mY = y;
    });
  }
  return UnknownAccessoryProperty(pCmd);
}
