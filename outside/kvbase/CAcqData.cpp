/*
 * Keeps one acquisition's data: the method it was set up from, batch and instrument information, a
 * table of information rows for standards and another for samples with Measured and Excluded flags
 * kept beside them, and the measured points as records keyed by kind, item and the points on two
 * axes. Records sit in a vector with an open-addressed hash index of 1-based slots, so Store
 * replaces a point held already and appends a new one, and RenewItem, DeleteExcluded and loading
 * rebuild or drop the index after keys change. Curves and maps are assembled from the records on
 * request through ItemCurves. Mark and GrowthSince compare a marked state with the present one and
 * hand out only added columns, rows, changed flags and new records, which AddGrowth applies to
 * another copy. Each rewrite bumps mRewrites so that no growth is offered across it, and Dispatch
 * maps scripted member names onto these methods.
 */
#include "CAcqData.h"

#include <algorithm>
#include <new>
#include <tuple>
#include <QtEndian>

#include "CDataBuffer.h"
#include "CDataServices.h"
#include "CErrorService.h"
#include "CKeyedList.h"
#include "KvMemberTable.h"
#include "KvNoValue.h"

KV_REGISTER_RECORD(CResultSet)
KV_REGISTER_RECORD(CAcqData)
KV_REGISTER_RECORD(CAcqDataGrowth)

namespace {
// Only the two kinds, standards and samples, are accepted; any other value fails through the error
// service as an invalid call.
void CheckResType(int32_t pResType) {
  if (pResType != CAcqData::ResStandard && pResType != CAcqData::ResSample)
    CErrorService::Check(PlatformError::InvalidCall);
}

// A stored point as the data and its growth write it: the values as a
// vector of doubles is written.
void WriteAcqRecord(CDataBuffer& pBuffer, const CAcqRecord& pRecord) {
  // The field order (four Longs, the count, the doubles, then the further value) must match what
  // ReadAcqRecord decodes at fixed offsets 0, 4, 8, 12, 16 and 20.
  pBuffer.WriteLong(pRecord.Item);
  pBuffer.WriteLong(pRecord.Point);
  pBuffer.WriteLong(pRecord.Point2);
  pBuffer.WriteLong(pRecord.ResType);
  KvWriteCount(pBuffer, pRecord.Values.size());
  for (double value : pRecord.Values) pBuffer.WriteDouble(value);
  pBuffer.WriteDouble(pRecord.Extra);
}

// Read from the buffer's bytes in place into pRecord, a fresh record where
// it is kept, checked once for the numbers and once for the values: data
// hold hundreds of thousands of records, and a call for each number, or a
// move of each record to its place, would cost much of a load.
void ReadAcqRecord(CDataBuffer& pBuffer, CAcqRecord& pRecord) {
  // A record with n values thus takes 20 + 8n + 8 bytes; with n = 2 that is 44 bytes.
  constexpr qsizetype kHead = 20;  // four Longs and the value count
  // Reading starts at the buffer's read position, not its start, and the position is moved past
  // the record only once, at the end.
  const QByteArrayView bytes = pBuffer.View();
  const qsizetype at = pBuffer.ReadPosition();
  const qsizetype left = bytes.size() - at;
  // Too few bytes left even for the head fails as reading past the end before any field is taken.
  if (left < kHead) CErrorService::Check(PlatformError::InputPastEnd);
  const char* p = bytes.data() + at;
  pRecord.Item = qFromLittleEndian<int32_t>(p);
  pRecord.Point = qFromLittleEndian<int32_t>(p + 4);
  pRecord.Point2 = qFromLittleEndian<int32_t>(p + 8);
  pRecord.ResType = qFromLittleEndian<int32_t>(p + 12);
  const int32_t count = qFromLittleEndian<int32_t>(p + 16);
  // The count is checked against what remains after the head: count doubles plus the further
  // double. The 64-bit product keeps a huge count from wrapping, and a negative count fails too.
  // E.g. 40 bytes left and count 2 need 16 + 8 = 24 bytes beyond the head's 20, so the record
  // fails.
  if (count < 0 || int64_t{count} * 8 + 8 > left - kHead) CErrorService::Check(PlatformError::InputPastEnd);
  // The same size keeps the record's storage; any other size gets zeroed room, and every value is
  // overwritten below.
  pRecord.Values.resize(static_cast<size_t>(count));
  p += kHead;
  for (double& value : pRecord.Values) {
    value = qFromLittleEndian<double>(p);
    p += 8;
  }
  pRecord.Extra = qFromLittleEndian<double>(p);
  // One step past the head, the values and the further double.
  pBuffer.SetReadPosition(static_cast<int32_t>(at + kHead + int64_t{count} * 8 + 8));
}

// Four Longs, the value count and the further value.
constexpr int32_t kMinAcqRecordBytes = 28;

// Bit 0 is Measured and bit 1 is Excluded; GrowthSince decodes the byte with the same masks, so
// both places must change together.
uint8_t PackFlags(bool pMeasured, bool pExcluded) { return uint8_t((pMeasured ? 1 : 0) | (pExcluded ? 2 : 0)); }

// The flags as information columns: the ids and captions the sample list
// shows them under.
const CParamDefRef& FlagColumnDef(bool pMeasured) {
  // Both definitions are made once, on the first call, and the same objects are returned by every
  // later call.
  constexpr int32_t kCheckBox = 3;
  static const CParamDefRef measured =
      CParamDef::Make(CDataServices::MeasuredKey(), CParamDef::TypeBoolean, QStringLiteral("Measured"), QString(),
                      kCheckBox, QString(), QString(), QString(), true, 900, 0);
  static const CParamDefRef excluded =
      CParamDef::Make(CDataServices::ExcludedKey(), CParamDef::TypeBoolean, QStringLiteral("Exclude"), QString(),
                      kCheckBox, QString(), QString(), QString(), true, 900, 0);
  return pMeasured ? measured : excluded;
}

// The table's column of information column pColumn, 0 past the last: a
// file written before the flags were kept out of the tables may hold them
// as columns, whose values are those of whenever they were last copied
// there; no reader sees them, and the appended growths of such a file
// still fit its tables.
int32_t TableColumn(const CGenericList& pTable, int32_t pColumn) {
  // Only non-flag columns are counted; the table column where the count reaches pColumn is
  // returned. E.g. table columns Name, Measured, Conc give information column 2 as table column 3.
  int32_t n = 0;
  for (int32_t c = 1; c <= pTable.ColCount(); ++c)
    if (!CAcqData::IsFlagID(pTable.ColDef(c)->ID()) && ++n == pColumn) return c;
  return 0;
}
}  // namespace

// Resizing first may drop or zero the storage, then pCount doubles are copied in; pValues must
// hold at least pCount values.
void CAcqValues::Assign(const double* pValues, size_t pCount) {
  resize(pCount);
  std::copy(pValues, pValues + pCount, data());
}

// The same size keeps the contents as they are; any other size drops them and the new values start
// at zero.
void CAcqValues::resize(size_t pCount) {
  if (pCount == mSize) return;
  Release();
  // Counts above kInline get a zero-filled heap array; smaller counts use the inline pair
  // mInline[0] and mInline[1], zeroed here.
  if (pCount > kInline) {
    mHeap = new double[pCount]();
  } else {
    mInline[0] = 0;
    mInline[1] = 0;
  }
  mSize = pCount;
}

// A heap array changes hands as its pointer, not by copying, and pOther is left with size 0, so
// its Release does not delete the array now held here.
void CAcqValues::Take(CAcqValues& pOther) noexcept {
  mSize = pOther.mSize;
  if (mSize > kInline) {
    mHeap = pOther.mHeap;
  } else {
    mInline[0] = pOther.mInline[0];
    mInline[1] = pOther.mInline[1];
  }
  pOther.mSize = 0;
}

// mSize decides whether the heap pointer or the inline pair is live, so only a heap array is
// deleted, and size and inline values are reset together.
void CAcqValues::Release() noexcept {
  if (mSize > kInline) delete[] mHeap;
  mSize = 0;
  mInline[0] = 0;
  mInline[1] = 0;
}

// Each pointer listed starts as its own empty object, so the accessors and writers below
// dereference them without null checks.
CAcqData::CAcqData()
    : mMethod(std::make_shared<CMethAcquis>()),
      mBatchInfo(std::make_shared<CParamSet>()),
      mStdTable(std::make_shared<CGenericList>()),
      mSampleTable(std::make_shared<CGenericList>()),
      mResults(std::make_shared<CResultSet>()) {}

