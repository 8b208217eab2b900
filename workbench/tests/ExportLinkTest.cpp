// Every save the user directs into a store's shared result folder, where
// each member of the group may put files: a link another member planted
// there is never written through, whichever save meets it, and the refusal
// names it.
#include <gtest/gtest.h>

#include <sys/stat.h>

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
#include "kvbase/CVector.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "kvcontrols/KVSpread.h"
#include "platform/AxControl.h"
#include "platform/PlatformErrors.h"
#include "platform/Printing.h"
#include "platform/ProgIdRegistry.h"
#include "platform/ScriptedUserPrompt.h"
#include "services/CDBProxy.h"
#include "services/testsupport/StoreTestSupport.h"

namespace {

class ExportLink : public StoreTest {};

// Data of one sample on a spectrum's axis, as a scan leaves it.
std::shared_ptr<CAcqData> Spectrum() {
  auto method = std::make_shared<CMethAcquis>();
  method->SetAxisCount(1);
  method->SetSubAxisCount(1, 1);
  method->SetAxisDef(1, 1, CAppServices::NewParamDef("EmWl", 2, "Em. WL", "nm", 1, "0.0", "", "", true, 0, 0));
  method->SetPointCount(1, 1);
  method->SetPointValue(1, 1, 1, 400.0);
  method->SetResultDefCount(1);
  method->SetResultDef(1, CAppServices::NewResultDef("Int", 2, "Int", "#", "0.000"));
  auto data = std::make_shared<CAcqData>();
  data->SetMethod(*method);
  CParamSet info;
  info.Add(CAppServices::NewParamDef("SampleID", 4, "", "", 1, "", "", "", true, 0, 0), Variant("S1"));
  data->StoreValues(data->AddSample(info), 1, 3, CVector({1.5}), 0);
  return data;
}

TEST_F(ExportLink, NoSaveWritesThroughALinkAnotherMemberPlanted) {
  // The result folder as a store shared by a group has it: set-group-id,
  // the group writing, no sticky bit.
  const QString results = mProxy->Directory("Result");
  ASSERT_EQ(::chmod(QFile::encodeName(results).constData(), 02770), 0);
  const QString notes = mDir.path() + "/notes.txt";
  const QString planted = results + "/summary.txt";

  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); });
  std::unique_ptr<CAxControl> report(CProgIdRegistry::Instance().CreateControl("KVPresent.UCReport", nullptr));
  ASSERT_TRUE(report);
  report->Call("SetResultDir", {Variant(results)});
  const auto reportCommand = [&](const char* pCommand) {
    Args args{Variant("Report"), Variant(pCommand)};
    return int32_t(report->Call("HandleMenuCommand", args).ToLong());
  };
  KVSpread table;
  table.AddColumn(CAppServices::NewParamDef("Time", 2, "Time", "s", 1, "0.0", "", "", true, 0, 0), 1300);
  table.SetNrRows(1);
  table.SetCell(1, 1, Variant(2.5));

  const struct {
    const char* Save;
    std::function<int32_t()> Run;
  } saves[] = {
      {"text export", [&] { return ErrorOf([&] { CFileUtil::WriteLines(planted, CStringList()); }); }},
      {"spectrum export",
       [&] {
         int32_t error = 0;
         return CSpectrumFile::ExportAcqData(planted, *Spectrum(), "ZQAscii", error);
       }},
      {"table", [&] { return table.SaveToFile(planted); }},
      {"Save Experiment", [&] { return mProxy->ExportRecord(planted, std::make_shared<CExperiment>()); }},
      {"record file", [&] { return CDataServices::SaveRecordFile(planted, CExperiment()); }},
      {"report export",
       [&] {
         prompt.AnswerSaveFile(planted);
         return reportCommand("Export");
       }},
      {"report print to PDF",
       [&] {
         prompt.AnswerPrintSetup([&](QPrinter& pPrinter) {
           pPrinter.setOutputFormat(QPrinter::PdfFormat);
           pPrinter.setOutputFileName(planted);
         });
         return reportCommand("Print");
       }},
      {"PDF", [&] { return CPrinting::PrintToPdf(planted, QTextDocument("Report")); }},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.Save);
    WriteAll(notes, "private notes");
    QFile::remove(planted);
    if (!CSharedFolder::PlantForeignLink(notes, planted))
      GTEST_SKIP() << "this account cannot make a link another account owns";
    CErrorService::SetContext(QString());
    EXPECT_EQ(save.Run(), PlatformError::PathFileAccess);
    EXPECT_TRUE(CErrorService::Context().startsWith(planted)) << qPrintable(CErrorService::Context());
    EXPECT_EQ(ReadAll(notes), "private notes");
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
  }
  EXPECT_EQ(QDir(results).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"summary.txt"});
}

}  // namespace
