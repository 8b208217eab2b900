#pragma once
#include <memory>

#include "CLumInstrument.h"
#include "IInstrumentServer.h"

// One instrument object on a simulated instrument in this process: what
// the lumserver program keeps per connection, and what unit tests use
// directly. It owns its started command, the last result of it and its
// lock.
class LUMSERVER_EXPORT CLumServerObject : public IInstrumentServer {
 public:
  explicit CLumServerObject(std::shared_ptr<CLumInstrument> pInstrument);
  ~CLumServerObject() override;

  void GetMessageTable(QByteArray& pBuffer) override;
  QString BusyText() override;
  QString EndOfDataText() override;
  bool InSimulation() override;
  void Initialize(const QByteArray& pConfig) override;
  void Reset() override;
  void GetSetupDesc(QByteArray& pBuffer) override;
  void GetCurrentSetup(QByteArray& pBuffer) override;
  void GetInstInfo(QByteArray& pBuffer) override;
  void SetCalibration(const QByteArray& pCurve) override;
  bool Locked() override;
  void GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp) override;
  QString SetLock(bool pLock) override;
  void EmergencyStop() override;
  // Waits on the application clock until the command has ended.
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override;
  QString StartCommand(const QString& pCmd) override;
  QString PollCommand(QString& pAnsw) override;

  // The command as an action, without waiting: the lumserver program
  // answers a direct command once its action is done.
  LumActionPtr StartDirect(const QString& pCmd);
  CLumInstrument& Instrument() { return *mInstrument; }

  // Makes CInstrumentServerFactory hand out objects on pInstrument (a fresh
  // simulated instrument when null): the whole system in one process.
  // Raises the message "LumSimSetting" when a knob of the environment does
  // not fit a fresh instrument.
  static void InstallInProcess(std::shared_ptr<CLumInstrument> pInstrument = nullptr);

 private:
  std::shared_ptr<CLumInstrument> mInstrument;
  int mObject = 0;
  LumActionPtr mStarted;
  QString mLastResult;
  QString mLastAnswer;
};
