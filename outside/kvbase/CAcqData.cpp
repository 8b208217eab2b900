#include "CAcqData.h"

#include <algorithm>

#include "CDataBuffer.h"
#include "CDataServices.h"
#include "CErrorService.h"
#include "KvMemberTable.h"
#include "KvNoValue.h"

KV_REGISTER_RECORD(CResultSet)
KV_REGISTER_RECORD(CAcqData)

namespace {
void CheckResType(int32_t pResType) {
  if (pResType != CAcqData::ResStandard && pResType != CAcqData::ResSample)
    CErrorService::Check(PlatformError::InvalidCall);
}
}  // namespace

CAcqData::CAcqData()
    : mMethod(std::make_shared<CMethAcquis>()),
      mBatchInfo(std::make_shared<CParamSet>()),
      mStdTable(std::make_shared<CGenericList>()),
      mSampleTable(std::make_shared<CGenericList>()),
      mResults(std::make_shared<CResultSet>()) {}

void CAcqData::SetMethod(const CMethAcquis& pMethod) {
  auto copy = std::make_shared<CMethAcquis>();
  copy->CopyFrom(pMethod);
  mMethod = copy;
}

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

CParamSetRef CAcqData::InstInfo(int32_t pIndex) const {
  KvCheckIndex(pIndex, InstInfoCount());
  return mInstInfos[static_cast<size_t>(pIndex - 1)];
}

void CAcqData::SetInstInfo(int32_t pIndex, const CParamSet& pInfo) {
  KvCheckIndex(pIndex, InstInfoCount() + 1);
  if (pIndex > InstInfoCount()) mInstInfos.push_back(nullptr);
  mInstInfos[static_cast<size_t>(pIndex - 1)] = pInfo.Clone();
}

void CAcqData::SetBatchInfo(const CParamSet& pInfo) { mBatchInfo = pInfo.Clone(); }

const CGenericListRef& CAcqData::TableOf(int32_t pResType) const {
  CheckResType(pResType);
  return pResType == ResStandard ? mStdTable : mSampleTable;
}

int32_t CAcqData::AddItem(int32_t pResType, const CParamSet& pInfo) {
  const CGenericListRef& table = TableOf(pResType);
  int32_t row = table->AddRow();
  table->SetRowParams(row, pInfo);
  return row;
}

QString CAcqData::ItemID(int32_t pResType, int32_t pIndex) const {
  const CGenericListRef& table = TableOf(pResType);
  KvCheckIndex(pIndex, table->RowCount());
  int32_t col = table->IndexOf(CDataServices::SampleIDKey());
  return col > 0 ? table->Value(col, pIndex).ToString() : QString();
}

CParamSetRef CAcqData::ItemInfo(int32_t pResType, int32_t pIndex) const {
  CParamSetRef info = std::make_shared<CParamSet>();
  info->CopyFrom(*TableOf(pResType)->RowParams(pIndex));
  return info;
}

std::vector<CAcqData::Flags>& CAcqData::FlagsOf(int32_t pResType, int32_t pIndex) {
  KvCheckIndex(pIndex, TableOf(pResType)->RowCount());
  std::vector<Flags>& flags = pResType == ResStandard ? mStdFlags : mSampleFlags;
  if (static_cast<int32_t>(flags.size()) < pIndex) flags.resize(static_cast<size_t>(pIndex));
  return flags;
}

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

