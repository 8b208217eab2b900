// Each record of the sample-information file once, in the file or in an
// item, where a folder's sync fails after a change of the file or a
// journal, where a writer makes the file anew after a take removed it, and
// where a journal cannot note a record held once it has left the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "kvbase/CParamSet.h"
#include "kvbase/testsupport/TestClock.h"
#include "platform/FileErrors.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"
#include "sampleprep/SampleInfoFile.h"

namespace {

class HeldRecordOnce : public ::testing::Test {
 protected:
  QString Path() const { return SampleInfoFile::Path(mDir.path()); }
  // The file pPath made with pBytes, as another program writes it.
  static void Put(const QString& pPath, const QByteArray& pBytes) {
    QFile file(pPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(pBytes) == pBytes.size());
  }
  QByteArray Content() const {
    QByteArray bytes;
    return SafeFile::ReadRegular(Path(), bytes) == 0 ? bytes : QByteArray("<gone>");
  }
  // The folder emptied, as for a store of its own.
  void Empty() const {
    for (const QString& name : QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden))
      ASSERT_TRUE(QFile::remove(QDir(mDir.path()).filePath(name)));
  }
  // The inode number of the file at pPath.
  static ino_t InodeOf(const QString& pPath) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(pPath).constData(), &info), 0) << qPrintable(pPath);
    return info.st_ino;
  }
  QStringList Journals() const {
    return QDir(mDir.path()).entryList({QStringLiteral(".SampleInfo.Held.*")}, QDir::Files | QDir::Hidden);
  }
  // The helper program pHelper started with pArgs, run up to where it
  // stops ("at"): what it said on its way.
  static QStringList RunHelperUntilAt(QProcess& pHelper, const QStringList& pArgs) {
    pHelper.start(QStringLiteral(TEST_HELPER), pArgs);
    QStringList said;
    while (!said.contains(QStringLiteral("at")) && (pHelper.canReadLine() || pHelper.waitForReadyRead(30000)))
      while (pHelper.canReadLine()) said << QString::fromUtf8(pHelper.readLine().trimmed());
    EXPECT_EQ(said.value(said.size() - 1), "at") << pHelper.readAllStandardError().constData();
    return said;
  }
  static void Kill(QProcess& pHelper) {
    pHelper.kill();
    EXPECT_TRUE(pHelper.waitForFinished(30000));
  }
  // The helper program started with pArgs, run up to where it stops, then
  // killed: what it said on its way.
  static QStringList RunHelperUntilKilled(const QStringList& pArgs) {
    QProcess helper;
    const QStringList said = RunHelperUntilAt(helper, pArgs);
    Kill(helper);
    return said;
  }

  QTemporaryDir mDir;
};