// A fresh copy replaces the pointer instead of changing the shared method in place, so a holder of
// the previous mMethod keeps it unchanged.
void CAcqData::SetMethod(const CMethAcquis& pMethod) {
  auto copy = std::make_shared<CMethAcquis>();
  copy->CopyFrom(pMethod);
  mMethod = copy;
}

// Both tables are rebuilt with clones of the method's column definitions and no rows, all flags
// are cleared and the batch information is cloned from the method; records and instrument
// information stay as they are.
void CAcqData::SetupFromMethod() {
  auto columnsOf = [](const CGenericList& pSource) {
    auto table = std::make_shared<CGenericList>();
    for (int32_t c = 1; c <= pSource.ColCount(); ++c) table->AddColumn(pSource.ColDef(c)->Clone());
    return table;
  };
  mStdTable = columnsOf(*mMethod->StdTable());
  mSampleTable = columnsOf(*mMethod->SampleTable());
  mStdFlags.clear();
  mSampleFlags.clear();
  mBatchInfo = mMethod->BatchInfo()->Clone();
}

// Indexes are 1-based, and the stored shared pointer itself is returned, so changes made through
// it reach this data.
CParamSetRef CAcqData::InstInfo(int32_t pIndex) const {
  KvCheckIndex(pIndex, InstInfoCount());
  return mInstInfos[static_cast<size_t>(pIndex - 1)];
}

// pIndex may be one past the end, which appends; a lower index replaces the entry with a clone.
// E.g. with 2 entries, index 3 appends and index 4 fails the index check.
void CAcqData::SetInstInfo(int32_t pIndex, const CParamSet& pInfo) {
  KvCheckIndex(pIndex, InstInfoCount() + 1);
  if (pIndex > InstInfoCount()) mInstInfos.push_back(nullptr);
  mInstInfos[static_cast<size_t>(pIndex - 1)] = pInfo.Clone();
}

void CAcqData::SetBatchInfo(const CParamSet& pInfo) { mBatchInfo = pInfo.Clone(); }

// A reference to the member pointer is returned, so a later SetupFromMethod or ReadItems that
// reassigns the member changes what the reference sees.
const CGenericListRef& CAcqData::TableOf(int32_t pResType) const {
  CheckResType(pResType);
  return pResType == ResStandard ? mStdTable : mSampleTable;
}

// The row is added before its values are set, so SetInfo's index check passes for the new row
// number.
int32_t CAcqData::AddItem(int32_t pResType, const CParamSet& pInfo) {
  const int32_t row = TableOf(pResType)->AddRow();
  SetInfo(pResType, row, pInfo);
  return row;
}

// Flag parameters are dropped from pInfo, since Measured and Excluded live in mStdFlags and
// mSampleFlags rather than in the table; IDs are compared without case.
void CAcqData::SetInfo(int32_t pResType, int32_t pIndex, const CParamSet& pInfo) {
  const CGenericListRef& table = TableOf(pResType);
  KvCheckIndex(pIndex, table->RowCount());
  CParamSet info;
  for (int32_t i = 1; i <= pInfo.Count(); ++i)
    if (!IsFlagID(pInfo.Def(i)->ID())) info.Add(pInfo.Def(i), pInfo.Value(i));
  table->SetRowParams(pIndex, info);
}

bool CAcqData::IsFlagID(const QString& pID) {
  return pID.compare(CDataServices::MeasuredKey(), Qt::CaseInsensitive) == 0 ||
         pID.compare(CDataServices::ExcludedKey(), Qt::CaseInsensitive) == 0;
}

// The table's non-flag columns plus two for Measured and Excluded, which come after them; a table
// of 3 columns, one of them a stored flag, gives 2 + 2 = 4.
int32_t CAcqData::InfoColCount(int32_t pResType) const {
  const CGenericList& table = *TableOf(pResType);
  int32_t columns = 2;
  for (int32_t c = 1; c <= table.ColCount(); ++c)
    if (!IsFlagID(table.ColDef(c)->ID())) ++columns;
  return columns;
}

// Columns below columns - 1 map to table columns through TableColumn, the second-last is Measured
// and the last Excluded. With 4 information columns, 1 and 2 are table columns, 3 is Measured and
// 4 Excluded.
CParamDefRef CAcqData::InfoColDef(int32_t pResType, int32_t pColumn) const {
  const int32_t columns = InfoColCount(pResType);
  KvCheckIndex(pColumn, columns);
  if (pColumn < columns - 1) return TableOf(pResType)->ColDef(TableColumn(*TableOf(pResType), pColumn));
  return FlagColumnDef(pColumn == columns - 1);
}

// Same column layout as InfoColDef; flag values come from FlagsAt, which gives default flags for
// rows never flagged.
Variant CAcqData::InfoValue(int32_t pResType, int32_t pColumn, int32_t pIndex) const {
  const int32_t columns = InfoColCount(pResType);
  KvCheckIndex(pColumn, columns);
  if (pColumn < columns - 1) return TableOf(pResType)->Value(TableColumn(*TableOf(pResType), pColumn), pIndex);
  const Flags flags = FlagsAt(pResType, pIndex);
  return Variant(pColumn == columns - 1 ? flags.Measured : flags.Excluded);
}

// Accepts only the columns taken from the table, not the two flag columns, and hands pColumn back
// unchanged.
int32_t CAcqData::CheckedInfoColumn(int32_t pResType, int32_t pColumn) const {
  KvCheckIndex(pColumn, InfoColCount(pResType) - 2);
  return pColumn;
}

// A new table flattening the information view: cloned definitions of every information column, the
// flags as ordinary boolean columns, and each value read through InfoValue.
CGenericListRef CAcqData::InfoTable(int32_t pResType) const {
  auto table = std::make_shared<CGenericList>();
  const int32_t items = TableOf(pResType)->RowCount();
  for (int32_t c = 1; c <= InfoColCount(pResType); ++c) table->AddColumn(InfoColDef(pResType, c)->Clone());
  table->SetRowCount(items);
  for (int32_t i = 1; i <= items; ++i)
    for (int32_t c = 1; c <= table->ColCount(); ++c) table->SetValue(c, i, InfoValue(pResType, c, i));
  return table;
}

// The item's information is replaced, its Measured flag cleared with Excluded left as it is, and
// all its points removed; the index is rebuilt because erasing shifts record positions.
void CAcqData::RenewItem(int32_t pResType, int32_t pIndex, const CParamSet& pInfo) {
  SetInfo(pResType, pIndex, pInfo);
  FlagsOf(pResType, pIndex)[static_cast<size_t>(pIndex - 1)].Measured = false;
  std::erase_if(mRecords,
                [&](const CAcqRecord& pRecord) { return pRecord.ResType == pResType && pRecord.Item == pIndex; });
  IndexRecords();
  // A copy written before holds the item's old points and information.
  ++mRewrites;
}

// The sample ID column is looked up by key in either kind's table; without such a column a null
// QString is returned.
QString CAcqData::ItemID(int32_t pResType, int32_t pIndex) const {
  const CGenericListRef& table = TableOf(pResType);
  KvCheckIndex(pIndex, table->RowCount());
  int32_t col = table->IndexOf(CDataServices::SampleIDKey());
  return col > 0 ? table->Value(col, pIndex).ToString() : QString();
}

// Every information column, flags included, with cloned definitions, gathered into a new parameter
// set for the one item.
CParamSetRef CAcqData::ItemInfo(int32_t pResType, int32_t pIndex) const {
  KvCheckIndex(pIndex, TableOf(pResType)->RowCount());
  CParamSetRef info = std::make_shared<CParamSet>();
  for (int32_t c = 1; c <= InfoColCount(pResType); ++c)
    info->Add(InfoColDef(pResType, c)->Clone(), InfoValue(pResType, c, pIndex));
  return info;
}

// The flag vector may be shorter than the table; it is grown to pIndex with default-made flags so
// the caller can write element pIndex - 1. FlagsAt, used for reading, never grows it.
std::vector<CAcqData::Flags>& CAcqData::FlagsOf(int32_t pResType, int32_t pIndex) {
  KvCheckIndex(pIndex, TableOf(pResType)->RowCount());
  std::vector<Flags>& flags = pResType == ResStandard ? mStdFlags : mSampleFlags;
  if (static_cast<int32_t>(flags.size()) < pIndex) flags.resize(static_cast<size_t>(pIndex));
  return flags;
}

