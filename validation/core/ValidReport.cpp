/*
 * Builds the texts and data that a validation leaves behind. From a CValidReportView it makes the
 * fixed-width clipboard text and the tab-separated log line. It also forms the record name
 * "<instrument>(<serial>)" and splits it, derives a stamped file name from it, and builds the
 * buffer handed to the calculator.
 */
#include "ValidReport.h"

#include <algorithm>
#include <QFile>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringUtil.h"
#include "quillet/QuilletHandOff.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kSampleID = QStringLiteral("Sealed Water Cell");

// Negative counts become 0, so Pad adds nothing when the text already reaches pWidth.
QString Blanks(qsizetype pCount) { return QString(std::max<qsizetype>(pCount, 0), QLatin1Char(' ')); }
// The text followed by blanks up to pWidth; a longer text stays whole.
QString Pad(const QString& pText, qsizetype pWidth) { return pText + Blanks(pWidth - pText.size()); }
}  // namespace

QString ValidReport::ClipboardText(const CValidReportView& pView) {
  const CValidRowView* row = pView.Rows;
  // Rows are 1-based in the calls and 0-based in the array; the state is shown in upper case.
  auto state = [&](int pRow) { return row[pRow - 1].State.toUpper(); };
  QStringList lines;
  lines << Blanks(60) + CConvert::FormatDate(pView.RunTime, QString());
  lines << QString();
  lines << Blanks(19) + QStringLiteral("Instrument Validation");
  lines << QString() << QString() << QString();
  lines << QStringLiteral("Company:           ") + pView.Company;
  lines << QString();
  lines << QStringLiteral("Instrument:        ") + pView.Instrument;
  lines << QStringLiteral("Serial number:     ") + pView.Serial;
  lines << QStringLiteral("Last Validated:    ") + pView.LastValidated;
  lines << QStringLiteral("Time:              ") + pView.Date;
  lines << QStringLiteral("Analyst:          ") + pView.Analyst;
  lines << QString() << QString();
  // Headings sit after the 40-character description column: Min at 40, Max at 46 and Result at 52,
  // matching the padded widths 6, 6 and 7 of the rows below.
  lines << Blanks(40) + QStringLiteral("Min") + Blanks(3) + QStringLiteral("Max") + Blanks(3) + QStringLiteral("Result");
  lines << Pad(row[0].Desc, 40) + Pad(pView.MinRamW, 6) + Pad(pView.MaxRamW, 6) + Pad(row[0].Result, 7) + state(1);
  // The height row has no limits, so its result starts directly at column 52.
  lines << Pad(row[1].Desc, 52) + row[1].Result;
  lines << QString();
  // The S/N minimum is not padded, so its length shifts this row's result.
  lines << Pad(row[2].Desc, 40) + pView.MinRamSN + Blanks(7) + Pad(row[2].Result, 9) + state(3);
  lines << Pad(row[3].Desc, 40) + row[3].Result;
  lines << QString();
  for (int i = 0; i < 2; ++i) {
    const CValidRowView& scatter = row[4 + i];
    lines << Pad(scatter.Desc, 40) + Pad(pView.MinRay[i], 6) + Pad(pView.MaxRay[i], 6) + Pad(scatter.Result, 7) +
                 state(5 + i);
    lines << QString();
  }
  lines << QString();
  lines << pView.Comment;
  // Lines are joined with CR LF, and one more CR LF closes the last line.
  return lines.join(kCrLf) + kCrLf;
}

QString ValidReport::LogLine(const CValidReportView& pView, bool pPassed, const QDateTime& pNow) {
  QStringList fields;
  fields << CConvert::FormatDate(pNow, QStringLiteral("dd.mm.yyyy hh:nn:ss"));
  fields << pView.Analyst;
  for (const CValidRowView& row : pView.Rows) fields << row.Result;
  fields << pView.Comment;
  fields << CConvert::FormatBool(pPassed, CLocalizer::GetText(QStringLiteral("{Passed;Failed}"), QString()));
  QString line;
  // Tabs go only between fields: the ten fields (time, analyst, six results, comment, verdict) get
  // nine.
  for (qsizetype i = 0; i < fields.size(); ++i) {
    line += CStringUtil::TabField(fields[i]);
    if (i < fields.size() - 1) line += QLatin1Char('\t');
  }
  return line + kCrLf;
}

QString ValidReport::RecordName(const QString& pInstrument, const QString& pSerial) {
  return pInstrument + QLatin1Char('(') + pSerial + QLatin1Char(')');
}

void ValidReport::SplitRecordName(const QString& pName, QString& pInstrument, QString& pSerial) {
  // The last "(" is taken, so "QR6 (lab)(1234)" splits into "QR6 (lab)" and "1234"; a name without
  // "(" is all instrument with an empty serial.
  const qsizetype open = pName.lastIndexOf(QLatin1Char('('));
  if (open < 0) {
    pInstrument = pName;
    pSerial.clear();
    return;
  }
  pInstrument = pName.left(open);
  pSerial = pName.mid(open + 1);
  // A missing closing ")" is tolerated, and the rest after "(" is the serial.
  if (pSerial.endsWith(QLatin1Char(')'))) pSerial.chop(1);
}

QString ValidReport::RecordFileName(const QString& pRecordName, const QDateTime& pNow) {
  const QString stamp = QLatin1Char('_') + CConvert::FormatDate(pNow, QStringLiteral("yyyy.mm.dd_hh.nn.ss"));
  // The instrument name is typed freely, yet decides a path: one that the
  // file system would refuse must not lose the run's record. The store
  // adds ".vld".
  const qsizetype room = CFileUtil::kMaxFileNameBytes - 4 - QFile::encodeName(stamp).size();
  QString name = CFileUtil::SafeFileName(pRecordName);
  if (QFile::encodeName(name).size() > room) {
    // The instrument's name is cut, not the serial number that tells the
    // instruments apart.
    QString instrument;
    QString serial;
    SplitRecordName(pRecordName, instrument, serial);
    const QString tail = CFileUtil::SafeFileName(RecordName(QString(), serial));
    // The safe "(serial)" tail keeps its full length and the instrument part gets what is left;
    // the second FitFileName bounds the whole when the tail alone exceeds the room.
    name = CFileUtil::FitFileName(CFileUtil::SafeFileName(instrument), room - QFile::encodeName(tail).size()) + tail;
    name = CFileUtil::FitFileName(name, room);
  }
  return name + stamp;
}

std::shared_ptr<CDataBuffer> ValidReport::CalculatorHandOff(const QString& pAnalyst, const QDateTime& pCreated,
                                                            const CCurve& pCurve) {
  auto def = [](const QString& pID, int32_t pDataType) {
    return CAppServices::NewParamDef(pID, pDataType, QString(), QString(), 1, QString(), QString(), QString(), true,
                                     0, 0);
  };
  auto info = std::make_shared<CParamSet>();
  info->Add(def(QStringLiteral("Analyst"), 4), Variant(pAnalyst));
  info->Add(def(QStringLiteral("Created"), 5), Variant::FromSerialDate(Variant::SerialFromDateTime(pCreated)));
  info->Add(def(CDataServices::SampleIDKey(), 4), Variant(kSampleID));

  auto buffer = std::make_shared<CDataBuffer>();
  // A single entry pairs the information list with a clone of the curve, in a buffer made new for
  // each call.
  QuilletHandOff::Write(*buffer, {{info, pCurve.Clone()}});
  return buffer;
}
