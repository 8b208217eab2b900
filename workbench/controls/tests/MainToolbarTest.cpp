/*
 * Tests TBMain and TBResults, the picture toolbars that report a button on release. It covers the
 * status members that set Start and Stop, locking and enabling, the Setup layout, a Stop pressed
 * from inside Start's handler, tool tips by index and writing the properties out. Each test builds
 * its own toolbar and uses the shared mouse and event helpers.
 */
#include <gtest/gtest.h>

#include "workbench/controls/CPicButton.h"
#include "platform/PlatformErrors.h"
#include "workbench/controls/TBMain.h"
#include "workbench/controls/TBResults.h"
#include "workbench/controls/testsupport/WbTestSupport.h"

namespace {

// The expected state of one button: enabled, icon key and pressed look.
struct SLook {
  bool Enabled;
  QString Icon;
  bool Pressed;
};

void ExpectLook(const TBMain& pBar, int pNumber, const SLook& pLook, const char* pWhat) {
  // Labels any failure with the case name, since the checks run once per case.
  SCOPED_TRACE(pWhat);
  EXPECT_EQ(pBar.IsButtonEnabled(pNumber), pLook.Enabled);
  EXPECT_EQ(pBar.Button(pNumber)->IconKey(), pLook.Icon);
  EXPECT_EQ(pBar.IsPressed(pNumber), pLook.Pressed);
}

TEST(TBMainTest, ReleaseReportsZeroAndStopStaysPressedUntilCanStart) {
  TBMain bar;
  CEventRecorder events(&bar);
  bar.SetStatusCanStart();

  // Unlike on the context toolbars, the press alone raises nothing; the release reports status "0"
  // and lets the button up.
  MouseDown(bar.Button(TBMain::LoadMethod));
  EXPECT_TRUE(bar.IsPressed(TBMain::LoadMethod));
  EXPECT_TRUE(events.Take().isEmpty()) << "the main toolbar reports on release only";
  MouseUp(bar.Button(TBMain::LoadMethod));
  EXPECT_EQ(events.Take(), QStringList{"StatusChanged(LoadMethod,0)"});
  EXPECT_FALSE(bar.IsPressed(TBMain::LoadMethod));

  bar.SetStatusStarted();
  // Stop stays down after its click until a later SetStatusCanStart lets it up.
  Click(bar.Button(TBMain::Stop));
  EXPECT_EQ(events.Take(), QStringList{"StatusChanged(Stop,0)"});
  EXPECT_TRUE(bar.IsPressed(TBMain::Stop));
  bar.SetStatusCanStart();
  EXPECT_FALSE(bar.IsPressed(TBMain::Stop));
}

TEST(TBMainTest, DisabledButtonReportsNothing) {
  TBMain bar;
  CEventRecorder events(&bar);
  bar.SetStatusNoAcq();
  bar.LockUserAction(true);
  // Under NoAcq with the lock set, none of the four buttons tested raises an event or stays
  // pressed.
  for (int n : {int(TBMain::NewMethod), int(TBMain::SaveData), int(TBMain::Start), int(TBMain::Stop)}) {
    Click(bar.Button(n));
    EXPECT_FALSE(bar.IsPressed(n)) << n;
  }
  EXPECT_TRUE(events.Take().isEmpty());
}

TEST(TBMainTest, StatusMembersSetStartAndStop) {
  struct SCase {
    const char* Name;
    void (TBMain::*Member)();
    SLook Start;
    SLook Stop;
  };
  const SCase cases[] = {
      {"NoAcq", &TBMain::SetStatusNoAcq, {false, "StartInactive", false}, {false, "StopInactive", false}},
      {"CanStart", &TBMain::SetStatusCanStart, {true, "Start", false}, {false, "StopInactive", false}},
      // Started keeps Start's icon (active after CanStart) and Stop's look.
      {"Started", &TBMain::SetStatusStarted, {false, "Start", true}, {true, "Stop", false}},
      {"Stopped", &TBMain::SetStatusStopped, {false, "StartInactive", false}, {false, "StopInactive", true}},
  };
  // Each case starts from CanStart, so the Started row shows Start keeping the active icon that
  // CanStart gave it.
  for (const SCase& c : cases) {
    TBMain bar;
    bar.SetStatusCanStart();
    (bar.*c.Member)();
    ExpectLook(bar, TBMain::Start, c.Start, c.Name);
    ExpectLook(bar, TBMain::Stop, c.Stop, c.Name);
    // The status members touch only Start and Stop; buttons NewMethod to SaveData stay enabled in
    // every case.
    for (int n = TBMain::NewMethod; n <= TBMain::SaveData; ++n) EXPECT_TRUE(bar.IsButtonEnabled(n)) << c.Name;
  }
}

TEST(TBMainTest, LockUserActionLeavesStartAndStopAsSet) {
  TBMain bar;
  bar.SetStatusCanStart();
  bar.SetStatusStarted();
  // The lock disables buttons NewMethod to SaveData and leaves Start and Stop exactly as Started
  // set them.
  bar.LockUserAction(true);
  for (int n = TBMain::NewMethod; n <= TBMain::SaveData; ++n) EXPECT_FALSE(bar.IsButtonEnabled(n)) << n;
  ExpectLook(bar, TBMain::Start, {false, "Start", true}, "Start");
  ExpectLook(bar, TBMain::Stop, {true, "Stop", false}, "Stop");
  bar.LockUserAction(false);
  for (int n = TBMain::NewMethod; n <= TBMain::SaveData; ++n) EXPECT_TRUE(bar.IsButtonEnabled(n)) << n;
  // Unlocking restores those buttons but not Start, which Started disabled.
  EXPECT_FALSE(bar.IsButtonEnabled(TBMain::Start));
}

TEST(TBMainTest, NestedStopInsideStartHandlerReleasesOnlyStart) {
  // A run: Start's handler sets the running state and, while it waits,
  // the user presses Stop; the run then ends stopped.
  TBMain bar;
  CEventRecorder events(&bar);
  bar.SetStatusCanStart();
  bool nested = false;
  // The handler acts once, for Start only: it sets the running state, clicks Stop while Start is
  // still held, and then ends the run stopped.
  events.React = [&](const QString&, Args& pArgs) {
    if (pArgs[0].ToString() != QLatin1String("Start") || nested) return;
    nested = true;
    bar.SetStatusStarted();
    Click(bar.Button(TBMain::Stop));
    bar.SetStatusStopped();
  };
  Click(bar.Button(TBMain::Start));
  // Start's event comes first, because Stop's is raised from inside Start's handler.
  EXPECT_EQ(events.Take(), (QStringList{"StatusChanged(Start,0)", "StatusChanged(Stop,0)"}));
  EXPECT_FALSE(bar.IsPressed(TBMain::Start));
  EXPECT_TRUE(bar.IsPressed(TBMain::Stop)) << "the outer release touches only its own button";
  EXPECT_FALSE(bar.IsButtonEnabled(TBMain::Stop));
}

TEST(TBMainTest, SetupMinusOneLeavesStartAndStopAtTheLeft) {
  // For codes 0, 1 and 509, all eight buttons stay shown with Start at 3750 and the end piece at
  // 4950, so the code chooses no buttons here.
  for (int code : {0, 1, 509}) {
    TBMain bar;
    bar.Setup(code);
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(bar.IsButtonShown(n)) << code;
    EXPECT_EQ(bar.Button(TBMain::Start)->Left(), 3750);
    EXPECT_EQ(bar.Piece("ImgEnd")->Left(), 4950);
  }
  TBMain bar;
  // -1 hides buttons NewMethod to SaveData and both separators, and moves Start and Stop to the
  // left edge: Start at 0, Stop 570 further on, each icon 60 right of its button, end at 1170.
  bar.Setup(-1);
  for (int n = TBMain::NewMethod; n <= TBMain::SaveData; ++n) EXPECT_FALSE(bar.IsButtonShown(n)) << n;
  EXPECT_TRUE(bar.Piece("ImgSep(1)")->isHidden());
  EXPECT_TRUE(bar.Piece("ImgSep(2)")->isHidden());
  EXPECT_EQ(bar.Button(TBMain::Start)->Left(), 0);
  EXPECT_EQ(bar.Button(TBMain::Start)->IconLeft(), 60);
  EXPECT_EQ(bar.Button(TBMain::Stop)->Left(), 570);
  EXPECT_EQ(bar.Button(TBMain::Stop)->IconLeft(), 630);
  EXPECT_EQ(bar.Piece("ImgEnd")->Left(), 1170);
  EXPECT_EQ(bar.WidthTwips(), 5055) << "the toolbar keeps its own width";
}

TEST(TBResultsTest, ReleaseReportsEmptyStatusAndComesBackUp) {
  TBResults bar;
  CEventRecorder events(&bar);
  // The results toolbar reports an empty status on release instead of "0".
  MouseDown(bar.Button(TBResults::DelResult));
  EXPECT_TRUE(bar.IsPressed(TBResults::DelResult));
  MouseUp(bar.Button(TBResults::DelResult));
  EXPECT_EQ(events.Take(), QStringList{"StatusChanged(DelResult,)"});
  EXPECT_FALSE(bar.IsPressed(TBResults::DelResult));

  // While locked, none of the four buttons raises an event; after unlocking, SaveExp reports
  // again.
  bar.LockUserAction(true);
  for (int n = 1; n <= 4; ++n) Click(bar.Button(n));
  EXPECT_TRUE(events.Take().isEmpty());
  bar.LockUserAction(false);
  Click(bar.Button(TBResults::SaveExp));
  EXPECT_EQ(events.Take(), QStringList{"StatusChanged(SaveExp,)"});
}

TEST(TBResultsTest, NumberingDiffersFromScreenOrder) {
  // Button numbers follow the enum, not the left-to-right order checked here: NewExp, LoadExp and
  // SaveExp sit 600 apart starting at 0, and DelResult follows at 1890.
  TBResults bar;
  EXPECT_EQ(bar.Button(TBResults::NewExp)->Left(), 0);
  EXPECT_EQ(bar.Button(TBResults::LoadExp)->Left(), 600);
  EXPECT_EQ(bar.Button(TBResults::SaveExp)->Left(), 1200);
  EXPECT_EQ(bar.Button(TBResults::DelResult)->Left(), 1890);
  EXPECT_EQ(bar.Button(TBResults::DelResult)->IconLeft(), 1980);
  EXPECT_EQ(bar.ToolTipOf(TBResults::DelResult), "Remove Result");
  EXPECT_EQ(bar.WidthTwips(), 2625);
}

TEST(PicToolbarTest, ToolTipsFollowTheNumberingAndRefuseOtherIndexes) {
  TBMain bar;
  EXPECT_EQ(bar.ToolTipOf(7), "Start Acquisition");
  bar.SetToolTip(8, "Halt");
  EXPECT_EQ(bar.ToolTipOf(8), "Halt");
  // Indexes on TBMain run from 1 to 8; 0, 9 and -1 each raise SubscriptOutOfRange.
  for (int index : {0, 9, -1}) {
    try {
      bar.SetToolTip(index, "x");
      ADD_FAILURE() << index;
    } catch (const KvError& error) {
      EXPECT_EQ(error.Number(), PlatformError::SubscriptOutOfRange);
    }
  }
  // By name, as the host sets it.
  bar.Let("ToolTip", Variant("Begin"), Args{Variant(int32_t(7))});
  EXPECT_EQ(bar.ToolTipOf(7), "Begin");
}

TEST(PicToolbarTest, SetBGImagesReleasesEveryButtonAndEnableActsOnTheWholeBar) {
  TBMain bar;
  // Stopped leaves Stop pressed, and the new backgrounds then release it.
  bar.SetStatusStopped();
  ASSERT_TRUE(bar.IsPressed(TBMain::Stop));
  QPixmap plain(8, 40);
  plain.fill(Qt::gray);
  bar.SetBGImages(plain, plain, plain, plain);
  EXPECT_FALSE(bar.IsPressed(TBMain::Stop));

  CEventRecorder events(&bar);
  // Enable acts on the whole bar; disabling it silences even NewMethod.
  bar.Enable(false);
  Click(bar.Button(TBMain::NewMethod));
  EXPECT_TRUE(events.Take().isEmpty());
  bar.Enable(true);
  Click(bar.Button(TBMain::NewMethod));
  EXPECT_EQ(events.Take(), QStringList{"StatusChanged(NewMethod,0)"});
  EXPECT_FALSE(bar.IsButtonEnabled(TBMain::Start)) << "a button's own state comes back with the bar";
}

TEST(PicToolbarTest, PropertySetSkipsARefusedProperty) {
  TBResults bar;
  QStringList written;
  // The writer refuses ToolTip2 by throwing. The written list shows that the remaining properties
  // still go out in order, with NrButtons first.
  bar.WriteProperties([&](const QString& pName, const Variant& pValue) {
    if (pName == QLatin1String("ToolTip2")) throw KvError(PlatformError::PermissionDenied);
    written << pName + '=' + pValue.ToString();
  });
  EXPECT_EQ(written, (QStringList{"NrButtons=4", "ToolTip1=Remove Result", "ToolTip3=Load Experiment Data",
                                  "ToolTip4=Save Experiment Data"}));
}

}  // namespace