// The work of a program on the file is made with each of its folder syncs
// failing in turn, once, as on a failing disk (after the file's or a
// journal's name changed, or an owner or lock file was made): a take of a
// record among others and of the last one (which removes the file), a
// give-back into the file and into a file made anew, a let-go of records
// items hold (the journal replaced, then removed with its owner file), and
// a start's give-back of what a killed program held, into the file and
// into a file made anew. Each work goes on from what the disk holds: the
// take holds its record, the give-back counts it as back, the let-go lets
// go, the start gives back. The failure is shown, naming the file and
// saying that the change is made and a power cut may undo it. After the
// program is killed, the next start leaves each record once, in the file
// or in an item, never in none and never twice.
TEST_F(HeldRecordOnce, AFolderSyncThatFailsAfterAChangeLeavesEachRecordOnce) {
  const QByteArray two = "[Samples]\r\nSample ID\r\nA\r\nB\r\n";
  const QByteArray one = "[Samples]\r\nSample ID\r\nA\r\n";
  const struct {
    const char* Meaning;
    QString Work;
    QByteArray Original;
    QString Said;               // what the work said it did
    QByteArray Right;           // what the file holds right after the work
    QByteArray Next = {};       // after the next start (empty: the original)
    bool KilledBefore = false;  // a program killed holding A before
  } cases[] = {
      {"a take of a record among others", "take", two, "kept A", "[Samples]\r\nSample ID\r\nB\r\n"},
      {"a take of the last record", "take", one, "kept A", "<gone>"},
      {"a give-back into the file", "giveback", two, "back", two},
      {"a give-back into a file made anew", "giveback", one, "back", one},
      {"a let-go of two records items hold", "letgo", two + "C\r\n", "let go", "[Samples]\r\nSample ID\r\nC\r\n",
       "[Samples]\r\nSample ID\r\nC\r\n"},
      {"a start's give-back into the file", "recover", two, "recovered", two, {}, true},
      {"a start's give-back into a file made anew", "recover", one, "recovered", one, {}, true},
  };
  const QString unsynced = QStringLiteral(": its folder's change is made but did not reach the disk, and a power cut "
                                          "may undo it: ") +
                           PlatformError::SystemReason(EIO);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    // The syncs the work makes, none failing.
    int syncs = 0;
    for (int failing = 0; failing <= syncs; ++failing) {
      SCOPED_TRACE(failing == 0 ? std::string("no sync fails") : "sync " + std::to_string(failing) + " fails");
      ASSERT_NO_FATAL_FAILURE(Empty());
      ASSERT_NO_FATAL_FAILURE(Put(Path(), c.Original));
      if (c.KilledBefore) RunHelperUntilKilled({"hold", Path(), "take", "held"});
      const QStringList said = RunHelperUntilKilled({"unsynced", Path(), c.Work, QString::number(failing)});
      EXPECT_EQ(said.value(0), c.Said);
      if (failing == 0) {
        syncs = said.value(1).mid(6).toInt();
        EXPECT_GE(syncs, 1) << qPrintable(said.join('\n'));
      }
      EXPECT_EQ(Content(), c.Right);
      const QStringList shown = said.filter(QStringLiteral("shown "));
      if (failing == 0) {
        EXPECT_EQ(shown, QStringList());
      } else {
        ASSERT_EQ(shown.size(), 1) << qPrintable(said.join('\n'));
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("shown ") + mDir.path() + "/")) << qPrintable(shown[0]);
        EXPECT_TRUE(shown[0].endsWith(unsynced)) << qPrintable(shown[0]);
      }
      EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0) << qPrintable(PlatformError::Context());
      EXPECT_EQ(Content(), c.Next.isEmpty() ? c.Original : c.Next);
      EXPECT_EQ(Journals(), QStringList());
    }
  }
}

