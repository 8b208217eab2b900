#include "Printing.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include "FileErrors.h"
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
    return SafeFile::CheckReplace(file, SafeFile::ELinks::Follow);
  }
  return pPrinter.isValid() ? 0 : PlatformError::PrinterError;
}

// A PDF printer's output, drawn into memory and then saved as every other
// file is (SafeFile): written beside its name, on the disk, and put in
// place only when whole. The PDF engine does not tell a failed write (a
// full disk ends the file half-way, and the painter still ends well), and
// it would write over the file that is there; so it writes to a file in
// memory, named through the process's descriptor. The job is printed on a
// printer of its own, set up as the chosen one: an engine whose write
// failed writes nothing more, and the chosen printer is to print the next
// job. A printer that prints on paper prints the job itself.
class CPdfOutput {
 public:
  explicit CPdfOutput(QPrinter& pPrinter) : mChosen(pPrinter) {
    if (pPrinter.outputFormat() != QPrinter::PdfFormat) return;
    mTarget = pPrinter.outputFileName();
    mFd = ::memfd_create("tavrix-pdf", MFD_CLOEXEC);
    if (mFd < 0) {
      mLost = errno;
      return;
    }
    mOwn = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& own = *mOwn;
    own.setOutputFormat(QPrinter::PdfFormat);
    own.setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(mFd));
    own.setResolution(pPrinter.resolution());
    own.setFullPage(pPrinter.fullPage());
    own.setPageLayout(pPrinter.pageLayout());
    own.setDocName(pPrinter.docName());
    own.setCreator(pPrinter.creator());
    own.setColorMode(pPrinter.colorMode());
    own.setPdfVersion(pPrinter.pdfVersion());
    own.setPageOrder(pPrinter.pageOrder());
    own.setCopyCount(pPrinter.copyCount());
    own.setCollateCopies(pPrinter.collateCopies());
    own.setPrintRange(pPrinter.printRange());
    own.setPageRanges(pPrinter.pageRanges());
  }
  ~CPdfOutput() {
    if (mFd >= 0) ::close(mFd);
  }
  CPdfOutput(const CPdfOutput&) = delete;
  CPdfOutput& operator=(const CPdfOutput&) = delete;

  // 0, or the number of the failure to make the file in memory.
  int32_t Ready() const { return mTarget.isNull() || mOwn ? 0 : Lost(mLost); }
  // The printer the job is printed on.
  QPrinter& Printer() const { return mOwn ? *mOwn : mChosen; }

  // Saves the PDF the job drew under its name. A PDF that does not end as
  // its writer ends it lost bytes on the way: 57, and the file that was
  // there stays.
  int32_t Save() const {
    if (mTarget.isNull()) return 0;
    QByteArray pdf;
    if (::lseek(mFd, 0, SEEK_SET) != 0 || SafeFile::ReadToEnd(mFd, pdf) != 0) return Lost(errno);
    if (!pdf.trimmed().endsWith("%%EOF")) return Lost(WhyCutShort(pdf.size()));
    return SafeFile::Replace(mTarget, pdf, SafeFile::ELinks::Follow, SafeFile::EAccess::Shared);
  }

 private:
  // 57, the PDF not written for the system's reason pErrno (0: none known).
  int32_t Lost(int pErrno) const {
    return PlatformError::FileFailure(PlatformError::DeviceIO, mTarget,
                                      pErrno != 0 ? PlatformError::SystemReason(pErrno)
                                                  : QStringLiteral("the PDF could not be made whole"));
  }
  // The engine keeps to itself why its write failed; the same write once
  // more, past the bytes that came, meets the same reason (a full file
  // system). The file in memory goes with the job.
  int WhyCutShort(qsizetype pSize) const {
    return ::pwrite(mFd, "\n", 1, static_cast<off_t>(pSize)) < 0 ? errno : 0;
  }

  QPrinter& mChosen;
  QString mTarget;
  int mFd = -1;
  int mLost = 0;  // errno of a file in memory that could not be made
  std::unique_ptr<QPrinter> mOwn;
};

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
  // A PDF that cannot be written names its file, as every save does.
  PlatformError::CFileContext context(pPrinter.outputFileName());
  if (int32_t error = CheckOutput(pPrinter)) return context.Failed(error);
  const CPdfOutput pdf(pPrinter);
  if (int32_t error = pdf.Ready()) return context.Failed(error);
  QPrinter& printer = pdf.Printer();
  QPainter painter;
  if (!painter.begin(&printer)) return context.Failed(FailureOf(printer));
  try {
    pPaint(painter, printer);
  } catch (const KvError& e) {
    // The half-drawn job must not reach the printer, nor a PDF its file.
    printer.abort();
    painter.end();
    return context.Failed(e.Number());
  }
  return context.Failed(painter.end() ? pdf.Save() : FailureOf(printer));
}

int32_t CPrinting::Print(QPrinter& pPrinter, const QTextDocument& pDocument) {
  PlatformError::CFileContext context(pPrinter.outputFileName());
  if (int32_t error = CheckOutput(pPrinter)) return context.Failed(error);
  const CPdfOutput pdf(pPrinter);
  if (int32_t error = pdf.Ready()) return context.Failed(error);
  pDocument.print(&pdf.Printer());
  return context.Failed(pdf.Save());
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
