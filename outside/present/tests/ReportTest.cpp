// The presentation module: the report it makes, and the module as the
// workbench reaches it, made by its ProgID and called by name.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QTemporaryDir>

#include "kvbase/AppClock.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CResults.h"
#include "kvbase/CRights.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/CUser.h"
#include "kvbase/KvNoValue.h"
#include "kvbase/testsupport/FullDisk.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "platform/Desktop.h"
#include "platform/ProgIdRegistry.h"
#include "platform/ScriptedUserPrompt.h"
#include "present/ReportText.h"
#include "present/UCReport.h"

namespace {

std::shared_ptr<CGenericList> Table() {
  auto table = std::make_shared<CGenericList>();
  table->AddColumn(CAppServices::NewParamDef("SampleID", 4, "Sample <ID>", "", 0, "", "", "", true, 0, 0));
  table->AddColumn(CAppServices::NewParamDef("Maximum", 2, "Maximum", "", 0, "0.00", "", "", true, 0, 0));
  table->AddRow();
  table->SetValue(1, 1, Variant("<b>A</b>"));
  table->SetValue(2, 1, Variant(2.5));
  table->AddRow();
  table->SetValue(1, 2, Variant("B"));
  table->SetValue(2, 2, Variant(kNoValueNumber));
  return table;
}

TEST(ReportText, FieldsAreFilledAndNothingInTheDataBecomesMarkup) {
  KVPresent::SReportData data;
  data.ResultName = "Run <7> & co";
  data.User = "anna";
  data.Results = Table();
  const QString html = KVPresent::RenderReport("Result: {ResultName}\nBy {User} {Unknown} {Comment}.\n{Results}", data);
  EXPECT_TRUE(html.contains("Result: Run &lt;7&gt; &amp; co<br>By anna {Unknown} .<br>")) << qPrintable(html);
  EXPECT_TRUE(html.contains("<th>Sample &lt;ID&gt;</th><th>Maximum</th>")) << qPrintable(html);
  EXPECT_TRUE(html.contains("<td>&lt;b&gt;A&lt;/b&gt;</td><td>2.50</td>")) << qPrintable(html);
  // A missing value shows empty; the page says how its bytes are encoded.
  EXPECT_TRUE(html.contains("<td>B</td><td></td>")) << qPrintable(html);
  EXPECT_TRUE(html.startsWith("<html><head><meta charset=\"utf-8\"></head><body>")) << qPrintable(html);
  // A value that looks like a field is not filled again.
  data.ResultName = "{User}";
  EXPECT_TRUE(KVPresent::RenderReport("{ResultName}", data).contains("{User}"));
}

// As text the table is one row a line with TAB-separated cells (a TAB or a
// line end in a cell cannot split it), so that it pastes as a table.
TEST(ReportText, TextFormHasTheTableAsTabSeparatedLines) {
  KVPresent::SReportData data;
  data.ResultName = "Run 7";
  data.Results = Table();
  data.Results->SetValue(1, 2, Variant("B\tx\ny"));
  EXPECT_EQ(KVPresent::RenderReportText("Result: {ResultName}\n{Results}\nEnd", data),
            "Result: Run 7\nSample <ID>\tMaximum\n<b>A</b>\t2.50\nB x y\t\nEnd");
}

// A family of the machine's list other than pShown, where it has one; not
// one the list tells apart by its foundry ("Family [Foundry]"), whose
// fonts are drawn under the bare family name.
QString OtherFamily(const QString& pShown) {
  const QStringList families = QFontDatabase::families(QFontDatabase::Latin);
  for (const QString& family : families)
    if (family != pShown && !family.contains(QLatin1Char('[')) && QFontDatabase::isSmoothlyScalable(family) &&
        !QFontDatabase::isPrivateFamily(family))
      return family;
  return pShown;
}

class ReportModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CWallClock::SetSource([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 30)); });
    mControl.reset(CProgIdRegistry::Instance().CreateControl("KVPresent.UCReport", nullptr));
    ASSERT_TRUE(mControl);
    mControl->SetEventSink([this](const QString& pName, Args& pArgs) {
      QString value;
      if (!pArgs.empty()) value = pArgs[0].IsObject() ? pArgs[0].ToObject()->Get("Name").ToString() : pArgs[0].ToString();
      mEvents << pName + "=" + value;
    });
  }
  void TearDown() override { CWallClock::SetSource(nullptr); }
  UCReport& Report() { return *static_cast<UCReport*>(mControl.get()); }
  int32_t Status(const QString& pMember, Args pArgs = {}) { return mControl->Call(pMember, pArgs).ToLong(); }
  static Variant Obj(const std::shared_ptr<CAutoObject>& pObject) { return Variant(pObject); }

  std::unique_ptr<CAxControl> mControl;
  QStringList mEvents;
};

