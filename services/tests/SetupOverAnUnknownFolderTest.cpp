// The set-up makes a store only where it can tell that none is.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kvbase/CErrorService.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "services/StoreSetup.h"

// A folder the administrator's account may not search may hold a store:
// the set-up refuses it with the reason that names the folder, before it
// writes the ini file, which keeps naming the store it named.
TEST(SetupOverAnUnknownFolder, TheSetUpRefusesAFolderItCannotLookIntoAndLeavesTheIniFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString store = dir.filePath(QStringLiteral("store"));
  const QString own = dir.filePath(QStringLiteral("own"));
  const QString cfg = own + QStringLiteral("/Tavrix.Cfg");
  ASSERT_TRUE(QDir().mkdir(store));
  ASSERT_TRUE(QDir().mkdir(own));
  QFile ini(cfg);
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[FileServer]\r\nDataDir=/srv/lab/store\r\n");
  ini.close();
  // Root looks into every folder: the account is another one meanwhile,
  // which owns the ini file and its folder.
  if (::geteuid() == 0) {
    for (const QString& path : {own, cfg}) ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
  }
  {
    const CReadOnlyFolder closed(store, 0600);
    ASSERT_TRUE(closed.Holds());
    CErrorService::SetContext(QString());
    EXPECT_EQ(CStoreSetup::CreateStore(store, cfg), PlatformError::PathFileAccess);
    EXPECT_EQ(CErrorService::Context(), store + QStringLiteral("/System: Permission denied"));
  }
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLatin1(ini.readAll()), "[FileServer]\r\nDataDir=/srv/lab/store\r\n");
  EXPECT_EQ(QDir(store).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}
