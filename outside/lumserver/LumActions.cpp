#include "LumActions.h"

#include <algorithm>
#include <cmath>

#include "kvbase/AppClock.h"
#include "LumMessages.h"

namespace {
// About three years: longer than any move or measurement, and small enough
// that ten million points of it still fit the clock.
constexpr int64_t kMaxMs = 100'000'000'000;
}  // namespace

CLumActionQueue::CLumActionQueue(double pTimeScale) : mTimeScale(pTimeScale) {
  mRealBase = RealNow();
  mLastReal = mRealBase;
}

int64_t CLumActionQueue::RealNow() const {
  const int64_t now = CAppClock::Instance().NowMs();
  // A test may install a fresh clock that starts again at 0; instrument
  // time must still never run backwards.
  if (now < mLastReal) {
    mInstBase += static_cast<int64_t>(static_cast<double>(mLastReal - mRealBase) / mTimeScale);
    mRealBase = now;
  }
  mLastReal = now;
  return now;
}

int64_t CLumActionQueue::Now() const {
  const int64_t real = RealNow();
  return mInstBase + static_cast<int64_t>(static_cast<double>(real - mRealBase) / mTimeScale);
}

void CLumActionQueue::SetTimeScale(double pTimeScale) {
  const int64_t now = Now();
  mInstBase = now;
  mRealBase = RealNow();
  mTimeScale = pTimeScale;
}

int64_t CLumActionQueue::RealDueMs(const SLumAction& pAction) const {
  if (pAction.Done) {
    return 0;
  }
  if (pAction.EndMs == SLumAction::kNever) {
    return INT64_MAX;
  }
  const double real = static_cast<double>(mRealBase) +
                      std::ceil(static_cast<double>(pAction.EndMs - mInstBase) * mTimeScale);
  // A slow clock and a long action can lie beyond what the clock counts.
  return real >= 9e18 ? INT64_MAX : static_cast<int64_t>(real);
}

int64_t CLumActionQueue::Ms(double pSeconds) {
  if (!(pSeconds > 0)) {
    return 0;
  }
  const double ms = pSeconds * 1000 + 0.5;
  return ms >= static_cast<double>(kMaxMs) ? kMaxMs : static_cast<int64_t>(ms);
}

LumActionPtr CLumActionQueue::Finished(const QString& pResult, const QString& pAnswer) {
  auto action = std::make_shared<SLumAction>();
  action->Result = pResult;
  action->Answer = pAnswer;
  action->Done = true;
  return action;
}

LumActionPtr CLumActionQueue::Timed(const QString& pSubsystem, double pSeconds,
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

int64_t CLumActionQueue::FreeAt(const QString& pSubsystem) const {
  const int64_t now = Now();
  auto it = mBusyUntil.find(pSubsystem);
  return it == mBusyUntil.end() ? now : std::max(now, it->second);
}

void CLumActionQueue::EndNow(const QString& pSubsystem) {
  const int64_t now = Now();
  for (const LumActionPtr& action : mActions) {
    if (action->Subsystem == pSubsystem) {
      action->EndMs = now;
    }
  }
  Update();
}

void CLumActionQueue::Update() {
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

void CLumActionQueue::StopAll() {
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

void CLumActionQueue::Cancel(const LumActionPtr& pAction) {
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
