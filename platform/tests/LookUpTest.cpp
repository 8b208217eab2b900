// Whether a name is taken, as the guards that let more through for a
// missing file ask it: only what the system says is not there is absent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"

TEST(LookUp, OnlyANameTheSystemSaysIsNotThereIsAbsentAndWhatItCannotTellFailsWithTheReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto at = [&](const char* pName) { return dir.filePath(QString::fromLatin1(pName)); };
  QFile file(at("file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(QDir().mkdir(at("folder")));
  // Later restricted to 0600 by CReadOnlyFolder: with no search bit, looking up closed/x gives
  // "Permission denied".
  ASSERT_TRUE(QDir().mkdir(at("closed")));
  // The link itself exists though its target does not, so the name counts as taken (answer 0).
  ASSERT_TRUE(QFile::link(at("gone"), at("dangling")));
  // A link to itself: the name alone is taken, but a path through it (loop/x) fails with too many
  // levels of links.
  ASSERT_EQ(::symlink("loop", QFile::encodeName(at("loop")).constData()), 0);
  // One 300-character name is more than the system's limit for a single name, so it fails as a bad
  // file name.
  const QString tooLong = dir.filePath(QString(300, u'n'));

  const struct {
    const char* Meaning;
    QString Path;
    int32_t Answer;
    const char* Reason;  // the context's, after "<path>: "
  } cases[] = {
      {"a file", at("file"), 0, nullptr},
      {"a folder", at("folder"), 0, nullptr},
      {"a link that leads nowhere", at("dangling"), 0, nullptr},
      {"a link that leads to itself", at("loop"), 0, nullptr},
      {"no such name", at("none"), PlatformError::FileNotFound, nullptr},
      {"in a folder that is not there", at("none/x"), PlatformError::FileNotFound, nullptr},
      {"past a file on the way", at("file/x"), PlatformError::FileNotFound, nullptr},
      {"past a loop of links", at("loop/x"), PlatformError::PathFileAccess, "Too many levels of symbolic links"},
      {"a name too long", tooLong, PlatformError::BadFileName, "File name too long"},
      {"in a folder this account may not search", at("closed/x"), PlatformError::PathFileAccess,
       "Permission denied"},
  };
  // Root searches every folder: it looks up as another account meanwhile.
  const CReadOnlyFolder closed(at("closed"), 0600);
  ASSERT_TRUE(closed.Holds());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    // A known context beforehand shows whether LookUp wrote one: absent or taken names leave
    // "before", and each failure replaces it with "<path>: <system message>".
    PlatformError::SetContext(QStringLiteral("before"));
    EXPECT_EQ(SafeFile::LookUp(c.Path), c.Answer);
    EXPECT_EQ(PlatformError::Context(), c.Reason ? c.Path + QStringLiteral(": ") + QLatin1String(c.Reason)
                                                 : QStringLiteral("before"));
  }
}
