// The time drive hosted by the workbench window as an installation hosts
// it: made by its ProgID from libZOLKTimeDrive.so, run over the standards
// and samples of sample preparation on the simulated instrument.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "kvbase/AppClock.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CResults.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/IInstrumentServer.h"
#include "services/testsupport/StartupTestSupport.h"
#include "workbench/frmMain.h"
#include "workbench/testsupport/TestModule.h"
#include "TimeDriveTestSupport.h"

class TimeDriveWorkbenchTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    CTestModule::ResetScripts();
    auto modules = std::make_shared<CModuleInfo>();
    const char* const rows[][3] = {
        {"ZOLKTD", "ModAcq", "ZOLKTimeDrive.UCTimeDrive"},
        {"TESTSampler", "Control", "WbTestModules.UCSampler"},
        {"TESTManual", "Control", "WbTestModules.UCManual"},
    };
    for (const auto& row : rows)
      modules->AddModule(QLatin1String(row[0]), QLatin1String(row[1]), QLatin1String(row[2]), QLatin1String(row[0]), true,
                         QString(), QString());
    ASSERT_EQ(mProxy->SaveModuleInfo(modules), 0);
    auto config = std::make_shared<CConfig>();
    mProxy->LoadSystemConfig(config);
    config->SetText(QStringLiteral("InstID"), QStringLiteral("TEST#1"));
    ASSERT_EQ(mProxy->SaveSystemConfig(config), 0);

    mInstrument = std::make_shared<CLumInstrument>(SLumSimSettings());
    mInstrument->Initialize({});
    const auto instrument = mInstrument;
    CInstrumentServerFactory::SetFactory(
        [instrument]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<CLumServerObject>(instrument); });
    CAppServices::Wait(30);  // the instrument gets ready
  }
  void TearDown() override {
    mWindow.reset();
    CTestModule::ResetScripts();
    CDataServices::SetStopRequested(false);
    CAppServices::SetAbortRequested(false);
    CInstrumentServerFactory::SetFactory({});
    StartupTest::TearDown();
  }

  // The window with the time drive on its acquisition tab, over a
  // 20 s drive every 1 s, two standards and two samples to measure.
  QWidget& OpenWithTimeDrive(bool pSingleRead) {
    EXPECT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
    mWindow = std::make_unique<frmMain>();
    ModAppFct::State().MainWindow = mWindow.get();
    mWindow->Load();
    CTestModule* sampler = CTestModule::Find(QStringLiteral("Sampler"));
    if (sampler) sampler->SetList(2, 2);
    QWidget* module = nullptr;
    for (QWidget* child : mWindow->findChildren<QWidget*>())
      if (QLatin1String(child->metaObject()->className()) == QLatin1String("UCTimeDrive")) module = child;
    if (!module) throw std::runtime_error("the time drive is not hosted");
    Entry(*module, "KVEDuration").SetValue(Variant(20.0));
    Entry(*module, "KVEInterval").SetValue(Variant(1.0));
    KVEntry& singleRead = Entry(*module, "KVESingleRead");
    if (singleRead.Value().ToBool() != pSingleRead) singleRead.Check()->click();
    EXPECT_EQ(Entry(*module, "KVEIntTime").isVisibleTo(module), pSingleRead);
    return *module;
  }
  static KVEntry& Entry(QWidget& pModule, const char* pName) {
    return *pModule.findChild<KVEntry*>(QLatin1String(pName));
  }
  std::shared_ptr<CAcqData> Result() const { return mWindow->SelectedResult()->AcqData(1); }

  std::shared_ptr<CLumInstrument> mInstrument;
  std::unique_ptr<frmMain> mWindow;
};

TEST_F(TimeDriveWorkbenchTest, ARunMeasuresEveryStandardAndSampleContinuouslyOrBySingleReads) {
  for (bool singleRead : {false, true}) {
    SCOPED_TRACE(singleRead ? "single reads" : "continuous");
    QWidget& module = OpenWithTimeDrive(singleRead);
    mWindow->StartAcquisition();
    const auto data = Result();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->StdCount(), 2);
    ASSERT_EQ(data->SampleCount(), 2);
    for (int32_t resType : {CAcqData::ResStandard, CAcqData::ResSample}) {
      for (int32_t item = 1; item <= 2; ++item) {
        EXPECT_TRUE(data->Measured(resType, item));
        const std::vector<double> values = StoredValues(*data, resType, item);
        ASSERT_EQ(values.size(), 21u);
        EXPECT_FALSE(CConvert::IsNoValue(values.back()));
      }
    }
    EXPECT_EQ(module.findChild<KVGraph*>(QStringLiteral("KVGResult"))->CurveCount(), 4);
    EXPECT_EQ(module.findChild<KVSpread*>(QStringLiteral("KVSResult"))->NrCols(), 5);
    mWindow.reset();
    ModMain::ExitApplication();
  }
}

TEST_F(TimeDriveWorkbenchTest, StopKeepsThePointsReadSoFar) {
  OpenWithTimeDrive(false);
  // The user's Stop, 5 s into the first standard.
  CAppClock::Instance().Schedule(5000, [this] { mWindow->StopAcquisition(); });
  mWindow->StartAcquisition();
  const auto data = Result();
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->Measured(CAcqData::ResStandard, 1));
  const std::vector<double> values = StoredValues(*data, CAcqData::ResStandard, 1);
  ASSERT_EQ(values.size(), 21u);
  EXPECT_FALSE(CConvert::IsNoValue(values.front()));
  EXPECT_TRUE(CConvert::IsNoValue(values.back()));
  EXPECT_EQ(data->StdCount() + data->SampleCount(), 1);  // the run ended there
}

TEST_F(TimeDriveWorkbenchTest, AnAbortEndsTheRunWithoutTheItemItInterrupted) {
  OpenWithTimeDrive(true);
  // Esc, confirmed, while the module waits for its sixth read.
  CAppClock::Instance().Schedule(5500, [] { CAppServices::SetAbortRequested(true); });
  mWindow->StartAcquisition();
  EXPECT_FALSE(CAppServices::AbortRequested());  // the run is over and took the flag back
  const auto results = mWindow->SelectedResult();
  const auto data = results && results->AcqDataCount() > 0 ? results->AcqData(1) : nullptr;
  EXPECT_FALSE(data && data->StdCount() > 0 && data->Measured(CAcqData::ResStandard, 1));
}
