/*
 * Tests the entry control and its helpers. KVRange is checked for reading range texts, and
 * KVText::IsReadableFormat for telling which formats read back. Parameterised cases judge values
 * against interval, comparison, list and required-text ranges. Further tests follow the entry's
 * notifications: code sets are silent, user edits and choices notify once, and focus-out tells the
 * host. Others cover localised lists, no-value handling, the ParamDef object and how a narrow
 * entry splits its width between caption and field.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "kvbase/CLocalizer.h"
#include "kvbase/CParamDef.h"
#include "kvcontrols/KVEntry.h"
#include "kvbase/KVRange.h"
#include "kvcontrols/KVText.h"

namespace {
// One validity case. DataType and CtrlType are the raw numbers the entry takes, and Range is the
// range text.
struct ValidityCase {
  const char* Name;
  int DataType;
  int CtrlType;
  const char* Range;
  Variant Value;
  bool Valid;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const ValidityCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

// An entry as the designer sets one up: data type, control type, range,
// then a first value.
void Design(KVEntry& pEntry, int pDataType, int pCtrlType, const char* pRange, const Variant& pValue) {
  // The value is set last, after the type and range it is judged by.
  pEntry.SetDataType(pDataType);
  pEntry.SetCtrlType(pCtrlType);
  pEntry.SetRange(pRange);
  pEntry.SetValue(pValue);
}

class EntryValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(EntryValidity, JudgesTheValueAgainstRangeAndTypeAndMarksItself) {
  const ValidityCase& c = GetParam();
  KVEntry entry;
  Design(entry, c.DataType, c.CtrlType, c.Range, c.Value);
  // In every case the mark is the inverse of validity, so an invalid value is always marked.
  EXPECT_EQ(entry.IsValid(), c.Valid);
  EXPECT_EQ(entry.IsMarked(), !c.Valid);
  // Call("IsValid") must agree with the direct method.
  EXPECT_EQ(entry.Call("IsValid").ToBool(), c.Valid) << "by name as well";
}

// "[a;b]" includes both ends and "[0;1[" leaves out the upper end. ">0", ">=1", "<=10" and "<>0"
// compare with one bound. A brace list matches without regard to case, and a numeric list matches
// by number, so 0.20 fits 0.2. "*" needs some non-blank text, and a check box is always valid.
INSTANTIATE_TEST_SUITE_P(
    Ranges, EntryValidity,
    ::testing::Values(
        ValidityCase{"LowerEdgeIncluded", 2, 1, "[0.02;9.98]", Variant(0.02), true},
        ValidityCase{"UpperEdgeIncluded", 2, 1, "[0.02;9.98]", Variant(9.98), true},
        ValidityCase{"BelowInterval", 2, 1, "[0.02;9.98]", Variant(0.0), false},
        ValidityCase{"AboveInterval", 2, 1, "[0.02;9.98]", Variant(9.99), false},
        ValidityCase{"OpenUpperEndLeftOut", 2, 1, "[0;1[", Variant(1.0), false},
        ValidityCase{"GreaterThanZeroRejectsZero", 2, 1, ">0", Variant(0.0), false},
        ValidityCase{"GreaterThanZeroTakesSmall", 2, 1, ">0", Variant(0.001), true},
        ValidityCase{"AtLeastOneTakesOne", 2, 1, ">=1", Variant(1.0), true},
        ValidityCase{"AtLeastOneRejectsLess", 3, 1, ">=1", Variant(0.5), false},
        ValidityCase{"UpToTen", 2, 1, "<=10", Variant(10.0), true},
        ValidityCase{"OtherThanZeroRejectsZero", 2, 1, "<>0", Variant(0.0), false},
        ValidityCase{"OtherThanZeroTakesNegative", 2, 1, "<>0", Variant(-2.0), true},
        ValidityCase{"NumberTextIsReadAsNumber", 2, 1, "[1;5]", Variant("2.5"), true},
        ValidityCase{"TextInNumberFieldIsInvalid", 2, 1, "", Variant("abc"), false},
        ValidityCase{"EmptyNumberFieldIsInvalid", 2, 1, "", Variant(""), false},
        ValidityCase{"NoRangeTakesAnyNumber", 2, 1, "", Variant(-5.0), true},
        ValidityCase{"ChoiceInList", 4, 5, "{Medium;Low;High;Custom}", Variant("High"), true},
        ValidityCase{"ChoiceWithOtherCase", 4, 5, "{Medium;Low;High;Custom}", Variant("high"), true},
        ValidityCase{"ChoiceNotInList", 4, 5, "{Medium;Low;High;Custom}", Variant("Extreme"), false},
        ValidityCase{"NumericChoiceComparedAsNumber", 2, 2, "{0.5;0.2;0.1}", Variant(0.20), true},
        ValidityCase{"BooleanFieldTakesTrue", 1, 1, "", Variant(true), true},
        ValidityCase{"BooleanFieldRejectsText", 1, 1, "", Variant("maybe"), false},
        ValidityCase{"CheckBoxIsAlwaysValid", 1, 3, "{TRUE;FALSE}", Variant(false), true},
        ValidityCase{"TextFieldTakesAnything", 4, 1, "", Variant("Sample 1"), true},
        ValidityCase{"RequiredTextTakesAnyText", 4, 1, "*", Variant("Sample 1"), true},
        ValidityCase{"RequiredTextRejectsEmpty", 4, 1, "*", Variant(""), false},
        ValidityCase{"RequiredTextRejectsBlanks", 4, 1, "*", Variant("  "), false}),
    [](const auto& pInfo) { return std::string(pInfo.param.Name); });

// KVRange keeps the text it was given. IndexOf counts items from 1 and answers 0 for a missing
// item, so "off" gives 2 and "Maybe" gives 0. An unreadable range accepts any value.
TEST(Range, ShowsNumbersInTheDisplayFormAndKeepsItsText) {
  KVRange interval("[0.02;9.98]");
  EXPECT_EQ(interval.DisplayText(), "[0.02;9.98]");
  EXPECT_EQ(KVRange(">=1").DisplayText(), ">=1");
  KVRange list("{On;Off}");
  EXPECT_EQ(list.Items(), (QStringList{"On", "Off"}));
  EXPECT_EQ(list.IndexOf("off"), 2);
  EXPECT_EQ(list.IndexOf("Maybe"), 0);
  EXPECT_EQ(KVRange("<>0").DisplayText(), "<>0");
  EXPECT_TRUE(KVRange("<>0").IsReadable());
  KVRange broken("[a;b]");
  EXPECT_FALSE(broken.IsReadable());
  EXPECT_FALSE(KVRange(">O").IsReadable()) << "a letter O is no bound";
  EXPECT_TRUE(broken.Accepts("7", 2)) << "an unreadable range admits anything";
  EXPECT_EQ(broken.Text(), "[a;b]");
}

TEST(Range, ABoundThatIsNoFiniteNumberMakesItUnreadable) {
  // A "nan" bound compares false with every value, so it would let every
  // value through instead of the few the range means.
  for (const char* text : {">=nan", "<>nan", "<nan", "[nan;5]", "[0;nan]", ">inf", "<=-inf", "[-inf;inf]"}) {
    const KVRange range(QString::fromLatin1(text));
    EXPECT_FALSE(range.IsReadable()) << text;
  }
  // The finite bound -1e308 still reads.
  EXPECT_TRUE(KVRange(">=-1e308").IsReadable());
}

// The display form must read back as a number for the format to count as readable.
TEST(Format, IsReadableWhenTheNumbersItWritesReadBack) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},      {"0.00", true},  {"#,##0.0", true}, {"Sf3", true},    {"0.00E+00", true},
      {"O.OO", false}, {"0.0 mg", false}, {"0%", false},   {"abc", false},
  };
  for (const auto& [format, readable] : cases)
    EXPECT_EQ(KVText::IsReadableFormat(QString::fromLatin1(format)), readable) << format;
}

// Every test here starts from a closed range, an arrow-key step of 0.02 and a display of one
// decimal.
class EntryNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    mEntry.resize(200, 22);
    mEntry.SetRange("[0.02;9.98]");
    mEntry.SetInterval("0.02");
    mEntry.SetOutFormat("0.0");
  }
  KVEntry mEntry;
};

// Neither SetValue nor Let("Value") raises a signal or a host event. The field rounds 2.345 to
// "2.3" while Value keeps 2.345. A list value given as "b" is stored as the item "B".
TEST_F(EntryNotifications, ProgrammaticSetIsSilentAndKeepsTheFraction) {
  QSignalSpy changed(&mEntry, &KVEntry::ValueChangedByUser);
  QSignalSpy chosen(&mEntry, &KVEntry::ItemChosen);
  int hostEvents = 0;
  mEntry.SetEventSink([&](const QString&, Args&) { ++hostEvents; });
  mEntry.SetValue(Variant(1.234));
  mEntry.Let("Value", Variant(2.345));
  EXPECT_EQ(mEntry.ShownText(), "2.3") << "the output format only shapes the display";
  EXPECT_DOUBLE_EQ(mEntry.Value().ToDouble(), 2.345);
  mEntry.SetCtrlType(KVEntry::CtrlChoiceList);
  mEntry.SetRange("{A;B}");
  mEntry.SetValue(Variant("b"));
  EXPECT_EQ(mEntry.Value().ToString(), "B") << "a list answers with its own spelling";
  EXPECT_EQ(changed.count() + chosen.count() + hostEvents, 0);
}

// Typing changes Value at once, but ValueChangedByUser and the host's "Change" wait for Return. A
// second UserEdit with the same text "12" raises nothing.
TEST_F(EntryNotifications, UserEditNotifiesOnceWhenFinished) {
  QSignalSpy changed(&mEntry, &KVEntry::ValueChangedByUser);
  QStringList hostEvents;
  mEntry.SetEventSink([&](const QString& pName, Args&) { hostEvents << pName; });
  mEntry.show();
  mEntry.Field()->setFocus();
  mEntry.Field()->selectAll();
  QTest::keyClicks(mEntry.Field(), "12");
  EXPECT_EQ(changed.count(), 0) << "no notification while typing";
  EXPECT_DOUBLE_EQ(mEntry.Value().ToDouble(), 12.0) << "a reader sees what the field shows";
  QTest::keyClick(mEntry.Field(), Qt::Key_Return);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(hostEvents, QStringList{"Change"});
  EXPECT_TRUE(mEntry.IsMarked()) << "12 is outside the range and validation is on";
  mEntry.UserEdit("12");
  EXPECT_EQ(changed.count(), 1) << "finishing without a change notifies nothing";
}

// Steps start from 0.04 even though the field shows "0.0". Up gives 0.06 and two downs give 0.02,
// each step notifying, for 3 in all. EXPECT_NEAR allows for the rounding of 0.04 + 0.02 in binary.
TEST_F(EntryNotifications, ArrowKeysStepFromTheFullValue) {
  QSignalSpy changed(&mEntry, &KVEntry::ValueChangedByUser);
  mEntry.SetValue(Variant(0.04));
  QTest::keyClick(mEntry.Field(), Qt::Key_Up);
  EXPECT_NEAR(mEntry.Value().ToDouble(), 0.06, 1e-12);
  QTest::keyClick(mEntry.Field(), Qt::Key_Down);
  QTest::keyClick(mEntry.Field(), Qt::Key_Down);
  EXPECT_NEAR(mEntry.Value().ToDouble(), 0.02, 1e-12);
  EXPECT_EQ(changed.count(), 3);
}

TEST(Entry, ChoiceListAndCheckBoxReportTheUsersChoice) {
  KVEntry gain;
  Design(gain, KVEntry::TypeText, KVEntry::CtrlChoiceList, "{Medium;Low;High;Custom}", Variant("Medium"));
  QSignalSpy chosen(&gain, &KVEntry::ItemChosen);
  // UserChoose counts items from 0, so 2 picks "High", the third item. KVRange::IndexOf counts
  // from 1.
  gain.UserChoose(2);
  EXPECT_EQ(chosen.count(), 1);
  EXPECT_EQ(gain.Value().ToString(), "High");
  EXPECT_EQ(gain.List()->currentText(), "High");

  KVEntry single;
  Design(single, KVEntry::TypeBoolean, KVEntry::CtrlCheckBox, "{TRUE;FALSE}", Variant("TRUE"));
  EXPECT_TRUE(single.Value().ToBool());
  QSignalSpy ticked(&single, &KVEntry::ItemChosen);
  single.show();
  // The click at x = 4 hits the box itself and flips the check box from the TRUE it started with
  // to false.
  QTest::mouseClick(single.Check(), Qt::LeftButton, {}, QPoint(4, single.Check()->height() / 2));
  EXPECT_EQ(ticked.count(), 1);
  EXPECT_FALSE(single.Value().ToBool());
}

TEST(Entry, ChoiceListShowsItsItemsLocalisedAndKeepsTheItemAsValue) {
  // Each message pairs an item with its translation, separated by a tab. The Reset at the end
  // keeps the translations from reaching other tests.
  CLocalizer::SetMessages({"On\tEin", "Off\tAus"}, {});
  KVEntry lamp;
  // "off" is given in lower case, so the test shows it being matched to the item "Off".
  Design(lamp, KVEntry::TypeText, KVEntry::CtrlChoiceList, "{On;Off;Auto}", Variant("off"));
  ASSERT_EQ(lamp.List()->count(), 3);
  EXPECT_EQ(lamp.List()->itemText(0), "Ein");
  EXPECT_EQ(lamp.List()->itemText(2), "Auto") << "an item without a translation shows as it is";
  EXPECT_EQ(lamp.ShownText(), "Aus");
  EXPECT_EQ(lamp.Value().ToString(), "Off") << "the list's own spelling of the item";

  QSignalSpy chosen(&lamp, &KVEntry::ItemChosen);
  lamp.UserChoose(0);
  EXPECT_EQ(chosen.count(), 1);
  EXPECT_EQ(lamp.Get("Value").ToString(), "On");
  EXPECT_EQ(lamp.ValueText(), "On");
  EXPECT_EQ(lamp.ShownText(), "Ein");
  EXPECT_EQ(lamp.Range(), "{On;Off;Auto}");
  EXPECT_TRUE(lamp.IsValid());
  CLocalizer::Reset();
}

TEST(Entry, EditableListTakesItsItemsAndTypedTexts) {
  // The only translation here is for "Short Date"; "0.00" has none.
  CLocalizer::SetMessages({"Short Date\tKurzes Datum"}, {});
  KVEntry format;
  Design(format, KVEntry::TypeText, KVEntry::CtrlEditableList, "{0.00;Short Date}", Variant(""));
  EXPECT_TRUE(format.List()->isEditable());
  EXPECT_FALSE(format.IsValid()) << "an empty text is no value";
  QSignalSpy changed(&format, &KVEntry::ValueChangedByUser);
  QSignalSpy chosen(&format, &KVEntry::ItemChosen);
  format.UserChoose(1);
  EXPECT_EQ(chosen.count(), 1);
  EXPECT_EQ(format.Value().ToString(), "Short Date") << "the item, not its translation";
  EXPECT_EQ(format.ShownText(), "Kurzes Datum");
  // A typed text outside the items is taken as it is and notifies once.
  format.UserEdit("0.000");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(format.Value().ToString(), "0.000");
  EXPECT_TRUE(format.IsValid()) << "a typed text outside the items is valid";
  // The translation "Kurzes Datum" typed by the user is matched back to the item "Short Date".
  format.UserEdit("Kurzes Datum");
  EXPECT_EQ(format.Value().ToString(), "Short Date") << "typing an item's translation chooses the item";
  format.SetValue(Variant("0.0"));
  EXPECT_EQ(format.ShownText(), "0.0");
  // The count stays at 2 from the two UserEdit calls, since SetValue("0.0") adds nothing.
  EXPECT_EQ(changed.count(), 2) << "a value set by code is silent";
  CLocalizer::Reset();
}

TEST(Entry, LeavingTheEntryFinishesTheEditAndTellsTheHost) {
  QWidget window;
  KVEntry name(&window);
  // The range "*" requires text, and the empty first value leaves the entry waiting for one.
  Design(name, KVEntry::TypeText, KVEntry::CtrlField, "*", Variant(""));
  KVEntry other(&window);
  window.show();
  QStringList events;
  name.SetEventSink([&](const QString& pEvent, Args&) { events << pEvent; });
  name.Field()->setFocus();
  name.Field()->setText("Dilution");
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  // A focus-out event sent straight to the field finishes the edit. The host then hears "Change"
  // before "LostFocus".
  QApplication::sendEvent(name.Field(), &out);
  EXPECT_EQ(name.Value().ToString(), "Dilution");
  EXPECT_EQ(events, (QStringList{"Change", "LostFocus"}));
}

TEST(Entry, ValueOutsideTheNewListShowsButIsInvalid) {
  KVEntry lamp;
  Design(lamp, KVEntry::TypeText, KVEntry::CtrlChoiceList, "{On;Off}", Variant("On"));
  // The range changes after the value, so the old value "On" is no longer in the list.
  lamp.SetRange("{Ein;Aus}");
  EXPECT_EQ(lamp.ShownText(), "On");
  EXPECT_FALSE(lamp.IsValid());
  lamp.SetValue(Variant("Ein"));
  EXPECT_FALSE(lamp.IsMarked()) << "a fitting value clears the mark";
}

TEST(Entry, LockedFieldIgnoresSteps) {
  KVEntry entry;
  entry.SetInterval("1");
  entry.SetValue(Variant(5.0));
  entry.SetLocked(true);
  // The locked entry takes no step, and the value stays at 5.
  entry.UserStep(1);
  EXPECT_DOUBLE_EQ(entry.Value().ToDouble(), 5.0);
  EXPECT_TRUE(entry.Field()->isReadOnly());
}
}  // namespace

namespace {
// Only ID, caption, unit, format and range are set here. The data type 2 and entry kind 1 in the
// ParamDef come from the entry's defaults.
TEST(Entry, ParamDefDescribesTheEntryUnderItsID) {
  KVEntry entry;
  entry.Let("ID", Variant("Interval"));
  entry.SetCaption("Interval");
  entry.SetUnit("s");
  entry.SetOutFormat("0.00");
  entry.SetRange("[0.02;9.98]");
  auto def = entry.Get("ParamDef").ToObjectAs<CParamDef>();
  ASSERT_TRUE(def);
  EXPECT_EQ(def->ID(), "Interval");
  EXPECT_EQ(def->DataType(), 2);
  EXPECT_EQ(def->Unit(), "s");
  EXPECT_EQ(def->Format(), "0.00");
  EXPECT_EQ(def->Range(), "[0.02;9.98]");
  EXPECT_EQ(def->EntryKind(), 1);
}
}  // namespace

// An empty text, "~" and " ~ " with blanks are all refused until no-value is allowed. Turning the
// switch on after the value re-judges it and stores the marker number.
TEST(Entry, NumberFieldThatAllowsNoValueTakesEmptyAndTildeAsTheMarker) {
  for (const char* text : {"", "~", " ~ "}) {
    KVEntry entry;
    Design(entry, 2, 1, "[0;1000]", Variant(QString::fromLatin1(text)));
    EXPECT_FALSE(entry.IsValid()) << "without the switch: '" << text << "'";
    entry.SetNoValueAllowed(true);
    EXPECT_TRUE(entry.IsValid()) << text;
    EXPECT_FALSE(entry.IsMarked()) << text;
    EXPECT_TRUE(KVText::IsNoValue(entry.Value().ToDouble())) << text;
  }
  // A number still has to fit the range, and text is still no number.
  KVEntry entry;
  // Here the switch is set before Design, and it still leaves the range and the number check in
  // force.
  entry.SetNoValueAllowed(true);
  Design(entry, 2, 1, "[0;1000]", Variant(1200.0));
  EXPECT_FALSE(entry.IsValid());
  entry.SetValue(Variant("abc"));
  EXPECT_FALSE(entry.IsValid());
}

namespace {
// Narrow entries of a wide design label, as the scan modules' Speed (with
// the unit "nm/min") and Gain: the field still shows its value and the
// caption stays whole; a roomy entry keeps its label width.
TEST(Entry, ANarrowEntryGivesItsFieldTheLabelsSpareRoom) {
  struct SCase {
    int WidthTwips;
    int LabelTwips;
    bool List;
    bool Roomy;
  };
  // A 2325-twip entry with a 1550-twip label leaves 775 twips for the unit field. A 2100-twip list
  // with an 1100-twip label is the other narrow case. A 6000-twip entry is roomy.
  const SCase cases[] = {{2325, 1550, false, false}, {2100, 1100, true, false}, {6000, 1550, false, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.WidthTwips);
    KVEntry entry;
    entry.SetCaption(c.List ? "Gain" : "Speed");
    entry.SetLabelWidth(c.LabelTwips);
    if (c.List) {
      Design(entry, 4, KVEntry::CtrlChoiceList, "{Medium;Low;High;Custom}", Variant("Medium"));
    } else {
      entry.SetUnit("nm/min");
      Design(entry, 2, KVEntry::CtrlField, "[10;1500]", Variant(1500.0));
    }
    entry.resize(KVEntry::TwipsToPixels(c.WidthTwips), 22);
    entry.show();
    QLabel* caption = nullptr;
    // The caption label is found among the children by its text.
    for (QLabel* label : entry.findChildren<QLabel*>())
      if (label->text() == entry.Caption()) caption = label;
    ASSERT_NE(caption, nullptr);
    EXPECT_GE(caption->width(), caption->sizeHint().width());
    if (c.Roomy) {
      EXPECT_EQ(caption->width(), KVEntry::TwipsToPixels(c.LabelTwips));
    }
    QWidget* field = c.List ? static_cast<QWidget*>(entry.List()) : entry.Field();
    // The needed width is the list's size hint, or the field's text width plus 8 pixels.
    const int needed = c.List ? entry.List()->sizeHint().width()
                              : entry.Field()->fontMetrics().horizontalAdvance(entry.Field()->text()) + 8;
    EXPECT_GE(field->width(), needed);
    // The field starts where the caption ends, so the caption's actual width, not the design label
    // width, sets the split.
    EXPECT_EQ(field->x(), caption->width());
  }
}

// A page places its entries before it shows them, and a list's items may
// come after its place: the list still gets the label's spare room for its
// longest item ("SynchEnergy", not "SynchEnerg").
TEST(Entry, AListPlacedBeforeItsItemsCameGetsTheRoomTheyNeed) {
  QWidget page;
  auto* entry = new KVEntry(&page);
  entry->SetCaption("Scan type");
  entry->SetLabelBold(true);
  entry->SetLabelWidth(1250);
  // The place is set before Design gives the list its items.
  entry->setGeometry(0, 0, KVEntry::TwipsToPixels(2790), 22);
  Design(*entry, 4, KVEntry::CtrlChoiceList, "{Excitation;Emission;SynchWL;SynchEnergy}", Variant("SynchEnergy"));
  page.show();
  QComboBox& list = *entry->List();
  // The 1540 twips left beside the label must be narrower than the list's hint, or the test would
  // prove nothing.
  ASSERT_LT(KVEntry::TwipsToPixels(2790 - 1250), list.sizeHint().width()) << "the case needs the label's room";
  EXPECT_GE(list.width(), list.sizeHint().width());
}

TEST(Entry, AValueSetByTheProgramShowsItsFirstDigits) {
  KVEntry entry;
  entry.resize(60, 22);
  entry.show();
  // A value with many digits is set in a 60-pixel field.
  entry.SetValue(Variant(1.0076923076923077));
  // The cursor is at the start, so the field scrolls to the leading digits rather than the end.
  EXPECT_EQ(entry.Field()->cursorPosition(), 0);
  EXPECT_TRUE(entry.Field()->text().startsWith("1.00769")) << entry.Field()->text().toStdString();
}
}  // namespace
