#include <QFile>
#include <QFileInfo>

#include "kvbase/CConfig.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CGuiResource.h"
#include "kvbase/CStringList.h"
#include "kvbase/CUser.h"
#include "kvbase/CUserGroups.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "services/LangResource.h"
#include "services/testsupport/StoreTestSupport.h"

namespace {

enum class Op { Load, Create, Modify, Delete };

std::shared_ptr<CUser> MemberOf(CUserGroups& pGroups, const QString& pGroup) {
  auto user = std::make_shared<CUser>();
  user->SetLoginName(QStringLiteral("member"));
  const int32_t index = pGroups.IndexOf(pGroup);
  if (index > 0) user->AddRightGroup(pGroups.Item(index));
  return user;
}

}  // namespace

TEST_F(StoreTest, BuiltInGroupsGrantWhatTheirTableSays) {
  CUserGroups groups;
  ASSERT_EQ(mProxy->LoadRightGroups(groups), 0);
  ASSERT_EQ(groups.Count(), 3);
  EXPECT_EQ(groups.Item(1)->Name(), "Administrator");
  EXPECT_EQ(groups.Item(2)->Name(), "Analyst");
  EXPECT_EQ(groups.Item(3)->Name(), "Routine User");
  EXPECT_EQ(mProxy->SaveRightGroups(groups), 0);

  struct Case {
    const char* Group;
    const char* ClassID;
    Op Operation;
    int Refusal;  // a CDBProxy::Message, or kAllowed
  };
  constexpr int kAllowed = -1;
  constexpr int kLoad = CDBProxy::InvRightLoad, kCreate = CDBProxy::InvRightCreate,
                kModify = CDBProxy::InvRightModify, kDelete = CDBProxy::InvRightDelete;
  // "CConfig" stands for the classes no group names: only whoever may run
  // the administration program may store them.
  const Case cases[] = {
      {"Administrator", "CProcess", Op::Load, kAllowed},     {"Administrator", "CProcess", Op::Create, kAllowed},
      {"Administrator", "CProcess", Op::Modify, kAllowed},   {"Administrator", "CProcess", Op::Delete, kAllowed},
      {"Administrator", "CResults", Op::Modify, kAllowed},   {"Administrator", "CResults", Op::Delete, kAllowed},
      {"Administrator", "CConfig", Op::Create, kAllowed},    {"Administrator", "CConfig", Op::Modify, kAllowed},
      {"Analyst", "CProcess", Op::Load, kAllowed},           {"Analyst", "CProcess", Op::Create, kAllowed},
      {"Analyst", "CProcess", Op::Modify, kModify},          {"Analyst", "CProcess", Op::Delete, kDelete},
      {"Analyst", "CResults", Op::Create, kAllowed},         {"Analyst", "CResults", Op::Modify, kModify},
      {"Analyst", "CConfig", Op::Create, kCreate},           {"Routine User", "CProcess", Op::Load, kAllowed},
      {"Routine User", "CProcess", Op::Create, kCreate},     {"Routine User", "CProcess", Op::Modify, kCreate},
      {"Routine User", "CProcess", Op::Delete, kDelete},     {"Routine User", "CResults", Op::Load, kAllowed},
      {"Routine User", "CResults", Op::Create, kAllowed},    {"Routine User", "CResults", Op::Modify, kModify},
      {"Routine User", "CResults", Op::Delete, kDelete},     {"Routine User", "CConfig", Op::Load, kLoad},
      {"", "CProcess", Op::Modify, kAllowed},                {"", "CResults", Op::Delete, kAllowed},
      {"", "CConfig", Op::Create, kAllowed},  // no user attached: nothing is tested
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Group) + " " + c.ClassID + " " + std::to_string(static_cast<int>(c.Operation)));
    const bool allowed = c.Refusal == kAllowed;
    mProxy->Logout();
    auto record = std::make_shared<CTestRecord>(QString::fromLatin1(c.ClassID), QStringLiteral("stored"));
    const QString name = QStringLiteral("Rec");
    // Every case but Create starts from a stored record.
    if (c.Operation != Op::Create) {
      ASSERT_EQ(mProxy->ForceSaveRecord(name, record), 0);
    }
    const CDBProxy::RecordTable& table = mProxy->Table(mProxy->TableOfClass(c.ClassID));
    const QString path = mProxy->Directory(table.TableID) + "/Rec" + table.Extension;
    const QByteArray before = ReadAll(path);
    if (*c.Group) mProxy->Login(MemberOf(groups, QString::fromLatin1(c.Group)));

    auto changed = std::make_shared<CTestRecord>(QString::fromLatin1(c.ClassID), QStringLiteral("changed"));
    int32_t result = 0;
    switch (c.Operation) {
      case Op::Load:
        result = mProxy->LoadRecord(name, changed);
        EXPECT_EQ(changed->Text(), "changed");
        break;
      case Op::Create:
        result = mProxy->SaveRecord(name, changed);
        EXPECT_EQ(QFileInfo::exists(path), allowed);
        break;
      case Op::Modify:
        result = mProxy->SaveRecord(name, changed);
        EXPECT_EQ(ReadAll(path) == before, !allowed);
        break;
      case Op::Delete:
        result = mProxy->DeleteRecord(name, changed);
        EXPECT_EQ(QFileInfo::exists(path), !allowed);
        break;
    }
    if (!allowed)
      EXPECT_EQ(result, Err(static_cast<CDBProxy::Message>(c.Refusal))) << qPrintable(CErrorService::ErrorText(result));
    else if (c.Operation == Op::Load)  // the record class cannot be read back here; the right let it try
      EXPECT_NE(result, Err(CDBProxy::InvRightLoad));
    else
      EXPECT_EQ(result, 0);
    QFile::remove(path);
  }

  // The program keys: every group may run the two programs, only the
  // administrators the administration program.
  for (const char* group : {"Administrator", "Analyst", "Routine User"}) {
    auto user = MemberOf(groups, group);
    EXPECT_TRUE(user->HasRight("Acquis.exe", "Execute")) << group;
    EXPECT_TRUE(user->HasRight("Valid.exe", "Execute")) << group;
    EXPECT_EQ(user->HasRight("Admin.exe", "Execute"), QString(group) == "Administrator") << group;
  }
}

