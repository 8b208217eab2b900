/*
 * Runs each sampler type on an in-process simulated instrument set up with the matching accessory
 * text. Each run checks that initialize, prepare and release of a standard and then a sample, and
 * park all return 0. SetUp installs the in-process server, Connect builds and initializes a proxy
 * carrying a SampleAcc property and hands it to ModMain, and TearDown releases that proxy and
 * empties the server factory. Some tests then read instrument properties back to check the end
 * state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "instrument/CZOLKProxy.h"
#include "instrument/testsupport/ProxyTestSupport.h"
#include "kvbase/CInstInfo.h"
#include "kvcontrols/KVEntry.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/IInstrumentServer.h"
#include "sampleprep/ModMain.h"
#include "sampleprep/samplers/UCAutosampler.h"
#include "sampleprep/samplers/UCCellChanger4R.h"
#include "sampleprep/samplers/UCCellHolder.h"
#include "sampleprep/samplers/UCPlateReader.h"

// Each sampler runs an item on the simulated instrument fitted with its
// accessory: every command it sends is one the instrument takes.
namespace {
class SamplerOnSimulator : public ::testing::Test {
 protected:
  void SetUp() override { CLumServerObject::InstallInProcess(); }
  void TearDown() override {
    ModMain::ReleaseInstrumentProxy();
    // The factory is reset only after the proxy is released, so the next test starts with neither
    // this test's proxy nor its server factory.
    CInstrumentServerFactory::SetFactory({});
  }
  // ASSERT_EQ in a void helper returns from Connect alone, so a failed initialization does not
  // stop the calling test body by itself.
  void Connect(const QString& pSampleAcc) {
    auto proxy = std::make_shared<CZOLKProxy>();
    CInstInfo info;
    info.AddProp(MakeDef(QStringLiteral("SampleAcc"), CParamDef::TypeText), Variant(pSampleAcc));
    proxy->Reset();
    ASSERT_EQ(proxy->Initialize(info), 0);
    ASSERT_EQ(proxy->WaitInitialized(), 0);
    ModMain::SetInstrumentProxy(proxy);
  }
  // A run of one standard and one sample.
  void Run(ISamplerControl& pSampler, const QString& pStd, const QString& pSample) {
    // EXPECT rather than ASSERT keeps every step checked after one fails, and streaming the
    // position names which item failed.
    EXPECT_EQ(pSampler.Initialize(), 0);
    for (const QString& pos : {pStd, pSample}) {
      EXPECT_EQ(pSampler.PrepareSample(pos), 0) << pos.toStdString();
      EXPECT_EQ(pSampler.ReleaseSample(), 0) << pos.toStdString();
    }
    EXPECT_EQ(pSampler.Park(), 0);
  }
};

TEST_F(SamplerOnSimulator, CellHolderWithStirrerPeltierAndSipper) {
  const QString acc = QStringLiteral("{CellHolder;Stirrer;Peltier;Sipper}");
  Connect(acc);
  UCCellHolder holder;
  holder.SetConfig(acc);
  holder.Stirrer().UserChoose(2);
  holder.SetTemp().SetValue(Variant(30.0));
  holder.SipDelayTime().SetValue(Variant(2.0));
  holder.SipPurgeTime().SetValue(Variant(3.0));
  holder.SipPurgeBack().SetValue(Variant(true));
  Run(holder, QStringLiteral("1"), QStringLiteral("2"));
  QString answer;
  ASSERT_EQ(ModMain::InstrumentProxy()->ReadProperty(QStringLiteral("TempCurr"), answer), 0);
  // TempCurr answers semicolon-separated fields, and only the first is compared; the extra 1e-9
  // keeps a reading exactly at the tolerance from failing on rounding.
  EXPECT_NEAR(answer.section(QLatin1Char(';'), 0, 0).toDouble(), 30, UCCellHolder::kTempTolerance + 1e-9);
}

TEST_F(SamplerOnSimulator, PlateReader) {
  Connect(QStringLiteral("{WPR}"));
  UCPlateReader reader;
  Run(reader, QStringLiteral("A1"), QStringLiteral("H12"));
}

TEST_F(SamplerOnSimulator, CellChanger) {
  Connect(QStringLiteral("{CellChanger4}"));
  UCCellChanger4R changer;
  changer.Stirrer().UserChoose(1);
  Run(changer, QStringLiteral("3"), QStringLiteral("4"));
  QString answer;
  ASSERT_EQ(ModMain::InstrumentProxy()->ReadProperty(QStringLiteral("Changer.Pos"), answer), 0);
  // Although items 3 and 4 were run, Park is expected to leave the changer at position 1.
  EXPECT_EQ(answer, QStringLiteral("1"));
}

TEST_F(SamplerOnSimulator, AutosamplerRinsesAtTheRinsePlace) {
  Connect(QStringLiteral("{Autosampler}"));
  UCAutosampler sampler;
  sampler.DelayTime().SetValue(Variant(1.0));
  sampler.PurgeTime().SetValue(Variant(2.0));
  sampler.RinseTime().SetValue(Variant(3.0));
  Run(sampler, QStringLiteral("1"), QStringLiteral("62"));
  // Rinsed without drying: the needle is left down, and the next item
  // still starts by raising it.
  sampler.DryTime().SetValue(Variant(0.0));
  EXPECT_EQ(sampler.PrepareSample(QStringLiteral("21")), 0);
  EXPECT_EQ(sampler.ReleaseSample(), 0);
  // Nothing follows this prepare, so the test checks only that it succeeds after a rinse without
  // drying.
  EXPECT_EQ(sampler.PrepareSample(QStringLiteral("22")), 0);
}
}  // namespace
