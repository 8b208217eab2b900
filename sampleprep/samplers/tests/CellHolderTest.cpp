/*
 * Checks the single-cell holder sampler against a recording instrument double and a test clock. It
 * covers which fitted accessories the holder shows, stores in the method and sends, how its fields
 * lay out, how the temperature wait and the sipper run, and how standard and sample counts are
 * numbered. Each test gets a fresh fixture whose holder has the edit right and records the names
 * of the events it raises. Tests clear the instrument's recorded commands before the step whose
 * commands they compare.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QLineEdit>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CStringList.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/TestClock.h"
#include "holders/CHolder.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"
#include "sampleprep/SamplePrepFct.h"
#include "sampleprep/samplers/UCCellHolder.h"
#include "SamplerTestSupport.h"

namespace {
class CellHolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only event names are kept, so tests compare the order and number of events, not their
    // arguments.
    mHolder.SetEventSink([this](const QString& pName, Args&) { mEvents << pName; });
    // Rights are granted before any test sets a configuration. The first test shows that without
    // them no accessory field is visible.
    mHolder.SetupRights(true);
  }
  // The language table is global; resetting it keeps one test's captions out of the next.
  void TearDown() override { CLocalizer::Reset(); }

  // Gives the accessory parameter IDs in the method's order. The list is 1-based, so the loop runs
  // from 1 to Count inclusive.
  QStringList AccKeys(const CMethAcquis& pMethod) const {
    QStringList keys;
    for (int32_t i = 1; i <= pMethod.AccParams()->Count(); ++i) keys << pMethod.AccParams()->Def(i)->ID();
    return keys;
  }
  // Reads standard or sample positions back through the holder's own getters into a plain list, so
  // comparisons see what the holder reports.
  QStringList Positions(bool pSamples) const {
    CStringList ids;
    if (pSamples)
      mHolder.GetSamplePositions(ids);
    else
      mHolder.GetStdPositions(ids);
    return ids.ToStringList();
  }

  CSamplerInstrument mInst;
  UCCellHolder mHolder;
  QStringList mEvents;
};

// Only what is fitted is shown, stored in the method and sent.
TEST_F(CellHolder, OnlyFittedAccessoriesAreShownStoredAndSent) {
  // Each case gives a configuration string and what it must yield: which of the three accessory
  // fields are visible, the method keys in order, and the commands Initialize sends.
  struct Case {
    const char* SampleAcc;
    bool Stirrer, Temp, Sipper;
    QStringList Keys;
    QStringList Init;
  };
  const Case cases[] = {
      {"{CellHolder;Stirrer}", true, false, false, {"StirSpeed"}, {"Exec Set Stirrer=Off"}},
      {"{CellHolder;Sipper}", false, false, true, {"PumpTime", "DelayTime", "PurgeTime", "PurgeBack"}, {}},
      {"{CellHolder;Peltier}", false, true, false, {"TempSet"}, {}},
      {"{CellHolder}", false, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.SampleAcc);
    // The same holder is reconfigured case after case. This also proves that a field shown for an
    // earlier configuration is hidden again, as when the sipper case follows the stirrer case.
    mHolder.SetConfig(QString::fromLatin1(c.SampleAcc));
    EXPECT_EQ(mHolder.Stirrer().isVisibleTo(&mHolder), c.Stirrer);
    EXPECT_EQ(mHolder.SetTemp().isVisibleTo(&mHolder), c.Temp);
    EXPECT_EQ(mHolder.Sipper().isVisibleTo(&mHolder), c.Sipper);
    // A fresh method per case, so the keys compared are only those this configuration writes.
    CMethAcquis method;
    mHolder.UpdateMethod(method);
    EXPECT_EQ(AccKeys(method), c.Keys);
    mInst.Clear();
    EXPECT_EQ(mHolder.Initialize(), 0);
    EXPECT_EQ(mInst.Commands(), c.Init);
    // With a sipper fitted, PrepareSample and ReleaseSample send pump commands (see the sipper
    // tests), so the no-command check runs only without one.
    if (!c.Sipper) {
      mInst.Clear();
      EXPECT_EQ(mHolder.PrepareSample(QStringLiteral("1")), 0);
      EXPECT_EQ(mHolder.ReleaseSample(), 0);
      EXPECT_TRUE(mInst.Commands().isEmpty());
    }
  }
  // Without the right to edit nothing is shown, whatever is fitted.
  mHolder.SetConfig(QStringLiteral("{CellHolder;Stirrer;Peltier;Sipper}"));
  // Rights are withdrawn after the full configuration is set. Every accessory field still hides,
  // while the sample count stays visible.
  mHolder.SetupRights(false);
  EXPECT_FALSE(mHolder.Stirrer().isVisibleTo(&mHolder));
  EXPECT_FALSE(mHolder.SetTemp().isVisibleTo(&mHolder));
  EXPECT_FALSE(mHolder.Sipper().isVisibleTo(&mHolder));
  EXPECT_TRUE(mHolder.NrSamplesField().isVisibleTo(&mHolder));
}

// The sipper row spans the stirrer and temperature fields; it never lies
// over them, and the height asked for makes room for its own row.
TEST_F(CellHolder, SipperRowSharesTheSecondRowOnlyWhenItIsFree) {
  // Alone, the sipper takes the second row at 450 twips and the height stays at the 1000-twip
  // default.
  mHolder.SetConfig(QStringLiteral("{CellHolder;Sipper}"));
  EXPECT_EQ(mHolder.Sipper().y(), CTwips::ToPixelsY(450));
  EXPECT_EQ(mHolder.DefaultHeight(), 1000);
  mHolder.SetConfig(QStringLiteral("{CellHolder;Stirrer;Sipper}"));
  // With the stirrer on the second row, the sipper must not overlap it. The height must then
  // exceed 870 + 345 - 1 + 90 = 1304 twips, more than the 1000 used when the sipper shares the
  // row.
  EXPECT_FALSE(mHolder.Sipper().geometry().intersects(mHolder.Stirrer().geometry()));
  EXPECT_GT(mHolder.DefaultHeight() - 90, 870 + 345 - 1);
  // With nothing fitted the height falls back to 1000, so no extra row is left over from the
  // previous configuration.
  mHolder.SetConfig(QStringLiteral("{CellHolder}"));
  EXPECT_EQ(mHolder.DefaultHeight(), 1000);
}

// The page gives the sampler the room left of its buttons: about 10320
// twips at its design size, about 7700 in a 1024-pixel window at 120 DPI.
// Every field then lies whole inside the sampler, none over another, and
// a count's field holds the longest count whole.
TEST_F(CellHolder, EveryFieldStaysWholeInTheRoomThePageGivesTheSampler) {
  mHolder.show();
  for (const char* sampleAcc : {"{CellHolder}", "{CellHolder;Stirrer;Peltier}", "{CellHolder;Stirrer;Peltier;Sipper}"}) {
    mHolder.SetConfig(QString::fromLatin1(sampleAcc));
    // Each configuration is laid out at the wide size and then the narrow one, so a layout that
    // fits only the wide case fails on the second pass.
    for (const int width : {10320, 7700}) {
      SCOPED_TRACE(testing::Message() << sampleAcc << " in " << width << " twips");
      mHolder.SetWidthTwips(width);
      QList<QRect> places;
      for (KVEntry* entry : mHolder.findChildren<KVEntry*>()) {
        // Hidden fields are skipped: only what the user sees must fit and stay apart.
        if (!entry->isVisibleTo(&mHolder)) continue;
        SCOPED_TRACE(entry->objectName().toStdString());
        // The entry's rectangle in the holder's coordinates, so entries inside nested frames
        // compare with each other and with the holder's own rect.
        const QRect place(entry->mapTo(&mHolder, QPoint(0, 0)), entry->size());
        EXPECT_TRUE(mHolder.rect().contains(place));
        // Each new place is checked against all earlier ones, which covers every pair exactly
        // once.
        for (const QRect& other : places) EXPECT_FALSE(place.intersects(other));
        places << place;
      }
      for (KVEntry* count : {&mHolder.NrStdsField(), &mHolder.NrSamplesField()}) {
        QLineEdit* field = count->Field();
        // The needed width is measured in the field's own font from CHolder::kMaxPositions
        // formatted as text. A larger constant or font makes this fail.
        const int text = field->fontMetrics().horizontalAdvance(CConvert::FormatLong(CHolder::kMaxPositions));
        EXPECT_GE(field->width(), text) << count->objectName().toStdString();
      }
    }
  }
}

TEST_F(CellHolder, TemperatureWaitEndsInTheBandAndShowsEachReading) {
  mHolder.SetConfig(QStringLiteral("{CellHolder;Peltier}"));
  mHolder.SetTemp().SetValue(Variant(25.0));
  // Each reading is a pair of values. The status text shows the first as the current value and the
  // second in brackets, e.g. "24.9;25.3" becomes "24.9 (25.3)".
  mInst.Readings({"24.9;25.3", "25.0;25.1", "26.0;26.0"});
  CStatusTexts status;
  EXPECT_EQ(mHolder.Initialize(), 0);
  // The first pair is outside the band and the second inside it. So the set point goes out, then
  // exactly two reads, and the third reading is never taken.
  EXPECT_EQ(mInst.Commands(),
            QStringList({"Exec Set TempSet=25.0", "Exec Get TempCurr", "Exec Get TempCurr"}));
  ASSERT_EQ(status.Texts.size(), 2);
  EXPECT_EQ(status.Texts[0], QStringLiteral("Waiting for temperature 25.0 current: 24.9 (25.3)"));
  // One wait of 1000 ms on the test clock lies between the two reads.
  EXPECT_EQ(TestClock().NowMs(), 1000);
}

TEST_F(CellHolder, TemperatureWaitEndsOnStopOrAbort) {
  // A stop alone must end the wait with the graceful-stop number. An abort, with or without a
  // stop, must end it with the hard-stop number.
  const int32_t stop = SamplePrepFct::ErrNumber(SamplePrepFct::Msg::Stop);
  const int32_t grace = SamplePrepFct::ErrNumber(SamplePrepFct::Msg::GraceStop);
  struct Case {
    bool Stop, Abort;
    int32_t Expected;
  };
  for (const Case c : {Case{true, false, grace}, Case{false, true, stop}, Case{true, true, stop}}) {
    // The reading stays well below the 30 set point, so only the request raised on the third read
    // can end the wait.
    mInst.Readings({"20.0;20.0"});
    int reads = 0;
    mInst.Script->OnExec = [&](const QString& pCmd) {
      // Both requests are raised on the third read. The check that reads stays 3 shows the wait
      // notices them before a fourth read.
      if (pCmd == QLatin1String("Get TempCurr") && ++reads == 3) {
        CDataServices::SetStopRequested(c.Stop);
        CAppServices::SetAbortRequested(c.Abort);
      }
    };
    // The error context starts empty for each case, so the suffix checked below comes from this
    // call alone.
    CErrorService::SetContext(QString());
    EXPECT_EQ(mHolder.SetCellTemperature(30, true), c.Expected);
    EXPECT_EQ(reads, 3);
    // The wait is over, the Peltier goes on heating: the message that ends
    // the run says so.
    EXPECT_TRUE(CErrorService::ErrorText(c.Expected).endsWith(QStringLiteral(" (Peltier still set to 30.0 °C)")))
        << qPrintable(CErrorService::ErrorText(c.Expected));
    // Both flags are global. Clearing them stops the next case and later tests from ending at
    // once.
    CDataServices::SetStopRequested(false);
    CAppServices::SetAbortRequested(false);
  }
}

TEST_F(CellHolder, NoSetPointSendsNothingAndDoesNotWait) {
  mHolder.SetConfig(QStringLiteral("{CellHolder;Peltier}"));
  // ClearMethod leaves the set point as the no-value marker. With that, Initialize sends nothing
  // and the clock stays at 0, so there is no wait.
  mHolder.ClearMethod();
  EXPECT_TRUE(CConvert::IsNoValue(mHolder.SetTemp().Value().ToDouble()));
  EXPECT_EQ(mHolder.Initialize(), 0);
  EXPECT_TRUE(mInst.Commands().isEmpty());
  EXPECT_EQ(TestClock().NowMs(), 0);
}

TEST_F(CellHolder, SipperPumpsAlwaysAndPurgesOnlyForATime) {
  mHolder.SetConfig(QStringLiteral("{CellHolder;Sipper}"));
  // A pump time of 0 still sends the pump command. The release then sends nothing, since no purge
  // time is set.
  mHolder.SipPumpTime().SetValue(Variant(0.0));
  EXPECT_EQ(mHolder.PrepareSample(QStringLiteral("1")), 0);
  EXPECT_EQ(mHolder.ReleaseSample(), 0);
  EXPECT_EQ(mInst.Commands(), QStringList({"Start Set Sipper.Pump=0.0;Pump"}));
  mInst.Clear();
  mHolder.SipPurgeTime().SetValue(Variant(3.0));
  // With a purge time of 3.0, the purge-back flag picks the word sent: true gives Purge, false
  // gives Pump.
  for (const bool back : {true, false}) {
    mHolder.SipPurgeBack().SetValue(Variant(back));
    EXPECT_EQ(mHolder.ReleaseSample(), 0);
  }
  EXPECT_EQ(mInst.Commands(), QStringList({"Start Set Sipper.Pump=3.0;Purge", "Start Set Sipper.Pump=3.0;Pump"}));
}

// An abort ends the sipper's delay early and the item with "User stop
// requested"; the pump command has gone out.
TEST_F(CellHolder, AbortDuringTheSipperDelayEndsIt) {
  mHolder.SetConfig(QStringLiteral("{CellHolder;Sipper}"));
  // A 600 s delay is cut by an abort scheduled at 2 s. Ending before 3 s shows the abort is
  // noticed within a second.
  mHolder.SipDelayTime().SetValue(Variant(600.0));
  TestClock().Schedule(2000, [] { CAppServices::SetAbortRequested(true); });
  EXPECT_EQ(mHolder.PrepareSample(QStringLiteral("1")), SamplePrepFct::ErrNumber(SamplePrepFct::Msg::Stop));
  EXPECT_LT(TestClock().NowMs(), 3000);
  // The pump command went out with 5.0 before the delay, though this test set no pump time.
  EXPECT_EQ(mInst.Commands(), QStringList({"Start Set Sipper.Pump=5.0;Pump"}));
}

TEST_F(CellHolder, CountsNumberStandardsFirstAndKeepMeasuredItems) {
  mHolder.SetCalibMode(2);
  mHolder.RemoveSamples();
  EXPECT_EQ(Positions(false), QStringList({"1"}));
  bool assigned = true;
  // The assigned flag comes back false for "5" and true for "~". Afterwards the blank is "1".
  mHolder.SetBlankPosition(QStringLiteral("5"), assigned);
  EXPECT_FALSE(assigned);
  mHolder.SetBlankPosition(QStringLiteral("~"), assigned);
  EXPECT_TRUE(assigned);
  EXPECT_EQ(mHolder.BlankPosID(), QStringLiteral("1"));

  // Two standards, three samples; sample "3" (the first) is measured.
  mHolder.SetCalibMode(3);
  CBoolList measured;
  for (bool flag : {true, false, false}) measured.Add(flag);
  // The standards come back unchanged and assigned stays false.
  mHolder.SetStdPositions(CStringList({"1", "2"}), measured, assigned);
  EXPECT_FALSE(assigned);
  // Sample ids are renumbered after the two standards: "x" is not a number, so the list becomes 3,
  // 4, 5 and assigned turns true.
  mHolder.SetSamplePositions(CStringList({"3", "x", "5"}), CBoolList(), assigned);
  EXPECT_TRUE(assigned);
  EXPECT_EQ(Positions(true), QStringList({"3", "4", "5"}));
  mHolder.SetSampleMeasured(QStringLiteral("3"), true);
  EXPECT_EQ(mHolder.MeasuredSamples(), 1);
  // Measured samples are kept: typing 0 leaves the one measured sample, and the list is told once
  // with SamplesChanged.
  mHolder.NrSamplesField().UserEdit(QStringLiteral("0"));
  EXPECT_EQ(mHolder.NrSamples(), 1);
  EXPECT_EQ(mEvents, QStringList({"SamplesChanged"}));

  mHolder.NrSamplesField().UserEdit(QStringLiteral("3"));
  // With samples 3 to 5, the next added sample gets id 6 and the count becomes 4.
  EXPECT_EQ(mHolder.AddSample(), QStringLiteral("6"));
  EXPECT_EQ(mHolder.NrSamples(), 4);
  // The first call drops the added sample back to 3. A second call removes nothing more and still
  // answers 3.
  EXPECT_EQ(mHolder.RemoveNewSample(), 3);
  EXPECT_EQ(mHolder.RemoveNewSample(), 3);
}

// A count that is no count puts the last one back, with a beep, and tells
// the list nothing.
TEST_F(CellHolder, TypedCountThatIsNoCountIsRefused) {
  CRecordingDesktop desktop;
  mHolder.NrSamplesField().UserEdit(QStringLiteral("4"));
  mEvents.clear();
  // Letters, a negative count, a count too large and an empty entry each restore 4 and beep once,
  // and none raises an event.
  for (const char* typed : {"abc", "-2", "99999999", ""}) {
    SCOPED_TRACE(typed);
    mHolder.NrSamplesField().UserEdit(QString::fromLatin1(typed));
    EXPECT_EQ(mHolder.NrSamples(), 4);
    EXPECT_EQ(mHolder.NrSamplesField().Value().ToLong(), 4);
  }
  EXPECT_TRUE(mEvents.isEmpty());
  EXPECT_EQ(desktop.Beeps(), 4);
}

// The method keeps one value per key however often it is collected, and the
// stirrer is stored and sent by its position in the list, whatever language
// the list is shown in.
TEST_F(CellHolder, MethodKeepsOneValuePerKeyAndTheStirrerByPosition) {
  mHolder.SetConfig(QStringLiteral("{CellHolder;Stirrer;Sipper}"));
  // A German range is loaded for the stirrer list, so the stored and sent values can be checked
  // against its translated captions.
  CLocalizer::LangTable().LoadFromText("[UCCellHolder]\nKVEStirrer.Range={Aus;Langsam;Schnell}\n");
  mHolder.LocalizeControl();
  CMethAcquis method;
  mHolder.Stirrer().UserChoose(1);
  mHolder.UpdateMethod(method);
  mHolder.Stirrer().UserChoose(2);
  mHolder.SipPumpTime().SetValue(Variant(7.0));
  mHolder.UpdateMethod(method);
  // After two collections there are five keys, the stirrer's and the sipper's four, each once. The
  // later pump time 7.0 replaced the first value in place.
  EXPECT_EQ(method.AccParams()->Count(), 5);
  // Choice 2 is stored as "3", its list position plus one, whatever the captions are.
  EXPECT_EQ(method.AccValueOf(QStringLiteral("StirSpeed"), Variant()).ToString(), QStringLiteral("3"));

  UCCellHolder other;
  other.SetConfig(QStringLiteral("{CellHolder;Stirrer;Sipper}"));
  // An unreadable DelayTime does not fail DisplayMethod. Stored "2" shows as "Low" in a holder
  // that has not loaded the table.
  method.SetAccValue(method.AccIndex(QStringLiteral("DelayTime")), Variant(QStringLiteral("x")));
  method.SetAccValue(method.AccIndex(QStringLiteral("StirSpeed")), Variant(QStringLiteral("2")));
  EXPECT_EQ(other.DisplayMethod(method), 0);
  EXPECT_EQ(other.Stirrer().Value().ToString(), QStringLiteral("Low"));
  EXPECT_DOUBLE_EQ(other.SipPumpTime().Value().ToDouble(), 7.0);
  mHolder.Stirrer().UserChoose(1);
  EXPECT_EQ(mHolder.Initialize(), 0);
  // Choice 1 is sent as "Low" even while the list shows German captions.
  EXPECT_EQ(mInst.Commands(), QStringList({"Exec Set Stirrer=Low"}));
}

// Initialize has no trap: a refused command reaches the caller raised.
TEST_F(CellHolder, RefusedStirrerCommandIsRaised) {
  mHolder.SetConfig(QStringLiteral("{CellHolder;Stirrer}"));
  // The stirrer command is scripted to answer with an offline error. Called by name, Initialize
  // lets it out as a raised error rather than a return code.
  mInst.Script->Exec[QStringLiteral("Set Stirrer=Off")] = {QStringLiteral("LumAccOffline:Stirrer"), QString()};
  EXPECT_NE(ErrorOf([&] { mHolder.Call(QStringLiteral("Initialize")); }), 0);
}
}  // namespace
