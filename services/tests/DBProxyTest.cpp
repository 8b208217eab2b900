/*
 * Tests CDBProxy on the store that the StoreTest fixture sets up below a temporary folder; Path()
 * names a file below the store's base folder. They cover how classes map to table folders, how the
 * base folder is read from the ini file, and what set-up writes. They also cover how loads, saves,
 * deletes, exports and imports handle missing, damaged, oversize or path-like record names,
 * planted links and file modes. A failure is checked by its error number and by
 * CErrorService::Context(), which names the file or record name that failed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "kvbase/CConfig.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CGuiResource.h"
#include "kvbase/CProjectGroups.h"
#include "kvbase/CStringList.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CUser.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "platform/FileErrors.h"
#include "platform/ScriptedUserPrompt.h"
#include "services/StoreConfig.h"
#include "services/testsupport/StoreTestSupport.h"

namespace {

// A configuration holding one text key, the record most tests save and load.
std::shared_ptr<CConfig> ConfigWith(const QString& pKey, const QString& pValue) {
  auto config = std::make_shared<CConfig>();
  config->SetText(pKey, pValue);
  return config;
}

}  // namespace

// Classes are found without regard to case ("cuserinfo", "CPROCESS"). Table indexes start above
// zero, and each case checks the table's folder below the base and its file extension.
TEST_F(StoreTest, TablesAreFoundByIdAndByClassWithoutRegardToCase) {
  struct Case {
    const char* ClassID;
    const char* Folder;
    const char* Extension;
  };
  const Case cases[] = {
      {"CConfig", "System/Config", ".cfg"},     {"cuserinfo", "System/User", ".cfg"},
      {"CUser", "System/User", ".usr"},         {"CInstInfo", "System/Instruments", ".cfg"},
      {"CModuleInfo", "System/Setup", ".cfg"},  {"CResults", "Data/Results", ".res"},
      {"CPROCESS", "Data/Methods", ".mth"},     {"CEventLog", "Data/Protocol", ".evt"},
      {"CDataValid", "Data/Validation", ".vld"}, {"CResource", "System/Resource", ".rsc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ClassID);
    const int32_t index = mProxy->TableOfClass(QString::fromLatin1(c.ClassID));
    ASSERT_GT(index, 0);
    EXPECT_EQ(mProxy->Directory(mProxy->Table(index).TableID), Path(QString::fromLatin1(c.Folder)));
    EXPECT_EQ(mProxy->Table(index).Extension, QString::fromLatin1(c.Extension));
  }
  // There are 16 tables, more than the ten listed. Directory takes a table id in any case and
  // gives an empty string for an unknown one, while TableOfClass gives -1 for a class without a
  // table.
  EXPECT_EQ(mProxy->TableCount(), 16);
  EXPECT_EQ(mProxy->Directory("result"), mProxy->Directory("Result"));
  EXPECT_EQ(mProxy->Directory("Exchange"), Path("Data/Exchange"));
  EXPECT_EQ(mProxy->Table(mProxy->TableIndex("Docu")).Extension, ".");
  EXPECT_EQ(mProxy->Directory("NoSuchTable"), QString());
  EXPECT_EQ(mProxy->TableOfClass("CStringList"), -1);
  EXPECT_EQ(mProxy->TableOfClass(""), mProxy->TableIndex("Docu"));  // the folder-only rows have no class
}

// Only DataDir in a [FileServer] section, both matched without regard to case, names the base
// folder. With no file, or with the key in another section, the current folder is taken. The value
// is kept as written, commas included.
TEST_F(StoreTest, BaseFolderComesFromTheIniFileVerbatimOrIsTheCurrentFolder) {
  struct Case {
    QString Text;
    QString Expected;
  };
  // The longest value the programs take (a longer one ends their start).
  const QString longDir = QStringLiteral("/") + QString(253, QLatin1Char('d'));
  const Case cases[] = {
      {QString(), QDir::currentPath()},  // no file at all
      {QStringLiteral("[Other]\r\nDataDir=/x\r\n"), QDir::currentPath()},
      {QStringLiteral("[fileserver]\r\ndatadir=/srv/a,b\r\n"), QStringLiteral("/srv/a,b")},
      // Read verbatim; the folder separator of another system becomes "/".
      {QStringLiteral("[FileServer]\nDataDir=/srv/back\\slash\n"), QStringLiteral("/srv/back/slash")},
      {QStringLiteral("[FileServer]\r\nDataDir=") + longDir + QStringLiteral("\r\n"), longDir},
  };
  const QString cfg = mDir.path() + QStringLiteral("/Other.Cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.Text));
    // The file is removed each round, so the no-file case has none and no earlier case's text is
    // left behind.
    QFile::remove(cfg);
    if (!c.Text.isEmpty()) WriteAll(cfg, c.Text.toUtf8());
    CDBProxy proxy(cfg);
    proxy.Setup(QString());
    EXPECT_EQ(proxy.BaseDir(), c.Expected);
  }
}

// TAVRIX_CFG wins whenever it is set, even when its file is missing. Without it, the path below
// XDG_CONFIG_HOME is chosen. The environment is put back at the end for the tests that follow.
TEST(StoreConfigTest, IniFileIsLookedUpInTheDocumentedOrder) {
  QTemporaryDir dir;
  const QByteArray savedCfg = qgetenv("TAVRIX_CFG");
  const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
  qputenv("TAVRIX_CFG", "/nowhere/Tavrix.Cfg");
  EXPECT_EQ(CStoreConfig::CfgFilePath(), "/nowhere/Tavrix.Cfg");  // taken even when missing

  qunsetenv("TAVRIX_CFG");
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  const QString user = dir.path() + QStringLiteral("/tavrix/Tavrix.Cfg");
  // With no system-wide file in /etc/tavrix, the user's path is chosen even before that file
  // exists. On a machine that has the system file, the answer would depend on it, so this check is
  // skipped there.
  if (!QFileInfo::exists("/etc/tavrix/Tavrix.Cfg")) {
    EXPECT_EQ(CStoreConfig::CfgFilePath(), user);
  }
  QDir().mkpath(dir.path() + QStringLiteral("/tavrix"));
  QFile file(user);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(CStoreConfig::CfgFilePath(), user);

  qputenv("TAVRIX_CFG", savedCfg);
  if (savedXdg.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", savedXdg);
}

// Set-up leaves no error context and writes exactly the ini text CfgText gives for the base. It
// makes a folder for every table index from 1 to TableCount. It also writes the module list, one
// default instrument and a system configuration owned by "System" that names that instrument.
TEST_F(StoreTest, SetUpWritesTheSystemRecordsThePrograms) {
  EXPECT_EQ(CErrorService::Context(), QString());
  EXPECT_EQ(CStoreConfig::CfgText(mBase), ReadAll(mCfg));
  EXPECT_EQ(mProxy->BaseDir(), mBase);
  for (int32_t i = 1; i <= mProxy->TableCount(); ++i)
    EXPECT_TRUE(QFileInfo(mProxy->Directory(mProxy->Table(i).TableID)).isDir()) << i;

  auto modules = std::make_shared<CModuleInfo>();
  ASSERT_EQ(mProxy->LoadModuleInfo(modules), 0);
  const struct {
    const char* ID;
    const char* Type;
    const char* ProgID;
  } expected[] = {
      {"ZOLKTD", "ModAcq", "ZOLKTimeDrive.UCTimeDrive"},   {"ZOLKWLScan", "ModAcq", "ZOLKWLScan.UCWLScan"},
      {"ZOLKScan3D", "ModAcq", "ZOLKScan3D.UCScan3D"},     {"ZOLKRead", "ModAcq", "ZOLKRead.UCRead"},
      {"ZOLKSampler", "Control", "ZOLKSamplePrep.UCSamplePrep"}, {"ZOLKManual", "Control", "ZOLKManual.UCManual"},
      {"KVCalc", "ModCalc", "KVCalc.UCDataCalc"},          {"KVPresent", "ModPresent", "KVPresent.UCReport"},
  };
  for (const auto& row : expected) {
    // Each module is found by its id and type together (an index above zero) and carries its
    // ProgID.
    const int32_t index = modules->ModuleIndex(row.ID, row.Type);
    ASSERT_GT(index, 0) << row.ID;
    EXPECT_EQ(modules->ModuleProgID(index), row.ProgID);
  }

  auto instrument = std::make_shared<CInstInfo>();
  instrument->SetInstType("ZOLK");
  instrument->SetSerialNo("Default");
  // The default instrument loads by type and serial number and is the only one listed, under the
  // file name "Inst_<type>#<serial>.cfg".
  EXPECT_EQ(mProxy->LoadInstInfo(instrument), 0);
  auto instruments = mProxy->AvailInstruments();
  EXPECT_EQ(instruments->ToStringList(), QStringList{"Inst_ZOLK#Default.cfg"});

  auto system = std::make_shared<CConfig>();
  ASSERT_EQ(mProxy->LoadSystemConfig(system), 0);
  EXPECT_EQ(system->GetText("InstID"), "ZOLK#Default");
  EXPECT_EQ(system->OwnerID(), "System");

  CStringList contents;
  // An unknown table gives success with an empty list, not an error.
  EXPECT_EQ(mProxy->GetTableContents("NoSuchTable", contents), 0);
  EXPECT_EQ(contents.Count(), 0);
}

TEST_F(StoreTest, SetUpRefusesAFolderThatHoldsAStoreAndWritesNothing) {
  auto changed = ConfigWith("InstID", "ZOLK#4711");
  changed->SetOwnerID("System");
  ASSERT_EQ(mProxy->SaveSystemConfig(changed), 0);
  const QString otherCfg = mDir.filePath("Other.Cfg");
  // CreateStore on a folder that holds a store returns FileExists with the folder as context. It
  // writes no new ini file and keeps the system configuration changed just before.
  EXPECT_EQ(CStoreSetup::CreateStore(mBase, otherCfg), PlatformError::FileExists);
  EXPECT_EQ(CErrorService::Context(), mBase);
  EXPECT_FALSE(QFileInfo::exists(otherCfg));
  auto system = std::make_shared<CConfig>();
  ASSERT_EQ(mProxy->LoadSystemConfig(system), 0);
  EXPECT_EQ(system->GetText("InstID"), "ZOLK#4711");

  // A folder with other files only is still made a store.
  const QString other = mDir.filePath("other");
  ASSERT_TRUE(QDir().mkpath(other + "/notes"));
  // Unrelated files and subfolders do not stop the set-up, and they survive it.
  EXPECT_EQ(CStoreSetup::CreateStore(other), 0);
  EXPECT_TRUE(QFileInfo(other + "/notes").isDir());
}

// Help > Documentation opens the store's documentation folder: the set-up
// puts the programs' guide there as pages a browser shows, each link
// leading to another of them, and a later one replaces an older copy but
// leaves the lab's own files.
TEST_F(StoreTest, TheUsersGuideIsInTheFolderHelpOpens) {
  // The documentation folder holds exactly the guide's HTML files, each byte-for-byte equal to its
  // source. Every relative link leads to one of them, and a later install overwrites by name
  // without touching the lab's own files.
  const QString docu = mProxy->Directory("Docu");
  const QStringList guide = QDir(CStoreSetup::GuideFolder()).entryList({"*.html"}, QDir::Files);
  ASSERT_TRUE(guide.contains("README.html")) << qPrintable(CStoreSetup::GuideFolder());
  EXPECT_EQ(QDir(docu).entryList(QDir::Files), guide);
  // The capture stops at the first "#" or quote, so "store.html#users" is checked as "store.html"
  // and a bare "#top" gives an empty target, which is skipped as an in-page anchor.
  const QRegularExpression link(R"(href="([^"#]*)[^"]*")");
  for (const QString& name : guide) {
    const QByteArray page = ReadAll(docu + "/" + name);
    EXPECT_EQ(page, ReadAll(CStoreSetup::GuideFolder() + "/" + name)) << qPrintable(name);
    for (const QRegularExpressionMatch& match : link.globalMatch(QString::fromUtf8(page))) {
      const QString target = match.captured(1);
      if (target.isEmpty() || target.startsWith("https://")) continue;
      EXPECT_TRUE(QFileInfo(docu + "/" + target).isFile()) << qPrintable(name + " links to " + target);
    }
  }

  WriteAll(docu + "/README.html", "an older guide");
  WriteAll(docu + "/lab notes.txt", "ours");
  ASSERT_EQ(CStoreSetup::InstallGuide(docu), 0);
  EXPECT_EQ(ReadAll(docu + "/README.html"), ReadAll(CStoreSetup::GuideFolder() + "/README.html"));
  EXPECT_EQ(ReadAll(docu + "/lab notes.txt"), "ours");
  // A folder that is not there gets nothing, and says which file.
  EXPECT_NE(CStoreSetup::InstallGuide(mDir.filePath("gone")), 0);
  EXPECT_TRUE(CErrorService::Context().startsWith(mDir.filePath("gone/"))) << qPrintable(CErrorService::Context());
  EXPECT_FALSE(QFileInfo::exists(mDir.filePath("gone")));
}

TEST_F(StoreTest, LoadingAMissingRecordLeavesTheObjectAndNamesThePath) {
  auto config = ConfigWith("Kept", "yes");
  const QString path = Path("System/Config/Nobody.cfg");
  // Both load paths give DBNoRecord, wrapped by Err, set the context to the full path the record
  // would have, and leave the object's content as it was.
  for (auto load : {&CDBProxy::LoadRecord, &CDBProxy::ForceLoadRecord}) {
    CErrorService::SetContext(QString());
    EXPECT_EQ((mProxy.get()->*load)("Nobody", config), Err(CDBProxy::DBNoRecord));
    EXPECT_EQ(CErrorService::Context(), path);
    EXPECT_EQ(config->GetText("Kept"), "yes");
  }
  // An import of a missing file gives the same error with the given path as context.
  EXPECT_EQ(mProxy->ImportRecord(mDir.path() + "/none.cfg", config), Err(CDBProxy::DBNoRecord));
  EXPECT_EQ(CErrorService::Context(), mDir.path() + "/none.cfg");

  // A class without a table: subscript out of range, the name as context.
  auto list = std::make_shared<CStringList>();
  EXPECT_EQ(mProxy->LoadRecord("Lines", list), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(CErrorService::Context(), "Lines");
  EXPECT_EQ(mProxy->SaveRecord("Lines", list), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(mProxy->DeleteRecord("Lines", list), PlatformError::SubscriptOutOfRange);
  // With no object there is no class to look up, and the result is ObjectRequired.
  EXPECT_EQ(mProxy->LoadRecord("Lines", nullptr), PlatformError::ObjectRequired);
}

// A store the administrator moved to another disk, leaving a link of the
// administrator's account in a folder only that account writes, keeps every
// member's save: records, exports and the event log. So does a store whose
// base folder is named past a link and "..", which leads up from where the
// link leads, as every open takes it.
TEST_F(StoreTest, AStoreReachedThroughALinkKeepsEverySave) {
  // The store is moved to disk/store. srv/store becomes a link to it owned by another account,
  // inside srv, which belongs to that account with mode 0755. The second base folder,
  // other/moved/../store, reaches the same store, because moved leads to disk/sub and ".." then
  // leads up to disk.
  const QString disk = mDir.path() + "/disk";
  ASSERT_TRUE(QDir().mkpath(disk + "/sub"));
  ASSERT_TRUE(QDir().rename(mBase, disk + "/store"));
  // The folder that held the store: the administrator's, others only read.
  const QString srv = mDir.path() + "/srv";
  ASSERT_TRUE(QDir().mkdir(srv));
  // Creating a link owned by another account needs rights this account may not have; without them
  // the test is skipped.
  if (!CSharedFolder::PlantForeignLink(disk + "/store", srv + "/store"))
    GTEST_SKIP() << "this account cannot make a link another account owns";
  // The owner becomes the other account; -1 leaves the group unchanged.
  ASSERT_EQ(::chown(QFile::encodeName(srv).constData(), CSharedFolder::OtherAccount(), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(srv).constData(), 0755), 0);
  ASSERT_TRUE(QDir().mkdir(mDir.path() + "/other"));
  ASSERT_TRUE(QFile::link(disk + "/sub", mDir.path() + "/other/moved"));
  const struct {
    const char* Meaning;
    QString DataDir;
  } stores[] = {
      {"moved behind the administrator's link", srv + "/store"},
      {"named past a link and \"..\"", mDir.path() + "/other/moved/../store"},
  };
  const QString cfg = mDir.path() + "/Moved.Cfg";
  int saved = 0;
  for (const auto& store : stores) {
    SCOPED_TRACE(store.Meaning);
    WriteAll(cfg, "[FileServer]\nDataDir=" + QFile::encodeName(store.DataDir) + "\n");
    CDBProxy proxy(cfg);
    proxy.Setup(QString());
    // A new colour each round, so a load cannot pass by reading the first round's file.
    const QString colour = QString::number(++saved);
    EXPECT_EQ(proxy.SaveRecord("Mine", ConfigWith("Colour", colour)), 0) << qPrintable(CErrorService::Context());
    auto loaded = std::make_shared<CConfig>();
    EXPECT_EQ(proxy.LoadRecord("Mine", loaded), 0);
    EXPECT_EQ(loaded->GetText("Colour"), colour);
    // Every save must land below disk/store, whichever of the two names the ini file uses.
    EXPECT_TRUE(QFileInfo::exists(disk + "/store/System/Config/Mine.cfg"));
    EXPECT_EQ(proxy.ExportRecord(proxy.Directory("Result") + "/Export.cfg", loaded), 0)
        << qPrintable(CErrorService::Context());
    EXPECT_TRUE(QFileInfo::exists(disk + "/store/Data/Results/Export.cfg"));
    auto event = std::make_shared<CEventEntry>();
    event->SetText("Logged in");
    EXPECT_EQ(proxy.SaveEvent(event), 0) << qPrintable(CErrorService::Context());
    // The event log of a store is Data/Protocol/Event.cfg.
    EXPECT_TRUE(QFileInfo::exists(disk + "/store/Data/Protocol/Event.cfg"));
  }
}

TEST_F(StoreTest, RecordsRoundTripThroughTheTableFolderAndThroughFullPaths) {
  // A save writes to the table's folder with the table's extension, and a second save under the
  // same name replaces the first.
  ASSERT_EQ(mProxy->SaveRecord("Mine", ConfigWith("Colour", "blue")), 0);
  EXPECT_TRUE(QFileInfo::exists(Path("System/Config/Mine.cfg")));
  ASSERT_EQ(mProxy->SaveRecord("Mine", ConfigWith("Colour", "green")), 0);  // overwrites
  auto loaded = std::make_shared<CConfig>();
  ASSERT_EQ(mProxy->LoadRecord("Mine", loaded), 0);
  EXPECT_EQ(loaded->GetText("Colour"), "green");

  const QString outside = mDir.path() + QStringLiteral("/exported.cfg");
  // Export and import take full paths, here a file outside the store.
  ASSERT_EQ(mProxy->ExportRecord(outside, ConfigWith("Colour", "red")), 0);
  auto imported = std::make_shared<CConfig>();
  ASSERT_EQ(mProxy->ImportRecord(outside, imported), 0);
  EXPECT_EQ(imported->GetText("Colour"), "red");
  EXPECT_EQ(mProxy->ExportRecord(mDir.path() + "/no/such/folder/x.cfg", imported), PlatformError::PathNotFound);
  // The context lists the file, then the first folder on its path that is missing (mDir/no), then
  // the system's reason for ENOENT, joined by ": ".
  EXPECT_EQ(CErrorService::Context(),
            mDir.path() + "/no/such/folder/x.cfg: " + mDir.path() + "/no: " + PlatformError::SystemReason(ENOENT));

  // A class stored under a name with "#", the instrument records' way.
  ASSERT_EQ(mProxy->ForceSaveRecord("Inst_ZOLK#42", std::make_shared<CTestRecord>("CInstInfo")), 0);
  // The "#" is kept in the file name as it was given.
  EXPECT_TRUE(QFileInfo::exists(Path("System/Instruments/Inst_ZOLK#42.cfg")));
}

TEST_F(StoreTest, DeleteTakesOnlyTheRecordNameAndIgnoresAMissingRecord) {
  ASSERT_EQ(mProxy->SaveRecord("Run7", std::make_shared<CTestRecord>("CResults")), 0);
  const QString elsewhere = mDir.path() + QStringLiteral("/elsewhere/Run7.res");
  QDir().mkpath(mDir.path() + "/elsewhere");
  WriteAll(elsewhere, "keep");
  // Only the record name of the path is used: the store's Run7.res is deleted, and the file at the
  // given path elsewhere is kept.
  ASSERT_EQ(mProxy->DeleteRecord(elsewhere, std::make_shared<CTestRecord>("CResults")), 0);
  EXPECT_FALSE(QFileInfo::exists(Path("Data/Results/Run7.res")));
  EXPECT_TRUE(QFileInfo::exists(elsewhere));

  // Missing: nothing happens, and no Delete right is asked.
  ASSERT_EQ(mProxy->SaveRecord("Run8", std::make_shared<CTestRecord>("CResults")), 0);
  auto routine = std::make_shared<CUser>();
  mProxy->Login(routine);  // a user without any group may do nothing
  // The user has no rights at all, yet deleting the missing Run7 returns 0, because a missing
  // record ends the delete before the right is checked.
  EXPECT_EQ(mProxy->DeleteRecord("Run7", std::make_shared<CTestRecord>("CResults")), 0);

  // A record that cannot be looked up (its folder one the account may not
  // search) is no missing one: the delete fails with the file and why,
  // before the Delete right is asked, and the record stays.
  {
    // Mode 0600 leaves the folder readable but not searchable; without another account to look up
    // as, the rest of the test is skipped.
    const CReadOnlyFolder closed(Path("Data/Results"), 0600);
    if (!closed.Holds()) GTEST_SKIP() << "no other account to look up as";
    CErrorService::SetContext(QString());
    EXPECT_EQ(mProxy->DeleteRecord("Run8", std::make_shared<CTestRecord>("CResults")), PlatformError::PathFileAccess);
    // The context is the record's path followed by the system's reason.
    EXPECT_EQ(CErrorService::Context(), Path("Data/Results/Run8.res") + QStringLiteral(": Permission denied"));
  }
  EXPECT_TRUE(QFileInfo::exists(Path("Data/Results/Run8.res")));
}

TEST_F(StoreTest, UserConfigurationOfANewUserIsCreatedByTheFirstSave) {
  auto config = std::make_shared<CConfig>();
  // A missing user configuration gives DBNoRecord but sets the owner to the user. The first
  // SaveUserConfig therefore writes User_<owner>.cfg, and an application configuration is written
  // as App_<id>.cfg in the same way.
  EXPECT_EQ(mProxy->LoadUserConfig("anna", config), Err(CDBProxy::DBNoRecord));
  EXPECT_EQ(config->OwnerID(), "anna");
  config->SetText("KVAcquisition.WinPos", "1;2;3;4;0;");
  ASSERT_EQ(mProxy->SaveUserConfig(config), 0);
  EXPECT_TRUE(QFileInfo::exists(Path("System/Config/User_anna.cfg")));

  auto app = std::make_shared<CConfig>();
  EXPECT_EQ(mProxy->LoadAppConfig("KVAcquisition", app), Err(CDBProxy::DBNoRecord));
  ASSERT_EQ(mProxy->SaveAppConfig(app), 0);
  EXPECT_TRUE(QFileInfo::exists(Path("System/Config/App_KVAcquisition.cfg")));

  auto again = std::make_shared<CConfig>();
  ASSERT_EQ(mProxy->LoadUserConfig("anna", again), 0);
  EXPECT_EQ(again->GetText("KVAcquisition.WinPos"), "1;2;3;4;0;");

  CProjectGroups projects;
  // Without a project-group record, the load gives a single group, "None", which can be saved
  // back.
  EXPECT_EQ(mProxy->LoadProjectGroups(projects), 0);
  ASSERT_EQ(projects.Count(), 1);
  EXPECT_EQ(projects.Item(1)->Name(), "None");
  EXPECT_EQ(mProxy->SaveProjectGroups(projects), 0);
}

TEST_F(StoreTest, RecordNamesThatCouldLeaveTheTableFolderAreRefused) {
  // Refused: ".." alone or inside a name ("a..b"), either slash, absolute paths, NUL, tab, newline
  // and DEL. Every load and save path refuses them, including user and system configurations and
  // resources, and no file below mDir appears or changes.
  const QStringList badNames = {"../escaped", "..", "a/b", "/tmp/abs", "a\\b", "..\\x", "a..b",
                                QString("a") + QChar(0) + "b", "tab\there", "line\nbreak", QString(QChar(0x7F))};
  const QStringList before = FilesBelow(mDir.path());
  auto config = ConfigWith("K", "v");
  for (const QString& name : badNames) {
    SCOPED_TRACE(qPrintable(name.toUtf8().toPercentEncoding()));
    const int32_t invalid = Err(CDBProxy::DBInvRecID);
    EXPECT_EQ(mProxy->LoadRecord(name, config), invalid);
    EXPECT_EQ(mProxy->ForceLoadRecord(name, config), invalid);
    EXPECT_EQ(mProxy->SaveRecord(name, config), invalid);
    EXPECT_EQ(mProxy->ForceSaveRecord(name, config), invalid);
    EXPECT_EQ(mProxy->LoadUserConfig(name, config), invalid);
    // User and system configurations are saved under their owner id, so the owner is set to the
    // bad name.
    config->SetOwnerID(name);
    EXPECT_EQ(mProxy->SaveUserConfig(config), invalid);
    EXPECT_EQ(mProxy->SaveSystemConfig(config), invalid);
    CStringList msg, err;
    CGuiResource gui;
    EXPECT_EQ(mProxy->LoadResource(name, gui, err, msg), invalid);
  }
  EXPECT_EQ(FilesBelow(mDir.path()), before);
  // The invalid-record error has this fixed message text.
  EXPECT_EQ(MessageText(Err(CDBProxy::DBInvRecID)),
            "Record is invalid. Record cannot be saved");

  // Delete reduces a path to its record name first, so a path is fine, but
  // a name that is itself a way out is refused and nothing is deleted.
  WriteAll(mDir.path() + "/victim.cfg", "x");
  // ".." and a name with a control character are refused before any delete, so victim.cfg stays.
  EXPECT_EQ(mProxy->DeleteRecord("..", config), Err(CDBProxy::DBInvRecID));
  EXPECT_EQ(mProxy->DeleteRecord(QString("vic") + QChar(1) + "tim", config), Err(CDBProxy::DBInvRecID));
  EXPECT_TRUE(QFileInfo::exists(mDir.path() + "/victim.cfg"));
}

// A record's file name is its name and its table's extension, and a file
// system takes 255 bytes of it: a name of 251 bytes in UTF-8 is kept, one
// byte more is refused in every table before anything is written, rather
// than failing at the disk.
TEST_F(StoreTest, RecordNamesWhoseFileNameWouldNotFitAreRefused) {
  // Each class has a four-byte extension (".cfg", ".res", ".mth", ".vld", ".usr"), so 251 name
  // bytes + 4 = 255. A "ü" takes two bytes in UTF-8: 125 × 2 + 1 = 251 is kept, 126 × 2 = 252 is
  // refused, and likewise 252 × "c".
  const char* const classes[] = {"CConfig", "CResults", "CProcess", "CDataValid", "CUser", "CInstInfo"};
  const struct {
    const char* Meaning;
    QString Name;
    bool Kept;
  } cases[] = {
      {"longest", QString(251, 'a'), true},
      {"longest in umlauts", QString(125, QChar(0xfc)) + 'b', true},
      {"one byte more", QString(252, 'c'), false},
      {"umlauts, one byte more", QString(126, QChar(0xfc)), false},
  };
  const int32_t invalid = Err(CDBProxy::DBInvRecID);
  for (const char* classID : classes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(classID) + ": " + c.Meaning);
      // Taken for each case, so a kept record adds exactly one file and a refused one adds none.
      const QStringList before = FilesBelow(mDir.path());
      const auto record = std::make_shared<CTestRecord>(QLatin1String(classID), "kept");
      EXPECT_EQ(mProxy->ForceSaveRecord(c.Name, record), c.Kept ? 0 : invalid);
      if (c.Kept) {
        EXPECT_EQ(FilesBelow(mDir.path()).size(), before.size() + 1);
      } else {
        // A name refused on save is refused on load as well, before any file is touched.
        EXPECT_EQ(mProxy->ForceLoadRecord(c.Name, record), invalid);
        EXPECT_EQ(FilesBelow(mDir.path()), before);
      }
    }
  }
  // What is kept is read back.
  const QString longest = QString(125, QChar(0xfc)) + 'b';
  ASSERT_EQ(mProxy->ForceSaveRecord(longest, ConfigWith("Colour", "blue")), 0);
  auto loaded = std::make_shared<CConfig>();
  ASSERT_EQ(mProxy->ForceLoadRecord(longest, loaded), 0);
  EXPECT_EQ(loaded->GetText("Colour"), "blue");
}

TEST_F(StoreTest, DamagedRecordFilesGiveErrorsAndLeaveTheObject) {
  auto good = ConfigWith("Colour", "blue");
  ASSERT_EQ(mProxy->ForceSaveRecord("Good", good), 0);
  const QByteArray bytes = ReadAll(Path("System/Config/Good.cfg"));
  // Empty, a word, half the record, one byte short, extra bytes at the end, and all 0xFF: each
  // must give an error other than DBNoRecord. Each also leaves the object as it was and names the
  // damaged file.
  const QByteArray damaged[] = {QByteArray(), QByteArray("garbage"), bytes.left(bytes.size() / 2),
                                bytes.left(bytes.size() - 1), bytes + "tail", QByteArray(bytes.size(), '\xFF')};
  for (const QByteArray& content : damaged) {
    SCOPED_TRACE(content.size());
    WriteAll(Path("System/Config/Bad.cfg"), content);
    auto config = ConfigWith("Kept", "yes");
    const int32_t result = mProxy->LoadRecord("Bad", config);
    EXPECT_NE(result, 0);
    EXPECT_NE(result, Err(CDBProxy::DBNoRecord));
    EXPECT_EQ(config->GetText("Kept"), "yes");
    EXPECT_EQ(CErrorService::Context(), Path("System/Config/Bad.cfg"));
  }
  // A record of another class under a table's name is refused as well.
  ASSERT_EQ(mProxy->ForceSaveRecord("Inst_X#1", std::make_shared<CTestRecord>("CInstInfo", "x")), 0);
  auto instrument = std::make_shared<CInstInfo>();
  instrument->SetInstType("X");
  instrument->SetSerialNo("1");
  // The file under the instrument's name does not hold a real instrument record, so the load fails
  // and the object keeps the type it was given.
  EXPECT_NE(mProxy->LoadInstInfo(instrument), 0);
  EXPECT_EQ(instrument->InstType(), "X");
}

TEST_F(StoreTest, SavesInTheStoreNeverWriteThroughALinkPlantedThere) {
  const QString outside = mDir.path() + "/outside.txt";
  WriteAll(outside, "not the store's");
  const QString planted = Path("Data/Methods/Planted.mth");
  // A link in the table folder under the record's file name, leading to a file outside the store.
  ASSERT_TRUE(QFile::link(outside, planted));
  // Both save paths give PathFileAccess, leave the outside file as it was and keep the link.
  for (auto save : {&CDBProxy::SaveRecord, &CDBProxy::ForceSaveRecord}) {
    EXPECT_EQ((mProxy.get()->*save)("Planted", std::make_shared<CTestRecord>("CProcess", "x")),
              PlatformError::PathFileAccess);
    EXPECT_EQ(ReadAll(outside), "not the store's");
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
  }
  // A dangling link leads nowhere in the store either.
  const QString nowhere = mDir.path() + "/nowhere.cfg";
  ASSERT_TRUE(QFile::link(nowhere, Path("System/Config/Dangling.cfg")));
  EXPECT_EQ(mProxy->SaveRecord("Dangling", ConfigWith("K", "v")), PlatformError::PathFileAccess);
  // A save through a dangling link also fails, and the link's target is not created.
  EXPECT_FALSE(QFileInfo::exists(nowhere));

  // A file the user exports to may be a link of the user's own.
  const QString target = mDir.path() + "/target.cfg";
  WriteAll(target, "old");
  ASSERT_TRUE(QFile::link(target, mDir.path() + "/shortcut.cfg"));
  // An export writes through the user's own link to its target, and the link stays a link.
  ASSERT_EQ(mProxy->ExportRecord(mDir.path() + "/shortcut.cfg", ConfigWith("Colour", "red")), 0);
  auto imported = std::make_shared<CConfig>();
  ASSERT_EQ(mProxy->ImportRecord(target, imported), 0);
  EXPECT_EQ(imported->GetText("Colour"), "red");
  EXPECT_TRUE(QFileInfo(mDir.path() + "/shortcut.cfg").isSymLink());
}

// A new user list is its owner's alone; a rewrite keeps the group and the
// mode it was given (a store shared by a group lets the group read it), but
// never lets others read it or the group write it.
TEST_F(StoreTest, TheUserListKeepsItsModeButNeverGoesToOthers) {
  const QString list = Path("System/User/UserInfo.cfg");
  // umask 022, so any group or other read bit on the user list comes from the save itself and not
  // from the umask. The masked ReadUser, WriteUser and ExeUser bits describe the current user, not
  // the file's modes.
  const mode_t previous = ::umask(022);
  ASSERT_EQ(mProxy->SaveUserInfo(std::make_shared<CTestRecord>("CUserInfo")), 0);
  EXPECT_EQ(QFileInfo(list).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            QFile::ReadOwner | QFile::WriteOwner);
  const struct {
    const char* Meaning;
    QFile::Permissions Before;
    QFile::Permissions After;
  } cases[] = {
      {"read by the group", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup,
       QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup},
      {"read by everybody", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther,
       QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup},
      {"written by the group", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup,
       QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup},
  };
  // A rewrite keeps group read, but drops read for others and write for the group.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    ASSERT_TRUE(QFile::setPermissions(list, c.Before));
    ASSERT_EQ(mProxy->SaveUserInfo(std::make_shared<CTestRecord>("CUserInfo")), 0);
    EXPECT_EQ(QFileInfo(list).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), c.After);
  }
  // Other records keep what the umask allows.
  ASSERT_EQ(mProxy->SaveRecord("Mine", ConfigWith("Colour", "blue")), 0);
  // Other records keep the umask's default and stay readable by others.
  EXPECT_TRUE(QFileInfo(Path("System/Config/Mine.cfg")).permissions() & QFile::ReadOther);
  ::umask(previous);
}

// The automatic save's export makes a new file or nothing: whatever has
// the name stays as it is.
TEST_F(StoreTest, AnExportToANewFileLeavesWhatHasTheName) {
  const QString outside = mDir.path() + "/outside.cfg";
  WriteAll(outside, "not the store's");
  const QString folder = Path("Data/Results/");
  WriteAll(folder + "taken.cfg", "earlier");
  ASSERT_TRUE(QFile::link(outside, folder + "link.cfg"));
  ASSERT_TRUE(QFile::link(mDir.path() + "/nowhere.cfg", folder + "dangling.cfg"));
  // ExportNewRecord gives FileExists, with the path as context, for an existing file, a link and a
  // dangling link. It writes nothing through any of them and does not create the dangling link's
  // target.
  for (const char* name : {"taken.cfg", "link.cfg", "dangling.cfg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(mProxy->ExportNewRecord(folder + name, ConfigWith("Colour", "red")), PlatformError::FileExists);
    EXPECT_EQ(CErrorService::Context(), folder + name);
  }
  EXPECT_EQ(ReadAll(outside), "not the store's");
  EXPECT_EQ(ReadAll(folder + "taken.cfg"), "earlier");
  EXPECT_FALSE(QFileInfo::exists(mDir.path() + "/nowhere.cfg"));
  // A name that is free is written and reads back.
  ASSERT_EQ(mProxy->ExportNewRecord(folder + "new.cfg", ConfigWith("Colour", "red")), 0);
  auto read = std::make_shared<CConfig>();
  ASSERT_EQ(mProxy->ImportRecord(folder + "new.cfg", read), 0);
  EXPECT_EQ(read->GetText("Colour"), "red");
}

TEST_F(StoreTest, TextFilesTrimBlanksKeepTabsAndFailOnAnEmptyFile) {
  const QString file = mDir.path() + QStringLiteral("/lines.txt");
  CStringList out(QStringList{"  first  ", "\tsecond\t", "", "third"});
  // Lines are written as given, blanks and tabs included, each followed by CR LF, the last one
  // too.
  ASSERT_EQ(mProxy->ExportAscii(file, out), 0);
  EXPECT_EQ(ReadAll(file), QByteArray("  first  \r\n\tsecond\t\r\n\r\nthird\r\n"));

  CStringList in(QStringList{"old"});
  // The import replaces the list's earlier content, trims spaces at both ends and keeps tabs.
  ASSERT_EQ(mProxy->ImportAscii(file, in), 0);
  EXPECT_EQ(in.ToStringList(), (QStringList{"first", "\tsecond\t", "", "third"}));

  WriteAll(file, "a\nb  \n  c");  // LF only, no final line end
  ASSERT_EQ(mProxy->ImportAscii(file, in), 0);
  EXPECT_EQ(in.ToStringList(), (QStringList{"a", "b", "c"}));

  WriteAll(file, "");
  // An empty file gives InputPastEnd, empties the list and names the file.
  EXPECT_EQ(mProxy->ImportAscii(file, in), PlatformError::InputPastEnd);
  EXPECT_EQ(in.Count(), 0);
  EXPECT_EQ(CErrorService::Context(), file);
  // A missing file gives DBNoRecord; a missing folder on export gives PathNotFound.
  EXPECT_EQ(mProxy->ImportAscii(mDir.path() + "/missing.txt", in), Err(CDBProxy::DBNoRecord));
  EXPECT_EQ(mProxy->ExportAscii(mDir.path() + "/no/folder/x.txt", out), PlatformError::PathNotFound);
}

// Saving over a record needs Create and Modify: a user without them is
// refused in the save dialog, before it asks whether to replace the file.
TEST_F(StoreTest, SaveDialogsRefuseARecordTheUserMayNotReplaceBeforeAsking) {
  ASSERT_EQ(mProxy->SaveRecord("Run7", std::make_shared<CTestRecord>("CResults")), 0);
  const QString stored = Path("Data/Results/Run7.res");
  const QString text = mDir.path() + QStringLiteral("/Run7.txt");
  const QString exported = mDir.path() + QStringLiteral("/Run7.res");
  WriteAll(text, "keep");
  WriteAll(exported, "keep");
  auto analyst = std::make_shared<CUser>();
  // The user has Load and Create on results but not Modify, so saving over an existing result is
  // refused.
  analyst->Rights()->SetRights("CResults", CAppServices::ParseRights("Load;Create"));
  mProxy->Login(analyst);
  CErrorService::SetContext("before");

  // Any request the script does not expect fails the test.
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); });
  prompt.AnswerSaveFile(stored);
  QString name = "Run7";
  // The answer is the stored record, which the user may not modify: the dialog names the refusal
  // and returns -1.
  EXPECT_EQ(mProxy->DlgSaveRecord("Save Result", "CResults", name), -1);
  EXPECT_EQ(prompt.Asked().last().Refusals,
            QStringList{"User has no permission to modify record (" + stored + ")"});
  // An export checks files of the record's own type only.
  prompt.AnswerSaveFile(exported);
  // One export takes two answers: the refused .res file, then the .txt file, which is not of the
  // record's type and is accepted; name becomes its full path.
  prompt.AnswerSaveFile(text);
  name.clear();
  EXPECT_EQ(mProxy->DlgExportRecord("Export Result", "Binary Data;res,Ascii Data;txt", mDir.path(), "res", name,
                                    "CResults"),
            0);
  EXPECT_EQ(name, text);
  EXPECT_EQ(prompt.Asked().last().Refusals,
            QStringList{"User has no permission to modify record (" + exported + ")"});
  // Without the record's class nothing is checked; nor with both rights.
  prompt.AnswerSaveFile(exported);
  EXPECT_EQ(mProxy->DlgExportRecord("Export", QString(), mDir.path(), "res", name), 0);
  analyst->Rights()->SetRights("CResults", CAppServices::ParseRights("Load;Create;Modify"));
  prompt.AnswerSaveFile(exported);
  EXPECT_EQ(mProxy->DlgExportRecord("Export", QString(), mDir.path(), "res", name, "CResults"), 0);
  EXPECT_TRUE(prompt.Asked().last().Refusals.isEmpty());
  // Neither a refusal nor a successful export leaves its own error context.
  EXPECT_EQ(CErrorService::Context(), "before");
}

TEST_F(StoreTest, RecordDialogsHandBackTheRecordNameEvenAfterCancel) {
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); });
  prompt.AnswerOpenFile(mDir.path() + QStringLiteral("/other/Chosen.cfg"));
  prompt.AnswerSaveFile(std::nullopt);
  QString name = QStringLiteral("Proposed");
  // The open dialog returns 0 and reduces the chosen path to the record name, without folder or
  // extension.
  EXPECT_EQ(mProxy->DlgLoadRecord("Open configuration", "CConfig", name), 0);
  EXPECT_EQ(name, "Chosen");
  name = mDir.path() + QStringLiteral("/x/Typed.cfg");
  // A cancelled save returns -1 but still hands back the typed path reduced to its record name.
  EXPECT_EQ(mProxy->DlgSaveRecord("Save configuration", "CConfig", name), -1);
  EXPECT_EQ(name, "Typed");

  ASSERT_EQ(prompt.Asked().size(), 2);
  const FileDialogRequest& open = prompt.Asked()[0].File;
  EXPECT_EQ(open.Title, "Open configuration");
  // The filter is built from the class's extension, and the dialog starts in the table's folder
  // with the proposed name.
  EXPECT_EQ(open.Filter, "(*.cfg)|*.cfg|");
  EXPECT_EQ(open.InitialFolder, Path("System/Config"));
  EXPECT_EQ(open.FileName, "Proposed");
  EXPECT_EQ(open.Flags, 0x8102Cu);
  EXPECT_EQ(prompt.Asked()[1].File.Flags, 0x8082Eu);
}
