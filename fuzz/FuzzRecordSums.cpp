// The record reader past its checksums. A mutated record file almost never
// carries the right checksums, so the reader would refuse it before its
// items: here every checksum in the input is written anew first (the
// record's, and each appended item's), and the rest of the input is kept as
// it is. The reader then reaches the record's items, the items appended
// after them (the growths of a crash copy, the events of a month's log) and
// the points index of the data they hold.
//
// A file that reads must read the same way when it is opened to append to
// it, and stay whole when an item is appended; every curve and map of
// acquisition data it holds can be drawn, and the curves and maps of all
// items at once, and the curves of a map's y step, are each item's own.
#include <cstring>
#include <vector>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "FuzzSupport.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CMatrix.h"
#include "kvbase/CRecord.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CResults.h"
#include "kvbase/CVector.h"

namespace {
// A Long and that many bytes at pAt, as the file holds its parts; false
// where the input ends first.
bool TakeSpan(const QByteArray& pBytes, qsizetype& pAt, QByteArrayView& pSpan) {
  if (pBytes.size() - pAt < 4) return false;
  const qint32 count = qFromLittleEndian<qint32>(pBytes.constData() + pAt);
  if (count < 0 || count > pBytes.size() - pAt - 4) return false;
  pSpan = QByteArrayView(pBytes).sliced(pAt + 4, count);
  pAt += 4 + count;
  return true;
}

QByteArray Span(QByteArrayView pBytes) {
  CDataBuffer span;
  span.WriteBytes(pBytes.toByteArray());
  return span.GetBytes();
}

QByteArray Sum(QByteArrayView pBytes) { return Span(QCryptographicHash::hash(pBytes, QCryptographicHash::Sha256)); }

// pBytes with every checksum it has room for written anew; pLastBlock
// the last whole appended block, empty where there is none.
QByteArray WithSums(const QByteArray& pBytes, QByteArray& pLastBlock) {
  qsizetype at = 8;
  QByteArrayView classID;
  QByteArrayView content;
  QByteArrayView sum;
  if (!pBytes.startsWith("TVRX") || !TakeSpan(pBytes, at, classID) || !TakeSpan(pBytes, at, content)) return pBytes;
  const qsizetype signedEnd = at;
  if (!TakeSpan(pBytes, at, sum)) return pBytes;
  QByteArray out = pBytes.left(signedEnd) + Sum(QByteArrayView(pBytes).sliced(4, signedEnd - 4));
  for (;;) {
    const qsizetype start = at;
    QByteArrayView block;
    if (!TakeSpan(pBytes, at, block) || !TakeSpan(pBytes, at, sum)) {
      at = start;
      break;
    }
    out += Span(block) + Sum(block);
    pLastBlock = block.toByteArray();
  }
  return out + pBytes.mid(at);
}

// The same numbers bit for bit: a damaged file may hold NaNs. An empty
// vector may have no storage, which memcmp must not be given.
bool SameNumbers(const CVector& pA, const CVector& pB) {
  return pA.Count() == pB.Count() &&
         (pA.Count() == 0 ||
          std::memcmp(pA.Values().data(), pB.Values().data(), pA.Values().size() * sizeof(double)) == 0);
}

// Item pItem's map pX, pMap as the maps of all items gave it (pAllX,
// pFromAll), and its first and last y step as the curves of a step give
// them.
void SameMap(const CAcqData& pData, int32_t pResType, int32_t pItem, const CVector& pX, const CMatrix& pMap,
             const CVector& pAllX, const CMatrix& pFromAll) {
  bool same = SameNumbers(pAllX, pX) && pFromAll.ColCount() == pMap.ColCount();
  for (int32_t c = 1; same && c <= pMap.ColCount(); ++c) same = SameNumbers(*pFromAll.Column(c), *pMap.Column(c));
  FuzzExpect(same, "the maps of all items differ from an item's map");
  for (const int32_t step : {1, pMap.ColCount()}) {
    if (step < 1) continue;
    CVector x;
    std::vector<CVector> ys;
    pData.StepCurves(pResType, 1, step, x, ys);
    FuzzExpect(SameNumbers(x, pX) && SameNumbers(ys[static_cast<size_t>(pItem - 1)], *pMap.Column(step)),
               "the curves of a y step differ from the items' maps");
  }
}

void Draw(const CAcqData& pData) {
  // Bounded so that a large table in a small input costs the fuzzer little;
  // the points themselves are what is checked.
  const int32_t channels = std::min(pData.ChannelCount(), 4);
  const bool map = pData.ScanDimCount() >= 2 && int64_t(pData.PointCount(1)) * pData.PointCount(2) <= 1000000;
  for (int32_t resType : {int32_t(CAcqData::ResStandard), int32_t(CAcqData::ResSample)}) {
    const int32_t items = std::min(resType == CAcqData::ResStandard ? pData.StdCount() : pData.SampleCount(), 16);
    // The curves of all items at once, as a table shows them, are each
    // item's own.
    std::vector<CVector> ys;
    bool all = items >= 1;
    try {
      if (all) pData.Curves(resType, 1, ys);
    } catch (const KvError&) {
      all = false;
    }
    // So are the maps of all items, and the curves of their first and
    // last y step.
    std::vector<CMatrix> maps;
    CVector mapsX;
    bool allMaps = map && items >= 1;
    try {
      if (allMaps) pData.Maps(resType, 1, mapsX, maps);
    } catch (const KvError&) {
      allMaps = false;
    }
    for (int32_t item = 1; item <= items; ++item)
      for (int32_t channel = 1; channel <= channels; ++channel) {
        try {
          CVector x;
          CVector y;
          pData.Curve(resType, item, channel, x, y);
          if (all && channel == 1) {
            CVector allX;
            pData.CurveX(ys[item - 1].Count(), allX);
            FuzzExpect(SameNumbers(allX, x) && SameNumbers(ys[item - 1], y),
                       "the curves of all items differ from an item's curve");
          }
          if (map) {
            CMatrix matrix;
            pData.Map(resType, item, channel, x, matrix);
            if (allMaps && channel == 1) SameMap(pData, resType, item, x, matrix, mapsX, maps[item - 1]);
          }
        } catch (const KvError&) {
        }
      }
  }
}

void DrawAll(const CRecord& pRecord) {
  if (const auto* data = dynamic_cast<const CAcqData*>(&pRecord)) Draw(*data);
  if (const auto* result = dynamic_cast<const CResults*>(&pRecord))
    for (int32_t i = 1; i <= result->AcqDataCount(); ++i) Draw(*result->AcqData(i));
}

QString FilePath() {
  static QTemporaryDir* dir = new QTemporaryDir();
  return dir->filePath(QStringLiteral("record"));
}

// A record's block, or empty where there is none.
QByteArray BlockOf(const std::shared_ptr<CRecord>& pRecord) {
  if (!pRecord) return {};
  CDataBuffer block;
  pRecord->Save(block);
  return block.GetBytes();
}

// The file opened to append to it: the same record as the reader's, and
// the same last appended item.
void ExpectAppendable(const QByteArray& pBytes, const CRecord& pRead, const QByteArray& pLastBlock) {
  QFile file(FilePath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pBytes) != pBytes.size()) return;
  file.close();
  CRecordFile::CAppender appender;
  bool opened = false;
  try {
    opened = appender.Open(FilePath());
  } catch (const KvError&) {
    FuzzExpect(!pRead.TakesAppendedItems(), "a file the reader reads opens to append to it");
  }
  if (!opened) return;
  FuzzExpect(CRecordFile::Bytes(*appender.Record()) == CRecordFile::Bytes(pRead),
             "a file opened to append to holds the record the reader reads");
  std::shared_ptr<CRecord> last;
  if (!pLastBlock.isEmpty()) {
    CDataBuffer block;
    block.SetBytes(pLastBlock);
    try {
      last = KvReadAnyRecord(block);
    } catch (const KvError&) {
      return;
    }
  }
  FuzzExpect(BlockOf(appender.LastItem()) == BlockOf(last),
             "a file opened to append to ends in the item the reader reads last");
  // An item appended where the appender found the end leaves a file whose
  // parts all hold; whether the record takes that item again is its own
  // affair.
  if (!last) return;
  try {
    appender.Append(*last);
  } catch (const KvError&) {
    return;
  }
  appender.Close();
  QFile grown(FilePath());
  if (!grown.open(QIODevice::ReadOnly)) return;
  std::shared_ptr<CRecord> again;
  try {
    CRecordFile::FromBytes(grown.readAll(), again);
  } catch (const KvError& error) {
    FuzzExpect(error.Number() != RecordError::Tampered(), "an item appended to a file the reader reads keeps it whole");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  QByteArray lastBlock;
  const QByteArray bytes = WithSums(FuzzBytes(pData, pSize), lastBlock);
  std::shared_ptr<CRecord> record;
  try {
    CRecordFile::FromBytes(bytes, record);
  } catch (const KvError&) {
    return 0;
  }
  DrawAll(*record);
  const QByteArray written = CRecordFile::Bytes(*record);
  std::shared_ptr<CRecord> again;
  CRecordFile::FromBytes(written, again);
  FuzzExpect(CRecordFile::Bytes(*again) == written, "a record written reads back to the same bytes");
  ExpectAppendable(bytes, *record, lastBlock);
  return 0;
}
