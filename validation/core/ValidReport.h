#pragma once
#include <memory>
#include <QDateTime>
#include <QString>

#include "ValidParams.h"

class CCurve;
class CDataBuffer;

// What the main window shows of a validation, as texts: the source of the
// log line, the clipboard text and the printed report.
struct CValidRowView {
  QString Desc;
  QString Result;
  QString State;  // as shown: "", "Checking ..", "Passed", "Failed"
};

struct CValidReportView {
  QString Company;
  QString Instrument;
  QString Serial;
  QString LastValidated;
  QString Date;
  QString Comment;
  QString Analyst;
  QDateTime RunTime;
  CValidRowView Rows[6];  // rows 1..6 at 0..5
  QString MinRamW, MaxRamW;
  QString MinRamSN;  // with ":1"
  QString MinRay[2], MaxRay[2];
  CValidParams Params;
};

class ValidReport {
 public:
  // The 28-line fixed-width clipboard text, lines ending CR LF.
  static QString ClipboardText(const CValidReportView& pView);

  // One line of "Validation.txt": now, analyst, the six results, comment,
  // verdict, a TAB after each of the first nine fields, CR LF at the end.
  // TAB, CR and LF inside a field become a blank.
  static QString LogLine(const CValidReportView& pView, bool pPassed, const QDateTime& pNow);

  // Record name "<instrument>(<serial>)" and its split at the last "(".
  static QString RecordName(const QString& pInstrument, const QString& pSerial);
  static void SplitRecordName(const QString& pName, QString& pInstrument, QString& pSerial);
  // "<name>_yyyy.MM.dd_hh.mm.ss" from a copy of the record name that cannot
  // leave the validation folder (CFileUtil::SafeFileName), with the
  // instrument's name cut where the whole would not fit a file name.
  static QString RecordFileName(const QString& pRecordName, const QDateTime& pNow);

  // The calculator hand-off: the count 1, the information list ("Analyst",
  // "Created", "SampleID" = "Sealed Water Cell") and the curve.
  static std::shared_ptr<CDataBuffer> CalculatorHandOff(const QString& pAnalyst, const QDateTime& pCreated,
                                                        const CCurve& pCurve);
};
