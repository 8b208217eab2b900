/*
 * Tests the column-setup dialog DlgSetupCol against a KVSpread grid by driving the dialog's named
 * KVEntry controls. The fixture builds a grid that shows the Sample ID column and holds Comment
 * and Dilution as predefined columns that are not yet shown. Each test may add columns, then calls
 * Setup with either no description (a new column) or an existing one. It then fills entries and
 * presses OK or Cancel, checking OK, visibility and the resulting description. Visibility checks
 * call show() first. Refusals are caught by a CScriptedUserPrompt, which answers each message box
 * and collects its text for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLineEdit>

#include "SamplePrepTestSupport.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "platform/ScriptedUserPrompt.h"
#include "sampleprep/DlgSetupCol.h"

namespace {
// A samples grid with its two predefined columns, one of them shown.
class SetupColumn : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only this column is shown at first; Comment and Dilution are predefined only, so both are
    // offered in the identifier list until a test adds them to the grid.
    mGrid.AddColumn(SpDef(CDataServices::SampleIDKey(), 4, "Sample ID", 3000, 0), 3000);
    mGrid.AddPredefinedCol(SpDef(CDataServices::CommentKey(), 4, "Comment"));
    auto dilution = SpDef(CDataServices::DilutionKey(), 2, "Dilution");
    // The first test expects this format to be copied into KVEFormat when Dilution is chosen.
    dilution->SetFormat(QStringLiteral("0.00"));
    mGrid.AddPredefinedCol(dilution);
  }
  // Looks up an entry of mDialog by its control name; the other dialogs in these tests call Entry
  // directly.
  KVEntry& E(const char* pName) { return *mDialog.Entry(QString::fromLatin1(pName)); }
  void LeaveID() {
    // The identifier is either an editable list or a plain field, depending on whether some
    // predefined column is still unshown; the focus-out must reach whichever widget is in use.
    QWidget* field = E("KVEColID").List()->isVisible() ? E("KVEColID").List()->lineEdit() : E("KVEColID").Field();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // The event is sent straight to the widget, so the dialog's leave handling runs without any
    // real change of focus.
    QApplication::sendEvent(field, &out);
  }

  KVSpread mGrid;
  DlgSetupCol mDialog;
};

TEST_F(SetupColumn, APredefinedIdentifierBringsItsColumnAlong) {
  // With Comment shown, Dilution is the only predefined column left to offer.
  mGrid.AddColumn(SpDef(CDataServices::CommentKey(), 4, "Comment"), 0);
  mDialog.Setup(nullptr, &mGrid);
  mDialog.show();
  ASSERT_EQ(E("KVEColID").CtrlType(), KVEntry::CtrlEditableList);
  EXPECT_EQ(E("KVEColID").Range(), "{Dilution}") << "only the columns the grid does not show";
  EXPECT_FALSE(E("KVEColID").Locked());
  // Choosing the first and only list item fills the caption, type and format from Dilution's
  // predefined description.
  E("KVEColID").UserChoose(0);
  EXPECT_EQ(E("KVEName").ValueText(), "Dilution");
  // Grid type 2 shows as CConvert::TypeName(2) and comes back below as CParamDef::TypeNumber.
  EXPECT_EQ(E("KVEColType").ValueText(), CConvert::TypeName(2));
  EXPECT_EQ(E("KVEFormat").ValueText(), "0.00");
  EXPECT_EQ(E("KVEFormat").Range(), "{0.00;0.0000;Sf3}") << "the choices of a number's formats";
  EXPECT_TRUE(E("KVEUnit").isVisibleTo(&mDialog));
  // For this number column the unit entry is shown and KVEForceIn is hidden; the text column in
  // the next test uses KVEForceIn.
  EXPECT_FALSE(E("KVEForceIn").isVisibleTo(&mDialog));
  mDialog.OkButton()->Click();
  ASSERT_TRUE(mDialog.OK);
  EXPECT_EQ(mDialog.ResultDesc()->ID(), "Dilution");
  EXPECT_EQ(mDialog.ResultDesc()->DataType(), CParamDef::TypeNumber);
  // A column chosen from the predefined list can later be removed from the grid.
  EXPECT_TRUE(mDialog.ResultDesc()->Removable());
}

TEST_F(SetupColumn, ATypedIdentifierNeedsACaptionAndLendsItsOwn) {
  mGrid.AddColumn(SpDef(CDataServices::CommentKey(), 4, "Comment"), 0);
  mGrid.AddColumn(SpDef(CDataServices::DilutionKey(), 2, "Dilution"), 0);
  mDialog.Setup(nullptr, &mGrid);
  mDialog.show();
  // With both predefined columns shown there is nothing to list, so the identifier becomes a free
  // field.
  ASSERT_EQ(E("KVEColID").CtrlType(), KVEntry::CtrlField) << "every predefined column is shown";
  mDialog.OkButton()->Click();
  EXPECT_FALSE(mDialog.OK);
  EXPECT_TRUE(mDialog.isVisible()) << "no identifier: OK does nothing";
  E("KVEColID").UserEdit(QStringLiteral("Operator"));
  LeaveID();
  EXPECT_EQ(E("KVEName").ValueText(), "Operator") << "leaving the identifier lends it to the empty caption";
  E("KVEForceIn").SetValue(Variant(true));
  // The range is typed on purpose for a text column, so the test can check that it is ignored.
  E("KVERange").SetValue(Variant(">0"));
  mDialog.OkButton()->Click();
  ASSERT_TRUE(mDialog.OK);
  // Required (KVEForceIn true) turns into the range "*"; the next test shows that false gives "".
  EXPECT_EQ(mDialog.ResultDesc()->Range(), "*") << "a text column is required or free, whatever the range entry says";
  EXPECT_EQ(mDialog.ResultDesc()->DataType(), CParamDef::TypeText);
}

TEST_F(SetupColumn, TheIdentifierColumnKeepsIdentifierAndTypeButNotItsCaption) {
  // Column 1 is the Sample ID column added by SetUp.
  auto id = mGrid.ColDef(1);
  mDialog.Setup(id, &mGrid);
  EXPECT_TRUE(E("KVEColID").Locked());
  EXPECT_TRUE(E("KVEColType").Locked());
  EXPECT_FALSE(E("KVEName").Locked());
  EXPECT_TRUE(E("KVEEnhanced").isEnabled());
  E("KVEName").SetValue(Variant("Vial"));
  // Not required gives an empty range, in contrast with "*" for a required column.
  E("KVEForceIn").SetValue(Variant(false));
  mDialog.OkButton()->Click();
  EXPECT_EQ(id->Caption(), "Vial") << "the description is changed in place";
  EXPECT_EQ(id->Range(), "");
}

TEST_F(SetupColumn, FlagColumnsAreAlwaysSaved) {
  // A type 1 column that starts with the save mode "DontSave".
  auto measured = SpDef(QStringLiteral("Measured"), 1, "Measured", 900, 0);
  measured->SetSaveMode(QStringLiteral("DontSave"));
  mDialog.Setup(measured, nullptr);
  EXPECT_FALSE(E("KVESaveInfo").isEnabled());
  EXPECT_FALSE(E("KVESaveInfo").Value().ToBool());
  EXPECT_TRUE(E("KVEName").Locked()) << "a fixed column's caption is its own";
  EXPECT_FALSE(E("KVEEnhanced").isEnabled());
  mDialog.OkButton()->Click();
  // After OK the flag column's save mode is cleared, whatever it was before.
  EXPECT_EQ(measured->SaveMode(), "");

  // A separate dialog keeps the fixture's dialog free of the first half's state.
  DlgSetupCol other;
  auto note = SpDef(QStringLiteral("Note"), 4, "Note");
  note->SetSaveMode(QStringLiteral("dontsave"));
  other.Setup(note, nullptr);
  // The save mode is matched regardless of case: lower-case "dontsave" still sets the entry.
  EXPECT_TRUE(other.Entry("KVESaveInfo")->Value().ToBool());
  other.CancelButton()->Click();
  EXPECT_FALSE(other.OK);
}

TEST_F(SetupColumn, OKRefusesAnIdentifierTheTableHasAndAShapeThatCannotBeRead) {
  mGrid.AddColumn(SpDef(CDataServices::CommentKey(), 4, "Comment"), 0);
  // Volume comes from a key of its own, standing for a column that a method brings.
  mGrid.AddColumn(SpDef(QStringLiteral("Volume"), 2, "Volume"), 0);
  const std::string zeros600(600, '0');
  const std::string zeros1025(1025, '0');
  // The refusal quotes the whole rejected format, so the expected text is built from the same 1025
  // zeros.
  const std::string tooLong = "The format \"" + zeros1025 +
                              "\" cannot be read. A number format reads like 0.00, #,##0.0, 0.00E+00 or Sf3.";
  // Each row gives the entries to type and the single message the dialog must show; a null Range
  // or Format leaves that entry untouched.
  struct Case {
    const char* Meaning;
    const char* ID;
    const char* Range;
    const char* Format;
    const char* Refusal;  // "" when OK takes the column
  } cases[] = {
      {"a fixed column, in other letters", "sampleid", nullptr, nullptr,
       "The table already has the column \"SampleID\" (Sample ID)."},
      {"a method column, in other letters", "volume", nullptr, nullptr,
       "The table already has the column \"Volume\" (Volume)."},
      {"a predefined column the table shows", "COMMENT", nullptr, nullptr,
       "The table already has the column \"Comment\" (Comment)."},
      {"a predefined column the table does not show", "Dilution", ">0", "0.00", ""},
      {"a letter O for a zero", "Dilution", ">O", "0.00",
       "The range \">O\" cannot be read. A range reads like >0, >=1, <>0, [0;100] or {1;2;5}."},
      {"other than zero", "Dilution", "<>0", "0.00", ""},
      {"letter O in the format", "Dilution", ">0", "O.OO",
       "The format \"O.OO\" cannot be read. A number format reads like 0.00, #,##0.0, 0.00E+00 or Sf3."},
      {"a bound no value compares with", "Dilution", ">=nan", "0.00",
       "The range \">=nan\" cannot be read. A range reads like >0, >=1, <>0, [0;100] or {1;2;5}."},
      {"a long format whose texts are long", "Dilution", ">0", zeros600.c_str(), ""},
      {"a format of more places than a text holds", "Dilution", ">0", zeros1025.c_str(), tooLong.c_str()},
  };
  for (const Case& c : cases) {
    // A fresh prompt for each case; any prompt it is not scripted to answer is reported as a
    // failure of this case.
    CScriptedUserPrompt prompt([&c](const QString& pFailure) { ADD_FAILURE() << c.Meaning << ": " << pFailure.toStdString(); });
    // A new dialog per case, so no entry or message carries over from the previous row.
    DlgSetupCol dialog;
    dialog.Setup(nullptr, &mGrid);
    dialog.show();
    dialog.Entry("KVEColID")->UserEdit(QString::fromLatin1(c.ID));
    // The caption is always filled, so only the case's identifier, range and format decide whether
    // OK takes the column.
    dialog.Entry("KVEName")->SetValue(Variant(QStringLiteral("Typed")));
    if (c.Range) dialog.Entry("KVERange")->UserEdit(QString::fromLatin1(c.Range));
    if (c.Format) dialog.Entry("KVEFormat")->UserEdit(QString::fromLatin1(c.Format));
    const bool refused = *c.Refusal != '\0';
    // One OK answer is scripted for the message box that a refusal raises.
    if (refused) prompt.AnswerMessageBox(MsgAnswer::OK);
    dialog.OkButton()->Click();
    EXPECT_EQ(dialog.OK, !refused) << c.Meaning;
    EXPECT_EQ(dialog.isVisible(), refused) << c.Meaning << ": a refusal leaves the dialog open";
    // A refused case shows exactly its one message; an accepted case shows none.
    EXPECT_EQ(prompt.MessageTexts(), refused ? QStringList{QString::fromUtf8(c.Refusal)} : QStringList()) << c.Meaning;
  }
}

TEST_F(SetupColumn, EnhancedGrowsTheWindow) {
  mDialog.Setup(nullptr, &mGrid);
  // Before show() the dialog has its plain height and the enhanced frame is hidden.
  EXPECT_EQ(mDialog.HeightTwips(), DlgSetupCol::kPlainHeight);
  EXPECT_FALSE(mDialog.EnhancedFrame()->isVisibleTo(&mDialog));
  mDialog.show();
  // Clicking the check box toggles the frame and the height together; a second click restores the
  // plain height.
  E("KVEEnhanced").Check()->click();
  EXPECT_EQ(mDialog.HeightTwips(), DlgSetupCol::kEnhancedHeight);
  EXPECT_TRUE(mDialog.EnhancedFrame()->isVisible());
  E("KVEEnhanced").Check()->click();
  EXPECT_EQ(mDialog.HeightTwips(), DlgSetupCol::kPlainHeight);
}
}  // namespace
