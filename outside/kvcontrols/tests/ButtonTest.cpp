/*
 * Tests the picture button and the plain button. They check how a press changes the selected look
 * under each behaviour, and when Pressed and Clicked fire. They check what the host hears through
 * the event sink, and how Let, Get and Call reach properties and methods by name. A parameterised
 * suite covers the behaviours, and single tests cover handlers, disabled buttons, releases
 * outside, host events and placement in twips.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVPicButton.h"

namespace {
// One behaviour case: the selected state before the press, while the button is held and after the
// release.
struct PressCase {
  const char* Name;
  KVPicButton::Behaviour Mode;
  bool InitiallySelected;
  bool SelectedWhileDown;
  bool SelectedAfterRelease;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const PressCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class PicButtonPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(PicButtonPress, LookFollowsTheBehaviourAndEveryPressIsReported) {
  const PressCase& c = GetParam();
  KVPicButton button;
  button.resize(40, 40);
  button.SetBehaviour(c.Mode);
  button.SetSelected(c.InitiallySelected);
  QSignalSpy pressed(&button, &KVPicButton::Pressed);
  QSignalSpy clicked(&button, &KVPicButton::Clicked);
  bool lookDuringPressed = false;
  // Records the state at the moment Pressed fires. It is compared with the state after mousePress
  // returns.
  QObject::connect(&button, &KVPicButton::Pressed, [&] { lookDuringPressed = button.IsSelected(); });

  // The point (10, 10) lies inside the 40 x 40 button.
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(pressed.count(), 1);
  EXPECT_EQ(clicked.count(), 0) << "a click is only reported on release";
  EXPECT_EQ(button.IsSelected(), c.SelectedWhileDown);
  EXPECT_EQ(lookDuringPressed, c.SelectedWhileDown) << "the handler sees the new look";
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(button.IsSelected(), c.SelectedAfterRelease);
}

INSTANTIATE_TEST_SUITE_P(
    Behaviours, PicButtonPress,
    ::testing::Values(PressCase{"PushIsDownOnlyWhileHeld", KVPicButton::Behaviour::Push, false, true, false},
                      PressCase{"StaySelectedLatches", KVPicButton::Behaviour::StaySelected, false, true, true},
                      PressCase{"StaySelectedStaysWhenPressedAgain", KVPicButton::Behaviour::StaySelected, true,
                                true, true},
                      PressCase{"ToggleTurnsOn", KVPicButton::Behaviour::Toggle, false, true, true},
                      PressCase{"ToggleTurnsOff", KVPicButton::Behaviour::Toggle, true, false, false}),
    [](const auto& pInfo) { return std::string(pInfo.param.Name); });

// A handler that unselects a Push button on Pressed leaves it unselected while the mouse is still
// down. Selecting afterwards by code, directly or through Call, adds no Pressed signal.
TEST(PicButton, HandlerReleasingAPushButtonWinsAndSetSelectedReportsNothing) {
  KVPicButton button;
  button.resize(40, 40);
  QSignalSpy pressed(&button, &KVPicButton::Pressed);
  // A dialog button comes back up as soon as the handler returns.
  QObject::connect(&button, &KVPicButton::Pressed, [&] { button.SetSelected(false); });
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(button.IsSelected());
  // The mouse-down state is kept apart from the look, so the release still finds a press to
  // finish.
  EXPECT_TRUE(button.IsMouseDown());
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));

  button.SetSelected(true);
  button.Call("SetSelected", {Variant(false)});
  EXPECT_EQ(pressed.count(), 1);
}

TEST(PicButton, DisabledButtonIgnoresTheMouseAndReleaseOutsideIsNoClick) {
  KVPicButton button;
  button.resize(40, 40);
  QSignalSpy pressed(&button, &KVPicButton::Pressed);
  QSignalSpy clicked(&button, &KVPicButton::Clicked);
  button.setEnabled(false);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(pressed.count(), 0);
  EXPECT_FALSE(button.IsSelected());

  button.setEnabled(true);
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
  // The release at (100, 100) falls outside the 40 x 40 button.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(pressed.count(), 1);
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_FALSE(button.IsSelected());
}

TEST(PicButton, HostHearsPressAndClickByName) {
  KVPicButton button;
  button.resize(40, 40);
  QStringList events;
  button.SetEventSink([&](const QString& pName, Args&) { events << pName; });
  // StaySelected is set by name, so the space key latches the button. The host hears the names
  // "Pressed" and "Click", not the signal names.
  button.Let("StaySelected", Variant(true));
  button.Let("Caption", Variant("Start"));
  QTest::keyPress(&button, Qt::Key_Space);
  QTest::keyRelease(&button, Qt::Key_Space);
  EXPECT_EQ(events, (QStringList{"Pressed", "Click"}));
  EXPECT_TRUE(button.Get("Selected").ToBool());
  // The property is read back as "caption" after being stored as "Caption", so names match without
  // regard to case.
  EXPECT_EQ(button.Get("caption").ToString(), "Start");

  button.Call("ReleaseExtender");
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
  // After ReleaseExtender the mouse click adds nothing, so the list still holds only the two
  // earlier events.
  EXPECT_EQ(events.size(), 2) << "no events after the owner released the extender";
}

TEST(Button, ClickReachesCodeAndHost) {
  KVButton button;
  QSignalSpy clicked(&button, &KVButton::Clicked);
  int hostClicks = 0;
  button.SetEventSink([&](const QString& pName, Args&) { hostClicks += pName == "Click"; });
  button.Let("Caption", Variant("Datum"));
  button.Click();
  EXPECT_EQ(button.Caption(), "Datum");
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(hostClicks, 1);
}

TEST(Control, PlaceIsGivenInTwips) {
  KVButton button;
  // Place and size are in twips at 15 to a pixel: 150 gives 10, 720 gives 48, 1545 gives 103 and
  // 525 gives 35. Get answers in the twips that were set.
  button.Let("Left", Variant(int32_t(150)));
  button.Let("Top", Variant(int32_t(720)));
  button.Let("Width", Variant(int32_t(1545)));
  button.Let("Height", Variant(int32_t(525)));
  EXPECT_EQ(button.geometry(), QRect(10, 48, 103, 35));
  EXPECT_EQ(button.Get("Top").ToLong(), 720);
  button.Let("Visible", Variant(false));
  EXPECT_FALSE(button.Get("Visible").ToBool());
}
}  // namespace
