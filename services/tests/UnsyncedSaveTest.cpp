// A record saved or deleted whose folder's sync then fails: the program
// goes on from what the disk holds and tells the user.
#include <gtest/gtest.h>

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
}

}  // namespace
