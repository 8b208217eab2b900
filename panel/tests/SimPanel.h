#pragma once
#include <memory>
#include <stdexcept>
#include <QStringList>

#include "instrument/CZOLKProxy.h"
#include "kvcontrols/KVEntry.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CSetupDesc.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/testsupport/RecordingServer.h"
#include "panel/UCZOLK.h"
#include "panel/tests/PanelTestSupport.h"

// A panel on an initialised simulated instrument, built the way the manual
// module builds it: configuration, the instrument's own setup description,
// ready status, the default setup and (unless told otherwise) direct access
// with the right to calibrate. Every command the instrument receives is
// noted in Log, which starts empty.
struct SimPanel {
  struct SOptions {
    QString OpticalAcc = QStringLiteral("{ExFilterWheel;EmFilterWheel;EmMirror}");
    bool Direct = true;
    SLumSimSettings Settings;
  };

  SimPanel() : SimPanel(SOptions()) {}
  explicit SimPanel(const SOptions& pOptions)
      : Instrument(std::make_shared<CLumInstrument>(pOptions.Settings)),
        Proxy(std::make_shared<CZOLKProxy>(
            std::make_unique<CRecordingServer>(std::make_unique<CLumServerObject>(Instrument), Log))),
        Config(AccessoryConfig(pOptions.OpticalAcc, QStringLiteral("{CellHolder}"))) {
    if (Proxy->Initialize(*Config) != 0 || Proxy->WaitInitialized() != 0) ADD_FAILURE() << "the simulator did not start";
    if (Proxy->GetInstSetupDesc(Desc) != 0) ADD_FAILURE() << "no setup description from the simulator";
    Panel->InitConfig(*Config);
    Panel->DisplayConfig();
    Panel->InitSetup(Desc);
    Panel->DisplayStatus(2);
    Panel->Clear();
    if (pOptions.Direct) Panel->EnableDirectAccess(Proxy, true, QStringLiteral("/nowhere"));
    Log->clear();
  }

  // The setup value of a key.
  Variant Setup(const char* pKey) const { return Panel->SetupRef()->ValueOf(QLatin1String(pKey)); }
  // The instrument's present value of a property, as it answers "Get".
  QString Current(const char* pKey) {
    QString answer;
    Proxy->ReadProperty(QLatin1String(pKey), answer);
    return answer;
  }

  std::shared_ptr<QStringList> Log = std::make_shared<QStringList>();
  std::shared_ptr<CLumInstrument> Instrument;
  std::shared_ptr<CZOLKProxy> Proxy;
  std::shared_ptr<CInstInfo> Config;
  CSetupDesc Desc;
  std::unique_ptr<UCZOLK> Panel = std::make_unique<UCZOLK>();
};

// A dialog's entry by its control name; a missing one fails the test.
inline KVEntry& EntryOf(const QWidget& pDialog, const char* pName) {
  auto* entry = pDialog.findChild<KVEntry*>(QLatin1String(pName));
  if (!entry) throw std::runtime_error(pName);
  return *entry;
}
