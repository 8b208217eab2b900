// Every save into a store's shared result folder, where each member of the
// group may put files, as it fails: on a full file system, in a folder the
// account may not write, and at a link another member planted, which is
// never written through. Each failure names the file and the system's
// reason, and keeps what was there.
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
#include "kvbase/testsupport/SharedFolder.h"
#include "kvcontrols/KVSpread.h"
#include "platform/AxControl.h"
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

// The three ways a save fails. A full file system takes a few bytes of a
// file, no more; a link planted among the user's own: the user's link leads
// to one another member planted there.
enum class EFailure { FullDisk, ReadOnlyFolder, RefusedLink };

TEST_F(SaveFailure, EveryFailedSaveNamesItsFileAndTheSystemsReason) {
  // The result folder as a store shared by a group has it: set-group-id,
  // the group writing, no sticky bit.
  const QString results = mProxy->Directory("Result");
  ASSERT_EQ(::chmod(QFile::encodeName(results).constData(), 02770), 0);
  const QString notes = mDir.path() + "/notes.txt";
  const QString planted = results + "/planted";

  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); });
  SSaveKinds kinds(results);
  ASSERT_TRUE(kinds.Report);
  const auto result = std::make_shared<CResults>();
  CCrashCopy crashCopy(results, "analyst");
  const auto file = [&](const char* pName) -> QString { return results + "/" + pName; };
  // What the folder holds: a failed save leaves neither its file nor a
  // temporary behind.
  const auto entries = [&] {
    return QDir(results).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  };

  const struct {
    const char* Save;
    QString File;
    std::function<int32_t()> Run;
    // What each failure answers: full disk, read-only folder, refused link.
    int32_t Answers[3];
    // A file of the store's own, such as the crash copy: a link in its
    // place is refused, whoever made it.
    bool Store = false;
  } saves[] = {
      {"text export", file("summary.txt"),
       [&] { return ExportAscii::ExportDataAscii(file("summary.txt"), OneSampleSpectrum()); },
       {PlatformError::DeviceIO, PlatformError::PathFileAccess, PlatformError::PathFileAccess}},
      {"spectrum export", file("summary.sp"),
       [&] {
         int32_t error = 0;
         return CSpectrumFile::ExportAcqData(file("summary.sp"), *OneSampleSpectrum(), "ZQAscii", error);
       },
       {PlatformError::DeviceIO, PlatformError::PathFileAccess, PlatformError::PathFileAccess}},
      {"table export", file("table.txt"), [&] { return kinds.Table.SaveToFile(file("table.txt")); },
       {PlatformError::DeviceIO, PlatformError::PermissionDenied, PlatformError::PathFileAccess}},
      {"report PDF", file("report.pdf"),
       [&] {
         prompt.AnswerPrintSetup([&](QPrinter& pPrinter) {
           pPrinter.setOutputFormat(QPrinter::PdfFormat);
           pPrinter.setOutputFileName(file("report.pdf"));
         });
         return kinds.ReportCommand("Print");
       },
       {PlatformError::DeviceIO, PlatformError::PermissionDenied, PlatformError::PathFileAccess}},
      {"painted PDF", file("painted.pdf"),
       [&] {
         return CPrinting::PrintToPdf(file("painted.pdf"),
                                      [](QPainter& pPainter, QPrinter&) { pPainter.drawText(100, 100, "Report"); });
       },
       {PlatformError::DeviceIO, PlatformError::PermissionDenied, PlatformError::PathFileAccess}},
      {"report HTML export", file("report.html"),
       [&] {
         prompt.AnswerSaveFile(file("report.html"));
         return kinds.ReportCommand("Export");
       },
       {PlatformError::DeviceIO, PlatformError::PathFileAccess, PlatformError::PathFileAccess}},
      {"Save Experiment", file("summary.exp"),
       [&] { return mProxy->ExportRecord(file("summary.exp"), std::make_shared<CExperiment>()); },
       {PlatformError::DeviceIO, PlatformError::PathFileAccess, PlatformError::PathFileAccess}},
      {"record file", file("summary.res"),
       [&] { return CDataServices::SaveRecordFile(file("summary.res"), CExperiment()); },
       {PlatformError::DeviceIO, PlatformError::PathFileAccess, PlatformError::PathFileAccess}},
      // Claimed by a first copy, so that the copy itself meets the failure.
      {"crash copy", crashCopy.Path(), [&] { return ErrorOf([&] { crashCopy.Start(result); }); },
       {PlatformError::DeviceIO, PlatformError::PathFileAccess, PlatformError::PathFileAccess}, true},
  };
  ASSERT_EQ(ErrorOf([&] { crashCopy.Start(result); }), 0);
  const struct {
    EFailure Failure;
    const char* Meaning;
  } failures[] = {
      {EFailure::FullDisk, "a full file system"},
      {EFailure::ReadOnlyFolder, "a folder the account may not write"},
      {EFailure::RefusedLink, "a link another member planted"},
  };
  for (const auto& f : failures) {
    for (const auto& save : saves) {
      SCOPED_TRACE(std::string(save.Save) + ", " + f.Meaning);
      WriteAll(notes, "private notes");
      QFile::remove(save.File);
      QFile::remove(planted);
      const QString named = save.File;
      QString reason;
      int32_t answer = 0;
      QStringList before;
      CErrorService::SetContext("an earlier failure");
      switch (f.Failure) {
        case EFailure::FullDisk: {
          before = entries();
          const CFullDisk full(8);
          answer = save.Run();
          reason = QString::fromLocal8Bit(std::strerror(EFBIG));
          break;
        }
        case EFailure::ReadOnlyFolder: {
          before = entries();
          const CReadOnlyFolder readOnly(results);
          if (!readOnly.Holds()) GTEST_SKIP() << "this account writes into every folder";
          answer = save.Run();
          reason = QString::fromLocal8Bit(std::strerror(EACCES));
          break;
        }
        case EFailure::RefusedLink:
          if (!CSharedFolder::PlantForeignLink(notes, planted))
            GTEST_SKIP() << "this account cannot make a link another account owns";
          ASSERT_TRUE(QFile::link(planted, save.File));
          before = entries();
          answer = save.Run();
          // A save that follows the user's own link names the link it
          // refused on the way.
          reason = save.Store ? QStringLiteral("a symbolic link in the place of the file")
                              : QString(planted + ": a symbolic link another account made");
          EXPECT_TRUE(QFileInfo(save.File).isSymLink());
          break;
      }
      EXPECT_EQ(answer, save.Answers[int(f.Failure)]);
      EXPECT_EQ(CErrorService::Context(), named + ": " + reason);
      EXPECT_EQ(ReadAll(notes), "private notes");
      EXPECT_EQ(entries(), before);
    }
  }
}

}  // namespace
