/*
 * Checks TBReport, the report toolbar. The tests cover how the code given to Setup places the page
 * button group and the end piece, and how the page button switches between offering the template
 * and the report. They also check that UpdateFont and UpdateZoom show a state in the lists without
 * raising events, and which user actions raise StatusChanged. Finally they check that list entries
 * fit under a larger application font and which buttons LockUserAction disables. Positions are
 * compared in the units that Left and WidthTwips report.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "kvbase/CLocalizer.h"
#include "workbench/controls/CPicButton.h"
#include "platform/PlatformErrors.h"
#include "workbench/controls/TBReport.h"
#include "workbench/controls/testsupport/WbTestSupport.h"

namespace {

TEST(TBReportTest, SetupMovesOnlyThePageGroupAndTheEndPiece) {
  // In every row where the group is shown, the page button sits 105 right of the separator and the
  // end piece 600 right of the page button. The width is always 135 past the end piece, e.g. code
  // 5: 6780, 6885, 7485, 7620.
  struct SCase {
    int32_t Code;
    int Separator;  // -1: hidden
    int Page;       // -1: hidden
    int End;
    int Width;
    const char* Offers;
  };
  // The code's 1 bit shows the font list and FormatChar, its 2 bit shows Print, and only codes 4
  // to 6 show the separator and page button. Codes 1 and 2 put the end piece where codes 5 and 6
  // put the separator (6780, 1830), and code 0 puts it at 75.
  const SCase cases[] = {
      {5, 6780, 6885, 7485, 7620, "ShowReport"},
      {6, 1830, 1935, 2535, 2670, "ShowTemplate"},
      {1, -1, -1, 6780, 6915, "ShowReport"},
      {2, -1, -1, 1830, 1965, "ShowTemplate"},
      {4, 75, 180, 780, 915, "ShowTemplate"},  // keeps what it offered at creation
      {0, -1, -1, 75, 210, "ShowTemplate"},
      {3, -1, -1, 1830, 1965, "ShowTemplate"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Code);
    TBReport bar;
    bar.Setup(c.Code);
    CPicPiece* separator = bar.Piece("ImgSep(3)");
    CPicButton* page = bar.Button(TBReport::PageButton);
    EXPECT_EQ(separator->isHidden(), c.Separator < 0);
    EXPECT_EQ(page->isHidden(), c.Page < 0);
    if (c.Separator >= 0) {
      EXPECT_EQ(separator->Left(), c.Separator);
    }
    if (c.Page >= 0) {
      EXPECT_EQ(page->Left(), c.Page);
      // The page button's icon sits 60 right of the button's left edge.
      EXPECT_EQ(page->IconLeft(), c.Page + 60);
    }
    EXPECT_EQ(bar.Piece("ImgEnd")->Left(), c.End);
    EXPECT_EQ(bar.WidthTwips(), c.Width);
    EXPECT_EQ(page->Id(), c.Offers);
    EXPECT_EQ(bar.FontList()->isHidden(), !(c.Code & 1));
    EXPECT_EQ(bar.IsButtonShown(TBReport::FormatChar), bool(c.Code & 1));
    EXPECT_EQ(bar.IsButtonShown(TBReport::Print), bool(c.Code & 2));
    // The left groups never move.
    EXPECT_EQ(bar.Button(TBReport::FormatChar)->Left(), 6210);
    EXPECT_EQ(bar.Button(TBReport::Export)->Left(), 630);
  }
}

TEST(TBReportTest, PageButtonSwitchesAfterItsReport) {
  TBReport bar;
  CEventRecorder events(&bar);
  CPicButton* page = bar.Button(TBReport::PageButton);
  ASSERT_EQ(page->Id(), "ShowTemplate");
  QString offeredInHandler;
  // The handler reads the id while StatusChanged is handled. The button switches only afterwards,
  // so the event names what was offered when the user clicked.
  events.React = [&](const QString&, Args&) { offeredInHandler = page->Id(); };
  Click(page);
  EXPECT_EQ(events.Take(), QStringList{"StatusChanged(ShowTemplate,)"});
  EXPECT_EQ(offeredInHandler, "ShowTemplate");
  EXPECT_EQ(page->Id(), "ShowReport");
  EXPECT_EQ(page->IconKey(), "ShowReport");
  Click(page);
  EXPECT_EQ(events.Take(), QStringList{"StatusChanged(ShowReport,)"});
  EXPECT_EQ(page->Id(), "ShowTemplate");
  // UpdateDisplayedPage(3) leaves the button offering ShowTemplate.
  bar.UpdateDisplayedPage(3);
  EXPECT_EQ(page->Id(), "ShowTemplate");

  // The tooltip is the language resource's text of the page's key.
  CLocalizer::SetMessages({"ShowReport\tBericht zeigen"}, {});
  // With this message table set, page 2 makes the button offer ShowReport, so its tooltip is that
  // key's text. CLocalizer's table is global, hence the Reset before the test ends.
  bar.UpdateDisplayedPage(2);
  EXPECT_EQ(page->toolTip(), "Bericht zeigen");
  CLocalizer::Reset();
}

TEST(TBReportTest, UpdateFontShowsWhatTheListsHoldWithoutReporting) {
  TBReport bar;
  CEventRecorder events(&bar);
  // The size list holds twelve sizes.
  ASSERT_EQ(bar.SizeList()->count(), 12);
  struct SCase {
    double Size;
    const char* Shown;
  };
  // Whole points; a half goes to the even neighbour.
  for (const SCase& c : {SCase{10.5, "10"}, SCase{11.5, "12"}, SCase{8.4, "8"}, SCase{20.0, "20"}}) {
    // No list entry matches this family, so only the size list and the style buttons can change.
    QFont font("No Such Font Family");
    font.setPointSizeF(c.Size);
    bar.UpdateFont(font);
    EXPECT_EQ(bar.SizeList()->currentText(), c.Shown) << c.Size;
  }
  QFont unlisted("No Such Font Family");
  unlisted.setPointSizeF(15);
  unlisted.setBold(true);
  unlisted.setItalic(true);
  bar.UpdateFont(unlisted);
  // An unlisted size leaves the size list on its last value, 20.
  EXPECT_EQ(bar.SizeList()->currentText(), "20") << "15 is not a listed size";
  EXPECT_EQ(bar.FontList()->currentIndex(), -1) << "an unknown font leaves the list as it was";
  EXPECT_TRUE(bar.IsPressed(TBReport::FontBold));
  EXPECT_TRUE(bar.IsPressed(TBReport::FontItalic));

  // The font list's content depends on the fonts installed, so this part is skipped when the list
  // is empty.
  if (bar.FontList()->count() > 0) {
    QFont listed(bar.FontList()->itemText(0));
    listed.setPointSizeF(9);
    bar.UpdateFont(listed);
    EXPECT_EQ(bar.FontList()->currentIndex(), 0);
    EXPECT_FALSE(bar.IsPressed(TBReport::FontBold));
  }
  // None of the UpdateFont calls raised an event.
  EXPECT_TRUE(events.Take().isEmpty());
}

TEST(TBReportTest, UpdateZoomAcceptsListedFactorsOnly) {
  TBReport bar;
  // The zoom list starts at 100.
  EXPECT_EQ(bar.ZoomList()->currentText(), "100");
  bar.UpdateZoom(150);
  EXPECT_EQ(bar.ZoomList()->currentText(), "150");
  // Neither 110 nor 150.5 is a listed factor. Both throw and leave the list on 150.
  for (double factor : {110.0, 150.5}) {
    EXPECT_THROW(bar.UpdateZoom(factor), KvError) << factor;
    EXPECT_EQ(bar.ZoomList()->currentText(), "150");
  }
}

TEST(TBReportTest, ListChoicesAndTogglesReport) {
  TBReport bar;
  CEventRecorder events(&bar);
  bar.SizeList()->setCurrentIndex(bar.SizeList()->findText("12"));  // from code: not reported
  Q_EMIT bar.SizeList()->activated(bar.SizeList()->currentIndex());  // the user's choice
  // Index 0 of the zoom list is 25, as the reported StatusChanged(Zoom,25) shows.
  bar.ZoomList()->setCurrentIndex(0);
  Q_EMIT bar.ZoomList()->activated(0);
  Click(bar.Button(TBReport::FontItalic));
  // The three reports arrive in the order of the actions, each as a name and its new value.
  EXPECT_EQ(events.Take(), (QStringList{"StatusChanged(FontSize,12)", "StatusChanged(Zoom,25)",
                                        "StatusChanged(FontItalic,True)"}));
}

// Every size and zoom shows whole in its list, also where the desktop's
// font is larger than the toolbar's design font.
TEST(TBReportTest, ListEntriesShowWholeUnderALargeDesktopFont) {
  // The application font is global, so it is saved here and restored at the end.
  const QFont desktop = QApplication::font();
  QApplication::setFont(QFont("DejaVu Sans", 11));
  TBReport bar;
  bar.show();
  for (QComboBox* list : {bar.SizeList(), bar.ZoomList()}) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.frame = true;
    // The edit field's rectangle as the style lays it out for this list. Each entry's text advance
    // must fit within its width.
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    for (int n = 0; n < list->count(); ++n)
      EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(n)), field.width()) << qPrintable(list->itemText(n));
  }
  QApplication::setFont(desktop);
}

TEST(TBReportTest, LockDisablesOnlyTheFourDialogButtons) {
  TBReport bar;
  bar.LockUserAction(true);
  // Buttons are numbered from 1 to ButtonCount.
  for (int n = 1; n <= bar.ButtonCount(); ++n) {
    const bool dialog = n == TBReport::FormatPar || n == TBReport::FormatChar || n == TBReport::Export ||
                        n == TBReport::Print;
    EXPECT_EQ(bar.IsButtonEnabled(n), !dialog) << n;
  }
  // The font list stays enabled relative to the bar while the lock is on.
  EXPECT_TRUE(bar.FontList()->isEnabledTo(&bar));
  EXPECT_EQ(bar.ToolTipOf(TBReport::FormatPar), "Format Paragraph");
}

}  // namespace
