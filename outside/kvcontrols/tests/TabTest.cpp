/*
 * Tests C1Tab on a three-tab strip that the fixture builds and shows. CurrTabChanged fires once
 * for a real change of the current tab, by click or SetCurrTab. Adding, hiding or disabling tabs,
 * and removing the first, never fire it. Positions outside the strip raise SubscriptOutOfRange,
 * the Caption property keeps a single tab, and the host's sink hears "Click" with the position.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "kvcontrols/C1Tab.h"
#include "platform/PlatformErrors.h"

namespace {
class TabStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    mTab.resize(600, 40);
    for (const char* caption : {"Samples", "Setup", "Calc"}) mTab.AddTab(caption);
    // Showing the strip gives its tabs geometry, so the clicks from ClickTab land on a real tab
    // rectangle.
    mTab.show();
  }
  // Clicks the centre of tab pPos's rectangle in the bar, as a user would.
  void ClickTab(int pPos) { QTest::mouseClick(mTab.Bar(), Qt::LeftButton, {}, mTab.Bar()->tabRect(pPos).center()); }
  C1Tab mTab;
};

TEST_F(TabStrip, AddingTabsKeepsOrderAndMakesNoUserChange) {
  C1Tab tab;
  QSignalSpy changed(&tab, &C1Tab::CurrTabChanged);
  EXPECT_EQ(tab.CurrTab(), -1);
  EXPECT_EQ(tab.AddTab("A"), 0);
  EXPECT_EQ(tab.AddTab("B"), 1);
  EXPECT_EQ(tab.TabCount(), 2);
  EXPECT_EQ(tab.TabCaption(1), "B");
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(TabStrip, UserClickAndSetCurrTabBothNotifyOnce) {
  QSignalSpy changed(&mTab, &C1Tab::CurrTabChanged);
  ClickTab(2);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
  ClickTab(2);
  EXPECT_EQ(changed.count(), 1) << "clicking the current tab changes nothing";
  mTab.SetCurrTab(1);
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(mTab.CurrTab(), 1);
}

TEST_F(TabStrip, HidingAndDisablingNeverNotify) {
  QSignalSpy changed(&mTab, &C1Tab::CurrTabChanged);
  mTab.SetCurrTab(1);
  changed.clear();
  mTab.SetTabVisible(1, false);
  mTab.SetTabEnabled(2, false);
  // Reaching TabVisible through the generic property path must stay silent too.
  mTab.Let("TabVisible", Variant(false), {Variant(int32_t(0))});
  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(mTab.TabVisible(1));
  EXPECT_FALSE(mTab.Get("TabVisible", {Variant(int32_t(0))}).ToBool());
  EXPECT_FALSE(mTab.TabEnabled(2));
}

TEST_F(TabStrip, PositionOutsideTheStripIsSubscriptOutOfRange) {
  // With tabs 0 to 2, -1 and 3 sit just outside each end.
  for (int pos : {-1, 3}) {
    try {
      mTab.SetTabVisible(pos, true);
      FAIL() << pos;
    } catch (const KvError& e) {
      EXPECT_EQ(e.Number(), PlatformError::SubscriptOutOfRange);
    }
  }
}

TEST_F(TabStrip, RemovingTheFirstTabAndTheCaptionTab) {
  QSignalSpy changed(&mTab, &C1Tab::CurrTabChanged);
  mTab.RemoveTab(0);
  EXPECT_EQ(mTab.TabCount(), 2);
  EXPECT_EQ(changed.count(), 0);

  C1Tab caption;
  // On an empty strip, setting Caption creates one tab, and setting it again renames that tab.
  caption.Let("Caption", Variant("Experiment Data"));
  EXPECT_EQ(caption.TabCount(), 1);
  caption.SetCaption("Experimentdaten");
  EXPECT_EQ(caption.Get("Caption").ToString(), "Experimentdaten");
  EXPECT_EQ(caption.TabCount(), 1);
}

TEST_F(TabStrip, HostHearsTheChangeWithThePosition) {
  int heard = -1;
  // The sink sees "Click" with the clicked position as its first argument.
  mTab.SetEventSink([&](const QString& pName, Args& pArgs) {
    if (pName == "Click") heard = pArgs.at(0).ToLong();
  });
  ClickTab(1);
  EXPECT_EQ(heard, 1);
}
}  // namespace
