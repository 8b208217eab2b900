#pragma once
#include <cstdint>
#include <memory>
#include <random>
#include <vector>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "kvbase/CParamDef.h"
#include "LumAccessories.h"
#include "LumActions.h"
#include "LumCommand.h"
#include "LumProperties.h"
#include "LumServerExport.h"
#include "LumSignal.h"
#include "LumSimSettings.h"
#include "platform/Variant.h"

// One item of a configuration property set or of the instrument
// information: key and value, with the definition it came with (kept so
// that an echo gives the client back the same item).
struct SLumConfigItem {
  QString Key;
  Variant Value;
  CParamDefRef Def = nullptr;
};

// Linear interpolation of Y at pX0 in a table whose X run either way; the
// end segments are extended.
LUMSERVER_EXPORT double LumInterpolate(const std::vector<double>& pX, const std::vector<double>& pY, double pX0);

// One item of the setup description. DataType: 1 Boolean, 2 number,
// 3 integer, 4 text.
struct SLumSetupItem {
  QString Id;
  QString Caption;
  int32_t DataType = 4;
  QString Unit;
  QString Format;
  QString Range;  // "{a;b}" choices or "[min;max]"
};

// A calibration table: X and Y of one curve, filed under its id.
struct SLumCurve {
  QString Id;
  std::vector<double> X;
  std::vector<double> Y;
};

// The simulated spectrometer with its accessories. It keeps no thread and
// no timer: every state is computed from the application clock when it is
// asked for, so a test on the virtual clock sees a 20 s scan finish as soon
// as it waits 20 s.
//
// Instrument objects (one per client connection or per proxy) are numbered;
// the instrument knows them only for the lock.
class LUMSERVER_EXPORT CLumInstrument {
 public:
  // Instrument seconds from Initialize until the status leaves
  // "initialising".
  static constexpr double kInitSeconds = 3;

  explicit CLumInstrument(const SLumSimSettings& pSettings = SLumSimSettings::FromEnvironment());
  ~CLumInstrument();
  CLumInstrument(const CLumInstrument&) = delete;
  CLumInstrument& operator=(const CLumInstrument&) = delete;

  int OpenObject();
  // Releases the object's lock.
  void CloseObject(int pObject);

  // Starts a command; the action may be done at once.
  LumActionPtr Execute(int pObject, const QString& pCommand);
  // Real time (application clock, ms) at which pAction will be due, so a
  // caller knows how long to wait; INT64_MAX for an open end.
  int64_t RealDueMs(const SLumAction& pAction) const { return mQueue.RealDueMs(pAction); }
  // Completes every action whose end has come.
  void Update() { mQueue.Update(); }

  void Initialize(const QList<SLumConfigItem>& pConfig);
  void SetCalibration(const SLumCurve& pCurve);
  bool Calibration(const QString& pId, SLumCurve& pCurve) const;
  QList<SLumConfigItem> InstInfo();
  QList<SLumSetupItem> SetupDesc() const;
  // One value per setup item, in the description's order and types.
  std::vector<Variant> CurrentSetup();
  // 0 offline, 1 initialising, 2 ready, 3 ready with an action running.
  void Status(int32_t& pStatus, double& pIntensity, double& pTemp);
  int32_t StatusCode();
  bool InSimulation() const;

  bool Locked() const { return mLockHolder != 0; }
  QString SetLock(int pObject, bool pLock);
  // Ends every running action and acquisition.
  void EmergencyStop();
  // Ends one action (an instrument object being reset).
  void Cancel(const LumActionPtr& pAction) { mQueue.Cancel(pAction); }

  const SLumSimSettings& Settings() const { return mSettings; }
  QString Model() const { return mSettings.Model; }
  // Takes the knobs of a client's environment ("name=value" per item):
  // each whose value differs from the instrument's own is applied. Returns
  // "" or the answer refusing the first knob that does not fit; the knobs
  // before it are applied.
  QString ApplyEnvironment(const QStringList& pKnobs);

  // Every property, in the setup description's order first.
  static const std::vector<SLumProperty>& Properties();
  // The range pProperty has on this instrument, as the setup description
  // gives it.
  QString RangeOf(const SLumProperty& pProperty) const;

