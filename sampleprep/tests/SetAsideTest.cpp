// A journal of held records that no program wrote is set aside into the
// folder of damaged ones by a move that never takes a name something has,
// with its owner file or not at all, by whichever member of a store's group
// finds it; a set-aside that fails is named with its reason.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "SamplePrepTestSupport.h"
#include "kvbase/CAppServices.h"
#include "kvbase/testsupport/RenameRace.h"
#include "sampleprep/SampleInfoFile.h"
#include "sampleprep/SamplePrepFct.h"
#include "services/ModAppFct.h"

namespace {

const QString kJournal = QStringLiteral(".SampleInfo.Held.planted");
const QString kOwner = kJournal + QStringLiteral(".Owner");

// A journal no program wrote, and its owner file, as a member could plant
// them beside the file in pFolder.
void Plant(const QString& pFolder, const QString& pJournal = kJournal) {
  for (const QString& name : {pJournal, QString(pJournal + QStringLiteral(".Owner"))}) {
    QFile file(QDir(pFolder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(file.fileName());
    if (!name.endsWith(QLatin1String(".Owner"))) file.write("no journal of held records\n");
  }
}

// The names in pFolder of files and links (only those of journals and
// their owner files where pHeld), sorted.
QStringList Names(const QString& pFolder, bool pHeld = false) {
  QStringList names = QDir(pFolder).entryList(pHeld ? QStringList{QStringLiteral(".SampleInfo.Held.*")} : QStringList(),
                                              QDir::Files | QDir::Hidden | QDir::System);
  names.sort();
  return names;
}
constexpr bool kHeld = true;


// A link that leads nowhere, put at the name a damaged journal is to be set
// aside under in the very moment before the move, is never followed: the
// link stays as it is, nothing is made where it leads, and the journal and
// its owner file are set aside together under another name. On a file
// system without the rename that never replaces a name, the journal is set
// aside all the same, never over such a link.
TEST(SetAsideTest, AJournalIsSetAsideNeverThroughALinkPutAtItsName) {
  const struct {
    const char* Meaning;
    bool Planted;
    bool WithoutNoReplace;
  } cases[] = {
      {"a link put at the name", true, false},
      {"a file system without the rename that never replaces", false, true},
      {"both", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    QTemporaryDir dir;
    const QString path = SampleInfoFile::Path(dir.path());
    const QString held = dir.filePath(QStringLiteral(".SampleInfo.Held.bogus"));
    const QString damaged = dir.filePath(QStringLiteral(".SampleInfo.Damaged/.SampleInfo.Held.bogus"));
    const QString nowhere = dir.filePath(QStringLiteral("chosen/stolen"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("chosen"))));
    for (const QString& name : {held, QString(held + QStringLiteral(".Owner"))}) {
      QFile file(name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(name == held ? "no journal of held records\n" : "");
    }
    const CRenameRace race(
        QStringLiteral(".SampleInfo.Held.bogus"),
        [&] {
          if (c.Planted) QFile::link(nowhere, damaged);
        },
        c.WithoutNoReplace);
    EXPECT_EQ(SetAsideAnswered(SampleInfoFile::GiveBackAbandoned(path)).size(), 2)
        << "what was set aside is the answer";
    EXPECT_TRUE(race.Acted());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_EQ(QFileInfo(damaged).isSymLink(), c.Planted);
    EXPECT_FALSE(QFileInfo::exists(held));
    EXPECT_FALSE(QFileInfo::exists(held + QStringLiteral(".Owner")));
    QStringList aside = QDir(QFileInfo(damaged).path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    if (c.Planted) aside.removeAll(QFileInfo(damaged).fileName());
    ASSERT_EQ(aside.size(), 2) << qPrintable(aside.join(' '));
    EXPECT_EQ(aside[1], aside[0] + QStringLiteral(".Owner"));
    QFile journal(QFileInfo(damaged).dir().filePath(aside[0]));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_EQ(journal.readAll(), "no journal of held records\n");
  }
}

// A file is put at the name the owner file is to be set aside under in the
// very moment before its move, once its journal is in the folder of
// damaged ones: the journal comes back, and the two are set aside together
// under another name, the file put there staying as it is.
TEST(SetAsideTest, APairIsSetAsideTogetherWhenTheSecondNameIsTakenTheMomentBefore) {
  QTemporaryDir dir;
  const QString path = SampleInfoFile::Path(dir.path());
  const QString damaged = dir.filePath(QStringLiteral(".SampleInfo.Damaged"));
  ASSERT_NO_FATAL_FAILURE(Plant(dir.path()));
  const CRenameRace race(kOwner, [&] {
    QFile taken(QDir(damaged).filePath(kOwner));
    if (taken.open(QIODevice::WriteOnly)) taken.write("taken");
  });
  const QStringList answered = SetAsideAnswered(SampleInfoFile::GiveBackAbandoned(path));
  ASSERT_TRUE(race.Acted());
  EXPECT_EQ(Names(dir.path(), kHeld), QStringList()) << "nothing stays beside the file";
  QStringList aside = Names(damaged);
  ASSERT_TRUE(aside.removeOne(kOwner)) << qPrintable(aside.join(' '));
  ASSERT_EQ(aside.size(), 2) << qPrintable(aside.join(' '));
  EXPECT_TRUE(aside[0].startsWith(kJournal + QLatin1Char('-'))) << qPrintable(aside[0]);
  EXPECT_EQ(aside[1], aside[0] + QStringLiteral(".Owner"));
  QFile taken(QDir(damaged).filePath(kOwner));
  EXPECT_TRUE(taken.open(QIODevice::ReadOnly) && taken.readAll() == "taken");
  EXPECT_EQ(answered, (QStringList{QDir(damaged).filePath(aside[0]), QDir(damaged).filePath(aside[1])}));
}

// A program is killed between the two moves of a set-aside, its journal in
// the folder of damaged ones, its owner file still beside the file: the
// next look sends the owner file after its journal, and names it.
TEST(SetAsideTest, ASetAsideKilledBetweenItsTwoMovesIsFinishedByTheNextLook) {
  QTemporaryDir dir;
  const QString path = SampleInfoFile::Path(dir.path());
  const QString damaged = dir.filePath(QStringLiteral(".SampleInfo.Damaged"));
  ASSERT_NO_FATAL_FAILURE(Plant(dir.path()));
  QProcess helper;
  helper.start(QStringLiteral(TEST_HELPER), {QStringLiteral("aside"), path});
  ASSERT_TRUE(helper.waitForReadyRead(30000)) << helper.readAllStandardError().constData();
  ASSERT_EQ(helper.readLine().trimmed(), "at");
  helper.kill();
  ASSERT_TRUE(helper.waitForFinished(30000));
  ASSERT_EQ(Names(damaged), QStringList{kJournal}) << "killed between the two moves";
  ASSERT_EQ(Names(dir.path(), kHeld), QStringList{kOwner});

  const QStringList answered = SetAsideAnswered(SampleInfoFile::GiveBackAbandoned(path));
  EXPECT_EQ(Names(damaged), (QStringList{kJournal, kOwner}));
  EXPECT_EQ(Names(dir.path(), kHeld), QStringList());
  EXPECT_EQ(answered, QStringList{QDir(damaged).filePath(kOwner)});
}

// Two members of a store's group, each running the programs as an account
// of its own with the lab's umask (027), as the store's guide has them.
constexpr gid_t kGroup = 4240;
constexpr uid_t kFirst = 4241;
constexpr uid_t kSecond = 4242;

struct SMemberRun {
  int Status = -1;
  QStringList Shown;   // the failures named in the error panel
  QStringList Logged;  // and in the event log
};

// A give-back of what ended programs held beside the file pPath, as the
// member pAccount's program makes it.
SMemberRun GiveBackAs(uid_t pAccount, const QString& pPath) {
  QProcess helper;
  helper.setChildProcessModifier([pAccount] {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kGroup, kGroup, kGroup) != 0 ||
        ::setresuid(pAccount, pAccount, pAccount) != 0)
      ::_exit(127);
    ::umask(027);
  });
  helper.start(QStringLiteral(TEST_HELPER), {QStringLiteral("recover"), pPath});
  SMemberRun run;
  if (!helper.waitForFinished(30000)) return run;
  run.Status = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
  for (const QByteArray& line : helper.readAllStandardOutput().split('\n')) {
    if (line.startsWith("shown ")) run.Shown << QString::fromUtf8(line.mid(6));
    if (line.startsWith("logged ")) run.Logged << QString::fromUtf8(line.mid(7));
  }
  return run;
}

// A folder of a store the group shares (set-group-id, the group writes
// it, pMode), in pParent.
QString SharedFolder(const QString& pParent, const QString& pName, mode_t pMode) {
  const QString folder = QDir(pParent).filePath(pName);
  EXPECT_TRUE(QDir().mkdir(folder));
  EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), 0, kGroup), 0);
  EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), pMode), 0);
  return folder;
}

