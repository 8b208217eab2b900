// A folder looked through a piece at a time: no walk reads more names than
// it is given, each goes on where the last stopped, and a small folder is
// seen whole by every walk, each name once, a name made since the last one
// too.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <climits>
#include <string_view>

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/Descriptor.h"
#include "platform/FolderWalk.h"

namespace {

class FolderWalkTest : public ::testing::Test {
 protected:
  void Put(const QString& pName) {
    QFile file(mDir.filePath(pName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The names one walk gives; it stops after pStop of them when given.
  QStringList Walk(int pNames, int pStop = 0) const {
    const CDescriptor folder(::open(QFile::encodeName(mDir.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    QStringList names;
    FolderWalk::Walk(folder.Get(), "test", pNames, [&](const char* pName, unsigned char) {
      names << QString::fromLatin1(pName);
      return pStop == 0 || names.size() < pStop;
    });
    return names;
  }

  QTemporaryDir mDir;
};

TEST_F(FolderWalkTest, EachWalkReadsAPieceAndTheNextGoesOnWhereItStopped) {
  constexpr int kNames = 5000;
  for (int i = 0; i < kNames; ++i) ASSERT_NO_FATAL_FAILURE(Put(QStringLiteral("n%1").arg(i)));
  // Walks that read their fill: five have seen every name, "." and ".."
  // (read, never given) put off the last few to a sixth at most.
  QSet<QString> seen;
  int walks = 0;
  for (; seen.size() < kNames && walks < 20; ++walks) {
    const QStringList names = Walk(1000);
    EXPECT_LE(names.size(), 1000);
    seen.unite(QSet<QString>(names.begin(), names.end()));
  }
  EXPECT_EQ(seen.size(), kNames);
  EXPECT_LE(walks, 6);
  // Walks stopped by their caller go on right after the last name given:
  // twenty of 250 names give every name once.
  QStringList given;
  for (int walk = 0; walk < 20; ++walk) given += Walk(FolderWalk::kNamesAWalk, 250);
  EXPECT_EQ(given.size(), kNames);
  EXPECT_EQ(QSet<QString>(given.begin(), given.end()).size(), kNames);
}

// A walk bounded past the folder's names sees each of them once, from
// wherever it begins: the first of a kind at a place chosen at random, a
// later one where the last stopped. Two walks of other kinds go on each
// from its own place.
TEST_F(FolderWalkTest, AWalkWithALargeBoundGivesEachNameOnce) {
  constexpr int kNames = 3000;
  for (int i = 0; i < kNames; ++i) ASSERT_NO_FATAL_FAILURE(Put(QStringLiteral("n%1").arg(i)));
  const auto whole = [this](const char* pKind) {
    const CDescriptor folder(::open(QFile::encodeName(mDir.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    QStringList names;
    FolderWalk::Walk(folder.Get(), pKind, INT_MAX, [&](const char* pName, unsigned char) {
      names << QString::fromLatin1(pName);
      return true;
    });
    return names;
  };
  for (int walk = 0; walk < 8; ++walk) {
    SCOPED_TRACE(walk);
    // The walks of the kind "test" stop part of the way, so that the next
    // whole one begins inside the folder.
    Walk(FolderWalk::kNamesAWalk, 100 + 300 * walk);
    for (const char* kind : {"test", "whole"}) {
      const QStringList names = kind == std::string_view("test") ? Walk(INT_MAX) : whole(kind);
      EXPECT_EQ(names.size(), kNames) << kind;
      EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), kNames) << kind;
    }
  }
}

TEST_F(FolderWalkTest, ASmallFolderIsSeenWholeByEveryWalk) {
  QStringList names;
  for (const char* name : {"a", "b", "c", "d"}) {
    ASSERT_NO_FATAL_FAILURE(Put(QLatin1String(name)));
    names << QLatin1String(name);
    const QStringList given = Walk(FolderWalk::kNamesAWalk);
    EXPECT_EQ(QSet<QString>(given.begin(), given.end()), QSet<QString>(names.begin(), names.end()))
        << "a name made after the last walk is seen by the next";
    EXPECT_EQ(given.size(), names.size()) << "each name once";
  }
}

}  // namespace