// Rows past the stored flags read as default-made Flags: a table of 5 rows with 2 stored flags
// gives defaults for rows 3 to 5.
CAcqData::Flags CAcqData::FlagsAt(int32_t pResType, int32_t pIndex) const {
  KvCheckIndex(pIndex, TableOf(pResType)->RowCount());
  const std::vector<Flags>& flags = pResType == ResStandard ? mStdFlags : mSampleFlags;
  return pIndex <= static_cast<int32_t>(flags.size()) ? flags[static_cast<size_t>(pIndex - 1)] : Flags();
}

bool CAcqData::Measured(int32_t pResType, int32_t pIndex) const { return FlagsAt(pResType, pIndex).Measured; }

void CAcqData::SetMeasured(int32_t pResType, int32_t pIndex, bool pOn) {
  FlagsOf(pResType, pIndex)[static_cast<size_t>(pIndex - 1)].Measured = pOn;
}

bool CAcqData::Excluded(int32_t pResType, int32_t pIndex) const { return FlagsAt(pResType, pIndex).Excluded; }

void CAcqData::SetExcluded(int32_t pResType, int32_t pIndex, bool pOn) {
  FlagsOf(pResType, pIndex)[static_cast<size_t>(pIndex - 1)].Excluded = pOn;
}

// For each kind the kept rows are numbered 1, 2, 3 in order, excluded rows leave the table and the
// flag vector, and that kind's records are renumbered or dropped.
void CAcqData::DeleteExcluded() {
  for (int32_t resType : {int32_t(ResStandard), int32_t(ResSample)}) {
    const CGenericListRef& table = TableOf(resType);
    std::vector<Flags>& flags = resType == ResStandard ? mStdFlags : mSampleFlags;
    // New number of every old item; 0 for a deleted one.
    std::vector<int32_t> renumber(static_cast<size_t>(table->RowCount()) + 1, 0);
    int32_t next = 0;
    for (int32_t row = 1; row <= table->RowCount(); ++row)
      renumber[static_cast<size_t>(row)] = Excluded(resType, row) ? 0 : ++next;
    // Going from the last row down keeps the lower row numbers valid while rows are removed.
    for (int32_t row = table->RowCount(); row >= 1; --row) {
      if (renumber[static_cast<size_t>(row)] != 0) continue;
      table->RemoveRow(row);
      // The flag vector can be shorter than the table, so only a stored flag is erased.
      if (row <= static_cast<int32_t>(flags.size())) flags.erase(flags.begin() + (row - 1));
    }
    std::vector<CAcqRecord> kept;
    // Records of the other kind pass unchanged; records of this kind whose item lies outside the
    // old row range are dropped with those of deleted rows.
    for (CAcqRecord& record : mRecords) {
      if (record.ResType == resType) {
        if (record.Item < 1 || record.Item >= static_cast<int32_t>(renumber.size()) ||
            renumber[static_cast<size_t>(record.Item)] == 0)
          continue;
        record.Item = renumber[static_cast<size_t>(record.Item)];
      }
      kept.push_back(std::move(record));
    }
    mRecords = std::move(kept);
  }
  // Keys changed, so the index is rebuilt once after both kinds, and mRewrites tells GrowthSince
  // that an earlier mark no longer applies.
  IndexRecords();
  ++mRewrites;
}

// Axes past the method's axis count have no points, so a method with one axis gives PointCount(2)
// == 0.
int32_t CAcqData::PointCount(int32_t pAxis) const {
  return pAxis <= mMethod->AxisCount() ? mMethod->PointCount(pAxis) : 0;
}

double CAcqData::AxisValue(int32_t pAxis, int32_t pSubAxis, int32_t pPoint) const {
  return mMethod->PointValue(pAxis, pSubAxis, pPoint);
}

// Linear probing from the hashed slot: returns the slot holding pKey or the first empty one, which
// Store and ReserveIndex then fill. The loop ends because ReserveIndex keeps the table at least
// twice the record count, so an empty slot always exists.
size_t CAcqData::SlotOf(const PointKey& pKey) const {
  // Fibonacci hashing: the top bits of the product mix every bit of the
  // key, whichever of its numbers runs through a batch of points.
  const uint64_t key = (uint64_t(uint32_t(pKey.Point)) << 32 | uint32_t(pKey.Point2)) ^
                       (uint64_t(uint32_t(pKey.Item)) << 20) ^ uint64_t(uint32_t(pKey.ResType));
  // The mask needs the slot table's size to be a power of two; a slot holds a record position plus
  // one, so 0 marks an empty slot.
  const size_t mask = mRecordSlots.size() - 1;
  size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  while (mRecordSlots[slot] != 0 && !(KeyOf(mRecords[mRecordSlots[slot] - 1]) == pKey)) slot = (slot + 1) & mask;
  return slot;
}

// Nothing happens while the table holds at least twice pRecords; otherwise the smallest power of
// two from 16 up reaching 2 * pRecords is taken and every record reinserted. E.g. 20 records need
// 40 slots, so 64.
void CAcqData::ReserveIndex(size_t pRecords) {
  if (pRecords * 2 <= mRecordSlots.size()) return;
  // Slots hold 32-bit positions, and the cap keeps pRecords * 2 and every slot value within
  // uint32_t.
  if (pRecords >= UINT32_MAX / 2) CErrorService::Check(PlatformError::OutOfMemory);
  size_t size = 16;
  while (size < pRecords * 2) size *= 2;
  mRecordSlots.assign(size, 0);
  for (size_t i = 0; i < mRecords.size(); ++i) {
    uint32_t& slot = mRecordSlots[SlotOf(KeyOf(mRecords[i]))];
    // A point held twice (data of old) keeps its later record.
    slot = static_cast<uint32_t>(i + 1);
  }
}

// An indexed key overwrites its record and bumps mRewrites, since a copy written before holds the
// old values; a new key appends and puts its position plus one in the slot.
void CAcqData::Store(CAcqRecord pRecord) {
  ReserveIndex(mRecords.size() + 1);
  // The slot reference stays valid because ReserveIndex ran first and nothing below resizes the
  // slot table.
  uint32_t& slot = mRecordSlots[SlotOf(KeyOf(pRecord))];
  if (slot == 0) {
    mRecords.push_back(std::move(pRecord));
    slot = static_cast<uint32_t>(mRecords.size());
  } else {
    mRecords[slot - 1] = std::move(pRecord);
    ++mRewrites;
  }
}

// Clearing makes ReserveIndex rebuild even when the table is large enough; with no records it
// stays empty, and Store builds it on the next point.
void CAcqData::IndexRecords() {
  mRecordSlots.clear();
  ReserveIndex(mRecords.size());
}

// Checks records against the items and point ranges of the data and, when curves run by point
// number, adds up the curve cells the points imply so that they stay within kMapCellLimit. mPoint1
// and mPoint2 are the larger of each axis's point count and kPointLimit.
class CAcqData::CPointCheck {
 public:
  // The bounds of pData as it is; pCounted: the points it holds count
  // towards the curves' length (data that grows), else it holds none yet.
  CPointCheck(const CAcqData& pData, bool pCounted)
      : mItems{pData.StdCount(), pData.SampleCount()},
        mPoint1(std::max(pData.PointCount(1), kPointLimit)),
        mPoint2(std::max(pData.PointCount(2), kPointLimit)),
        mByPoint(pData.CurvesByPoint()) {
    // Without curves by point nothing is counted: mCells stays 0 and Holds checks bounds only.
    if (!mByPoint) return;
    // One highest-point entry per item number, with index 0 unused.
    for (size_t kind = 0; kind < 2; ++kind) mHighest[kind].assign(static_cast<size_t>(mItems[kind]) + 1, 0);
    // Uncounted data hold no records yet, so counting starts from zero.
    if (!pCounted) return;
    for (const CAcqRecord& record : pData.mRecords)
      if (Fits(record)) Count(record);
  }
  // The record is counted before the limit is checked, and one check object keeps counting across
  // calls, which AddGrowth and ReadItems use over a series of records.
  bool Holds(const CAcqRecord& pRecord) {
    if (!Fits(pRecord)) return false;
    if (mByPoint) Count(pRecord);
    return mCells <= kMapCellLimit;
  }

