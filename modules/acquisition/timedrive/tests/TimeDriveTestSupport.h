#pragma once
#include <memory>
#include <QStringList>

#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CConvert.h"
#include "kvbase/CMethAcquis.h"
#include "kvcontrols/KVEntry.h"
#include "modules/acquisition/testsupport/AcqFrameTestSupport.h"
#include "modules/acquisition/timedrive/UCTimeDrive.h"

// The mark of a point that was not measured.
inline const double kMissing = CConvert::NoValue(2);

// The values an item holds in the data, point by point.
inline std::vector<double> StoredValues(const CAcqData& pData, int32_t pResType, int32_t pItem) {
  CVector x;
  CVector y;
  pData.Curve(pResType, pItem, 1, x, y);
  return y.Values();
}

// The time-drive module set up on the simulated instrument as the workbench
// sets it up, with a new method.
class TimeDriveTest : public AcqFrameTest {
 protected:
  void SetUp() override {
    AcqFrameTest::SetUp();
    mTD = SetUpModule<UCTimeDrive>();
  }
  void TearDown() override {
    mTD.reset();
    AcqFrameTest::TearDown();
  }

  KVEntry& E(const char* pName) const { return *mTD->Entry(QLatin1String(pName)); }
  // Duration and Interval as the user leaves them.
  void SetGrid(double pDuration, double pInterval) {
    E("KVEDuration").SetValue(Variant(pDuration));
    E("KVEInterval").SetValue(Variant(pInterval));
  }
  // The method the workbench collects before a run; fails the test when the
  // page does not give one.
  std::shared_ptr<CMethAcquis> Method() {
    auto method = std::make_shared<CMethAcquis>();
    EXPECT_EQ(mTD->UpdateMethod(method), 0);
    return method;
  }
  // Data for a run of pMethod over standards and samples of these ids.
  static std::shared_ptr<CAcqData> RunData(const CMethAcquis& pMethod, const QStringList& pStds,
                                           const QStringList& pSamples) {
    auto data = std::make_shared<CAcqData>();
    data->SetName(QStringLiteral("Run"));
    data->SetMethod(pMethod);
    data->SetupFromMethod();
    for (const QString& id : pStds) data->AddStd(*SampleInfo(id));
    for (const QString& id : pSamples) data->AddSample(*SampleInfo(id));
    return data;
  }
  static std::shared_ptr<CParamSet> SampleInfo(const QString& pID) {
    auto info = std::make_shared<CParamSet>();
    info->SetValueOf(QStringLiteral("SampleID"), Variant(pID));
    return info;
  }
  // From now on the module talks to a scripted instrument object.
  std::shared_ptr<ServerScript> Script() {
    auto script = std::make_shared<ServerScript>();
    CInstrumentServerFactory::SetFactory(
        [script]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<ScriptedServer>(script); });
    EXPECT_EQ(mTD->SetInstrument(1, mInfo), 0);
    return script;
  }
  static std::vector<double> Stored(const CAcqData& pData, int32_t pResType, int32_t pItem) {
    return StoredValues(pData, pResType, pItem);
  }

  std::unique_ptr<UCTimeDrive> mTD;
};
