// The store's command-line tools as an administrator runs them: exit
// status, message, and what is left on disk.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "kvbase/CEventEntry.h"
#include "kvbase/CSignature.h"
#include "kvbase/testsupport/PastALink.h"
#include "platform/Variant.h"
#include "services/CDBProxy.h"

namespace {

struct SToolRun {
  int Status = -1;
  QString Err;
  QString Out;
};

// pAccount: the account the tool runs as (root only can switch), -1 this
// one; pGroup its group, -1 the one of the account's number.
SToolRun RunTool(const QString& pProgram, const QStringList& pArgs, const QByteArray& pInput,
                 const QString& pFolder, int pAccount = -1, int pGroup = -1) {
  QProcess process;
  process.setWorkingDirectory(pFolder);
  if (pAccount >= 0)
    process.setChildProcessModifier([pAccount, pGroup] {
      const auto id = static_cast<uid_t>(pAccount);
      const auto group = static_cast<gid_t>(pGroup >= 0 ? pGroup : pAccount);
      if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(id) != 0) ::_exit(127);
    });
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("TAVRIX_CFG"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), pFolder + QStringLiteral("/config"));
  process.setProcessEnvironment(env);
  process.start(pProgram, pArgs);
  if (!process.waitForStarted(30000)) return {};
  process.write(pInput);
  process.closeWriteChannel();
  if (!process.waitForFinished(30000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromLocal8Bit(process.readAllStandardError()), QString::fromLocal8Bit(process.readAllStandardOutput())};
}

QByteArray ReadAll(const QString& pPath) {
  QFile file(pPath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString& pFolder) {
  return QDir(pFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A group this process may give its files, other than its own one where
// it has another.
const group* SharingGroup() {
  std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)));
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<size_t>(i)] != ::getegid()) return ::getgrgid(groups[static_cast<size_t>(i)]);
  if (::geteuid() == 0)
    for (const char* name : {"users", "daemon", "nogroup"})
      if (const group* found = ::getgrnam(name)) return found;
  return ::getgrgid(::getegid());
}

struct stat Stat(const QString& pPath) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(pPath).constData(), &info), 0) << qPrintable(pPath);
  return info;
}

}  // namespace

TEST(StoreToolsTest, SetupMakesNoStoreItCannotFinish) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    QStringList Args;
    QByteArray Input;
    int Status;
    const char* Message;
  } cases[] = {
      {{"store", "--admin", "boss"}, "", 1, "needs a password"},
      {{"store", "--admin", ""}, "pw\n", 2, "usage"},
      {{"store", "--admin", "a;b"}, "pw\n", 2, "login name"},
      {{}, "", 2, "usage"},
      {{"-h", "store"}, "", 2, "usage"},
      {{"store", "--group"}, "", 2, "usage"},
      {{"store", "--group", "no-such-group-here"}, "", 1, "there is no group no-such-group-here"},
  };
  for (const auto& c : cases) {
    const SToolRun run = RunTool(TAVRIX_SETUP_BIN, c.Args, c.Input, dir.path());
    EXPECT_EQ(run.Status, c.Status) << qPrintable(c.Args.join(' '));
    EXPECT_TRUE(run.Err.contains(c.Message)) << qPrintable(run.Err);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("store"))) << qPrintable(c.Args.join(' '));
  }

  // Asked for, the usage is no error.
  const SToolRun help = RunTool(TAVRIX_SETUP_BIN, {"--help"}, "", dir.path());
  EXPECT_EQ(help.Status, 0);
  EXPECT_TRUE(help.Out.startsWith("usage: tavrix-setup")) << qPrintable(help.Out);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("--help")));

  // What was made is told.
  const QStringList made{"store", "store/Tavrix.Cfg", "--admin", "boss"};
  const SToolRun setup = RunTool(TAVRIX_SETUP_BIN, made, "secret\n", dir.path());
  ASSERT_EQ(setup.Status, 0);
  EXPECT_EQ(setup.Out, "made a record store in " + dir.filePath("store") + "\n" + dir.filePath("store/Tavrix.Cfg") +
                           " points at it\nboss is its administrator, logging in with the password (login mode 2)\n");
  const SToolRun again = RunTool(TAVRIX_SETUP_BIN, made, "secret\n", dir.path());
  EXPECT_EQ(again.Status, 1);
  EXPECT_TRUE(again.Err.contains("holds a record store already")) << qPrintable(again.Err);
}

