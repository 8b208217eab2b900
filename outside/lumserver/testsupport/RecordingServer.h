#pragma once
#include <memory>
#include <vector>
#include <QStringList>

#include "kvbase/CErrorService.h"
#include "lumserver/IInstrumentServer.h"

// An instrument object that passes everything on to another (the simulated
// instrument's, say) and notes the commands it was handed, in order:
// command texts as sent ("Set Lamp=On", "Get Inst.Type", ...), plus
// "<Reset>", "<Initialize>", "<Calibration>" and "<EmergencyStop>" for the
// object calls that carry no text; the calibration curves handed over are
// kept in Calibrations.
class CRecordingServer : public IInstrumentServer {
 public:
  // A non-zero *pInitializeError is raised after the configuration reached
  // the instrument, as a transfer that failed half-way would.
  CRecordingServer(std::unique_ptr<IInstrumentServer> pInner, std::shared_ptr<QStringList> pLog,
                   std::shared_ptr<int32_t> pInitializeError = nullptr)
      : mInner(std::move(pInner)), mLog(std::move(pLog)), mInitializeError(std::move(pInitializeError)) {}

  void GetMessageTable(QByteArray& pBuffer) override { mInner->GetMessageTable(pBuffer); }
  QString BusyText() override { return mInner->BusyText(); }
  QString EndOfDataText() override { return mInner->EndOfDataText(); }
  bool InSimulation() override { return mInner->InSimulation(); }
  void Initialize(const QByteArray& pConfig) override {
    mLog->append(QStringLiteral("<Initialize>"));
    mInner->Initialize(pConfig);
    if (mInitializeError && *mInitializeError != 0) CErrorService::Check(*mInitializeError);
  }
  void Reset() override {
    mLog->append(QStringLiteral("<Reset>"));
    mInner->Reset();
  }
  void GetSetupDesc(QByteArray& pBuffer) override { mInner->GetSetupDesc(pBuffer); }
  void GetCurrentSetup(QByteArray& pBuffer) override { mInner->GetCurrentSetup(pBuffer); }
  void GetInstInfo(QByteArray& pBuffer) override { mInner->GetInstInfo(pBuffer); }
  void SetCalibration(const QByteArray& pCurve) override {
    mLog->append(QStringLiteral("<Calibration>"));
    Calibrations.push_back(pCurve);
    mInner->SetCalibration(pCurve);
  }
  bool Locked() override { return mInner->Locked(); }
  void GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp) override {
    mInner->GetStatus(pStatus, pIntensity, pTemp);
  }
  QString SetLock(bool pLock) override { return mInner->SetLock(pLock); }
  void EmergencyStop() override {
    mLog->append(QStringLiteral("<EmergencyStop>"));
    mInner->EmergencyStop();
  }
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override {
    mLog->append(pCmd);
    return mInner->ExecCommand(pCmd, pAnsw);
  }
  QString StartCommand(const QString& pCmd) override {
    mLog->append(pCmd);
    return mInner->StartCommand(pCmd);
  }
  QString PollCommand(QString& pAnsw) override { return mInner->PollCommand(pAnsw); }

  std::vector<QByteArray> Calibrations;

 private:
  std::unique_ptr<IInstrumentServer> mInner;
  std::shared_ptr<QStringList> mLog;
  std::shared_ptr<int32_t> mInitializeError;
};
