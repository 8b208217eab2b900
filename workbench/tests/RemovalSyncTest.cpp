// Each file the workbench and its store remove is gone from the disk, its
// folder synced, before anything else is written: the take of the
// sample-information file's last record, the automatic save's record file
// given up for the next name, and a record deleted from the store. A
// power failure after a later step leaves none of these files back.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <QDir>
#include <QFile>

#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CResults.h"
#include "kvbase/testsupport/RenameRace.h"
#include "kvcontrols/KVEntry.h"
#include "platform/AutoObject.h"
#include "platform/SafeFile.h"
#include "services/CDBProxy.h"
#include "workbench/testsupport/HostedModuleTest.h"

namespace {

// The changes of names in one folder ("+<name>" for a name made or moved
// in, "-<name>" for one removed or moved out) and each sync of the folder
// (SafeFile::SyncFolder: "synced"), in the order they came, while the
// object lives: the system's notes of the changes are read at each sync,
// so that a removal shows whether its sync came before the next change.
class CFolderChanges {
 public:
  explicit CFolderChanges(const QString& pFolder) : mNotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    const QByteArray folder = QFile::encodeName(pFolder);
    ::stat(folder.constData(), &mFolder);
    ::inotify_add_watch(mNotify, folder.constData(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    mPrevious = SafeFile::SetFolderSyncHook([this](int pFolder) {
      struct stat synced {};
      if (::fstat(pFolder, &synced) == 0 && synced.st_dev == mFolder.st_dev && synced.st_ino == mFolder.st_ino) {
        const std::lock_guard<std::mutex> guard(mMutex);
        Take();
        mSeen << QStringLiteral("synced");
      }
      if (mPrevious) mPrevious(pFolder);
    });
  }
  ~CFolderChanges() {
    SafeFile::SetFolderSyncHook(std::move(mPrevious));
    ::close(mNotify);
  }
  CFolderChanges(const CFolderChanges&) = delete;
  CFolderChanges& operator=(const CFolderChanges&) = delete;

  // What came right after the change pChange: "synced", another change,
  // or "nothing"; "never" when pChange did not come.
  QString After(const QString& pChange) {
    const std::lock_guard<std::mutex> guard(mMutex);
    Take();
    const qsizetype at = mSeen.indexOf(pChange);
    if (at < 0) return QStringLiteral("never");
    return at + 1 < mSeen.size() ? mSeen[at + 1] : QStringLiteral("nothing");
  }
  bool Valid() const { return mNotify >= 0; }

 private:
  void Take() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t length = ::read(mNotify, buffer, sizeof buffer);
      if (length <= 0) return;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const QString name = QFile::decodeName(event->len > 0 ? event->name : "");
        mSeen << ((event->mask & (IN_CREATE | IN_MOVED_TO)) ? QLatin1Char('+') : QLatin1Char('-')) + name;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  int mNotify;
  struct stat mFolder {};
  std::mutex mMutex;
  QStringList mSeen;
  SafeFile::FFolderSync mPrevious;
};

// The workbench as the program starts it on a fresh store, with the store's
// own modules (the time drive, the suite's sample preparation and manual
// control) and the simulated instrument in the process, the date and time
// fixed.
class RemovalSyncTest : public HostedModuleTest {
 protected:
  void SetUp() override {
    HostedModuleTest::SetUp();
    mPreviousNow = CWallClock::SetSource([] { return QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)); });
    SetUpInstrument();
  }
  void TearDown() override {
    // The manual control's instrument object is its library's, beyond the
    // window: it goes with the control's Terminate, as at the program's end.
    if (mWindow)
      if (auto* manual = dynamic_cast<CAutoObject*>(&HostedModule("UCManual")))
        manual->Call(QStringLiteral("Terminate"));
    CWallClock::SetSource(mPreviousNow);
    HostedModuleTest::TearDown();
  }

