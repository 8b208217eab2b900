// Whole-file writes: a new file never in place of anything, the
// temporaries a killed save leaves, and the group and mode a store shared
// by several accounts keeps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "kvbase/testsupport/FullDisk.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "kvbase/testsupport/PrivateMount.h"
#include "kvbase/testsupport/RenameRace.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "platform/Descriptor.h"
#include "platform/FolderWalk.h"
#include "platform/KeptCopies.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"
#include "platform/testsupport/FolderSyncs.h"
#include "platform/testsupport/OtherAccount.h"

namespace {

QByteArray FileBytes(const QString& pPath) {
  QFile file(pPath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void PutFile(const QString& pPath, const QByteArray& pBytes) {
  QFile file(pPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pBytes);
}

struct stat LinkStat(const QString& pPath) {
  struct stat info {};
  EXPECT_EQ(::lstat(QFile::encodeName(pPath).constData(), &info), 0) << qPrintable(pPath);
  return info;
}

mode_t ModeOf(const QString& pPath) { return LinkStat(pPath).st_mode & 07777; }

// A group this process may give its files other than the one they get by
// default; 0 when it has none (then the group checks are left out).
gid_t OtherGroup() {
  if (::geteuid() == 0) return ::getegid() == 4242 ? 4243 : 4242;
  std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)));
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<size_t>(i)] != ::getegid()) return groups[static_cast<size_t>(i)];
  return 0;
}

QStringList FolderEntries(const QString& pFolder) {
  return QDir(pFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    mPrevious = ::umask(022);
  }
  void TearDown() override { ::umask(mPrevious); }
  QString Path(const QString& pName) const { return mDir.filePath(pName); }

  QTemporaryDir mDir;
  mode_t mPrevious = 022;
};

// Files of every size read whole: the empty one, small ones, and large ones
// whose buffer is mapped at once, also from an offset; and what has no size
// to go by (a pipe) read on to its end.
TEST_F(SafeFileTest, ReadsAFileWholeWhateverItsSize) {
  for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(65537), qsizetype(5 << 20) + 7}) {
    QByteArray content(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7919 % 251);
    const QString path = Path(QStringLiteral("read%1").arg(size));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QByteArray read("left over");
    ASSERT_EQ(SafeFile::ReadRegular(path, read), 0);
    EXPECT_TRUE(read == content) << size;
    if (size < 3) continue;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 2, SEEK_SET), 2);
    ASSERT_EQ(SafeFile::ReadToEnd(fd, read), 0);
    EXPECT_TRUE(read == content.mid(2)) << size;
    ::close(fd);
  }
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const QByteArray piped(200000, 'p');
  std::thread writer([&] {
    (void)!::write(ends[1], piped.constData(), static_cast<size_t>(piped.size()));
    ::close(ends[1]);
  });
  QByteArray read;
  EXPECT_EQ(SafeFile::ReadToEnd(ends[0], read), 0);
  writer.join();
  ::close(ends[0]);
  EXPECT_TRUE(read == piped);
}

// A reader that bounds what it takes in (a log any member may have made
// huge) gets Overflow for more, and nothing past the byte after the bound
// is read, even from a file whose size says nothing.
TEST_F(SafeFileTest, AReadStopsAtItsBound) {
  const QString path = Path("bounded");
  PutFile(path, QByteArray(1000, 'b'));
  QByteArray read("left over");
  EXPECT_EQ(SafeFile::ReadRegular(path, read, 1000), 0);
  EXPECT_EQ(read.size(), 1000);
  read = "left over";
  EXPECT_EQ(SafeFile::ReadRegular(path, read, 999), PlatformError::Overflow);
  EXPECT_EQ(read, "left over");
  EXPECT_EQ(PlatformError::Context(), path + ": larger than 999 bytes");

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const QByteArray piped(300000, 'p');
  std::thread writer([&] {
    (void)!::write(ends[1], piped.constData(), static_cast<size_t>(piped.size()));
    ::close(ends[1]);
  });
  EXPECT_EQ(SafeFile::ReadToEnd(ends[0], read, 1000), PlatformError::Overflow);
  QByteArray rest;
  EXPECT_EQ(SafeFile::ReadToEnd(ends[0], rest), 0);
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(rest.size(), piped.size() - 1001);
}

TEST_F(SafeFileTest, CreateNeverTakesANameSomethingHas) {
  const QString outside = Path("outside.txt");
  PutFile(outside, "not the store's");
  ASSERT_TRUE(QDir().mkdir(Path("folder.res")));
  PutFile(Path("file.res"), "earlier result");
  ASSERT_TRUE(QFile::link(outside, Path("link.res")));
  ASSERT_TRUE(QFile::link(Path("nowhere.txt"), Path("dangling.res")));
  for (const char* name : {"file.res", "folder.res", "link.res", "dangling.res"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SafeFile::Create(Path(name), "new", SafeFile::EAccess::Shared), PlatformError::FileExists);
  }
  EXPECT_EQ(FileBytes(Path("file.res")), "earlier result");
  EXPECT_EQ(FileBytes(outside), "not the store's");
  EXPECT_FALSE(QFileInfo::exists(Path("nowhere.txt")));
  EXPECT_TRUE(QFileInfo(Path("dangling.res")).isSymLink());

  EXPECT_EQ(SafeFile::Create(Path("free.res"), "new", SafeFile::EAccess::Shared), 0);
  EXPECT_EQ(FileBytes(Path("free.res")), "new");
  EXPECT_EQ(SafeFile::Create(Path("free.res"), "second", SafeFile::EAccess::Shared), PlatformError::FileExists);
  EXPECT_EQ(FileBytes(Path("free.res")), "new");
  EXPECT_EQ(SafeFile::Create(Path("missing/x.res"), "new", SafeFile::EAccess::Shared), PlatformError::PathNotFound);
}

// A move gives the file itself the new name or fails, whatever took the
// name in the very moment before the move, after every look a caller could
// take (a file, a folder, a link that leads nowhere or to a file elsewhere,
// another account's among them), on a file system with the rename that
// never replaces a name and on one without it: the taken name and what a
// link there leads to stay as they are, no file is made where it leads,
// and the file stays where it was. A link at the name moved goes as the
// link it is; nothing at it is told as a missing file.
TEST_F(SafeFileTest, AMoveNeverTakesANameSomethingHasNorFollowsALinkThere) {
  const CSharedFolder shared(mDir.path());
  const QString from = shared.Path("left.res");
  const QString to = shared.Path("kept.res");
  const QString outside = Path("outside.txt");
  const QString nowhere = Path("nowhere.txt");
  enum class ETaken { No, File, Folder, LinkToNowhere, LinkToAFile, ForeignLink };
  const struct {
    const char* Meaning;
    ETaken Taken;
  } cases[] = {
      {"a free name", ETaken::No},
      {"a file", ETaken::File},
      {"a folder", ETaken::Folder},
      {"a link that leads nowhere", ETaken::LinkToNowhere},
      {"a link to a file elsewhere", ETaken::LinkToAFile},
      {"another account's link", ETaken::ForeignLink},
  };
  for (const bool withoutNoReplace : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Meaning) + (withoutNoReplace ? ", without the rename that never replaces" : ""));
      QFile::remove(to);
      QDir().rmdir(to);
      PutFile(from, "left copy");
      PutFile(outside, "not the store's");
      const ino_t file = LinkStat(from).st_ino;
      bool planted = true;
      const CRenameRace race(
          QStringLiteral("kept.res"),
          [&] {
            switch (c.Taken) {
              case ETaken::No: break;
              case ETaken::File: PutFile(to, "taken"); break;
              case ETaken::Folder: planted = QDir().mkdir(to); break;
              case ETaken::LinkToNowhere: planted = QFile::link(nowhere, to); break;
              case ETaken::LinkToAFile: planted = QFile::link(outside, to); break;
              case ETaken::ForeignLink: planted = CSharedFolder::PlantForeignLink(nowhere, to); break;
            }
          },
          withoutNoReplace);
      PlatformError::SetContext(QString());
      const int32_t error = SafeFile::Move(from, to);
      EXPECT_TRUE(race.Acted());
      // This account cannot make a link another account owns.
      if (!planted) continue;
      EXPECT_EQ(FileBytes(outside), "not the store's");
      EXPECT_FALSE(QFileInfo::exists(nowhere));
      if (c.Taken == ETaken::No) {
        EXPECT_EQ(error, 0);
        EXPECT_FALSE(QFileInfo::exists(from));
        EXPECT_EQ(LinkStat(to).st_ino, file) << "the file itself, not a copy";
        EXPECT_EQ(FileBytes(to), "left copy");
      } else {
        EXPECT_EQ(error, PlatformError::FileExists);
        EXPECT_TRUE(PlatformError::Context().startsWith(to + ": ")) << qPrintable(PlatformError::Context());
        EXPECT_EQ(LinkStat(from).st_ino, file);
        EXPECT_EQ(FileBytes(from), "left copy");
        const bool link = c.Taken != ETaken::File && c.Taken != ETaken::Folder;
        EXPECT_EQ(QFileInfo(to).isSymLink(), link);
        if (c.Taken == ETaken::File) EXPECT_EQ(FileBytes(to), "taken");
        if (c.Taken == ETaken::Folder) EXPECT_EQ(FolderEntries(to), QStringList());
      }
    }
  }
  QFile::remove(to);
  QFile::remove(from);
  ASSERT_TRUE(QFile::link(outside, from));
  EXPECT_EQ(SafeFile::Move(from, to), 0);
  EXPECT_EQ(QFileInfo(to).symLinkTarget(), outside);
  EXPECT_FALSE(QFileInfo(from).isSymLink());
  PlatformError::SetContext(QString());
  EXPECT_EQ(SafeFile::Move(from, shared.Path("other.res")), PlatformError::FileNotFound);
  EXPECT_TRUE(PlatformError::Context().startsWith(from + ": ")) << qPrintable(PlatformError::Context());
}