void CAcqData::DeleteExcluded() {
  for (int32_t resType : {int32_t(ResStandard), int32_t(ResSample)}) {
    const CGenericListRef& table = TableOf(resType);
    std::vector<Flags>& flags = resType == ResStandard ? mStdFlags : mSampleFlags;
    // New number of every old item; 0 for a deleted one.
    std::vector<int32_t> renumber(static_cast<size_t>(table->RowCount()) + 1, 0);
    int32_t next = 0;
    for (int32_t row = 1; row <= table->RowCount(); ++row)
      renumber[static_cast<size_t>(row)] = Excluded(resType, row) ? 0 : ++next;
    for (int32_t row = table->RowCount(); row >= 1; --row) {
      if (renumber[static_cast<size_t>(row)] != 0) continue;
      table->RemoveRow(row);
      if (row <= static_cast<int32_t>(flags.size())) flags.erase(flags.begin() + (row - 1));
    }
    std::vector<CAcqRecord> kept;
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
}

int32_t CAcqData::PointCount(int32_t pAxis) const {
  return pAxis <= mMethod->AxisCount() ? mMethod->PointCount(pAxis) : 0;
}

double CAcqData::AxisValue(int32_t pAxis, int32_t pSubAxis, int32_t pPoint) const {
  return mMethod->PointValue(pAxis, pSubAxis, pPoint);
}

void CAcqData::StoreValues(int32_t pItem, int32_t pPoint, int32_t pResType, const CVector& pValues, double pExtra) {
  CheckResType(pResType);
  if (pItem < 1 || pPoint < 1) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  mRecords.push_back(CAcqRecord{pItem, pPoint, 0, pResType, pValues.Values(), pExtra});
}

void CAcqData::StoreMapValues(int32_t pItem, int32_t pXIndex, int32_t pYIndex, int32_t pResType,
                              const CVector& pValues) {
  CheckResType(pResType);
  if (pItem < 1 || pXIndex < 1 || pYIndex < 1) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  mRecords.push_back(CAcqRecord{pItem, pXIndex, pYIndex, pResType, pValues.Values(), 0});
}

const CAcqRecord& CAcqData::Record(int32_t pIndex) const {
  KvCheckIndex(pIndex, RecordCount());
  return mRecords[static_cast<size_t>(pIndex - 1)];
}

int32_t CAcqData::CurveLength(int32_t pResType, int32_t pIndex) const {
  if (ScanDimCount() >= 1 && SubAxisCount(1) >= 1) return PointCount(1);
  int32_t length = 0;
  for (const CAcqRecord& record : mRecords)
    if (record.ResType == pResType && record.Item == pIndex) length = std::max(length, record.Point);
  return length;
}

void CAcqData::Curve(int32_t pResType, int32_t pIndex, int32_t pChannel, CVector& pX, CVector& pY) const {
  CheckResType(pResType);
  if (pChannel < 1) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  const int32_t length = CurveLength(pResType, pIndex);
  const bool hasAxis = ScanDimCount() >= 1 && SubAxisCount(1) >= 1;
  std::vector<double> x(static_cast<size_t>(length));
  for (int32_t p = 1; p <= length; ++p) x[static_cast<size_t>(p - 1)] = hasAxis ? AxisValue(1, 1, p) : p;
  std::vector<double> y(static_cast<size_t>(length), kNoValueNumber);
  for (const CAcqRecord& record : mRecords) {
    if (record.ResType != pResType || record.Item != pIndex || record.Point2 != 0) continue;
    if (record.Point > length || pChannel > static_cast<int32_t>(record.Values.size())) continue;
    y[static_cast<size_t>(record.Point - 1)] = record.Values[static_cast<size_t>(pChannel - 1)];
  }
  pX.SetValues(std::move(x));
  pY.SetValues(std::move(y));
}

void CAcqData::Map(int32_t pResType, int32_t pIndex, int32_t pChannel, CVector& pX, CMatrix& pMatrix) const {
  CheckResType(pResType);
  if (pChannel < 1) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  const int32_t rows = PointCount(1);
  const int32_t cols = PointCount(2);
  std::vector<double> x(static_cast<size_t>(rows));
  for (int32_t p = 1; p <= rows; ++p) x[static_cast<size_t>(p - 1)] = AxisValue(1, 1, p);
  pMatrix.Init(cols, rows);
  for (const CAcqRecord& record : mRecords) {
    if (record.ResType != pResType || record.Item != pIndex || record.Point2 < 1) continue;
    if (record.Point > rows || record.Point2 > cols || pChannel > static_cast<int32_t>(record.Values.size())) continue;
    pMatrix.SetItem(record.Point2, record.Point, record.Values[static_cast<size_t>(pChannel - 1)]);
  }
  pX.SetValues(std::move(x));
}

void CAcqData::SetCorrectionCount(int32_t pCount) {
  if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
  while (CorrectionCount() > pCount) mCorrections.pop_back();
  while (CorrectionCount() < pCount) mCorrections.push_back(std::make_shared<CCurve>());
}

CCurveRef CAcqData::Correction(int32_t pIndex) const {
  KvCheckIndex(pIndex, CorrectionCount());
  return mCorrections[static_cast<size_t>(pIndex - 1)];
}

void CAcqData::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mName);
  pBuffer.WriteString(mIdentity);
  mStamps->Save(pBuffer);
  mMethod->Save(pBuffer);
  KvWriteRecords(pBuffer, mInstInfos);
  mBatchInfo->Save(pBuffer);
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
  for (const CAcqRecord& record : mRecords) {
    pBuffer.WriteLong(record.Item);
    pBuffer.WriteLong(record.Point);
    pBuffer.WriteLong(record.Point2);
    pBuffer.WriteLong(record.ResType);
    KvWriteDoubles(pBuffer, record.Values);
    pBuffer.WriteDouble(record.Extra);
  }
  KvWriteRecords(pBuffer, mCorrections);
  mResults->Save(pBuffer);
}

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
    const int32_t rows = pBuffer.ReadCount(2);
    flags->resize(static_cast<size_t>(rows));
    for (Flags& f : *flags) {
      f.Measured = pBuffer.ReadBool();
      f.Excluded = pBuffer.ReadBool();
    }
  }
  if (read.mStdFlags.size() > static_cast<size_t>(read.mStdTable->RowCount()) ||
      read.mSampleFlags.size() > static_cast<size_t>(read.mSampleTable->RowCount()))
    CErrorService::Check(RecordError::BadRecord());
  const int32_t records = pBuffer.ReadCount(28);
  read.mRecords.reserve(static_cast<size_t>(records));
  for (int32_t i = 0; i < records; ++i) {
    CAcqRecord record;
    record.Item = pBuffer.ReadLong();
    record.Point = pBuffer.ReadLong();
    record.Point2 = pBuffer.ReadLong();
    record.ResType = pBuffer.ReadLong();
    record.Values = KvReadDoubles(pBuffer);
    record.Extra = pBuffer.ReadDouble();
    read.mRecords.push_back(std::move(record));
  }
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
  mCorrections = std::move(read.mCorrections);
  mResults = read.mResults;
}