// A store's exchange folder the group shares, in pDir, which every
// account may only enter.
QString SharedExchange(const QTemporaryDir& pDir) {
  EXPECT_EQ(::chmod(QFile::encodeName(pDir.path()).constData(), 0711), 0);
  return SharedFolder(pDir.path(), QStringLiteral("Exchange"), 02770);
}

// A member's planted pair, pJournal's owner pJournalOwner, the owner
// file's pOwnerOwner, both read by the group.
void PlantAs(const QString& pFolder, const QString& pJournal, uid_t pJournalOwner, uid_t pOwnerOwner) {
  ASSERT_NO_FATAL_FAILURE(Plant(pFolder, pJournal));
  const QString journal = QDir(pFolder).filePath(pJournal);
  const QString owned = journal + QStringLiteral(".Owner");
  for (const auto& [file, owner] : {std::pair{journal, pJournalOwner}, std::pair{owned, pOwnerOwner}}) {
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), owner, kGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
  }
}

// The folder of damaged ones was made by the version before, with its
// maker's umask (077): only its maker enters it. The other member's
// set-aside into it fails, named with the folder's mode. Its maker's
// program, setting aside what stayed, gives the folder the group's access
// as a new one has it, and the other member's next set-aside goes in.
TEST(SetAsideTest, AFolderOfDamagedOnesAnEarlierVersionMadeIsGivenTheGroupsAccessByItsMaker) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run programs as other accounts";
  QTemporaryDir dir;
  const QString exchange = SharedExchange(dir);
  const QString path = SampleInfoFile::Path(exchange);
  const QString damaged = QDir(exchange).filePath(QStringLiteral(".SampleInfo.Damaged"));
  ASSERT_TRUE(QDir().mkdir(damaged));
  ASSERT_EQ(::chown(QFile::encodeName(damaged).constData(), kFirst, kGroup), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(damaged).constData(), 02700), 0);

  ASSERT_NO_FATAL_FAILURE(PlantAs(exchange, kJournal, kSecond, kSecond));
  SMemberRun run = GiveBackAs(kSecond, path);
  EXPECT_EQ(run.Status, 0);
  const QString refused = QStringLiteral("Files no program wrote beside the sample information file could not be set "
                                         "aside into ") +
                          damaged + QStringLiteral(": ") + QDir(exchange).filePath(kJournal) + QStringLiteral(", ") +
                          QDir(exchange).filePath(kOwner) +
                          QStringLiteral(": Permission denied (the folder's mode is drwx--S---)");
  EXPECT_EQ(run.Shown, QStringList{refused});
  EXPECT_EQ(run.Logged, QStringList{refused});
  EXPECT_EQ(Names(exchange, kHeld), (QStringList{kJournal, kOwner}));

  run = GiveBackAs(kFirst, path);
  EXPECT_EQ(run.Status, 1) << "the answer: files were set aside";
  EXPECT_EQ(Names(exchange, kHeld), QStringList());
  struct stat mode {};
  ASSERT_EQ(::stat(QFile::encodeName(damaged).constData(), &mode), 0);
  EXPECT_EQ(mode.st_mode & 07777, 02770u) << "as a new one";

  const QString second = QStringLiteral(".SampleInfo.Held.planted.second");
  ASSERT_NO_FATAL_FAILURE(PlantAs(exchange, second, kSecond, kSecond));
  run = GiveBackAs(kSecond, path);
  EXPECT_EQ(run.Status, 1) << "the answer: files were set aside";
  EXPECT_EQ(run.Shown, (QStringList{QStringLiteral("Files beside the sample information file were set aside (files no "
                                                   "program wrote: ") +
                                    QDir(damaged).filePath(second) + QStringLiteral(", ") +
                                    QDir(damaged).filePath(second + QStringLiteral(".Owner")) + QLatin1Char(')')}));
  EXPECT_EQ(Names(exchange, kHeld), QStringList());
}

