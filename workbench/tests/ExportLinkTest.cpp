// Every save the user directs into a store's shared result folder, where
// each member of the group may put files and rename folders: a link
// another member planted there, in the file's place or in a folder's, is
// never written through, whichever save meets it, and the refusal names
// it. So is one another member put in a folder of that member's own in
// the result folder, which only that member writes but any member may
// have put there; a link of the user's own still leads the save where it
// points, and so does one the store's administrator left in a folder only
// the administrator writes (the results moved to a bigger disk).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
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
#include "kvbase/CSpectrumFile.h"
#include "kvbase/CStringList.h"
#include "kvbase/CProjectGroups.h"
#include "kvbase/CUser.h"
#include "kvbase/CVector.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "kvcontrols/KVSpread.h"
#include "platform/AxControl.h"
#include "platform/PlatformErrors.h"
#include "platform/Printing.h"
#include "platform/ProgIdRegistry.h"
#include "services/CDBProxy.h"
#include "SaveKinds.h"
#include "WorkbenchTestSupport.h"

namespace {

class ExportLink : public WorkbenchTest {};

TEST_F(ExportLink, NoSaveWritesThroughALinkAnotherMemberPlanted) {
  // The result folder as a store shared by a group has it: set-group-id,
  // the group writing, no sticky bit.
  const QString results = mProxy->Directory("Result");
  ASSERT_EQ(::chmod(QFile::encodeName(results).constData(), 02770), 0);
  // The saving user's own folder, with his private notes.
  const QString home = mDir.path() + "/home";
  ASSERT_TRUE(QDir().mkdir(home));
  const QString notes = home + "/notes.txt";
  // A folder of the store's administrator, another account, that only the
  // administrator writes and the group reads, as the store's "Data" is.
  const QString data = mDir.path() + "/data";
  ASSERT_TRUE(QDir().mkdir(data));
  ASSERT_EQ(::chown(QFile::encodeName(data).constData(), CSharedFolder::OtherAccount(), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 02750), 0);
  // A folder another member made in the result folder, that only that
  // member writes.
  const QString theirs = results + "/theirs";
  ASSERT_TRUE(QDir().mkdir(theirs));
  ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), CSharedFolder::OtherAccount(), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0755), 0);

  frmMain& window = StartWindow();
  ModAppFct::State().AppConfig->SetText("AutoSaveBinary", "True");
  ModAppFct::State().AppConfig->SetText("AutoSaveAscii", "True");
  SSaveKinds kinds(results);
  ASSERT_TRUE(kinds.Report);

  // What the user sees of a save's failure: its message with the context.
  const auto shown = [](int32_t pError) { return pError == 0 ? QString() : CErrorService::ErrorText(pError); };
  const struct {
    const char* Save;
    std::function<QString(const QString& pPath)> Run;
    // The automatic save only makes names nothing has, and takes the next
    // one where a link has the name; only a link in a folder's place is
    // in its way.
    bool NewNamesOnly = false;
  } saves[] = {
      {"text export", [&](const QString& pPath) { return shown(ErrorOf([&] { CFileUtil::WriteLines(pPath, CStringList()); })); }},
      {"spectrum export",
       [&](const QString& pPath) {
         int32_t error = 0;
         return shown(CSpectrumFile::ExportAcqData(pPath, *OneSampleSpectrum(), "ZQAscii", error));
       }},
      {"table", [&](const QString& pPath) { return shown(kinds.Table.SaveToFile(pPath)); }},
      {"Save Experiment",
       [&](const QString& pPath) { return shown(mProxy->ExportRecord(pPath, std::make_shared<CExperiment>())); }},
      {"record file", [&](const QString& pPath) { return shown(CDataServices::SaveRecordFile(pPath, CExperiment())); }},
      {"report export",
       [&](const QString& pPath) {
         mPrompt.AnswerSaveFile(pPath);
         return shown(kinds.ReportCommand("Export"));
       }},
      {"report print to PDF",
       [&](const QString& pPath) {
         mPrompt.AnswerPrintSetup([&](QPrinter& pPrinter) {
           pPrinter.setOutputFormat(QPrinter::PdfFormat);
           pPrinter.setOutputFileName(pPath);
         });
         return shown(kinds.ReportCommand("Print"));
       }},
      {"PDF", [&](const QString& pPath) { return shown(CPrinting::PrintToPdf(pPath, QTextDocument("Report"))); }},
      {"automatic save",
       [&](const QString& pPath) {
         // The user's project keeps its results in the folder the path is in.
         auto project = std::make_shared<CProjectGroup>();
         project->SetName("Lab");
         project->SetResultFolder(QFileInfo(pPath).path());
         ModAppFct::State().CurrentUser->AddProjectGroup(project);
         Module("Sampler").SetList(1, 0);
         window.StartAcquisition();
         return window.StatusPanel(2)->text();
       },
       true},
  };
  const struct {
    const char* Where;
    QString Link;
    QString To;
    QString Path;  // the file saved to
    bool Foreign;
    bool Refused;
  } links[] = {
      {"another member's link in the file's place", results + "/summary.txt", notes, results + "/summary.txt", true,
       true},
      {"another member's link in a folder's place", results + "/sub", home, results + "/sub/notes.txt", true, true},
      {"another member's link in the file's place, in a folder of that member's own", theirs + "/x.exp", notes,
       theirs + "/x.exp", true, true},
      {"another member's link in a folder's place, in a folder of that member's own", theirs + "/sub", home,
       theirs + "/sub/notes.txt", true, true},
      {"the user's own link to a folder elsewhere", results + "/own", home, results + "/own/notes.txt", false, false},
      {"the administrator's link in a folder only the administrator writes", data + "/Results", home,
       data + "/Results/notes.txt", true, false},
  };
  const QString refusal = MessageText(PlatformError::PathFileAccess) + " (";
  for (const auto& link : links) {
    for (const auto& save : saves) {
      if (save.NewNamesOnly && link.Path == link.Link) continue;
      SCOPED_TRACE(std::string(link.Where) + ", " + save.Save);
      QDir(home).removeRecursively();
      ASSERT_TRUE(QDir().mkdir(home));
      WriteAll(notes, "private notes");
      QFile::remove(link.Link);
      if (!link.Foreign) {
        ASSERT_TRUE(QFile::link(link.To, link.Link));
      } else if (!CSharedFolder::PlantForeignLink(link.To, link.Link)) {
        GTEST_SKIP() << "this account cannot make a link another account owns";
      }
      CErrorService::SetContext(QString());
      const QString message = save.Run(link.Path);
      EXPECT_TRUE(QFileInfo(link.Link).isSymLink());
      if (link.Refused) {
        EXPECT_TRUE(message.startsWith(refusal)) << qPrintable(message);
        EXPECT_TRUE(message.contains(link.Link)) << qPrintable(message);
        // A link on the way to the file is named after the file (the
        // automatic save's own name in that folder), with why.
        if (link.Path != link.Link)
          EXPECT_TRUE(message.contains(link.Link + "/") &&
                      message.contains(": " + link.Link + ": a symbolic link another account made"))
              << qPrintable(message);
        EXPECT_EQ(ReadAll(notes), "private notes");
        EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"notes.txt"});
      } else {
        EXPECT_EQ(message, "");
        const QStringList written = QDir(home).entryList(QDir::Files, QDir::Time);
        EXPECT_TRUE(save.NewNamesOnly ? written.size() == 3 : ReadAll(notes) != "private notes")
            << qPrintable(written.join(", "));
      }
    }
  }
  EXPECT_EQ(QDir(results).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"summary.txt"});
}

}  // namespace