// A store named past a link and "..", as an administrator may name one on
// another disk: the set-up makes the store, its administrator and the ini
// file where the system walks the name, tells the folders as the ini file
// names them, and leaves nothing where the name's text would lead, whether
// a folder is there or not.
TEST(StoreToolsTest, SetupMakesAStoreNamedPastALinkWhereTheSystemWalksTheName) {
  const struct {
    const char* Meaning;
    bool Decoy;  // a folder where the text leads
    bool Ini;
  } cases[] = {
      {"a folder where the text leads, an ini file", true, true},
      {"nothing where the text leads, no ini file", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    QTemporaryDir dir;
    const SPastALink store(dir.path(), "store");
    ASSERT_TRUE(store.Made);
    if (c.Decoy) ASSERT_TRUE(QDir().mkdir(store.Decoy));
    // Named from the folder the tool runs in, as typed.
    QStringList args{"other/moved/../store"};
    if (c.Ini) args << "other/moved/../store/Tavrix.Cfg";
    const SToolRun setup = RunTool(TAVRIX_SETUP_BIN, args + QStringList{"--admin", "boss"}, "secret\n", dir.path());
    ASSERT_EQ(setup.Status, 0) << qPrintable(setup.Err);
    EXPECT_EQ(setup.Out, "made a record store in " + store.Named + "\n" +
                             (c.Ini ? store.Named + "/Tavrix.Cfg points at it\n" : QString()) +
                             "boss is its administrator, logging in with the password (login mode 2)\n");
    EXPECT_TRUE(QFileInfo(store.Real + "/System/User/UserInfo.cfg").isFile());
    if (c.Ini)
      EXPECT_EQ(ReadAll(store.Real + "/Tavrix.Cfg"),
                "[FileServer]\r\nDataDir=" + QFile::encodeName(store.Named) + "\r\n");
    EXPECT_EQ(Entries(dir.filePath("other")), c.Decoy ? QStringList({"moved", "store"}) : QStringList({"moved"}));
    if (c.Decoy) EXPECT_EQ(Entries(store.Decoy), QStringList());
  }
}

// A login names the user's configuration record ("User_" + login): both
// tools that take a login refuse one the store could not keep, with the
// reason, and change nothing. The record's file "User_<login>.cfg" takes
// at most 255 bytes, so a login at most 246, measured in UTF-8.
TEST(StoreToolsTest, ToolsTakeOnlyLoginsTheStoreCanKeep) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString cfg = dir.filePath("store/Tavrix.Cfg");
  ASSERT_EQ(RunTool(TAVRIX_SETUP_BIN, {"store", cfg}, "", dir.path()).Status, 0);
  const QString list = dir.filePath("store/System/User/UserInfo.cfg");
  const QString characters = "The record store cannot keep the settings of a login name with \"/\", \"\\\", \"..\" or "
                             "a control character";
  const QString length = "The record store cannot keep the settings of a login name longer than 246 bytes (a letter "
                         "outside plain ASCII takes two or more)";
  const struct {
    const char* Meaning;
    QString Login;
    QString Refusal;  // "" for a login both tools take
  } cases[] = {
      {"domain login", "LAB\\alice", characters},
      {"folder separator", "a/b", characters},
      {"parent folder", "..", characters},
      {"tab", "ann\tlee", characters},
      {"control character", QString("bell") + QChar(7), characters},
      {"delete character", QString("del") + QChar(0x7f), characters},
      {"plain", "alice", ""},
      {"dots and marks", "a.lee_lab-2@site", ""},
      {"blank inside", "Ann Lee", ""},
      {"251 letters", QString(251, 'a'), length},
      {"126 umlauts", QString(126, QChar(0xfc)), length},
      {"longest", QString(246, 'b'), ""},
      {"longest in umlauts", QString(123, QChar(0xfc)), ""},
      {"one byte more", QString(247, 'c'), length},
      {"umlauts and one byte more", QString(123, QChar(0xfc)) + 'd', length},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QByteArray before = ReadAll(list);
    const SToolRun added = RunTool(TAVRIX_USERS_BIN, {"--cfg", cfg, "add", c.Login}, "", dir.path());
    const QString store = dir.filePath(QString("admin-") + c.Meaning);
    const SToolRun setup = RunTool(TAVRIX_SETUP_BIN, {store, "--admin", c.Login}, "secret\n", dir.path());
    if (c.Refusal.isEmpty()) {
      EXPECT_EQ(added.Status, 0) << qPrintable(added.Err);
      EXPECT_EQ(setup.Status, 0) << qPrintable(setup.Err);
      continue;
    }
    EXPECT_EQ(added.Status, 1);
    EXPECT_EQ(added.Err, "tavrix-users: " + c.Refusal + "; nothing was changed\n");
    EXPECT_EQ(ReadAll(list), before);
    EXPECT_EQ(setup.Status, 2);
    EXPECT_EQ(setup.Err, "tavrix-setup: " + c.Refusal + "; no store was made\n");
    EXPECT_FALSE(QFileInfo::exists(store));
  }
}

