#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "lumserver/IInstrumentServer.h"
#include "platform/PlatformErrors.h"
#include "kvbase/testsupport/TestClock.h"

// What a scripted instrument object answers and what it was asked. The
// script outlives the object, so a test can read the log after the proxy
// that owned the object has ended.
struct ServerScript {
  // Every call that changes or drives the instrument, in order:
  // "Exec <cmd>", "Start <cmd>", "Poll", "Stop", "Lock 1", "Lock 0",
  // "Reset", "Initialize", "Calibration", "MessageTable".
  QStringList Log;
  // Clock time (ms) of every poll.
  std::vector<int64_t> PollTimes;

  QString Busy = QStringLiteral("*Busy*");
  QString EndOfData = QStringLiteral("EOD:No more data");
  bool Simulation = true;
  bool LockState = false;

  // Result and answer of a direct command; commands not listed succeed
  // with an empty answer.
  std::map<QString, std::pair<QString, QString>> Exec;
  // Results and answers of a direct command in turn, taken before Exec;
  // once used up, Exec answers.
  std::map<QString, std::deque<std::pair<QString, QString>>> ExecInTurn;
  // Runs after every direct command has been logged, before it answers.
  std::function<void(const QString& pCmd)> OnExec;
  // Result of starting a command; commands not listed start.
  std::map<QString, QString> Start;
  // Results of the polls in turn; once used up every poll answers "".
  std::deque<QString> Polls;
  // The answer text a poll leaves.
  QString PollAnswer;
  // Statuses of GetStatus in turn; the last one repeats.
  std::deque<int32_t> Statuses{2};
  QString LockResult;

  QByteArray MessageTable;
  QByteArray SetupDesc;
  QByteArray CurrentSetup;
  QByteArray InstInfo;
  // What Initialize and SetCalibration were given.
  QByteArray InitConfig;
  std::vector<QByteArray> Calibrations;

  // Operations (by name, e.g. "GetStatus", "SetCalibration") that fail as a
  // broken automation call would.
  std::set<QString> Failing;
  int32_t FailNumber = PlatformError::ServerUnavailable;
  // Runs after every poll has been logged, before it answers: lets a test
  // act while the proxy waits.
  std::function<void()> OnPoll;

  int Count(const QString& pEntry) const { return static_cast<int>(Log.count(pEntry)); }
};

class ScriptedServer : public IInstrumentServer {
 public:
  explicit ScriptedServer(std::shared_ptr<ServerScript> pScript) : mS(std::move(pScript)) {}

  void GetMessageTable(QByteArray& pBuffer) override {
    Fail("GetMessageTable");
    mS->Log << QStringLiteral("MessageTable");
    pBuffer = mS->MessageTable;
  }
  QString BusyText() override {
    Fail("BusyText");
    return mS->Busy;
  }
  QString EndOfDataText() override {
    Fail("EndOfDataText");
    return mS->EndOfData;
  }
  bool InSimulation() override {
    Fail("InSimulation");
    return mS->Simulation;
  }
  void Initialize(const QByteArray& pConfig) override {
    Fail("Initialize");
    mS->Log << QStringLiteral("Initialize");
    mS->InitConfig = pConfig;
  }
  void Reset() override {
    Fail("Reset");
    mS->Log << QStringLiteral("Reset");
  }
  void GetSetupDesc(QByteArray& pBuffer) override {
    Fail("GetSetupDesc");
    pBuffer = mS->SetupDesc;
  }
  void GetCurrentSetup(QByteArray& pBuffer) override {
    Fail("GetCurrentSetup");
    pBuffer = mS->CurrentSetup;
  }
  void GetInstInfo(QByteArray& pBuffer) override {
    Fail("GetInstInfo");
    pBuffer = mS->InstInfo;
  }
  void SetCalibration(const QByteArray& pCurve) override {
    Fail("SetCalibration");
    mS->Log << QStringLiteral("Calibration");
    mS->Calibrations.push_back(pCurve);
  }
  bool Locked() override {
    Fail("Locked");
    return mS->LockState;
  }
  void GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp) override {
    Fail("GetStatus");
    pStatus = mS->Statuses.front();
    if (mS->Statuses.size() > 1) mS->Statuses.pop_front();
    pIntensity = 1234.5;
    pTemp = 25.0;
  }
  QString SetLock(bool pLock) override {
    Fail("SetLock");
    mS->Log << (pLock ? QStringLiteral("Lock 1") : QStringLiteral("Lock 0"));
    return mS->LockResult;
  }
  void EmergencyStop() override {
    Fail("EmergencyStop");
    mS->Log << QStringLiteral("Stop");
  }
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override {
    Fail("ExecCommand");
    mS->Log << QStringLiteral("Exec ") + pCmd;
    if (mS->OnExec) mS->OnExec(pCmd);
    auto turn = mS->ExecInTurn.find(pCmd);
    if (turn != mS->ExecInTurn.end() && !turn->second.empty()) {
      const auto [result, answer] = turn->second.front();
      turn->second.pop_front();
      pAnsw = answer;
      return result;
    }
    auto it = mS->Exec.find(pCmd);
    if (it == mS->Exec.end()) {
      pAnsw.clear();
      return QString();
    }
    pAnsw = it->second.second;
    return it->second.first;
  }
  QString StartCommand(const QString& pCmd) override {
    Fail("StartCommand");
    mS->Log << QStringLiteral("Start ") + pCmd;
    auto it = mS->Start.find(pCmd);
    return it == mS->Start.end() ? QString() : it->second;
  }
  QString PollCommand(QString& pAnsw) override {
    Fail("PollCommand");
    mS->Log << QStringLiteral("Poll");
    mS->PollTimes.push_back(TestClock().NowMs());
    if (mS->OnPoll) mS->OnPoll();
    pAnsw = mS->PollAnswer;
    if (mS->Polls.empty()) return QString();
    QString result = mS->Polls.front();
    mS->Polls.pop_front();
    return result;
  }

 private:
  void Fail(const char* pOperation) {
    if (mS->Failing.count(QLatin1String(pOperation))) throw KvError(mS->FailNumber);
  }
  std::shared_ptr<ServerScript> mS;
};
