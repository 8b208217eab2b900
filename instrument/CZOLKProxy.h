#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <QList>
#include <QPair>
#include <QString>

#include "platform/AutoObject.h"
#include "platform/Variant.h"

class IInstrumentServer;
class CInstInfo;
class CSetupDesc;
class CParamSet;
class CParamDef;
class CCurve;
class CDataBuffer;

// The one way into the instrument. Each proxy owns its own instrument object
// of the instrument server; all of them act on the one instrument the server
// drives, so initialisation, lock, current setup and the running command are
// the server's state, not the proxy's.
//
// Members that return a number return 0 for success or the error number of
// the first failure; only ErrCodeEOD and SetLock raise a server call that
// itself fails. Members that return nothing raise their failure as a KvError
// (a server object that cannot be reached keeps the platform's own number).
//
// The instrument panel calls ExecCommandSynch, ExecCommandAsynch,
// SendProperty, SendPropertyED, ReadProperty and UpdateCalibration by name;
// arguments passed by reference are written back into the call's Args.
class CZOLKProxy : public CAutoObject {
 public:
  // Creates the proxy with a fresh instrument object of the server.
  CZOLKProxy();
  // Takes the given instrument object; nullptr gives a proxy without one,
  // which does nothing when it ends.
  explicit CZOLKProxy(std::unique_ptr<IInstrumentServer> pServer);
  CZOLKProxy(const CZOLKProxy&) = delete;
  CZOLKProxy& operator=(const CZOLKProxy&) = delete;
  // Releases this instrument object's lock, then the object.
  ~CZOLKProxy() override;

  // Registers the proxy's own messages ("AcqModule"/"InstOffline" and
  // "AcqModule"/"InstBusy"); the library does so when it is loaded, and the
  // call may be repeated.
  static void RegisterMessages();
  static int32_t InstOfflineError();
  static int32_t InstBusyError();
  // Seconds between two status reads while the instrument initialises
  // (WaitInitialized, and whoever polls the status itself): short beside
  // the instrument's own initialisation, so that it is taken as ready
  // soon after it is.
  static constexpr double kInitPollSeconds = 0.05;

  // Every proxy whose server ended reaches a server again on its next call
  // (CInstrumentServerFactory::ConnectAnew): what a user's command that
  // begins work on the instrument calls first.
  static void ConnectAnew();
  // What a command that begins work on the instrument (a run's start) calls
  // first: ConnectAnew, then, when the instrument the server holds is not
  // initialised (a server started anew, or one no program initialised
  // since it started), Reset and Initialize with pInfo and the wait for
  // it, as the program's start connects it; an instrument initialising
  // already is waited for, a ready one is left as it is. 0 when ready, or
  // the number that WaitInitialized or the first failing call answers
  // ("Instrument is offline" when it does not come up).
  int32_t ReachInstrument(const CInstInfo& pInfo);