 private:
  static size_t KindOf(const CAcqRecord& pRecord) { return pRecord.ResType == ResStandard ? 0 : 1; }
  // Point starts at 1 and Point2 at 0, the value StoreValues gives curve points.
  bool Fits(const CAcqRecord& pRecord) const {
    if (pRecord.ResType != ResStandard && pRecord.ResType != ResSample) return false;
    return pRecord.Item >= 1 && pRecord.Item <= mItems[KindOf(pRecord)] && pRecord.Point >= 1 &&
           pRecord.Point <= mPoint1 && pRecord.Point2 >= 0 && pRecord.Point2 <= mPoint2;
  }
  // The item's curve runs to its highest point.
  void Count(const CAcqRecord& pRecord) {
    int32_t& highest = mHighest[KindOf(pRecord)][static_cast<size_t>(pRecord.Item)];
    // Only a point beyond the item's highest adds cells: with highest 5, point 8 adds 3 and point
    // 4 adds none.
    if (pRecord.Point <= highest) return;
    mCells += pRecord.Point - highest;
    highest = pRecord.Point;
  }

  int32_t mItems[2];
  int32_t mPoint1;
  int32_t mPoint2;
  bool mByPoint;
  std::vector<int32_t> mHighest[2];
  int64_t mCells = 0;
};

// A new check counts all records held already, so each call passes over every record when curves
// run by point; curve points keep Point2 at 0.
void CAcqData::StoreValues(int32_t pItem, int32_t pPoint, int32_t pResType, const CVector& pValues, double pExtra) {
  CheckResType(pResType);
  CAcqRecord record{pItem, pPoint, 0, pResType, pValues.Values(), pExtra};
  // An item or point out of range, or a cell count past the limit, fails before anything is
  // stored.
  if (!CPointCheck(*this, true).Holds(record)) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  Store(std::move(record));
}

// Map points keep the x index as Point and the y index as Point2 and carry no further value; a y
// index below 1 fails, so a map point never shares a key with a curve point.
void CAcqData::StoreMapValues(int32_t pItem, int32_t pXIndex, int32_t pYIndex, int32_t pResType,
                              const CVector& pValues) {
  CheckResType(pResType);
  CAcqRecord record{pItem, pXIndex, pYIndex, pResType, pValues.Values(), 0};
  if (pYIndex < 1 || !CPointCheck(*this, true).Holds(record)) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  Store(std::move(record));
}

// 1-based over the records in storage order, which is append order except where removals and
// replacements changed it.
const CAcqRecord& CAcqData::Record(int32_t pIndex) const {
  KvCheckIndex(pIndex, RecordCount());
  return mRecords[static_cast<size_t>(pIndex - 1)];
}

// pResType and pIndex are not checked here; a kind or item without records simply gives false.
bool CAcqData::HoldsPoints(int32_t pResType, int32_t pIndex) const {
  // The items measured last are looked at first: the one under way holds
  // the newest points.
  return std::any_of(mRecords.rbegin(), mRecords.rend(),
                     [&](const CAcqRecord& pRecord) { return pRecord.ResType == pResType && pRecord.Item == pIndex; });
}

// Checking the item against its kind's table also checks the kind; the channel is checked against
// ChannelCount.
void CAcqData::CheckItemAndChannel(int32_t pResType, int32_t pIndex, int32_t pChannel) const {
  KvCheckIndex(pIndex, TableOf(pResType)->RowCount());
  KvCheckIndex(pChannel, ChannelCount());
}

// One item with step range 0 to 0 gives exactly one curve, so front() is this item's, and its
// length sets how many x values CurveX makes.
void CAcqData::Curve(int32_t pResType, int32_t pIndex, int32_t pChannel, CVector& pX, CVector& pY) const {
  CheckItemAndChannel(pResType, pIndex, pChannel);
  std::vector<std::vector<double>> y;
  ItemCurves(pResType, pIndex, pIndex, 0, 0, pChannel, y);
  CurveX(static_cast<int32_t>(y.front().size()), pX);
  pY.SetValues(std::move(y.front()));
}

// One curve per row of the kind's table in row order; a kind with no rows gives an empty pY.
void CAcqData::Curves(int32_t pResType, int32_t pChannel, std::vector<CVector>& pY) const {
  CheckResType(pResType);
  KvCheckIndex(pChannel, ChannelCount());
  std::vector<std::vector<double>> y;
  ItemCurves(pResType, 1, TableOf(pResType)->RowCount(), 0, 0, pChannel, y);
  pY.resize(y.size());
  for (size_t i = 0; i < y.size(); ++i) pY[i].SetValues(std::move(y[i]));
}

// With an axis, x is the axis-1 values of points 1 to pLength; with curves by point it is 1, 2 and
// on up to pLength. A negative length gives an empty x.
void CAcqData::CurveX(int32_t pLength, CVector& pX) const {
  const bool hasAxis = !CurvesByPoint();
  std::vector<double> x;
  // An allocation failure becomes the platform's out-of-memory error rather than escaping as
  // std::bad_alloc.
  try {
    x.resize(static_cast<size_t>(std::max(pLength, 0)));
  } catch (const std::bad_alloc&) {
    CErrorService::Check(PlatformError::OutOfMemory);
  }
  for (size_t p = 0; p < x.size(); ++p)
    x[p] = hasAxis ? AxisValue(1, 1, static_cast<int32_t>(p) + 1) : static_cast<double>(p) + 1;
  pX.SetValues(std::move(x));
}

// One vector per item and step, laid out item by item: curve (item - pFirst) * steps + (step -
// pFirstStep). Curves use steps 0 to 0 and maps 1 to PointCount(2); cells without a point stay
// kNoValueNumber.
void CAcqData::ItemCurves(int32_t pResType, int32_t pFirst, int32_t pLast, int32_t pFirstStep, int32_t pLastStep,
                          int32_t pChannel, std::vector<std::vector<double>>& pY) const {
  // An empty item range gives no curves; pFirst 3 and pLast 5 give 3 items.
  const size_t items = pLast >= pFirst ? static_cast<size_t>(pLast - pFirst + 1) : 0;
  const size_t steps = pLastStep >= pFirstStep ? static_cast<size_t>(pLastStep - pFirstStep + 1) : 0;
  const auto inRange = [&](const CAcqRecord& pRecord) {
    return pRecord.ResType == pResType && pRecord.Item >= pFirst && pRecord.Item <= pLast;
  };
  const auto slot = [&](const CAcqRecord& pRecord) { return static_cast<size_t>(pRecord.Item - pFirst); };
  // A curve runs over the points of axis 1, or without an axis over the
  // point numbers up to the item's highest stored point; a map's column
  // over the points of axis 1.
  const bool byPoint = pFirstStep == 0 && CurvesByPoint();
  // Every length starts at PointCount(1), or at 0 when curves run by point, in which case it is
  // stretched to each item's highest stored point.
  std::vector<int32_t> lengths(items, byPoint ? 0 : PointCount(1));
  if (byPoint) {
    for (const CAcqRecord& record : mRecords)
      if (inRange(record)) lengths[slot(record)] = std::max(lengths[slot(record)], record.Point);
  }
  try {
    pY.assign(items * steps, {});
    // lengths[i / steps] gives all of an item's step curves that item's length; with 2 items and 3
    // steps, curves 0 to 2 belong to the first item.
    for (size_t i = 0; i < pY.size(); ++i) pY[i].assign(static_cast<size_t>(lengths[i / steps]), kNoValueNumber);
  } catch (const std::bad_alloc&) {
    CErrorService::Check(PlatformError::OutOfMemory);
  }
  for (const CAcqRecord& record : mRecords) {
    // Other kinds, items and steps are skipped; curves take Point2 0 only, since their step range
    // is 0 to 0.
    if (!inRange(record) || record.Point2 < pFirstStep || record.Point2 > pLastStep) continue;
    std::vector<double>& values = pY[slot(record) * steps + static_cast<size_t>(record.Point2 - pFirstStep)];
    // A point past the curve's length, or a record with fewer values than pChannel, is skipped and
    // leaves its cell without a value.
    if (record.Point < 1 || record.Point > static_cast<int32_t>(values.size()) ||
        pChannel > static_cast<int32_t>(record.Values.size()))
      continue;
    values[static_cast<size_t>(record.Point - 1)] = record.Values[static_cast<size_t>(pChannel - 1)];
  }
}

// One item's map: a column for each y step 1 to PointCount(2), each over the axis-1 points, with x
// holding the axis-1 values.
void CAcqData::Map(int32_t pResType, int32_t pIndex, int32_t pChannel, CVector& pX, CMatrix& pMatrix) const {
  CheckItemAndChannel(pResType, pIndex, pChannel);
  std::vector<std::vector<double>> columns;
  ItemMapColumns(pResType, pIndex, pIndex, 1, PointCount(2), pChannel, pX, columns);
  ToMatrix(columns.begin(), columns.end(), pMatrix);
}

