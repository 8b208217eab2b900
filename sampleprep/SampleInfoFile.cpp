#include "SampleInfoFile.h"

#include <QDir>
#include <QFile>

#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "kvbase/CStringUtil.h"
#include "platform/SafeFile.h"

namespace {
const QString kEndMark = QStringLiteral("[EOF]");
const QString kSectionHeaders[] = {QStringLiteral("[Standards]"), QStringLiteral("[Samples]")};
// How often a file that another program keeps changing is read again
// before the take gives up.
constexpr int kTakeAttempts = 5;

bool SameLine(const QString& pA, const QString& pB) { return pA.compare(pB, Qt::CaseInsensitive) == 0; }

// A section's next line is a record when it is there, not empty and holds
// no "[" (the next header, or the end mark).
bool IsRecord(const QStringList& pLines, qsizetype pIndex) {
  return pIndex < pLines.size() && !pLines[pIndex].isEmpty() && !pLines[pIndex].contains(QLatin1Char('['));
}

// Whether a section before the end mark still holds a record.
bool HoldsRecord(const QStringList& pLines) {
  for (qsizetype i = 0; i < pLines.size(); ++i) {
    if (SameLine(pLines[i], kEndMark)) return false;
    for (const QString& header : kSectionHeaders) {
      if (!SameLine(pLines[i], header)) continue;
      if (i + 1 < pLines.size() && SameLine(pLines[i + 1], kEndMark)) return false;
      if (IsRecord(pLines, i + 2)) return true;
    }
  }
  return false;
}

int32_t Failed(const QString& pPath, int32_t pError) {
  CErrorService::SetContext(pPath);
  return pError;
}

// What taking a record from a file's content leaves.
struct STake {
  bool Taken = false;
  QStringList Rest;
  bool Delete = false;
};

STake TakeRecord(const QByteArray& pBytes, const QString& pHeader, const CParamSet& pTemplate, CParamSet& pInfo) {
  STake take;
  pInfo.Clear();
  CStringList read;
  CFileUtil::SplitTrimmedLines(pBytes, read);
  take.Rest = read.ToStringList();
  QStringList& lines = take.Rest;
  qsizetype caption = -1;
  for (qsizetype i = 0; i < lines.size() && caption < 0; ++i)
    if (SameLine(lines[i], pHeader)) caption = i + 1;
  if (caption >= 0 && caption < lines.size() && IsRecord(lines, caption + 1)) {
    pInfo.CopyFrom(pTemplate);
    const QStringList captions = lines[caption].split(QLatin1Char('\t'));
    const QStringList cells = lines[caption + 1].split(QLatin1Char('\t'));
    for (qsizetype j = 0; j < std::min(captions.size(), cells.size()); ++j) {
      for (int32_t k = 1; k <= pInfo.Count(); ++k) {
        if (SameLine(pInfo.Def(k)->Caption(), captions[j])) {
          pInfo.SetValue(k, Variant(cells[j]));
          break;
        }
      }
    }
    lines.removeAt(caption + 1);
    take.Taken = true;
  }
  // The content ends where the caption line is followed by nothing or by
  // the end mark (for a file without the section: where its first line is
  // the end mark), and once its last record is taken. The file then goes,
  // but never while a section still holds a record: taking the last
  // standard must not drop the samples.
  const qsizetype next = caption >= 0 ? caption + 1 : 0;
  const bool ended = next >= lines.size() || SameLine(lines[next], kEndMark);
  take.Delete = (ended || take.Taken) && !HoldsRecord(lines);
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
                                             CParamSet& pInfo, bool& pFileMissing) {
  pFileMissing = false;
  pInfo.Clear();
  try {
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
      QByteArray bytes;
      int32_t error = SafeFile::ReadRegular(pPath, bytes);
      if (error == PlatformError::FileNotFound) {
        pFileMissing = true;
        return 0;
      }
      if (error != 0) return Failed(pPath, error);
      if (bytes.isEmpty()) return Failed(pPath, PlatformError::InputPastEnd);
      const STake take = TakeRecord(bytes, pHeader, pTemplate, pInfo);
      if (!take.Taken && !take.Delete) return 0;
      // The file is changed only while it holds what was read: a file
      // another program wrote meanwhile is taken from again.
      QByteArray now;
      error = SafeFile::ReadRegular(pPath, now);
      if (error == PlatformError::FileNotFound) {
        pInfo.Clear();
        pFileMissing = true;
        return 0;
      }
      if (error != 0) return Failed(pPath, error);
      if (now != bytes) continue;
      if (take.Delete) {
        QFile file(pPath);
        if (!file.remove() && QFile::exists(pPath)) {
          pInfo.Clear();
          return Failed(pPath, PlatformError::PathFileAccess);
        }
        return 0;
      }
      CStringList rest(take.Rest);
      error = WriteTextLines(pPath, rest);
      if (error != 0) pInfo.Clear();
      return error;
    }
    pInfo.Clear();
    return Failed(pPath, PlatformError::PathFileAccess);
  } catch (const KvError& error) {
    pInfo.Clear();
    return Failed(pPath, error.Number());
  }
}
