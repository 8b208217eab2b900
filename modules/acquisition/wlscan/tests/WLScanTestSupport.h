#pragma once
#include <memory>
#include <vector>
#include <QStringList>

#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CConvert.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "modules/acquisition/testsupport/AcqFrameTestSupport.h"
#include "modules/acquisition/wlscan/UCWLScan.h"

// The mark of a point that was not measured.
inline const double kNoPoint = CConvert::NoValue(2);

inline std::vector<double> ColumnOf(const KVSpread& pTable, int pCol) {
  std::vector<double> values;
  for (int r = 1; r <= pTable.NrRows(); ++r) values.push_back(pTable.Cell(pCol, r).ToDouble());
  return values;
}

// The wavelength-scan module set up on the simulated instrument as the
// workbench sets it up, with a new method.
class WLScanTest : public AcqFrameTest {
 protected:
  void SetUp() override {
    AcqFrameTest::SetUp();
    mWL = SetUpModule<UCWLScan>();
  }
  void TearDown() override {
    mWL.reset();
    AcqFrameTest::TearDown();
  }

  KVEntry& E(const char* pName) const { return *mWL->Entry(QLatin1String(pName)); }
  // Start and End as the user leaves them, without their handlers.
  void SetRange(double pStart, double pEnd) {
    E("KVEWLStart").SetValue(Variant(pStart));
    E("KVEWLEnd").SetValue(Variant(pEnd));
  }
  // The user picks a scan type from the list.
  void ChooseScanType(const char* pType) {
    E("KVEScanType").SetValue(Variant(QString::fromLatin1(pType)));
    mWL->ScanTypeChosen();
  }
  // The panel's wavelengths, as its own setup dialog would leave them.
  void SetPanelWavelengths(double pEx, double pEm) {
    auto setup = std::make_shared<CParamSet>();
    setup->TakeValues(*mWL->PanelSetup());
    setup->SetValueOf(QStringLiteral("ExWl"), Variant(pEx));
    setup->SetValueOf(QStringLiteral("EmWl"), Variant(pEm));
    mWL->Panel()->Call(QStringLiteral("DisplaySetup"), Args{Variant(Variant::ObjectRef(setup))});
  }
  double PanelValue(const char* pKey) const {
    return mWL->PanelSetup()->ValueOf(QLatin1String(pKey)).ToDouble();
  }
  std::shared_ptr<CMethAcquis> Method() {
    auto method = std::make_shared<CMethAcquis>();
    EXPECT_EQ(mWL->UpdateMethod(method), 0);
    return method;
  }
  static std::shared_ptr<CParamSet> SampleInfo(const QString& pID) {
    auto info = std::make_shared<CParamSet>();
    info->SetValueOf(QStringLiteral("SampleID"), Variant(pID));
    return info;
  }
  static std::shared_ptr<CAcqData> RunData(const CMethAcquis& pMethod, const QStringList& pStds,
                                           const QStringList& pSamples) {
    auto data = std::make_shared<CAcqData>();
    data->SetName(QStringLiteral("Run1"));
    data->SetMethod(pMethod);
    data->SetupFromMethod();
    for (const QString& id : pStds) data->AddStd(*SampleInfo(id));
    for (const QString& id : pSamples) data->AddSample(*SampleInfo(id));
    return data;
  }
  // From now on the module talks to a scripted instrument object.
  std::shared_ptr<ServerScript> Script() {
    auto script = std::make_shared<ServerScript>();
    CInstrumentServerFactory::SetFactory(
        [script]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<ScriptedServer>(script); });
    EXPECT_EQ(mWL->SetInstrument(1, mInfo), 0);
    return script;
  }

  std::unique_ptr<UCWLScan> mWL;
};
