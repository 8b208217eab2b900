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

namespace {

struct SToolRun {
  int Status = -1;
  QString Err;
};

// pAccount: the account the tool runs as (root only can switch), -1 this one.
SToolRun RunTool(const QString& pProgram, const QStringList& pArgs, const QByteArray& pInput,
                 const QString& pFolder, int pAccount = -1) {
  QProcess process;
  process.setWorkingDirectory(pFolder);
  if (pAccount >= 0)
    process.setChildProcessModifier([pAccount] {
      const auto id = static_cast<uid_t>(pAccount);
      if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(127);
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
          QString::fromLocal8Bit(process.readAllStandardError())};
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
      {{"--help"}, "", 2, "usage"},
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

  const QStringList made{"store", "store/Tavrix.Cfg", "--admin", "boss"};
  ASSERT_EQ(RunTool(TAVRIX_SETUP_BIN, made, "secret\n", dir.path()).Status, 0);
  const SToolRun again = RunTool(TAVRIX_SETUP_BIN, made, "secret\n", dir.path());
  EXPECT_EQ(again.Status, 1);
  EXPECT_TRUE(again.Err.contains("holds a record store already")) << qPrintable(again.Err);
}

TEST(StoreToolsTest, UsersToolNamesWhatIsWrongAndKeepsTheList) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString cfg = dir.filePath("store/Tavrix.Cfg");
  ASSERT_EQ(RunTool(TAVRIX_SETUP_BIN, {"store", cfg, "--admin", "boss"}, "secret\n", dir.path()).Status, 0);
  const auto users = [&](QStringList pArgs, const QByteArray& pInput = {}) {
    return RunTool(TAVRIX_USERS_BIN, QStringList{"--cfg", cfg} + pArgs, pInput, dir.path());
  };
  ASSERT_EQ(users({"add", "bob"}).Status, 0);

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
      {{"passwd", "bob"}, "\n", 0, "bob has no password now"},
      {{"groups", "bob", "Chemist"}, "", 1, "Administrator,Analyst,Routine User"},
      {{"mode", "3"}, "", 1, "login mode is 1"},
      {{"frob"}, "", 2, "usage"},
  };
  for (const auto& c : cases) {
    const SToolRun run = users(c.Args, c.Input);
    EXPECT_EQ(run.Status, c.Status) << qPrintable(c.Args.join(' '));
    EXPECT_TRUE(run.Err.contains(c.Message)) << qPrintable(c.Args.join(' ') + ": " + run.Err);
  }

  // The last active administrator stays, whichever way they would go; the
  // list is left as it was. Another administrator lets them go.
  const SToolRun activated = users({"activate", "bob"});
  EXPECT_EQ(activated.Status, 0);
  EXPECT_TRUE(activated.Err.contains("bob has no password now")) << qPrintable(activated.Err);
  const QByteArray list = ReadAll(dir.filePath("store/System/User/UserInfo.cfg"));
  for (const QStringList& args : {QStringList{"deactivate", "boss"}, QStringList{"remove", "boss"},
                                  QStringList{"groups", "boss", "Analyst"}}) {
    const SToolRun refused = users(args);
    EXPECT_EQ(refused.Status, 1) << qPrintable(args.join(' '));
    EXPECT_EQ(refused.Err, "tavrix-users: boss is the last active user in the right group Administrator: make "
                           "another user an active administrator first; nothing was changed\n");
  }
  EXPECT_EQ(ReadAll(dir.filePath("store/System/User/UserInfo.cfg")), list);
  ASSERT_EQ(users({"groups", "bob", "administrator"}).Status, 0);
  EXPECT_EQ(users({"deactivate", "boss"}).Status, 0);
  EXPECT_EQ(users({"remove", "bob"}).Status, 1);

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
  const SToolRun noAdmin = openUsers({"deactivate", "ann"});
  EXPECT_EQ(noAdmin.Status, 0);
  EXPECT_TRUE(noAdmin.Err.contains("no active user is in the right group Administrator")) << qPrintable(noAdmin.Err);
  const SToolRun last = openUsers({"remove", "cid"});
  EXPECT_EQ(last.Status, 0);
  EXPECT_TRUE(last.Err.contains("let everybody in")) << qPrintable(last.Err);

  // An ini file that is not there, or a folder without a store, gets no
  // user list; the current folder is left as it was.
  // A command it does not know is answered before the store is looked at.
  const SToolRun help = RunTool(TAVRIX_USERS_BIN, {"--cfg", dir.filePath("nothing.cfg"), "--help"}, "", dir.path());
  EXPECT_EQ(help.Status, 2);
  EXPECT_TRUE(help.Err.contains("usage")) << qPrintable(help.Err);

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
