#pragma once
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "CCurve.h"
#include "CGenericList.h"
#include "CMatrix.h"
#include "CMethAcquis.h"
#include "CParamSet.h"
#include "CStampedRecord.h"

// The calculated results kept with acquisition data: a table of values.
class KVBASE_EXPORT CResultSet : public CGenericList {
 public:
  QString ClassID() const override { return QStringLiteral("CResultSet"); }
};

using CResultSetRef = std::shared_ptr<CResultSet>;

// The values of a stored point, one per channel, used as a vector of them.
// Most points have one or two: those are kept in place, so that the
// hundreds of thousands of points of a map cost no allocation each.
class KVBASE_EXPORT CAcqValues {
 public:
  using value_type = double;
  using iterator = double*;
  using const_iterator = const double*;

  CAcqValues() = default;
  CAcqValues(const std::vector<double>& pValues) { Assign(pValues.data(), pValues.size()); }
  CAcqValues(std::initializer_list<double> pValues) { Assign(pValues.begin(), pValues.size()); }
  CAcqValues(const CAcqValues& pOther) { Assign(pOther.data(), pOther.size()); }
  CAcqValues(CAcqValues&& pOther) noexcept { Take(pOther); }
  CAcqValues& operator=(const CAcqValues& pOther) {
    if (this != &pOther) Assign(pOther.data(), pOther.size());
    return *this;
  }
  CAcqValues& operator=(CAcqValues&& pOther) noexcept {
    if (this != &pOther) {
      Release();
      Take(pOther);
    }
    return *this;
  }
  ~CAcqValues() { Release(); }

  size_t size() const { return mSize; }
  bool empty() const { return mSize == 0; }
  const double* data() const { return mSize > kInline ? mHeap : mInline; }
  double* data() { return mSize > kInline ? mHeap : mInline; }
  const double* begin() const { return data(); }
  const double* end() const { return data() + mSize; }
  double* begin() { return data(); }
  double* end() { return data() + mSize; }
  double operator[](size_t pIndex) const { return data()[pIndex]; }
  double& operator[](size_t pIndex) { return data()[pIndex]; }
  double front() const { return data()[0]; }
  // pCount values; when the count changes, every value starts at 0.
  void resize(size_t pCount);
  operator std::vector<double>() const { return {begin(), end()}; }
  friend bool operator==(const CAcqValues& pA, const CAcqValues& pB) {
    return std::equal(pA.begin(), pA.end(), pB.begin(), pB.end());
  }
  friend bool operator==(const CAcqValues& pA, const std::vector<double>& pB) {
    return std::equal(pA.begin(), pA.end(), pB.begin(), pB.end());
  }

 private:
  static constexpr size_t kInline = 2;
  void Assign(const double* pValues, size_t pCount);
  void Take(CAcqValues& pOther) noexcept;
  void Release() noexcept;

  size_t mSize = 0;
  union {
    double mInline[kInline] = {};
    double* mHeap;
  };
};

// One stored point of one item. A point of a two-axis item has its index
// on the second axis in Point2; a one-axis point has Point2 0. An item has
// at most one record per point: storing the point again replaces its values.
struct CAcqRecord {
  int32_t Item = 0;
  int32_t Point = 0;
  int32_t Point2 = 0;
  int32_t ResType = 0;  // 1 standard, 3 sample
  CAcqValues Values;  // one per channel (result definition)
  double Extra = 0;
};

// What acquisition data gained after a copy of it was written: the
// standards and samples added since (with the information columns their
// rows brought), the flags that changed and the points stored since. A copy
// that grows during a run (the crash copy) appends one after each batch of
// points instead of writing the whole data again, so that a batch costs
// what the batch holds, not what the data holds.
class KVBASE_EXPORT CAcqDataGrowth : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CAcqDataGrowth"); }
  // Nothing was gained.
  bool Empty() const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;

 private:
  friend class CAcqData;
  // What one information table gained: columns added after its last one,
  // and rows, each cell in the table's column order.
  struct STable {
    std::vector<CParamDefRef> Columns;
    std::vector<std::vector<Variant>> Rows;
  };
  struct SFlags {
    int32_t ResType = 0;
    int32_t Item = 0;
    bool Measured = false;
    bool Excluded = false;
  };
  STable mStd;
  STable mSample;
  std::vector<SFlags> mFlags;
  std::vector<CAcqRecord> mRecords;
};

