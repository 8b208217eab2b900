// A journal of held records that no program wrote is set aside into the
// folder of damaged ones by a move that never takes a name something has.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "kvbase/testsupport/RenameRace.h"
#include "sampleprep/SampleInfoFile.h"
#include "sampleprep/SamplePrepFct.h"

namespace {

// A link that leads nowhere, put at the name a damaged journal is to be set
// aside under in the very moment before the move, is never followed: the
// journal stays where it was, the link as it is, and nothing is made where
// it leads. On a file system without the rename that never replaces a
// name, the journal is set aside all the same, never over such a link.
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
    const int32_t answer = SampleInfoFile::GiveBackAbandoned(path);
    const bool moved = !QFileInfo::exists(held) || !QFileInfo::exists(held + QStringLiteral(".Owner"));
    EXPECT_EQ(answer, moved ? SamplePrepFct::ErrNumber(SamplePrepFct::Msg::SetAside) : 0)
        << "what was set aside is the answer";
    EXPECT_TRUE(race.Acted());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_EQ(QFileInfo(damaged).isSymLink(), c.Planted);
    QFile journal(c.Planted ? held : damaged);
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_EQ(journal.readAll(), "no journal of held records\n");
  }
}

}  // namespace
