// A note of the file about to hold a write, kept in a store that has moved
// since: which file decides.
#include <gtest/gtest.h>

#include <optional>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"

namespace {

void PutBytes(const QString& pPath, const QByteArray& pBytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(pPath).path()));
  QFile file(pPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pBytes);
}

// A note kept in a store's exchange folder names the crash copy about to
// hold a write; the store is then copied to another place, and its old
// place is one the account that looks may not enter. The copy the store
// holds now decides wherever a file is there: it holds the write, or other
// bytes, or a write cut short, and the old place is not asked. Only where
// the store holds no such file is the path as written asked, and one that
// cannot be entered leaves it unknown, naming the file and why.
TEST(NoteOfAMovedStore, TheStoresOwnFileDecidesWhereverOneIsThere) {
  QTemporaryDir dir;
  const QString old = dir.filePath("old/store");
  const QString now = dir.filePath("now/store");
  const QString copy = QStringLiteral("/System/Temp/TempData_lab1.res");
  const QByteArray written = QByteArray(6000, 'c') + "copy";
  ASSERT_NO_FATAL_FAILURE(PutBytes(old + copy, written));
  ASSERT_TRUE(QDir().mkpath(old + "/Data/Exchange"));
  SafeFile::SPublished noted;
  {
    const SafeFile::CPublishWatch watch([&](const SafeFile::SPublished& pPublished) { noted = pPublished; });
    ASSERT_EQ(SafeFile::Replace(old + copy, written, SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared), 0);
  }
  noted.KeptIn(old + "/Data/Exchange");
  const struct {
    const char* Meaning;
    std::optional<QByteArray> Now;  // the store's copy now (none: no file)
    SafeFile::EHolds Holds;
  } cases[] = {
      {"the store's copy holds the write", written, SafeFile::EHolds::Yes},
      {"the store's copy holds other bytes", QByteArray(6000, 'd') + "copy", SafeFile::EHolds::No},
      {"the store's copy before the write", QByteArray(6000, 'c'), SafeFile::EHolds::No},
      {"no copy in the store", std::nullopt, SafeFile::EHolds::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    QDir(dir.filePath("now")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(now + "/Data/Exchange"));
    ASSERT_TRUE(QDir().mkpath(now + "/System/Temp"));
    if (c.Now) ASSERT_NO_FATAL_FAILURE(PutBytes(now + copy, *c.Now));
    const CReadOnlyFolder closed(dir.filePath("old"), 0);
    if (!closed.Holds()) GTEST_SKIP() << "this process cannot take another account";
    PlatformError::SetContext(QString());
    EXPECT_EQ(SafeFile::StillHolds(noted, now + "/Data/Exchange"), c.Holds);
    if (c.Holds == SafeFile::EHolds::Unknown)
      EXPECT_TRUE(PlatformError::Context().endsWith(dir.filePath("old") + QStringLiteral(": Permission denied")))
          << qPrintable(PlatformError::Context());
  }
}

}  // namespace
