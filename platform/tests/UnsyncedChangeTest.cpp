// A change of a name whose folder's sync fails after it: the change is
// made, and is answered and reported so.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Descriptor.h"
#include "platform/FileErrors.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"
#include "platform/testsupport/FailingFolderSync.h"

namespace {

using SafeFile::EAccess;
using SafeFile::ELinks;

// What SafeFile reports of changes whose sync failed, while it lives.
class CUnsyncedReports {
 public:
  CUnsyncedReports() : mPrevious(SafeFile::SetUnsyncedReport([this](const QString& pText) { mTexts << pText; })) {}
  ~CUnsyncedReports() { SafeFile::SetUnsyncedReport(std::move(mPrevious)); }
  CUnsyncedReports(const CUnsyncedReports&) = delete;
  CUnsyncedReports& operator=(const CUnsyncedReports&) = delete;
  const QStringList& Texts() const { return mTexts; }

 private:
  SafeFile::FUnsynced mPrevious;
  QStringList mTexts;
};

QByteArray ContentOf(const QString& pPath) {
  QFile file(pPath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Each call that gives a name, takes one away or makes a file or a folder,
// made with each of its folder syncs failing in turn: it answers as for a
// change made (a file or folder made is opened), the disk holds the
// change, the failure is reported once, naming the file and saying that
// the change is made and a power cut may undo it, and the error context
// stays as it was, since nothing failed that the caller must name. A move
// to another folder whose new name did not reach the disk leaves the old
// folder unsynced, lest only the old name's removal survive a power cut.
TEST(UnsyncedChange, AChangeWhoseFolderSyncFailsIsMadeAndReported) {
  struct SCase {
    const char* Meaning;
    // Prepares the folders a and b of the case and makes the change.
    std::function<void(const QString& pA, const QString& pB)> Prepare;
    std::function<int32_t(const QString& pA, const QString& pB)> Call;
    // Whether the disk holds the change, and the file a failure names.
    std::function<bool(const QString& pA, const QString& pB)> Made;
    QString Named;  // in a
    int Syncs;
  };
  const auto put = [](const QString& pPath) {
    QFile file(pPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  };
  const auto none = [](const QString&, const QString&) {};
  const auto there = [put](const QString& pA, const QString&) { put(pA + "/f"); };
  const auto holdsNew = [](const QString& pA, const QString&) { return ContentOf(pA + "/f") == "new"; };
  const auto movedToB = [](const QString& pA, const QString& pB) {
    return !QFileInfo::exists(pA + "/f") && ContentOf(pB + "/f") == "old";
  };
  const auto gone = [](const QString& pA, const QString&) { return !QFileInfo::exists(pA + "/f"); };
  const auto replace = [](const QString& pA, const QString&) {
    return SafeFile::Replace(pA + "/f", "new", ELinks::Refuse, EAccess::Shared);
  };
  const auto folderOf = [](const QString& pPath) {
    int32_t error = 0;
    return CDescriptor(SafeFile::OpenFolder(pPath, error));
  };
  const SCase cases[] = {
      {"Replace of a new file", none, replace, holdsNew, "f", 1},
      {"Replace of a file there", there, replace, holdsNew, "f", 1},
      {"ReplaceIf", there,
       [](const QString& pA, const QString&) {
         bool replaced = false;
         const int32_t error =
             SafeFile::ReplaceIf(pA + "/f", "new", ELinks::Refuse, EAccess::Shared, [] { return true; }, replaced);
         return replaced ? error : -1;
       },
       holdsNew, "f", 1},
      {"ReplaceInPieces", there,
       [](const QString& pA, const QString&) {
         return SafeFile::ReplaceInPieces(pA + "/f", SafeFile::WholeBytes("new"), ELinks::Follow, EAccess::Private);
       },
       holdsNew, "f", 1},
      {"Create", none,
       [](const QString& pA, const QString&) { return SafeFile::Create(pA + "/f", "new", EAccess::Shared); }, holdsNew,
       "f", 1},
      {"Move to another folder", there,
       [](const QString& pA, const QString& pB) { return SafeFile::Move(pA + "/f", pB + "/f"); }, movedToB, "f", 2},
      {"MoveAt", there,
       [folderOf](const QString& pA, const QString& pB) {
         return SafeFile::MoveAt(folderOf(pA).Get(), "f", folderOf(pB).Get(), "f", pA + "/f", pB + "/f");
       },
       movedToB, "f", 2},
      {"Remove", there, [](const QString& pA, const QString&) { return SafeFile::Remove(pA + "/f"); }, gone, "f", 1},
      {"RemoveAt", there,
       [folderOf](const QString& pA, const QString&) { return SafeFile::RemoveAt(folderOf(pA).Get(), "f", pA + "/f"); },
       gone, "f", 1},
      {"OpenRegular that makes the file", none,
       [](const QString& pA, const QString&) {
         int32_t error = 0;
         const CDescriptor fd(SafeFile::OpenRegular(pA + "/f", O_RDWR | O_CREAT, error));
         return fd.Get() >= 0 ? error : -1;
       },
       [](const QString& pA, const QString&) { return QFileInfo(pA + "/f").isFile(); }, "f", 1},
      {"Append that makes the file", none,
       [](const QString& pA, const QString&) { return SafeFile::Append(pA + "/f", "new"); }, holdsNew, "f", 1},
      {"MakeFolderAt", none,
       [folderOf](const QString& pA, const QString&) {
         int32_t error = 0;
         const CDescriptor made(SafeFile::MakeFolderAt(folderOf(pA).Get(), "d", pA + "/d", error));
         return made.Get() >= 0 ? error : -1;
       },
       [](const QString& pA, const QString&) { return QFileInfo(pA + "/d").isDir(); }, "d", 1},
  };
  for (const SCase& c : cases) {
    for (int failing = 1; failing <= c.Syncs; ++failing) {
      SCOPED_TRACE(std::string(c.Meaning) + ", sync " + std::to_string(failing) + " fails");
      QTemporaryDir dir;
      const QString a = dir.filePath("a");
      const QString b = dir.filePath("b");
      ASSERT_TRUE(QDir().mkdir(a) && QDir().mkdir(b));
      c.Prepare(a, b);
      const QString named = (failing == 1 && c.Syncs == 2 ? b : a) + QLatin1Char('/') + c.Named;
      const CUnsyncedReports reports;
      PlatformError::SetContext(QStringLiteral("as before"));
      {
        const CFailingFolderSync sync(failing);
        EXPECT_EQ(c.Call(a, b), 0);
        EXPECT_TRUE(sync.Failed());
        EXPECT_EQ(sync.Count(), failing) << "no sync after the failed one";
      }
      EXPECT_TRUE(c.Made(a, b));
      EXPECT_EQ(PlatformError::Context(), QStringLiteral("as before"));
      EXPECT_EQ(reports.Texts(), QStringList{named + QStringLiteral(": its folder's change is made but did not reach "
                                                                    "the disk, and a power cut may undo it: ") +
                                             PlatformError::SystemReason(EIO)});
    }
  }
}

// SyncFolder itself answers a sync that failed, naming the file whose name
// changed, and reports it as it answers.
TEST(UnsyncedChange, AFolderSyncThatFailsIsAnsweredAndReported) {
  QTemporaryDir dir;
  int32_t error = 0;
  const CDescriptor folder(SafeFile::OpenFolder(dir.path(), error));
  const CUnsyncedReports reports;
  const CFailingFolderSync sync(1);
  EXPECT_EQ(SafeFile::SyncFolder(folder.Get(), dir.filePath("f")), PlatformError::DeviceIO);
  EXPECT_TRUE(PlatformError::Context().startsWith(dir.filePath("f") + QStringLiteral(": its folder's change is made")));
  EXPECT_EQ(reports.Texts(), QStringList{PlatformError::Context()});
  EXPECT_EQ(SafeFile::SyncFolder(folder.Get(), dir.filePath("f")), 0) << "failed once";
  EXPECT_EQ(reports.Texts().size(), 1);
}

}  // namespace
