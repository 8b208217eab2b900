#pragma once
#include <functional>
#include <memory>
#include <utility>

#include "kvbase/CErrorService.h"
#include "lumserver/IInstrumentServer.h"
#include "platform/PlatformErrors.h"

// The server program's end, shared by every instrument object made on it:
// set at once by End, or by the command EndsAt picks as it arrives.
struct SServerEnd {
  bool Ended = false;
  // Told each command text (ExecCommand, StartCommand) before it is passed
  // on; true ends the server, and that command fails.
  std::function<bool(const QString&)> EndsAt;
  void End() { Ended = true; }
};

// An instrument object that passes everything on to another (the simulated
// instrument's, say) until its server program ends: from then on every
// call fails with the platform's "server unavailable", as a client's calls
// do once the lumserver program is gone.
class CEndableServer : public IInstrumentServer {
 public:
  CEndableServer(std::unique_ptr<IInstrumentServer> pInner, std::shared_ptr<SServerEnd> pEnd)
      : mInner(std::move(pInner)), mEnd(std::move(pEnd)) {}

  void GetMessageTable(QByteArray& pBuffer) override { Live().GetMessageTable(pBuffer); }
  QString BusyText() override { return Live().BusyText(); }
  QString EndOfDataText() override { return Live().EndOfDataText(); }
  bool InSimulation() override { return Live().InSimulation(); }
  void Initialize(const QByteArray& pConfig) override { Live().Initialize(pConfig); }
  void Reset() override { Live().Reset(); }
  void GetSetupDesc(QByteArray& pBuffer) override { Live().GetSetupDesc(pBuffer); }
  void GetCurrentSetup(QByteArray& pBuffer) override { Live().GetCurrentSetup(pBuffer); }
  void GetInstInfo(QByteArray& pBuffer) override { Live().GetInstInfo(pBuffer); }
  void SetCalibration(const QByteArray& pCurve) override { Live().SetCalibration(pCurve); }
  bool Locked() override { return Live().Locked(); }
  void GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp) override {
    Live().GetStatus(pStatus, pIntensity, pTemp);
  }
  QString SetLock(bool pLock) override { return Live().SetLock(pLock); }
  void EmergencyStop() override { Live().EmergencyStop(); }
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override { return Live(pCmd).ExecCommand(pCmd, pAnsw); }
  QString StartCommand(const QString& pCmd) override { return Live(pCmd).StartCommand(pCmd); }
  QString PollCommand(QString& pAnsw) override { return Live().PollCommand(pAnsw); }

 private:
  IInstrumentServer& Live(const QString& pCmd = QString()) {
    if (!mEnd->Ended && !pCmd.isEmpty() && mEnd->EndsAt && mEnd->EndsAt(pCmd)) mEnd->End();
    if (mEnd->Ended) CErrorService::Check(PlatformError::ServerUnavailable);
    return *mInner;
  }

  std::unique_ptr<IInstrumentServer> mInner;
  std::shared_ptr<SServerEnd> mEnd;
};
