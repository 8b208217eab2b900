/*
 * Checks how rights texts become bit masks and how a user's HasRight answer follows from its
 * attached right groups and its own entries. MakeGroup builds each group with one SetRights per
 * class from a parsed text, and AddRightGroup attaches it to a user. The tests then ask HasRight,
 * both directly and by name through Call. A reset user with no groups is granted everything;
 * groups and own entries restrict it to the union of what they grant. The group collection is also
 * checked for one-based lookup, range errors and a save and load round trip through damaged bytes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kvbase/CAppServices.h"
#include "kvbase/CRights.h"
#include "kvbase/CUser.h"
#include "kvbase/CUserGroups.h"
#include "RecordTestUtil.h"

namespace {

// The right groups as the record store builds them: one SetRights per class,
// from the rights texts.
std::shared_ptr<CUserGroup> MakeGroup(const QString& pName, const std::vector<std::pair<QString, QString>>& pRights) {
  // Each class ID gets the mask of one parsed text, so a misspelled action in a text throws
  // KvError from whichever test builds the group.
  auto group = std::make_shared<CUserGroup>();
  group->SetName(pName);
  for (const auto& [classID, text] : pRights) group->Rights()->SetRights(classID, CAppServices::ParseRights(text));
  return group;
}

std::shared_ptr<CUserGroup> Administrator() {
  // Grants all four record actions on both classes and execution of all three programs. The cases
  // below also expect it to be granted CInstInfo, CConfig and CDataValid, though it names none of
  // them.
  return MakeGroup("Administrator", {{"CProcess", "Load;Create;Modify;Delete"},
                                     {"CResults", "Load;Create;Modify;Delete"},
                                     {"Admin.exe", "Execute"},
                                     {"Acquis.exe", "Execute"},
                                     {"Valid.exe", "Execute"}});
}
// Like the administrator but without Modify and Delete, and with Admin.exe given "-", which parses
// to an empty mask and so refuses it.
std::shared_ptr<CUserGroup> Analyst() {
  return MakeGroup("Analyst", {{"CProcess", "Load;Create"},
                               {"CResults", "Load;Create"},
                               {"Admin.exe", "-"},
                               {"Acquis.exe", "Execute"},
                               {"Valid.exe", "Execute"}});
}
// Differs from the analyst only in loading but not creating CProcess records; the one-group cases
// use it.
std::shared_ptr<CUserGroup> RoutineUser() {
  return MakeGroup("Routine User", {{"CProcess", "Load"},
                                    {"CResults", "Load;Create"},
                                    {"Admin.exe", "-"},
                                    {"Acquis.exe", "Execute"},
                                    {"Valid.exe", "Execute"}});
}
// Names only CProcess Delete, so pairing it with RoutineUser shows whether grants from two groups
// are united.
std::shared_ptr<CUserGroup> Archivist() { return MakeGroup("Archivist", {{"CProcess", "Delete"}}); }

}  // namespace

// Each text maps to the OR of its action bits, so " load ; CREATE;" parses like "Load;Create". An
// empty text and "-" both give 0. One unknown word fails the whole text with InvalidCall instead
// of being skipped.
TEST(Rights, ParseRightsTexts) {
  struct Case {
    const char* Text;
    int32_t Mask;
  } cases[] = {
      {"Load;Create;Modify;Delete", CRights::kLoad | CRights::kCreate | CRights::kModify | CRights::kDelete},
      {"-", 0},
      {"", 0},
      {"Execute", CRights::kExecute},
      {" load ; CREATE;", CRights::kLoad | CRights::kCreate},  // blanks, case, trailing separator
  };
  for (const Case& c : cases) EXPECT_EQ(CAppServices::ParseRights(c.Text), c.Mask) << c.Text;
  try {
    CAppServices::ParseRights("Load;Fly");
    FAIL() << "an unknown action was accepted";
  } catch (const KvError& e) {
    EXPECT_EQ(e.Number(), PlatformError::InvalidCall);
  }
}

// With no group attached every question is granted, even for an unknown class. With any group, a
// class none of them names is refused, as with Analyst and CDataValid Load. Class and action names
// compare without case, and an unknown action is refused even for the administrator. The
// CExperiment cases expect the answers RoutineUser gives for CResults.
TEST(Rights, AnswersByGroups) {
  using Groups = std::vector<std::shared_ptr<CUserGroup>>;
  struct Case {
    const char* Meaning;
    Groups Attached;
    const char* ClassID;
    const char* Action;
    bool Expected;
  } cases[] = {
      {"no group: everything", {}, "CProcess", "Delete", true},
      {"no group: even an unknown class", {}, "CWhatever", "Execute", true},
      {"one group grants", {RoutineUser()}, "CResults", "Create", true},
      {"one group refuses", {RoutineUser()}, "CProcess", "Create", false},
      {"refused program", {RoutineUser()}, "Admin.exe", "Execute", false},
      {"class compared without case", {Analyst()}, "cprocess", "create", true},
      {"unknown action", {Administrator()}, "CProcess", "Fly", false},
      {"union: from the first group", {RoutineUser(), Archivist()}, "CProcess", "Load", true},
      {"union: from the second group", {RoutineUser(), Archivist()}, "CProcess", "Delete", true},
      {"union: from neither", {RoutineUser(), Archivist()}, "CProcess", "Modify", false},
      {"class no group names", {Analyst()}, "CDataValid", "Load", false},
      {"administrator saves the instrument", {Administrator()}, "CInstInfo", "Modify", true},
      {"administrator saves the system configuration", {Administrator()}, "CConfig", "Create", true},
      {"administrator stores a validation record", {Administrator()}, "CDataValid", "Create", true},
      {"analyst may not change the instrument", {Analyst()}, "CInstInfo", "Modify", false},
      {"routine user may not change the configuration", {RoutineUser()}, "CConfig", "Modify", false},
      {"experiment follows results: granted", {RoutineUser()}, "CExperiment", "Create", true},
      {"experiment follows results: refused", {RoutineUser()}, "CExperiment", "Delete", false},
  };
  for (const Case& c : cases) {
    CUser user;
    // Clearing the own entries first leaves the attached groups alone to decide each case.
    user.Rights()->Reset();
    for (const auto& g : c.Attached) user.AddRightGroup(g);
    EXPECT_EQ(user.HasRight(c.ClassID, c.Action), c.Expected) << c.Meaning;
  }
}

// Own entries add to the groups' grants: kAll on CProcess grants Delete, which RoutineUser lacks.
// Reset removes only the own entries, so Delete is refused again while the group's Load stays.
TEST(Rights, ResetKeepsTheGroupsAndDropsOwnEntries) {
  CUser user;
  user.AddRightGroup(RoutineUser());
  user.Rights()->SetRights("CProcess", CRights::kAll);
  EXPECT_TRUE(user.HasRight("CProcess", "Delete"));
  user.Rights()->Reset();
  EXPECT_FALSE(user.HasRight("CProcess", "Delete"));
  EXPECT_TRUE(user.HasRight("CProcess", "Load"));

  // Own entries alone restrict too: what they do not name is refused.
  CRights own;
  own.SetRights("CProcess", CRights::kLoad);
  EXPECT_TRUE(own.HasRight("CProcess", "Load"));
  EXPECT_FALSE(own.HasRight("CResults", "Load"));
}

// A freshly reset user grants everything. After CopyFrom a stored user that has no groups, even
// Acquis.exe Execute is refused, and attaching Analyst brings it back.
TEST(Rights, StoredUserWithoutGroupsHasNoRights) {
  CUser stored;
  stored.SetLoginName("anna");
  stored.SetActive(true);
  CUser current;
  current.Rights()->Reset();
  EXPECT_TRUE(current.HasRight("Acquis.exe", "Execute"));
  current.CopyFrom(stored);
  EXPECT_FALSE(current.HasRight("Acquis.exe", "Execute"));
  current.AddRightGroup(Analyst());
  EXPECT_TRUE(current.HasRight("Acquis.exe", "Execute"));
}

// HasRight and SetRights are reachable by name through Call. A change made through the object
// returned by Get("Rights") must show in the user's own answer, so that object is expected to be
// the user's rights and not a copy.
TEST(Rights, AnswersByName) {
  CUser user;
  user.AddRightGroup(Analyst());
  Variant rights = user.Get("Rights");
  EXPECT_TRUE(rights.ToObject()->Call("HasRight", {"CProcess", "Create"}).ToBool());
  EXPECT_FALSE(user.Call("HasRight", {"CProcess", "Modify"}).ToBool());
  rights.ToObject()->Call("SetRights", {"CProcess", CRights::kModify});
  EXPECT_TRUE(user.Call("HasRight", {"CProcess", "Modify"}).ToBool());
}

// Items are numbered 1 to Count, and IndexOf compares names without case, answering -1 when none
// matches. Of three items, Item(-1), Item(0) and Item(4) each throw SubscriptOutOfRange, and
// Call("Item") raises KvError as well. After SetCount(1) only the first group remains, so Analyst,
// which was item 2, is no longer found.
TEST(UserGroups, LookupAndOutOfRangeItems) {
  CUserGroups groups;
  groups.SetCount(3);
  EXPECT_EQ(groups.Count(), 3);
  groups.Item(1)->SetName("Administrator");
  groups.Item(2)->SetName("Analyst");
  groups.Item(3)->SetName("Routine User");
  EXPECT_EQ(groups.IndexOf("routine user"), 3);
  EXPECT_EQ(groups.IndexOf("Guest"), -1);
  // A name not found must never stand for another group.
  for (int32_t bad : {-1, 0, 4}) {
    try {
      groups.Item(bad);
      FAIL() << "Item(" << bad << ") answered";
    } catch (const KvError& e) {
      EXPECT_EQ(e.Number(), PlatformError::SubscriptOutOfRange);
    }
  }
  Args args{-1};
  EXPECT_THROW(groups.Call("Item", args), KvError);
  groups.SetCount(1);
  EXPECT_EQ(groups.IndexOf("Analyst"), -1);
}

// Two groups are saved, loaded into an empty collection, and the second group's name and CResults
// mask are checked. ExpectDamageFailsCleanly then cuts and overwrites the same bytes, using a
// fresh empty collection for each probe.
TEST(UserGroups, RoundTripKeepsNamesAndRights) {
  CUserGroups groups;
  groups.Add(Administrator());
  groups.Add(RoutineUser());
  CUserGroups copy;
  ASSERT_EQ(RecordTest::LoadBytes(copy, RecordTest::Bytes(groups)), 0);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Item(2)->Name(), "Routine User");
  EXPECT_EQ(copy.Item(2)->Rights()->GetRights("CResults"), CRights::kLoad | CRights::kCreate);
  EXPECT_FALSE(copy.Item(2)->Rights()->HasRight("CProcess", "Create"));
  RecordTest::ExpectDamageFailsCleanly(groups, [] { return std::make_shared<CUserGroups>(); });
}
