#include "SampleInfoFile.h"

#include <QDir>
#include <QFile>

#include "SamplePrepFct.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "kvbase/KVRange.h"
#include "kvbase/KvNoValue.h"
#include "kvcontrols/KVText.h"
#include "platform/SafeFile.h"

namespace {
const QString kEndMark = QStringLiteral("[EOF]");
const QString kSectionHeaders[] = {QStringLiteral("[Standards]"), QStringLiteral("[Samples]")};
// How often a file that another program keeps changing is read again
// before the take gives up.
constexpr int kTakeAttempts = 5;

using ERecord = SampleInfoFile::ERecord;

bool SameLine(const QString& pA, const QString& pB) { return pA.compare(pB, Qt::CaseInsensitive) == 0; }

// A line that closes a section: empty, or holding "[" (the next header, or
// the end mark).
bool ClosesSection(const QString& pLine) { return pLine.isEmpty() || pLine.contains(QLatin1Char('[')); }

// Whether a section before the end mark still holds a record.
bool HoldsRecord(const QStringList& pLines) {
  for (qsizetype i = 0; i < pLines.size(); ++i) {
    if (SameLine(pLines[i], kEndMark)) return false;
    for (const QString& header : kSectionHeaders) {
      if (!SameLine(pLines[i], header)) continue;
      if (i + 1 < pLines.size() && SameLine(pLines[i + 1], kEndMark)) return false;
      if (i + 2 < pLines.size() && !ClosesSection(pLines[i + 2])) return true;
    }
  }
  return false;
}

QStringList TrimmedLines(const QByteArray& pBytes) {
  CStringList lines;
  CFileUtil::SplitTrimmedLines(pBytes, lines);
  return lines.ToStringList();
}

int32_t Failed(const QString& pPath, int32_t pError) {
  CErrorService::SetContext(pPath);
  return pError;
}

// The value of a record's cell for an item of pDef, read in the item's
// data type in the stored form; false when the cell is no such value or
// the item's range refuses it (a missing value only where the range asks
// for a value, "*").
bool CellValue(const CParamDef& pDef, const QString& pCell, Variant& pValue) {
  const int32_t type = pDef.DataType();
  const QString range = pDef.Range().trimmed();
  if (pCell.isEmpty() || pCell == QStringLiteral("~")) {
    pValue = KvNoValueOf(type);
    return range != QStringLiteral("*");
  }
  if (type == CParamDef::TypeBoolean) {
    // "True", "False", a number or the items of the column's own list.
    bool flag = false;
    if (!KVText::ParseBool(pCell, pDef.Format(), flag)) return false;
    pValue = Variant(flag);
    return true;
  }
  try {
    pValue = CConvert::ParseValue(pCell, type, QString(), CConvert::kStoredForm);
  } catch (const KvError&) {
    return false;
  }
  return KVRange(range).Accepts(pCell, type, CConvert::kStoredForm);
}

// What taking a record from a file's content leaves.
struct STake {
  ERecord Record = ERecord::NoneYet;
  QByteArray Rest;
  bool Delete = false;
  int32_t Error = 0;
};

// Fills pInfo from the record line under the caption line; a cell that
// does not fit its item fails the take, the error context naming it.
int32_t FillRecord(const QString& pCaptions, const QString& pCells, const CParamSet& pTemplate, CParamSet& pInfo,
                   const QString& pPath) {
  pInfo.CopyFrom(pTemplate);
  const QStringList captions = pCaptions.split(QLatin1Char('\t'));
  const QStringList cells = pCells.split(QLatin1Char('\t'));
  for (qsizetype j = 0; j < std::min(captions.size(), cells.size()); ++j) {
    for (int32_t k = 1; k <= pInfo.Count(); ++k) {
      const CParamDefRef def = pInfo.Def(k);
      if (!SameLine(def->Caption(), captions[j])) continue;
      if (SameLine(def->ID(), CDataServices::PositionKey())) break;
      const QString cell = cells[j].trimmed();
      Variant value;
      if (!CellValue(*def, cell, value)) {
        pInfo.Clear();
        CErrorService::SetContext(SamplePrepFct::RefusedValue(captions[j], cell) + QStringLiteral(" in ") + pPath);
        return SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplInfo);
      }
      pInfo.SetValue(k, value);
      break;
    }
  }
  return 0;
}