// A move to another file system fails, and says so, where the system's
// rename cannot make it: a copy in its place could be written through a
// link put at the name. The file stays where it was, and nothing is made
// at the other name.
TEST_F(SafeFileTest, AMoveToAnotherFileSystemFailsInsteadOfCopying) {
  const QString from = Path("left.res");
  const QString away = Path("away");
  ASSERT_TRUE(QDir().mkdir(away));
  PutFile(from, "left copy");
  const COtherFileSystem other(away);
  if (!other.Holds()) GTEST_SKIP() << "this account cannot mount a file system";
  PlatformError::SetContext(QString());
  EXPECT_EQ(SafeFile::Move(from, away + "/kept.res"), PlatformError::PathFileAccess);
  EXPECT_TRUE(PlatformError::Context().startsWith(away + "/kept.res: on another file system than " + from))
      << qPrintable(PlatformError::Context());
  EXPECT_EQ(FileBytes(from), "left copy");
  EXPECT_EQ(FolderEntries(away), QStringList());
}

// Writers that save into one folder at the same moment, each taking the
// first of the names "R", "R_2", ... that it can create: every save gets a
// name of its own, and none replaces another's file. (Threads, whose opens
// and locks meet as those of separate programs do.)
TEST_F(SafeFileTest, WritersCreatingTheSameNamesAtOnceEachGetTheirOwn) {
  constexpr int kWriters = 6;
  std::latch start(kWriters);
  std::vector<int> outcome(kWriters, -1);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      start.arrive_and_wait();
      for (int counter = 1; counter <= kWriters; ++counter) {
        const QString name = Path(counter == 1 ? QStringLiteral("R") : QStringLiteral("R_%1").arg(counter));
        const int32_t error = SafeFile::Create(name, QByteArray::number(w), SafeFile::EAccess::Shared);
        outcome[static_cast<size_t>(w)] = error;
        if (error != PlatformError::FileExists) return;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(outcome, std::vector<int>(kWriters, 0)) << "a save found no name of its own";
  QStringList contents;
  for (const QString& name : FolderEntries(mDir.path())) contents << QString::fromLatin1(FileBytes(Path(name)));
  contents.sort();
  EXPECT_EQ(contents, (QStringList{"0", "1", "2", "3", "4", "5"}));
}

// A save killed half-way leaves its temporary ".tavrix-save-<random>"; a
// save that still writes holds it locked. The next save into the folder
// removes the first and leaves everything else, files that merely look
// alike among them.
TEST_F(SafeFileTest, TheNextSaveRemovesTheTemporariesOfKilledSavesOnly) {
  const QStringList notOurs{".tavrix-save-", ".tavrix-save-ABC", ".tavrix-save-a.b", "Result.res.k3j2h1",
                            "tavrix-save-abc"};
  for (const QString& name : notOurs) PutFile(Path(name), "someone's");
  PutFile(Path(".tavrix-save-dead1"), "half a record");
  PutFile(Path("outside"), "outside");
  ASSERT_TRUE(QFile::link(Path("outside"), Path(".tavrix-save-link1")));
  // A live writer: its lock is held by another open of the file.
  PutFile(Path(".tavrix-save-live1"), "being written");
  const int held = ::open(QFile::encodeName(Path(".tavrix-save-live1")).constData(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_EQ(SafeFile::Replace(Path("Saved.res"), "whole", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared), 0);
  QStringList expected = notOurs;
  expected << ".tavrix-save-link1" << ".tavrix-save-live1" << "Saved.res" << "outside";
  expected.sort();
  EXPECT_EQ(FolderEntries(mDir.path()), expected);
  EXPECT_EQ(FileBytes(Path("outside")), "outside");
  ::close(held);

  // Once the writer has gone, its temporary goes too; so do Create's.
  PutFile(Path(".tavrix-save-dead2"), "");
  EXPECT_EQ(SafeFile::Create(Path("New.res"), "whole", SafeFile::EAccess::Shared), 0);
  EXPECT_FALSE(QFileInfo::exists(Path(".tavrix-save-live1")));
  EXPECT_FALSE(QFileInfo::exists(Path(".tavrix-save-dead2")));
  EXPECT_EQ(SafeFile::RemoveStaleTemporaries(mDir.path()), 0) << "a finished save leaves no temporary";
}

// In a folder that others filled with thousands of names, each save looks
// at a piece of them only, and one of the next few removes a killed save's
// temporary.
TEST_F(SafeFileTest, AKilledSavesTemporaryAmongThousandsOfNamesGoesWithinAFewSaves) {
  for (int i = 0; i < 5000; ++i) ASSERT_NO_FATAL_FAILURE(PutFile(Path(QStringLiteral("planted-%1").arg(i)), ""));
  PutFile(Path(".tavrix-save-dead1"), "half a record");
  int saves = 0;
  while (QFileInfo::exists(Path(".tavrix-save-dead1")) && saves < 20) {
    ASSERT_EQ(SafeFile::Replace(Path("Saved.res"), "whole", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared), 0);
    ++saves;
  }
  EXPECT_FALSE(QFileInfo::exists(Path(".tavrix-save-dead1")));
  EXPECT_LE(saves, 5000 / FolderWalk::kNamesAWalk + 2) << "each save goes on where the last one stopped";
}

// A few bytes written in place, where no file can be made beside the file:
// only into the one a replace wrote there, never what a link leads to nor
// another file put in its place, and never past its end. A write that
// fails leaves the file as it was.
TEST_F(SafeFileTest, AWriteInPlaceGoesOnlyIntoTheFileItWasGiven) {
  enum class EPlace { TheFile, ALink, AnotherFile, PastItsEnd, AFullDisk };
  const struct {
    const char* Meaning;
    EPlace Place;
    int32_t Answer;
    QByteArray After;  // what the path holds afterwards
  } cases[] = {
      {"the file written", EPlace::TheFile, 0, "the endedr content"},
      {"a link in its place", EPlace::ALink, PlatformError::PathFileAccess, "the link's target"},
      {"another file in its place", EPlace::AnotherFile, PlatformError::PathFileAccess, "another file"},
      {"a write past its end", EPlace::PastItsEnd, PlatformError::PathFileAccess, "the longer content"},
      {"a disk that fills up", EPlace::AFullDisk, PlatformError::DeviceIO, "the longer content"},
  };
  const QString path = Path("journal");
  const QString elsewhere = Path("elsewhere");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    SafeFile::SFileId written;
    ASSERT_EQ(SafeFile::Replace(path, "the longer content", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared,
                                written),
              0);
    // A link to another file, or another file, takes the name.
    if (c.Place == EPlace::ALink || c.Place == EPlace::AnotherFile) {
      PutFile(elsewhere, c.After);
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_TRUE(c.Place == EPlace::ALink ? QFile::link(elsewhere, path) : QFile::rename(elsewhere, path));
    }
    std::optional<CFullDisk> full;
    if (c.Place == EPlace::AFullDisk) full.emplace(3);
    const int32_t answer = SafeFile::WriteInPlace(path, c.Place == EPlace::PastItsEnd ? 15 : 4, "ended", written);
    full.reset();
    EXPECT_EQ(answer, c.Answer);
    EXPECT_EQ(FileBytes(path), c.After);
    if (c.Place == EPlace::ALink) EXPECT_TRUE(QFileInfo(path).isSymLink());
    QFile::remove(path);
    QFile::remove(elsewhere);
  }
}

// A publish watch is told, right before each write of its thread becomes
// visible under its name, which file that will be and what it will hold;
// a write the watch makes itself is not told to it. What it was told then
// says whether the write happened: at the name, or under a name its copy
// is kept under beside it, also in another file of the same bytes; not
// for other bytes at the name, a file cut short, or a write that never
// came.
TEST_F(SafeFileTest, APublishWatchKnowsTheFileAboutToHoldAWriteAndLaterWhetherItDoes) {
  const QString path = Path("Copy.res");
  QList<SafeFile::SPublished> told;
  {
    const SafeFile::CPublishWatch watch([&](const SafeFile::SPublished& pPublished) {
      told << pPublished;
      EXPECT_EQ(SafeFile::StillHolds(pPublished), SafeFile::EHolds::No) << "not yet there";
      EXPECT_EQ(SafeFile::Replace(Path("note"), "a note", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared), 0);
    });
    ASSERT_EQ(SafeFile::Replace(path, QByteArray(5000, 'x') + "end", SafeFile::ELinks::Refuse,
                                SafeFile::EAccess::Shared),
              0);
    ASSERT_EQ(SafeFile::Create(Path("New.res"), "new", SafeFile::EAccess::Shared), 0);
  }
  ASSERT_EQ(SafeFile::Replace(Path("unwatched"), "x", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared), 0);
  ASSERT_EQ(told.size(), 2) << "the watch's own note and the write after it are not told";
  const SafeFile::SPublished& copy = told[0];
  EXPECT_EQ(copy.Path, path);
  EXPECT_EQ(copy.Size, 5003);
  SafeFile::SPublished read;
  ASSERT_TRUE(SafeFile::SPublished::FromText(copy.Text(), read));
  EXPECT_EQ(read, copy);
  EXPECT_EQ(SafeFile::StillHolds(copy), SafeFile::EHolds::Yes);
  EXPECT_EQ(SafeFile::StillHolds(told[1]), SafeFile::EHolds::Yes);

  const QString kept = Path("Copy(12.00.00_16.12.2026).res");
  ASSERT_EQ(SafeFile::Move(path, kept), 0);
  EXPECT_EQ(SafeFile::StillHolds(copy), SafeFile::EHolds::Yes) << "kept under its time beside the name";
  PutFile(path, QByteArray(5000, 'x') + "end");
  EXPECT_EQ(SafeFile::StillHolds(copy), SafeFile::EHolds::Yes) << "another file at the name is passed over";
  ASSERT_TRUE(QFile::remove(kept));
  EXPECT_EQ(SafeFile::StillHolds(copy), SafeFile::EHolds::Yes) << "the same bytes in another file";
  PutFile(path, QByteArray(5000, 'y') + "end");
  EXPECT_EQ(SafeFile::StillHolds(copy), SafeFile::EHolds::No) << "other bytes in the file";
  SafeFile::SPublished longer = told[1];
  longer.Size += 1;
  EXPECT_EQ(SafeFile::StillHolds(longer), SafeFile::EHolds::No) << "a write cut short";
  SafeFile::SPublished other = told[1];
  other.Tail[0] = char(other.Tail[0] ^ 1);
  EXPECT_EQ(SafeFile::StillHolds(other), SafeFile::EHolds::No) << "other bytes at its end";
  for (const QByteArray& text : {QByteArray(), QByteArray("1 2 3 ab cd"), QByteArray(copy.Text() + " more"),
                                 copy.Text().replace(" ", "  ")})
    EXPECT_FALSE(SafeFile::SPublished::FromText(text, read)) << text.constData();
}

// The bytes of every file below pFrom, made anew below pTo: a store
// restored from a copy, each file another (other inodes) of the same bytes.
void CopyTree(const QString& pFrom, const QString& pTo) {
  QDirIterator it(pFrom, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString from = it.next();
    const QString to = pTo + from.mid(pFrom.size());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
    ASSERT_NO_FATAL_FAILURE(PutFile(to, FileBytes(from)));
  }
}

// A note kept in a store's exchange folder finds the file it names from
// there, by what it holds: in the store moved, copied back in place (other
// inodes), copied elsewhere (another path) or named past a link and "..",
// the same bytes hold the write, and a write cut short does not; a file
// outside the store is found at its path. The note's text keeps the path
// from the folder; a note an earlier version wrote, which named the file
// by its device and inode too, is read and decided by what the file at its
// path holds.
TEST_F(SafeFileTest, ANoteFindsItsFileByWhatItHoldsWhereverTheStoreIsMovedOrCopied) {
  const QString store = Path("store");
  const QString copyName = QStringLiteral("/System/Temp/TempData_lab1.res");
  ASSERT_TRUE(QDir().mkpath(store + QStringLiteral("/Data/Exchange")));
  ASSERT_TRUE(QDir().mkpath(store + QStringLiteral("/System/Temp")));
  ASSERT_TRUE(QDir().mkpath(Path("results")));
  QList<SafeFile::SPublished> told;
  {
    const SafeFile::CPublishWatch watch([&](const SafeFile::SPublished& pPublished) { told << pPublished; });
    ASSERT_EQ(SafeFile::Replace(store + copyName, QByteArray(6000, 'c') + "copy", SafeFile::ELinks::Refuse,
                                SafeFile::EAccess::Shared),
              0);
    ASSERT_EQ(SafeFile::Replace(Path("results/R.res"), "result", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared),
              0);
  }
  ASSERT_EQ(told.size(), 2);
  const auto kept = [&](SafeFile::SPublished pPublished) {
    pPublished.KeptIn(store + QStringLiteral("/Data/Exchange"));
    SafeFile::SPublished read;
    EXPECT_TRUE(SafeFile::SPublished::FromText(pPublished.Text(), read));
    EXPECT_EQ(read, pPublished);
    return read;
  };
  const SafeFile::SPublished copy = kept(told[0]);
  const SafeFile::SPublished result = kept(told[1]);
  EXPECT_EQ(copy.Relative, QStringLiteral("../../System/Temp/TempData_lab1.res"));
  EXPECT_EQ(result.Relative, QStringLiteral("../../../results/R.res"));
  const auto holds = [&](const SafeFile::SPublished& pPublished, const QString& pStore) {
    return SafeFile::StillHolds(pPublished, pStore + QStringLiteral("/Data/Exchange"));
  };
  EXPECT_EQ(holds(copy, store), SafeFile::EHolds::Yes);
  EXPECT_EQ(holds(result, store), SafeFile::EHolds::Yes);

  ASSERT_NO_FATAL_FAILURE(CopyTree(store, Path("store.copy")));
  ASSERT_TRUE(QDir(store).removeRecursively());
  ASSERT_TRUE(QDir().rename(Path("store.copy"), store));
  EXPECT_EQ(holds(copy, store), SafeFile::EHolds::Yes) << "copied back in place";

  const QString moved = Path("elsewhere/deeper/store");
  ASSERT_TRUE(QDir().mkpath(Path("elsewhere/deeper")));
  ASSERT_TRUE(QDir().rename(store, moved));
  EXPECT_EQ(holds(copy, moved), SafeFile::EHolds::Yes) << "moved";
  EXPECT_EQ(SafeFile::StillHolds(copy), SafeFile::EHolds::No) << "nothing at the path as written";
  EXPECT_EQ(holds(result, moved), SafeFile::EHolds::Yes) << "outside the store, at its path";

  const QString copied = Path("copied/store");
  ASSERT_NO_FATAL_FAILURE(CopyTree(moved, copied));
  ASSERT_TRUE(QDir(Path("elsewhere")).removeRecursively());
  EXPECT_EQ(holds(copy, copied), SafeFile::EHolds::Yes) << "copied elsewhere";

  // "link/../store" is where the link leads, up one: not the decoy
  // "store" beside the link, which holds other bytes.
  ASSERT_TRUE(QDir().mkpath(Path("copied/inner")));
  ASSERT_TRUE(QFile::link(Path("copied/inner"), Path("link")));
  ASSERT_TRUE(QDir().mkpath(Path("store/System/Temp")));
  ASSERT_NO_FATAL_FAILURE(PutFile(Path("store") + copyName, QByteArray(6000, 'd') + "copy"));
  EXPECT_EQ(holds(copy, Path("link/../store")), SafeFile::EHolds::Yes) << "past a link and \"..\"";
  ASSERT_NO_FATAL_FAILURE(PutFile(copied + copyName, QByteArray(6000, 'c')));
  EXPECT_EQ(holds(copy, copied), SafeFile::EHolds::No) << "a write cut short";
  ASSERT_NO_FATAL_FAILURE(PutFile(copied + copyName, QByteArray(6000, 'c') + "copy"));

  // An earlier version's note: device, inode, size, tail, path.
  SafeFile::SPublished earlier;
  const QByteArray path = (copied + copyName).toUtf8().toHex();
  ASSERT_TRUE(SafeFile::SPublished::FromText(
      "2049 1234 " + QByteArray::number(copy.Size) + ' ' + copy.Tail.toHex() + ' ' + path, earlier));
  EXPECT_EQ(earlier.Relative, QString());
  EXPECT_EQ(SafeFile::StillHolds(earlier, copied + QStringLiteral("/Data/Exchange")), SafeFile::EHolds::Yes)
      << "another file at its path with the same bytes";

  // No path from a folder named with a ".." below what the two share.
  SafeFile::SPublished down = told[0];
  down.KeptIn(store + QStringLiteral("/Data/Other/../Exchange"));
  EXPECT_EQ(down.Relative, QString());
}

// A note's text holds its paths up to kPathLimit bytes each, and is then
// no longer than kTextLimit; a longer path is none a note holds, and a
// path from the folder that would be longer is left out.
TEST_F(SafeFileTest, ANotesTextHasALimit) {
  SafeFile::SPublished note;
  note.Path = QLatin1Char('/') + QString(SafeFile::kPathLimit - 1, QLatin1Char('p'));
  note.Relative = QString(SafeFile::kPathLimit, QLatin1Char('r'));
  note.Size = qint64(1) << 50;
  note.Tail = QByteArray(32, 't');
  SafeFile::SPublished read;
  ASSERT_TRUE(SafeFile::SPublished::FromText(note.Text(), read));
  EXPECT_EQ(read, note);
  EXPECT_EQ(note.Text().size(), SafeFile::kTextLimit);
  note.Relative += QLatin1Char('r');
  EXPECT_FALSE(SafeFile::SPublished::FromText(note.Text(), read));
  note.KeptIn(QStringLiteral("/a/b"));
  EXPECT_EQ(note.Relative, QString()) << "one .. too many";
  note.Path = QStringLiteral("/a/") + QString(SafeFile::kPathLimit - 2, QLatin1Char('p'));
  note.KeptIn(QStringLiteral("/a"));
  EXPECT_EQ(note.Relative, note.Path.mid(3));
}

// The names a crash copy is kept under beside its own: its time, and a
// counter from the second copy of a second on; nothing else, not the
// names of an account whose name begins as this one's.
TEST_F(SafeFileTest, TheKeptNamesOfAFileAreExactlyThoseItsCopiesAreKeptUnder) {
  const QDateTime time(QDate(2026, 12, 16), QTime(9, 5, 7));
  EXPECT_EQ(KeptCopies::Name(QStringLiteral("/t/TempData_lab1.res"), time, 1),
            QStringLiteral("/t/TempData_lab1(09.05.07_16.12.2026).res"));
  EXPECT_EQ(KeptCopies::Name(QStringLiteral("/t.d/Copy"), time, 999),
            QStringLiteral("/t.d/Copy(09.05.07_16.12.2026)_999"));
  const struct {
    const char* Name;
    bool Kept;
  } names[] = {
      {"TempData_lab1(09.05.07_16.12.2026).res", true},
      {"TempData_lab1(09.05.07_16.12.2026)_2.res", true},
      {"TempData_lab1(23.59.59_31.12.1999)_999.res", true},
      {"TempData_lab1.res", false},
      {"TempData_lab12.res", false},
      {"TempData_lab12(09.05.07_16.12.2026).res", false},
      {"TempData_lab1(09.05.07_16.12.2026)_1.res", false},
      {"TempData_lab1(09.05.07_16.12.2026)_02.res", false},
      {"TempData_lab1(09.05.07_16.12.2026)_1000.res", false},
      {"TempData_lab1(09.05.07_16.12.2026)_2.txt", false},
      {"TempData_lab1(09.05.07_16.12.26).res", false},
      {"TempData_lab1(09.05.07_16.12.2026)(09.05.07_16.12.2026).res", false},
      {"TempData_lab1(x9.05.07_16.12.2026).res", false},
  };
  for (const auto& n : names)
    EXPECT_EQ(KeptCopies::Of("TempData_lab1.res", n.Name), n.Kept) << n.Name;
  EXPECT_TRUE(KeptCopies::Of("Copy", "Copy(09.05.07_16.12.2026)_3"));
}

// Beside hundreds and thousands of copies kept of the crash copy, and of
// an account's whose name begins as this one's, a look decides every
// time: a note whose write never came is held by no copy, and one a kept
// copy holds is held. A file of the other account's this one may not
// read changes nothing; one of its own kept names that may hold the note
// and cannot be read leaves it undecided, named with why.
TEST_F(SafeFileTest, ALookBesideThousandsOfKeptCopiesDecidesEveryTime) {
  const QString folder = Path("Temp");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("/TempData_lab1.res");
  const QString other = folder + QStringLiteral("/TempData_lab12.res");
  SafeFile::SPublished noted;
  {
    const SafeFile::CPublishWatch watch([&](const SafeFile::SPublished& pPublished) { noted = pPublished; });
    ASSERT_EQ(SafeFile::Replace(path, "the crash copy as noted", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared),
              0);
  }
  SafeFile::SPublished never = noted;
  never.Size += 5;
  const QDateTime start(QDate(2026, 1, 1), QTime(8, 0, 0));
  int made = 0;
  for (const int copies : {300, 3000}) {
    SCOPED_TRACE(copies);
    // Copies of both accounts, each at least as long as the note: every
    // one of this account's is read.
    for (; made < copies; ++made) {
      const QDateTime time = start.addSecs(made / 3);
      const QByteArray bytes = QByteArray("another session's copy " + QByteArray::number(made)).leftJustified(64, '.');
      ASSERT_NO_FATAL_FAILURE(PutFile(KeptCopies::Name(path, time, made % 3 + 1), bytes));
      ASSERT_NO_FATAL_FAILURE(PutFile(KeptCopies::Name(other, time, made % 3 + 1), "the crash copy as noted"));
    }
    for (int look = 0; look < 20; ++look) {
      ASSERT_EQ(SafeFile::StillHolds(never), SafeFile::EHolds::No) << look;
      ASSERT_EQ(SafeFile::StillHolds(noted), SafeFile::EHolds::Yes) << look;
    }
    const QString kept = KeptCopies::Name(path, start.addDays(1), 2);
    ASSERT_TRUE(QFile::rename(path, kept));
    for (int look = 0; look < 20; ++look) {
      ASSERT_EQ(SafeFile::StillHolds(never), SafeFile::EHolds::No) << look;
      ASSERT_EQ(SafeFile::StillHolds(noted), SafeFile::EHolds::Yes) << look;
    }
    ASSERT_TRUE(QFile::rename(kept, path));
  }
  if (!COtherAccount::Possible()) GTEST_SKIP() << "no other account to look as";
  ASSERT_NO_FATAL_FAILURE(PutFile(other, "the crash copy as noted, the other account's own"));
  ASSERT_TRUE(QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  {
    const CReadOnlyFolder asAnother(folder, 0755);
    EXPECT_EQ(SafeFile::StillHolds(never), SafeFile::EHolds::No);
    EXPECT_EQ(SafeFile::StillHolds(noted), SafeFile::EHolds::Yes);
  }
  const QString kept = KeptCopies::Name(path, start.addDays(1), 1);
  ASSERT_TRUE(QFile::rename(path, kept));
  ASSERT_TRUE(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  PlatformError::SetContext(QString());
  {
    const CReadOnlyFolder asAnother(folder, 0755);
    EXPECT_EQ(SafeFile::StillHolds(noted), SafeFile::EHolds::Unknown);
  }
  EXPECT_EQ(PlatformError::Context(), kept + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EACCES)));
  EXPECT_EQ(SafeFile::StillHolds(noted), SafeFile::EHolds::Yes) << "read by its own account";
}

// A name of the full 255 bytes has room: the temporary's name does not
// grow with it.
TEST_F(SafeFileTest, ANameOfTheFullLengthIsWritten) {
  const QString name = Path(QString(251, QLatin1Char('n')) + ".res");
  EXPECT_EQ(SafeFile::Replace(name, "a", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared), 0);
  EXPECT_EQ(SafeFile::Replace(name, "b", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared), 0);
  EXPECT_EQ(FileBytes(name), "b");
  EXPECT_EQ(SafeFile::Create(Path(QString(251, QLatin1Char('m')) + ".txt"), "c", SafeFile::EAccess::Shared), 0);
}

// A rewrite keeps the reading and writing the file allowed, never execute
// or set-id bits; a private file (the user list) never goes to others, and
// its group may only read it.
TEST_F(SafeFileTest, ARewriteKeepsTheGroupAndModeAFileHad) {
  const struct {
    const char* Meaning;
    SafeFile::EAccess Access;
    mode_t Before;
    mode_t After;
  } cases[] = {
      {"shared, group-writable", SafeFile::EAccess::Shared, 0664, 0664},
      {"shared, owner only", SafeFile::EAccess::Shared, 0600, 0600},
      {"private, read by the group", SafeFile::EAccess::Private, 0640, 0640},
      {"private, owner only", SafeFile::EAccess::Private, 0600, 0600},
      {"private, open to everybody", SafeFile::EAccess::Private, 0666, 0640},
      {"shared, planted execute and set-id bits", SafeFile::EAccess::Shared, 06775, 0664},
      {"private, planted execute and set-id bits", SafeFile::EAccess::Private, 06770, 0640},
  };
  const gid_t other = OtherGroup();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QString path = Path("file.cfg");
    PutFile(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.Before), 0);
    if (other != 0) {
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), other), 0);
    }
    ASSERT_EQ(SafeFile::Replace(path, "new", SafeFile::ELinks::Refuse, c.Access), 0);
    EXPECT_EQ(FileBytes(path), "new");
    EXPECT_EQ(ModeOf(path), c.After);
    if (other != 0) {
      EXPECT_EQ(LinkStat(path).st_gid, other);
    }
  }
}