// The first member's program sets aside a pair no program wrote, and so
// makes the folder of damaged ones; it is the group's as the folder beside
// it is, and the second member's program then sets aside another pair into
// it. Where a member's set-aside cannot be made (a folder of damaged ones
// only its maker may write, as an earlier version made it; an owner file
// that the folder's sticky bit keeps the member from moving, once its
// journal was moved), the pair stays beside the file, together, and the
// program names both files with the reason in the error panel and in the
// event log, a folder that keeps the member out with its mode.
TEST(SetAsideTest, EveryMemberOfTheGroupSetsAsideAndAFailureIsNamedWithItsReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run programs as other accounts";
  QTemporaryDir dir;
  const QString exchange = SharedExchange(dir);
  const QString path = SampleInfoFile::Path(exchange);
  const QString damaged = QDir(exchange).filePath(QStringLiteral(".SampleInfo.Damaged"));
  const auto aside = [&damaged](const QString& pName) {
    return QStringList{QDir(damaged).filePath(pName), QDir(damaged).filePath(pName + QStringLiteral(".Owner"))};
  };
  const auto set = [](const QStringList& pFiles) -> QString {
    return QStringLiteral("Files beside the sample information file were set aside (files no program wrote: ") +
           pFiles.join(QStringLiteral(", ")) + QLatin1Char(')');
  };

  ASSERT_NO_FATAL_FAILURE(PlantAs(exchange, QStringLiteral(".SampleInfo.Held.planted.first"), 0, 0));
  SMemberRun run = GiveBackAs(kFirst, path);
  ASSERT_EQ(run.Status, 1) << "the answer: files were set aside";
  EXPECT_EQ(run.Shown, QStringList{set(aside(QStringLiteral(".SampleInfo.Held.planted.first")))});
  struct stat made {};
  ASSERT_EQ(::stat(QFile::encodeName(damaged).constData(), &made), 0);
  EXPECT_EQ(made.st_uid, kFirst);
  EXPECT_EQ(made.st_gid, kGroup);
  EXPECT_EQ(made.st_mode & 07777, 02770u) << "shared with the group as the folder beside it";

  ASSERT_NO_FATAL_FAILURE(PlantAs(exchange, QStringLiteral(".SampleInfo.Held.planted.second"), kFirst, kFirst));
  run = GiveBackAs(kSecond, path);
  ASSERT_EQ(run.Status, 1) << "the answer: files were set aside";
  EXPECT_EQ(run.Shown, QStringList{set(aside(QStringLiteral(".SampleInfo.Held.planted.second")))});
  EXPECT_EQ(Names(exchange, kHeld), QStringList());
  EXPECT_EQ(Names(damaged).size(), 4);

  const struct {
    const char* Meaning;
    mode_t Exchange;
    mode_t Damaged;  // a folder of damaged ones the second member made where 0
    uid_t JournalOwner;
    const char* Reason;
  } cases[] = {
      {"a folder of damaged ones only its maker writes", 02770, 02750, kFirst,
       "Permission denied (the folder's mode is drwxr-s---)"},
      {"an owner file the sticky bit keeps", 03770, 0, kSecond, "Operation not permitted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QString folder = SharedFolder(dir.path(), QString::number(c.Exchange, 8), c.Exchange);
    const QString into = QDir(folder).filePath(QStringLiteral(".SampleInfo.Damaged"));
    if (c.Damaged != 0) {
      ASSERT_TRUE(QDir().mkdir(into));
      ASSERT_EQ(::chown(QFile::encodeName(into).constData(), kFirst, kGroup), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(into).constData(), c.Damaged), 0);
    }
    ASSERT_NO_FATAL_FAILURE(PlantAs(folder, kJournal, c.JournalOwner, 0));
    run = GiveBackAs(kSecond, SampleInfoFile::Path(folder));
    ASSERT_EQ(run.Status, 0);
    EXPECT_EQ(Names(folder, kHeld), (QStringList{kJournal, kOwner}));
    EXPECT_EQ(Names(into), QStringList());
    const QString named = QStringLiteral("Files no program wrote beside the sample information file could not be set "
                                         "aside into ") +
                          into + QStringLiteral(": ") + QDir(folder).filePath(kJournal) + QStringLiteral(", ") +
                          QDir(folder).filePath(kOwner) + QStringLiteral(": ") + QLatin1String(c.Reason);
    EXPECT_EQ(run.Shown, QStringList{named});
    EXPECT_EQ(run.Logged, QStringList{named});
  }
}

}  // namespace