// The acquisition data of one result: the copy of the method it was
// measured with, the batch information, the standards and the samples (one
// information row and a measured and an excluded flag each), the stored
// points, the instruments used, stamps and correction curves.
// Item numbers count from 1 within their kind; result type 1 is a
// standard, 3 a sample. The axes and channels are those of the method copy.
class KVBASE_EXPORT CAcqData : public CStampedRecord {
 public:
  enum : int32_t { ResStandard = 1, ResSample = 3 };
  CAcqData();
  QString ClassID() const override { return QStringLiteral("CAcqData"); }


  // The method copy (never nullptr). SetMethod keeps a copy of pMethod.
  CMethAcquisRef Method() const { return mMethod; }
  void SetMethod(const CMethAcquis& pMethod);
  // Information tables with the columns of the method copy and no rows;
  // the batch information becomes the method's. Stored points stay.
  void SetupFromMethod();

  // Instruments used: identity sets, 1-based; setting one past the end
  // appends.
  int32_t InstInfoCount() const { return static_cast<int32_t>(mInstInfos.size()); }
  CParamSetRef InstInfo(int32_t pIndex) const;
  void SetInstInfo(int32_t pIndex, const CParamSet& pInfo);

  // Batch information, also item by item (1-based).
  CParamSetRef BatchInfo() const { return mBatchInfo; }
  void SetBatchInfo(const CParamSet& pInfo);
  int32_t BatchInfoCount() const { return mBatchInfo->Count(); }
  CParamDefRef BatchInfoDef(int32_t pIndex) const { return mBatchInfo->Def(pIndex); }
  Variant BatchInfoValue(int32_t pIndex) const { return mBatchInfo->Value(pIndex); }

  // Standards and samples. AddStd and AddSample append an item with the
  // information's values (columns it names that the table lacks are added)
  // and answer its number.
  int32_t AddStd(const CParamSet& pInfo) { return AddItem(ResStandard, pInfo); }
  int32_t AddSample(const CParamSet& pInfo) { return AddItem(ResSample, pInfo); }
  // An item measured again: its points and its measured flag go, and its
  // information becomes pInfo's, as AddStd and AddSample give a new one;
  // it keeps its number and its exclusion.
  void RenewItem(int32_t pResType, int32_t pIndex, const CParamSet& pInfo);
  CGenericListRef StdTable() const { return mStdTable; }
  CGenericListRef SampleTable() const { return mSampleTable; }
  int32_t StdCount() const { return mStdTable->RowCount(); }
  int32_t SampleCount() const { return mSampleTable->RowCount(); }
  // The information columns and the value of column pColumn of item pIndex:
  // the information every reader gets (below) without the two flags, which
  // Measured and Excluded answer, so that a flag column an older file's
  // table still holds is never read through them either.
  int32_t StdColCount() const { return InfoColCount(ResStandard) - 2; }
  CParamDefRef StdColDef(int32_t pColumn) const { return InfoColDef(ResStandard, CheckedInfoColumn(ResStandard, pColumn)); }
  Variant StdInfoValue(int32_t pColumn, int32_t pIndex) const {
    return InfoValue(ResStandard, CheckedInfoColumn(ResStandard, pColumn), pIndex);
  }
  int32_t SampleColCount() const { return InfoColCount(ResSample) - 2; }
  CParamDefRef SampleColDef(int32_t pColumn) const { return InfoColDef(ResSample, CheckedInfoColumn(ResSample, pColumn)); }
  Variant SampleInfoValue(int32_t pColumn, int32_t pIndex) const {
    return InfoValue(ResSample, CheckedInfoColumn(ResSample, pColumn), pIndex);
  }
  // The item's sample identifier ("" when the table has no such column).
  QString StdID(int32_t pIndex) const { return ItemID(ResStandard, pIndex); }
  QString SampleID(int32_t pIndex) const { return ItemID(ResSample, pIndex); }
  // The information of item pIndex of kind pResType as a new set.
  CParamSetRef ItemInfo(int32_t pResType, int32_t pIndex) const;
  void SetStdInfo(int32_t pRow, const CParamSet& pInfo) { SetInfo(ResStandard, pRow, pInfo); }
  void SetSampleInfo(int32_t pRow, const CParamSet& pInfo) { SetInfo(ResSample, pRow, pInfo); }
  // An item's information as every reader gets it (ItemInfo, the exports):
  // the columns of its table, then its measured and its excluded flag. The
  // flags are the data's own: an information set's items of their ids are
  // left out of the tables, and a column of theirs that a table holds (from
  // a file written before) is not read, so an item reads the same whenever
  // and from wherever its information was written.
  int32_t InfoColCount(int32_t pResType) const;
  CParamDefRef InfoColDef(int32_t pResType, int32_t pColumn) const;
  Variant InfoValue(int32_t pResType, int32_t pColumn, int32_t pIndex) const;
  // pColumn when it is one of the information's own columns (not a flag),
  // else Subscript out of range.
  int32_t CheckedInfoColumn(int32_t pResType, int32_t pColumn) const;
  // The items of kind pResType as a table of that information: one row
  // per item.
  CGenericListRef InfoTable(int32_t pResType) const;
  // Whether pID is the id of an item's flag ("Measured", "Excluded").
  static bool IsFlagID(const QString& pID);
  bool Measured(int32_t pResType, int32_t pIndex) const;
  void SetMeasured(int32_t pResType, int32_t pIndex, bool pOn);
  bool Excluded(int32_t pResType, int32_t pIndex) const;
  void SetExcluded(int32_t pResType, int32_t pIndex, bool pOn);
  // Removes the excluded standards and samples with their points; the
  // later items move up and their points are renumbered.
  void DeleteExcluded();