  // --- object, initialisation, status, lock, emergency stop ---
  IInstrumentServer* Server() const { return mServer.get(); }
  int32_t ErrCodeEOD();
  void Reset();
  int32_t Initialize(const CInstInfo& pInfo);
  int32_t WaitInitialized();
  int32_t GetInstSetupDesc(CSetupDesc& pSetup);
  int32_t GetInstInfo(CInstInfo& pInfo);
  void GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp);
  int32_t UpdateCalibration(const CCurve& pCalib);
  int32_t SetLock(bool pLock);
  bool Locked();
  void EmergencyStop();
  int32_t UpdateCurrSetup(CParamSet& pInfo);
  bool IsInSimulation();
  void SetSimConc(int32_t pDataType, const CParamSet& pSampleInfo);
  void SetSimVal(int32_t pDataType, double pSimVal);
  // The random source of SetSimConc; tests seed it to get a known factor.
  void SeedRandom(uint32_t pSeed);

  // --- command language and command execution ---
  int32_t SendSetup(const CParamSet& pSetup);
  int32_t SendPropertyED(const CParamDef& pDesc, const Variant& pInfo);
  int32_t SendProperty(const QString& pID, const QString& pArg);
  int32_t ReadSetup(CParamSet& pStatus);
  int32_t ReadPropertyED(const CParamDef& pDesc, Variant& pInfo);
  int32_t ReadProperty(const QString& pID, QString& pAnsw);
  int32_t ExecCommandSynch(const QString& pCmd, QString& pAnsw);
  int32_t StartCommandAsynch(const QString& pCmd);
  // pAnsw only receives the poll's answer; it does not reach the caller.
  int32_t WaitCommandAsynch(QString pAnsw);
  int32_t ExecCommandAsynch(const QString& pCmd, QString& pAnsw);
  int32_t ExecCommandAsynchGraceStop(const QString& pCmd, QString& pAnsw);

  // --- measurement setups and scan start wavelength ---
  int32_t SetupStatus(const CParamSet& pStatus, bool pAutoLamp, const CSetupDesc& pSetup);
  int32_t SetupScan(int32_t pScanType, double pScanStart, double pScanEnd, double pScanStep, double pScanSpeed,
                    double pWLFixed);
  int32_t SetupTimedrive(int32_t pTDType, double pScanStart, double pScanEnd, double pScanStep, double pScanResp);
  // Records the start of a scan of type pScType (1 to 4); another type
  // leaves the record as it is.
  int32_t SetScanStartWL(int32_t pScType, double pScStart, double pScFixed);
  // The moves to the recorded start. Without a record nothing is sent and
  // they answer 5 (invalid call): the monochromators are never driven to a
  // start no scan set up.
  int32_t GotoScanStartWL();
  int32_t GotoScanStartWLAsynch();
  int32_t WaitScanStartWL();
  // Whether a scan start is recorded. A run forgets the one of an earlier
  // run before it sets up its own, so that a set-up that fails early does
  // not send the monochromators back to another run's start.
  bool ScanStartRecorded() const { return mStartRecorded; }
  void ForgetScanStart();

  // --- acquisition ---
  // What ends a command that runs: the abort flag alone (Esc), or the
  // abort flag or the data services' stop request (the toolbar's Stop).
  // A measurement that AbortOrGracefulStop reads ends well (0) with the
  // points read so far when the stop request alone stopped it; the abort
  // still fails it.
  enum class StopOn { Abort, AbortOrStopRequest, AbortOrGracefulStop };
  static bool StopWanted(StopOn pStopOn);
  // The values of a data answer "y1;y2;...". "" holds none and an empty
  // last part (a final ";") adds none; any other part that is not a number
  // raises 13 (type mismatch) with the answer as the error's context.
  static std::vector<double> ParseDataAnswer(const QString& pAnswer);
  // Runs a measurement that pRunCmd starts ("Run Scan", "Run TD") to its
  // end: every pPollSeconds it reads pDataProperty and hands the batch of
  // values that came since the last read to pOnBatch (never an empty one).
  // The end of data is the normal end (0). When a stop is wanted (pStopOn)
  // the emergency stop goes out once and the reading goes on until the
  // instrument ends the data; a stopped measurement is never complete and
  // ends with the abort error, but for the graceful stop of
  // AbortOrGracefulStop, which ends it well. A read that fails ends with
  // its error and the read as the context; an answer that is not data
  // stops the instrument and ends with 13. What pOnBatch was handed stays
  // the caller's whatever the end.
  using BatchSink = std::function<void(const std::vector<double>& pBatch)>;
  int32_t RunAcquisition(const QString& pRunCmd, const QString& pDataProperty, StopOn pStopOn,
                         const BatchSink& pOnBatch, double pPollSeconds = 1.0);

  // Recorded scan start, nanometres; 0 without a record.
  double ExStartWL() const { return mExStartWL; }
  double EmStartWL() const { return mEmStartWL; }

 private:
  static int32_t KeyedNumber(const QString& pAnswer);
  static int32_t ErrCodeFromText(const QString& pText);
  static double ConstEnergyEmWl(double pExWl, double pWaveNumberDiff);
  IInstrumentServer& Srv();
  // A transfer from the server in a buffer of this process, read from its
  // first byte.
  std::shared_ptr<CDataBuffer> Fetch(void (IInstrumentServer::*pTransfer)(QByteArray&));
  // Writes the properties of a setup group in order, then enables the group.
  int32_t SendGroup(const QList<QPair<QString, QString>>& pProperties, const QString& pGroup);
  // Starts pCmd and polls it to its end.
  int32_t RunStarted(const QString& pCmd, QString& pAnsw, StopOn pStopOn);
  // Polls the started command until the server stops answering pBusy; once
  // pStopOn's flag is seen, one emergency stop goes out.
  int32_t PollToEnd(const QString& pBusy, QString& pAnsw, double pInterval, StopOn pStopOn);
  QString StartWLCommand() const;
  void DefineAutomation();

  std::unique_ptr<IInstrumentServer> mServer;
  double mExStartWL = 0;
  double mEmStartWL = 0;
  bool mStartRecorded = false;
  // True while a poll loop of this proxy waits; the server keeps one started
  // command per instrument object, so a second start would be polled in place
  // of the first.
  bool mWaiting = false;
  // The instrument information the server reported at this proxy's last
  // read since it was initialised: what it reports again unchanged is no
  // news (GetInstInfo).
  std::shared_ptr<CParamSet> mReported;
  struct RandomSource;
  std::unique_ptr<RandomSource> mRandom;
};
