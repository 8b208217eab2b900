#include "Printing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include "PlatformErrors.h"
#include "SafeFile.h"
#include "UserPrompt.h"

namespace {
QPrinter* gCurrent = nullptr;

void DropCurrentPrinter() {
  delete gCurrent;
  gCurrent = nullptr;
}

// A printer that cannot take output fails before anything is drawn: a PDF
// whose file cannot be written, or a printer that is not there.
int32_t CheckOutput(QPrinter& pPrinter) {
  const QString file = pPrinter.outputFileName();
  if (!file.isEmpty() || pPrinter.outputFormat() == QPrinter::PdfFormat) {
    if (file.isEmpty()) return PlatformError::PrinterError;
    const QFileInfo info(file);
    if (!info.absoluteDir().exists()) return PlatformError::PathNotFound;
    if (info.exists() ? !info.isWritable() : !QFileInfo(info.absolutePath()).isWritable()) return PlatformError::PermissionDenied;
    return 0;
  }
  return pPrinter.isValid() ? 0 : PlatformError::PrinterError;
}

// The PDF file the printer is to make, "" when it prints on paper.
QString PdfFile(const QPrinter& pPrinter) {
  return pPrinter.outputFormat() == QPrinter::PdfFormat ? pPrinter.outputFileName() : QString();
}

// A PDF file the printer made new is shared as the program's own files are
// (with the group of a store's set-group-id folder); one it wrote over
// keeps what it had.
int32_t ShareIfNew(const QString& pPdf, bool pExisted) {
  return pPdf.isEmpty() || pExisted ? 0 : SafeFile::ShareNewFile(pPdf);
}

int32_t FailureOf(QPrinter& pPrinter) {
  return pPrinter.outputFormat() == QPrinter::PdfFormat ? PlatformError::PathFileAccess : PlatformError::PrinterError;
}

void ToPdf(QPrinter& pPrinter, const QString& pPath) {
  pPrinter.setOutputFormat(QPrinter::PdfFormat);
  pPrinter.setOutputFileName(pPath);
}
}  // namespace

QPrinter& CPrinting::CurrentPrinter() {
  if (!gCurrent) {
    gCurrent = new QPrinter(QPrinter::HighResolution);
    // The printer belongs to the window system's session and must go
    // before the application does.
    qAddPostRoutine(DropCurrentPrinter);
  }
  return *gCurrent;
}

bool CPrinting::ChoosePrinter(QWidget* pOwner, const QString& pDocName, const QString& pFolder) {
  QPrinter& printer = CurrentPrinter();
  printer.setDocName(pDocName);
  if (pFolder.isEmpty() || pDocName.isEmpty()) return CUserPrompt::Instance().PrintSetup(pOwner, printer);
  // The dialog proposes the printer's own output file, or one in the home
  // folder when it has none; so the printer gets the file. A PDF name
  // makes it a PDF printer: a real printer is chosen again, by its name,
  // and keeps the file only for the dialog's PDF choice (the dialog clears
  // it when that printer is kept).
  const QPrinter::OutputFormat format = printer.outputFormat();
  const QString name = printer.printerName();
  const QString file = printer.outputFileName();
  const auto restoreDevice = [&] {
    if (format != QPrinter::NativeFormat) return;
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
  };
  printer.setOutputFileName(QDir(pFolder).filePath(pDocName));
  restoreDevice();
  if (CUserPrompt::Instance().PrintSetup(pOwner, printer)) return true;
  printer.setOutputFileName(file);
  printer.setOutputFormat(format);
  restoreDevice();
  return false;
}

int32_t CPrinting::Print(QPrinter& pPrinter, const PaintFn& pPaint) {
  if (int32_t error = CheckOutput(pPrinter)) return error;
  const QString pdf = PdfFile(pPrinter);
  const bool existed = QFileInfo::exists(pdf);
  QPainter painter;
  if (!painter.begin(&pPrinter)) return FailureOf(pPrinter);
  try {
    pPaint(painter, pPrinter);
  } catch (const KvError& e) {
    // The half-drawn job must not reach the printer.
    pPrinter.abort();
    painter.end();
    return e.Number();
  }
  return painter.end() ? ShareIfNew(pdf, existed) : FailureOf(pPrinter);
}

int32_t CPrinting::Print(QPrinter& pPrinter, const QTextDocument& pDocument) {
  if (int32_t error = CheckOutput(pPrinter)) return error;
  const QString pdf = PdfFile(pPrinter);
  const bool existed = QFileInfo::exists(pdf);
  pDocument.print(&pPrinter);
  return ShareIfNew(pdf, existed);
}

int32_t CPrinting::PrintToPdf(const QString& pPath, const PaintFn& pPaint) {
  QPrinter printer(QPrinter::HighResolution);
  ToPdf(printer, pPath);
  return Print(printer, pPaint);
}

int32_t CPrinting::PrintToPdf(const QString& pPath, const QTextDocument& pDocument) {
  QPrinter printer(QPrinter::HighResolution);
  ToPdf(printer, pPath);
  return Print(printer, pDocument);
}