TEST(StoreToolsTest, UsersToolNamesWhatIsWrongAndKeepsTheList) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString cfg = dir.filePath("store/Tavrix.Cfg");
  ASSERT_EQ(RunTool(TAVRIX_SETUP_BIN, {"store", cfg, "--admin", "boss"}, "secret\n", dir.path()).Status, 0);
  const auto users = [&](QStringList pArgs, const QByteArray& pInput = {}) {
    return RunTool(TAVRIX_USERS_BIN, QStringList{"--cfg", cfg} + pArgs, pInput, dir.path());
  };
  const SToolRun added = users({"add", "bob", "Bob Smith"});
  ASSERT_EQ(added.Status, 0);
  EXPECT_EQ(added.Out, "added bob (Bob Smith), inactive and without a password until activated and given one\n");

  // Whatever names something the store does not have, or would change
  // nothing, is refused with the reason and leaves the list as it was.
  const QByteArray unchanged = ReadAll(dir.filePath("store/System/User/UserInfo.cfg"));
  const struct {
    QStringList Args;
    QByteArray Input;
    int Status;
    const char* Message;
  } cases[] = {
      {{"add", "bob"}, "", 1, "bob is a user already"},
      {{"add", " bob"}, "", 1, "login name must not"},
      {{"remove", "nob"}, "", 1, "there is no user nob"},
      {{"activate", "nob"}, "", 1, "there is no user nob"},
      {{"passwd", "nob"}, "pw\n", 1, "there is no user nob"},
      {{"passwd", "bob"}, "", 1, "no password read"},
      {{"passwd", "bob"}, "\n", 1, "the password is empty; nothing was changed"},
      {{"groups", "bob", "Chemist"}, "", 1,
       "there is no right group Chemist (the right groups are: Administrator,Analyst,Routine User); nothing"},
      {{"groups", "bob", "Analyst", "Chemist"}, "", 1, "there is no right group Chemist ("},
      {{"groups", "bob"}, "", 1, "name the right groups of bob (the right groups are: Administrator,"},
      {{"groups", "boss", "administrator"}, "", 1, "boss is in the right groups Administrator already"},
      {{"deactivate", "bob"}, "", 1, "bob is inactive already; nothing was changed"},
      {{"activate", "boss"}, "", 1, "boss is active already"},
      {{"mode", "2"}, "", 1, "the login mode is 2 (passwords of the suite) already"},
      {{"mode", "3"}, "", 1, "login mode is 1"},
      {{"frob"}, "", 2, "usage"},
  };
  for (const auto& c : cases) {
    const SToolRun run = users(c.Args, c.Input);
    EXPECT_EQ(run.Status, c.Status) << qPrintable(c.Args.join(' '));
    EXPECT_TRUE(run.Err.contains(c.Message)) << qPrintable(c.Args.join(' ') + ": " + run.Err);
    EXPECT_EQ(run.Out, "") << qPrintable(c.Args.join(' '));
  }
  EXPECT_EQ(ReadAll(dir.filePath("store/System/User/UserInfo.cfg")), unchanged);

  // A change says what it changed.
  const struct {
    QStringList Args;
    QByteArray Input;
    const char* Said;
  } changes[] = {
      {{"passwd", "bob"}, "pw\n", "set the password of bob\n"},
      {{"groups", "bob", "analyst", "Routine User"}, "", "bob is now in the right groups Analyst,Routine User\n"},
      {{"mode", "1"}, "", "the login mode is now 1 (system accounts)\n"},
      {{"mode", "2"}, "", "the login mode is now 2 (passwords of the suite)\n"},
  };
  for (const auto& c : changes) {
    const SToolRun run = users(c.Args, c.Input);
    EXPECT_EQ(run.Status, 0) << qPrintable(c.Args.join(' ') + ": " + run.Err);
    EXPECT_EQ(run.Out, c.Said);
  }
  EXPECT_TRUE(users({"list"}).Out.contains("bob\tBob Smith\tinactive\tpassword\tAnalyst,Routine User\n"));
  ASSERT_EQ(users({"add", "cy"}).Status, 0);

  // In the password mode nobody is active without a password, whom an
  // empty one would let in.
  const QByteArray withoutCy = ReadAll(dir.filePath("store/System/User/UserInfo.cfg"));
  const SToolRun passwordless = users({"activate", "cy"});
  EXPECT_EQ(passwordless.Status, 1);
  EXPECT_EQ(passwordless.Err,
            "tavrix-users: A user without a password cannot be active in the password login mode: set a password "
            "first (cy); nothing was changed\n");
  EXPECT_EQ(ReadAll(dir.filePath("store/System/User/UserInfo.cfg")), withoutCy);
  ASSERT_EQ(users({"passwd", "cy"}, "pw\n").Status, 0);

  // The last active administrator stays, whichever way they would go; the
  // list is left as it was. Another administrator lets them go.
  const SToolRun activated = users({"activate", "cy"});
  EXPECT_EQ(activated.Status, 0);
  EXPECT_EQ(activated.Out, "activated cy\n");
  EXPECT_EQ(activated.Err, "");
  const QByteArray list = ReadAll(dir.filePath("store/System/User/UserInfo.cfg"));
  for (const QStringList& args : {QStringList{"deactivate", "boss"}, QStringList{"remove", "boss"},
                                  QStringList{"groups", "boss", "Analyst"}}) {
    const SToolRun refused = users(args);
    EXPECT_EQ(refused.Status, 1) << qPrintable(args.join(' '));
    EXPECT_EQ(refused.Err, "tavrix-users: boss is the last active user in the right group Administrator: make "
                           "another user an active administrator first; nothing was changed\n");
  }
  EXPECT_EQ(ReadAll(dir.filePath("store/System/User/UserInfo.cfg")), list);
  ASSERT_EQ(users({"groups", "cy", "administrator"}).Status, 0);
  EXPECT_EQ(users({"deactivate", "boss"}).Out, "deactivated boss\n");
  EXPECT_EQ(users({"remove", "cy"}).Status, 1);

  // A store that never had an administrator is told what a change means.
  const QString open = dir.filePath("open/Tavrix.Cfg");
  ASSERT_EQ(RunTool(TAVRIX_SETUP_BIN, {"open", open}, "", dir.path()).Status, 0);
  const auto openUsers = [&](QStringList pArgs) {
    return RunTool(TAVRIX_USERS_BIN, QStringList{"--cfg", open} + pArgs, "", dir.path());
  };
  for (const char* login : {"ann", "cid"}) {
    ASSERT_EQ(openUsers({"add", login}).Status, 0);
    ASSERT_EQ(openUsers({"activate", login}).Status, 0);
  }
  // Passwords asked of users who have none would let anybody in as them.
  const QByteArray accounts = ReadAll(dir.filePath("open/System/User/UserInfo.cfg"));
  const SToolRun asked = openUsers({"mode", "2"});
  EXPECT_EQ(asked.Status, 1);
  EXPECT_TRUE(asked.Err.endsWith("set a password first (ann, cid); nothing was changed\n")) << qPrintable(asked.Err);
  EXPECT_EQ(ReadAll(dir.filePath("open/System/User/UserInfo.cfg")), accounts);
  const SToolRun noAdmin = openUsers({"deactivate", "ann"});
  EXPECT_EQ(noAdmin.Status, 0);
  EXPECT_TRUE(noAdmin.Err.contains("no active user is in the right group Administrator")) << qPrintable(noAdmin.Err);
  const SToolRun last = openUsers({"remove", "cid"});
  EXPECT_EQ(last.Status, 0);
  EXPECT_TRUE(last.Err.contains("let everybody in")) << qPrintable(last.Err);

  // An ini file that is not there, or a folder without a store, gets no
  // user list; the current folder is left as it was.
  // The usage asked for is no error, and is answered before the store is
  // looked at.
  for (const QStringList& args : {QStringList{"--help"}, QStringList{"--cfg", dir.filePath("nothing.cfg"), "-h"}}) {
    const SToolRun help = RunTool(TAVRIX_USERS_BIN, args, "", dir.path());
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.startsWith("usage: tavrix-users")) << qPrintable(help.Out);
  }

  QStringList before = Entries(dir.path()) << "empty";
  before.sort();
  ASSERT_TRUE(QDir().mkpath(dir.filePath("empty")));
  QFile other(dir.filePath("empty/Tavrix.Cfg"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("[FileServer]\nDataDir=" + QFile::encodeName(dir.filePath("empty")) + "\n");
  other.close();
  const struct {
    QString Cfg;
    const char* Message;
  } wrong[] = {{dir.filePath("nothing.cfg"), "does not exist"}, {other.fileName(), "holds no record store"}};
  for (const auto& w : wrong) {
    const SToolRun run = RunTool(TAVRIX_USERS_BIN, {"--cfg", w.Cfg, "add", "eve"}, "", dir.path());
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains(w.Message)) << qPrintable(run.Err);
  }
  EXPECT_EQ(Entries(dir.path()), before);
  EXPECT_EQ(Entries(dir.filePath("empty")), QStringList{"Tavrix.Cfg"});

  // An account that cannot read the ini file (outside the store's group)
  // is told so, and gets no user list in its current folder. Root reads
  // every file, so as root the tool runs as an account outside this
  // test's private folder.
  QTemporaryDir outside;
  ASSERT_TRUE(QFile::setPermissions(outside.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
  const bool root = ::geteuid() == 0;
  if (!root) {
    ASSERT_TRUE(QFile::setPermissions(cfg, {}));
  }
  const SToolRun locked = RunTool(TAVRIX_USERS_BIN, {"--cfg", cfg, "add", "eve"}, "", outside.path(), root ? 65534 : -1);
  QFile::setPermissions(cfg, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(locked.Status, 1);
  EXPECT_TRUE(locked.Err.contains("tavrix-users: Path/File access error (" + cfg + ": Permission denied)\n"))
      << qPrintable(locked.Err);
  EXPECT_TRUE(Entries(outside.path()).isEmpty());
  EXPECT_EQ(users({"list"}).Status, 0);
}

// A store for a group: every folder the group's and set-group-id; the
// group writes in the folders of the tables, but only reads the user list's
// folder and the folders that hold folders (where a member could otherwise
// put a folder of their own in place of the user list's, or an ini file of
// their own in place of the store's); the user list and the ini file read
// by the group and no one else, whatever the administrator's umask. The
// programs' later saves keep it so (SafeFile), as does the users tool's.
TEST(StoreToolsTest, SetupMakesAStoreTheAccountsOfAGroupShare) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const group* lab = SharingGroup();
  ASSERT_NE(lab, nullptr);
  const gid_t gid = lab->gr_gid;
  const QString store = dir.filePath("store");
  const QString cfg = store + "/Tavrix.Cfg";
  const mode_t previous = ::umask(077);
  const SToolRun setup =
      RunTool(TAVRIX_SETUP_BIN, {"store", cfg, "--admin", "boss", "--group", QString::fromLocal8Bit(lab->gr_name)},
              "secret\n", dir.path());
  ::umask(previous);
  ASSERT_EQ(setup.Status, 0) << qPrintable(setup.Err);

  const struct {
    const char* Folder;
    mode_t Mode;
  } folders[] = {
      {"", 02750},
      {"/System", 02750},
      {"/Data", 02750},
      {"/System/User", 02750},
      {"/System/Config", 02770},
      {"/System/Instruments", 02770},
      {"/System/Setup", 02770},
      {"/System/Temp", 02770},
      {"/Data/Results", 02770},
      {"/Data/Methods", 02770},
      {"/Data/Protocol", 02770},
      {"/Data/Exchange", 02770},
  };
  for (const auto& f : folders) {
    SCOPED_TRACE(f.Folder);
    const struct stat info = Stat(store + f.Folder);
    EXPECT_EQ(info.st_gid, gid);
    EXPECT_EQ(info.st_mode & 07777, f.Mode);
  }
  EXPECT_EQ(Stat(cfg).st_mode & 07777, 0640u);
  EXPECT_EQ(Stat(cfg).st_gid, gid);
  const QString list = store + "/System/User/UserInfo.cfg";
  EXPECT_EQ(Stat(list).st_mode & 07777, 0640u);
  EXPECT_EQ(Stat(list).st_gid, gid);
  const QString system = store + "/System/Config/System.cfg";
  EXPECT_EQ(Stat(system).st_gid, gid);
  EXPECT_EQ(Stat(system).st_mode & 0060, 0060u) << "the group writes what the programs make";

  // A change of the user list keeps it so.
  ASSERT_EQ(RunTool(TAVRIX_USERS_BIN, {"--cfg", cfg, "add", "bob"}, "", dir.path()).Status, 0);
  EXPECT_EQ(Stat(list).st_mode & 07777, 0640u);
  EXPECT_EQ(Stat(list).st_gid, gid);
}

// The events tool as a lab reads the store's event log: each event a line,
// oldest first, with its time, user, program and text; from a date on, the
// last n; a field that could pass for another event or reach the terminal
// shown escaped; a damaged or a huge log named with the reason while the
// others are printed; the log read by the accounts of the store's group
// and by no other.
TEST(StoreToolsTest, EventsToolPrintsTheStoresEvents) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const group* lab = SharingGroup();
  ASSERT_NE(lab, nullptr);
  const QString store = dir.filePath("store");
  const QString cfg = store + "/Tavrix.Cfg";
  ASSERT_EQ(RunTool(TAVRIX_SETUP_BIN, {"store", cfg, "--group", QString::fromLocal8Bit(lab->gr_name)}, "", dir.path())
                .Status,
            0);
  CDBProxy proxy(cfg);
  proxy.Setup(QString());
  const auto record = [&proxy](const QDateTime& pTime, const QString& pUser, const QString& pProgram,
                               const QString& pText) {
    auto event = std::make_shared<CEventEntry>();
    event->SetText(pText);
    event->SetApplication(pProgram);
    event->SetCreated(std::make_shared<CSignature>(pUser, "Created", Variant::SerialFromDateTime(pTime)));
    ASSERT_EQ(proxy.SaveEvent(event), 0);
  };
  record({QDate(2026, 11, 30), QTime(23, 59, 59)}, "alice", "KVAcquisition", "Logged in");
  record({QDate(2026, 12, 1), QTime(8, 0)}, "bob", "KVValidation", "Started Validation");
  record({QDate(2026, 12, 14), QTime(9, 31, 2)}, "bob", "KVAcquisition",
         QString("id\tA\nKept unsaved result X\x1b[2J") + QChar(0x202E) + "cba \\ end");
  const QString november = "2026-11-30 23:59:59\talice\tKVAcquisition\tLogged in\n";
  const QString december = "2026-12-01 08:00:00\tbob\tKVValidation\tStarted Validation\n";
  const QString escaped = "2026-12-14 09:31:02\tbob\tKVAcquisition\tid\\x09A\\x0AKept unsaved result X\\x1B[2J\\u202Ecba \\\\ end\n";

  const struct {
    QStringList Args;
    QString Out;
  } reads[] = {
      {{}, november + december + escaped},
      {{"--last", "2"}, december + escaped},
      {{"--last", "5"}, november + december + escaped},
      {{"--since", "2026-12-01"}, december + escaped},
      {{"--since", "2026-12-01 08:00:01"}, escaped},
      {{"--last", "1", "--since", "2026-11-01"}, escaped},
      {{"--since", "2027-01-01"}, ""},
  };
  for (const auto& r : reads) {
    const SToolRun run = RunTool(TAVRIX_EVENTS_BIN, QStringList{"--cfg", cfg} + r.Args, "", dir.path());
    EXPECT_EQ(run.Status, 0) << qPrintable(r.Args.join(' ') + run.Err);
    EXPECT_EQ(run.Out, r.Out) << qPrintable(r.Args.join(' '));
  }
  for (const QStringList& wrong : {QStringList{"--last", "0"}, QStringList{"--last"}, QStringList{"--since", "14.12.2026"},
                                   QStringList{"--since", "2026-13-01"}, QStringList{"--all"}}) {
    const SToolRun run = RunTool(TAVRIX_EVENTS_BIN, QStringList{"--cfg", cfg} + wrong, "", dir.path());
    EXPECT_EQ(run.Status, 2) << qPrintable(wrong.join(' '));
    EXPECT_EQ(run.Out, "") << qPrintable(wrong.join(' '));
  }

  // A log whose bytes were changed, and one too large to read (a sparse
  // file: nothing of it is read): named with the reason, the rest printed.
  const QString protocol = store + "/Data/Protocol/";
  QFile changed(protocol + "Events_2026-11.evt");
  ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
  QByteArray bytes = changed.readAll();
  bytes[bytes.size() - 40] = static_cast<char>(bytes[bytes.size() - 40] ^ 1);
  changed.seek(0);
  changed.write(bytes);
  changed.close();
  QFile huge(protocol + "Events_2026-10.evt");
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  ASSERT_TRUE(huge.resize(qint64(1) << 32));
  huge.close();
  const SToolRun damaged = RunTool(TAVRIX_EVENTS_BIN, {"--cfg", cfg}, "", dir.path());
  EXPECT_EQ(damaged.Status, 1);
  EXPECT_EQ(damaged.Out, december + escaped);
  const QStringList told = damaged.Err.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(told.size(), 2) << qPrintable(damaged.Err);
  EXPECT_TRUE(told[0].startsWith("tavrix-events: ") && told[0].contains(protocol + "Events_2026-10.evt: larger than"))
      << qPrintable(told[0]);
  EXPECT_TRUE(told[1].startsWith("tavrix-events: ") && told[1].contains(protocol + "Events_2026-11.evt") &&
              !told[1].contains("Events_2026-10"))
      << qPrintable(told[1]);
  const SToolRun recent = RunTool(TAVRIX_EVENTS_BIN, {"--cfg", cfg, "--since", "2026-12-01"}, "", dir.path());
  EXPECT_EQ(recent.Status, 0) << "the logs before are not read";
  EXPECT_EQ(recent.Out, december + escaped);

  // Another account reads the events as a member of the store's group, and
  // is told why it cannot outside it. Only root can switch accounts.
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const int nobody = 65534;
  const SToolRun member = RunTool(TAVRIX_EVENTS_BIN, {"--cfg", cfg, "--last", "1"}, "", dir.path(), nobody,
                                  static_cast<int>(lab->gr_gid));
  EXPECT_EQ(member.Status, 0) << qPrintable(member.Err);
  EXPECT_EQ(member.Out, escaped);
  const SToolRun outsider = RunTool(TAVRIX_EVENTS_BIN, {"--cfg", cfg}, "", dir.path(), nobody);
  EXPECT_EQ(outsider.Status, 1);
  EXPECT_EQ(outsider.Out, "");
  EXPECT_TRUE(outsider.Err.contains(cfg) && outsider.Err.contains("Permission denied")) << qPrintable(outsider.Err);
}

// An account that reads an ini file of its own but may not enter the
// store's folder (outside the store's group, or a member whose new group
// the session does not have yet) is told why by every tool of the store,
// not that the folder holds no store. Only root can switch accounts.
TEST(StoreToolsTest, ToolsTellAnAccountThatMayNotEnterTheStoreWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root runs a tool as another account";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const group* lab = SharingGroup();
  ASSERT_NE(lab, nullptr);
  const QString store = dir.filePath("store");
  ASSERT_EQ(RunTool(TAVRIX_SETUP_BIN, {"store", store + "/Tavrix.Cfg", "--group", QString::fromLocal8Bit(lab->gr_name)},
                    "", dir.path())
                .Status,
            0);
  const QString own = dir.filePath("own.cfg");
  QFile ini(own);
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[FileServer]\nDataDir=" + QFile::encodeName(store) + "\n");
  ini.close();
  ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

  const int nobody = 65534;
  const struct {
    const char* Program;
    QStringList Args;
  } tools[] = {{TAVRIX_USERS_BIN, {"--cfg", own, "list"}}, {TAVRIX_EVENTS_BIN, {"--cfg", own}}};
  for (const auto& t : tools) {
    SCOPED_TRACE(t.Program);
    const SToolRun run = RunTool(t.Program, t.Args, "", dir.path(), nobody);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.contains("Path/File access error (" + store + "/System/User: Permission denied)"))
        << qPrintable(run.Err);
    EXPECT_FALSE(run.Err.contains("holds no record store")) << qPrintable(run.Err);
  }
}