// A program takes the file's last record, which removes the file, and is
// killed before its journal says that the record has left it; a writer
// then gives the name a file of its own that begins with the very bytes
// the take found: the same record alone, or followed by another. The
// writer's file was made before the take, or is made after it at the inode
// number the removed file freed, as the file system often gives a new file.
// The next start asks which file it is, as for every change whose file
// reads alike made or not: another file, so the take was made, and the
// killed program's record goes back beside the writer's.
TEST_F(HeldRecordOnce, ARecordWhoseTakeRemovedTheFileGoesBackIntoAFileAWriterMadeAnew) {
  const QByteArray taken = "[Samples]\r\nSample ID\r\nB\r\n";
  const struct {
    const char* Meaning;
    QByteArray Written;
    QByteArray Next;
    bool AtFreedInode = false;
  } cases[] = {
      {"the same record", taken, "[Samples]\r\nSample ID\r\nB\r\nB\r\n"},
      {"the same record and another", "[Samples]\r\nSample ID\r\nB\r\nA\r\n",
       "[Samples]\r\nSample ID\r\nB\r\nB\r\nA\r\n"},
      {"the same record at the freed inode", taken, "[Samples]\r\nSample ID\r\nB\r\nB\r\n", true},
      {"the same record and another at the freed inode", "[Samples]\r\nSample ID\r\nB\r\nA\r\n",
       "[Samples]\r\nSample ID\r\nB\r\nB\r\nA\r\n", true},
  };
  const QString writers = Path() + QStringLiteral(".writer");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    if (!c.AtFreedInode) {
      ASSERT_NO_FATAL_FAILURE(Put(writers, c.Written));
      ASSERT_NO_FATAL_FAILURE(Put(Path(), taken));
      RunHelperUntilKilled({"hold", Path(), "take", "changed"});
    }
    // The writer's file is made right after the take removed the file, and
    // made again, the files it got before kept, until it has the removed
    // file's inode number; all again where another program took that
    // number first.
    for (int attempt = 0; c.AtFreedInode && attempt < 5 && !QFileInfo::exists(writers); ++attempt) {
      ASSERT_NO_FATAL_FAILURE(Empty());
      ASSERT_NO_FATAL_FAILURE(Put(Path(), taken));
      const ino_t removed = InodeOf(Path());
      QProcess taker;
      RunHelperUntilAt(taker, {"hold", Path(), "take", "changed"});
      QStringList others;
      for (int made = 0; made < 1000 && !QFileInfo::exists(writers); ++made) {
        const QString name = writers + QString::number(made);
        ASSERT_NO_FATAL_FAILURE(Put(name, c.Written));
        if (InodeOf(name) == removed)
          ASSERT_TRUE(QFile::rename(name, writers));
        else
          others << name;
      }
      ASSERT_NO_FATAL_FAILURE(Kill(taker));
      for (const QString& other : others) QFile::remove(other);
    }
    if (!QFileInfo::exists(writers))
      GTEST_SKIP() << "no new file got the inode number a removed one freed: the file system gives none, or "
                      "other programs took it first";
    ASSERT_EQ(Content(), "<gone>");
    ASSERT_TRUE(QFile::rename(writers, Path()));
    EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0) << qPrintable(PlatformError::Context());
    EXPECT_EQ(Content(), c.Next);
    EXPECT_EQ(Journals(), QStringList());
    QFile::remove(Path());
  }
}

// A program takes a record, and its journal cannot note it held once it
// has left the file (no file can be made for that moment): the take
// answers the record, and the error panel names the journal. Another
// program's take gets the next record at once, waiting for nothing, since
// the first program's take is made and its journal's note of the file
// tells so whatever changes the file next. Once the first program is
// killed, the next start gives its record back once, and a second start
// gives nothing.
TEST_F(HeldRecordOnce, ATakeWhoseHeldMarkCannotBeWrittenHoldsNoOtherProgramsTakeBack) {
  ASSERT_NO_FATAL_FAILURE(Put(Path(), "[Samples]\r\nSample ID\r\nA\r\nB\r\nC\r\n"));
  QProcess first;
  const QStringList said = RunHelperUntilAt(first, {"unheld", Path()});
  EXPECT_EQ(said.value(0), "kept A");
  const QStringList shown = said.filter(QStringLiteral("shown "));
  ASSERT_EQ(shown.size(), 1) << qPrintable(said.join('\n'));
  EXPECT_TRUE(shown[0].contains(QDir(mDir.path()).filePath(QStringLiteral(".SampleInfo.Held."))))
      << qPrintable(shown[0]);

  const int64_t now = TestClock().NowMs();
  CParamSet info;
  CParamSet record;
  record.Add(CParamDef::Make("SampleID", 4, "Sample ID", "", 1, "", "", "", true, 3000, 0), Variant("S"));
  SampleInfoFile::ERecord found = SampleInfoFile::ERecord::NoneYet;
  SampleInfoFile::STakenRecord taken;
  EXPECT_EQ(SampleInfoFile::ReadSampleInfoRecord(Path(), QStringLiteral("[Samples]"), record, info, found, {}, &taken),
            0);
  EXPECT_EQ(found, SampleInfoFile::ERecord::Taken);
  EXPECT_EQ(taken.Text, "B");
  EXPECT_EQ(TestClock().NowMs(), now) << "the take waited";
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nC\r\n");

  ASSERT_NO_FATAL_FAILURE(Kill(first));
  for (const char* start : {"the next start", "a second start"}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0) << qPrintable(PlatformError::Context());
    EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nA\r\nC\r\n");
  }
  EXPECT_EQ(SampleInfoFile::ItemHolds(Path(), taken), 0);
  EXPECT_EQ(Journals(), QStringList());
}

}  // namespace
