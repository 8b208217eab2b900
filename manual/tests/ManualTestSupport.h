#pragma once
#include <memory>
#include <QStringList>

#include "instrument/CZOLKProxy.h"
#include "instrument/testsupport/ProxyTestSupport.h"
#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CParamSet.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "kvbase/testsupport/TestClock.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "manual/ModManual.h"
#include "manual/UCManual.h"
#include "panel/UCZOLK.h"
#include "platform/ModalDialog.h"
#include "platform/ProgIdRegistry.h"

inline QByteArray SavedBytes(const CRecord& pRecord) {
  std::shared_ptr<CDataBuffer> buffer;
  pRecord.SaveToBuffer(buffer, false);
  return buffer->GetBytes();
}

// What the instrument reports of itself: type, serial number and the
// accessories.
inline QByteArray ServerInfoBytes(const QString& pSerial, const QString& pSampleAcc = QStringLiteral("{CellHolder}")) {
  CParamSet set;
  set.Add(MakeDef(QStringLiteral("InstType"), CParamDef::TypeText), Variant(QStringLiteral("ZOLK")));
  set.Add(MakeDef(QStringLiteral("InstSerial"), CParamDef::TypeText), Variant(pSerial));
  set.Add(MakeDef(QStringLiteral("SampleAcc"), CParamDef::TypeText), Variant(pSampleAcc));
  set.Add(MakeDef(QStringLiteral("OpticalAcc"), CParamDef::TypeText),
          Variant(QStringLiteral("{ExFilterWheel;EmFilterWheel;EmMirror}")));
  set.Add(MakeDef(QStringLiteral("ComPortLS"), CParamDef::TypeText), Variant(QStringLiteral("Simulation")));
  return SavedBytes(set);
}

// A scripted instrument that answers like the simulated one: its setup
// description and current setup, no messages of its own, a ready status
// and the serial number "QR6-0001".
inline std::shared_ptr<ServerScript> SimLikeScript() {
  auto script = std::make_shared<ServerScript>();
  CLumServerObject sim(std::make_shared<CLumInstrument>());
  sim.GetSetupDesc(script->SetupDesc);
  sim.GetCurrentSetup(script->CurrentSetup);
  CDataBuffer table;
  table.WriteLong(0);
  script->MessageTable = table.GetBytes();
  script->InstInfo = ServerInfoBytes(QStringLiteral("QR6-0001"));
  return script;
}

// The workbench's instrument as a stored record gives it: named, with a
// serial number and a validation date.
inline std::shared_ptr<CInstInfo> StoredInstrument(const QString& pSerial = QStringLiteral("QR6-0001")) {
  auto info = std::make_shared<CInstInfo>();
  info->SetInstType(QStringLiteral("ZOLK"));
  info->SetSerialNo(pSerial);
  info->SetName(QStringLiteral("Bench"));
  info->SetValidationDate(45000);
  info->SetProp(QStringLiteral("SampleAcc"), Variant(QStringLiteral("{CellHolder}")));
  return info;
}

// A manual module on a scripted instrument: every instrument object the
// module's library makes is scripted by Script; the panel is made in this
// process, so a test can look at it. Events raised to the host are noted.
class ManualFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = (UCZOLK::Register(CProgIdRegistry::Instance()), true);
    Q_UNUSED(registered);
    ModManual::ReleaseInstrumentProxy();
    CInstrumentServerFactory::SetFactory([this]() -> std::unique_ptr<IInstrumentServer> {
      ++ObjectsMade;
      return std::make_unique<ScriptedServer>(Script);
    });
    CAppServices::ShowError(QString());
    CAppServices::ShowStatus(QString());
    Manual = std::make_unique<UCManual>();
    Manual->SetEventSink([this](const QString& pName, Args&) { Events << pName; });
  }
  void TearDown() override {
    Manual.reset();
    ModManual::ReleaseInstrumentProxy();
    CInstrumentServerFactory::SetFactory({});
  }

  // What the workbench does when it selects the instrument.
  void Connect() {
    ASSERT_EQ(Manual->SetInstrument(1, Info), 0);
    ConnectAnswer = Manual->ConnectInstrument();
    UpdateAnswer = Manual->UpdateConfigDisplay();
  }
  UCZOLK& Panel() const { return *dynamic_cast<UCZOLK*>(Manual->Panel()); }
  // One tick of the status timer.
  static void Tick() { TestClock().Advance(1000); }
  // The script's log without the status polls.
  QStringList Log() const { return Script->Log; }

  std::shared_ptr<ServerScript> Script = SimLikeScript();
  int ObjectsMade = 0;
  std::shared_ptr<CInstInfo> Info = StoredInstrument();
  std::unique_ptr<UCManual> Manual;
  QStringList Events;
  int32_t ConnectAnswer = -1;
  int32_t UpdateAnswer = -1;
};