// The caller's last look at the file comes after the new content is on
// the disk, right before the rename: what it sees decides, and a file it
// refuses stays as it was, without a temporary left beside it.
TEST_F(SafeFileTest, AConditionalReplaceLooksLastAndRenamesRightAfter) {
  const QString path = Path("SampleInfo.Txt");
  for (const bool still : {true, false}) {
    SCOPED_TRACE(still ? "the file still holds what was read" : "the file changed meanwhile");
    PutFile(path, "old");
    QStringList seen;
    const auto look = [&] {
      for (const QString& entry : FolderEntries(mDir.path()))
        if (entry != "SampleInfo.Txt") seen << entry + "=" + FileBytes(Path(entry));
      return still;
    };
    bool replaced = !still;
    EXPECT_EQ(SafeFile::ReplaceIf(path, "new", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared, look, replaced), 0);
    EXPECT_EQ(replaced, still);
    ASSERT_EQ(seen.size(), 1) << "the temporary is there, written, when the caller looks";
    EXPECT_TRUE(seen[0].startsWith(".tavrix-save-") && seen[0].endsWith("=new")) << qPrintable(seen[0]);
    EXPECT_EQ(FileBytes(path), still ? "new" : "old");
    EXPECT_EQ(FolderEntries(mDir.path()), QStringList{"SampleInfo.Txt"});
  }
}

