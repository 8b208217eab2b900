#pragma once
#include <cstdint>
#include <functional>
#include <QString>

class QPainter;
class QPrinter;
class QTextDocument;
class QWidget;

// Printed output: to the program's current printer, chosen through the
// print dialog, or to a PDF file. Failures come back as error numbers.
class CPrinting {
 public:
  // Draws the pages; starts each page after the first with
  // QPrinter::newPage. A KvError thrown here ends the job and its number
  // is the result.
  using PaintFn = std::function<void(QPainter& pPainter, QPrinter& pPrinter)>;

  // The printer the program prints on; the print dialog changes it. Lives
  // until the application object goes.
  static QPrinter& CurrentPrinter();
  // The print dialog over pOwner; false when the user cancelled, and then
  // the current printer is as it was. pDocName names the job, and the file
  // the dialog proposes when the output goes to a PDF file: in pFolder when
  // one is given (else in the home folder). A real printer stays chosen.
  static bool ChoosePrinter(QWidget* pOwner, const QString& pDocName = QString(), const QString& pFolder = QString());

  // A PDF file replaces the one at its name whole, or not at all (as
  // SafeFile::Replace, a link the user's own): 57 when it could not be
  // written whole, the file there kept; a failure's error context names
  // the file and, where the system gave one, the reason. The printer given
  // keeps its settings and prints the next job whatever became of this one.
  static int32_t Print(QPrinter& pPrinter, const PaintFn& pPaint);
  static int32_t Print(QPrinter& pPrinter, const QTextDocument& pDocument);
  static int32_t PrintToPdf(const QString& pPath, const PaintFn& pPaint);
  static int32_t PrintToPdf(const QString& pPath, const QTextDocument& pDocument);
};
