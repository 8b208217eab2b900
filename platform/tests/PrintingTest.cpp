#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QDir>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include "kvbase/testsupport/FullDisk.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "platform/PlatformErrors.h"
#include "platform/Printing.h"
#include "platform/ScriptedUserPrompt.h"

namespace {
QByteArray ReadAll(const QString& pPath) {
  QFile file(pPath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page count a PDF states in its page tree.
bool HasPages(const QByteArray& pPdf, int pCount) {
  return pPdf.startsWith("%PDF") && pPdf.contains(QByteArray("/Count ").append(QByteArray::number(pCount)));
}

CPrinting::PaintFn Pages(int pCount) {
  return [pCount](QPainter& painter, QPrinter& printer) {
    for (int page = 1; page <= pCount; ++page) {
      if (page > 1) printer.newPage();
      painter.drawText(100, 100, QString("Instrument Validation, page %1").arg(page));
    }
  };
}

void FailTest(const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); }
}  // namespace

TEST(Printing, PagesAndDocumentsGoToAPdfFile) {
  QTemporaryDir folder;
  const QString painted = folder.filePath("painted.pdf");
  EXPECT_EQ(CPrinting::PrintToPdf(painted, Pages(2)), 0);
  EXPECT_TRUE(HasPages(ReadAll(painted), 2));

  QTextDocument document;
  document.setPlainText("Company:\tLab\nAnalyst:\tAnn");
  const QString text = folder.filePath("document.pdf");
  EXPECT_EQ(CPrinting::PrintToPdf(text, document), 0);
  EXPECT_TRUE(HasPages(ReadAll(text), 1));
}

TEST(Printing, FailuresComeBackAsNumbers) {
  QTemporaryDir folder;
  const QString missingFolder = folder.filePath("missing/report.pdf");
  EXPECT_EQ(CPrinting::PrintToPdf(missingFolder, Pages(1)), PlatformError::PathNotFound);
  QTextDocument document;
  EXPECT_EQ(CPrinting::PrintToPdf(missingFolder, document), PlatformError::PathNotFound);

  // An error while drawing ends the job with its number, names the PDF
  // that was not made (an earlier failure's context never stands for it),
  // or keeps what the drawing said of its failure; and no file is made.
  const QString failed = folder.filePath("failed.pdf");
  PlatformError::SetContext("an earlier failure");
  EXPECT_EQ(CPrinting::PrintToPdf(failed, [](QPainter&, QPrinter&) { throw KvError(PlatformError::InputPastEnd); }),
            PlatformError::InputPastEnd);
  EXPECT_EQ(PlatformError::Context(), failed);
  PlatformError::SetContext("an earlier failure");
  EXPECT_EQ(CPrinting::PrintToPdf(failed,
                                  [](QPainter&, QPrinter&) {
                                    PlatformError::SetContext("the record drawn");
                                    throw KvError(PlatformError::InputPastEnd);
                                  }),
            PlatformError::InputPastEnd);
  EXPECT_EQ(PlatformError::Context(), "the record drawn");
  EXPECT_FALSE(QFile::exists(failed));
}

TEST(Printing, TheChosenPrinterIsKeptAndACancelLeavesItAsItWas) {
  QTemporaryDir folder;
  const QString chosen = folder.filePath("chosen.pdf");
  CScriptedUserPrompt prompt(FailTest);
  prompt.AnswerPrintSetup([&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(chosen);
    printer.setPageOrientation(QPageLayout::Landscape);
  });
  prompt.CancelPrintSetup();

  ASSERT_TRUE(CPrinting::ChoosePrinter(nullptr));
  EXPECT_FALSE(CPrinting::ChoosePrinter(nullptr));
  EXPECT_EQ(CPrinting::CurrentPrinter().outputFileName(), chosen);
  EXPECT_EQ(CPrinting::CurrentPrinter().pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(CPrinting::Print(CPrinting::CurrentPrinter(), Pages(3)), 0);
  EXPECT_TRUE(HasPages(ReadAll(chosen), 3));
  // The pages are as the dialog set them up.
  const QByteArray pdf = ReadAll(chosen);
  const QRegularExpressionMatch box = QRegularExpression("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]").match(pdf);
  ASSERT_TRUE(box.hasMatch());
  EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble()) << "landscape";
}

// The file a print to PDF proposes lies in the folder given; the printer
// the user prints on stays chosen, and a cancel leaves everything as it was.
TEST(Printing, TheDialogProposesAPdfFileInTheFolderGiven) {
  QTemporaryDir folder;
  CScriptedUserPrompt prompt(FailTest);
  QPrinter& printer = CPrinting::CurrentPrinter();
  const QStringList printers = QPrinterInfo::availablePrinterNames();
  // A real printer where the system has one, else PDF output to an earlier file.
  if (!printers.isEmpty()) {
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(printers.last());
  } else {
    printer.setOutputFileName(folder.filePath("earlier.pdf"));
  }
  const QPrinter::OutputFormat format = printer.outputFormat();
  const QString name = printer.printerName();
  const QString file = printer.outputFileName();
  QString proposed;
  prompt.AnswerPrintSetup([&](QPrinter& pPrinter) {
    proposed = pPrinter.outputFileName();
    EXPECT_EQ(pPrinter.outputFormat(), format);
    EXPECT_EQ(pPrinter.printerName(), name);
  });
  prompt.CancelPrintSetup();

  ASSERT_TRUE(CPrinting::ChoosePrinter(nullptr, "Run(10.30.00_04.03.2026).pdf", folder.filePath("results")));
  EXPECT_EQ(proposed, folder.filePath("results/Run(10.30.00_04.03.2026).pdf"));
  // The scripted dialog keeps the file; the next choice starts as before.
  printer.setOutputFileName(file);
  printer.setOutputFormat(format);
  if (format == QPrinter::NativeFormat) printer.setPrinterName(name);
  EXPECT_FALSE(CPrinting::ChoosePrinter(nullptr, "Run.pdf", folder.filePath("results")));
  EXPECT_EQ(printer.outputFormat(), format);
  EXPECT_EQ(printer.printerName(), name);
  EXPECT_EQ(printer.outputFileName(), file);
}

// A PDF that does not fit on the disk is reported, pages and documents
// alike, and the file that was there stays as it was; nothing of the new
// one is left. With room again the same print makes the PDF whole.
TEST(Printing, APdfThatDoesNotFitIsReportedAndTheFileThereKept) {
  QTemporaryDir folder;
  QTextDocument document;
  document.setPlainText(QString("Analyst:\tAnn\n").repeated(2000));
  const QByteArray old("%PDF-1.4 the report printed before %%EOF");
  const struct {
    const char* Meaning;
    bool Document;
    bool OverOld;
  } cases[] = {
      {"pages, new", false, false},
      {"pages over a PDF", false, true},
      {"document, new", true, false},
      {"document over a PDF", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QString pdf = folder.filePath("report.pdf");
    QFile::remove(pdf);
    if (c.OverOld) {
      QFile file(pdf);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(old);
    }
    const auto print = [&] { return c.Document ? CPrinting::PrintToPdf(pdf, document) : CPrinting::PrintToPdf(pdf, Pages(40)); };
    {
      const CFullDisk full(12 * 1024);
      EXPECT_EQ(print(), PlatformError::DeviceIO);
    }
    EXPECT_EQ(QFile::exists(pdf), c.OverOld);
    EXPECT_EQ(ReadAll(pdf), c.OverOld ? old : QByteArray());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), c.OverOld ? 1 : 0);
    EXPECT_EQ(print(), 0);
    const QByteArray whole = ReadAll(pdf);
    EXPECT_TRUE(whole.startsWith("%PDF") && whole.trimmed().endsWith("%%EOF"));
    EXPECT_GT(whole.size(), 12 * 1024);
  }
}