  // Instrument setup of the run (the method copy's parameters).
  int32_t SetupCount() const { return mMethod->ParamCount(); }
  CParamDefRef SetupDef(int32_t pIndex) const { return mMethod->ParamDef(pIndex); }
  Variant SetupValue(int32_t pIndex) const { return mMethod->ParamValue(pIndex); }
  // Axes and channels of the method copy.
  int32_t ScanDimCount() const { return mMethod->AxisCount(); }
  int32_t PointCount(int32_t pAxis) const;
  int32_t SubAxisCount(int32_t pAxis) const { return mMethod->SubAxisCount(pAxis); }
  CParamDefRef AxisDef(int32_t pAxis, int32_t pSubAxis) const { return mMethod->AxisDef(pAxis, pSubAxis); }
  double AxisValue(int32_t pAxis, int32_t pSubAxis, int32_t pPoint) const;
  int32_t ChannelCount() const { return mMethod->ResultDefCount(); }
  CResultDefRef ChannelDef(int32_t pIndex) const { return mMethod->ResultDef(pIndex); }

  // Stored points. Storing a point an item already has replaces the
  // record in its place; a new point appends one. The item must be one of
  // the table of its kind, and a point on an axis at most the method's
  // points there or kPointLimit, whichever is more, else 9. Without an
  // axis a curve is as long as its item's highest point, so there the
  // curves of all items together are held to kMapCellLimit points, as
  // many as one map lays out: a few points numbered high never cost
  // gigabytes when they are shown.
  static constexpr int32_t kPointLimit = 1 << 20;
  // The most cells Map lays out (128 MB of values). A 3D scan's axes hold a
  // few thousand points at most; a method whose axis tables ask for more is
  // damaged, and drawing it would cost gigabytes, so Map raises "Overflow"
  // (6) instead.
  static constexpr int64_t kMapCellLimit = int64_t{1} << 24;
  void StoreValues(int32_t pItem, int32_t pPoint, int32_t pResType, const CVector& pValues, double pExtra);
  void StoreMapValues(int32_t pItem, int32_t pXIndex, int32_t pYIndex, int32_t pResType, const CVector& pValues);
  int32_t RecordCount() const { return static_cast<int32_t>(mRecords.size()); }
  // How many times points already stored changed (one stored again, an
  // item's points dropped to be measured anew, the data read anew): a
  // count of records alone does not tell that they did.
  uint64_t Rewrites() const { return mRewrites; }
  // Records in the order their points were first stored; Point is the
  // point on axis 1, Point2 that on axis 2 of a map.
  const CAcqRecord& Record(int32_t pIndex) const;
  const CAcqRecord& MapRecord(int32_t pIndex) const { return Record(pIndex); }
  // Whether item pIndex of kind pResType holds a stored point.
  bool HoldsPoints(int32_t pResType, int32_t pIndex) const;
  // The curve of an item on axis 1: X the axis values, Y the item's values
  // of channel pChannel. Y has as many points as the axis; points that were
  // not stored are the missing-value marker. Without an axis the curve runs
  // over the stored point numbers. An item or channel the data does not
  // have fails with 9.
  void Curve(int32_t pResType, int32_t pIndex, int32_t pChannel, CVector& pX, CVector& pY) const;
  // The Y of the curve of every item of the kind, as Curve gives it (pY[i]
  // that of item i + 1), in one walk over the points: thousands of items
  // shown at once would otherwise walk them once an item. Each X is CurveX
  // of its Y's count.
  void Curves(int32_t pResType, int32_t pChannel, std::vector<CVector>& pY) const;
  // The X of a curve of pLength points: the values of axis 1, or without
  // an axis the point numbers from 1.
  void CurveX(int32_t pLength, CVector& pX) const;
  // The map of a two-axis item: X the values of axis 1, one matrix column
  // per point of axis 2 over the points of axis 1. Fails as Curve does.
  void Map(int32_t pResType, int32_t pIndex, int32_t pChannel, CVector& pX, CMatrix& pMatrix) const;
  // The map of every item of the kind, as Map gives each (pMaps[i] that of
  // item i + 1, pX the maps' X), in one walk over the points: an export of
  // many maps would otherwise walk them once a map.
  void Maps(int32_t pResType, int32_t pChannel, CVector& pX, std::vector<CMatrix>& pMaps) const;
  // Column pYStep of the map of every item of the kind, as Map gives it
  // (pY[i] that of item i + 1, pX the maps' X), in one walk over the
  // points; a step the maps do not have fails with 9, after what Map
  // checks.
  void StepCurves(int32_t pResType, int32_t pChannel, int32_t pYStep, CVector& pX, std::vector<CVector>& pY) const;

