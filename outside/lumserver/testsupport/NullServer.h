#pragma once
#include "lumserver/IInstrumentServer.h"

// An instrument object that answers every call at once with nothing: ready,
// unlocked, in simulation, "*BUSY*" as its busy text. For tests that need an
// object and none of its behaviour.
class CNullServer : public IInstrumentServer {
 public:
  void GetMessageTable(QByteArray&) override {}
  QString BusyText() override { return QStringLiteral("*BUSY*"); }
  QString EndOfDataText() override { return {}; }
  bool InSimulation() override { return true; }
  void Initialize(const QByteArray&) override {}
  void Reset() override {}
  void GetSetupDesc(QByteArray&) override {}
  void GetCurrentSetup(QByteArray&) override {}
  void GetInstInfo(QByteArray&) override {}
  void SetCalibration(const QByteArray&) override {}
  bool Locked() override { return false; }
  void GetStatus(int32_t& pStatus, double&, double&) override { pStatus = 2; }
  QString SetLock(bool) override { return {}; }
  void EmergencyStop() override {}
  QString ExecCommand(const QString&, QString&) override { return {}; }
  QString StartCommand(const QString&) override { return {}; }
  QString PollCommand(QString&) override { return {}; }
};