bool CAcqData::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  using T = CAcqData;
  using V = const Variant&;
  auto l = [](const Args& a, size_t i) { return ArgAt(a, i).ToLong(); };
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Method", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Method())); })
          .Get("StdCount", [](T& o, Args&) { return Variant(o.StdCount()); })
          .Get("SampleCount", [](T& o, Args&) { return Variant(o.SampleCount()); })
          .Get("StdID", [l](T& o, Args& a) { return Variant(o.StdID(l(a, 0))); })
          .Get("SampleID", [l](T& o, Args& a) { return Variant(o.SampleID(l(a, 0))); })
          .Get("StdMeasured", [l](T& o, Args& a) { return Variant(o.Measured(ResStandard, l(a, 0))); })
          .Let("StdMeasured", [l](T& o, Args& a, V v) { o.SetMeasured(ResStandard, l(a, 0), v.ToBool()); })
          .Get("SampleMeasured", [l](T& o, Args& a) { return Variant(o.Measured(ResSample, l(a, 0))); })
          .Let("SampleMeasured", [l](T& o, Args& a, V v) { o.SetMeasured(ResSample, l(a, 0), v.ToBool()); })
          .Get("StdExcluded", [l](T& o, Args& a) { return Variant(o.Excluded(ResStandard, l(a, 0))); })
          .Let("StdExcluded", [l](T& o, Args& a, V v) { o.SetExcluded(ResStandard, l(a, 0), v.ToBool()); })
          .Get("SampleExcluded", [l](T& o, Args& a) { return Variant(o.Excluded(ResSample, l(a, 0))); })
          .Let("SampleExcluded", [l](T& o, Args& a, V v) { o.SetExcluded(ResSample, l(a, 0), v.ToBool()); })
          .Get("RecordCount", [](T& o, Args&) { return Variant(o.RecordCount()); })
          .Get("CorrectionCount", [](T& o, Args&) { return Variant(o.CorrectionCount()); })
          .Let("CorrectionCount", [](T& o, Args&, V v) { o.SetCorrectionCount(v.ToLong()); })
          .Get("Correction", [l](T& o, Args& a) { return Variant(Variant::ObjectRef(o.Correction(l(a, 0)))); })
          .Get("DeleteExcluded", [](T& o, Args&) {
            o.DeleteExcluded();
            return Variant();
          });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CStampedRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