// A file written in pieces is replaced only once every piece is on the
// disk, as one written from whole bytes is: a producer that fails or
// throws part-way, or a piece that does not fit on the disk, leaves the
// old file as it was and no temporary beside it.
TEST_F(SafeFileTest, AFileWrittenInPiecesReplacesTheOldOneOnlyWhole) {
  const QByteArray piece(3000, 'p');
  struct SThrown {};
  // Three pieces, or one that stops after the first with pFailure (-1:
  // throws).
  const auto pieces = [&piece](int32_t pFailure) -> SafeFile::FProduce {
    return [&piece, pFailure](const SafeFile::FPut& pPut) -> int32_t {
      for (int i = 0; i < 3; ++i) {
        if (!pPut(piece.constData(), piece.size())) return 0;
        if (pFailure > 0) return pFailure;
        if (pFailure < 0) throw SThrown{};
      }
      return 0;
    };
  };
  const QByteArray whole = piece + piece + piece;
  const struct {
    const char* Meaning;
    SafeFile::FProduce Produce;
    rlim_t Room;  // 0: the disk has room
    int32_t Expected;
  } cases[] = {
      {"whole bytes", SafeFile::WholeBytes(whole), 0, 0},
      {"in pieces", pieces(0), 0, 0},
      {"a producer that fails after a piece", pieces(PlatformError::SubscriptOutOfRange), 0,
       PlatformError::SubscriptOutOfRange},
      {"a producer that throws after a piece", pieces(-1), 0, -1},
      {"whole bytes on a full disk", SafeFile::WholeBytes(whole), 4096, PlatformError::DeviceIO},
      {"pieces on a full disk", pieces(0), 4096, PlatformError::DeviceIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QString path = Path("Export.txt");
    PutFile(path, "old");
    int32_t error = -1;
    {
      std::optional<CFullDisk> full;
      if (c.Room > 0) full.emplace(c.Room);
      try {
        error = SafeFile::ReplaceInPieces(path, c.Produce, SafeFile::ELinks::Follow, SafeFile::EAccess::Shared);
      } catch (const SThrown&) {
        error = -1;
      }
    }
    EXPECT_EQ(error, c.Expected);
    EXPECT_EQ(FileBytes(path), c.Expected == 0 ? whole : QByteArray("old"));
    EXPECT_EQ(FolderEntries(mDir.path()), QStringList{"Export.txt"});
  }
}

// A save writes through a link only where no other account can have
// planted it: one of its own, or any in a folder only it can write. A link
// another account made in a folder others write is refused and named after
// the path saved to, and stays as it is, as does the file it leads to; so
// is one such link in a chain of them.
TEST_F(SafeFileTest, ASaveFollowsNoLinkAnotherAccountCouldHavePlanted) {
  const CSharedFolder shared(mDir.path());
  const QString privateFolder = Path("mine");
  ASSERT_TRUE(QDir().mkdir(privateFolder));
  ASSERT_EQ(::chmod(QFile::encodeName(privateFolder).constData(), 0700), 0);
  const QString notes = Path("notes.txt");
  const QString hop = shared.Path("hop.txt");
  const struct {
    const char* Meaning;
    QString Link;
    bool Foreign;
    QString Through;  // a link of another account the link leads to, or ""
    QString Refused;  // the link named in the refusal, "" when followed
  } cases[] = {
      {"own link in a shared folder", shared.Path("own.txt"), false, "", ""},
      {"another's link in a shared folder", shared.Path("planted.txt"), true, "", shared.Path("planted.txt")},
      {"another's link in a folder only this account writes", privateFolder + "/old.txt", true, "", ""},
      {"own link to another's link in a shared folder", privateFolder + "/chain.txt", false, hop, hop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    PutFile(notes, "private notes");
    QFile::remove(c.Link);
    QFile::remove(hop);
    if (!c.Through.isEmpty() && !CSharedFolder::PlantForeignLink(notes, c.Through))
      GTEST_SKIP() << "this account cannot make a link another account owns";
    const QString to = c.Through.isEmpty() ? notes : c.Through;
    if (c.Foreign) {
      if (!CSharedFolder::PlantForeignLink(to, c.Link)) GTEST_SKIP() << "this account cannot make a link another account owns";
    } else {
      ASSERT_TRUE(QFile::link(to, c.Link));
    }
    PlatformError::SetContext(QString());
    const int32_t error = SafeFile::Replace(c.Link, "export", SafeFile::ELinks::Follow, SafeFile::EAccess::Shared);
    EXPECT_TRUE(QFileInfo(c.Link).isSymLink());
    if (c.Refused.isEmpty()) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(FileBytes(notes), "export");
    } else {
      EXPECT_EQ(error, PlatformError::PathFileAccess);
      EXPECT_EQ(FileBytes(notes), "private notes");
      const QString named = c.Refused == c.Link ? c.Link : c.Link + ": " + c.Refused;
      EXPECT_TRUE(PlatformError::Context().startsWith(named + ": ")) << qPrintable(PlatformError::Context());
      EXPECT_EQ(FolderEntries(QFileInfo(c.Refused).absolutePath()).filter(".tavrix-save-"), QStringList());
    }
  }
  // A link's name relative to its folder is taken from where that folder
  // really is, also when it is reached through a link of its own.
  ASSERT_TRUE(QDir().mkpath(Path("deeper/down")));
  ASSERT_TRUE(QFile::link(shared.Path(""), Path("deeper/down/through")));
  ASSERT_EQ(::symlink("../notes.txt", QFile::encodeName(shared.Path("relative.txt")).constData()), 0);
  EXPECT_EQ(SafeFile::Replace(Path("deeper/down/through/relative.txt"), "relative", SafeFile::ELinks::Follow,
                              SafeFile::EAccess::Shared),
            0);
  EXPECT_EQ(FileBytes(notes), "relative");
  EXPECT_FALSE(QFile::exists(Path("deeper/down/notes.txt")));
}

// A link another account made is followed where no one else can have put
// it: in a folder that account owns and no other account may write, as a
// store's administrator leaves one in the store's "Data" for a folder moved
// to another disk. A folder its group or everyone may write, with the
// sticky bit too, or one of a third account, lets others plant links: such
// a link stays refused, and the refusal says whose links a save follows.
// So does the maker's own folder where others decide where it is: in a
// folder its group or everyone writes, as a member may make one in a
// store's shared results and move it in the place of another, or in a
// third account's folder. In a sticky folder everyone writes, as /tmp, the
// maker's folder is only the maker's (or the sticky folder's owner's) to
// move, so root's sticky folder keeps it the maker's, as the kernel has
// it; a third account's does not. A link that starts the way anew from
// the root leaves it decided by its maker: past it, a third account's link
// in that account's own folder stays refused, in root's folder too. In the
// file's place and in a folder's place alike.
TEST_F(SafeFileTest, ALinkIsFollowedWhereOnlyTheAccountThatMadeItWritesTheFolder) {
  const uid_t maker = CSharedFolder::OtherAccount();
  const uid_t third = maker + 1000;
  const QString home = Path("home");
  ASSERT_TRUE(QDir().mkdir(home));
  const struct {
    const char* Meaning;
    uid_t Owner;  // of the folder that holds the link
    mode_t Mode;
    bool Followed;
    // The folder the holder is in, when it is not the test's own, which
    // only this account writes: its owner and mode.
    uid_t AroundOwner = 0;
    mode_t Around = 0;
    // The maker's links lead by absolute names into root's folder only root
    // writes, to a folder of a third account's that holds that account's
    // links to the files.
    bool ThroughThird = false;
  } folders[] = {
      {"the maker's folder only it writes", maker, 0755, true},
      {"the maker's folder only it writes, read by its group", maker, 02750, true},
      {"the maker's folder its group writes", maker, 02770, false},
      {"the maker's folder everyone writes", maker, 0777, false},
      {"the maker's sticky folder everyone writes", maker, 01777, false},
      {"a third account's folder only it writes", third, 0755, false},
      {"root's folder only root writes", 0, 0755, true},
      {"root's sticky folder everyone writes", 0, 01777, false},
      {"the maker's folder only it writes, in root's folder its group writes", maker, 0755, false, 0, 02770},
      {"the maker's folder only it writes, in root's folder everyone writes", maker, 0755, false, 0, 0777},
      {"the maker's folder only it writes, in root's sticky folder everyone writes", maker, 0755, true, 0, 01777},
      {"the maker's folder only it writes, in a third account's sticky folder everyone writes", maker, 0755, false,
       third, 01777},
      {"the maker's folder only it writes, in a third account's folder only it writes", maker, 0755, false, third,
       0755},
      {"the maker's folder only it writes, its links leading to a third account's in root's folder", maker, 0755,
       false, 0, 0, true},
  };
  int row = 0;
  for (const auto& f : folders) {
    SCOPED_TRACE(f.Meaning);
    const QString around = Path(QStringLiteral("around%1").arg(++row));
    const QString holder = around + "/holder";
    ASSERT_TRUE(QDir().mkpath(holder));
    PutFile(home + "/notes.txt", "private notes");
    // What the maker's links lead to.
    QString file = home + "/notes.txt";
    QString folder = home;
    if (f.ThroughThird) {
      const QString rootOwned = around + "/root";
      const QString thirds = rootOwned + "/third";
      ASSERT_TRUE(QDir().mkpath(thirds));
      for (const auto& [target, link] : {std::pair<QString, QString>{file, thirds + "/file.txt"},
                                         std::pair<QString, QString>{folder, thirds + "/Results"}}) {
        if (!QFile::link(target, link) ||
            ::lchown(QFile::encodeName(link).constData(), third, static_cast<gid_t>(-1)) != 0)
          GTEST_SKIP() << "this account cannot make a link another account owns";
      }
      ASSERT_EQ(::chown(QFile::encodeName(thirds).constData(), third, static_cast<gid_t>(-1)), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(thirds).constData(), 0755), 0);
      ASSERT_EQ(::chown(QFile::encodeName(rootOwned).constData(), 0, static_cast<gid_t>(-1)), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(rootOwned).constData(), 0755), 0);
      file = thirds + "/file.txt";
      folder = thirds + "/Results";
    }
    if (!CSharedFolder::PlantForeignLink(file, holder + "/file.txt") ||
        !CSharedFolder::PlantForeignLink(folder, holder + "/Results"))
      GTEST_SKIP() << "this account cannot make a link another account owns";
    ASSERT_EQ(::chown(QFile::encodeName(holder).constData(), f.Owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(holder).constData(), f.Mode), 0);
    if (f.Around != 0) {
      ASSERT_EQ(::chown(QFile::encodeName(around).constData(), f.AroundOwner, static_cast<gid_t>(-1)), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(around).constData(), f.Around), 0);
    }
    for (const QString& path : QStringList{holder + "/file.txt", holder + "/Results/notes.txt"}) {
      SCOPED_TRACE(qPrintable(path));
      PutFile(home + "/notes.txt", "private notes");
      PlatformError::SetContext(QString());
      const int32_t error = SafeFile::Replace(path, "saved", SafeFile::ELinks::Follow, SafeFile::EAccess::Shared);
      if (f.Followed) {
        EXPECT_EQ(error, 0) << qPrintable(PlatformError::Context());
        EXPECT_EQ(FileBytes(home + "/notes.txt"), "saved");
      } else {
        EXPECT_EQ(error, PlatformError::PathFileAccess);
        EXPECT_EQ(FileBytes(home + "/notes.txt"), "private notes");
        EXPECT_TRUE(PlatformError::Context().contains(
            "a symbolic link another account made, where other accounts may write its folder or a folder on the way "
            "to it (a save follows a link that the saving account or root made, or the owner of a folder that no "
            "other account may write, on a way no other account may change)"))
            << qPrintable(PlatformError::Context());
      }
    }
  }
}

