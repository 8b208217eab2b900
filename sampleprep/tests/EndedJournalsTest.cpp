// What a look at the journals of ended programs beside "SampleInfo.Txt"
// leaves on the disk and tells the user: the folders it changed synced
// once at its end, a folder of damaged ones it cannot make named with why,
// and a journal an older version left open to the group's writing
// rewritten as its program's alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SamplePrepTestSupport.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "platform/testsupport/FolderSyncs.h"
#include "sampleprep/HeldRecords.h"
#include "sampleprep/SampleInfoFile.h"
#include "services/ModAppFct.h"

namespace {

void WriteBytes(const QString& pPath, const QByteArray& pBytes) {
  QFile file(pPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(pPath);
  file.write(pBytes);
}

// A journal no program wrote and its owner file, beside the file in
// pFolder under the name pJournal.
void PlantNoJournal(const QString& pFolder, const QString& pJournal) {
  ASSERT_NO_FATAL_FAILURE(WriteBytes(QDir(pFolder).filePath(pJournal), "no journal of held records\n"));
  ASSERT_NO_FATAL_FAILURE(WriteBytes(QDir(pFolder).filePath(pJournal + QStringLiteral(".Owner")), QByteArray()));
}

QStringList HeldNames(const QString& pFolder) {
  return QDir(pFolder).entryList({QStringLiteral(".SampleInfo.Held.*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

// A look removes the owner files ended programs left without a journal and
// sets aside a pair no program wrote: it relies on none of these changes
// singly, and makes them reach the disk at its end, with one sync of each
// folder it changed (the file's and the folder of damaged ones, which an
// earlier look made, as it made the lock file).
TEST(EndedJournalsTest, ALookSyncsEachFolderItChangedOnceAtItsEnd) {
  QTemporaryDir dir;
  const QString path = SampleInfoFile::Path(dir.path());
  const QString damaged = dir.filePath(QStringLiteral(".SampleInfo.Damaged"));
  ASSERT_NO_FATAL_FAILURE(PlantNoJournal(dir.path(), QStringLiteral(".SampleInfo.Held.earlier")));
  ASSERT_EQ(SetAsideAnswered(SampleInfoFile::GiveBackAbandoned(path)).size(), 2) << "the earlier look";

  for (const char* owner : {".SampleInfo.Held.gone-1.Owner", ".SampleInfo.Held.gone-2.Owner"})
    ASSERT_NO_FATAL_FAILURE(WriteBytes(dir.filePath(QLatin1String(owner)), QByteArray()));
  ASSERT_NO_FATAL_FAILURE(PlantNoJournal(dir.path(), QStringLiteral(".SampleInfo.Held.planted")));
  const CFolderSyncs syncs;
  EXPECT_EQ(SetAsideAnswered(SampleInfoFile::GiveBackAbandoned(path)).size(), 2);
  EXPECT_EQ(HeldNames(dir.path()), QStringList()) << "the owner files went, the pair was set aside";
  EXPECT_EQ(HeldNames(damaged).size(), 4);
  EXPECT_EQ(syncs.Unsynced(dir.path()), QStringList());
  EXPECT_EQ(syncs.Unsynced(damaged), QStringList());
  EXPECT_EQ(syncs.Count(), 2) << "once for each folder";
}

// A pair no program wrote is to be set aside, but the folder of damaged
// ones cannot be made: a file has its name, or the account may not write
// the file's folder. The pair stays beside the file, and the user learns
// in the error panel and the event log which folder could not take it,
// which files stay and why.
TEST(EndedJournalsTest, AFolderOfDamagedOnesThatCannotBeMadeIsNamedWithWhy) {
  const struct {
    const char* Meaning;
    bool FileInItsPlace;
    const char* Reason;
  } cases[] = {
      {"a file in its place", true, "Not a directory"},
      {"a folder the account may not write", false, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    QTemporaryDir dir;
    const QString path = SampleInfoFile::Path(dir.path());
    const QString damaged = dir.filePath(QStringLiteral(".SampleInfo.Damaged"));
    const QString journal = dir.filePath(QStringLiteral(".SampleInfo.Held.planted"));
    // The lock file, as an earlier take made it.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(dir.filePath(QStringLiteral(".SampleInfo.Lock")), QByteArray()));
    ASSERT_NO_FATAL_FAILURE(PlantNoJournal(dir.path(), QStringLiteral(".SampleInfo.Held.planted")));
    if (c.FileInItsPlace) ASSERT_NO_FATAL_FAILURE(WriteBytes(damaged, "a file"));
    const int64_t mark = CAppServices::PanelMark();
    {
      std::optional<CReadOnlyFolder> readOnly;
      if (!c.FileInItsPlace) {
        readOnly.emplace(dir.path());
        if (!readOnly->Holds()) continue;
      }
      EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(path), 0) << qPrintable(CErrorService::Context());
    }
    const QString named = QStringLiteral("Files no program wrote beside the sample information file could not be set "
                                         "aside into ") +
                          damaged + QStringLiteral(": ") + journal + QStringLiteral(", ") + journal +
                          QStringLiteral(".Owner: ") + QLatin1String(c.Reason);
    EXPECT_EQ(CAppServices::ErrorsSince(mark), QStringList{named});
    EXPECT_EQ(ModAppFct::ErrorsLoggedSince(mark), QStringList{named});
    EXPECT_EQ(HeldNames(dir.path()), (QStringList{".SampleInfo.Held.planted", ".SampleInfo.Held.planted.Owner"}));
  }
}

// An older version wrote journals that the group could write, in a folder
// the group shares. A program ended holding two records in such a journal:
// the look gives one back and keeps the other, which the file has no place
// for, rewriting the journal: the group still reads it, and no longer
// writes it, as for every journal a program of this version writes.
TEST(EndedJournalsTest, AJournalAnOlderVersionLeftGroupWritableIsRewrittenWithoutTheGroupsWrite) {
  QTemporaryDir dir;
  const QString path = SampleInfoFile::Path(dir.path());
  ASSERT_NO_FATAL_FAILURE(WriteBytes(path, "[Samples]\r\nSample ID\r\nC\r\n"));
  const auto held = [](quint64 pId, const char* pHeader, const char* pCaptions, const char* pLine) {
    HeldRecords::SEntry entry;
    entry.Id = pId;
    entry.Header = QLatin1String(pHeader);
    entry.Captions = pCaptions;
    entry.Line = pLine;
    return entry;
  };
  const QString journal = dir.filePath(QStringLiteral(".SampleInfo.Held.older-7-x"));
  ASSERT_NO_FATAL_FAILURE(WriteBytes(journal, HeldRecords::JournalText({held(1, "[Standards]", "Standard ID", "S1"),
                                                                 held(2, "[Samples]", "Sample ID", "A")})));
  ASSERT_NO_FATAL_FAILURE(WriteBytes(journal + QStringLiteral(".Owner"), QByteArray()));
  ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0664), 0);

  EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(path), 0);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "[Samples]\r\nSample ID\r\nA\r\nC\r\n");
  QList<HeldRecords::SEntry> kept;
  QFile rewritten(journal);
  ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
  ASSERT_TRUE(HeldRecords::ReadJournal(rewritten.readAll(), kept));
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept.first().Line, "S1");
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(journal).constData(), &info), 0);
  EXPECT_EQ(QString::number(info.st_mode & 0777, 8), "644");
}

}  // namespace