// All items' columns come from one pass and are cut into one matrix per row, steps columns apiece;
// the item-by-item layout of ItemCurves puts item i's columns at i * steps.
void CAcqData::Maps(int32_t pResType, int32_t pChannel, CVector& pX, std::vector<CMatrix>& pMaps) const {
  CheckResType(pResType);
  KvCheckIndex(pChannel, ChannelCount());
  const int32_t steps = PointCount(2);
  std::vector<std::vector<double>> columns;
  ItemMapColumns(pResType, 1, TableOf(pResType)->RowCount(), 1, steps, pChannel, pX, columns);
  pMaps.assign(static_cast<size_t>(TableOf(pResType)->RowCount()), CMatrix());
  for (size_t i = 0; i < pMaps.size(); ++i) {
    const auto first = columns.begin() + static_cast<std::ptrdiff_t>(i) * steps;
    ToMatrix(first, first + steps, pMaps[i]);
  }
}

// One curve per item from a single y step, cutting across every map at pYStep; the cell limit is
// checked before the step index.
void CAcqData::StepCurves(int32_t pResType, int32_t pChannel, int32_t pYStep, CVector& pX,
                          std::vector<CVector>& pY) const {
  CheckResType(pResType);
  KvCheckIndex(pChannel, ChannelCount());
  CheckMapCells();
  KvCheckIndex(pYStep, PointCount(2));
  std::vector<std::vector<double>> y;
  ItemMapColumns(pResType, 1, TableOf(pResType)->RowCount(), pYStep, pYStep, pChannel, pX, y);
  pY.resize(y.size());
  for (size_t i = 0; i < y.size(); ++i) pY[i].SetValues(std::move(y[i]));
}

// Map columns run over all points of axis 1, so x is the axis-1 values; the callers here pass
// steps from 1 up, so ItemCurves uses the axis length rather than point numbers.
void CAcqData::ItemMapColumns(int32_t pResType, int32_t pFirst, int32_t pLast, int32_t pFirstStep, int32_t pLastStep,
                              int32_t pChannel, CVector& pX, std::vector<std::vector<double>>& pColumns) const {
  CheckMapCells();
  const int32_t rows = PointCount(1);
  std::vector<double> x;
  try {
    x.resize(static_cast<size_t>(rows));
  } catch (const std::bad_alloc&) {
    CErrorService::Check(PlatformError::OutOfMemory);
  }
  for (int32_t p = 1; p <= rows; ++p) x[static_cast<size_t>(p - 1)] = AxisValue(1, 1, p);
  ItemCurves(pResType, pFirst, pLast, pFirstStep, pLastStep, pChannel, pColumns);
  pX.SetValues(std::move(x));
}

// The product is taken in 64 bits, so 100000 by 100000 points compares as 10000000000 instead of
// wrapping.
void CAcqData::CheckMapCells() const {
  if (int64_t{PointCount(1)} * PointCount(2) > kMapCellLimit) CErrorService::Check(PlatformError::Overflow);
}

// Each column vector is moved into the matrix, leaving the source columns empty; the matrix is
// initialised with the column count and 0 as its second size before the columns are set.
void CAcqData::ToMatrix(std::vector<std::vector<double>>::iterator pFirst,
                        std::vector<std::vector<double>>::iterator pLast, CMatrix& pMatrix) {
  pMatrix.Init(static_cast<int32_t>(pLast - pFirst), 0);
  for (int32_t c = 1; pFirst != pLast; ++c, ++pFirst) pMatrix.Column(c)->SetValues(std::move(*pFirst));
}

// Corrections are trimmed from the end or fresh empty curves appended until the count matches;
// those below the count are kept, and a negative count fails.
void CAcqData::SetCorrectionCount(int32_t pCount) {
  if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
  while (CorrectionCount() > pCount) mCorrections.pop_back();
  while (CorrectionCount() < pCount) mCorrections.push_back(std::make_shared<CCurve>());
}

CCurveRef CAcqData::Correction(int32_t pIndex) const {
  KvCheckIndex(pIndex, CorrectionCount());
  return mCorrections[static_cast<size_t>(pIndex - 1)];
}

// ---------------------------------------------------------------------------
// Growth since a written copy
// ---------------------------------------------------------------------------

void CAcqData::WriteFrame(CDataBuffer& pBuffer) const {
  // Everything WriteItems writes except tables, flags and records: the head, the corrections and
  // the results, which GrowthSince compares byte for byte.
  WriteHeadItems(pBuffer);
  KvWriteRecords(pBuffer, mCorrections);
  mResults->Save(pBuffer);
}

namespace {
// The definitions of a table's columns, as a state.
QByteArray ColumnBytes(const CGenericList& pTable) {
  // Written state-only, as the frame is, so the bytes can be compared with those of an earlier
  // mark.
  CDataBuffer bytes;
  bytes.SetStateOnly(true);
  for (int32_t c = 1; c <= pTable.ColCount(); ++c) pTable.ColDef(c)->Save(bytes);
  return bytes.TakeBytes();
}

// The values of a table's row, column by column, as bytes.
QByteArray RowBytes(const CGenericList& pTable, int32_t pRow) {
  // Cells in column order, so a row of a table that gained columns after its last one begins with
  // the bytes the row had before.
  CDataBuffer bytes;
  for (int32_t c = 1; c <= pTable.ColCount(); ++c) KvWriteItem(bytes, pTable.Value(c, pRow));
  return bytes.TakeBytes();
}

// What pColumns columns added to a table give each row it has: empty
// values, as bytes.
QByteArray BlankBytes(int32_t pColumns) {
  // No columns give an empty array, and GrowthSince's row comparison then checks the written bytes
  // alone.
  CDataBuffer bytes;
  for (int32_t c = 1; c <= pColumns; ++c) KvWriteItem(bytes, Variant());
  return bytes.TakeBytes();
}
}  // namespace

// A snapshot of one table: revision, column count and definition bytes, row count, each row's
// bytes and its packed flags. Given pBefore, rows still held from it reuse its bytes and only
// newer rows are written.
CAcqData::STableMark CAcqData::TableMark(int32_t pResType, const STableMark* pBefore) const {
  const CGenericList& table = *TableOf(pResType);
  STableMark mark;
  mark.Revision = table.Revision();
  mark.Columns = table.ColCount();
  mark.ColumnBytes = ColumnBytes(table);
  mark.Rows = table.RowCount();
  // A table whose revision is the same holds the same values, and one that
  // only gained rows since holds the rows it had: a batch costs what the
  // columns' definitions and the items it added hold, however many items
  // there are.
  const bool same = pBefore && pBefore->Revision == mark.Revision;
  // Kept holds when the revision is unchanged, or when the table keeps its rows since the earlier
  // revision and none were lost. E.g. 10 rows then, 12 now and kept: rows 1 to 10 are copied and
  // only 11 and 12 written.
  mark.Kept = same || (pBefore && table.RowsKeptSince(pBefore->Revision) && pBefore->Rows <= mark.Rows);
  const int32_t kept = mark.Kept ? pBefore->Rows : 0;
  if (mark.Kept) mark.RowBytes = pBefore->RowBytes;
  mark.RowBytes.resize(static_cast<size_t>(mark.Rows));
  // Rows from kept + 1 on are written; without Kept that is every row.
  for (int32_t row = kept + 1; row <= mark.Rows; ++row)
    mark.RowBytes[static_cast<size_t>(row - 1)] = RowBytes(table, row);
  table.NoteRows();
  mark.Flags.resize(static_cast<size_t>(mark.Rows));
  const std::vector<Flags>& flags = pResType == ResStandard ? mStdFlags : mSampleFlags;
  // Only stored flags are packed; rows past them keep 0, the packing of two false flags.
  const size_t flagged = std::min(flags.size(), mark.Flags.size());
  for (size_t i = 0; i < flagged; ++i) mark.Flags[i] = PackFlags(flags[i].Measured, flags[i].Excluded);
  return mark;
}

QByteArray CAcqData::FrameState() const {
  CDataBuffer frame;
  frame.SetStateOnly(true);
  WriteFrame(frame);
  return frame.TakeBytes();
}

// Taken when a copy is written, so that GrowthSince can later offer what was added since; without
// pBefore every row's bytes are written.
CAcqData::SMark CAcqData::Mark() const {
  SMark mark;
  mark.Frame = FrameState();
  mark.Std = TableMark(ResStandard);
  mark.Sample = TableMark(ResSample);
  mark.Records = mRecords.size();
  mark.Rewrites = mRewrites;
  return mark;
}

