#include <gtest/gtest.h>

#include <memory>
#include <QWidget>

#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CStringList.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "platform/AxControl.h"
#include "platform/ProgIdRegistry.h"
#include "sampleprep/ModMain.h"
#include "holders/UCHolder.h"
#include "sampleprep/samplers/UCPlateReader.h"
#include "SamplerTestSupport.h"

namespace {
// The sampler as sample preparation has it: made by its ProgID in the
// control library, known by member names only.
class SamplerByProgID : public ::testing::Test {
 protected:
  CAxControl* Create(const QString& pProgID) {
    CAxControl* control = CProgIdRegistry::Instance().CreateControl(pProgID, &mHost);
    control->SetEventSink([this](const QString& pName, Args&) { mEvents << pName; });
    return control;
  }
  QWidget mHost;
  QStringList mEvents;
};

TEST_F(SamplerByProgID, EachAccessoryGetsItsSamplerWithItsConstants) {
  struct Case {
    const char* SampleAcc;
    const char* ProgID;
    int32_t Height;
    bool MultiPos, Prompt;
    const char* BaseCorrPos;  // the first place that takes a sample; none for the one cell
  };
  const Case cases[] = {
      {"{CellHolder;Stirrer;Sipper}", "ZOLKSamplePrep.UCCellHolder", 1000, false, true, ""},
      {"{Autosampler;WPR}", "ZOLKSamplePrep.UCAutoSampler", 4000, true, false, "1"},
      {"{WPR}", "ZOLKSamplePrep.UCPlateReader", 4000, true, false, "A1"},
      {"{wpr;CellChanger4}", "ZOLKSamplePrep.UCCellChanger4R", 3200, true, false, "1"},
      {"{wpr}", "ZOLKSamplePrep.UCCellHolder", 1000, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.SampleAcc);
    const QString progID = ModMain::SamplerProgID(QString::fromLatin1(c.SampleAcc));
    EXPECT_EQ(progID, QString::fromLatin1(c.ProgID));
    CAxControl* sampler = Create(progID);
    EXPECT_EQ(sampler->Get(QStringLiteral("DefaultHeight")).ToLong(), c.Height);
    EXPECT_EQ(sampler->Get(QStringLiteral("HasMultiPos")).ToBool(), c.MultiPos);
    EXPECT_EQ(sampler->Get(QStringLiteral("PromptForSampleInfo")).ToBool(), c.Prompt);
    // Only the cell holder takes samples beyond the list and offers the
    // members for them; the others answer "member not found".
    EXPECT_EQ(sampler->Get(QStringLiteral("AllowsNewSamples")).ToBool(), !c.MultiPos);
    for (const char* member : {"SetConfig", "AddSample", "RemoveNewSample"})
      EXPECT_EQ(ErrorOf([&] { sampler->Call(QString::fromLatin1(member), {Variant(QStringLiteral("x"))}); }) == 0,
                !c.MultiPos)
          << member;
    // What sample preparation asks of every sampler, each answers.
    EXPECT_EQ(sampler->Get(QStringLiteral("BaseCorrPosID")).ToString(), QString::fromLatin1(c.BaseCorrPos));
    for (const char* member : {"DisplayHolder", "DisplayContents"})
      EXPECT_EQ(ErrorOf([&] { sampler->Call(QString::fromLatin1(member)); }), 0) << member;
    EXPECT_EQ(sampler->Call(QStringLiteral("Terminate")).ToLong(), 0);
    delete sampler;
  }
}

// A plate or tray description replaces the holder under its name; the
// samplers whose layout is fixed refuse one.
TEST_F(SamplerByProgID, TheHolderComesFromADescriptionWhereTheLayoutIsNotFixed) {
  struct Case {
    const char* ProgID;
    QStringList Lines;
    int32_t Answer;
  };
  const Case cases[] = {
      {"ZOLKSamplePrep.UCPlateReader", {"Plate", "2", "1", "3", "10 10 A1", "20 10 A2"}, 0},
      {"ZOLKSamplePrep.UCAutoSampler", {"Tray", "2", "\"rinse\",9,13,5,145,0", "1,6,43,15,145,1"}, 0},
      {"ZOLKSamplePrep.UCCellChanger4R", {"Tray", "1", "1,6,43,15,145,1"}, PlatformError::InvalidCall},
      {"ZOLKSamplePrep.UCCellHolder", {"Tray", "1", "1,6,43,15,145,1"}, PlatformError::InvalidCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ProgID);
    CAxControl* sampler = Create(QString::fromLatin1(c.ProgID));
    auto lines = std::make_shared<CStringList>(c.Lines);
    EXPECT_EQ(sampler->Call(QStringLiteral("ImportHolder"),
                            {Variant(Variant::ObjectRef(lines)), Variant(QStringLiteral("Deep"))})
                  .ToLong(),
              c.Answer);
    if (auto* view = sampler->findChild<UCHolder*>()) {
      EXPECT_EQ(view->HolderName() == QStringLiteral("Deep"), c.Answer == 0);
      EXPECT_EQ(view->Desc()->NrPos(), c.Answer == 0 ? 2 : 4);
    }
    delete sampler;
  }
}

// Positions go in and come back by name, the by-reference flag included;
// the holder view's events leave as the sampler's, until its extender is
// released.
TEST_F(SamplerByProgID, PositionsAndEventsByName) {
  CAxControl* sampler = Create(QStringLiteral("ZOLKSamplePrep.UCPlateReader"));
  sampler->Call(QStringLiteral("SetCalibMode"), {Variant(3)});
  auto ids = std::make_shared<CStringList>(QStringList({"A1", "Q7", "B2"}));
  auto measured = std::make_shared<CBoolList>();
  for (bool flag : {true, false, false}) measured->Add(flag);
  Args args{Variant(Variant::ObjectRef(ids)), Variant(Variant::ObjectRef(measured)), Variant(false)};
  sampler->Call(QStringLiteral("SetStdPositions"), args);
  EXPECT_TRUE(args[2].ToBool());
  auto back = std::make_shared<CStringList>();
  sampler->Call(QStringLiteral("GetStdPositions"), {Variant(Variant::ObjectRef(back))});
  EXPECT_EQ(back->ToStringList(), QStringList({"A1", "B1", "B2"}));
  sampler->Let(QStringLiteral("StdMeasured"), Variant(true), {Variant(QStringLiteral("b2"))});
  Args blank{Variant(QStringLiteral("C3")), Variant(true)};
  sampler->Call(QStringLiteral("SetBlankPosition"), blank);
  EXPECT_FALSE(blank[1].ToBool());
  EXPECT_EQ(sampler->Get(QStringLiteral("BlankPosID")).ToString(), QStringLiteral("C3"));

  auto* view = sampler->findChild<UCHolder*>();
  ASSERT_NE(view, nullptr);
  view->SelectRange(0, 0, 20, 20, true, true, true);
  view->SelectBGPos(0, 0, 20, 20, true, true);
  view->SelectRange(0, 0, 20, 20, false, true, true);
  EXPECT_EQ(mEvents, QStringList({"SamplesChanged", "BlankChanged", "StdsChanged"}));
  sampler->Call(QStringLiteral("ReleaseExtender"));
  view->SelectRange(0, 0, 20, 20, true, true, true);
  EXPECT_EQ(mEvents.size(), 3);
  delete sampler;
}

TEST_F(SamplerByProgID, MethodAndRunByName) {
  CSamplerInstrument inst;
  CAxControl* sampler = Create(QStringLiteral("zolksampleprep.ucautosampler"));
  auto method = std::make_shared<CMethAcquis>();
  const Variant methodArg{Variant::ObjectRef(method)};
  EXPECT_EQ(sampler->Call(QStringLiteral("UpdateMethod"), {methodArg}).ToLong(), 0);
  EXPECT_GT(method->AccIndex(QStringLiteral("ASTrayDef")), 0);
  EXPECT_EQ(sampler->Call(QStringLiteral("DisplayMethod"), {methodArg}).ToLong(), 0);
  // The control library keeps a proxy of its own: none is made there.
  EXPECT_EQ(ErrorOf([&] { sampler->Call(QStringLiteral("Initialize")); }), PlatformError::ObjectVariableNotSet);
  EXPECT_EQ(ErrorOf([&] { sampler->Call(QStringLiteral("DisplayMethod"), {Variant()}); }),
            PlatformError::ObjectRequired);
  delete sampler;
}

// A language table without the sampler's section changes nothing; one
// with it sets the captions it names and leaves aside the controls the
// sampler does not have.
TEST(SamplerLocalize, CaptionsComeFromTheClassSection) {
  UCPlateReader reader;
  reader.LocalizeControl();
  EXPECT_EQ(reader.PlateID().Caption(), QStringLiteral("Plate ID"));
  CLocalizer::LangTable().LoadFromText("[UCPlateReader]\nKVEPlateID.Caption=Platte\nKVENothing.Caption=x\n");
  reader.LocalizeControl();
  EXPECT_EQ(reader.PlateID().Caption(), QStringLiteral("Platte"));
  CLocalizer::Reset();
}
}  // namespace
