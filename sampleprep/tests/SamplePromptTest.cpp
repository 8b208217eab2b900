/*
 * Tests the sample prompts by driving them as a user would. Each add-sample test calls SetupInfo
 * with the identifiers already used and the sample's information, then uses keys or button presses
 * and checks OK, visibility, the grid's cells and widths, and the error panel. The baseline and
 * autozero prompts are run through their common base CSamplePrompt, so one loop checks both.
 * Before an action whose message is checked, the shown error is cleared, so the check sees only
 * what that action named.
 */
#include <gtest/gtest.h>

#include "SamplePrepTestSupport.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "platform/Desktop.h"
#include "platform/testsupport/CaptionFit.h"
#include "sampleprep/SamplePrepFct.h"
#include "sampleprep/SamplePrompts.h"

namespace {
// A sample's information: its position (never shown), its identifier and
// a comment.
CParamSet SampleInfoOf(const QString& pID) {
  CParamSet info;
  // The position column gets a width of 600, but the grid leaves it out, so the widths checked
  // later count only 3000 and 1200.
  info.Add(SpDef("SamplePos", 4, "Pos", 600), Variant("3"));
  auto id = SpDef("SampleID", 4, "Sample ID", 3000);
  id->SetRange(QStringLiteral("*"));
  info.Add(id, Variant(pID));
  info.Add(SpDef("Comment", 4, "Comment", 1200), Variant("clear"));
  return info;
}

TEST(SamplePrompt, TheGridShowsTheInformationButItsPosition) {
  DlgAddSample prompt;
  prompt.SetupInfo(std::make_shared<CStringList>(), SampleInfoOf("S1"));
  ASSERT_EQ(prompt.Grid()->NrCols(), 2);
  EXPECT_EQ(prompt.Grid()->Cell(1, 1).ToString(), "S1");
  // The grid is 45 + 3000 + 1200 + 25 = 4270 twips, and the prompt is 45 + 3000 + 1200 + 360 =
  // 4605 twips. Both are the shown columns' widths plus fixed margins.
  EXPECT_EQ(prompt.GridWidthTwips(), 45 + 3000 + 1200 + 25);
  EXPECT_EQ(prompt.WidthTwips(), 45 + 3000 + 1200 + 360);
  prompt.Grid()->SetCell(2, 1, Variant("turbid"));
  // The updated information holds the grid's columns only, so it has a count of 2 and no position.
  const auto updated = prompt.UpdatedInfo();
  ASSERT_EQ(updated->Count(), 2);
  EXPECT_EQ(updated->Def(1)->ID(), "SampleID");
  EXPECT_EQ(updated->Value(2).ToString(), "turbid");

  DlgAddSample bare;
  CParamSet position;
  position.Add(SpDef("SamplePos", 4, "Pos", 600), Variant("1"));
  bare.SetupInfo(std::make_shared<CStringList>(), position);
  EXPECT_EQ(bare.Grid()->NrCols(), 0);
  // With no shown column the grid keeps 70 twips, and the prompt's width comes from fitting its
  // title, 3500 being the width handed to TwipsWidthForTitle.
  EXPECT_EQ(bare.GridWidthTwips(), 70);
  EXPECT_EQ(bare.WidthTwips(), TwipsWidthForTitle(3500, "Please insert sample:"));
}

// The prompts' titles stand whole in their title bars, also over the
// narrowest grid.
TEST(SamplePrompt, EveryTitleShowsWhole) {
  DlgAddSample narrow;
  CParamSet position;
  position.Add(SpDef("SamplePos", 4, "Pos", 600), Variant("1"));
  narrow.SetupInfo(std::make_shared<CStringList>(), position);
  // An empty list means no caption on the prompt is cut off.
  EXPECT_EQ(CutCaptions(narrow), QStringList());
  EXPECT_GE(narrow.width(), TitleBarWidth("Please insert sample:"));
  DlgBaseline baseline;
  EXPECT_EQ(CutCaptions(baseline), QStringList());
  DlgAutozero autozero;
  EXPECT_EQ(CutCaptions(autozero), QStringList());
}

TEST(SamplePrompt, StartRefusesAnIdentifierAlreadyUsedAndAnInvalidGrid) {
  // Clears any earlier error, so the later check sees only what this prompt showed.
  CAppServices::ShowError(QString());
  DlgAddSample prompt;
  prompt.SetupInfo(std::make_shared<CStringList>(QStringList{"S1", "S2"}), SampleInfoOf("s1"));
  prompt.show();
  prompt.HandleKey(Qt::Key_Return);
  EXPECT_TRUE(prompt.OK) << "another letter case is another identifier";

  DlgAddSample used;
  used.SetupInfo(std::make_shared<CStringList>(QStringList{"S1"}), SampleInfoOf("S1"));
  used.show();
  // A press followed by a release stands for a click on Start.
  used.StartButton()->Press();
  used.StartButton()->Release();
  EXPECT_FALSE(used.OK);
  EXPECT_TRUE(used.isVisible());
  EXPECT_EQ(CAppServices::ErrorShown(),
            CErrorService::ErrorText(SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvDupSmplID)));
  // A value the grid refuses keeps the prompt open and says which.
  used.Grid()->SetCell(1, 1, Variant(""));
  CAppServices::ShowError(QString());
  used.HandleKey(Qt::Key_Enter);
  EXPECT_TRUE(used.isVisible()) << "an empty identifier is not valid";
  // The message names the column's caption and quotes the refused value.
  EXPECT_EQ(CAppServices::ErrorShown(), "Invalid entry in sample table (Sample ID: \"\")");
  EXPECT_EQ(CErrorService::Context(), "") << "the value goes with that message only";
  used.HandleKey(Qt::Key_Escape);
  EXPECT_FALSE(used.OK);
  EXPECT_FALSE(used.isVisible()) << "Esc stops";
}