// Returns null whenever the data are not the marked data plus additions: a rewrite, fewer records,
// a changed frame, fewer rows or columns, changed definitions, or a written row whose values
// changed. On success pMark moves up to now; Frame and Rewrites match already.
std::shared_ptr<CAcqDataGrowth> CAcqData::GrowthSince(SMark& pMark) const {
  // Replacing a point, RenewItem, DeleteExcluded and ReadItems all bump mRewrites, so any change
  // to points already marked ends growth.
  if (mRewrites != pMark.Rewrites || mRecords.size() < pMark.Records) return nullptr;
  // The frame holds neither the items nor the points, and the method's
  // tables stand by their revisions: comparing it costs what the method
  // holds besides, whatever the data measured.
  if (FrameState() != pMark.Frame) return nullptr;

  auto growth = std::make_shared<CAcqDataGrowth>();
  STableMark standards = TableMark(ResStandard, &pMark.Std);
  STableMark samples = TableMark(ResSample, &pMark.Sample);
  // For each kind: its present mark, its marked state and the part of the growth that receives it.
  for (const auto& [resType, now, then, gained] :
       {std::tuple{int32_t(ResStandard), &standards, &pMark.Std, &growth->mStd},
        std::tuple{int32_t(ResSample), &samples, &pMark.Sample, &growth->mSample}}) {
    const CGenericList& table = *TableOf(resType);
    // Rows are only ever added, and columns only after the last one: the
    // definitions' states, each of its own length, begin with those written.
    if (now->Rows < then->Rows || now->Columns < then->Columns || !now->ColumnBytes.startsWith(then->ColumnBytes))
      return nullptr;
    // A growth adds rows, never values to those written (an item's
    // information changed, or a column filled in an earlier row): the
    // rows written, with an empty value in each column added since, are
    // those the table holds. This costs what the items' information holds,
    // whatever the data measured.
    const QByteArray added = BlankBytes(now->Columns - then->Columns);
    // With Kept the marked rows are known unchanged and not compared. Otherwise each held row must
    // be exactly its written bytes followed by the blanks of the added columns, in length, start
    // and end.
    for (size_t row = 0; !now->Kept && row < static_cast<size_t>(then->Rows); ++row) {
      const QByteArray& held = now->RowBytes[row];
      const QByteArray& written = then->RowBytes[row];
      if (held.size() != written.size() + added.size() || !held.startsWith(written) || !held.endsWith(added))
        return nullptr;
    }
    // New columns carry clones of their definitions; new rows carry every column's value, the
    // added columns' included.
    for (int32_t c = then->Columns + 1; c <= now->Columns; ++c) gained->Columns.push_back(table.ColDef(c)->Clone());
    for (int32_t row = then->Rows + 1; row <= now->Rows; ++row) {
      std::vector<Variant> cells;
      cells.reserve(static_cast<size_t>(now->Columns));
      for (int32_t c = 1; c <= now->Columns; ++c) cells.push_back(table.Value(c, row));
      gained->Rows.push_back(std::move(cells));
    }
    // A flag entry goes out for each row whose packed byte differs from the marked one, new rows
    // compared with 0, so a new row with both flags false adds none.
    for (size_t i = 0; i < now->Flags.size(); ++i) {
      const uint8_t before = i < then->Flags.size() ? then->Flags[i] : 0;
      if (now->Flags[i] == before) continue;
      growth->mFlags.push_back(
          {resType, static_cast<int32_t>(i + 1), (now->Flags[i] & 1) != 0, (now->Flags[i] & 2) != 0});
    }
  }
  // While mRewrites is unchanged, records are only appended, so those past the marked count are
  // the new points.
  growth->mRecords.assign(mRecords.begin() + static_cast<std::ptrdiff_t>(pMark.Records), mRecords.end());

  // pMark changes only after every check passed, so a null result leaves it as it was.
  pMark.Std = std::move(standards);
  pMark.Sample = std::move(samples);
  pMark.Records = mRecords.size();
  return growth;
}

// Applies a growth to data holding the marked state: columns first so rows can be checked against
// the new column count, then flags, then records through Store.
void CAcqData::AddGrowth(const CAcqDataGrowth& pGrowth) {
  for (const auto& [table, gained] : {std::pair{mStdTable, &pGrowth.mStd}, std::pair{mSampleTable, &pGrowth.mSample}}) {
    for (const CParamDefRef& column : gained->Columns) table->AddColumn(column->Clone());
    for (const std::vector<Variant>& cells : gained->Rows) {
      // A row must hold one value per column, the columns just added included; any other count is
      // a bad record.
      if (static_cast<int32_t>(cells.size()) != table->ColCount()) CErrorService::Check(RecordError::BadRecord());
      const int32_t row = table->AddRow();
      for (int32_t c = 1; c <= table->ColCount(); ++c) table->SetValue(c, row, cells[static_cast<size_t>(c - 1)]);
    }
  }
  for (const CAcqDataGrowth::SFlags& flags : pGrowth.mFlags) {
    // Flags are checked after the new rows are in, so flags of rows this growth added are
    // accepted.
    if ((flags.ResType != ResStandard && flags.ResType != ResSample) || flags.Item < 1 ||
        flags.Item > TableOf(flags.ResType)->RowCount())
      CErrorService::Check(RecordError::BadRecord());
    Flags& item = FlagsOf(flags.ResType, flags.Item)[static_cast<size_t>(flags.Item - 1)];
    item.Measured = flags.Measured;
    item.Excluded = flags.Excluded;
  }
  // One check for all records, counting those held already, so the cell limit covers old and new
  // points together.
  CPointCheck check(*this, true);
  for (const CAcqRecord& record : pGrowth.mRecords) {
    if (!check.Holds(record)) CErrorService::Check(RecordError::BadRecord());
    // A point already held is replaced and mRewrites bumped, as with any Store.
    Store(record);
  }
}

// True only when no table, flag or record part holds anything; a growth of flags alone is not
// empty.
bool CAcqDataGrowth::Empty() const {
  return mStd.Columns.empty() && mStd.Rows.empty() && mSample.Columns.empty() && mSample.Rows.empty() &&
         mFlags.empty() && mRecords.empty();
}

// Standard table part, sample table part, flags, then records; ReadItems reads them in the same
// order.
void CAcqDataGrowth::WriteItems(CDataBuffer& pBuffer) const {
  for (const STable* table : {&mStd, &mSample}) {
    KvWriteRecords(pBuffer, table->Columns);
    KvWriteCount(pBuffer, table->Rows.size());
    for (const std::vector<Variant>& cells : table->Rows) {
      KvWriteCount(pBuffer, cells.size());
      for (const Variant& cell : cells) KvWriteItem(pBuffer, cell);
    }
  }
  KvWriteCount(pBuffer, mFlags.size());
  for (const SFlags& flags : mFlags) {
    pBuffer.WriteLong(flags.ResType);
    pBuffer.WriteLong(flags.Item);
    pBuffer.WriteBool(flags.Measured);
    pBuffer.WriteBool(flags.Excluded);
  }
  KvWriteCount(pBuffer, mRecords.size());
  for (const CAcqRecord& record : mRecords) WriteAcqRecord(pBuffer, record);
}

// Everything is read into a local growth, and this one's parts are replaced only after all have
// been read.
void CAcqDataGrowth::ReadItems(CDataBuffer& pBuffer, int32_t) {
  CAcqDataGrowth read;
  for (STable* table : {&read.mStd, &read.mSample}) {
    table->Columns = KvReadRecords<CParamDef>(pBuffer);
    // A row is at least its cell count.
    const int32_t rows = pBuffer.ReadCount(4);
    table->Rows.reserve(static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r) {
      // A cell is at least its kind byte and one byte of value.
      const int32_t cells = pBuffer.ReadCount(2);
      std::vector<Variant> row;
      row.reserve(static_cast<size_t>(cells));
      for (int32_t c = 0; c < cells; ++c) row.push_back(KvReadItem(pBuffer));
      table->Rows.push_back(std::move(row));
    }
  }
  // Each flag entry is two Longs and two bools, so 10 bytes is the least it takes.
  const int32_t flags = pBuffer.ReadCount(10);
  read.mFlags.reserve(static_cast<size_t>(flags));
  for (int32_t i = 0; i < flags; ++i) {
    SFlags item;
    item.ResType = pBuffer.ReadLong();
    item.Item = pBuffer.ReadLong();
    item.Measured = pBuffer.ReadBool();
    item.Excluded = pBuffer.ReadBool();
    read.mFlags.push_back(item);
  }
  const int32_t records = pBuffer.ReadCount(kMinAcqRecordBytes);
  read.mRecords.reserve(static_cast<size_t>(records));
  // The room is reserved, so the emplaced record stays where ReadAcqRecord fills it.
  for (int32_t i = 0; i < records; ++i) ReadAcqRecord(pBuffer, read.mRecords.emplace_back());
  mStd = std::move(read.mStd);
  mSample = std::move(read.mSample);
  mFlags = std::move(read.mFlags);
  mRecords = std::move(read.mRecords);
}