STake TakeRecord(const QByteArray& pBytes, const QString& pHeader, const CParamSet& pTemplate, CParamSet& pInfo,
                 const QString& pPath) {
  STake take;
  pInfo.Clear();
  const QStringList lines = TrimmedLines(pBytes);
  qsizetype caption = -1;
  for (qsizetype i = 0; i < lines.size() && caption < 0; ++i)
    if (SameLine(lines[i], pHeader)) caption = i + 1;
  const qsizetype record = caption + 1;
  bool ended = false;
  if (caption < 0) {
    // Without the section only the end mark says that none will come.
    ended = lines.contains(kEndMark, Qt::CaseInsensitive);
    take.Record = ended ? ERecord::NoneLeft : ERecord::NoneYet;
  } else if (caption < lines.size() && ClosesSection(lines[caption])) {
    ended = SameLine(lines[caption], kEndMark);
    take.Record = ERecord::NoneLeft;
  } else if (record < lines.size() && ClosesSection(lines[record])) {
    ended = SameLine(lines[record], kEndMark);
    take.Record = ERecord::NoneLeft;
  } else if (record < lines.size()) {
    take.Error = FillRecord(lines[caption], lines[record], pTemplate, pInfo, pPath);
    if (take.Error != 0) return take;
    take.Record = ERecord::Taken;
    // The record's line goes with its line end; every other byte stays.
    const CFileUtil::SLineSpan span = CFileUtil::LineSpans(pBytes)[static_cast<size_t>(record)];
    take.Rest = pBytes.left(span.Start) + pBytes.mid(span.Next);
  }
  // The file goes once its content has ended or its last record is
  // taken, but never while a section still holds a record: taking the
  // last standard must not drop the samples.
  const bool taken = take.Record == ERecord::Taken;
  take.Delete = (ended || taken) && !HoldsRecord(taken ? TrimmedLines(take.Rest) : lines);
  return take;
}
}  // namespace

QString SampleInfoFile::Path(const QString& pExchangeDir) {
  return QDir(CFileUtil::NativeSeparators(pExchangeDir)).filePath(QStringLiteral("SampleInfo.Txt"));
}

int32_t SampleInfoFile::WriteTextLines(const QString& pPath, const CStringList& pLines) {
  const int32_t error =
      SafeFile::Replace(pPath, CFileUtil::TextBytes(pLines), SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared);
  return error == 0 ? 0 : Failed(pPath, error);
}

int32_t SampleInfoFile::ReadSampleInfoRecord(const QString& pPath, const QString& pHeader, const CParamSet& pTemplate,
                                             CParamSet& pInfo, ERecord& pRecord, const FAccept& pAccept) {
  pRecord = ERecord::NoneYet;
  pInfo.Clear();
  try {
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
      QByteArray bytes;
      int32_t error = SafeFile::ReadRegular(pPath, bytes);
      if (error == PlatformError::FileNotFound) return 0;
      if (error != 0) return Failed(pPath, error);
      const STake take = TakeRecord(bytes, pHeader, pTemplate, pInfo, pPath);
      if (take.Error != 0) return take.Error;
      if (take.Record != ERecord::Taken && !take.Delete) {
        pRecord = take.Record;
        return 0;
      }
      // The file is changed only while it holds what was read: a file
      // another program wrote meanwhile is taken from again.
      QByteArray now;
      error = SafeFile::ReadRegular(pPath, now);
      if (error == PlatformError::FileNotFound) {
        pInfo.Clear();
        return 0;
      }
      if (error != 0) {
        pInfo.Clear();
        return Failed(pPath, error);
      }
      if (now != bytes) continue;
      if (take.Record == ERecord::Taken && pAccept) {
        try {
          pAccept(pInfo);
        } catch (const KvError& refused) {
          pInfo.Clear();
          return refused.Number();
        }
      }
      if (take.Delete) {
        QFile file(pPath);
        error = !file.remove() && QFile::exists(pPath) ? Failed(pPath, PlatformError::PathFileAccess) : 0;
      } else {
        error = SafeFile::Replace(pPath, take.Rest, SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared);
        if (error != 0) Failed(pPath, error);
      }
      if (error != 0) {
        pInfo.Clear();
        return error;
      }
      pRecord = take.Record;
      return 0;
    }
    pInfo.Clear();
    return Failed(pPath, PlatformError::PathFileAccess);
  } catch (const KvError& error) {
    pInfo.Clear();
    return Failed(pPath, error.Number());
  }
}
