#include "ExportAscii.h"

#include <algorithm>

#include "kvbase/CAcqData.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CMatrix.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CSignatureList.h"
#include "kvbase/CStringUtil.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"

namespace ExportAscii {
namespace {

constexpr int32_t kShown = CConvert::kDisplayForm;
const QString kTab = QStringLiteral("\t");

// How the values of one column are written, shown by its definition: a
// number column by its format, read once for the whole column; any other
// type as its definition shows it. A missing value is "~" whatever the
// column's type: a Boolean column would read the marker as True.
class CColumnText {
 public:
  explicit CColumnText(CParamDefRef pDef)
      : mDef(std::move(pDef)),
        mNumbers(mDef && mDef->DataType() == CParamDef::TypeNumber),
        mFormat(mDef ? mDef->Format() : QString(), kShown) {}
  QString Text(double pValue) const {
    return mNumbers || CConvert::IsNoValue(pValue) ? mFormat.Text(pValue)
                                                   : CConvert::FormatByDef(Variant(pValue), mDef, kShown);
  }
  // A number's text as the encoding of its text would give its bytes,
  // into pOut (CNumberFormat::kAsciiRoom chars); -1 for a value whose
  // text has to be encoded.
  int AsciiChars(double pValue, char* pOut) const {
    return mNumbers || CConvert::IsNoValue(pValue) ? mFormat.AsciiChars(pValue, pOut) : -1;
  }

 private:
  CParamDefRef mDef;
  bool mNumbers;
  CNumberFormat mFormat;
};

// The rows of a table, each cell its text and a TAB and each row ended by
// CR LF, written straight into the text's bytes: room for a run of cells
// is made at once, and the text is cut to what they took when the run is
// full or the rows pause (Close), instead of growing and cutting it around
// every cell.
class CRowsText {
 public:
  explicit CRowsText(QByteArray& pText) : mText(pText) {}
  CRowsText(const CRowsText&) = delete;
  CRowsText& operator=(const CRowsText&) = delete;
  ~CRowsText() { Close(); }

  void Cell(const CColumnText& pColumn, double pValue) {
    if (mEnd - mAt < kCellRoom) Open();
    if (const int length = pColumn.AsciiChars(pValue, mAt); length >= 0) {
      mAt += length;
      *mAt++ = '\t';
      return;
    }
    Close();
    CFileUtil::AppendText(mText, pColumn.Text(pValue));
    mText += '\t';
  }
  void EndRow() {
    if (mEnd - mAt < 2) Open();
    *mAt++ = '\r';
    *mAt++ = '\n';
  }
  // The size of the text written so far.
  qsizetype Size() const { return mAt ? mAt - mText.constData() : mText.size(); }
  // The text is cut to what the rows took, to be read or added to.
  void Close() {
    if (mAt) mText.resize(mAt - mText.constData());
    mAt = mEnd = nullptr;
  }

 private:
  static constexpr qsizetype kCellRoom = CNumberFormat::kAsciiRoom + 1;
  static constexpr qsizetype kRunRoom = 16 * kCellRoom;

  void Open() {
    Close();
    const qsizetype at = mText.size();
    mText.resize(at + kRunRoom);
    mAt = mText.data() + at;
    mEnd = mAt + kRunRoom;
  }

  QByteArray& mText;
  char* mAt = nullptr;
  char* mEnd = nullptr;
};

// Gathers the text of one export, line by line as the text file's
// encoding gives it, each line ended by CR LF: whole, or handed on to pPut
// in pieces of about kPiece bytes as it grows. A file's text of megabytes
// held whole is a fresh allocation each export, and every first touch of
// one of its pages costs a fault; the pieces go through one small buffer.
// A table or block that fails stops at the failing step; the first failure
// is kept so that the export as a whole reports it instead of writing a
// file that looks complete, and nothing more is handed on after it.
class CAsciiWriter {
 public:
  explicit CAsciiWriter(const CAcqData& pData, const SafeFile::FPut* pPut = nullptr) : mData(pData), mPut(pPut) {
    if (mPut) mText.reserve(kPiece + kPiece / 2);
  }

  QByteArray& Text() { return mText; }

  // The whole text (the rest of it, handed on), or the first failure.
  int32_t WriteAll() {
    WriteInfoSection();
    if (mData.ScanDimCount() > 1)
      WriteMultiDimData();
    else
      WriteOneDimData();
    if (mPut) HandOn();
    return mFailure;
  }