// The head both WriteItems and WriteFrame begin with; ReadItems reads the same fields in the same
// order.
void CAcqData::WriteHeadItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mName);
  pBuffer.WriteString(mIdentity);
  mStamps->Save(pBuffer);
  mMethod->Save(pBuffer);
  KvWriteRecords(pBuffer, mInstInfos);
  mBatchInfo->Save(pBuffer);
}

// Head, both tables, both flag lists, records, corrections, then results: the order ReadItems
// follows.
void CAcqData::WriteItems(CDataBuffer& pBuffer) const {
  WriteHeadItems(pBuffer);
  mStdTable->Save(pBuffer);
  mSampleTable->Save(pBuffer);
  // Flags of every row, also rows never flagged, so they read back in step
  // with the tables.
  for (int32_t resType : {int32_t(ResStandard), int32_t(ResSample)}) {
    const int32_t rows = TableOf(resType)->RowCount();
    KvWriteCount(pBuffer, static_cast<size_t>(rows));
    for (int32_t row = 1; row <= rows; ++row) {
      Flags flags = FlagsAt(resType, row);
      pBuffer.WriteBool(flags.Measured);
      pBuffer.WriteBool(flags.Excluded);
    }
  }
  KvWriteCount(pBuffer, mRecords.size());
  for (const CAcqRecord& record : mRecords) WriteAcqRecord(pBuffer, record);
  KvWriteRecords(pBuffer, mCorrections);
  mResults->Save(pBuffer);
}

// Only for data without scan dimensions: when every record is a curve point and no item holds two,
// every record is moved to point 1. A map record, or an item's second record, leaves all records
// as they are.
void CAcqData::OneReadingAtPointOne() {
  if (ScanDimCount() != 0) return;
  // Which items of each kind hold a point already.
  std::vector<bool> held[2];
  for (size_t kind = 0; kind < 2; ++kind)
    held[kind].assign(static_cast<size_t>(kind == 0 ? StdCount() : SampleCount()) + 1, false);
  for (const CAcqRecord& record : mRecords) {
    // Read already: every record is an item's, of its kind.
    std::vector<bool>& items = held[record.ResType == ResStandard ? 0 : 1];
    if (record.Point2 != 0 || items[static_cast<size_t>(record.Item)]) return;
    items[static_cast<size_t>(record.Item)] = true;
  }
  for (CAcqRecord& record : mRecords) record.Point = 1;
  // The keys changed: the index is made anew when a point is stored next.
  mRecordSlots.clear();
}

// Everything is read into a fresh object and moved here only once all parts are in, then mRewrites
// is bumped so that no growth spans the load.
void CAcqData::ReadItems(CDataBuffer& pBuffer, int32_t) {
  CAcqData read;
  read.mName = pBuffer.ReadString();
  read.mIdentity = pBuffer.ReadString();
  read.mStamps->Load(pBuffer);
  read.mMethod->Load(pBuffer);
  read.mInstInfos = KvReadRecords<CParamSet>(pBuffer);
  read.mBatchInfo->Load(pBuffer);
  read.mStdTable->Load(pBuffer);
  read.mSampleTable->Load(pBuffer);
  for (std::vector<Flags>* flags : {&read.mStdFlags, &read.mSampleFlags}) {
    // Each row's flags are two bools, so 2 bytes at least.
    const int32_t rows = pBuffer.ReadCount(2);
    flags->resize(static_cast<size_t>(rows));
    for (Flags& f : *flags) {
      f.Measured = pBuffer.ReadBool();
      f.Excluded = pBuffer.ReadBool();
    }
  }
  // More flags than rows fails; fewer is fine, since FlagsAt supplies defaults for the rest.
  if (read.mStdFlags.size() > static_cast<size_t>(read.mStdTable->RowCount()) ||
      read.mSampleFlags.size() > static_cast<size_t>(read.mSampleTable->RowCount()))
    CErrorService::Check(RecordError::BadRecord());
  const int32_t records = pBuffer.ReadCount(kMinAcqRecordBytes);
  read.mRecords.reserve(static_cast<size_t>(records));
  // Points are stored item by item and scan by scan, so a file's points
  // mostly come in the order of their keys: then no point is there twice,
  // and the index is made when a point is stored next (Store). Data stored
  // before a point was replaced in place may hold it twice: the later
  // values are the ones that counted, so they stay.
  const auto order = [](const CAcqRecord& pRecord) {
    return std::tuple(pRecord.ResType, pRecord.Item, pRecord.Point2, pRecord.Point);
  };
  bool ordered = true;
  // Checked against the tables just read, and counting from zero, as read holds no records yet.
  CPointCheck check(read, false);
  for (int32_t i = 0; i < records; ++i) {
    // After the first record out of order, every record goes through Store, which indexes it and
    // lets a later record replace one with the same key.
    if (!ordered) {
      CAcqRecord record;
      ReadAcqRecord(pBuffer, record);
      if (!check.Holds(record)) CErrorService::Check(RecordError::BadRecord());
      read.Store(std::move(record));
      continue;
    }
    // Read where it stays (the room is reserved), as long as the points
    // come in order.
    CAcqRecord& record = read.mRecords.emplace_back();
    ReadAcqRecord(pBuffer, record);
    if (!check.Holds(record)) CErrorService::Check(RecordError::BadRecord());
    const size_t count = read.mRecords.size();
    // Strictly rising keys stay appended without an index; a key equal to or below the one before
    // switches to indexed storing. E.g. item 1 point 3, then item 1 point 2: the second is taken
    // out and stored through the index.
    if (count < 2 || order(read.mRecords[count - 2]) < order(record)) continue;
    CAcqRecord unordered = std::move(record);
    read.mRecords.pop_back();
    ordered = false;
    // The index is sized once for every record to come and takes those appended so far; the record
    // out of order then goes in, replacing any earlier record with its key.
    read.ReserveIndex(static_cast<size_t>(records));
    read.Store(std::move(unordered));
  }
  // Runs after all records are in, so it sees every item's points; it also drops the index
  // whenever it moves points.
  read.OneReadingAtPointOne();
  read.mCorrections = KvReadRecords<CCurve>(pBuffer);
  read.mResults->Load(pBuffer);

  mName = read.mName;
  mIdentity = read.mIdentity;
  mStamps = read.mStamps;
  mMethod = read.mMethod;
  mInstInfos = std::move(read.mInstInfos);
  mBatchInfo = read.mBatchInfo;
  mStdTable = read.mStdTable;
  mSampleTable = read.mSampleTable;
  mStdFlags = std::move(read.mStdFlags);
  mSampleFlags = std::move(read.mSampleFlags);
  mRecords = std::move(read.mRecords);
  mRecordSlots = std::move(read.mRecordSlots);
  mCorrections = std::move(read.mCorrections);
  mResults = read.mResults;
  // A load replaces everything a mark could stand for, so no growth may span it.
  ++mRewrites;
}

namespace {
// A record handed to a caller by name: the numbers into the by-reference
// arguments from pFirst on, the values into the CVector argument after them
// and the further value last. pMap also hands out the point on axis 2.
void AcqRecordIntoArgs(const CAcqRecord& pRecord, bool pMap, Args& pArgs) {
  // Arguments past those passed are skipped, but at still counts them, so each value keeps its
  // place: for a plain record Item goes to 1, Point 2, ResType 3, the values 4 and the further
  // value 5; a map record shifts ResType and what follows up by one.
  size_t at = 1;
  auto put = [&pArgs, &at](const Variant& pValue) {
    if (at < pArgs.size()) pArgs[at] = pValue;
    ++at;
  };
  put(Variant(pRecord.Item));
  put(Variant(pRecord.Point));
  if (pMap) put(Variant(pRecord.Point2));
  put(Variant(pRecord.ResType));
  if (at < pArgs.size()) KvOutObjectArg<CVector>(pArgs, at).SetValues(pRecord.Values);
  ++at;
  put(Variant(pRecord.Extra));
}
}  // namespace