// A path leads through as many links as the system follows on one path,
// 40, and no more: a chain of 40 is saved through as a read opens it, one
// of 41 is refused with the system's reason, naming the link where the
// walk stopped, and nothing is written.
TEST_F(SafeFileTest, ASaveFollowsAsManyLinksOnOnePathAsTheSystemDoes) {
  PutFile(Path("target.txt"), "old");
  // link1 -> link2 -> ... -> linkN -> target.txt
  const auto chain = [&](int pLinks) {
    for (int i = 1; i <= 41; ++i) QFile::remove(Path(QStringLiteral("link%1").arg(i)));
    for (int i = 1; i <= pLinks; ++i) {
      const QString to = i == pLinks ? QStringLiteral("target.txt") : QStringLiteral("link%1").arg(i + 1);
      const QByteArray link = QFile::encodeName(Path(QStringLiteral("link%1").arg(i)));
      EXPECT_EQ(::symlink(QFile::encodeName(to).constData(), link.constData()), 0);
    }
    return Path("link1");
  };
  const QString forty = chain(40);
  EXPECT_EQ(SafeFile::Replace(forty, "through 40", SafeFile::ELinks::Follow, SafeFile::EAccess::Shared), 0);
  QByteArray read;
  EXPECT_EQ(SafeFile::ReadRegular(forty, read), 0);
  EXPECT_EQ(read, "through 40");

  const QString fortyOne = chain(41);
  PlatformError::SetContext(QString());
  EXPECT_EQ(SafeFile::Replace(fortyOne, "through 41", SafeFile::ELinks::Follow, SafeFile::EAccess::Shared),
            PlatformError::PathFileAccess);
  EXPECT_EQ(PlatformError::Context(),
            fortyOne + ": " + Path("link41") + ": " + QString::fromLocal8Bit(std::strerror(ELOOP)));
  EXPECT_EQ(FileBytes(Path("target.txt")), "through 40");
  EXPECT_NE(SafeFile::ReadRegular(fortyOne, read), 0) << "the system refuses it too";
  EXPECT_EQ(FolderEntries(mDir.path()).filter(".tavrix-save-"), QStringList());
}

