/*
 * Writes acquisition data to a tab-separated text file that opens with the #ZQAscii line, followed
 * by an [Info] block of key-value lines and a [Data] table whose first column is x. Reads such
 * files, or plain two-column x-y text, back into a parameter set and a generic table. Numbers go
 * out through AppendNumber and come back through ParseNumber, with "~" for a missing value in both
 * directions. FileFormatOf tells the formats apart from the first line and returns the name that
 * ReadSpectrumBytes expects.
 */
#include "CSpectrumFile.h"

#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "CAcqData.h"
#include "CConvert.h"
#include "CErrorService.h"
#include "CFileUtil.h"
#include "CGenericList.h"
#include "CMatrix.h"
#include "CParamSet.h"
#include "CStringUtil.h"
#include "KvNoValue.h"

namespace {
const QString kSpectrumMagic = QStringLiteral("#ZQAscii");
const QString kMissing = QStringLiteral("~");

// A number cell: the shortest text that reads back as the same number, so
// that 0.1 stays "0.1" instead of "0.10000000000000001" in a file people
// open elsewhere; "~" for a missing value or one that is not finite.
void AppendNumber(QByteArray& pText, double pValue) {
  // Infinity and NaN are written as the missing value, so they read back as missing rather than as
  // themselves.
  if (pValue == kNoValueNumber || !std::isfinite(pValue))
    pText += '~';
  else
    CConvert::AppendShortest(pText, pValue);
}

QString FormatNumber(double pValue) {
  QByteArray text;
  AppendNumber(text, pValue);
  return QString::fromLatin1(text);
}

// A number cell: "~" is the missing value; anything else must parse whole.
bool ParseNumber(const QString& pText, double& pValue) {
  if (pText == kMissing) {
    pValue = kNoValueNumber;
    return true;
  }
  bool ok = false;
  pValue = pText.toDouble(&ok);
  return ok;
}

CParamDefRef Column(const QString& pID, int32_t pType) {
  return CParamDef::Make(pID, pType, pID, QString(), 1, QString(), QString(), QString(), true, 0, 0);
}

QString KindOf(const QString& pPath) {
  // Case is ignored in the extension: "a.TD" is Timedrive, "a.cor" is Correction, and any other
  // extension, or none, is Spectrum.
  const QString ext = QFileInfo(pPath).suffix().toLower();
  if (ext == QLatin1String("td")) return QStringLiteral("Timedrive");
  if (ext == QLatin1String("cor")) return QStringLiteral("Correction");
  return QStringLiteral("Spectrum");
}

QByteArray ReadBytes(const QString& pPath, int32_t& pError) {
  QFile file(pPath);
  if (!file.exists()) {
    pError = PlatformError::FileNotFound;
    return {};
  }
  if (!file.open(QIODevice::ReadOnly)) {
    pError = PlatformError::PathFileAccess;
    return {};
  }
  pError = 0;
  return file.readAll();
}

QStringList TextLines(const QByteArray& pBytes) {
  QString text = QString::fromUtf8(pBytes);
  // A trailing line end leaves an empty last line, which both readers skip.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text.split(QLatin1Char('\n'));
}

const QRegularExpression& XYSeparator() {
  // One or more blanks, semicolons or commas: "400; 0.25" and "400,0.25" both split into two
  // fields.
  static const QRegularExpression separator(QStringLiteral("[\\s;,]+"));
  return separator;
}
}  // namespace