TEST_F(StoreTest, RefusedRightsCarryTheirTextsAndTheRecordName) {
  CUserGroups groups;
  ASSERT_EQ(mProxy->LoadRightGroups(groups), 0);
  mProxy->Login(MemberOf(groups, "Routine User"));
  const int32_t result = mProxy->SaveRecord("Method1", std::make_shared<CTestRecord>("CProcess"));
  EXPECT_EQ(MessageText(result), "User has no permission to write record");
  EXPECT_EQ(CErrorService::Context(), "Method1");
  EXPECT_EQ(mProxy->LoggedInUser()->LoginName(), "member");
  mProxy->Logout();
  EXPECT_EQ(mProxy->SaveRecord("Method1", std::make_shared<CTestRecord>("CProcess")), 0);
}

class ResourceTest : public StoreTest {
 protected:
  QString ResPath() const { return Path("System/Resource/KVAcquisition.res"); }
  QByteArray GoodBytes() const {
    CStringList msg(QStringList{"MsgEscape\tMessung abbrechen?"});
    CStringList err(QStringList{"System\tDBNoRecord\tDatensatz fehlt"});
    CGuiResource gui;
    gui.AddSection("frmMain").AddEntry("mnuFile").SetPropertyText("Caption", "&Datei");
    return CLangResource::FileBytes(msg, err, gui);
  }
  // Loads into targets that hold a marker, so a load that should change
  // nothing can be seen to have changed nothing.
  int32_t Load() {
    mMsg = CStringList(QStringList{"marker"});
    mErr = CStringList(QStringList{"marker"});
    mGui.Clear();
    mGui.AddSection("Marker");
    return mProxy->LoadResource("KVAcquisition", mGui, mErr, mMsg);
  }
  CStringList mMsg;
  CStringList mErr;
  CGuiResource mGui;
};

