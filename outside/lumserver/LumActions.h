#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <QString>

#include "LumServerExport.h"

// One command the instrument is carrying out. It is done when its end has
// come on the instrument's clock or an emergency stop ended it.
struct SLumAction {
  QString Result;  // "" or a keyed answer, valid once Done
  QString Answer;
  bool Done = false;
  int64_t EndMs = 0;  // instrument time of the end; kNever for an open end
  std::function<void(SLumAction&)> Complete;  // applies the effect at the end
  std::function<void()> Stop;                 // what an emergency stop leaves behind
  QString Subsystem;

  static constexpr int64_t kNever = INT64_MAX;
};
using LumActionPtr = std::shared_ptr<SLumAction>;

// The instrument's clock and the actions that run on it. Instrument time
// runs TimeScale times slower than the application clock; nothing here
// keeps a thread or a timer: an action ends when someone looks (Update)
// after its end has come.
//
// Every part of the instrument (a grating, a filter wheel, the autosampler
// arm) is a subsystem: an action on a subsystem that is still moving
// starts when the subsystem is free.
class LUMSERVER_EXPORT CLumActionQueue {
 public:
  explicit CLumActionQueue(double pTimeScale);

  // Instrument time in ms.
  int64_t Now() const;
  // Application-clock time in ms.
  int64_t RealNow() const;
  // Instrument time goes on from where it is, at the new pace.
  void SetTimeScale(double pTimeScale);
  // Application-clock time at which pAction will be due; 0 when it is done,
  // INT64_MAX for an open end.
  int64_t RealDueMs(const SLumAction& pAction) const;

  // Instrument ms of pSeconds, held to what a clock of ms can count: a
  // move of 1e300 s never ends, it does not wrap round.
  static int64_t Ms(double pSeconds);

  // An action that is over at once.
  static LumActionPtr Finished(const QString& pResult, const QString& pAnswer = QString());
  // An action on pSubsystem that ends pSeconds after the subsystem is free;
  // pSeconds below 0 is an open end. pComplete applies the effect at the
  // end, pStop what an emergency stop leaves behind.
  LumActionPtr Timed(const QString& pSubsystem, double pSeconds, std::function<void(SLumAction&)> pComplete,
                     std::function<void()> pStop = nullptr);
  // When pSubsystem will be free (instrument ms), now at the earliest.
  int64_t FreeAt(const QString& pSubsystem) const;
  // Ends every action on pSubsystem now, as if its end had come.
  void EndNow(const QString& pSubsystem);

  // Completes every action whose end has come, in order of their ends.
  void Update();
  bool Busy() const { return !mActions.empty(); }
  // Ends every action as stopped and frees every subsystem.
  void StopAll();
  // Ends one action as stopped (an instrument object being reset).
  void Cancel(const LumActionPtr& pAction);

 private:
  double mTimeScale;
  // Instrument time = mInstBase + (real - mRealBase) / mTimeScale.
  mutable int64_t mRealBase = 0;
  mutable int64_t mInstBase = 0;
  mutable int64_t mLastReal = 0;
  std::vector<LumActionPtr> mActions;
  std::map<QString, int64_t> mBusyUntil;
};