// A path is walked as the kernel walks it: ".." after a link leads up from
// where the link leads, so that a save writes the very file a read of the
// same name opens; and a trailing "/" names a folder, never a file, also
// at the end of a link's target.
TEST_F(SafeFileTest, APathIsWalkedAsTheSystemWalksIt) {
  ASSERT_TRUE(QDir().mkpath(Path("disk/results")));
  ASSERT_TRUE(QFile::link(Path("disk/results"), Path("moved")));
  const QString past = Path("moved/../kept.txt");
  ASSERT_EQ(SafeFile::Replace(past, "saved", SafeFile::ELinks::Follow, SafeFile::EAccess::Shared), 0);
  EXPECT_EQ(FileBytes(Path("disk/kept.txt")), "saved");
  EXPECT_FALSE(QFileInfo::exists(Path("kept.txt")));
  QByteArray read;
  ASSERT_EQ(SafeFile::ReadRegular(past, read), 0);
  EXPECT_EQ(read, "saved");
  EXPECT_EQ(SafeFile::Create(Path("moved/../created.txt"), "new", SafeFile::EAccess::Shared), 0);
  EXPECT_EQ(SafeFile::Append(Path("moved/../appended.txt"), "line"), 0);
  EXPECT_EQ(FolderEntries(Path("disk")), (QStringList{"appended.txt", "created.txt", "kept.txt", "results"}));

  PutFile(Path("file.txt"), "kept");
  ASSERT_EQ(::symlink("file.txt/", QFile::encodeName(Path("slashed")).constData()), 0);
  const QStringList before = FolderEntries(mDir.path());
  for (const QString& folder : QStringList{Path("file.txt/"), Path("new.txt/"), Path("slashed")}) {
    SCOPED_TRACE(qPrintable(folder));
    PlatformError::SetContext(QString());
    EXPECT_EQ(SafeFile::Replace(folder, "x", SafeFile::ELinks::Follow, SafeFile::EAccess::Shared),
              PlatformError::BadFileName);
    EXPECT_EQ(PlatformError::Context(), folder + ": " + QString::fromLocal8Bit(std::strerror(EISDIR)));
    if (!folder.endsWith("slashed")) {
      EXPECT_EQ(SafeFile::Create(folder, "x", SafeFile::EAccess::Shared), PlatformError::BadFileName);
      EXPECT_EQ(SafeFile::Append(folder, "x"), PlatformError::BadFileName);
    }
  }
  EXPECT_EQ(FolderEntries(mDir.path()), before);
  EXPECT_EQ(FileBytes(Path("file.txt")), "kept");
}