TEST_F(ReportModuleTest, ReportsTheResultWithTheCalculation) {
  auto user = std::make_shared<CUser>();
  user->SetDisplayName("Anna Berg");
  mControl->Call("SetUser", {Obj(user)});
  auto method = std::make_shared<CMethPresent>();
  method->SetParamValueOf("Template", 4, Variant("{Title}: {ResultName} by {User} on {Date}\n{Results}"));
  method->SetParamValueOf("Title", 4, Variant("Assay"));
  EXPECT_EQ(Status("LoadMethod", {Obj(method)}), 0);
  auto result = std::make_shared<CResults>();
  result->SetName("Run 7");
  EXPECT_EQ(Status("LoadResult", {Obj(result)}), 0);
  EXPECT_EQ(Status("LoadCalcData", {Obj(Table())}), 0);
  EXPECT_EQ(Status("GenerateReport"), 0);
  const QString html = Report().ReportHtml();
  EXPECT_TRUE(html.contains("Assay: Run 7 by Anna Berg on ")) << qPrintable(html);
  EXPECT_TRUE(html.contains("<th>Maximum</th>")) << qPrintable(html);
  // Loaded and given back unchanged: the method is equal.
  auto collected = std::make_shared<CMethPresent>();
  EXPECT_EQ(Status("UpdateMethod", {Obj(collected)}), 0);
  EXPECT_TRUE(collected->IsEqual(*method));
  // The user's edit of the template is the method from then on.
  Report().TemplateEditor()->setPlainText("{ResultName} only");
  mControl->Call("UpdateMethod", {Obj(collected)});
  EXPECT_EQ(collected->ParamValueOf("Template", Variant()).ToString(), "{ResultName} only");
  // Cleared results: the report no longer names the result.
  mControl->Call("ClearResults");
  mControl->Call("GenerateReport");
  EXPECT_FALSE(Report().ReportHtml().contains("Run 7"));
}

// Without a calculation the report lists the result's samples, each with
// its flags as the data hold them (a Boolean's no-value, False, shows
// empty, as a missing value does).
TEST_F(ReportModuleTest, WithoutACalculationTheSamplesAreListedWithTheirFlags) {
  auto method = std::make_shared<CMethPresent>();
  method->SetParamValueOf("Template", 4, Variant("{Results}"));
  EXPECT_EQ(Status("LoadMethod", {Obj(method)}), 0);
  auto result = std::make_shared<CResults>();
  CAcqData& data = *result->AcqData(1);
  for (const char* id : {"X1", "X2"}) {
    CParamSet info;
    info.Add(CAppServices::NewParamDef("SampleID", 4, "Sample ID", "", 1, "", "", "", true, 0, 0), Variant(id));
    data.AddSample(info);
  }
  data.SetMeasured(CAcqData::ResSample, 1, true);
  EXPECT_EQ(Status("LoadResult", {Obj(result)}), 0);
  EXPECT_EQ(Status("GenerateReport"), 0);
  const QString html = Report().ReportHtml();
  for (const char* cell : {"<th>Sample ID</th><th>Measured</th><th>Exclude</th>", "<td>X1</td><td>True</td><td></td>",
                           "<td>X2</td><td></td><td></td>"})
    EXPECT_TRUE(html.contains(QLatin1String(cell))) << cell << "\n" << qPrintable(html);
}

