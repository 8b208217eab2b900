/*
 * Drives a UCNavBar with five tabs along the paths a host and a user take: selection from code,
 * real mouse clicks on the strip, module creation by ProgID, locking, menu codes and calls by
 * name. Module controls come from the probe library. Its call log records each DisplayPage,
 * Terminate and ReleaseExtender together with the control's size and visibility at that moment, so
 * the order in which the bar sizes, pages and shows a module can be read back. A CEventRecorder
 * collects the bar's events, and a scripted prompt answers the message boxes a test expects.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTabBar>
#include <QtTest/QTest>

#include "kvcontrols/C1Tab.h"
#include "platform/PlatformErrors.h"
#include "platform/ScriptedUserPrompt.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/testsupport/WbTestSupport.h"

namespace {

// ProgID that the probe library registers; every module in these tests is created from it.
const QString kProbe = QStringLiteral("WbProbe.UCProbe");

// The workbench's five tabs, with real module controls created by ProgID
// from the probe library.
class NavBarTest : public ::testing::Test {
 protected:
  // The prompt's callback reports each failure it is given as a test failure. Tabs go in at
  // positions 0 to 4, so position 1 is TabSetup. Each caption drops the first three characters of
  // the id, so "TabSamples" gives "Samples".
  NavBarTest() : mEvents(&mBar), mPrompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); }) {
    for (const char* id : {"TabSamples", "TabSetup", "TabCalc", "TabReport", "TabManual"}) {
      mBar.AddTab(id, QString::fromLatin1(id).mid(3), true);
    }
    // Records, from inside the event handler, the previous and selected tab and whether the
    // Samples and Setup modules are visible, as "TabSamples 1" or "TabSetup 0". Tabs without a
    // module add nothing.
    mEvents.React = [this](const QString& pName, Args&) {
      // What the host sees while it handles the event.
      mSeenInHandler << QStringLiteral("%1 prev=%2 sel=%3").arg(pName, mBar.PreviousTab(), mBar.SelectedTab());
      for (const char* id : {"TabSamples", "TabSetup"}) {
        if (CExtender* module = mBar.GetModule(id)) mSeenInHandler << QStringLiteral("%1 %2").arg(id).arg(module->Visible());
      }
    };
    // Shown, so that the modules' visibility reflects what the bar does rather than a hidden
    // parent.
    mBar.show();
  }

  // Turning Detailed on makes the probe log each call with its size and its shown or hidden state.
  // A null from AddModule is passed through unchanged.
  CExtender* Add(const QString& pTab, int32_t pPage = 1) {
    CExtender* module = mBar.AddModule(pTab, kProbe, pPage);
    if (module) module->Object()->Let("Detailed", Variant(true));
    return module;
  }
  // The calls the module received since the last look.
  static QString Calls(CExtender* pModule) {
    // Reading and then clearing the log lets each check see only the calls made since the last
    // one. An empty string clears it because the probe splits the log with empty parts skipped.
    const QString log = pModule->Object()->Get("CallLog").ToString();
    pModule->Object()->Let("CallLog", Variant(""));
    return log;
  }
  // A click on the strip, as the user makes it.
  void ClickTab(int pPos) {
    // Clicks the centre of the tab's rectangle, so the change goes through the strip's own mouse
    // handling rather than through SelectTab.
    QTabBar* strip = mBar.Strip()->Bar();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(pPos).center());
  }
  QString ShownSize() const {
    // A shown module is 2 pixels narrower and shorter than the panel, so a 600x372 panel gives
    // "598x370".
    return QStringLiteral("%1x%2").arg(mBar.Panel()->width() - 2).arg(mBar.Panel()->height() - 2);
  }

  UCNavBar mBar;
  CEventRecorder mEvents;
  CScriptedUserPrompt mPrompt;
  QStringList mSeenInHandler;
};

TEST_F(NavBarTest, UserTabChangeRaisesTabSelectedBeforeTheModulesSwitch) {
  CExtender* samples = Add("TabSamples", -1);
  CExtender* setup = Add("TabSetup", 1);
  mBar.SelectTab("TabSamples");
  EXPECT_TRUE(mEvents.Take().isEmpty()) << "SelectTab never raises TabSelected";
  // Discards whatever selecting TabSamples logged, so only the calls caused by the click remain.
  Calls(samples);

  ClickTab(1);
  EXPECT_EQ(mEvents.Take(), QStringList{"TabSelected()"});
  // In the handler TabSamples is still shown and TabSetup is still hidden. The selection has
  // already changed, but the modules are not yet swapped.
  EXPECT_EQ(mSeenInHandler, (QStringList{"TabSelected prev=TabSamples sel=TabSetup", "TabSamples 1", "TabSetup 0"}));
  EXPECT_FALSE(samples->Visible());
  EXPECT_TRUE(setup->Visible());
  // Logged at the shown size while still hidden: the module is resized, told its page (1,
  // unlocked) and only then shown.
  EXPECT_EQ(Calls(setup), "DisplayPage(1,False)@" + ShownSize() + ":hidden");

  mSeenInHandler.clear();
  ClickTab(1);
  EXPECT_TRUE(mEvents.Take().isEmpty()) << "the current tab clicked again";
  EXPECT_EQ(Calls(setup), "");
  // A click on the current tab leaves PreviousTab as it was.
  EXPECT_EQ(mBar.PreviousTab(), "TabSamples");
}

TEST_F(NavBarTest, SelectTabWithAnUnknownIdMakesNoTabCurrent) {
  CExtender* setup = Add("TabSetup");
  mBar.SelectTab("TabSetup");
  ASSERT_TRUE(setup->Visible());
  // An unknown id raises no error. It leaves no tab selected and hides the module that was shown,
  // while the old tab is still recorded as previous.
  EXPECT_NO_THROW(mBar.SelectTab("TabNowhere"));
  EXPECT_EQ(mBar.SelectedTab(), "");
  EXPECT_EQ(mBar.PreviousTab(), "TabSetup");
  EXPECT_FALSE(setup->Visible());
  EXPECT_TRUE(mEvents.Take().isEmpty());
  // No current tab: the menu codes and the re-show are out of range.
  for (const auto& call : std::vector<std::function<void()>>{[&] { mBar.MenuCode(1); }, [&] { mBar.UpdateCurrTab(); }}) {
    // Unlike a bar that has never had a selection, where MenuCode reads 0, this bar throws
    // SubscriptOutOfRange for both calls once a selection has matched no tab.
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const KvError& error) {
      EXPECT_EQ(error.Number(), PlatformError::SubscriptOutOfRange);
    }
  }
}

TEST_F(NavBarTest, NewModuleStaysHiddenAtFullPanelSizeUntilItsTabIsShown) {
  mBar.SelectTab("TabSetup");
  // Adding a module to the tab already selected neither shows it nor sends it DisplayPage. It is
  // created hidden, parented to the panel at the panel's full size and named after its tab.
  CExtender* setup = Add("TabSetup", 1);
  ASSERT_NE(setup, nullptr);
  EXPECT_FALSE(setup->Visible());
  EXPECT_EQ(setup->Geometry().size(), mBar.Panel()->size());
  EXPECT_EQ(Calls(setup), "");
  EXPECT_EQ(setup->Control()->parentWidget(), mBar.Panel());
  EXPECT_EQ(setup->Name(), "TabSetup");

  // UpdateCurrTab shows the selected tab again, which shrinks the module to the shown size and
  // pages it.
  mBar.UpdateCurrTab();
  EXPECT_TRUE(setup->Visible());
  EXPECT_EQ(setup->Geometry(), QRect(0, 0, mBar.Panel()->width() - 2, mBar.Panel()->height() - 2));
  EXPECT_EQ(Calls(setup), "DisplayPage(1,False)@" + ShownSize() + ":hidden") << "resize, DisplayPage, then show";

  // The module's own events reach whoever holds its extender.
  QStringList heard;
  setup->SetEventHandler([&](CExtender&, const QString& pName, Args& pArgs) { heard << pName + pArgs[0].ToString(); });
  // The probe's Raise takes the event name first and passes the rest as the event's arguments, so
  // the handler hears "GraphSelected" with 509.
  setup->Object()->Call("Raise", Args{Variant("GraphSelected"), Variant(int32_t(509))});
  EXPECT_EQ(heard, QStringList{"GraphSelected509"});
}

TEST_F(NavBarTest, AddModuleFailuresShowAMessageAndGiveNothing) {
  CExtender* first = Add("TabSetup");
  // Two answers, one for each failure that shows a message: a tab that already holds a module, and
  // a ProgID whose library cannot be loaded.
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  EXPECT_EQ(mBar.AddModule("TabSetup", kProbe, 1), nullptr) << "the tab still holds a module";
  EXPECT_EQ(mBar.AddModule("TabCalc", "NoSuchLibrary.UCNothing", 1), nullptr);
  EXPECT_EQ(mBar.AddModule("TabNowhere", kProbe, 1), nullptr) << "an unknown tab gives no message";
  ASSERT_EQ(mPrompt.Asked().size(), 2);
  EXPECT_EQ(mPrompt.Asked()[0].Message.Buttons, MsgButtons::OKOnly);
  // The message says why: here, that no library of that name exists.
  EXPECT_TRUE(mPrompt.Asked()[1].Message.Text.startsWith("Cannot create object (libNoSuchLibrary.so not found in "))
      << qPrintable(mPrompt.Asked()[1].Message.Text);
  // The failed adds leave the existing module in place and put none on TabCalc.
  EXPECT_EQ(mBar.GetModule("TabSetup"), first);
  EXPECT_EQ(mBar.GetModule("TabCalc"), nullptr);
}

TEST_F(NavBarTest, RemoveModuleTerminatesThenReleasesAndFreesTheName) {
  CExtender* setup = Add("TabSetup");
  mBar.SelectTab("TabSetup");
  // The QPointer becomes null once the control is deleted, so the control's life can be followed
  // after its extender is gone.
  QPointer<CAxControl> control = setup->Control();
  // With Detailed off, the log holds bare call names.
  setup->Object()->Let("Detailed", Variant(false));
  Calls(setup);
  mBar.RemoveModule("TabSetup");
  // The control itself goes once the event loop runs again; its log is
  // still there to read.
  ASSERT_FALSE(control.isNull());
  EXPECT_EQ(control->Get("CallLog").ToString(), "Terminate;ReleaseExtender");
  EXPECT_EQ(mBar.GetModule("TabSetup"), nullptr);
  // The control is hidden at once, while its deletion waits for the deferred delete.
  EXPECT_TRUE(control->isHidden());
  // Processes the pending deferred deletes so the control is actually destroyed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(control.isNull()) << "the control is removed";

  mBar.RemoveModule("TabSetup");  // no module: nothing to call
  mBar.RemoveModule("TabNowhere");
  CExtender* again = Add("TabSetup");
  ASSERT_NE(again, nullptr) << "the name is free again";
  // TabSetup is still selected, so UpdateCurrTab shows the new module straight away.
  mBar.UpdateCurrTab();
  EXPECT_TRUE(again->Visible());
}

TEST_F(NavBarTest, TabLockedReachesTheCurrentModuleAtOnceOthersWhenShown) {
  CExtender* samples = Add("TabSamples", -1);
  CExtender* setup = Add("TabSetup", 1);
  mBar.SelectTab("TabSetup");
  Calls(setup);
  // Locking the current tab sends DisplayPage again at once, with the locked flag True.
  mBar.SetTabLocked("TabSetup", true);
  EXPECT_EQ(Calls(setup), "DisplayPage(1,True)@" + ShownSize() + ":hidden");
  // A tab that is not current takes the lock silently. Its module learns of it on the next
  // SelectTab, with its own page -1.
  mBar.SetTabLocked("TabSamples", true);
  EXPECT_EQ(Calls(samples), "");
  mBar.SelectTab("TabSamples");
  EXPECT_EQ(Calls(samples), "DisplayPage(-1,True)@" + ShownSize() + ":hidden");
  // An unknown id changes nothing and raises no error.
  mBar.SetTabLocked("TabNowhere", true);
}

TEST_F(NavBarTest, TabIdsAreExactAndTheFirstOfAnIdWins) {
  // Adds a second "TabSetup" at position 5 and a "tabsetup" at position 6.
  mBar.AddTab("TabSetup", "Second setup", true);
  mBar.AddTab("tabsetup", "Lower case", true);
  CExtender* first = Add("TabSetup");
  // Ids are compared with case, so "TABSETUP" matches no tab. It gets no module and, as with any
  // unknown tab, no message.
  EXPECT_EQ(mBar.AddModule("TABSETUP", kProbe, 1), nullptr);
  CExtender* lower = Add("tabsetup", 2);
  ASSERT_NE(lower, nullptr) << "ids that differ in case are different tabs";
  mBar.SelectTab("tabsetup");
  EXPECT_EQ(mBar.SelectedTab(), "tabsetup");
  EXPECT_EQ(mBar.Strip()->CurrTab(), 6);
  Calls(first);
  Calls(lower);
  // The lock reaches only the module of the exact id.
  mBar.SetTabLocked("tabsetup", true);
  EXPECT_EQ(Calls(first), "");
  EXPECT_NE(Calls(lower), "");
  mBar.SelectTab("TabSetup");
  // SelectTab with a duplicated id picks the first tab that carries it.
  EXPECT_EQ(mBar.Strip()->CurrTab(), 1) << "the first TabSetup, not the one added later";
}

TEST_F(NavBarTest, MenuCodesBelongToTheCurrentTab) {
  // A bar that has never had a tab selected reads 0 rather than throwing.
  EXPECT_EQ(mBar.MenuCode(2), 0) << "no tab current yet";
  mBar.SetMenuCode(2, 77);  // ignored while no tab is current
  mBar.SelectTab("TabSetup");
  EXPECT_EQ(mBar.MenuCode(2), 0);
  // Codes are stored per tab. The 509 set on TabSetup comes back only when TabSetup is current
  // again, and the 189 set on TabSamples does not show there.
  mBar.SetMenuCode(2, 509);
  mBar.SelectTab("TabSamples");
  mBar.SetMenuCode(1, 189);
  EXPECT_EQ(mBar.MenuCode(2), 0);
  mBar.SelectTab("TabSetup");
  EXPECT_EQ(mBar.MenuCode(2), 509);
  EXPECT_EQ(mBar.MenuCode(1), 0);
  // Indices 0 and 5 throw; 1 to 4 are used in these tests without error.
  for (int index : {0, 5}) {
    try {
      mBar.MenuCode(index);
      ADD_FAILURE() << index;
    } catch (const KvError& error) {
      EXPECT_EQ(error.Number(), PlatformError::SubscriptOutOfRange);
    }
  }
  // ResizeModule rejects 6 and accepts 0.
  EXPECT_THROW(mBar.ResizeModule(6), KvError);
  EXPECT_NO_THROW(mBar.ResizeModule(0));
}

TEST_F(NavBarTest, HidingTheCurrentTabKeepsItCurrentAndShown) {
  CExtender* setup = Add("TabSetup");
  mBar.SelectTab("TabSetup");
  // Hiding the current tab only hides it on the strip; the selection, the shown module and the
  // event list stay as they were.
  mBar.SetTabVisible("TabSetup", false);
  mBar.SetTabVisible("TabNowhere", false);
  EXPECT_EQ(mBar.SelectedTab(), "TabSetup");
  EXPECT_TRUE(setup->Visible());
  EXPECT_FALSE(mBar.Strip()->TabVisible(1));
  EXPECT_TRUE(mEvents.Take().isEmpty());
  // SetLocked disables the strip, not the modules' controls.
  mBar.SetLocked(true);
  EXPECT_FALSE(mBar.Strip()->isEnabled());
  EXPECT_TRUE(setup->Control()->isEnabled()) << "locking the strip leaves the modules alone";
}

TEST_F(NavBarTest, ResizingTheBarResizesTheShownModule) {
  CExtender* setup = Add("TabSetup");
  mBar.SelectTab("TabSetup");
  mBar.resize(600, 400);
  // The strip keeps the top 28 pixels (400 - 372) and the panel takes the rest. The module follows
  // at the panel size less 2, which is 598x370.
  EXPECT_EQ(mBar.Panel()->geometry(), QRect(0, 28, 600, 372));
  EXPECT_EQ(setup->Geometry().size(), QSize(598, 370));
  EXPECT_EQ(mBar.Strip()->width(), 600);
}

TEST_F(NavBarTest, HostCallsByName) {
  // The same operations by name, as a host makes them through the late-bound interface. AddModule
  // returns the module as an object Variant.
  const Variant module = mBar.Call("AddModule", Args{Variant("TabManual"), Variant(kProbe), Variant(int32_t(-1))});
  ASSERT_TRUE(module.IsObject());
  mBar.Call("SelectTab", Args{Variant("TabManual")});
  EXPECT_EQ(mBar.Get("SelectedTab").ToString(), "TabManual");
  // Indexed properties take their index in Args: the tab id for TabLocked and the menu slot for
  // MenuCode.
  mBar.Let("TabLocked", Variant(true), Args{Variant("TabManual")});
  mBar.Let("MenuCode", Variant(int32_t(4)), Args{Variant(int32_t(3))});
  EXPECT_EQ(mBar.Get("MenuCode", Args{Variant(int32_t(3))}).ToLong(), 4);
  // Exactly one DisplayPage with the lock on, and with page -1, the page the module was added
  // with.
  EXPECT_EQ(module.ToObject()->Get("CallLog").ToString().count("DisplayPage(-1,True)"), 1);
  // A tab without a module gives an empty Variant.
  EXPECT_TRUE(mBar.Call("GetModule", Args{Variant("TabCalc")}).IsEmpty());
}

}  // namespace
