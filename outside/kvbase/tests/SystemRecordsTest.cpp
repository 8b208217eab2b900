/*
 * Round-trips three system records — a user, a module table and a period's event log — through
 * RecordTest::Bytes and LoadBytes, then checks what survives. The samples are built by the helper
 * functions below, so every test starts from its own fresh copy. It also checks lookups by name,
 * index ranges that throw KvError, and how a user attaches its right and project groups. Damaged
 * or foreign input must fail with an error and leave the target as it was.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kvbase/CEventLog.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CProjectGroups.h"
#include "kvbase/CUser.h"
#include "RecordTestUtil.h"

namespace {

using RecordTest::Serial;

// The non-ASCII display name tests that text encoding survives the round trip. The user's own
// right (CResults Load) is kept apart from the rights the Analyst group grants.
std::shared_ptr<CUser> SampleUser() {
  auto user = std::make_shared<CUser>();
  user->SetLoginName("anna");
  user->SetDisplayName(QString::fromUtf8("Anna Lindqvist-Ørsted"));
  user->SetActive(true);
  auto analyst = std::make_shared<CUserGroup>();
  analyst->SetName("Analyst");
  analyst->Rights()->SetRights("CProcess", CRights::kLoad | CRights::kCreate);
  user->AddRightGroup(analyst);
  auto none = std::make_shared<CProjectGroup>();
  none->SetName("None");
  user->AddProjectGroup(none);
  user->Rights()->SetRights("CResults", CRights::kLoad);
  return user;
}

std::shared_ptr<CModuleInfo> SampleModules() {
  auto info = std::make_shared<CModuleInfo>();
  info->AddProduct("ZOLK Time Drive");
  info->AddProduct("ZOLK Manual");
  // The arguments give, in order, id, type, prog id, caption, selectable flag, resource and
  // product number; the product number indexes the product names added above from 1.
  info->AddModule("ZOLKTimeDrive", "ModAcq", "ZOLKTimeDrive.UCTimeDrive", "Time drive", true, "ZOLKTimeDrive", "1");
  info->AddModule("ZOLKManual", "Control", "ZOLKManual.UCManual", "Manual control", false, "", "2");
  info->AddModule("ZOLKCalc", "ModCalc", "KVCalc.UCDataCalc", "Calculation", true, "", "1");
  return info;
}

std::shared_ptr<CEventLog> SampleLog() {
  auto log = std::make_shared<CEventLog>();
  // Kind 0 names the record by month, here "Events_2026-12".
  log->SetPeriod(Serial(2026, 12, 14, 9, 30), 0);
  // The count comes first: entries exist only up to it.
  log->SetCount(2);
  auto first = log->Entry(1);
  first->SetNumber(41);
  first->SetText("Logged in");
  first->SetApplication("KVAcquisition");
  first->SetComputer("LAB-PC");
  // The quarter second is added as 0.25 / 86400 of a day, so a date that lost its fraction would
  // fail the comparison later.
  first->SetCreated(std::make_shared<CSignature>("anna", "Created", Serial(2026, 12, 14, 9, 30, 5) + 0.25 / 86400));
  auto second = log->Entry(2);
  second->SetNumber(42);
  second->SetText("Error starting application: Record does not exist");
  second->SetErrorFlag(true);
  second->SetDate(Serial(2026, 12, 14, 9, 31));
  second->AddAttachment("P#46", QByteArray("\x00\xff\x80 record", 10));
  // An empty attachment must come back as an empty one.
  second->AddAttachment("P#20", QByteArray());
  return log;
}

}  // namespace

TEST(User, RoundTripKeepsIdentityGroupNamesAndOwnRights) {
  auto user = SampleUser();
  CUser copy;
  // LoadBytes gives 0 on success.
  ASSERT_EQ(RecordTest::LoadBytes(copy, RecordTest::Bytes(*user)), 0);
  EXPECT_EQ(copy.LoginName(), "anna");
  EXPECT_EQ(copy.DisplayName(), user->DisplayName());
  EXPECT_TRUE(copy.Active());
  ASSERT_EQ(copy.RightGroupCount(), 1);
  EXPECT_EQ(copy.RightGroupName(1), "Analyst");
  ASSERT_EQ(copy.ProjectGroupCount(), 1);
  EXPECT_EQ(copy.ProjectGroupName(1), "None");
  // A user's record id is its login name.
  EXPECT_EQ(copy.RecordID()->IDText(), "anna");
  // Own entries are stored; what the group granted comes with the next login.
  EXPECT_TRUE(copy.HasRight("CResults", "Load"));
  EXPECT_FALSE(copy.HasRight("CProcess", "Create"));
  // The original still holds the group it was given, so it keeps the group's right.
  EXPECT_TRUE(user->HasRight("CProcess", "Create"));
}

TEST(User, AttachingAKnownGroupAddsNoSecondName) {
  CUser user;
  user.CopyFrom(*SampleUser());
  auto analyst = std::make_shared<CUserGroup>();
  analyst->SetName("ANALYST");
  analyst->Rights()->SetRights("Acquis.exe", CRights::kExecute);
  // The login loop runs over the names while it attaches: the count stays.
  for (int32_t i = 1; i <= user.RightGroupCount(); ++i) user.AddRightGroup(analyst);
  EXPECT_EQ(user.RightGroupCount(), 1);
  EXPECT_TRUE(user.HasRight("Acquis.exe", "Execute"));
}

TEST(User, ProjectFoldersComeFromTheAttachedGroup) {
  CUser user;
  user.CopyFrom(*SampleUser());
  // Named but not attached: no folder, no result folder.
  EXPECT_EQ(user.ProjectFolders(1)->Count(), 0);
  EXPECT_EQ(user.ProjectResultFolder(1), "");

  CProjectGroups groups;
  groups.SetCount(1);
  groups.Item(1)->SetName("None");
  groups.Item(1)->SetDefaults();
  // IndexOf finds "None" from "none" regardless of case, and the group's name is already known, so
  // the count stays at 1.
  user.AddProjectGroup(groups.Item(groups.IndexOf("none")));
  EXPECT_EQ(user.ProjectGroupCount(), 1);
  ASSERT_EQ(user.ProjectFolders(1)->Count(), 1);
  EXPECT_EQ(user.ProjectFolders(1)->Item(1), "Default");
  EXPECT_EQ(user.ProjectResultFolder(1), "Default");
  // Only one project group exists, so index 2 throws.
  EXPECT_THROW(user.ProjectFolders(2), KvError);

  groups.Item(1)->Folders()->SetItem(1, "/srv/methods/team");
  // A change made through groups after attaching is visible through the user, so both refer to the
  // same group.
  EXPECT_EQ(user.ProjectFolders(1)->Item(1), "/srv/methods/team");
  CProjectGroups copy;
  ASSERT_EQ(RecordTest::LoadBytes(copy, RecordTest::Bytes(groups)), 0);
  EXPECT_EQ(copy.Item(1)->Folders()->Item(1), "/srv/methods/team");
  // SetDefaults filled both the folder and the result folder; only the folder was changed.
  EXPECT_EQ(copy.Item(1)->ResultFolder(), "Default");
}

TEST(ModuleInfo, RowsLookupAndRoundTrip) {
  auto info = SampleModules();
  CModuleInfo copy;
  ASSERT_EQ(RecordTest::LoadBytes(copy, RecordTest::Bytes(*info)), 0);
  ASSERT_EQ(copy.ModuleCount(), 3);
  EXPECT_EQ(copy.ModuleProgID(1), "ZOLKTimeDrive.UCTimeDrive");
  EXPECT_EQ(copy.ModuleCaption(2), "Manual control");
  EXPECT_FALSE(copy.ModuleSelectable(2));
  EXPECT_EQ(copy.ModuleResource(2), "");
  // Module 1 has product "1", and product 1 is "ZOLK Time Drive".
  EXPECT_EQ(copy.ProductName(copy.ModuleProduct(1).toInt()), "ZOLK Time Drive");
  EXPECT_EQ(copy.RecordID()->IDText(), "ModuleInfo");

  struct Case {
    const char* ID;
    const char* Type;
    int32_t Row;
  } cases[] = {
      {"ZOLKTimeDrive", "ModAcq", 1},
      {"zolktimedrive", "MODACQ", 1},  // ids and types without regard to case
      {"ZOLKManual", "Control", 2},
      {"ZOLKTimeDrive", "ModCalc", -1},  // right id, wrong type
      {"ZOLKWLScan", "ModAcq", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(copy.ModuleIndex(c.ID, c.Type), c.Row) << c.ID << " " << c.Type;
  // Call reaches the same lookup by its name with arguments as variants: ZOLKCalc/ModCalc is row
  // 3.
  EXPECT_EQ(copy.Call("ModuleIndex", {"ZOLKCalc", "ModCalc"}).ToLong(), 3);
  EXPECT_TRUE(copy.Call("ModuleSelectable", {3}).ToBool());
  // Rows and products count from 1: there is no row 4 of three, and no product 0.
  EXPECT_THROW(copy.ModuleID(4), KvError);
  EXPECT_THROW(copy.ProductName(0), KvError);
}

// Kind 0 names the log by month, 1 by day and 2 by year, so any moment inside a period gives the
// same name. The last second of December stays in December.
TEST(EventLog, PeriodNamesAreStablePerPeriod) {
  struct Case {
    double Date;
    int32_t Kind;
    const char* Name;
  } cases[] = {
      {Serial(2026, 12, 1), 0, "Events_2026-12"},
      {Serial(2026, 12, 31, 23, 59, 59), 0, "Events_2026-12"},
      {Serial(2027, 1, 1), 0, "Events_2027-01"},
      {Serial(2026, 12, 14, 23, 59, 59), 1, "Events_2026-12-14"},
      {Serial(2026, 2, 3, 8), 2, "Events_2026"},
  };
  for (const Case& c : cases) {
    CEventLog log;
    log.SetPeriod(c.Date, c.Kind);
    EXPECT_EQ(log.RecordID()->IDText(), c.Name);
  }
  CEventLog log;
  // 7 is none of the kinds above.
  EXPECT_THROW(log.SetPeriod(Serial(2026, 12, 1), 7), KvError);
}

TEST(EventLog, AppendByNameAndRoundTrip) {
  auto log = SampleLog();
  // What the record store does: one more place, the entry into the last one.
  auto entry = std::make_shared<CEventEntry>();
  entry->SetText("Logged out");
  // Raising Count through the named property first makes slot 3 exist for the entry to be placed
  // into.
  log->Let("Count", log->Get("Count").ToLong() + 1);
  log->Let("Entry", Variant(Variant::ObjectRef(entry)), {3});
  EXPECT_EQ(log->Entry(3), entry);

  CEventLog copy;
  ASSERT_EQ(RecordTest::LoadBytes(copy, RecordTest::Bytes(*log)), 0);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.RecordID()->IDText(), "Events_2026-12");
  auto first = copy.Entry(1);
  EXPECT_EQ(first->Number(), 41);
  EXPECT_EQ(first->Application(), "KVAcquisition");
  EXPECT_EQ(first->Computer(), "LAB-PC");
  EXPECT_FALSE(first->ErrorFlag());
  EXPECT_EQ(first->Created()->UserName(), "anna");
  EXPECT_EQ(first->Date(), log->Entry(1)->Date());  // to the last bit, a quarter second included
  auto second = copy.Entry(2);
  EXPECT_TRUE(second->ErrorFlag());
  ASSERT_EQ(second->AttachmentCount(), 2);
  EXPECT_EQ(second->AttachmentName(1), "P#46");
  EXPECT_EQ(second->Attachment(1), QByteArray("\x00\xff\x80 record", 10));
  EXPECT_TRUE(second->Attachment(2).isEmpty());
  EXPECT_EQ(copy.Entry(3)->Text(), "Logged out");
  // Three entries were loaded, so a fourth does not exist.
  EXPECT_THROW(copy.Entry(4), KvError);
}

TEST(SystemRecords, DamagedInputFailsAndLeavesTheTargetUsable) {
  // Each call gets a factory so that it can make fresh targets to load damaged bytes into.
  RecordTest::ExpectDamageFailsCleanly(*SampleUser(), [] { return std::make_shared<CUser>(); });
  RecordTest::ExpectDamageFailsCleanly(*SampleModules(), [] { return std::make_shared<CModuleInfo>(); });
  RecordTest::ExpectDamageFailsCleanly(*SampleLog(), [] { return std::make_shared<CEventLog>(); });
}

TEST(SystemRecords, ForeignRecordIsRefusedWithTheRecordTypeError) {
  CModuleInfo target;
  target.AddProduct("kept");
  const QByteArray before = RecordTest::Bytes(target);
  // A user's bytes are refused by a module table with InvRecType, and its product stays as it was.
  EXPECT_EQ(RecordTest::LoadBytes(target, RecordTest::Bytes(*SampleUser())), RecordError::InvRecType());
  EXPECT_EQ(RecordTest::Bytes(target), before);
  CUser user;
  EXPECT_EQ(RecordTest::LoadBytes(user, RecordTest::Bytes(*SampleLog())), RecordError::InvRecType());
}