  // Correction curves; a raised count appends empty curves.
  int32_t CorrectionCount() const { return static_cast<int32_t>(mCorrections.size()); }
  void SetCorrectionCount(int32_t pCount);
  CCurveRef Correction(int32_t pIndex) const;

  CResultSetRef Results() const { return mResults; }

  // How far a written copy of the data had come: everything but the
  // information tables, the flags and the points as bytes, and for each
  // table its columns, its rows' values and flags, and how many points it
  // held.
  struct STableMark {
    uint64_t Revision = 0;  // the table's (CGenericList::Revision)
    int32_t Columns = 0;
    QByteArray ColumnBytes;  // the columns' definitions
    int32_t Rows = 0;
    std::vector<QByteArray> RowBytes;  // each row's values, column by column
    std::vector<uint8_t> Flags;  // bit 0 measured, bit 1 excluded
    // Whether the rows of the mark this one was made from are as they were.
    bool Kept = false;
  };
  struct SMark {
    QByteArray Frame;
    STableMark Std;
    STableMark Sample;
    size_t Records = 0;
    uint64_t Rewrites = 0;
  };
  SMark Mark() const;
  // What the data gained since pMark, which then moves on to the data as
  // it is; nullptr, and pMark unchanged, when the data changed in another
  // way (another method copy, stamp or instrument, a column changed or
  // removed, a value of an item changed, a point stored again, an item
  // removed, the whole data read anew): a copy must then be written whole.
  std::shared_ptr<CAcqDataGrowth> GrowthSince(SMark& pMark) const;
  // Adds what a copy's growth holds; one that does not fit the data is
  // damage ("DBBadRecord").
  void AddGrowth(const CAcqDataGrowth& pGrowth);

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  struct Flags {
    bool Measured = false;
    bool Excluded = false;
  };
  int32_t AddItem(int32_t pResType, const CParamSet& pInfo);
  // The information of item pIndex becomes pInfo's, flags left out.
  void SetInfo(int32_t pResType, int32_t pIndex, const CParamSet& pInfo);
  QString ItemID(int32_t pResType, int32_t pIndex) const;
  const CGenericListRef& TableOf(int32_t pResType) const;
  std::vector<Flags>& FlagsOf(int32_t pResType, int32_t pIndex);
  Flags FlagsAt(int32_t pResType, int32_t pIndex) const;
  // The Y of the curves of items pFirst to pLast (existing ones) of the
  // kind, in one walk over the points: of steps pFirstStep to pLastStep of
  // axis 2, pY[(item - pFirst) * steps + step - pFirstStep]; steps 0 to 0
  // are the curves Curve gives, steps from 1 the columns of Map.
  void ItemCurves(int32_t pResType, int32_t pFirst, int32_t pLast, int32_t pFirstStep, int32_t pLastStep,
                  int32_t pChannel, std::vector<std::vector<double>>& pY) const;
  // A map of more than kMapCellLimit cells fails with 6.
  void CheckMapCells() const;
  // The columns of those maps as ItemCurves gives them, and pX the maps'
  // X; fails as CheckMapCells does.
  void ItemMapColumns(int32_t pResType, int32_t pFirst, int32_t pLast, int32_t pFirstStep, int32_t pLastStep,
                      int32_t pChannel, CVector& pX, std::vector<std::vector<double>>& pColumns) const;
  // A matrix of the columns pFirst to pLast, which it takes.
  static void ToMatrix(std::vector<std::vector<double>>::iterator pFirst,
                       std::vector<std::vector<double>>::iterator pLast, CMatrix& pMatrix);
  // Whether curves run over the stored point numbers (there is no axis).
  bool CurvesByPoint() const { return !(ScanDimCount() >= 1 && SubAxisCount(1) >= 1); }
  // An existing item of the kind and a channel of the method copy, else 9.
  void CheckItemAndChannel(int32_t pResType, int32_t pIndex, int32_t pChannel) const;
  // Whether records are points StoreValues or StoreMapValues could have
  // stored (a file holding any other is damaged): the bounds are taken
  // from the data once, and each record is checked against them and
  // against the points before it.
  class CPointCheck;
  // Stores a record, replacing the one of the same item and point.
  void Store(CAcqRecord pRecord);
  // The items before the information tables: name, identity, stamps,
  // method copy, instruments and batch information.
  void WriteHeadItems(CDataBuffer& pBuffer) const;
  // The items of the data that a growth does not carry: all but the
  // information tables, the flags and the points.
  void WriteFrame(CDataBuffer& pBuffer) const;
  // pBefore: the table's mark when it was last written; the rows' bytes of
  // a table that has not changed since are taken from it.
  STableMark TableMark(int32_t pResType, const STableMark* pBefore = nullptr) const;
  // The frame's bytes as a mark compares them: the method's tables stand
  // by their revisions.
  QByteArray FrameState() const;
  void IndexRecords();
  // Data without an axis whose items hold a point each are readings, each
  // item's at point 1. Files written before numbered the reading by the
  // table row it was shown in, so that the curve of the nth item ran over
  // n points and a result's curves together over n(n + 1) / 2: those points
  // become 1.
  void OneReadingAtPointOne();

