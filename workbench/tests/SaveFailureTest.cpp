// Every save into a store's shared result folder, where each member of the
// group may put files, as it fails: on a full file system, in a folder the
// account may not write or on a read-only mount, past a folder on the path
// it cannot walk, and at a link another member planted, which is never
// written through. Each failure answers the one number of its cause,
// whichever save meets it, names the file, the name of the path that
// failed and the system's reason, and keeps what was there. A save that
// ends well leaves the context of an earlier failure as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CResults.h"
#include "kvbase/CSignature.h"
#include "kvbase/CSpectrumFile.h"
#include "kvbase/CStringList.h"
#include "kvbase/CVector.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/FullDisk.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "kvbase/testsupport/PrivateMount.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "kvcontrols/KVSpread.h"
#include "platform/AxControl.h"
#include "platform/FileErrors.h"
#include "platform/PlatformErrors.h"
#include "platform/Printing.h"
#include "platform/ProgIdRegistry.h"
#include "platform/ScriptedUserPrompt.h"
#include "services/CDBProxy.h"
#include "services/testsupport/StoreTestSupport.h"
#include "workbench/CrashCopy.h"
#include "workbench/ExportAscii.h"
#include "SaveKinds.h"

namespace {

class SaveFailure : public StoreTest {};

// The ways a save fails. A full file system takes a few bytes of a file,
// no more, or, out of room for a file at all, none; a folder the account may not write holds an earlier file or
// none; a folder of the path is one the account may not enter, a file in
// a folder's place or a name too long; a link planted among the user's
// own: the user's link leads to one another member planted there.
enum class EFailure {
  FullDisk,
  ReadOnlyFolder,
  ReadOnlyOverAFile,
  ReadOnlyMount,
  FullMount,
  LockedFolder,
  FileInAFoldersPlace,
  FolderNameTooLong,
  RefusedLink
};

TEST_F(SaveFailure, EveryFailedSaveAnswersItsCauseAndNamesItsFileAndTheSystemsReason) {
  // The result folder as a store shared by a group has it: set-group-id,
  // the group writing, no sticky bit.
  const QString results = mProxy->Directory("Result");
  ASSERT_EQ(::chmod(QFile::encodeName(results).constData(), 02770), 0);
  const QString notes = mDir.path() + "/notes.txt";
  const QString planted = results + "/planted";
  // The folders of the path that cannot be walked.
  const QString locked = results + "/locked";
  ASSERT_TRUE(QDir().mkdir(locked));
  const QString plain = results + "/plain";
  WriteAll(plain, "a file");
  const QString tooLong = results + "/" + QString(300, QLatin1Char('n'));

  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); });
  SSaveKinds kinds(results);
  ASSERT_TRUE(kinds.Report);
  const auto result = std::make_shared<CResults>();
  CCrashCopy crashCopy(results, "analyst");
  // What the folder holds: a failed save leaves neither its file nor a
  // temporary behind.
  const auto entries = [&] {
    return QDir(results).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  };

  const struct {
    const char* Save;
    QString Name;  // the file's name in the folder saved into
    std::function<int32_t(const QString& pPath)> Run;
    // A file of the store's own, such as the crash copy: a link in its
    // place is refused, whoever made it.
    bool Store = false;
  } saves[] = {
      {"text export", "summary.txt",
       [&](const QString& pPath) { return ExportAscii::ExportDataAscii(pPath, OneSampleSpectrum()); }},
      {"spectrum export", "summary.sp",
       [&](const QString& pPath) {
         int32_t error = 0;
         return CSpectrumFile::ExportAcqData(pPath, *OneSampleSpectrum(), "ZQAscii", error);
       }},
      {"table export", "table.txt", [&](const QString& pPath) { return kinds.Table.SaveToFile(pPath); }},
      {"report PDF", "report.pdf",
       [&](const QString& pPath) {
         prompt.AnswerPrintSetup([&](QPrinter& pPrinter) {
           pPrinter.setOutputFormat(QPrinter::PdfFormat);
           pPrinter.setOutputFileName(pPath);
         });
         return kinds.ReportCommand("Print");
       }},
      {"painted PDF", "painted.pdf",
       [&](const QString& pPath) {
         return CPrinting::PrintToPdf(pPath,
                                      [](QPainter& pPainter, QPrinter&) { pPainter.drawText(100, 100, "Report"); });
       }},
      {"report HTML export", "report.html",
       [&](const QString& pPath) {
         prompt.AnswerSaveFile(pPath);
         return kinds.ReportCommand("Export");
       }},
      {"Save Experiment", "summary.exp",
       [&](const QString& pPath) { return mProxy->ExportRecord(pPath, std::make_shared<CExperiment>()); }},
      {"record file", "summary.res",
       [&](const QString& pPath) { return CDataServices::SaveRecordFile(pPath, CExperiment()); }},
      // Claimed by a first copy, so that the copy itself meets the failure
      // in the result folder; elsewhere a new copy claims its folder first.
      {"crash copy", QFileInfo(crashCopy.Path()).fileName(),
       [&](const QString& pPath) {
         if (pPath == crashCopy.Path()) return ErrorOf([&] { crashCopy.Start(result); });
         CCrashCopy elsewhere(QFileInfo(pPath).path(), "analyst");
         return ErrorOf([&] { elsewhere.Start(result); });
       },
       true},
  };
  ASSERT_EQ(ErrorOf([&] { crashCopy.Start(result); }), 0);
  const struct {
    EFailure Failure;
    const char* Meaning;
    int32_t Answer;
    int Errno;        // the system's reason
    QString Folder;   // the folder saved into
    QString Failing;  // the name of the path that fails, "" the file's own
  } failures[] = {
      {EFailure::FullDisk, "a full file system", PlatformError::DeviceIO, EFBIG, results, ""},
      {EFailure::ReadOnlyFolder, "a folder the account may not write", PlatformError::PathFileAccess, EACCES, results,
       ""},
      {EFailure::ReadOnlyOverAFile, "a folder the account may not write, over an earlier file",
       PlatformError::PathFileAccess, EACCES, results, ""},
      {EFailure::LockedFolder, "a folder on the path the account may not enter", PlatformError::PathFileAccess,
       EACCES, locked + "/deeper", locked},
      {EFailure::FileInAFoldersPlace, "a file in a folder's place", PlatformError::PathNotFound, ENOTDIR,
       plain + "/deeper", plain},
      {EFailure::FolderNameTooLong, "a folder's name too long", PlatformError::BadFileName, ENAMETOOLONG, tooLong,
       tooLong},
      // Only root mounts, and gives a link away: these come last, so that an
      // account that cannot ends the test after every other cause.
      {EFailure::ReadOnlyMount, "a read-only mount", PlatformError::PathFileAccess, EROFS, results, ""},
      {EFailure::FullMount, "a full file system that makes no file", PlatformError::DeviceIO, ENOSPC, results, ""},
      {EFailure::RefusedLink, "a link another member planted", PlatformError::PathFileAccess, 0, results, ""},
  };
  for (const auto& f : failures) {
    for (const auto& save : saves) {
      SCOPED_TRACE(std::string(save.Save) + ", " + f.Meaning);
      WriteAll(notes, "private notes");
      const QString path = f.Folder + "/" + save.Name;
      if (f.Folder == results) QFile::remove(path);
      if (f.Failure == EFailure::ReadOnlyOverAFile) WriteAll(path, "earlier");
      QFile::remove(planted);
      // A folder of the path that fails is named after the file; so is the
      // mark by which a crash copy claims a folder first.
      QString named = path;
      if (save.Store && path != crashCopy.Path())
        named = CFileUtil::StripExtension(path) + ".open";
      QString reason = f.Errno ? PlatformError::SystemReason(f.Errno) : QString();
      if (!f.Failing.isEmpty()) reason = f.Failing + ": " + reason;
      int32_t answer = 0;
      QStringList before;
      CErrorService::SetContext("an earlier failure");
      switch (f.Failure) {
        case EFailure::FullDisk: {
          before = entries();
          const CFullDisk full(8);
          answer = save.Run(path);
          break;
        }
        case EFailure::ReadOnlyFolder:
        case EFailure::ReadOnlyOverAFile:
        case EFailure::LockedFolder: {
          before = entries();
          const CReadOnlyFolder readOnly(f.Failure == EFailure::LockedFolder ? locked : results,
                                         f.Failure == EFailure::LockedFolder ? 0 : 0555);
          if (!readOnly.Holds()) GTEST_SKIP() << "this account writes into every folder";
          answer = save.Run(path);
          break;
        }
        case EFailure::ReadOnlyMount:
        case EFailure::FullMount: {
          before = entries();
          const std::unique_ptr<CPrivateMount> mount =
              f.Failure == EFailure::FullMount ? std::unique_ptr<CPrivateMount>(std::make_unique<CFullMount>(results))
                                               : std::make_unique<CReadOnlyMount>(results);
          if (!mount->Holds()) GTEST_SKIP() << "this account cannot mount a file system";
          answer = save.Run(path);
          break;
        }
        case EFailure::FileInAFoldersPlace:
        case EFailure::FolderNameTooLong:
          before = entries();
          answer = save.Run(path);
          break;
        case EFailure::RefusedLink:
          if (!CSharedFolder::PlantForeignLink(notes, planted))
            GTEST_SKIP() << "this account cannot make a link another account owns";
          ASSERT_TRUE(QFile::link(planted, path));
          before = entries();
          answer = save.Run(path);
          // A save that follows the user's own link names the link it
          // refused on the way.
          reason = save.Store ? QStringLiteral("a symbolic link in the place of the file")
                              : QString(planted + ": a symbolic link another account made");
          EXPECT_TRUE(QFileInfo(path).isSymLink());
          break;
      }
      EXPECT_EQ(answer, f.Answer);
      if (f.Failure == EFailure::RefusedLink && !save.Store)
        EXPECT_TRUE(CErrorService::Context().startsWith(named + ": " + reason)) << qPrintable(CErrorService::Context());
      else
        EXPECT_EQ(CErrorService::Context(), named + ": " + reason);
      EXPECT_EQ(ReadAll(notes), "private notes");
      EXPECT_EQ(entries(), before);
      if (f.Failure == EFailure::ReadOnlyOverAFile) EXPECT_EQ(ReadAll(path), "earlier");
    }
  }
  // A save that ends well leaves what an earlier failure said as it was,
  // for the message that still shows it.
  QFile::remove(planted);
  for (const auto& save : saves) {
    SCOPED_TRACE(std::string(save.Save) + ", saved");
    const QString path = results + "/" + save.Name;
    QFile::remove(path);
    CErrorService::SetContext("an earlier failure");
    EXPECT_EQ(save.Run(path), 0);
    EXPECT_EQ(CErrorService::Context(), "an earlier failure");
    EXPECT_TRUE(QFileInfo(path).isFile());
  }
}

}  // namespace