// Member names go through one table, built on the first call; names it does not handle fall
// through to CStampedRecord. Input argument positions are 0-based, and Let entries receive the
// assigned value as v.
bool CAcqData::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  using T = CAcqData;
  using V = const Variant&;
  static constexpr auto l = &KvLongArg;
  static constexpr auto obj = &KvObjectArg;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Method", [](T& o, Args&) { return obj(o.Method()); })
          .Get("SetupFromMethod", [](T& o, Args&) {
            o.SetupFromMethod();
            return Variant();
          })
          .Get("InstInfoCount", [](T& o, Args&) { return Variant(o.InstInfoCount()); })
          .Get("InstInfo", [](T& o, Args& a) { return obj(o.InstInfo(l(a, 0))); })
          .Get("SetInstInfo", [](T& o, Args& a) {
            o.SetInstInfo(l(a, 0), KvInObjectArg<CParamSet>(a, 1));
            return Variant();
          })
          .Get("BatchInfo", [](T& o, Args&) { return obj(o.BatchInfo()); })
          .Get("SetBatchInfo", [](T& o, Args& a) {
            o.SetBatchInfo(KvInObjectArg<CParamSet>(a, 0));
            return Variant();
          })
          .Get("BatchInfoCount", [](T& o, Args&) { return Variant(o.BatchInfoCount()); })
          .Get("BatchInfoDef", [](T& o, Args& a) { return obj(o.BatchInfoDef(l(a, 0))); })
          .Get("BatchInfoValue", [](T& o, Args& a) { return o.BatchInfoValue(l(a, 0)); })
          .Get("AddStd", [](T& o, Args& a) { return Variant(o.AddStd(KvInObjectArg<CParamSet>(a, 0))); })
          .Get("AddSample", [](T& o, Args& a) { return Variant(o.AddSample(KvInObjectArg<CParamSet>(a, 0))); })
          .Get("StdTable", [](T& o, Args&) { return obj(o.StdTable()); })
          .Get("SampleTable", [](T& o, Args&) { return obj(o.SampleTable()); })
          .Get("StdCount", [](T& o, Args&) { return Variant(o.StdCount()); })
          .Get("SampleCount", [](T& o, Args&) { return Variant(o.SampleCount()); })
          .Get("StdID", [](T& o, Args& a) { return Variant(o.StdID(l(a, 0))); })
          .Get("SampleID", [](T& o, Args& a) { return Variant(o.SampleID(l(a, 0))); })
          .Get("StdColCount", [](T& o, Args&) { return Variant(o.StdColCount()); })
          .Get("StdColDef", [](T& o, Args& a) { return obj(o.StdColDef(l(a, 0))); })
          .Get("StdInfoValue", [](T& o, Args& a) { return o.StdInfoValue(l(a, 0), l(a, 1)); })
          .Get("SampleColCount", [](T& o, Args&) { return Variant(o.SampleColCount()); })
          .Get("SampleColDef", [](T& o, Args& a) { return obj(o.SampleColDef(l(a, 0))); })
          .Get("SampleInfoValue", [](T& o, Args& a) { return o.SampleInfoValue(l(a, 0), l(a, 1)); })
          .Get("SetStdInfo", [](T& o, Args& a) {
            o.SetStdInfo(l(a, 0), KvInObjectArg<CParamSet>(a, 1));
            return Variant();
          })
          .Get("SetSampleInfo", [](T& o, Args& a) {
            o.SetSampleInfo(l(a, 0), KvInObjectArg<CParamSet>(a, 1));
            return Variant();
          })
          .Get("ItemInfo", [](T& o, Args& a) {
            // With a third argument the information is also copied into the caller's parameter
            // set, as well as returned.
            CParamSetRef info = o.ItemInfo(l(a, 0), l(a, 1));
            if (a.size() > 2) KvOutObjectArg<CParamSet>(a, 2).CopyFrom(*info);
            return obj(info);
          })
          .Get("StdMeasured", [](T& o, Args& a) { return Variant(o.Measured(ResStandard, l(a, 0))); })
          .Let("StdMeasured", [](T& o, Args& a, V v) { o.SetMeasured(ResStandard, l(a, 0), v.ToBool()); })
          .Get("SampleMeasured", [](T& o, Args& a) { return Variant(o.Measured(ResSample, l(a, 0))); })
          .Let("SampleMeasured", [](T& o, Args& a, V v) { o.SetMeasured(ResSample, l(a, 0), v.ToBool()); })
          .Get("StdExcluded", [](T& o, Args& a) { return Variant(o.Excluded(ResStandard, l(a, 0))); })
          .Let("StdExcluded", [](T& o, Args& a, V v) { o.SetExcluded(ResStandard, l(a, 0), v.ToBool()); })
          .Get("SampleExcluded", [](T& o, Args& a) { return Variant(o.Excluded(ResSample, l(a, 0))); })
          .Let("SampleExcluded", [](T& o, Args& a, V v) { o.SetExcluded(ResSample, l(a, 0), v.ToBool()); })
          .Get("DeleteExcluded", [](T& o, Args&) {
            o.DeleteExcluded();
            return Variant();
          })
          .Get("SetupCount", [](T& o, Args&) { return Variant(o.SetupCount()); })
          .Get("SetupDef", [](T& o, Args& a) { return obj(o.SetupDef(l(a, 0))); })
          .Get("SetupValue", [](T& o, Args& a) { return o.SetupValue(l(a, 0)); })
          .Get("ScanDimCount", [](T& o, Args&) { return Variant(o.ScanDimCount()); })
          .Get("PointCount", [](T& o, Args& a) { return Variant(o.PointCount(l(a, 0))); })
          .Get("SubAxisCount", [](T& o, Args& a) { return Variant(o.SubAxisCount(l(a, 0))); })
          .Get("AxisDef", [](T& o, Args& a) { return obj(o.AxisDef(l(a, 0), l(a, 1))); })
          .Get("AxisValue", [](T& o, Args& a) {
            // The value is also written into a fourth argument when one is passed.
            const Variant value(o.AxisValue(l(a, 0), l(a, 1), l(a, 2)));
            if (a.size() > 3) a[3] = value;
            return value;
          })
          .Get("ChannelCount", [](T& o, Args&) { return Variant(o.ChannelCount()); })
          .Get("ChannelDef", [](T& o, Args& a) { return obj(o.ChannelDef(l(a, 0))); })
          .Get("StoreValues", [](T& o, Args& a) {
            // The further value is optional; an absent or empty argument stores 0.
            const Variant extra = KvOptionalArg(a, 4);
            const double further = extra.IsEmpty() ? 0.0 : extra.ToDouble();
            o.StoreValues(l(a, 0), l(a, 1), l(a, 2), KvInObjectArg<CVector>(a, 3), further);
            return Variant();
          })
          .Get("StoreMapValues", [](T& o, Args& a) {
            o.StoreMapValues(l(a, 0), l(a, 1), l(a, 2), l(a, 3), KvInObjectArg<CVector>(a, 4));
            return Variant();
          })
          .Get("RecordCount", [](T& o, Args&) { return Variant(o.RecordCount()); })
          .Get("Record", [](T& o, Args& a) {
            // The record index is argument 0, and the record's fields go into the caller's
            // arguments from 1 on; nothing is returned.
            AcqRecordIntoArgs(o.Record(l(a, 0)), false, a);
            return Variant();
          })
          .Get("MapRecord", [](T& o, Args& a) {
            AcqRecordIntoArgs(o.MapRecord(l(a, 0)), true, a);
            return Variant();
          })
          .Get("Curve", [](T& o, Args& a) {
            o.Curve(l(a, 0), l(a, 1), l(a, 2), KvOutObjectArg<CVector>(a, 3), KvOutObjectArg<CVector>(a, 4));
            return Variant();
          })
          .Get("Map", [](T& o, Args& a) {
            o.Map(l(a, 0), l(a, 1), l(a, 2), KvOutObjectArg<CVector>(a, 3), KvOutObjectArg<CMatrix>(a, 4));
            return Variant();
          })
          .Get("CorrectionCount", [](T& o, Args&) { return Variant(o.CorrectionCount()); })
          .Let("CorrectionCount", [](T& o, Args&, V v) { o.SetCorrectionCount(v.ToLong()); })
          .Get("Correction", [](T& o, Args& a) { return obj(o.Correction(l(a, 0))); })
          .Get("Results", [](T& o, Args&) { return obj(o.Results()); });
  // The record-level members of CStampedRecord are tried only when no name here matched.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CStampedRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
