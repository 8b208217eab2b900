/*
 * Checks the plate reader, the four-cell changer and the autosampler against a recording
 * instrument double. It covers the holder each builds in, the commands each sends to reach a
 * position, how each stores its settings and holder in the method, and how each refuses positions
 * it lacks. Each fixture pairs one sampler with the instrument double, and tests clear it before
 * the step whose commands they compare. Two helpers read an accessory key's text and count its
 * entries; a six-well plate text serves as a plate carried by a method.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CStringList.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/TestClock.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"
#include "platform/ScriptedUserPrompt.h"
#include "sampleprep/ModMain.h"
#include "sampleprep/SamplePrepFct.h"
#include "holders/CHolder.h"
#include "holders/UCHolder.h"
#include "sampleprep/samplers/UCAutosampler.h"
#include "sampleprep/samplers/UCCellChanger4R.h"
#include "sampleprep/samplers/UCPlateReader.h"
#include "SamplerTestSupport.h"

namespace {
// Reads the key's value as text, with an empty Variant as the fallback for an absent key.
QString AccText(const CMethAcquis& pMethod, const char* pKey) {
  return pMethod.AccValueOf(QString::fromLatin1(pKey), Variant()).ToString();
}

// Counts entries with this ID, so a test can prove that repeated UpdateMethod calls add no
// duplicate.
int AccCount(const CMethAcquis& pMethod, const char* pKey) {
  int count = 0;
  for (int32_t i = 1; i <= pMethod.AccParams()->Count(); ++i)
    if (pMethod.AccParams()->Def(i)->ID() == QLatin1String(pKey)) ++count;
  return count;
}

// A six-well plate in the text form a method carries, used to replace the built-in plate through
// DisplayMethod.
const QString kSixWells = QStringLiteral("P6\n6:3:2\nA1:20:20:8:-1:True\nA2:50:20:8:-1:True\nA3:80:20:8:-1:True\n"
                                         "B1:20:60:8:-1:True\nB2:50:60:8:-1:True\nB3:80:60:8:-1:True\n");

// ---- plate reader -------------------------------------------------------------------

class PlateReader : public ::testing::Test {
 protected:
  CSamplerInstrument mInst;
  UCPlateReader mReader;
};

TEST_F(PlateReader, BuiltInPlateSendsEachWellsPlace) {
  const CHolder& plate = mReader.Desc();
  EXPECT_EQ(plate.Name(), QStringLiteral("ZQ96"));
  EXPECT_EQ(plate.NrPos(), 96);
  EXPECT_EQ(plate.NrCols(), 12);
  EXPECT_EQ(plate.NrRows(), 8);
  EXPECT_EQ(mReader.PlateID().Value().ToString(), QStringLiteral("ZQ96"));
  // Well ids match in any case, so "a1" moves like A1. Each move is one SetM command carrying that
  // well's place.
  EXPECT_EQ(mReader.PrepareSample(QStringLiteral("H12")), 0);
  EXPECT_EQ(mReader.PrepareSample(QStringLiteral("a1")), 0);
  EXPECT_EQ(mInst.Commands(), QStringList({"Start SetM WPR.Pos=112.1;75.5", "Start SetM WPR.Pos=14.4;11"}));
  mInst.Clear();
  // Initialize sends a reset of the stage and Park a park, one command each.
  EXPECT_EQ(mReader.Initialize(), 0);
  EXPECT_EQ(mReader.Park(), 0);
  EXPECT_EQ(mInst.Commands(), QStringList({"Start Reset WPR", "Start Park WPR"}));
  // A well the plate does not have is raised, and nothing moves.
  mInst.Clear();
  // Called by name, the unknown well surfaces as a raised out-of-range error, and no command goes
  // out before the refusal.
  EXPECT_EQ(ErrorOf([&] { mReader.Call(QStringLiteral("PrepareSample"), {Variant(QStringLiteral("Z9"))}); }),
            PlatformError::SubscriptOutOfRange);
  EXPECT_TRUE(mInst.Commands().isEmpty());
}

// A method without a plate shows the built-in one and stores it; collected
// twice it keeps one definition; a method's own plate shows its name; a
// plate that does not read is answered and leaves the plate as it was.
TEST_F(PlateReader, MethodCarriesThePlate) {
  CMethAcquis method;
  // An empty method shows the built-in plate without error.
  EXPECT_EQ(mReader.DisplayMethod(method), 0);
  mReader.UpdateMethod(method);
  mReader.UpdateMethod(method);
  EXPECT_EQ(AccCount(method, "WPRPlateDef"), 1);
  // Two collections still leave one definition, equal to the built-in text.
  EXPECT_EQ(AccText(method, "WPRPlateDef"), UCPlateReader::DefaultPlateDefinition());

  method.SetAccValue(method.AccIndex(QStringLiteral("WPRPlateDef")), Variant(kSixWells));
  EXPECT_EQ(mReader.DisplayMethod(method), 0);
  EXPECT_EQ(mReader.PlateID().Value().ToString(), QStringLiteral("P6"));
  // A well line that does not read makes DisplayMethod answer non-zero, while the plate and its
  // shown name stay P6.
  method.SetAccValue(method.AccIndex(QStringLiteral("WPRPlateDef")), Variant(QStringLiteral("Bad\n2:1:2\nA1:x\n")));
  EXPECT_NE(mReader.DisplayMethod(method), 0);
  EXPECT_EQ(mReader.Desc().Name(), QStringLiteral("P6"));
  EXPECT_EQ(mReader.PlateID().Value().ToString(), QStringLiteral("P6"));
}

TEST_F(PlateReader, PlateFileLoadsFromTheConfigurationFolder) {
  QTemporaryDir dir;
  // The configuration folder points at a temporary folder, which must become the dialog's initial
  // folder.
  ModMain::SetConfigDir(dir.path());
  const QString good = dir.filePath(QStringLiteral("Deep.v2.wpc"));
  const QString bad = dir.filePath(QStringLiteral("Broken.wpc"));
  // The broken file is the good one without its last line.
  for (const auto& [path, text] : {std::pair{good, "Plate\n2\n1\n3\n10 10 A1\n20 10 A2\n"},
                                   std::pair{bad, "Plate\n2\n1\n3\n10 10 A1\n"}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // Answers are used in order: cancel, then the good file, then the broken one. Any failure the
  // prompt reports fails the test.
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  prompt.AnswerOpenFile(std::nullopt);
  prompt.AnswerOpenFile(good);
  prompt.AnswerOpenFile(bad);

  // While a command waits no file is loaded under it.
  {
    CRecordingDesktop desktop;
    // While the busy guard is held, the click only beeps and opens no dialog, so the queued cancel
    // is still unused afterwards.
    const CBusyGuard busy;
    mReader.LoadPlate().Click();
    EXPECT_EQ(desktop.Beeps(), 1);
  }
  EXPECT_TRUE(prompt.Asked().isEmpty());
  // The cancelled dialog keeps the built-in plate.
  mReader.LoadPlate().Click();
  EXPECT_EQ(mReader.Desc().Name(), QStringLiteral("ZQ96"));
  const FileDialogRequest& asked = prompt.Asked()[0].File;
  EXPECT_EQ(asked.Title, QStringLiteral("Load Plate Description File"));
  EXPECT_EQ(asked.InitialFolder, dir.path());
  EXPECT_EQ(asked.DefaultExtension.right(3), QStringLiteral("wpc"));

  mReader.LoadPlate().Click();
  EXPECT_EQ(mReader.Desc().NrPos(), 2);
  // The plate ID is the file name without its last extension: Deep.v2.wpc gives Deep.v2.
  EXPECT_EQ(mReader.PlateID().Value().ToString(), QStringLiteral("Deep.v2"));
  // A file that does not read says so and leaves the plate.
  CAppServices::ShowError(QString());
  mReader.LoadPlate().Click();
  EXPECT_EQ(mReader.Desc().Name(), QStringLiteral("Deep.v2"));
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());
  // The folder setting is global; clearing it keeps it from later tests.
  ModMain::SetConfigDir(QString());
}

TEST_F(PlateReader, ViewStretchesToTheControl) {
  mReader.show();
  mReader.SetWidthTwips(9000);
  mReader.SetHeightTwips(5000);
  // The view fills the control less fixed margins: 9000 wide gives about 6000, and 5000 high gives
  // about 4970.
  EXPECT_NEAR(mReader.Holder().WidthTwips(), 9000 - 2910 - 90, 30);
  EXPECT_NEAR(mReader.Holder().HeightTwips(), 5000 - 0 - 30, 30);
}

// ---- four-cell changer -------------------------------------------------------------------

class CellChanger : public ::testing::Test {
 protected:
  CSamplerInstrument mInst;
  UCCellChanger4R mChanger;
};

// The layout lists the cells 1, 3, 2, 4; the changer is sent the cell's own
// number, the one the sample list records, in the instrument's "Set
// id=value" form.
TEST_F(CellChanger, TurnsToTheCellByItsNumber) {
  // The definition lists cells 1, 3, 2, 4. Each command still carries the cell's own id, not its
  // place in the list.
  EXPECT_EQ(UCCellChanger4R::DefaultChangerDefinition(),
            QStringLiteral("4Pos\n4\n1:25:25:15:2:True\n3:25:75:15:2:True\n2:75:25:15:2:True\n4:75:75:15:2:True\n"));
  for (const char* id : {"1", "2", "3", "4"}) EXPECT_EQ(mChanger.PrepareSample(QString::fromLatin1(id)), 0);
  EXPECT_EQ(mInst.Commands(), QStringList({"Start Set Changer.Pos=1", "Start Set Changer.Pos=2",
                                           "Start Set Changer.Pos=3", "Start Set Changer.Pos=4"}));
  mInst.Clear();
  EXPECT_EQ(mChanger.Park(), 0);
  // Park turns the changer back to cell 1.
  EXPECT_EQ(mInst.Commands(), QStringList({"Start Set Changer.Pos=1"}));
}

// A cell the layout lacks is refused before the changer turns anywhere.
TEST_F(CellChanger, AnUnknownCellSendsNothing) {
  // An id beyond the four cells, an empty id and a plate-style id each raise out of range.
  for (const char* id : {"7", "", "A1"}) {
    EXPECT_EQ(ErrorOf([&] { mChanger.Call(QStringLiteral("PrepareSample"), {Variant(QString::fromLatin1(id))}); }),
              PlatformError::SubscriptOutOfRange)
        << id;
  }
  EXPECT_TRUE(mInst.Commands().isEmpty());
}

TEST_F(CellChanger, InitializeResetsThenSetsTheStirrer) {
  mChanger.Stirrer().UserChoose(2);
  EXPECT_EQ(mChanger.Initialize(), 0);
  // The reset starts first, then the stirrer is set; choice 2 is sent as High.
  EXPECT_EQ(mInst.Commands(), QStringList({"Start Reset Changer.Pos", "Exec Set Stirrer=High"}));
  mInst.Clear();
  // With the reset scripted to fail offline, Initialize returns the offline error number and stops
  // before the stirrer command.
  mInst.Script->Start[QStringLiteral("Reset Changer.Pos")] = QStringLiteral("LumAccOffline:Changer");
  EXPECT_EQ(mChanger.Initialize(), CErrorService::ErrNumber(CErrorService::LookupError(QStringLiteral("LumAccOffline"))));
  EXPECT_EQ(mInst.Commands(), QStringList({"Start Reset Changer.Pos"}));
}

TEST_F(CellChanger, MethodHoldsTheStirrerOnlyAndTheViewKeepsItsSize) {
  CMethAcquis method;
  mChanger.Stirrer().UserChoose(1);
  mChanger.UpdateMethod(method);
  mChanger.UpdateMethod(method);
  // Two collections leave only the stirrer key, once; choice 1 is stored as "2".
  EXPECT_EQ(method.AccParams()->Count(), 1);
  EXPECT_EQ(AccText(method, "StirSpeed"), QStringLiteral("2"));
  mChanger.ClearMethod();
  // ClearMethod sets the stirrer to Off, and DisplayMethod brings back the stored Low.
  EXPECT_EQ(mChanger.Stirrer().Value().ToString(), QStringLiteral("Off"));
  EXPECT_EQ(mChanger.DisplayMethod(method), 0);
  EXPECT_EQ(mChanger.Stirrer().Value().ToString(), QStringLiteral("Low"));

  mChanger.show();
  mChanger.SetWidthTwips(12000);
  mChanger.SetHeightTwips(6000);
  // The view keeps about 3255 by 2925 twips however large the control grows.
  EXPECT_NEAR(mChanger.Holder().WidthTwips(), 3255, 15);
  EXPECT_NEAR(mChanger.Holder().HeightTwips(), 2925, 15);
}

// ---- autosampler -------------------------------------------------------------------

class Autosampler : public ::testing::Test {
 protected:
  CSamplerInstrument mInst;
  UCAutosampler mSampler;
};

TEST_F(Autosampler, BuiltInTrayHasSixtyTwoPlacesAndTheRinse) {
  const CHolder& tray = mSampler.Desc();
  EXPECT_EQ(tray.Name(), QStringLiteral("TrayG63"));
  EXPECT_EQ(tray.NrPos(), 64);
  EXPECT_FALSE(tray.HasRows());
  // Index 1 takes no sample and index 2 is the rinse. So sample id "1" is index 3, and id "62" is
  // the last index, 64.
  EXPECT_EQ(tray.RinsePos(), 2);
  EXPECT_EQ(tray.PosRadius(2), 5);
  EXPECT_FALSE(tray.AllowSample(1));
  EXPECT_EQ(tray.PosID(3), QStringLiteral("1"));
  EXPECT_EQ(tray.PosY(3), 43);
  EXPECT_EQ(tray.PosID(64), QStringLiteral("62"));
  EXPECT_EQ(tray.PosX(64), 292);
  EXPECT_EQ(tray.PosY(64), 212);
}

TEST_F(Autosampler, TakesTheSampleFromItsPlace) {
  EXPECT_EQ(mSampler.PrepareSample(QStringLiteral("21")), 0);
  // Taking sample 21 lifts the needle, moves, lowers it, then pumps. 100;5 are the pump speed and
  // time that ClearMethod restores in the method test below.
  EXPECT_EQ(mInst.Commands(), QStringList({"Start Set AS.Up", "Start Set AS.Pos=117;10", "Start Set AS.Down=145",
                                           "Start Run AS.Pump=100;5;Pump"}));
  // With nothing to return, rinse or dry only the mark goes.
  mInst.Clear();
  EXPECT_EQ(mSampler.ReleaseSample(), 0);
  EXPECT_TRUE(mInst.Commands().isEmpty());
  // A place the tray does not have is refused before the needle moves.
  mInst.Clear();
  // Place 99 is answered as a return code, and no command goes out.
  EXPECT_EQ(mSampler.PrepareSample(QStringLiteral("99")), PlatformError::SubscriptOutOfRange);
  EXPECT_TRUE(mInst.Commands().isEmpty());
}

TEST_F(Autosampler, ReturnsRinsesAndDries) {
  mSampler.PumpSpeed().SetValue(Variant(50.0));
  mSampler.PurgeTime().SetValue(Variant(3.0));
  mSampler.RinseTime().SetValue(Variant(4.0));
  mSampler.DryTime().SetValue(Variant(2.0));
  // Release purges, lifts, moves to the rinse place, lowers and rinses, then lifts and dries. Each
  // pump step uses speed 50 and its own time: purge 3, rinse 4, dry 2.
  EXPECT_EQ(mSampler.ReleaseSample(), 0);
  EXPECT_EQ(mInst.Commands(),
            QStringList({"Start Run AS.Pump=50;3;Purge", "Start Set AS.Up", "Start Set AS.Pos=9;13",
                         "Start Set AS.Down=145", "Start Run AS.Pump=50;4;Pump", "Start Set AS.Up",
                         "Start Run AS.Pump=50;2;Pump"}));
  // A tray without a rinse place is not rinsed, but still dried.
  CMethAcquis method;
  mSampler.UpdateMethod(method);
  // A two-place tray without a rinse place replaces the built-in tray through the method.
  method.SetAccValue(method.AccIndex(QStringLiteral("ASTrayDef")),
                     Variant(QStringLiteral("T2\n2:-1:-1\nA:20:20:10:100:True\nB:60:20:10:100:True\n")));
  ASSERT_EQ(mSampler.DisplayMethod(method), 0);
  EXPECT_EQ(mSampler.TrayID().Value().ToString(), QStringLiteral("T2"));
  mInst.Clear();
  // A purge time of 0 skips the purge, and without a rinse place only the lift and the dry pump
  // remain.
  mSampler.PurgeTime().SetValue(Variant(0.0));
  EXPECT_EQ(mSampler.ReleaseSample(), 0);
  EXPECT_EQ(mInst.Commands(), QStringList({"Start Set AS.Up", "Start Run AS.Pump=50;2;Pump"}));
}

TEST_F(Autosampler, AbortEndsTheDelayAndTheItem) {
  mSampler.DelayTime().SetValue(Variant(900.0));
  bool busy = false;
  // Records whether the busy guard is held while the delay runs, then raises the abort.
  TestClock().Schedule(5000, [&busy] {
    busy = CBusyGuard::Busy();
    CAppServices::SetAbortRequested(true);
  });
  // The 900 s delay ends early, soon after the abort at 5 s. The guard is released on the way out.
  EXPECT_EQ(mSampler.PrepareSample(QStringLiteral("1")), SamplePrepFct::ErrNumber(SamplePrepFct::Msg::Stop));
  EXPECT_LT(TestClock().NowMs(), 6000);
  EXPECT_TRUE(busy);
  EXPECT_FALSE(CBusyGuard::Busy());
  // The abort flag is still set, so the next release also answers Stop.
  EXPECT_EQ(mSampler.ReleaseSample(), SamplePrepFct::ErrNumber(SamplePrepFct::Msg::Stop));
}

TEST_F(Autosampler, MethodCarriesThePumpAndTheTray) {
  CMethAcquis method;
  // An empty method displays without error.
  EXPECT_EQ(mSampler.DisplayMethod(method), 0);
  mSampler.PumpTime().SetValue(Variant(12.0));
  mSampler.UpdateMethod(method);
  mSampler.UpdateMethod(method);
  QStringList keys;
  for (int32_t i = 1; i <= method.AccParams()->Count(); ++i) keys << method.AccParams()->Def(i)->ID();
  // Two collections give the seven keys once each, in this fixed order with the tray last.
  EXPECT_EQ(keys, QStringList({"PumpSpeed", "PumpTime", "DelayTime", "PurgeTime", "RinseTime", "DryTime",
                               "ASTrayDef"}));
  EXPECT_EQ(AccText(method, "ASTrayDef"), UCAutosampler::DefaultTrayDefinition());

  UCAutosampler other;
  // A second sampler reads the pump time back from the method. ClearMethod then restores the
  // defaults, 5 for the time and 100 for the speed.
  EXPECT_EQ(other.DisplayMethod(method), 0);
  EXPECT_DOUBLE_EQ(other.PumpTime().Value().ToDouble(), 12.0);
  other.ClearMethod();
  EXPECT_DOUBLE_EQ(other.PumpTime().Value().ToDouble(), 5.0);
  EXPECT_DOUBLE_EQ(other.PumpSpeed().Value().ToDouble(), 100.0);
}
}  // namespace
