#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <QDateTime>
#include <QObject>

#include "KvBaseExport.h"

// The one clock of the process. Every wait, poll, timer and the simulated
// instrument read time from here, so tests can swap in a virtual clock on
// which a one-second wait costs no real time.
class KVBASE_EXPORT IAppClock {
 public:
  virtual ~IAppClock();
  // Milliseconds since the clock started; never goes back.
  virtual int64_t NowMs() const = 0;
  // Returns once NowMs() >= pDueMs, handling the program's events meanwhile.
  // May be entered again from an event handled during the wait.
  virtual void WaitUntilMs(int64_t pDueMs) = 0;
  // Lets a timer of this clock fire after pDelayMs. Returns an id for Cancel.
  virtual int64_t Schedule(int64_t pDelayMs, std::function<void()> pFn) = 0;
  virtual void Cancel(int64_t pId) = 0;
};

class KVBASE_EXPORT CAppClock {
 public:
  static IAppClock& Instance();
  // Takes over the clock; the previous one is dropped. Pass nullptr to
  // return to the real clock.
  static void Install(std::unique_ptr<IAppClock> pClock);
};

// The date and time of day that the programs stamp (a record's creation, a
// log line, an event, a validation date). Kept apart from the application
// clock, which measures waits and never goes back; tests install their own
// source so that a stamp is known in advance.
class KVBASE_EXPORT CWallClock {
 public:
  using Source = std::function<QDateTime()>;
  static QDateTime Now();
  // Installs pSource (nullptr returns to the system's clock) and gives back
  // the one it replaces.
  static Source SetSource(Source pSource);
};

// Real time; waits run a nested event loop so windows stay responsive.
class KVBASE_EXPORT CRealClock : public IAppClock {
 public:
  CRealClock();
  ~CRealClock() override;
  int64_t NowMs() const override;
  void WaitUntilMs(int64_t pDueMs) override;
  int64_t Schedule(int64_t pDelayMs, std::function<void()> pFn) override;
  void Cancel(int64_t pId) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

// Virtual time for tests: a wait handles the pending events, fires the
// timers that fall due in order, and jumps to its end at once.
class KVBASE_EXPORT CVirtualClock : public IAppClock {
 public:
  CVirtualClock();
  ~CVirtualClock() override;
  int64_t NowMs() const override { return mNow; }
  void WaitUntilMs(int64_t pDueMs) override;
  int64_t Schedule(int64_t pDelayMs, std::function<void()> pFn) override;
  void Cancel(int64_t pId) override;
  // Moves time on by pMs as if the user had waited, firing due timers.
  void Advance(int64_t pMs) { WaitUntilMs(mNow + pMs); }
  int PendingTimers() const;

 private:
  struct Timer {
    int64_t Id;
    int64_t Due;
    std::function<void()> Fn;
  };
  int64_t mNow = 0;
  int64_t mNextId = 1;
  std::vector<Timer> mTimers;
};

// A bounded wait in slices, for something outside the process (a program
// that starts, a socket that answers): each call waits up to pSliceMs on
// the application clock, handling events, and answers false instead once
// pTimeoutMs have passed since the pause was made.
KVBASE_EXPORT std::function<bool(int pSliceMs)> AppClockPause(int64_t pTimeoutMs);

// A repeating or single-shot timer on the application clock.
class KVBASE_EXPORT CAppTimer : public QObject {
  Q_OBJECT
 public:
  explicit CAppTimer(QObject* pParent = nullptr);
  ~CAppTimer() override;
  void SetInterval(int64_t pMs) { mIntervalMs = pMs; }
  int64_t Interval() const { return mIntervalMs; }
  void SetSingleShot(bool pSingle) { mSingleShot = pSingle; }
  void Start();
  void Stop();
  bool IsActive() const { return mId != 0; }

 Q_SIGNALS:
  void Timeout();

 private:
  void Fire();
  int64_t mIntervalMs = 1000;
  bool mSingleShot = false;
  int64_t mId = 0;
};