  // Where the record of an item's point is in mRecords: an open-addressed
  // table of record positions plus one (0 for a free slot), at most half
  // full, so that the hundreds of thousands of points of a map cost no
  // allocation each when they are stored or read.
  struct PointKey {
    int32_t ResType, Item, Point, Point2;
    bool operator==(const PointKey&) const = default;
  };
  static PointKey KeyOf(const CAcqRecord& pRecord) {
    return {pRecord.ResType, pRecord.Item, pRecord.Point, pRecord.Point2};
  }
  // The slot of pKey's record, or the free slot where it goes.
  size_t SlotOf(const PointKey& pKey) const;
  // Makes room in the table for pRecords records; an empty table is made
  // then for the records there are (data read from a file have none yet).
  void ReserveIndex(size_t pRecords);

  CMethAcquisRef mMethod;
  std::vector<CParamSetRef> mInstInfos;
  CParamSetRef mBatchInfo;
  CGenericListRef mStdTable;
  CGenericListRef mSampleTable;
  std::vector<Flags> mStdFlags;     // grown to the table's rows on use
  std::vector<Flags> mSampleFlags;
  std::vector<CAcqRecord> mRecords;
  std::vector<uint32_t> mRecordSlots;
  std::vector<CCurveRef> mCorrections;
  CResultSetRef mResults;
  // Counts the changes to points already stored (one stored again, items
  // removed, the data read anew), which a growth cannot carry.
  uint64_t mRewrites = 0;
};

using CAcqDataRef = std::shared_ptr<CAcqData>;
