/*
 * Tests the validation toolbar. It covers which of Start, Stop, CopyClip and Print are enabled,
 * which picture each shows and whether it stays pressed in the init, can-start, started and
 * stopped states. It also covers how clicks become StatusChanged reports, how the user-action lock
 * takes Start away, and where tool tips come from. ExpectLook checks a button's enabled state,
 * picture and pressed state in one call. The fixture records every report as a pair of tag and
 * status text.
 */
#include <gtest/gtest.h>

#include "kvbase/CLocalizer.h"
#include "workbench/controls/CPicButton.h"
#include "validation/ValidTBMain.h"
#include "WidgetsTestSupport.h"

using Validation::TBMain;

namespace {

struct SLook {
  bool Enabled;
  const char* Picture;
  bool Pressed;
};

// The tag is traced so that a mismatch names the button.
void ExpectLook(const TBMain& pBar, const QString& pTag, const SLook& pLook) {
  SCOPED_TRACE(pTag.toStdString());
  EXPECT_EQ(pBar.IsButtonEnabled(pTag), pLook.Enabled);
  EXPECT_EQ(pBar.ButtonPicture(pTag), QString::fromLatin1(pLook.Picture));
  EXPECT_EQ(pBar.IsButtonPressed(pTag), pLook.Pressed);
}

// A bar whose host records every report and answers Stop as the main
// window does, by putting the bar into the state stopped inside the event.
class ValidToolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    // This holds Stop's pressed state at the moment the report arrives, before SetStatusStopped
    // presses it again.
    QObject::connect(&mBar, &TBMain::StatusChanged, [this](const QString& pId, const QString& pStatus) {
      mReports.emplace_back(pId, pStatus);
      mStopPressedInEvent = mBar.IsButtonPressed(QStringLiteral("Stop"));
      if (pId == QLatin1String("Stop")) mBar.SetStatusStopped();
    });
  }
  // Maps a tag to its index and the index to the button's widget, so that clicks go through the
  // real widget and respect its enabled state.
  QWidget* ButtonWidget(const char* pTag) const { return mBar.Button(mBar.ButtonIndex(QString::fromLatin1(pTag))); }

  TBMain mBar;
  TextPairs mReports;
  bool mStopPressedInEvent = false;
};

