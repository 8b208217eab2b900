/*
 * Tests the graph and table context toolbars built on CMenuCodeToolbar. It covers how Setup lays
 * out the buttons a code selects, how toggle and dialog buttons react to mouse presses and host
 * status updates, and how LockUserAction disables the dialog buttons. It also checks that the host
 * reaches the same members by name. The mouse helpers and CEventRecorder, which collects
 * StatusChanged events as text, come from the workbench test support.
 */
#include <gtest/gtest.h>

#include "workbench/controls/CPicButton.h"
#include "platform/PlatformErrors.h"
#include "workbench/controls/TBGraphic.h"
#include "workbench/controls/TBTable.h"
#include "workbench/controls/testsupport/WbTestSupport.h"

namespace {

// "Id@left" for each shown button, in number order, then the pieces.
QString Layout(const CMenuCodeToolbar& pBar, const QString& pFirstSep, const QString& pSecondSep) {
  // Hidden buttons are left out, so the string shows only the packed layout, followed by the shown
  // separators, the end piece and the total width, all in twips.
  QStringList parts;
  for (int n = 1; n <= pBar.ButtonCount(); ++n) {
    if (pBar.IsButtonShown(n)) parts << QStringLiteral("%1@%2").arg(pBar.Button(n)->Id()).arg(pBar.Button(n)->Left());
  }
  for (const QString& sep : {pFirstSep, pSecondSep}) {
    // A separator is listed only while shown. The graph toolbar names its separators 0 and 1 while
    // the table uses 1 and 2, which is why both names are parameters.
    if (!pBar.Piece(sep)->isHidden()) parts << QStringLiteral("%1@%2").arg(sep).arg(pBar.Piece(sep)->Left());
  }
  parts << QStringLiteral("end@%1").arg(pBar.Piece("ImgEnd")->Left());
  parts << QStringLiteral("width=%1").arg(pBar.WidthTwips());
  return parts.join(' ');
}

TEST(MenuCodeToolbarTest, SetupPacksTheShownButtons) {
  struct SCase {
    const char* Meaning;
    bool Graph;
    int32_t Code;
    const char* Expected;
  };
  // The expected strings show the packing: the first shown item starts at 75, buttons sit 570
  // apart, a separator takes 105 before the next button, and the width is the end piece's left
  // plus 135. For example, cursors only gives 75 and 645, end at 1215 and width 1350.
  const SCase cases[] = {
      {"graph, every used bit", true, 509,
       "AutoScaleX@75 AutoScaleY@645 ScaleXY@1215 ShowCursorX@1785 ShowCursorY@2355 AddText@2925 LabelPeaks@3495 "
       "Delete@4065 Copy@4635 Setup@5310 ToTable@5985 ImgSep(0)@5205 ImgSep(1)@5880 end@6555 width=6690"},
      {"graph, cursors only", true, 64, "ShowCursorX@75 ShowCursorY@645 end@1215 width=1350"},
      {"graph, setup only", true, 1, "Setup@180 ImgSep(0)@75 end@750 width=885"},
      {"graph, nothing", true, 0, "end@75 width=210"},
      {"graph, unused bits 1 and 9", true, 2 | 512, "end@75 width=210"},
      {"table, every used bit", false, 189,
       "EditCol@75 AddCol@645 DelCol@1215 FillDown@1785 FillDownInc@2355 Copy@2925 Paste@3495 Setup@4170 "
       "ToGraph@4845 ImgSep(1)@4065 ImgSep(2)@4740 end@5415 width=5550"},
      {"table, bit 6 shows nothing", false, 64, "end@75 width=210"},
      {"table, bit 1 shows nothing", false, 2, "end@75 width=210"},
      {"table, separator right before Setup", false, 129,
       "EditCol@75 AddCol@645 DelCol@1215 Setup@1890 ImgSep(1)@1785 end@2460 width=2595"},
  };
  // Each case builds a fresh toolbar, so no earlier Setup affects the layout.
  for (const SCase& c : cases) {
    if (c.Graph) {
      TBGraphic bar;
      bar.Setup(c.Code);
      EXPECT_EQ(Layout(bar, "ImgSep(0)", "ImgSep(1)"), c.Expected) << c.Meaning;
    } else {
      TBTable bar;
      bar.Setup(c.Code);
      EXPECT_EQ(Layout(bar, "ImgSep(1)", "ImgSep(2)"), c.Expected) << c.Meaning;
    }
  }
}

TEST(MenuCodeToolbarTest, IconsFollowTheirButtons) {
  TBGraphic bar;
  // Delete and Setup are shown together so both icon placements are checked; each icon sits 60 to
  // the right of its button's left.
  bar.Setup(256 | 1);
  const CPicButton* del = bar.Button(bar.ButtonIndex("Delete"));
  EXPECT_EQ(del->Left(), 75);
  EXPECT_EQ(del->IconLeft(), 135);
  EXPECT_EQ(del->IconTop(), 135) << "the smaller Delete icon sits lower";
  const CPicButton* setup = bar.Button(bar.ButtonIndex("Setup"));
  EXPECT_EQ(setup->IconLeft(), setup->Left() + 60);
  EXPECT_EQ(setup->IconTop(), 75);
}

TEST(MenuCodeToolbarTest, ToggleFlipsOnEachPressAndKeepsItsLook) {
  TBGraphic bar;
  CEventRecorder events(&bar);
  CPicButton* cursorX = bar.Button(bar.ButtonIndex("ShowCursorX"));
  // Each click on a toggle raises one StatusChanged, carrying the new state as True or False.
  Click(cursorX);
  EXPECT_TRUE(cursorX->IsPressed()) << "a toggle stays down after the mouse button is released";
  // Setup lays out the buttons again but keeps their toggle states.
  bar.Setup(64);
  EXPECT_TRUE(cursorX->IsPressed()) << "Setup keeps toggle states";
  Click(cursorX);
  EXPECT_FALSE(cursorX->IsPressed());
  EXPECT_EQ(events.Take(), (QStringList{"StatusChanged(ShowCursorX,True)", "StatusChanged(ShowCursorX,False)"}));

  // Mirrored by the container: no event, and the next press turns it off.
  bar.UpdateStatus("ShowCursorY", "True");
  EXPECT_TRUE(events.Take().isEmpty());
  // After the host has set True, the next press flips from that mirrored state and reports False.
  Click(bar.Button(bar.ButtonIndex("ShowCursorY")));
  EXPECT_EQ(events.Take(), QStringList{"StatusChanged(ShowCursorY,False)"});

  Click(cursorX);
  QPixmap plain(8, 40);
  plain.fill(Qt::gray);
  // New background images redraw every button released, toggles included.
  bar.SetBGImages(plain, plain, plain, plain);
  EXPECT_FALSE(cursorX->IsPressed()) << "new backgrounds show every toggle released";
}

TEST(MenuCodeToolbarTest, DialogButtonsComeUpWhenTheHandlerReturnsCommandsOnRelease) {
  TBGraphic bar;
  CEventRecorder events(&bar);
  bool pressedInHandler = false;
  // The handler records whether the button looks pressed at the moment its event is raised.
  events.React = [&](const QString&, Args& pArgs) {
    pressedInHandler = bar.IsPressed(bar.ButtonIndex(pArgs[0].ToString()));
  };

  CPicButton* addText = bar.Button(bar.ButtonIndex("AddText"));
  // AddText is a dialog button: its event comes on the press with an empty status, and the button
  // is released again before MouseDown returns.
  MouseDown(addText);
  EXPECT_EQ(events.Take(), QStringList{"StatusChanged(AddText,)"});
  EXPECT_TRUE(pressedInHandler) << "the pressed look is shown while the handler runs";
  EXPECT_FALSE(addText->IsPressed()) << "up again before the mouse button is released";
  MouseUp(addText);
  EXPECT_TRUE(events.Take().isEmpty());

  CPicButton* copy = bar.Button(bar.ButtonIndex("Copy"));
  // Copy is a plain command: it also reports on the press, but stays down until the mouse button
  // is released, and the release raises nothing.
  MouseDown(copy);
  EXPECT_EQ(events.Take(), QStringList{"StatusChanged(Copy,)"});
  EXPECT_TRUE(copy->IsPressed());
  MouseUp(copy);
  EXPECT_FALSE(copy->IsPressed());
  EXPECT_TRUE(events.Take().isEmpty()) << "the press already reported";
}

// "Display as Table" shows the table, whose toolbar takes the graph
// toolbar's place while the mouse button is still down; the release never
// reaches the button. When the graph shows again (another module, say),
// the button stands up; a toggle keeps its state.
TEST(MenuCodeToolbarTest, ACommandButtonHiddenWhileHeldDownComesBackUp) {
  TBGraphic bar;
  bar.show();
  CEventRecorder events(&bar);
  CPicButton* cursorX = bar.Button(bar.ButtonIndex("ShowCursorX"));
  MouseDown(cursorX);
  MouseUp(cursorX);
  // The handler hides the bar during the ToTable press, so the release that follows never reaches
  // that button.
  events.React = [&](const QString&, Args&) { bar.hide(); };
  CPicButton* toTable = bar.Button(bar.ButtonIndex("ToTable"));
  MouseDown(toTable);
  EXPECT_EQ(events.Take(), (QStringList{"StatusChanged(ShowCursorX,True)", "StatusChanged(ToTable,)"}));
  // Showing the bar again releases the held command button but leaves the ShowCursorX toggle
  // pressed.
  bar.show();
  EXPECT_FALSE(toTable->IsPressed());
  EXPECT_TRUE(cursorX->IsPressed());
}

TEST(MenuCodeToolbarTest, LockDisablesExactlyTheDialogButtons) {
  struct SCase {
    CMenuCodeToolbar* Bar;
    QStringList Dialogs;
  };
  TBGraphic graph;
  TBTable table;
  // These are the dialog buttons of each toolbar; every other button must stay enabled while the
  // bar is locked.
  const SCase cases[] = {{&graph, {"AddText", "LabelPeaks", "Setup"}}, {&table, {"EditCol", "AddCol"}}};
  for (const SCase& c : cases) {
    c.Bar->LockUserAction(true);
    for (int n = 1; n <= c.Bar->ButtonCount(); ++n) {
      const QString id = c.Bar->Button(n)->Id();
      EXPECT_EQ(c.Bar->IsButtonEnabled(n), !c.Dialogs.contains(id)) << id.toStdString();
      EXPECT_EQ(c.Bar->IsDialogButton(id), c.Dialogs.contains(id)) << id.toStdString();
    }
    // Unlocking re-enables every button, the dialog buttons included.
    c.Bar->LockUserAction(false);
    for (int n = 1; n <= c.Bar->ButtonCount(); ++n) EXPECT_TRUE(c.Bar->IsButtonEnabled(n));
  }
  EXPECT_TRUE(graph.IsToggle("ShowCursorY"));
  EXPECT_FALSE(table.IsToggle("Setup"));
}

TEST(MenuCodeToolbarTest, UpdateStatusReadsBooleanTextsOnly) {
  TBGraphic bar;
  const int cursorY = bar.ButtonIndex("ShowCursorY");
  struct SCase {
    const char* Status;
    bool Pressed;
  };
  // "True" and "-1" press the button and "0" and "false" release it, so the texts are read as
  // Boolean values rather than compared to one word.
  for (const SCase& c : {SCase{"True", true}, SCase{"0", false}, SCase{"-1", true}, SCase{"false", false}}) {
    bar.UpdateStatus("ShowCursorY", c.Status);
    EXPECT_EQ(bar.IsPressed(cursorY), c.Pressed) << c.Status;
  }
  bar.UpdateStatus("ShowCursorY", "True");
  // A text that is not a Boolean raises TypeMismatch and leaves the pressed state as it was.
  try {
    bar.UpdateStatus("ShowCursorY", "Off");
    ADD_FAILURE() << "no Boolean text";
  } catch (const KvError& error) {
    EXPECT_EQ(error.Number(), PlatformError::TypeMismatch);
  }
  EXPECT_TRUE(bar.IsPressed(cursorY));
  bar.UpdateStatus("showcursory", "False");  // ids are compared exactly
  EXPECT_TRUE(bar.IsPressed(cursorY));
  // The C++ member gives index 0 for an unknown id.
  EXPECT_EQ(bar.ButtonIndex("showcursory"), 0);
}

TEST(MenuCodeToolbarTest, HostCallsByName) {
  TBGraphic bar;
  bar.Call("Setup", Args{Variant(int32_t(64))});
  // The width read by name equals the twips width that Layout reports for the cursors-only code.
  EXPECT_EQ(bar.Get("Width").ToLong(), 1350);
  bar.Call("UpdateStatus", Args{Variant("ShowCursorX"), Variant("True")});
  EXPECT_TRUE(bar.IsPressed(bar.ButtonIndex("ShowCursorX")));
  // ToTable is button 11 in the numbering that ButtonCount runs over.
  EXPECT_EQ(bar.Call("ButtonIndex", Args{Variant("ToTable")}).ToLong(), 11);
  // By name, the same lookup gives an empty Variant instead of 0.
  EXPECT_TRUE(bar.Call("ButtonIndex", Args{Variant("Nothing")}).IsEmpty());
}

}  // namespace
