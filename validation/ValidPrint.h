#pragma once
#include <cstdint>
#include <QDialog>
#include <QFont>
#include <QStringList>

#include "platform/Printing.h"
#include "validation/core/ValidReport.h"

class QLabel;
class QPainter;
class QPrinter;

namespace Validation {

// The printed one-run report of a validation.
class ValidPrint {
 public:
  // Draws the one-run report with a QPainter on the printer (page in twips, origin at 14 % / 10 %).
  static void PaintReport(QPainter& pPainter, QPrinter& pPrinter, const CValidReportView& pView);
  // The whole "Print Results" flow after the running check: printer choice through the IUserPrompt seam
  // (IUserPrompt::PrintSetup on CPrinting::CurrentPrinter()), the "Printing ..." window, hourglass cursor,
  // printing through CPrinting::Print. Returns 0 (also when the user cancelled) or the error number;
  // on error the job is aborted so the next print starts a fresh document.
  static int32_t PrintResults(QWidget* pOwner, const CValidReportView& pView);
  // The same flow around any paint function: PrintResults with PaintReport.
  // A PDF file of a job that failed half-way is removed, so that no
  // half report is left where the user expects the whole one.
  static int32_t PrintWith(QWidget* pOwner, const CPrinting::PaintFn& pPaint);

  // The report's font, sized in the page's twips: the design font "Arial",
  // or where it is not installed its metric-compatible substitute
  // "Liberation Sans" (the project's package list installs it), so that the
  // layout does not depend on which fonts another package brought along.
  static QFont ReportFont(double pTwips);
  // The families tried in order. Tests pin one family to measure the
  // layout against; an empty list restores the default.
  static QStringList ReportFamilies();
  static void SetReportFamilies(const QStringList& pFamilies);
};

// The small window shown while the report goes to the printer. It has no
// behaviour of its own.
class Printing : public QDialog {
  Q_OBJECT
 public:
  explicit Printing(QWidget* pParent = nullptr);
  QString Title() const;

 private:
  QLabel* mPicture;
  QLabel* mTitle;
};

}  // namespace Validation