  QString SampleInfoPath() const {
    return QDir(mProxy->Directory(QStringLiteral("Exchange"))).filePath(QStringLiteral("SampleInfo.Txt"));
  }
  // The window, its automatic save as the options pText say (the record
  // file always), its results named "Result" and the time of day.
  void OpenWindow(bool pText) {
    HostedModuleTest::OpenWindow();
    const auto& config = ModAppFct::State().AppConfig;
    config->SetText(QStringLiteral("AutoSaveBinary"), QStringLiteral("True"));
    config->SetText(QStringLiteral("AutoSaveAscii"), pText ? QStringLiteral("True") : QStringLiteral("False"));
    config->SetText(QStringLiteral("ResultNameMask"), QString());
  }
  void WriteSampleInfo(const QByteArray& pBytes) const {
    QFile file(SampleInfoPath());
    if (file.open(QIODevice::WriteOnly)) file.write(pBytes);
  }
  // The Samples tab set to start one sample on the sample-information
  // file, which holds one record, and Start pressed. The cell holder goes
  // on past the list while the file brings records: once the sample took
  // the last one, the file is written anew with its samples ended.
  void RunTheFilesLastRecord() {
    WriteSampleInfo("[Samples]\r\nSample ID\r\nF1\r\n");
    std::function<void()> endOnceTaken = [&] {
      if (QFile::exists(SampleInfoPath()))
        CAppClock::Instance().Schedule(1000, endOnceTaken);
      else
        WriteSampleInfo("[Samples]\r\nSample ID\r\n[EOF]\r\n");
    };
    endOnceTaken();
    QWidget* samples = mWindow->SamplePrep().Extender()->Control();
    auto* startOn = samples ? samples->findChild<KVEntry*>(QStringLiteral("KVEStartOn")) : nullptr;
    auto* count = samples ? samples->findChild<KVEntry*>(QStringLiteral("KVENrSamples")) : nullptr;
    ASSERT_TRUE(startOn && count);
    startOn->UserChoose(2);
    count->UserEdit(QStringLiteral("1"));
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
    EXPECT_FALSE(QFile::exists(SampleInfoPath())) << "the take of its last record removed the file";
  }

  CWallClock::Source mPreviousNow;
};

// Each removal is followed by a sync of its folder before the folder
// changes again: the take's removal of the emptied file, before its
// journal notes the record as held; the automatic save's record file,
// given up when another workbench took the name of its text meanwhile,
// before the save takes the next name; a record the store deletes.
TEST_F(RemovalSyncTest, EachRemovalReachesTheDiskBeforeTheNextChange) {
  const QString saved = QStringLiteral("Result(14.05.09_13.12.2026)");
  const QString record = saved + QStringLiteral(".res");
  const auto deleteRecord = [&] {
    EXPECT_EQ(ModAppFct::State().DBProxy->DeleteRecord(record, mWindow->SelectedResult()), 0);
  };
  const struct {
    const char* Caller;
    bool Text;           // the automatic save writes its text too
    const char* Folder;  // the store's folder of the file removed
    QString Removed;
    std::function<void()> ThenDo;  // after the run
  } cases[] = {
      {"the take of the file's last record", false, "Exchange", QStringLiteral("SampleInfo.Txt"), {}},
      {"the automatic save's record given up", true, "Result", record, {}},
      {"a record deleted from the store", false, "Result", record, deleteRecord},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caller);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenWindow(c.Text));
    const QDir folder(mProxy->Directory(QLatin1String(c.Folder)));
    CFolderChanges changes(folder.path());
    ASSERT_TRUE(changes.Valid());
    // Another workbench's text takes the name of this one's in the moment
    // before it is written.
    const CRenameRace race(saved + QStringLiteral(".txt"), [&] {
      if (!c.Text) return;
      QFile text(folder.filePath(saved + QStringLiteral(".txt")));
      if (text.open(QIODevice::WriteOnly)) text.write("another workbench's text");
    });
    ASSERT_NO_FATAL_FAILURE(RunTheFilesLastRecord());
    if (c.ThenDo) c.ThenDo();
    EXPECT_FALSE(folder.exists(c.Removed));
    if (c.Text) EXPECT_TRUE(folder.exists(saved + QStringLiteral("_2.res"))) << "the save took the next name";
    EXPECT_EQ(changes.After(QLatin1Char('-') + c.Removed), "synced");
  }
}

}  // namespace