 private:
  static constexpr qsizetype kPiece = 64 * 1024;

  void WriteInfoSection();
  void WriteOneDimData();
  void WriteMultiDimData();
  // The text gathered so far goes to pPut; the buffer is kept for the next.
  void HandOn() {
    if (mFailure == 0 && !(*mPut)(mText.constData(), mText.size())) mFailure = PlatformError::DeviceIO;
    mText.resize(0);
  }

  // Every text is a field of one line: a TAB, CR or LF in a sample id, an
  // info value or a name would split its cell or break the row.
  void Line(const QString& pLine) {
    CFileUtil::AppendText(mText, pLine);
    EndLine();
  }
  void EndLine() {
    mText += "\r\n";
    if (mPut && mText.size() >= kPiece) HandOn();
  }
  // After a table's row: the reserve for the rest once the first row shows
  // their length, and the text handed on once a piece is full.
  void RowEnded(CRowsText& pText, int32_t pRow, int32_t pRows, qsizetype pRowStart) {
    if (pRow == 1) {
      pText.Close();
      ReserveRows(pRowStart, pRows - 1);
    }
    if (mPut && pText.Size() >= kPiece) {
      pText.Close();
      HandOn();
    }
  }
  void KeyLine(const QString& pKey, const QString& pValue) {
    Line(CStringUtil::TabField(pKey) + kTab + CStringUtil::TabField(pValue));
  }
  void TableLine(const QStringList& pCells) {
    QString line;
    for (const QString& cell : pCells) line += CStringUtil::TabField(cell) + kTab;
    Line(line);
  }
  // Room for pRows more rows as long as the one that ends at the text's
  // end and began at pRowStart: rows of numbers differ little in length.
  void ReserveRows(qsizetype pRowStart, int32_t pRows) {
    if (mPut) return;
    const qsizetype row = mText.size() - pRowStart;
    mText.reserve(mText.size() + (row + row / 8) * pRows);
  }
  template <class F> void Guarded(F pStep) {
    try {
      pStep();
    } catch (const KvError& error) {
      if (mFailure == 0) mFailure = error.Number();
    }
  }
  static QString Count(int32_t pCount) { return CConvert::FormatLong(pCount, QString()); }
  // The axis values are shown by the axis's display definition.
  CColumnText AxisColumn(int32_t pAxis, int32_t pSubAxis) const {
    const CParamDefRef def = mData.AxisDef(pAxis, pSubAxis);
    return CColumnText(def ? def->DisplayDef() : nullptr);
  }
  static QString InfoText(const CParamDefRef& pDef, const Variant& pValue) {
    return CConvert::FormatByDef(pValue, pDef ? pDef->DisplayDef() : nullptr, kShown);
  }
  int32_t ItemCount(int32_t pResType) const {
    return pResType == CAcqData::ResSample ? mData.SampleCount() : mData.StdCount();
  }
  QString ItemID(int32_t pResType, int32_t pIndex) const {
    return pResType == CAcqData::ResSample ? mData.SampleID(pIndex) : mData.StdID(pIndex);
  }
  // The item's information with its flags, as the data gives it to every
  // reader.
  int32_t ColCount(int32_t pResType) const { return mData.InfoColCount(pResType); }
  CParamDefRef ColDef(int32_t pResType, int32_t pColumn) const { return mData.InfoColDef(pResType, pColumn); }
  Variant InfoValue(int32_t pResType, int32_t pColumn, int32_t pIndex) const {
    return mData.InfoValue(pResType, pColumn, pIndex);
  }
  void WriteItemInfoTable(int32_t pResType);
  void WriteSampleDataTable();
  void WriteItemHeader(int32_t pResType, int32_t pIndex);
  // The map of one item (x rows, y columns), and why its reading stopped
  // short (0 when it did not).
  struct SItemMap {
    CMatrix Matrix;
    int32_t Failure = 0;
  };
  // The maps of the standards and then of the samples.
  std::vector<SItemMap> ItemMaps() const;
  void WriteItemData(int32_t pResType, int32_t pIndex, const SItemMap& pMap);