namespace {
// A PDF made in a store's set-group-id folder is the group's as the records
// beside it are, whatever the account's umask; elsewhere, and over a file
// that was there, nothing changes.
TEST(Printing, APdfMadeInASharedFolderIsSharedWithItsGroup) {
  QTemporaryDir dir;
  QFile kept(dir.filePath("shared/kept.pdf"));
  const CSharedFolder shared(dir.path());
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.close();
  QTextDocument document("Report");
  EXPECT_EQ(CPrinting::PrintToPdf(shared.Path("pages.pdf"), Pages(1)), 0);
  EXPECT_EQ(CPrinting::PrintToPdf(shared.Path("document.pdf"), document), 0);
  EXPECT_EQ(CPrinting::PrintToPdf(dir.filePath("private.pdf"), Pages(1)), 0);
  EXPECT_EQ(CPrinting::PrintToPdf(kept.fileName(), document), 0);
  EXPECT_EQ(CSharedFolder::ModeOf(shared.Path("pages.pdf")), 0660u);
  EXPECT_EQ(CSharedFolder::ModeOf(shared.Path("document.pdf")), 0660u);
  EXPECT_EQ(CSharedFolder::ModeOf(dir.filePath("private.pdf")), 0600u);
  EXPECT_EQ(CSharedFolder::ModeOf(kept.fileName()), 0600u) << "made before, under the same umask, and kept so";
  EXPECT_TRUE(HasPages(ReadAll(kept.fileName()), 1));
}
}  // namespace