TEST_F(ResourceTest, ResourceFileFillsTheThreeLists) {
  EXPECT_EQ(Load(), 0);  // no file: nothing loaded
  EXPECT_EQ(mMsg.ToStringList(), QStringList{"marker"});
  EXPECT_EQ(mGui.Count(), 1);

  WriteAll(ResPath(), GoodBytes());
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(mMsg.ToStringList(), QStringList{"MsgEscape\tMessung abbrechen?"});
  EXPECT_EQ(mErr.ToStringList(), QStringList{"System\tDBNoRecord\tDatensatz fehlt"});
  ASSERT_GT(mGui.IndexOf("frmMain"), 0);
  EXPECT_EQ(mGui.Item(mGui.IndexOf("frmMain")).Entry("mnuFile", "")->PropertyText(1), "&Datei");
  EXPECT_EQ(mGui.IndexOf("Marker"), -1);  // the resource's table replaces what it held

  // The block is exactly n + 1 bytes: bytes after the trailer are not read.
  WriteAll(ResPath(), GoodBytes() + QByteArray(16, '\x7F'));
  EXPECT_EQ(Load(), 0);
}

// A resource file is written whole in the store, never through a link in
// its place: the link stays, and the file it leads to is not written.
TEST_F(ResourceTest, AResourceFileIsNeverWrittenThroughALinkInItsPlace) {
  const CStringList msg(QStringList{"MsgEscape\tMessung abbrechen?"});
  const QString elsewhere = Path("elsewhere.res");
  WriteAll(elsewhere, "not a resource");
  ASSERT_TRUE(QFile::link(elsewhere, ResPath()));
  EXPECT_EQ(ErrorOf([&] { CLangResource::WriteFile(ResPath(), msg, CStringList(), CGuiResource()); }),
            PlatformError::PathFileAccess);
  EXPECT_TRUE(QFileInfo(ResPath()).isSymLink());
  EXPECT_EQ(ReadAll(elsewhere), "not a resource");
  ASSERT_TRUE(QFile::remove(ResPath()));
  CLangResource::WriteFile(ResPath(), msg, CStringList(), CGuiResource());
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(mMsg.ToStringList(), msg.ToStringList());
}

TEST_F(ResourceTest, DamagedResourceFilesGiveErrorsAndLoadNothing) {
  const QByteArray good = GoodBytes();
  auto withCount = [&](int32_t pUpper) -> QByteArray {
    CDataBuffer header;
    header.WriteLong(0);
    header.WriteLong(pUpper);
    return header.GetBytes() + good.mid(8);
  };
  const int32_t upper = good.size() - 13;  // the true count
  const QByteArray cases[] = {
      QByteArray(),                       // empty
      good.left(6),                       // the count cut
      good.left(good.size() - 1),         // the trailer cut
      good.left(20),                      // the block cut
      withCount(-5),                      // negative
      withCount(0x7FFFFFFF),              // more than any file
      withCount(upper + 1),               // one byte more than the file holds
  };
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    WriteAll(ResPath(), bytes);
    EXPECT_NE(Load(), 0);
    EXPECT_EQ(mMsg.ToStringList(), QStringList{"marker"});
    EXPECT_EQ(mErr.ToStringList(), QStringList{"marker"});
    EXPECT_EQ(mGui.Count(), 1);
  }
  // A block whose window-text part is foreign: an error, and the lists
  // read before it are not taken either.
  CStringList msg(QStringList{"a\tb"});
  CStringList err;
  auto block = std::make_shared<CDataBuffer>();
  msg.SaveToBuffer(block, true);
  err.SaveToBuffer(block, true);
  block->WriteTag("NotAResource#1");
  CDataBuffer file;
  file.WriteLong(0);
  file.WriteLong(block->Size() - 1);
  QByteArray bytes = file.GetBytes();
  bytes.append(block->GetBytes());
  bytes.append(QByteArray(4, '\0'));
  WriteAll(ResPath(), bytes);
  EXPECT_NE(Load(), 0);
  EXPECT_EQ(mMsg.ToStringList(), QStringList{"marker"});
  EXPECT_EQ(mGui.Count(), 1);
}