  const CAcqData& mData;
  const SafeFile::FPut* mPut;
  QByteArray mText;
  int32_t mFailure = 0;
};

void CAsciiWriter::WriteInfoSection() {
  Line(QStringLiteral("[Info]"));
  const auto stamp = mData.Stamps()->Current();
  if (!stamp) CErrorService::Check(PlatformError::ObjectRequired);
  KeyLine(QStringLiteral("Created"), CConvert::FormatDate(stamp->Date(), QString()));
  KeyLine(QStringLiteral("by"), stamp->UserName());
  // The identity records hold the instrument's name and serial under the
  // data services' identity keys.
  for (int32_t i = 1; i <= mData.InstInfoCount(); ++i) {
    const CParamSetRef inst = mData.InstInfo(i);
    if (!inst) CErrorService::Check(PlatformError::ObjectRequired);
    KeyLine(inst->ValueOf(CDataServices::InstNameKey()).ToString(), inst->ValueOf(CDataServices::InstIDKey()).ToString());
  }
  KeyLine(QStringLiteral("NoStds"), Count(mData.StdCount()));
  KeyLine(QStringLiteral("NoSamples"), Count(mData.SampleCount()));
  KeyLine(QStringLiteral("NoScanDims"), Count(mData.ScanDimCount()));
  for (int32_t d = 1; d <= mData.ScanDimCount(); ++d)
    KeyLine(QStringLiteral("NoScanPoints(") + Count(d) + QStringLiteral(")"), Count(mData.PointCount(d)));
  Line(QString());
  Line(QStringLiteral("[Setup]"));
  for (int32_t i = 1; i <= mData.SetupCount(); ++i) {
    const CParamDefRef def = mData.SetupDef(i);
    if (!def) CErrorService::Check(PlatformError::ObjectRequired);
    // Values a module keeps under a key alone ("CalibType", "WLFixed") have
    // no caption; their key names the line instead of leaving it unnamed.
    KeyLine(def->Caption().isEmpty() ? def->ID() : def->Caption(),
            CConvert::FormatValue(mData.SetupValue(i), def->DataType(), def->Format(), kShown));
  }
  Line(QString());
}

void CAsciiWriter::WriteOneDimData() {
  Guarded([this] { WriteItemInfoTable(CAcqData::ResStandard); });
  Guarded([this] { WriteItemInfoTable(CAcqData::ResSample); });
  Guarded([this] { WriteSampleDataTable(); });
}

void CAsciiWriter::WriteItemInfoTable(int32_t pResType) {
  const int32_t items = ItemCount(pResType);
  if (items == 0) return;
  Line(pResType == CAcqData::ResSample ? QStringLiteral("[Sample Info]") : QStringLiteral("[Standard Info]"));
  for (int32_t c = 1; c <= ColCount(pResType); ++c) {
    const CParamDefRef def = ColDef(pResType, c);
    if (!def) CErrorService::Check(PlatformError::ObjectRequired);
    QStringList cells{def->Caption()};
    for (int32_t i = 1; i <= items; ++i) cells << InfoText(def, InfoValue(pResType, c, i));
    TableLine(cells);
  }
  Line(QString());
}

void CAsciiWriter::WriteSampleDataTable() {
  Line(QStringLiteral("[SampleData]"));
  const int32_t stds = mData.StdCount();
  const int32_t samples = mData.SampleCount();
  const int32_t items = stds + samples;
  const int32_t channels = mData.ChannelCount();
  // A reading without a scan takes one value per item; its records are
  // numbered by the row the module showed them in, not by a scan point, so
  // they all go into one row (no axis columns) instead of rows the data
  // have no points for.
  const bool reading = mData.ScanDimCount() < 1;
  const int32_t points = reading ? (mData.RecordCount() > 0 ? 1 : 0) : mData.PointCount(1);
  CMatrix matrix;
  matrix.Init(channels * items, points);
  for (int32_t r = 1; r <= mData.RecordCount(); ++r) {
    const CAcqRecord& record = mData.Record(r);
    const bool sample = record.ResType == CAcqData::ResSample;
    // An item number beyond its kind would land in a neighbour's column
    // instead of failing.
    if (record.Item < 1 || record.Item > (sample ? samples : stds))
      CErrorService::Check(PlatformError::SubscriptOutOfRange);
    // A record may hold fewer values than the method has channels: the time
    // drive stores its intensity alone, beside an event channel it never
    // fills. Those cells keep the missing-value mark.
    const int32_t held = std::min(channels, static_cast<int32_t>(record.Values.size()));
    for (int32_t k = 1; k <= held; ++k)
      matrix.SetItem(items * (k - 1) + record.Item + (sample ? stds : 0), reading ? 1 : record.Point,
                     record.Values[static_cast<size_t>(k - 1)]);
  }
  const int32_t axes = reading ? 0 : mData.SubAxisCount(1);
  QStringList header;
  for (int32_t a = 1; a <= axes; ++a) {
    const CParamDefRef def = mData.AxisDef(1, a);
    if (!def) CErrorService::Check(PlatformError::ObjectRequired);
    header << def->Caption();
  }
  for (int32_t k = 1; k <= channels; ++k) {
    const CResultDefRef channel = mData.ChannelDef(k);
    if (!channel) CErrorService::Check(PlatformError::ObjectRequired);
    for (int32_t j = 1; j <= stds; ++j) header << channel->Caption() + "(" + mData.StdID(j) + ")";
    for (int32_t j = 1; j <= samples; ++j) header << channel->Caption() + "(" + mData.SampleID(j) + ")";
  }
  TableLine(header);
  std::vector<CColumnText> axisColumns;
  for (int32_t a = 1; a <= axes; ++a) axisColumns.push_back(AxisColumn(1, a));
  // The points' cells are read in place, the table looked up once.
  const CGenericListRef axisTable = axes > 0 ? mData.Method()->AxisTable(1) : nullptr;
  std::vector<CColumnText> channelColumns;
  for (int32_t k = 1; k <= channels; ++k) channelColumns.emplace_back(mData.ChannelDef(k));
  // The columns' values, looked up once for all rows.
  std::vector<const std::vector<double>*> columns;
  for (int32_t col = 1; col <= matrix.ColCount(); ++col) columns.push_back(&matrix.Column(col)->Values());
  const qsizetype rowStart = mText.size();
  CRowsText rows(mText);
  for (int32_t p = 1; p <= points; ++p) {
    const size_t point = static_cast<size_t>(p - 1);
    for (int32_t a = 1; a <= axes; ++a)
      rows.Cell(axisColumns[static_cast<size_t>(a - 1)], CMethAcquis::PointNumber(axisTable->ValueRef(a, p)));
    // Channel by channel, each of its items a column.
    auto column = columns.begin();
    for (const CColumnText& channel : channelColumns)
      for (int32_t j = 1; j <= items; ++j, ++column) rows.Cell(channel, (**column)[point]);
    rows.EndRow();
    RowEnded(rows, p, points, rowStart);
  }
}

void CAsciiWriter::WriteMultiDimData() {
  std::vector<SItemMap> maps = ItemMaps();
  auto map = maps.begin();
  for (const int32_t type : {int32_t(CAcqData::ResStandard), int32_t(CAcqData::ResSample)}) {
    for (int32_t i = 1; i <= ItemCount(type); ++i, ++map) {
      Guarded([&] { WriteItemHeader(type, i); });
      Guarded([&] { WriteItemData(type, i, *map); });
    }
  }
}

void CAsciiWriter::WriteItemHeader(int32_t pResType, int32_t pIndex) {
  const bool sample = pResType == CAcqData::ResSample;
  const QString id = ItemID(pResType, pIndex);
  Line(QString());
  Line(QString(29, QLatin1Char('-')) + " " + CStringUtil::TabField(id) + " " + QString(54, QLatin1Char('-')));
  Line(QString());
  Line((sample ? QStringLiteral("[SampleInfo ") : QStringLiteral("[StandardInfo ")) + Count(pIndex) + "]");
  KeyLine(QStringLiteral("SampleID"), id);
  KeyLine(QStringLiteral("Excluded"), CConvert::FormatBool(mData.Excluded(pResType, pIndex), QString()));
  for (int32_t c = 1; c <= ColCount(pResType); ++c) {
    const CParamDefRef def = ColDef(pResType, c);
    if (!def) CErrorService::Check(PlatformError::ObjectRequired);
    // The identifier and the excluded flag have their lines above.
    if (def->ID() == CDataServices::SampleIDKey() || def->ID() == CDataServices::ExcludedKey()) continue;
    KeyLine(def->Caption(), InfoText(def, InfoValue(pResType, c, pIndex)));
  }
  Line(QString());
}

std::vector<CAsciiWriter::SItemMap> CAsciiWriter::ItemMaps() const {
  const int32_t stds = mData.StdCount();
  const int32_t samples = mData.SampleCount();
  std::vector<SItemMap> maps(static_cast<size_t>(stds + samples));
  for (SItemMap& map : maps) {
    try {
      map.Matrix.Init(mData.PointCount(2), mData.PointCount(1));
    } catch (const KvError& error) {
      map.Failure = error.Number();
    }
  }
  // One pass over the points for all items.
  for (int32_t r = 1; r <= mData.RecordCount(); ++r) {
    const CAcqRecord& record = mData.MapRecord(r);
    const bool sample = record.ResType == CAcqData::ResSample;
    if ((!sample && record.ResType != CAcqData::ResStandard) || record.Item < 1 ||
        record.Item > (sample ? samples : stds))
      continue;
    SItemMap& map = maps[static_cast<size_t>((sample ? stds : 0) + record.Item - 1)];
    if (map.Failure != 0) continue;
    try {
      if (record.Values.empty()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
      map.Matrix.SetItem(record.Point2, record.Point, record.Values.front());
    } catch (const KvError& error) {
      map.Failure = error.Number();
    }
  }
  return maps;
}

void CAsciiWriter::WriteItemData(int32_t pResType, int32_t pIndex, const SItemMap& pMap) {
  Line((pResType == CAcqData::ResSample ? QStringLiteral("[SampleData ") : QStringLiteral("[StdData ")) + Count(pIndex) +
       "]");
  // A record outside the map stopped the reading; the block still shows
  // the cells read so far, and the export reports the failure.
  if (pMap.Failure != 0 && mFailure == 0) mFailure = pMap.Failure;
  CMatrix empty;
  const CMatrix* matrix = &pMap.Matrix;
  if (matrix->ColCount() != mData.PointCount(2)) {
    empty.Init(mData.PointCount(2), mData.PointCount(1));
    matrix = &empty;
  }
  // The columns' values, looked up once for all rows.
  std::vector<const std::vector<double>*> columns;
  for (int32_t q = 1; q <= matrix->ColCount(); ++q) columns.push_back(&matrix->Column(q)->Values());
  const CParamDefRef axis = mData.AxisDef(1, 1);
  const CResultDefRef channel = mData.ChannelDef(1);
  if (!axis || !channel) CErrorService::Check(PlatformError::ObjectRequired);
  QStringList header{axis->ID()};
  // The y axis's format is read once for all its steps.
  const CColumnText yAxis = AxisColumn(2, 1);
  for (int32_t q = 1; q <= mData.PointCount(2); ++q)
    header << channel->ID() + "[" + yAxis.Text(mData.AxisValue(2, 1, q)) + "]";
  TableLine(header);
  const CColumnText axisColumn = AxisColumn(1, 1);
  const CColumnText channelColumn(channel);
  const int32_t points = mData.PointCount(1);
  const CGenericListRef axisTable = mData.Method()->AxisTable(1);
  const qsizetype rowStart = mText.size();
  CRowsText rows(mText);
  for (int32_t p = 1; p <= points; ++p) {
    const size_t point = static_cast<size_t>(p - 1);
    rows.Cell(axisColumn, CMethAcquis::PointNumber(axisTable->ValueRef(1, p)));
    for (const std::vector<double>* column : columns) rows.Cell(channelColumn, (*column)[point]);
    rows.EndRow();
    RowEnded(rows, p, points, rowStart);
  }
  rows.Close();
  Line(QString());
}

}  // namespace

int32_t DataText(const std::shared_ptr<CAcqData>& pData, QByteArray& pText) {
  try {
    if (!pData) CErrorService::Check(PlatformError::ObjectRequired);
    CAsciiWriter writer(*pData);
    // A table or block that failed part-way would leave a file that reads
    // as a whole export: nothing is written and the caller learns why.
    if (const int32_t failure = writer.WriteAll(); failure != 0) return failure;
    pText.swap(writer.Text());
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t ExportDataAscii(const QString& pPath, const std::shared_ptr<CAcqData>& pData) {
  try {
    if (!pData) CErrorService::Check(PlatformError::ObjectRequired);
    // The file is replaced only once the text is whole; a failure on the
    // way leaves the old one.
    CFileUtil::WriteText(pPath, [&pData](const SafeFile::FPut& pPut) { return CAsciiWriter(*pData, &pPut).WriteAll(); });
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

}  // namespace ExportAscii
