/*
 * Tests the printed validation report and the print flow around it. PaintReport draws a report
 * view onto a RecordingPrinter, which keeps each drawn text with its position, font and page. The
 * tests check the joined lines, the columns measured in average character widths of the pinned
 * font, page breaks, wrapping inside the printable area and localised labels. The PrintResultsFlow
 * fixture drives PrintResults and PrintWith on the shared current printer, with a scripted prompt
 * answering the print setup by choosing a PDF file in a temporary folder. Each failure must return
 * its error number, leave no partial file and let the next print make a whole one-page PDF.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/testsupport/FullDisk.h"
#include "RecordingPrinter.h"
#include "platform/ScriptedUserPrompt.h"
#include "validation/ValidPrint.h"

// The program under test.
using namespace Validation;

namespace {
// A passed run as the window shows it, with a time drive whose slits
// differ from the Raman scan's.
CValidReportView PassedRun() {
  CValidReportView view;
  view.Company = "Brekkeson Labs";
  view.Instrument = "Lab 2";
  view.Serial = "1234";
  view.LastValidated = "05.03.2026";
  view.Date = "05.03.2026";
  view.Comment = "Cell cleaned before the run";
  view.Analyst = "Ada Analyst";
  view.RunTime = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
  const char* const rows[6][3] = {{"Raman Peak Wavelength [nm]", "397.0", "Passed"},
                                  {"Raman Peak Intensity", "8123.4", ""},
                                  {"Raman S/N Ratio", "812:1", "Passed"},
                                  {"Raman Drift [%/h]", "0.3", ""},
                                  {"Rayleigh Scatter 1 [nm]", "350.0", "Passed"},
                                  {"Rayleigh Scatter 2 [nm]", "552.5", "Failed"}};
  // Each row is a caption, a measured value and a state. Rows with an empty state print only
  // caption and value, with no limits and no state, as the intensity and drift lines expected
  // below show.
  for (int r = 0; r < 6; ++r) view.Rows[r] = CValidRowView{rows[r][0], rows[r][1], rows[r][2]};
  view.MinRamW = "392.0";
  view.MaxRamW = "402.0";
  view.MinRamSN = "500:1";
  view.MinRay[0] = "346.0";
  view.MaxRay[0] = "354.0";
  view.MinRay[1] = "546.0";
  view.MaxRay[1] = "554.0";
  // The defaults fill every setup. Only the time drive is changed afterwards, so the printed S/N
  // block shows 7.5 and 12.5 nm slits while the peak scan keeps its default 10 nm.
  ModParams::SetDefaultParams(view.Params, "QR6");
  view.Params.RamanTD.ExSlit = 7.5;
  view.Params.RamanTD.EmSlit = 12.5;
  view.Params.RamanTD.ExWlUsed = 350;
  view.Params.RamanTD.EmWlUsed = 397.5;
  return view;
}

// The painter lives only inside this function, so its destructor ends painting before the recorder
// is read. Returning the recorder lets a test chain Lines() onto the call.
RecordingPrinter& Paint(RecordingPrinter& pPrinter, const CValidReportView& pView) {
  QPainter painter(&pPrinter);
  ValidPrint::PaintReport(painter, pPrinter, pView);
  return pPrinter;
}

// The layout is measured against one font the project installs, whatever
// else is installed or what "Arial" resolves to on this machine.
const QString kPinnedFamily = "Liberation Sans";
// Sets the family list before any test runs and clears it after all have run. An empty list lets
// ReportFont fall back to its own choice, which the first test inspects.
class PinnedReportFont : public ::testing::Environment {
 public:
  void SetUp() override { ValidPrint::SetReportFamilies({kPinnedFamily}); }
  void TearDown() override { ValidPrint::SetReportFamilies({}); }
};
// Registering during static initialisation puts the environment in place before main runs the
// tests. googletest owns the environment; the pointer exists only so the call has somewhere to go.
const ::testing::Environment* const kPinned = ::testing::AddGlobalTestEnvironment(new PinnedReportFont);

// ValidPrint::ReportFont takes its size in twips, 20 per point, so 9.75 pt becomes 195 and 13.5 pt
// becomes 270, the pixel sizes the layout test expects.
QFont ReportFont(double pPoints, bool pBold = false) {
  QFont font = ValidPrint::ReportFont(pPoints * 20);
  font.setBold(pBold);
  return font;
}

// Average character width is the unit of the report's text columns, so the expected x positions
// are a column count times this value.
double AverageCharWidth(double pPoints, bool pBold) { return QFontMetricsF(ReportFont(pPoints, pBold)).averageCharWidth(); }

// Clears the pin to see the unpinned choice, then pins it again before asserting. Later tests
// therefore measure with the pinned family whatever the outcome here.
TEST(PrintedReport, TheReportFontIsTheDesignFontOrItsInstalledSubstitute) {
  EXPECT_EQ(QFontInfo(ReportFont(9.75)).family(), kPinnedFamily) << "scripts/deps installs it";
  ValidPrint::SetReportFamilies({});
  const QString family = QFontInfo(ReportFont(9.75)).family();
  ValidPrint::SetReportFamilies({kPinnedFamily});
  EXPECT_TRUE(family == "Arial" || family == kPinnedFamily) << family.toStdString();
}

// Tabs in an expected line separate texts drawn on the same line at different columns. States
// print in upper case, and each limited row shows its minimum and maximum before the value.
TEST(PrintedReport, PrintsEveryLineOfTheOneRunReport) {
  RecordingPrinter printer;
  Paint(printer, PassedRun());
  const QString date = CConvert::FormatDate(PassedRun().RunTime, "Short Date");
  const QString time = CConvert::FormatDate(PassedRun().RunTime, "Short Time");
  const QStringList expected = {
      "\t" + date,
      "Instrument Validation",
      "Company:\tBrekkeson Labs",
      "Instrument:\tLab 2",
      "Serial number:\t1234",
      "Time:\t" + time,
      "Analyst:\tAda Analyst",
      "Result:",
      "\tMin\tMax\tResult",
      "Raman Peak Wavelength [nm]\t392.0\t402.0\t397.0\tPASSED",
      "Raman Peak Intensity\t8123.4",
      "Raman S/N Ratio\t500:1\t812:1\tPASSED",
      "Raman Drift [%/h]\t0.3",
      "Rayleigh Scatter 1 [nm]\t346.0\t354.0\t350.0\tPASSED",
      "Rayleigh Scatter 2 [nm]\t546.0\t554.0\t552.5\tFAILED",
      "Comments:",
      "Cell cleaned before the run",
      "Parameters:",
      "Raman Peak Scan",
      "Excitation Wl=\t350 nm,\tEmission Wl=\t380 nm to 420 nm",
      "Data Interval=\t0.5 nm,\tScan Speed=\t120 nm/min",
      "Excitation Slit=\t10 nm,\tEmission Slit=\t10 nm",
      "Filter type= Golay Savitzky,\tFilterwidth=\t10 nm",
      "Raman S/N ratio",
      "Excitation Wl=\t350 nm,\tEmission Wl= \t397.5 nm",
      "Duration=\t10.0 min,\tIntegration Time=\t0.1 sec",
      "Excitation Slit=\t7.5 nm,\tEmission Slit=\t12.5 nm",
      "Filter type= Average, \tFilterwidth = \t10 sec",
      "Rayleigh Scatter Scan 1",
      "Fixed Wl=\t350 nm,\tScan Wl=\t330 nm to 370 nm",
      "Data Interval=\t0.5 nm,\tScan Speed=\t120 nm/min",
      "Excitation Slit=\t5 nm,\tEmission Slit=\t5 nm",
      "Filter type= Golay Savitzky,\tFilterwidth=\t5 nm",
      "Rayleigh Scatter Scan 2",
      "Fixed Wl=\t550 nm,\tScan Wl=\t530 nm to 570 nm",
      "Data Interval=\t0.5 nm,\tScan Speed=\t120 nm/min",
      "Excitation Slit=\t5 nm,\tEmission Slit=\t5 nm",
      "Filter type= Golay Savitzky,\tFilterwidth=\t5 nm",
  };
  // Comparing as std::string makes googletest print both texts when they differ.
  EXPECT_EQ(printer.Lines().join("\n").toStdString(), expected.join("\n").toStdString());
  EXPECT_EQ(printer.Pages(), 1);
}

// Column positions: the date sits at column 65, the company at 25, limits at 40 and the S/N
// block's second column at 50, all in regular widths. States sit at column 62 counted in bold
// widths.
TEST(PrintedReport, PlacesTextAtTextColumnsOfTheCurrentFontFromTheShiftedOrigin) {
  RecordingPrinter printer;
  Paint(printer, PassedRun());
  const double regular = AverageCharWidth(9.75, false);
  const double bold = AverageCharWidth(9.75, true);

  const RecordingPrinter::Item* date = printer.Find(CConvert::FormatDate(PassedRun().RunTime, "Short Date"));
  ASSERT_NE(date, nullptr);
  EXPECT_NEAR(date->Pos.x(), 65 * regular, 0.01);
  EXPECT_EQ(date->Font.pixelSize(), 195) << "9.75 pt in twips";
  const RecordingPrinter::Item* title = printer.Find("Instrument Validation");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Font.pixelSize(), 270) << "13.5 pt in twips";
  EXPECT_TRUE(title->Font.bold());
  EXPECT_EQ(QFontInfo(title->Font).family(), kPinnedFamily);
  // The title starts a new line at the left text column, which is the report origin.
  EXPECT_DOUBLE_EQ(title->Pos.x(), 0) << "the text starts at the origin, 14 % into the page";
  EXPECT_GT(title->Pos.y(), date->Pos.y());

  const RecordingPrinter::Item* company = printer.Find("Brekkeson Labs");
  ASSERT_NE(company, nullptr);
  EXPECT_NEAR(company->Pos.x(), 25 * regular, 0.01);
  // Results and states are bold, so their columns count in bold characters.
  const RecordingPrinter::Item* state = printer.Find("FAILED");
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->Font.bold());
  EXPECT_NEAR(state->Pos.x(), 62 * bold, 0.01);
  const RecordingPrinter::Item* limit = printer.Find("546.0");
  ASSERT_NE(limit, nullptr);
  EXPECT_FALSE(limit->Font.bold());
  EXPECT_NEAR(limit->Pos.x(), 40 * regular, 0.01);
  const RecordingPrinter::Item* emWl = printer.Find("397.5");
  ASSERT_NE(emWl, nullptr);
  EXPECT_NEAR(emWl->Pos.x(), 50 * regular, 0.01) << "the S/N block's second column";

  // Lines advance by the font's line spacing: "Instrument:" and "Serial
  // number:" are consecutive lines of the regular font.
  const RecordingPrinter::Item* inst = printer.Find("Lab 2");
  const RecordingPrinter::Item* serial = printer.Find("1234");
  ASSERT_TRUE(inst && serial);
  // Consecutive regular lines differ by exactly one line spacing of the regular font, so y is a
  // baseline that moves one line at a time.
  EXPECT_NEAR(serial->Pos.y() - inst->Pos.y(), QFontMetricsF(ReportFont(9.75)).lineSpacing(), 0.01);
}

TEST(PrintedReport, MissingWavelengthsOfTheTimeDrivePrintAsTilde) {
  CValidReportView view = PassedRun();
  // A missing wavelength prints as "~" rather than a number.
  view.Params.RamanTD.ExWlUsed = CConvert::NoValue();
  view.Params.RamanTD.EmWlUsed = CConvert::NoValue();
  RecordingPrinter printer;
  const QStringList lines = Paint(printer, view).Lines();
  EXPECT_TRUE(lines.contains("Excitation Wl=\t~ nm,\tEmission Wl= \t~ nm")) << lines.join("\n").toStdString();
}

TEST(PrintedReport, LabelsAreLocalisedButJoinedTextsAndUnitsAreNot) {
  // Each entry pairs a source text and its translation with a tab. The numbered scan heading shows
  // that the label is translated before its number is joined on.
  CLocalizer::SetMessages({"Company\tFirma", "Filterwidth\tFilterbreite", "Filter type\tFiltertyp",
                           "Rayleigh Scatter Scan\tRayleigh-Streuung", "Passed\tBestanden"},
                          {});
  RecordingPrinter printer;
  const QStringList lines = Paint(printer, PassedRun()).Lines();
  // Translations are dropped right after painting and before the checks, so a failing expectation
  // leaves no German messages behind for later tests.
  CLocalizer::Reset();
  EXPECT_TRUE(lines.contains("Firma:\tBrekkeson Labs"));
  EXPECT_TRUE(lines.contains("Filtertyp= Golay Savitzky,\tFilterbreite=\t10 nm"));
  EXPECT_TRUE(lines.contains("Filtertyp= Average, \tFilterbreite = \t10 sec"));
  EXPECT_TRUE(lines.contains("Rayleigh-Streuung 2"));
  EXPECT_TRUE(lines.contains("\tMin\tMax\tResult")) << "the column words stay as they are";
}

TEST(PrintedReport, ContinuesOnANewPageBeforeALinePassesThePageBottom) {
  // A short page: the report needs several.
  const QPageLayout shortPage(QPageSize(QSizeF(210, 80), QPageSize::Millimeter), QPageLayout::Portrait,
                              QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
  RecordingPrinter small(shortPage);
  Paint(small, PassedRun());
  RecordingPrinter a4;
  Paint(a4, PassedRun());

  EXPECT_GT(small.Pages(), 2);
  // Page breaks may only redistribute lines. The joined text must match the A4 print exactly.
  EXPECT_EQ(small.Lines().join("\n").toStdString(), a4.Lines().join("\n").toStdString())
      << "the same lines, only spread over pages";
  // Device height in twips below the origin (10 % of the paper height,
  // less the top margin the device starts below).
  const double twipsPerMM = 1440 / 25.4;
  // Worked number: the origin lies 10 % of 80 mm = 8 mm below the paper top, which is 3 mm into
  // the device after its 5 mm margin. That leaves 70 − 3 = 67 mm, about 3798 twips at 56.69 twips
  // per mm.
  const double bottom = (70 - (0.10 * 80 - 5)) * twipsPerMM;
  for (const RecordingPrinter::Item& item : small.Items()) {
    // Top of the line (baseline less ascent) plus one line spacing must stay above the bottom, so
    // the whole line box fits, not just its baseline.
    EXPECT_LE(item.Pos.y() - QFontMetricsF(item.Font).ascent() + QFontMetricsF(item.Font).lineSpacing(), bottom + 0.01)
        << item.Text.toStdString();
    EXPECT_GE(item.Pos.y(), 0);
  }
  // The last item lands on the last page, so no empty trailing page was started.
  EXPECT_EQ(small.Items().last().Page, small.Pages() - 1) << "no empty page at the end";
}

// Twips from the report's origin (14 % into the paper) to the right edge of
// the printable area.
double RightBound(QPrinter& pPrinter) {
  // Device x 0 is the left edge of the printable area. The origin at 14 % of the paper width is
  // therefore shifted left by the left margin. Worked number: on a 110 mm page with 10 mm margins
  // the origin is 15.4 − 10 = 5.4 mm into the device. That leaves 90 − 5.4 = 84.6 mm, about 4796
  // twips.
  const QRectF paper = pPrinter.paperRect(QPrinter::DevicePixel);
  const QRectF page = pPrinter.pageRect(QPrinter::DevicePixel);
  const double origin = 0.14 * paper.width() - (page.left() - paper.left());
  return (pPrinter.width() - origin) * 1440 / pPrinter.resolution();
}

// Portrait page of any size with 10 mm margins all round.
QPageLayout Page(double pWidthMM, double pHeightMM) {
  return QPageLayout(QPageSize(QSizeF(pWidthMM, pHeightMM), QPageSize::Millimeter), QPageLayout::Portrait,
                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

TEST(PrintedReport, EveryTextStaysInsideThePageAndLongTextsGoOnBelowAtTheirColumn) {
  CValidReportView view = PassedRun();
  view.Company = "Brekkeson Laboratories for Applied Luminescence and Spectroscopic Reference Materials, Building 7";
  view.Instrument = "Spectrometer_in_the_cold_room_next_to_the_reference_cell_cabinet_on_the_second_floor";
  // The repeated phrase gives a comment several lines long. trimmed removes the trailing space, so
  // the rejoined text can match exactly.
  view.Comment = QString("cell cleaned, lamp replaced, reference measured twice ").repeated(8).trimmed();
  const struct {
    const char* Name;
    QPageLayout Layout;
  } pages[] = {{"A4", RecordingPrinter::A4()}, {"Letter", Page(215.9, 279.4)}, {"A5", Page(148, 210)},
               {"narrow", Page(110, 297)}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.Name);
    RecordingPrinter printer(page.Layout);
    Paint(printer, view);
    const double right = RightBound(printer);
    for (const RecordingPrinter::Item& item : printer.Items()) {
      EXPECT_GE(item.Pos.x(), 0) << item.Text.toStdString();
      // Half a twip of slack absorbs rounding in the text advance.
      EXPECT_LE(item.Pos.x() + QFontMetricsF(item.Font).horizontalAdvance(item.Text), right + 0.5)
          << item.Text.toStdString();
    }
    // The long texts are all there, in order, the company's lines at its
    // own column.
    QString comment;
    bool inComment = false;
    for (const QString& line : printer.Lines()) {
      // The end check comes before appending and the start check after it, so neither heading
      // becomes part of the rejoined comment.
      if (line == "Parameters:") inComment = false;
      if (inComment) comment += (comment.isEmpty() ? "" : " ") + line;
      if (line == "Comments:") inComment = true;
    }
    EXPECT_EQ(comment, view.Comment);
    QStringList companyParts;
    double companyColumn = -1;
    bool inCompany = false;
    // Every item after the company label and before the next label is a piece of the wrapped
    // company text. All pieces must share the first piece's x.
    for (const RecordingPrinter::Item& item : printer.Items()) {
      if (item.Text == "Instrument:") break;
      if (inCompany) {
        if (companyColumn < 0) companyColumn = item.Pos.x();
        EXPECT_DOUBLE_EQ(item.Pos.x(), companyColumn) << item.Text.toStdString();
        companyParts.append(item.Text);
      }
      if (item.Text == "Company:") inCompany = true;
    }
    EXPECT_GT(companyParts.size(), 1);
    EXPECT_EQ(companyParts.join(" "), view.Company);
  }
}

TEST(PrintedReport, TextColumnsNarrowToFitTheirPageButNeverWiden) {
  const double average = AverageCharWidth(9.75, false);
  for (const double width : {210.0, 148.0, 110.0}) {
    SCOPED_TRACE(width);
    const QPageLayout layout = Page(width, 297);
    RecordingPrinter printer(layout);
    Paint(printer, PassedRun());
    const RecordingPrinter::Item* company = printer.Find("Brekkeson Labs");
    ASSERT_NE(company, nullptr);
    // The column unit is the smaller of the font's average width and one eightieth of the width to
    // the right bound. The 80 columns therefore fit a narrow page, but the unit never grows past
    // the font's own width on a wide one.
    EXPECT_NEAR(company->Pos.x(), 25 * std::min(average, RightBound(printer) / 80), 0.05);
  }
}

TEST(PrintedReport, AParameterBlockNeverLeavesItsHeadingAloneAtThePageEnd) {
  int broken = 0;
  // The heights 60, 63, … up to 198 mm give 47 page heights, so page breaks land at many different
  // lines.
  for (double height = 60; height <= 200; height += 3) {
    SCOPED_TRACE(height);
    RecordingPrinter printer(Page(210, height));
    Paint(printer, PassedRun());
    const QList<RecordingPrinter::Item>& items = printer.Items();
    for (qsizetype i = 0; i < items.size(); ++i) {
      const QString text = items[i].Text;
      // "Parameters:" counts as a heading too. Its next "Filter type" line is the peak scan's, so
      // it must stay with the whole first block.
      if (text != "Parameters:" && text != "Raman Peak Scan" && text != "Raman S/N ratio" &&
          !text.startsWith("Rayleigh Scatter Scan "))
        continue;
      // The block ends with its "Filter type" line.
      qsizetype end = i + 1;
      while (end < items.size() && !items[end].Text.startsWith("Filter type")) ++end;
      // Without a following "Filter type" line the page comparison would index past the end, so
      // the test stops here instead.
      ASSERT_LT(end, items.size()) << text.toStdString();
      EXPECT_EQ(items[end].Page, items[i].Page) << text.toStdString();
    }
    broken += printer.Pages() > 1;
  }
  // Shows that the sweep actually produced multi-page reports, so the page checks above were
  // exercised.
  EXPECT_GT(broken, 10) << "the heights tried break the report somewhere";
}

TEST(PrintingWindow, IsASmallCaptionedWindowTheLanguageTableTranslates) {
  Printing plain;
  EXPECT_EQ(plain.windowTitle(), "Printing ...");
  EXPECT_EQ(plain.Title(), "Instrument Validation");
  EXPECT_FALSE(plain.isModal());
  // The window is non-modal and has no close button.
  EXPECT_FALSE(plain.windowFlags() & Qt::WindowCloseButtonHint);

  // The language table section is named after the window, with keys for its caption and title
  // label. The window is built before Reset, so it takes the translations at construction and
  // keeps them.
  CLocalizer::LangTable().LoadFromText("[Printing]\nPrinting.Caption=Drucken ...\nLabel1.Caption=Gerätevalidierung\n");
  Printing localised;
  CLocalizer::Reset();
  EXPECT_EQ(localised.windowTitle(), "Drucken ...");
  EXPECT_EQ(localised.Title(), QString::fromUtf8("Gerätevalidierung"));
}

// The print flow on the program's current printer, answered by a script.
class PrintResultsFlow : public ::testing::Test {
 protected:
  // The current printer is shared across tests. Each test starts it as a PDF printer writing to a
  // file that no test chooses, so that file only appears if the printer was not switched.
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    // A known printer to start from: PDF into a file nobody asks for.
    QPrinter& printer = CPrinting::CurrentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path("before.pdf"));
  }
  // Every print flow must restore the cursor it overrode, including flows that fail or are
  // cancelled.
  void TearDown() override { EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass stays"; }

  QString Path(const QString& pName) const { return mDir.filePath(pName); }
  void ChooseFile(const QString& pPath) {
    // The scripted answer to the print setup switches the printer to PDF output at the given path.
    // Each test queues one before each print it expects to ask.
    mPrompt.AnswerPrintSetup([pPath](QPrinter& pPrinter) {
      pPrinter.setOutputFormat(QPrinter::PdfFormat);
      pPrinter.setOutputFileName(pPath);
    });
  }
  static int PdfPages(const QString& pPath) {
    QFile file(pPath);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = file.readAll();
    // Returns -1 for a missing file or one not framed by the PDF header and end marker, so a
    // truncated output never counts as a page.
    if (!pdf.startsWith("%PDF") || !pdf.trimmed().endsWith("%%EOF")) return -1;
    // Counts page objects. The pattern does not match the "/Pages" tree node.
    return int(QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page\\b(?!s)")));
  }
  static Printing* VisiblePrintingWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<Printing*>(widget); window && window->isVisible()) return window;
    return nullptr;
  }

  QTemporaryDir mDir;
  // Each failure the scripted prompt reports, for example a question it was not told to answer,
  // becomes a test failure.
  CScriptedUserPrompt mPrompt{[](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); }};
};

TEST_F(PrintResultsFlow, PrintsOnePageOnThePrinterChosenInTheDialog) {
  ChooseFile(Path("report.pdf"));
  EXPECT_EQ(ValidPrint::PrintResults(nullptr, PassedRun()), 0);
  EXPECT_EQ(PdfPages(Path("report.pdf")), 1);
  EXPECT_GT(QFileInfo(Path("report.pdf")).size(), 0);
  EXPECT_FALSE(QFile::exists(Path("before.pdf")));
  // The dialog's choice stays on the shared printer after the print.
  EXPECT_EQ(CPrinting::CurrentPrinter().outputFileName(), Path("report.pdf")) << "the choice is kept for the next print";
  EXPECT_EQ(VisiblePrintingWindow(), nullptr);
}

TEST_F(PrintResultsFlow, ShowsThePrintingWindowAndTheHourglassWhileThePageIsMade) {
  ChooseFile(Path("report.pdf"));
  QString caption;
  QString title;
  int cursor = -1;
  // The callback runs while the job is open. Capturing inside it shows the window and the wait
  // cursor exist during painting, and the checks after it show both are gone afterwards.
  const int32_t error = ValidPrint::PrintWith(nullptr, [&](QPainter& pPainter, QPrinter& pPrinter) {
    if (Printing* window = VisiblePrintingWindow()) {
      caption = window->windowTitle();
      title = window->Title();
    }
    if (const QCursor* shown = QGuiApplication::overrideCursor()) cursor = shown->shape();
    ValidPrint::PaintReport(pPainter, pPrinter, PassedRun());
  });
  EXPECT_EQ(error, 0);
  EXPECT_EQ(caption, "Printing ...");
  EXPECT_EQ(title, "Instrument Validation");
  EXPECT_EQ(cursor, Qt::WaitCursor);
  EXPECT_EQ(VisiblePrintingWindow(), nullptr);
}

TEST_F(PrintResultsFlow, ACancelledChoicePrintsNothingAndKeepsThePrinter) {
  mPrompt.CancelPrintSetup();
  // A cancelled setup returns 0 rather than an error, and the printer keeps the state SetUp gave
  // it.
  EXPECT_EQ(ValidPrint::PrintResults(nullptr, PassedRun()), 0);
  EXPECT_EQ(CPrinting::CurrentPrinter().outputFileName(), Path("before.pdf"));
  EXPECT_EQ(CPrinting::CurrentPrinter().outputFormat(), QPrinter::PdfFormat);
  EXPECT_TRUE(QDir(mDir.path()).isEmpty());
  // Exactly one question was asked. The cancel did not lead to a second dialog.
  EXPECT_EQ(mPrompt.Asked().size(), 1);
}

// A printout the disk has no room for is reported, the PDF printed before
// stays as it was, and the printer prints the next job.
TEST_F(PrintResultsFlow, APrintoutThatDoesNotFitIsReportedAndThePdfThereKept) {
  ChooseFile(Path("report.pdf"));
  ASSERT_EQ(ValidPrint::PrintResults(nullptr, PassedRun()), 0);
  QFile printed(Path("report.pdf"));
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  // The first print's bytes are kept so the failed attempt can be shown to leave that file
  // untouched.
  const QByteArray before = printed.readAll();
  printed.close();
  ChooseFile(Path("report.pdf"));
  {
    // The full disk lasts only for this block, so the print after it has room again.
    const CFullDisk full(1024);
    EXPECT_EQ(ValidPrint::PrintResults(nullptr, PassedRun()), PlatformError::DeviceIO);
  }
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  EXPECT_EQ(printed.readAll(), before);
  EXPECT_EQ(VisiblePrintingWindow(), nullptr);
  // The printer prints the next job whole, with room again.
  ChooseFile(Path("next.pdf"));
  EXPECT_EQ(ValidPrint::PrintResults(nullptr, PassedRun()), 0);
  EXPECT_EQ(PdfPages(Path("next.pdf")), 1);
}

// A failure ends the job: the number comes back, no half report is left,
// and the next print makes a whole new document.
struct FailureCase {
  const char* Name;
  bool MissingFolder;
  // Null means printing the whole report through PrintResults. Otherwise the function is painted
  // through PrintWith.
  std::function<void(QPainter&, QPrinter&)> Paint;
  // A function, so the expected number is computed when the case runs and can look up the
  // registered page error.
  int32_t (*Expected)();
};

// googletest uses this to show a case by its name in output.
void PrintTo(const FailureCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class PrintFailure : public PrintResultsFlow, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PrintFailure, ReturnsTheNumberAndTheNextPrintStartsAFreshDocument) {
  const FailureCase& c = GetParam();
  // The missing folder makes the PDF impossible to open, while the other cases fail only after
  // painting.
  const QString failed = c.MissingFolder ? Path("missing/report.pdf") : Path("failed.pdf");
  ChooseFile(failed);
  const int32_t error = c.Paint ? ValidPrint::PrintWith(nullptr, c.Paint) : ValidPrint::PrintResults(nullptr, PassedRun());
  EXPECT_EQ(error, c.Expected());
  EXPECT_FALSE(QFile::exists(failed)) << "no half report is left";
  EXPECT_EQ(VisiblePrintingWindow(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  ChooseFile(Path("next.pdf"));
  EXPECT_EQ(ValidPrint::PrintResults(nullptr, PassedRun()), 0);
  EXPECT_EQ(PdfPages(Path("next.pdf")), 1);
}

// Called both where the failure is raised and where it is expected. The test needs both calls to
// give the same number.
int32_t PageError() { return CErrorService::ErrNumber(CErrorService::LookupError("PageLost", "The page got lost")); }

INSTANTIATE_TEST_SUITE_P(
    Failures, PrintFailure,
    ::testing::Values(
        FailureCase{"OutputFolderMissing", true, nullptr, [] { return PlatformError::PathNotFound; }},
        FailureCase{"ErrorHalfWayThroughThePage", false,
                    [](QPainter& pPainter, QPrinter& pPrinter) {
                      // A whole page is painted first, so the failure strikes with output already
                      // made, and no partial PDF may survive.
                      ValidPrint::PaintReport(pPainter, pPrinter, PassedRun());
                      CErrorService::Check(PageError());
                    },
                    PageError},
        FailureCase{"ForeignExceptionHalfWay", false,
                    [](QPainter& pPainter, QPrinter& pPrinter) {
                      ValidPrint::PaintReport(pPainter, pPrinter, PassedRun());
                      // An exception from outside the error service is expected to come back as
                      // the printer error number.
                      throw std::runtime_error("out of toner");
                    },
                    [] { return PlatformError::PrinterError; }}),
    [](const auto& pInfo) { return std::string(pInfo.param.Name); });
}  // namespace
