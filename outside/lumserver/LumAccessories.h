#pragma once
#include <cstdint>
#include <QString>

#include "LumActions.h"
#include "LumCommand.h"
#include "LumServerExport.h"

struct SLumCurve;

// The sample accessories of the simulated instrument. Each keeps its own
// state and carries out its own commands as actions on the instrument's
// clock; the instrument checks that an accessory is fitted and answers
// before it hands one a command.

// The Peltier-controlled cell holder: block and sample relax towards the
// block's target, the sample lagging a little behind towards the room.
class LUMSERVER_EXPORT CLumPeltier {
 public:
  static constexpr double kAmbient = 22;  // degrees C of the room

  // Block and sample at room temperature, nothing regulated.
  void Reset(int64_t pNow);
  // The sample temperature at pNow; the block's in pBlock.
  double Sample(int64_t pNow, double* pBlock = nullptr) const;
  // Regulates to pSetPoint from pNow on. With a correction table in use
  // (X block, Y sample temperature) the block is driven to the temperature
  // at which the sample reaches the set point.
  void SetPoint(double pSetPoint, int64_t pNow, const SLumCurve* pCorrection);
  double SetPoint() const { return mSetPoint; }
  // The display text "shown;sample": the sample temperature that the
  // correction says the block gives (the block itself without one), off by
  // up to a tenth of the accuracy (pUniform from 0 to 1 picks where).
  QString Display(int64_t pNow, const SLumCurve* pCorrection, double pUniform) const;

  double Accuracy = 0.5;   // degrees C, "TempAcc"
  bool Corrected = false;  // "TempCorr": the correction table is used

 private:
  double mBlock = kAmbient;  // at mAt
  double mSample = kAmbient;
  int64_t mAt = 0;
  double mTarget = kAmbient;  // the block's
  double mSetPoint = kAmbient;
};

// The four-cell changer: a turret that turns one way only.
class LUMSERVER_EXPORT CLumCellChanger {
 public:
  explicit CLumCellChanger(CLumActionQueue& pQueue) : mQueue(pQueue) {}
  void Reset() { mCell = 1; }
  int Cell() const { return mCell; }
  // To pCell (1 to 4), pStepSeconds per cell passed.
  LumActionPtr MoveTo(int pCell, double pStepSeconds);
  // "Reset" and "Park" of the changer: both end at cell 1.
  LumActionPtr Command(const SLumCommand& pCmd);

 private:
  CLumActionQueue& mQueue;
  int mCell = 1;
};

// The autosampler: an arm over the tray, a needle that goes down into a
// vial and a pump that draws the sample in, pumps it back or rinses.
class LUMSERVER_EXPORT CLumAutosampler {
 public:
  explicit CLumAutosampler(CLumActionQueue& pQueue) : mQueue(pQueue) {}
  void Reset();
  // "Reset AS", "Park AS", "Set AS.Up", "Set AS.Down=<mm>",
  // "Set AS.Pos=<x>;<y>", "Run AS.Pump=<speed>;<s>;Pump|Purge".
  LumActionPtr Command(const SLumCommand& pCmd);

 private:
  CLumActionQueue& mQueue;
  bool mNeedleDown = false;
  double mX = 0;  // mm
  double mY = 0;
};

// The sipper: a pump that draws the sample through a flow cell.
class LUMSERVER_EXPORT CLumSipper {
 public:
  explicit CLumSipper(CLumActionQueue& pQueue) : mQueue(pQueue) {}
  // "Set Sipper.Pump=<s>;Pump|Purge".
  LumActionPtr Command(const SLumCommand& pCmd);

  bool Reverse = false;  // "Sipper.Dir": the pump's tubing runs the other way

 private:
  CLumActionQueue& mQueue;
};

// The plate reader: a stage that brings each well of a plate into the
// beam. Positions arrive in nominal plate millimetres and are corrected
// to stage millimetres.
class LUMSERVER_EXPORT CLumPlateReader {
 public:
  explicit CLumPlateReader(CLumActionQueue& pQueue) : mQueue(pQueue) {}
  void Reset();
  // The correction "xfactor;xoffset;yfactor;yoffset"; "" means none.
  bool SetCorrection(const QStringList& pFields);
  // "Reset WPR", "Park WPR", "Set WPR.Pos=<x>;<y>".
  LumActionPtr Command(const SLumCommand& pCmd);

 private:
  CLumActionQueue& mQueue;
  double mX = 0;  // stage mm
  double mY = 0;
  double mCorr[4] = {1, 0, 1, 0};
};