// A link in a folder's place on the path is held to the same rule by every
// write, whichever folder of the path it stands for: another account's in
// a folder others write is refused, named after the path written to, and
// nothing in the folder it leads to changes; the account's own, and
// another's in a folder only the account writes, are followed.
TEST_F(SafeFileTest, EveryWriteHoldsALinkInAFoldersPlaceToTheSameRule) {
  const CSharedFolder shared(mDir.path());
  const QString privateFolder = Path("mine");
  ASSERT_TRUE(QDir().mkdir(privateFolder));
  ASSERT_EQ(::chmod(QFile::encodeName(privateFolder).constData(), 0700), 0);
  // The saving account's own folder, with its private notes.
  const QString home = Path("home");
  ASSERT_TRUE(QDir().mkpath(home + "/deeper"));
  const struct {
    const char* Meaning;
    QString Link;
    bool Foreign;
    bool Refused;
  } links[] = {
      {"another's link in a shared folder", shared.Path("sub"), true, true},
      {"own link in a shared folder", shared.Path("sub"), false, false},
      {"another's link in a folder only this account writes", privateFolder + "/sub", true, false},
  };
  using SafeFile::EAccess;
  using SafeFile::ELinks;
  const struct {
    const char* Write;
    const char* Name;  // under the link
    std::function<int32_t(const QString& pPath)> Run;
    QByteArray After;  // what the file holds once written
  } writes[] = {
      {"Replace following links", "notes.txt",
       [](const QString& pPath) { return SafeFile::Replace(pPath, "written", ELinks::Follow, EAccess::Shared); },
       "written"},
      {"Replace refusing links", "notes.txt",
       [](const QString& pPath) { return SafeFile::Replace(pPath, "written", ELinks::Refuse, EAccess::Private); },
       "written"},
      {"a write in pieces", "notes.txt",
       [](const QString& pPath) {
         return SafeFile::ReplaceInPieces(pPath, SafeFile::WholeBytes("written"), ELinks::Follow, EAccess::Shared);
       },
       "written"},
      {"Create, the link a folder further up", "deeper/new.txt",
       [](const QString& pPath) { return SafeFile::Create(pPath, "written", EAccess::Shared); }, "written"},
      {"Append", "notes.txt", [](const QString& pPath) { return SafeFile::Append(pPath, " written"); },
       "private notes written"},
      {"Move, the link a folder further up", "deeper/moved.txt",
       [this](const QString& pPath) {
         PutFile(Path("moved.txt"), "written");
         return SafeFile::Move(Path("moved.txt"), pPath);
       },
       "written"},
  };
  for (const auto& link : links) {
    for (const auto& write : writes) {
      SCOPED_TRACE(std::string(link.Meaning) + ", " + write.Write);
      QFile::remove(home + "/deeper/new.txt");
      QFile::remove(home + "/deeper/moved.txt");
      PutFile(home + "/notes.txt", "private notes");
      QFile::remove(link.Link);
      if (link.Foreign) {
        if (!CSharedFolder::PlantForeignLink(home, link.Link))
          GTEST_SKIP() << "this account cannot make a link another account owns";
      } else {
        ASSERT_TRUE(QFile::link(home, link.Link));
      }
      const QString path = link.Link + "/" + write.Name;
      const QString written = home + "/" + write.Name;
      PlatformError::SetContext(QString());
      const int32_t error = write.Run(path);
      EXPECT_TRUE(QFileInfo(link.Link).isSymLink());
      if (link.Refused) {
        EXPECT_EQ(error, PlatformError::PathFileAccess);
        EXPECT_TRUE(PlatformError::Context().startsWith(path + ": " + link.Link + ": "))
            << qPrintable(PlatformError::Context());
        EXPECT_EQ(FileBytes(home + "/notes.txt"), "private notes");
        EXPECT_EQ(FolderEntries(home), (QStringList{"deeper", "notes.txt"}));
        EXPECT_EQ(FolderEntries(home + "/deeper"), QStringList());
      } else {
        EXPECT_EQ(error, 0);
        EXPECT_EQ(FileBytes(written), write.After);
      }
    }
  }
}

// A write goes on in the folder it found: one renamed away while the file
// is written, and a link planted in its place, take nothing of it.
TEST_F(SafeFileTest, AWriteStaysInTheFolderItFoundWhenALinkTakesItsPlace) {
  const CSharedFolder shared(mDir.path());
  const QString home = Path("home");
  ASSERT_TRUE(QDir().mkdir(home));
  PutFile(home + "/notes.txt", "private notes");
  ASSERT_TRUE(QDir().mkdir(shared.Path("sub")));
  bool planted = false;
  const SafeFile::FProduce swapping = [&](const SafeFile::FPut& pPut) {
    planted = QFile::rename(shared.Path("sub"), shared.Path("moved")) &&
              CSharedFolder::PlantForeignLink(home, shared.Path("sub"));
    pPut("written", 7);
    return 0;
  };
  const int32_t error = SafeFile::ReplaceInPieces(shared.Path("sub/notes.txt"), swapping, SafeFile::ELinks::Follow,
                                                  SafeFile::EAccess::Shared);
  if (!planted) GTEST_SKIP() << "this account cannot make a link another account owns";
  EXPECT_EQ(error, 0);
  EXPECT_EQ(FileBytes(shared.Path("moved/notes.txt")), "written");
  EXPECT_EQ(FolderEntries(shared.Path("moved")), QStringList{"notes.txt"});
  EXPECT_EQ(FileBytes(home + "/notes.txt"), "private notes");
  EXPECT_EQ(FolderEntries(home), QStringList{"notes.txt"});
}

