#pragma once
#include <memory>
#include <QStringList>

#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CConvert.h"
#include "kvbase/CMethAcquis.h"
#include "kvcontrols/KVEntry.h"
#include "modules/acquisition/testsupport/AcqFrameTestSupport.h"
#include "modules/scan3d/UCScan3D.h"

// The 3D-scan module set up on the simulated instrument as the workbench
// sets it up, with a new method.
class Scan3DTest : public AcqFrameTest {
 protected:
  void SetUp() override {
    AcqFrameTest::SetUp();
    m3D = SetUpModule<UCScan3D>();
  }
  void TearDown() override {
    m3D.reset();
    AcqFrameTest::TearDown();
  }

  KVEntry& E(const char* pName) const { return *m3D->Entry(QLatin1String(pName)); }
  // Start, end and (for y) step of an axis as the user leaves them.
  void SetAxis(int32_t pAxis, double pStart, double pEnd) {
    m3D->StartEntry(pAxis)->SetValue(Variant(pStart));
    m3D->EndEntry(pAxis)->SetValue(Variant(pEnd));
  }
  // The user picks a scan type of an axis from its list.
  void ChooseScanType(int32_t pAxis, const char* pType) {
    m3D->ScanTypeEntry(pAxis)->SetValue(Variant(QString::fromLatin1(pType)));
    m3D->ScanTypeChanged(pAxis);
  }
  // The method the workbench collects before a run; fails the test when the
  // page does not give one.
  std::shared_ptr<CMethAcquis> Method() {
    auto method = std::make_shared<CMethAcquis>();
    EXPECT_EQ(m3D->UpdateMethod(method), 0);
    return method;
  }
  static std::vector<double> Points(const CMethAcquis& pMethod, int32_t pAxis) {
    std::vector<double> points;
    for (int32_t k = 1; k <= pMethod.PointCount(pAxis); ++k) points.push_back(pMethod.PointValue(pAxis, 1, k));
    return points;
  }
  // From now on the module talks to a scripted instrument object.
  std::shared_ptr<ServerScript> Script() { return ScriptInstrument(*m3D); }

  std::unique_ptr<UCScan3D> m3D;
};