TEST(SamplePrompt, StartNamesANumberOutsideItsRange) {
  CParamSet info = SampleInfoOf("S9");
  auto dilution = SpDef("Dilution", 2, "Dilution", 900);
  dilution->SetRange(QStringLiteral(">0"));
  info.Add(dilution, Variant(1.0));
  DlgAddSample prompt;
  prompt.SetupInfo(std::make_shared<CStringList>(), info);
  prompt.show();
  // Column 3 is the dilution; -3 falls outside its ">0" range and is quoted as "-3".
  prompt.Grid()->SetCell(3, 1, Variant(-3.0));
  CAppServices::ShowError(QString());
  prompt.HandleKey(Qt::Key_Return);
  EXPECT_TRUE(prompt.isVisible());
  EXPECT_EQ(CAppServices::ErrorShown(), "Invalid entry in sample table (Dilution: \"-3\")");
}

TEST(SamplePrompt, TheBaselinePromptIgnoresEsc) {
  // Both prompts run through the base pointer, so one loop checks each of them.
  for (bool autozero : {false, true}) {
    std::unique_ptr<CSamplePrompt> prompt;
    if (autozero)
      prompt = std::make_unique<DlgAutozero>();
    else
      prompt = std::make_unique<DlgBaseline>();
    prompt->show();
    prompt->HandleKey(Qt::Key_Escape);
    EXPECT_TRUE(prompt->isVisible()) << autozero;
    prompt->HandleKey(Qt::Key_Return);
    EXPECT_TRUE(prompt->OK) << autozero;
    EXPECT_FALSE(prompt->isVisible()) << autozero;
  }
  DlgBaseline stopped;
  stopped.show();
  // Stop closes the prompt with OK false, which Esc does not do on these prompts.
  stopped.StopButton()->Press();
  stopped.StopButton()->Release();
  EXPECT_FALSE(stopped.OK);
  EXPECT_FALSE(stopped.isVisible());
  EXPECT_EQ(DlgAutozero().windowTitle(), "Autozero");
}
}  // namespace
