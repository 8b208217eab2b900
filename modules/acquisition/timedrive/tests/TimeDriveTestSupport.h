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
  // From now on the module talks to a scripted instrument object.
  std::shared_ptr<ServerScript> Script() { return ScriptInstrument(*mTD); }
  static std::vector<double> Stored(const CAcqData& pData, int32_t pResType, int32_t pItem) {
    return StoredValues(pData, pResType, pItem);
  }

  std::unique_ptr<UCTimeDrive> mTD;
};
