/*
 * Holds the process's single application clock, a replaceable source for the wall-clock time, a
 * real clock and a virtual one, and the timers and pauses built on them. CAppClock::Instance
 * creates a CRealClock on first use when none is installed. CAppTimer and AppClockPause look up
 * Instance on every call, so a clock installed later serves their next scheduling. Each clock
 * numbers its timers from 1, which leaves 0 free in CAppTimer to mean no timer.
 */
#include "AppClock.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTimer>

IAppClock::~IAppClock() = default;

namespace {
std::unique_ptr<IAppClock>& ClockSlot() {
  static std::unique_ptr<IAppClock> clock;
  return clock;
}
}  // namespace

IAppClock& CAppClock::Instance() {
  auto& slot = ClockSlot();
  // After Install(nullptr) the next call here creates a fresh real clock.
  if (!slot) slot = std::make_unique<CRealClock>();
  return *slot;
}

void CAppClock::Install(std::unique_ptr<IAppClock> pClock) { ClockSlot() = std::move(pClock); }

namespace {
CWallClock::Source& WallClockSource() {
  static CWallClock::Source source;
  return source;
}
}  // namespace

QDateTime CWallClock::Now() {
  const Source& source = WallClockSource();
  return source ? source() : QDateTime::currentDateTime();
}

CWallClock::Source CWallClock::SetSource(Source pSource) {
  // The replaced source is handed back so a caller can restore it.
  Source previous = std::move(WallClockSource());
  WallClockSource() = std::move(pSource);
  return previous;
}

struct CRealClock::Impl {
  QElapsedTimer Elapsed;
  int64_t NextId = 1;
  QHash<int64_t, QTimer*> Timers;
};

CRealClock::CRealClock() : mImpl(std::make_unique<Impl>()) { mImpl->Elapsed.start(); }

CRealClock::~CRealClock() {
  for (QTimer* timer : std::as_const(mImpl->Timers)) delete timer;
}

int64_t CRealClock::NowMs() const { return mImpl->Elapsed.elapsed(); }

void CRealClock::WaitUntilMs(int64_t pDueMs) {
  int64_t remaining = pDueMs - NowMs();
  // With no Qt application there is no event loop to run, so the thread just sleeps once.
  if (!QCoreApplication::instance()) {
    if (remaining > 0) std::this_thread::sleep_for(std::chrono::milliseconds(remaining));
    return;
  }
  QCoreApplication::processEvents();
  while ((remaining = pDueMs - NowMs()) > 0) {
    QEventLoop loop;
    // Each nested loop is capped at 1,000,000 ms so the delay fits an int; the while re-checks the
    // time left after every loop.
    QTimer::singleShot(static_cast<int>(std::min<int64_t>(remaining, 1000 * 1000)), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
  }
}

int64_t CRealClock::Schedule(int64_t pDelayMs, std::function<void()> pFn) {
  int64_t id = mImpl->NextId++;
  auto* timer = new QTimer;
  timer->setSingleShot(true);
  // The handler removes its own entry before calling fn, so a Cancel of this id from inside fn
  // finds nothing. deleteLater is used because the timer is still emitting.
  QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(pFn)]() {
    QTimer* self = mImpl->Timers.take(id);
    if (self) self->deleteLater();
    fn();
  });
  mImpl->Timers.insert(id, timer);
  // Negative delays fire as soon as possible.
  timer->start(static_cast<int>(std::max<int64_t>(0, pDelayMs)));
  return id;
}

void CRealClock::Cancel(int64_t pId) {
  QTimer* timer = mImpl->Timers.take(pId);
  if (timer) {
    timer->stop();
    timer->deleteLater();
  }
}

CVirtualClock::CVirtualClock() = default;
CVirtualClock::~CVirtualClock() = default;

void CVirtualClock::WaitUntilMs(int64_t pDueMs) {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
  for (;;) {
    // The earliest due timer runs first, with ties broken by lower id, that is, by scheduling
    // order. It is searched again on each pass because a callback may schedule or cancel timers.
    auto next = std::min_element(mTimers.begin(), mTimers.end(),
                                 [](const Timer& a, const Timer& b) { return a.Due < b.Due || (a.Due == b.Due && a.Id < b.Id); });
    if (next == mTimers.end() || next->Due > pDueMs) break;
    // The timer is taken out before it runs so its callback may change mTimers freely.
    Timer timer = std::move(*next);
    mTimers.erase(next);
    mNow = std::max(mNow, timer.Due);
    timer.Fn();
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  }
  // A due time in the past leaves the time unchanged.
  mNow = std::max(mNow, pDueMs);
}

int64_t CVirtualClock::Schedule(int64_t pDelayMs, std::function<void()> pFn) {
  int64_t id = mNextId++;
  mTimers.push_back(Timer{id, mNow + std::max<int64_t>(0, pDelayMs), std::move(pFn)});
  return id;
}

void CVirtualClock::Cancel(int64_t pId) {
  mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(), [pId](const Timer& t) { return t.Id == pId; }),
                mTimers.end());
}

int CVirtualClock::PendingTimers() const { return static_cast<int>(mTimers.size()); }

CAppTimer::CAppTimer(QObject* pParent) : QObject(pParent) {}

std::function<bool(int)> AppClockPause(int64_t pTimeoutMs) {
  const int64_t due = CAppClock::Instance().NowMs() + pTimeoutMs;
  // For example, with due 1500, a call at 1400 with slice 200 waits to 1500 and answers true; the
  // next call answers false.
  return [due](int pSliceMs) {
    IAppClock& clock = CAppClock::Instance();
    const int64_t now = clock.NowMs();
    if (now >= due) return false;
    clock.WaitUntilMs(std::min<int64_t>(due, now + pSliceMs));
    return true;
  };
}

CAppTimer::~CAppTimer() { Stop(); }

void CAppTimer::Start() {
  // Starting again cancels any pending shot first.
  Stop();
  mId = CAppClock::Instance().Schedule(mIntervalMs, [this]() { Fire(); });
}

void CAppTimer::Stop() {
  if (mId != 0) {
    CAppClock::Instance().Cancel(mId);
    mId = 0;
  }
}

void CAppTimer::Fire() {
  mId = 0;
  // The next shot is scheduled before Timeout is emitted, so a Stop in a handler cancels it. The
  // interval counts from the firing.
  if (!mSingleShot) mId = CAppClock::Instance().Schedule(mIntervalMs, [this]() { Fire(); });
  Q_EMIT Timeout();
}