TEST_F(ValidToolbar, StatesSetStartAndStopWhileCopyAndPrintStayEnabled) {
  struct SCase {
    const char* Name;
    // A pointer to the state setter under test, called on a bar already put into can-start.
    void (TBMain::*Member)();
    SLook Start;
    SLook Stop;
  };
  // Each state is entered from "can start", as the window does.
  const SCase cases[] = {
      {"init", &TBMain::SetStatusInit, {false, "StartInactive", false}, {false, "StopInactive", false}},
      {"can start", &TBMain::SetStatusCanStart, {true, "Start", false}, {false, "StopInactive", false}},
      {"started: Start keeps its picture", &TBMain::SetStatusStarted, {false, "Start", true}, {true, "Stop", false}},
      {"stopped: Stop stays pressed", &TBMain::SetStatusStopped, {false, "StartInactive", false},
       {false, "StopInactive", true}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBMain bar;
    bar.SetStatusCanStart();
    (bar.*c.Member)();
    ExpectLook(bar, "Start", c.Start);
    ExpectLook(bar, "Stop", c.Stop);
    ExpectLook(bar, "CopyClip", {true, "Copy", false});
    ExpectLook(bar, "Print", {true, "Print", false});
  }
  // A bar that was never given a state has both Start and Stop enabled, with their normal
  // pictures.
  TBMain created;
  ExpectLook(created, "Start", {true, "Start", false});
  ExpectLook(created, "Stop", {true, "Stop", false});
}

TEST_F(ValidToolbar, ClicksDuringARunReportOnlyEnabledButtons) {
  mBar.SetStatusCanStart();
  mBar.SetStatusStarted();
  // Both a real click on the disabled widget and the bar's own Click are tried, and neither may
  // report.
  LeftClick(ButtonWidget("Start"));
  mBar.Click(QStringLiteral("Start"));
  EXPECT_TRUE(mReports.empty()) << "Start is disabled while the run goes";
  EXPECT_TRUE(mBar.IsButtonPressed(QStringLiteral("Start")));

  LeftClick(ButtonWidget("Stop"));
  EXPECT_EQ(mReports, (TextPairs{{"Stop", "0"}}));
  EXPECT_FALSE(mStopPressedInEvent) << "the button is released before the host hears of it";
  ExpectLook(mBar, "Stop", {false, "StopInactive", true});
  // After the host's SetStatusStopped, Stop is disabled, so the second real click is dropped.
  LeftClick(ButtonWidget("Stop"));
  EXPECT_EQ(mReports.size(), 1u) << "a pending stop cannot be clicked again";

  // Print and CopyClip stay enabled while stopped. Each reports status 0 and is not left pressed.
  mBar.Click(QStringLiteral("Print"));
  LeftClick(ButtonWidget("CopyClip"));
  EXPECT_EQ(mReports, (TextPairs{{"Stop", "0"}, {"Print", "0"}, {"CopyClip", "0"}}));
  EXPECT_FALSE(mBar.IsButtonPressed(QStringLiteral("Print")));
  // Going back to can-start releases the Stop button that was left pressed.
  mBar.SetStatusCanStart();
  ExpectLook(mBar, "Stop", {false, "StopInactive", false});
}

TEST_F(ValidToolbar, TheLockTakesStartAwayAndGivesTheRunStateBack) {
  mBar.SetStatusCanStart();
  // The lock disables Start but keeps its active picture, and CopyClip is untouched.
  mBar.LockUserAction(true);
  ExpectLook(mBar, "Start", {false, "Start", false});
  mBar.Click(QStringLiteral("Start"));
  EXPECT_TRUE(mReports.empty());
  // A state set while locked shows once the lock goes.
  mBar.SetStatusInit();
  mBar.SetStatusCanStart();
  // Init and then can-start, both set while locked, still leave Start disabled. Unlocking then
  // applies the latest state.
  ExpectLook(mBar, "Start", {false, "Start", false});
  ExpectLook(mBar, "CopyClip", {true, "Copy", false});
  mBar.LockUserAction(false);
  ExpectLook(mBar, "Start", {true, "Start", false});

  // Stop stays, to end what waits.
  mBar.SetStatusStarted();
  // Locking during a run keeps Stop enabled. Unlocking gives Start back as the started state left
  // it: disabled and pressed.
  mBar.LockUserAction(true);
  ExpectLook(mBar, "Stop", {true, "Stop", false});
  mBar.LockUserAction(false);
  ExpectLook(mBar, "Start", {false, "Start", true});
}

TEST_F(ValidToolbar, ToolTipsComeThroughTheLocaliserAndCanBeReplaced) {
  // Tool tips are indexed from 1 for Start, and index 3 holds the copy text.
  EXPECT_EQ(mBar.ToolTip(1), "Start Acquisition");
  EXPECT_EQ(mBar.ToolTip(3), "Copy to clipboard");
  // The message table is set just before this bar is built and reset right after, so only this
  // bar's tips are translated. Tip 4 has no entry and keeps its own text.
  CLocalizer::SetMessages({"Copy ti clipboarrd\tIn die Zwischenablage"}, {});
  TBMain localised;
  CLocalizer::Reset();
  EXPECT_EQ(localised.ToolTip(3), "In die Zwischenablage") << "the language tables know the old key";
  EXPECT_EQ(localised.ToolTip(4), "Print");

  mBar.SetToolTip(1, QStringLiteral("Go"));
  EXPECT_EQ(mBar.ToolTip(1), "Go");
  EXPECT_EQ(ButtonWidget("Start")->toolTip(), "Go");
}

}  // namespace