 private:
  struct SMono {
    double From = 0;
    double To = 0;
    int64_t Start = 0;
    int64_t End = 0;
    double At(int64_t pNow) const;
  };
  struct SAcquisition {
    bool Scan = true;
    int Count = 0;
    int Delivered = 0;
    int64_t Start = 0;
    int64_t FirstMs = 0;  // when point 0 is ready, after Start
    int64_t StepMs = 0;
    int64_t StoppedAt = -1;  // instrument time of an emergency stop, -1 without
    bool StopReported = false;
    double Tau = 1;  // s of integration per point
    // Wavelengths of point k: scan path or fixed.
    std::function<void(int, double&, double&)> Path;
    int64_t ReadyMs(int pIndex) const { return Start + FirstMs + StepMs * pIndex; }
    bool Running(int64_t pNow) const { return StoppedAt < 0 && Count > 0 && pNow < ReadyMs(Count - 1); }
  };
  struct SScanSetup {
    int Type = 0;
    double Start = 0;
    double End = 0;
    double Interval = 0;
    double Speed = 0;
    bool Enabled = false;
  };
  struct STimeDrive {
    QString Type = QStringLiteral("FixWave");
    double Start = 0;
    double End = 0;
    double Interval = 0;
    double Resp = 0;
    bool Enabled = false;
  };

  int64_t Now() const { return mQueue.Now(); }
  static LumActionPtr Finished(const QString& pResult, const QString& pAnswer = QString()) {
    return CLumActionQueue::Finished(pResult, pAnswer);
  }
  bool Running();
  bool Acquiring() const { return mAcq && mAcq->Running(Now()); }

  // Commands (LumInstrumentCommands.cpp).
  LumActionPtr Dispatch(const SLumCommand& pCmd);
  LumActionPtr SetProperty(const SLumCommand& pCmd);
  LumActionPtr GetProperty(const SLumCommand& pCmd);
  LumActionPtr Enable(const SLumCommand& pCmd);
  LumActionPtr Run(const SLumCommand& pCmd);
  LumActionPtr AccessoryCommand(const SLumCommand& pCmd);
  LumActionPtr SetWavelengths(const SLumCommand& pCmd);
  LumActionPtr MoveMonochromators(double pEx, double pEm, bool pMoveEx, bool pMoveEm);
  LumActionPtr MoveFilter(QString& pPosition, bool pExcitation, const SLumProperty& pProperty, const QString& pName);
  LumActionPtr ReadData(bool pScan);
  LumActionPtr ReadIntensity();
  LumActionPtr ReadTemperature();
  QString AccessoryCheck(const char* pWord) const;
  bool FailInjected(const SLumCommand& pCmd, QString& pResult);
  static const SLumProperty* FindProperty(const QString& pId);
  // Whether pWl lies in the described range of the ExWl or EmWl property.
  bool WavelengthInRange(const char* pId, double pWl) const;

  // Sets a start-up setting or test knob while running.
  bool ApplySetting(const QString& pName, const QString& pValue);

  // State helpers.
  SLumOptics Optics(int64_t pNow, double pEx, double pEm) const;
  double Reading(double pEx, double pEm, double pTau, int64_t pNow);
  QString FormatPoint(double pValue) const;
  double Temperature(int64_t pNow) const;
  const SLumCurve* TempCorrection() const;
  QStringList FilterNames(bool pExcitation, bool* pFast = nullptr) const;
  QStringList SlitValues() const;
  QString ConfigText(const QString& pKey) const;
  bool HasWord(const QString& pKey, const char* pWord) const;
  bool AccessoryFitted(const char* pWord) const;
  bool PortAnswers(const QString& pKey) const;
  void ApplyDefaults();
  void EndAllActions() { mQueue.StopAll(); }

  SLumSimSettings mSettings;
  CLumActionQueue mQueue;
  std::mt19937_64 mRandom;
  std::normal_distribution<double> mGauss{0.0, 1.0};

  int mNextObject = 1;
  int mLockHolder = 0;

  // Instrument state.
  bool mInitialized = false;
  int64_t mReadyAt = 0;
  QList<SLumConfigItem> mConfig;
  QMap<QString, SLumCurve> mCalibration;  // by upper-case id
  SMono mEx;
  SMono mEm;
  // Slits, lamp, mode, phosphorescence timing, filters, mirror, gain and
  // the simulated sample, as the signal model takes them; the wavelengths
  // come from the gratings.
  SLumOptics mSet;
  int64_t mLampOnSince = 0;
  double mPhosCycle = 20;
  double mIntTime = 1;
  bool mSubDC = false;
  bool mDarkMeasured = false;
  bool mHighRes = false;
  bool mOverInvalid = false;
  bool mEmCorr = false;
  bool mTriggerEvent = false;
  SScanSetup mScan;
  STimeDrive mTD;
  std::unique_ptr<SAcquisition> mAcq;

  // Sample accessories.
  QString mStirrer = QStringLiteral("Off");
  CLumPeltier mPeltier;
  CLumCellChanger mChanger{mQueue};
  CLumAutosampler mAutosampler{mQueue};
  CLumSipper mSipper{mQueue};
  CLumPlateReader mPlateReader{mQueue};
};