TEST_F(ReportModuleTest, PagesToolbarCommandsAndTheirEvents) {
  mControl->Call("ClearMethod");
  EXPECT_EQ(Status("DisplayPage", {Variant(int32_t(1)), Variant(false)}), 0);
  EXPECT_EQ(Report().ShownPage(), 1);
  // The font is named by the family it is drawn in here, one the machine
  // has, so that the toolbar's font list can show it.
  ASSERT_EQ(mEvents.size(), 3);
  const QString shown = mEvents[1].section(QLatin1Char('='), 1);
  EXPECT_TRUE(QFontDatabase::families().contains(shown)) << qPrintable(shown);
  EXPECT_EQ(mEvents, (QStringList{"ReportSelected=5", "FontChanged=" + shown, "ZoomChanged=100"}));
  mEvents.clear();
  // The navigation bar's page -1 keeps the page shown.
  mControl->Call("DisplayPage", {Variant(int32_t(2)), Variant(false)});
  mControl->Call("DisplayPage", {Variant(int32_t(-1)), Variant(true)});
  EXPECT_EQ(Report().ShownPage(), 2);
  EXPECT_TRUE(Report().TemplateEditor()->isReadOnly());
  mEvents.clear();

  // The toolbar names a family from the machine's list; the font is drawn
  // in that family, whatever other fonts the machine has or gets meanwhile.
  const QString chosen = OtherFamily(shown);
  mControl->Call("HandleMenuCommand", {Variant("Report"), Variant("Zoom=150")});
  mControl->Call("HandleMenuCommand", {Variant("report"), Variant("FontName=" + chosen)});
  mControl->Call("HandleMenuCommand", {Variant("Report"), Variant("FontBold=True")});
  EXPECT_EQ(Report().Zoom(), 150);
  EXPECT_EQ(mEvents, (QStringList{"ZoomChanged=150", "FontChanged=" + shown, "FontChanged=" + chosen,
                                  "FontChanged=" + chosen}));
  // A zoom out of reason is refused with a number; other types are not
  // the report's.
  EXPECT_EQ(Status("HandleMenuCommand", {Variant("Report"), Variant("Zoom=0")}), PlatformError::InvalidCall);
  mControl->Call("HandleMenuCommand", {Variant("Graph"), Variant("Zoom=50")});
  EXPECT_EQ(Report().Zoom(), 150);

  // Copy gives the report as text, with the table as TAB-separated lines,
  // and as HTML in the report's font.
  auto result = std::make_shared<CResults>();
  result->SetName("Run(10.30.00_04.03.2026)");
  result->SetComment(QString::fromUtf8("5 \xc2\xb5l, K\xc3\xbcvette"));
  mControl->Call("LoadResult", {Obj(result)});
  mControl->Call("LoadCalcData", {Obj(Table())});
  Report().TemplateEditor()->setPlainText("{Comment}\n{Results}");
  mControl->Call("HandleMenuCommand", {Variant("Report"), Variant("Copy")});
  EXPECT_EQ(CDesktop::ClipboardText(),
            QString::fromUtf8("5 \xc2\xb5l, K\xc3\xbcvette\nSample <ID>\tMaximum\n<b>A</b>\t2.50\nB\t"));
  EXPECT_TRUE(CDesktop::ClipboardHtml().contains("<th>Sample &lt;ID&gt;</th>")) << qPrintable(CDesktop::ClipboardHtml());
  EXPECT_TRUE(CDesktop::ClipboardHtml().contains("font-family: '" + chosen + "'"))
      << qPrintable(CDesktop::ClipboardHtml());

  // Export starts in the result folder under the result's name and writes
  // the page as UTF-8 that it declares, in the font and weight shown.
  QTemporaryDir dir;
  mControl->Call("SetTempDir", {Variant(dir.path() + "/temp")});
  mControl->Call("SetResultDir", {Variant(dir.path())});
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); });
  prompt.AnswerSaveFile(dir.path() + "/report.html");
  prompt.AnswerSaveFile(std::nullopt);
  EXPECT_EQ(Status("HandleMenuCommand", {Variant("Report"), Variant("Export")}), 0);
  EXPECT_EQ(prompt.Asked().at(0).File.InitialFolder, dir.path());
  EXPECT_EQ(prompt.Asked().at(0).File.FileName, "Run(10.30.00_04.03.2026)");
  QFile file(dir.path() + "/report.html");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString exported = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(exported.startsWith("<html><head><meta charset=\"utf-8\"><style>body { font-family: '" + chosen + "'"))
      << qPrintable(exported);
  EXPECT_TRUE(exported.contains("font-weight: bold; font-style: normal }")) << qPrintable(exported);
  EXPECT_TRUE(exported.contains(QString::fromUtf8("5 \xc2\xb5l, K\xc3\xbcvette<br>"))) << qPrintable(exported);
  EXPECT_EQ(Status("HandleMenuCommand", {Variant("Report"), Variant("Export")}), 0);
  // A folder that is not there fails with its number.
  prompt.AnswerSaveFile(dir.path() + "/missing/report.html");
  EXPECT_EQ(Status("HandleMenuCommand", {Variant("Report"), Variant("Export")}), PlatformError::PathNotFound);
  // Into a store's set-group-id folder the report is its group's, whatever
  // the account's umask, as the results beside it are.
  const CSharedFolder shared(dir.path());
  prompt.AnswerSaveFile(shared.Path("report.html"));
  EXPECT_EQ(Status("HandleMenuCommand", {Variant("Report"), Variant("Export")}), 0);
  EXPECT_EQ(CSharedFolder::ModeOf(shared.Path("report.html")), 0660u);

  // The print dialog proposes the result's name whole, its stamp's dots
  // included, for the job and a PDF file in the result folder.
  QString proposed;
  QString proposedFile;
  prompt.AnswerPrintSetup([&proposed, &proposedFile, &dir](QPrinter& pPrinter) {
    proposed = pPrinter.docName();
    proposedFile = pPrinter.outputFileName();
    pPrinter.setOutputFormat(QPrinter::PdfFormat);
    pPrinter.setOutputFileName(dir.path() + "/report.pdf");
  });
  EXPECT_EQ(Status("HandleMenuCommand", {Variant("Report"), Variant("Print")}), 0);
  EXPECT_EQ(proposed, "Run(10.30.00_04.03.2026).pdf");
  EXPECT_EQ(proposedFile, dir.path() + "/Run(10.30.00_04.03.2026).pdf");
  EXPECT_TRUE(QFileInfo(dir.path() + "/report.pdf").size() > 0);
  // What was printed is the report, though its page was never shown.
  EXPECT_TRUE(Report().ReportView()->toPlainText().startsWith(QString::fromUtf8("5 \xc2\xb5l, K\xc3\xbcvette")))
      << qPrintable(Report().ReportView()->toPlainText());

  // A print the disk has no room for is reported, and the PDF printed
  // before stays as it was.
  QFile printed(dir.path() + "/report.pdf");
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  const QByteArray before = printed.readAll();
  printed.close();
  prompt.AnswerPrintSetup([](QPrinter&) {});
  {
    const CFullDisk full(1024);
    EXPECT_EQ(Status("HandleMenuCommand", {Variant("Report"), Variant("Print")}), PlatformError::DeviceIO);
  }
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  EXPECT_EQ(printed.readAll(), before);
}

}  // namespace
