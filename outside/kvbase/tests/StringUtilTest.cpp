/*
 * Tests the string helpers: splitting into parts counted from one, reading leading fields off a
 * text, items of "{a;b}" option lists, and the name and number parts of texts. Most checks run
 * over tables of cases and pass each case's name into the failure message, so a failing row names
 * itself. Split fills a CStringParts whose indexes run from 1 to the returned count. An index
 * outside that range raises an error, while ItemAt answers an out-of-range index with "".
 */
#include <gtest/gtest.h>

#include "kvbase/CErrorService.h"
#include "kvbase/CStringUtil.h"

namespace {
struct SplitCase {
  const char* Name;
  QString Text;
  QString Sep;
  QStringList Parts;
};

// Split keeps empty fields, so n separators give n + 1 parts: "1.5;2.5;" has two separators and
// three parts, the last one empty. Only an empty text gives no part at all.
TEST(StringUtil, SplitNumbersPartsFromOne) {
  const SplitCase cases[] = {
      {"empty text has no part", "", ";", {}},
      {"no separator is one part", "abc", ";", {"abc"}},
      {"trailing separator gives an empty last part", "1.5;2.5;", ";", {"1.5", "2.5", ""}},
      {"empty fields count", "a;;b", ";", {"a", "", "b"}},
      {"lone separator is two empty parts", ";", ";", {"", ""}},
      {"separator of several characters", "a=>b=>c", "=>", {"a", "b", "c"}},
      {"tab separated line", "ID\tX\tY\t", "\t", {"ID", "X", "Y", ""}},
      {"empty separator keeps the text whole", "a;b", "", {"a;b"}},
  };
  for (const SplitCase& c : cases) {
    CStringParts parts;
    int32_t n = CStringUtil::Split(c.Text, c.Sep, parts);
    EXPECT_EQ(n, c.Parts.size()) << c.Name;
    EXPECT_EQ(parts.List(), c.Parts) << c.Name;
    // Part i of CStringParts matches entry i - 1 of the expected list, because the parts count
    // from 1.
    for (int32_t i = 1; i <= n; ++i) EXPECT_EQ(parts[i], c.Parts[i - 1]) << c.Name << " part " << i;
  }
}

TEST(StringUtil, PartOutsideTheCountRaisesSubscriptOutOfRange) {
  CStringParts parts;
  CStringUtil::Split("a;b", ";", parts);
  // With two parts, 1 and 2 are the only valid indexes, so 0, 3 and -1 all lie outside.
  for (int32_t bad : {0, 3, -1}) {
    try {
      (void)parts[bad];
      // Reached only if the index did not throw.
      ADD_FAILURE() << "part " << bad;
    } catch (const KvError& e) {
      EXPECT_EQ(e.Number(), PlatformError::SubscriptOutOfRange);
    }
  }
}

TEST(StringUtil, GetTokenReadsFieldsOneAfterTheOther) {
  QString text = "Key:Message: with colon";
  // Only the text before the first separator is taken; the rest stays in the variable, later
  // colons included.
  EXPECT_EQ(CStringUtil::GetToken(text, ":"), "Key");
  EXPECT_EQ(text, "Message: with colon");

  QString fields = "1;0;1;";
  QStringList read;
  // "1;0;1;" yields "1", "0" and "1", which leaves "" behind; the fourth and fifth reads then find
  // nothing and give "".
  for (int i = 0; i < 5; ++i) read << CStringUtil::GetToken(fields, ";");
  EXPECT_EQ(read, (QStringList{"1", "0", "1", "", ""}));  // missing fields read as ""

  QString whole = "ZOLK";
  // Without the separator the whole text is the token, and the source is left empty.
  EXPECT_EQ(CStringUtil::GetToken(whole, "#"), "ZOLK");
  EXPECT_EQ(whole, "");
}

TEST(StringUtil, OptionListItems) {
  struct Case {
    const char* Name;
    int32_t Index;
    QString List;
    QString Item;
  } cases[] = {
      {"first", 1, "{On;Off}", "On"},
      {"last", 3, "{Excitation;Emission;SynchWL}", "SynchWL"},
      {"zero is empty", 0, "{On;Off}", ""},
      {"past the end is empty", 3, "{On;Off}", ""},
      {"list without braces", 2, "FixWave;ShortPhos", "ShortPhos"},
      {"empty list", 1, "{}", ""},
      {"blanks around an item do not belong to it", 2, "{a; b }", "b"},
  };
  // Items count from 1 and lose their surrounding blanks; braces are optional; index 0 or one past
  // the last gives "" rather than an error.
  for (const Case& c : cases) EXPECT_EQ(CStringUtil::ItemAt(c.Index, c.List), c.Item) << c.Name;

  struct Pos {
    const char* Name;
    QString Value;
    QString List;
    int32_t Index;
  } positions[] = {
      {"found", "Emission", "{Excitation;Emission}", 2},
      {"case does not count", "off", "{On;Off}", 2},
      {"absent is 0", "Custom", "{Medium;Low;High}", 0},
      {"empty value in a list without it", "", "{On;Off}", 0},
      {"empty list", "On", "{}", 0},
      {"blanks on either side do not count", " b", "{a; b }", 2},
  };
  // Matching ignores case and blanks on either side; an absent value gives 0.
  for (const Pos& c : positions) EXPECT_EQ(CStringUtil::IndexOfItem(c.Value, c.List), c.Index) << c.Name;
}

TEST(StringUtil, ListsSplitJoinAndBuild) {
  CStringParts items;
  EXPECT_EQ(CStringUtil::SplitList("{Hor 1;Hor 2;Vert}", items), 3);
  EXPECT_EQ(items[1], "Hor 1");
  EXPECT_EQ(CStringUtil::SplitList("{}", items), 0);
  // A trailing ";" adds no item here, unlike Split, which would count an empty third part.
  EXPECT_EQ(CStringUtil::SplitList("{a;b;}", items), 2);
  EXPECT_EQ(CStringUtil::SplitList("{a; b ; }", items), 2);
  EXPECT_EQ(items[2], "b") << "the same items as ItemAt gives";
  EXPECT_EQ(CStringUtil::JoinList(QStringList{"a", "b"}), "{a;b}");
  // A list of one empty item joins to the same text as an empty list.
  EXPECT_EQ(CStringUtil::JoinList(QStringList{""}), "{}");

  QString list;
  CStringUtil::BeginList(list);
  CStringUtil::EndList(list);
  EXPECT_EQ(list, "{}");
  // BeginList starts the text over, since the list already held "{}" and the result shows no trace
  // of it.
  CStringUtil::BeginList(list);
  for (const char* name : {"anna", "ben"}) list += QString::fromLatin1(name) + ";";
  // EndList turns the trailing ";" of the last item into the closing brace.
  CStringUtil::EndList(list);
  EXPECT_EQ(list, "{anna;ben}");
  EXPECT_EQ(CStringUtil::IndexOfItem("ben", list), 2);
}

TEST(StringUtil, PartsOfNamesAndTexts) {
  EXPECT_EQ(CStringUtil::ClassPart("ZOLKTimeDrive.UCTimeDrive", "."), "UCTimeDrive");
  // Without the separator the whole name is the class part.
  EXPECT_EQ(CStringUtil::ClassPart("NoDot", "."), "NoDot");
  EXPECT_EQ(CStringUtil::Replace("\"A1\"", "\"", ""), "A1");
  EXPECT_EQ(CStringUtil::Replace("abc", "", "x"), "abc");

  // NumberPart is the run of digits at the very end, and TextPart is what precedes it, blanks
  // kept. "A1b" ends in a letter, so it has no number part.
  struct Case {
    QString Text, TextPart, NumberPart;
  } cases[] = {
      {"Sample3", "Sample", "3"},
      {"Sample 12", "Sample ", "12"},
      {"5", "", "5"},
      {"Blank", "Blank", ""},
      {"", "", ""},
      {"A1b", "A1b", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CStringUtil::TextPart(c.Text), c.TextPart) << c.Text.toStdString();
    EXPECT_EQ(CStringUtil::NumberPart(c.Text), c.NumberPart) << c.Text.toStdString();
  }
}
}  // namespace