int32_t CSpectrumFile::ExportAcqData(const QString& pPath, const CAcqData& pData, const QString& pFormat,
                                     int32_t& pError) {
  pError = 0;
  try {
    // Only ZQAscii is written. Errors raised here or by the writer are caught below and returned
    // as their number, which is also left in pError.
    if (pFormat.compare(QLatin1String("ZQAscii"), Qt::CaseInsensitive) != 0)
      CErrorService::Check(PlatformError::InvalidCall);
    struct Series {
      QString Caption;
      const std::vector<double>* Y;
    };
    // Series point into curves and maps; each kind's vector is filled once, before any pointer
    // into it is taken, and is not resized afterwards.
    std::vector<Series> series;
    std::vector<double> x;
    // Every item's curve or map comes from one walk over the points, each
    // kind's kept here while the series point into them.
    std::vector<CVector> curves[2];
    std::vector<CMatrix> maps[2];
    // An excitation-emission map has no single curve per item: each of its
    // y steps becomes a column of its own, named by the item and the step's
    // wavelength ("S1(400)"), so that the file holds the map instead of
    // columns of missing values.
    const bool map = pData.ScanDimCount() > 1;
    // Standards come before samples, so their columns come first in the file.
    for (int32_t resType : {int32_t(CAcqData::ResStandard), int32_t(CAcqData::ResSample)}) {
      const int32_t count = resType == CAcqData::ResStandard ? pData.StdCount() : pData.SampleCount();
      if (count == 0) continue;
      const size_t kind = resType == CAcqData::ResStandard ? 0 : 1;
      CVector cx;
      if (!map) {
        pData.Curves(resType, 1, curves[kind]);
      } else {
        pData.Maps(resType, 1, cx, maps[kind]);
        // x keeps the longest axis seen among the maps.
        if (cx.Count() > static_cast<int32_t>(x.size())) x = cx.Values();
      }
      for (int32_t i = 1; i <= count; ++i) {
        const QString id = resType == CAcqData::ResStandard ? pData.StdID(i) : pData.SampleID(i);
        if (!map) {
          const CVector& cy = curves[kind][static_cast<size_t>(i - 1)];
          // x follows the longest curve. If the standards have 100 points and a sample has 120, x
          // is rebuilt with 120 values, and the shorter series write "~" for their last 20 rows.
          if (cy.Count() > static_cast<int32_t>(x.size())) {
            pData.CurveX(cy.Count(), cx);
            x = cx.Values();
          }
          series.push_back(Series{id, &cy.Values()});
          continue;
        }
        const CMatrix& steps = maps[kind][static_cast<size_t>(i - 1)];
        // Each map step becomes its own column, captioned with the item and the second axis value
        // at that step, such as "S1(400)".
        for (int32_t j = 1; j <= steps.ColCount(); ++j)
          series.push_back(Series{id + QLatin1Char('(') + FormatNumber(pData.AxisValue(2, 1, j)) + QLatin1Char(')'),
                                  &steps.Column(j)->Values()});
      }
    }
    QString xCaption = QStringLiteral("X");
    // The x column takes the identifier of the first dimension's first sub-axis, or "X" when there
    // is none.
    if (pData.ScanDimCount() >= 1 && pData.SubAxisCount(1) >= 1) xCaption = pData.AxisDef(1, 1)->ID();

    const QString eol = QStringLiteral("\r\n");
    QString head = kSpectrumMagic + QStringLiteral(" 1") + eol + QStringLiteral("[Info]") + eol;
    // Every text is a field of one line: a TAB, CR or LF in it would shift
    // the fields or end the line, and the file would not read back.
    auto info = [&](const QString& pKey, const QString& pValue) {
      // Key and value are separated by one TAB, and ReadSpectrumBytes takes the key up to the
      // first TAB.
      head += CStringUtil::TabField(pKey) + QLatin1Char('\t') + CStringUtil::TabField(pValue) + eol;
    };
    info(QStringLiteral("Kind"), KindOf(pPath));
    info(QStringLiteral("Name"), pData.Name());
    info(QStringLiteral("Identity"), pData.Identity());
    head += QStringLiteral("[Data]") + eol + CStringUtil::TabField(xCaption);
    for (const Series& s : series) head += QLatin1Char('\t') + CStringUtil::TabField(s.Caption);
    head += eol;
    // The rows are numbers alone: their ASCII goes into the UTF-8 bytes
    // straight, without a text per cell.
    QByteArray text = head.toUtf8();
    text.reserve(text.size() + static_cast<qsizetype>(x.size() * (series.size() + 1)) * 12);
    for (size_t p = 0; p < x.size(); ++p) {
      AppendNumber(text, x[p]);
      for (const Series& s : series) {
        text += '\t';
        AppendNumber(text, p < s.Y->size() ? (*s.Y)[p] : kNoValueNumber);
      }
      text += "\r\n";
    }

    CFileUtil::WriteText(pPath, text);
  } catch (const KvError& e) {
    pError = e.Number();
  }
  return pError;
}

QString CSpectrumFile::FileFormat(const QString& pPath) {
  int32_t error = 0;
  const QByteArray bytes = ReadBytes(pPath, error);
  // Any read error gives an empty string, the same answer as an unknown format.
  return error != 0 ? QString() : FileFormatOf(bytes);
}

