#include <gtest/gtest.h>

#include "lumserver/IInstrumentServer.h"

namespace {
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
}  // namespace

TEST(InstrumentServerFactory, InstalledFactoryMakesTheObjectsAndAFailingOneRaises) {
  CInstrumentServerFactory::SetFactory([] { return std::make_unique<CNullServer>(); });
  auto server = CInstrumentServerFactory::Create();
  ASSERT_TRUE(server);
  EXPECT_EQ(server->BusyText(), QStringLiteral("*BUSY*"));

  CInstrumentServerFactory::SetFactory([] { return std::unique_ptr<IInstrumentServer>(); });
  try {
    CInstrumentServerFactory::Create();
    FAIL() << "no object must raise";
  } catch (const KvError& e) {
    EXPECT_EQ(e.Number(), PlatformError::CannotCreateObject);
  }
  CInstrumentServerFactory::SetFactory({});
}