// A folder with the set-group-id bit is shared with its group: a new file
// there gives the group what the folder gives it (a private one only
// reading); elsewhere a new file is as the umask makes it.
TEST_F(SafeFileTest, ANewFileIsSharedAsItsFolderIs) {
  const struct {
    const char* Meaning;
    mode_t Folder;
    SafeFile::EAccess Access;
    mode_t File;
  } cases[] = {
      {"shared folder, shared file", 02770, SafeFile::EAccess::Shared, 0664},
      {"shared folder only read by its group", 02750, SafeFile::EAccess::Shared, 0644},
      {"shared folder, private file", 02770, SafeFile::EAccess::Private, 0640},
      {"private folder, shared file", 0700, SafeFile::EAccess::Shared, 0644},
      {"private folder, private file", 0700, SafeFile::EAccess::Private, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QString folder = Path(QString::number(c.Folder, 8) + (c.Access == SafeFile::EAccess::Private ? "p" : "s"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.Folder), 0);
    ASSERT_EQ(SafeFile::Replace(folder + "/replaced.cfg", "x", SafeFile::ELinks::Refuse, c.Access), 0);
    EXPECT_EQ(ModeOf(folder + "/replaced.cfg"), c.File);
    ASSERT_EQ(SafeFile::Create(folder + "/created.cfg", "x", c.Access), 0);
    EXPECT_EQ(ModeOf(folder + "/created.cfg"), c.File);
    if (c.Access == SafeFile::EAccess::Shared) {
      // Files written in place (the event counter, an appended log) too.
      ASSERT_EQ(SafeFile::Append(folder + "/appended.txt", "x"), 0);
      EXPECT_EQ(ModeOf(folder + "/appended.txt"), c.File);
      // An existing file keeps its mode.
      ASSERT_EQ(::chmod(QFile::encodeName(folder + "/appended.txt").constData(), 0600), 0);
      ASSERT_EQ(SafeFile::Append(folder + "/appended.txt", "y"), 0);
      EXPECT_EQ(ModeOf(folder + "/appended.txt"), 0600u);
    }
  }
}

// Every call that gives a file a name, takes one away or makes a file or
// a folder syncs the folder of each name it changed before it answers, once
// the change is made, so that a power failure keeps what a later step
// relies on; a call that changes no name syncs no folder.
TEST_F(SafeFileTest, EveryChangeOfANameReachesTheDiskBeforeTheCallAnswers) {
  const QString a = Path("a");
  const QString b = Path("b");
  ASSERT_TRUE(QDir().mkdir(a) && QDir().mkdir(b));
  int32_t error = 0;
  const CDescriptor folderA(SafeFile::OpenFolder(a, error));
  const CDescriptor folderB(SafeFile::OpenFolder(b, error));
  ASSERT_GE(folderA.Get(), 0);
  ASSERT_GE(folderB.Get(), 0);
  using SafeFile::EAccess;
  using SafeFile::ELinks;
  const struct {
    const char* Meaning;
    std::function<int32_t()> Call;
    QStringList Folders;  // the folders whose names change
  } cases[] = {
      {"Replace of a new file", [&] { return SafeFile::Replace(a + "/f.res", "1", ELinks::Refuse, EAccess::Shared); },
       {a}},
      {"Replace of a file there", [&] { return SafeFile::Replace(a + "/f.res", "2", ELinks::Refuse, EAccess::Shared); },
       {a}},
      {"ReplaceIf",
       [&] {
         bool replaced = false;
         return SafeFile::ReplaceIf(a + "/f.res", "3", ELinks::Refuse, EAccess::Shared, [] { return true; }, replaced);
       },
       {a}},
      {"ReplaceInPieces",
       [&] {
         return SafeFile::ReplaceInPieces(a + "/f.res", SafeFile::WholeBytes("4"), ELinks::Follow, EAccess::Private);
       },
       {a}},
      {"Create", [&] { return SafeFile::Create(a + "/g.res", "5", EAccess::Shared); }, {a}},
      {"Move in one folder", [&] { return SafeFile::Move(a + "/g.res", a + "/h.res"); }, {a}},
      {"Move to another folder", [&] { return SafeFile::Move(a + "/h.res", b + "/h.res"); }, {a, b}},
      {"MoveAt", [&] { return SafeFile::MoveAt(folderB.Get(), "h.res", folderA.Get(), "i.res", b, a); }, {a, b}},
      {"Remove", [&] { return SafeFile::Remove(a + "/i.res"); }, {a}},
      {"RemoveAt", [&] { return SafeFile::RemoveAt(folderA.Get(), "f.res", a + "/f.res"); }, {a}},
      {"Append that makes the file", [&] { return SafeFile::Append(b + "/log.txt", "x"); }, {b}},
      {"OpenRegular that makes the file",
       [&] {
         int32_t opened = 0;
         const CDescriptor fd(SafeFile::OpenRegular(b + "/lock", O_RDWR | O_CREAT, opened));
         return opened;
       },
       {b}},
      {"MakeFolderAt",
       [&] {
         int32_t made = 0;
         const CDescriptor fd(SafeFile::MakeFolderAt(folderB.Get(), "made", b + "/made", made));
         return made;
       },
       {b}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const CFolderSyncs syncs;
    ASSERT_EQ(c.Call(), 0) << qPrintable(PlatformError::Context());
    EXPECT_GE(syncs.Count(), c.Folders.size());
    for (const QString& folder : c.Folders) EXPECT_EQ(syncs.Unsynced(folder), QStringList()) << qPrintable(folder);
  }
  const CFolderSyncs syncs;
  ASSERT_EQ(SafeFile::Append(b + "/log.txt", "y"), 0);
  SafeFile::SFileId written;
  ASSERT_EQ(SafeFile::Replace(a + "/f.res", "12345", ELinks::Refuse, EAccess::Shared, written), 0);
  const int before = syncs.Count();
  ASSERT_EQ(SafeFile::WriteInPlace(a + "/f.res", 1, "x", written), 0);
  EXPECT_EQ(before, 1) << "only the Replace changed a name";
  EXPECT_EQ(syncs.Count(), before);
}

// A folder made in a set-group-id folder is shared with its group as the
// folder is, whatever the maker's umask, and keeps the set-group-id bit, so
// that every member of a store's group puts files into it; elsewhere it is
// as the umask makes it. A link in its place is no such folder.
TEST_F(SafeFileTest, AFolderMadeInASharedFolderIsSharedAsItIs) {
  const struct {
    const char* Meaning;
    mode_t Parent;
    mode_t Umask;
    mode_t Made;
  } cases[] = {
      {"group writes, umask 027", 02770, 027, 02770},
      {"group writes, umask 077", 02770, 077, 02770},
      {"group reads, umask 077", 02750, 077, 02750},
      {"private folder, umask 027", 0700, 027, 0750},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QString parent = Path(QString::number(c.Parent, 8) + QString::number(c.Umask, 8));
    ASSERT_TRUE(QDir().mkdir(parent));
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), c.Parent), 0);
    int32_t error = 0;
    const CDescriptor folder(SafeFile::OpenFolder(parent, error));
    const mode_t umask = ::umask(c.Umask);
    const CDescriptor made(SafeFile::MakeFolderAt(folder.Get(), "made", parent + "/made", error));
    ::umask(umask);
    ASSERT_GE(made.Get(), 0) << qPrintable(PlatformError::Context());
    EXPECT_EQ(ModeOf(parent + "/made"), c.Made);
    // Found, it is opened as it is.
    const CDescriptor found(SafeFile::MakeFolderAt(folder.Get(), "made", parent + "/made", error));
    EXPECT_GE(found.Get(), 0);
  }
  ASSERT_TRUE(QFile::link(Path("nowhere"), Path("linked")));
  int32_t error = 0;
  const CDescriptor folder(SafeFile::OpenFolder(mDir.path(), error));
  EXPECT_LT(SafeFile::MakeFolderAt(folder.Get(), "linked", Path("linked"), error), 0);
  EXPECT_EQ(error, PlatformError::PathFileAccess);
  EXPECT_FALSE(QFileInfo::exists(Path("nowhere")));
}

}  // namespace