QString CSpectrumFile::FileFormatOf(const QByteArray& pBytes) {
  const QStringList lines = TextLines(pBytes);
  if (lines.isEmpty()) return QString();
  if (lines.first().startsWith(kSpectrumMagic)) return QStringLiteral("ZQAscii");
  const QStringList fields = lines.first().trimmed().split(XYSeparator(), Qt::SkipEmptyParts);
  double value = 0;
  // The format is decided from the first line only: "400 0.25" and "~ 0.25" are XYText, while a
  // caption line such as "Wavelength,Intensity" gives an empty answer.
  if (fields.size() >= 2 && ParseNumber(fields[0], value) && ParseNumber(fields[1], value))
    return QStringLiteral("XYText");
  return QString();
}

int32_t CSpectrumFile::ReadSpectrum(const QString& pPath, CParamSet& pInfo, CGenericList& pData,
                                    const QString& pFormat) {
  int32_t error = 0;
  const QByteArray bytes = ReadBytes(pPath, error);
  return error != 0 ? error : ReadSpectrumBytes(bytes, pInfo, pData, pFormat);
}

int32_t CSpectrumFile::ReadSpectrumBytes(const QByteArray& pBytes, CParamSet& pInfo, CGenericList& pData,
                                         const QString& pFormat) {
  const QStringList lines = TextLines(pBytes);
  const int32_t damaged = RecordError::BadRecord();

  // The file is parsed into locals and copied to pInfo and pData only at the end, so any error
  // return leaves them as they were.
  CParamSet info;
  CGenericList data;
  auto addRow = [&](const QStringList& pFields) {
    // A row must have exactly one field per column. The row is added before its cells are parsed,
    // but a failed parse discards the whole local table.
    if (pFields.size() != data.ColCount()) return false;
    int32_t row = data.AddRow();
    for (int32_t c = 1; c <= data.ColCount(); ++c) {
      double value = 0;
      if (!ParseNumber(pFields[c - 1].trimmed(), value)) return false;
      data.SetValue(c, row, Variant(value));
    }
    return true;
  };

  if (pFormat.compare(QLatin1String("XYText"), Qt::CaseInsensitive) == 0) {
    data.AddColumn(Column(QStringLiteral("X"), 2));
    data.AddColumn(Column(QStringLiteral("Y"), 2));
    for (const QString& line : lines) {
      if (line.trimmed().isEmpty()) continue;
      // Only the first two fields count, so "400;0.25;x" gives 400 and 0.25, while a line with one
      // field is damaged.
      if (!addRow(line.trimmed().split(XYSeparator(), Qt::SkipEmptyParts).mid(0, 2))) return damaged;
    }
  } else if (pFormat.compare(QLatin1String("ZQAscii"), Qt::CaseInsensitive) == 0) {
    if (lines.isEmpty() || !lines.first().startsWith(kSpectrumMagic)) return damaged;
    // The state is None until [Info] or [Data], and any non-empty line outside a section is
    // damaged. The first non-empty line after [Data] names the columns and switches to Rows.
    enum { None, Info, Header, Rows } section = None;
    for (int i = 1; i < lines.size(); ++i) {
      const QString& line = lines[i];
      if (line == QLatin1String("[Info]")) {
        section = Info;
      } else if (line == QLatin1String("[Data]")) {
        section = Header;
      } else if (line.isEmpty()) {
        continue;
      } else if (section == Info) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // The key must be non-empty, so a TAB at position 0, or no TAB at all, marks the file
        // damaged. The value is the rest of the line, further TABs included.
        if (tab < 1) return damaged;
        info.SetValueOf(line.left(tab), Variant(line.mid(tab + 1)));
      } else if (section == Header) {
        for (const QString& caption : line.split(QLatin1Char('\t'))) data.AddColumn(Column(caption, 2));
        section = Rows;
      } else if (section == Rows) {
        if (!addRow(line.split(QLatin1Char('\t')))) return damaged;
      } else {
        return damaged;
      }
    }
    // A file without a column header is damaged, but a header with no rows is accepted.
    if (data.ColCount() == 0) return damaged;
  } else {
    // An unknown format name is reported as a wrong call, not as a damaged file.
    return PlatformError::InvalidCall;
  }
  pInfo.CopyFrom(info);
  pData.CopyFrom(data);
  return 0;
}
