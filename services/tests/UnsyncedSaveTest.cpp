// A record saved or deleted whose folder's sync then fails: the program
// goes on from what the disk holds and tells the user.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "kvbase/CAppServices.h"
#include "platform/testsupport/FailingFolderSync.h"
#include "services/ModMain.h"
#include "services/testsupport/StartupTestSupport.h"

namespace {

// A program that started on the store saves a record and deletes it, each
// time with the folder's sync failing after the change, as on a failing
// disk: the save and the delete answer as made, the store holds the
// record and then no longer, and the error panel shows and the event log
// records, each time, that the change may not survive a power cut.
TEST_F(StartupTest, ARecordSavedOrDeletedWhoseFolderSyncFailsIsMadeAndTheUserLearnsIt) {
  SetRecordEvents(QStringLiteral("True"));
  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  const auto& store = ModAppFct::State().DBProxy;
  const QString saved = Path(QStringLiteral("Data/Results/Run7.res"));
  const QString unsynced = saved + QStringLiteral(": its folder's change is made but did not reach the disk, and a "
                                                  "power cut may undo it: ") +
                           PlatformError::SystemReason(EIO);
  const struct {
    const char* Meaning;
    std::function<int32_t()> Change;
    bool There;
  } cases[] = {
      {"a save", [&] { return store->SaveRecord("Run7", std::make_shared<CTestRecord>("CResults")); }, true},
      {"a delete", [&] { return store->DeleteRecord("Run7", std::make_shared<CTestRecord>("CResults")); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const qsizetype before = EventTexts().size();
    {
      const CFailingFolderSync sync(1);
      EXPECT_EQ(c.Change(), 0) << qPrintable(CErrorService::Context());
      EXPECT_TRUE(sync.Failed());
    }
    EXPECT_EQ(QFileInfo::exists(saved), c.There);
    EXPECT_EQ(CAppServices::ErrorShown(), unsynced);
    EXPECT_EQ(EventTexts().mid(before), QStringList{QStringLiteral("Warning writing to disk: ") + unsynced});
  }
  // Where every sync fails, the event's own write, which makes the month's
  // log anew, meets it too: what that write reports is shown, and records
  // no event of its own.
  const QDir protocol(Path(QStringLiteral("Data/Protocol")));
  const QStringList logs = protocol.entryList({QStringLiteral("Events_*.evt")}, QDir::Files);
  ASSERT_EQ(logs.size(), 1);
  ASSERT_TRUE(QFile::remove(protocol.filePath(logs[0])));
  const int64_t mark = CAppServices::PanelMark();
  {
    const CFailingFolderSync sync(CFailingFolderSync::kEvery);
    EXPECT_EQ(cases[0].Change(), 0) << qPrintable(CErrorService::Context());
  }
  EXPECT_TRUE(QFileInfo::exists(saved));
  const QStringList shown = CAppServices::ErrorsSince(mark);
  ASSERT_EQ(shown.size(), 2) << qPrintable(shown.join('\n'));
  EXPECT_EQ(shown[0], unsynced);
  EXPECT_TRUE(shown[1].startsWith(protocol.filePath(logs[0]))) << qPrintable(shown[1]);
  EXPECT_EQ(EventTexts(), QStringList{QStringLiteral("Warning writing to disk: ") + unsynced});
}

}  // namespace
