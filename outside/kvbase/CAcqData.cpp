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
  IndexRecords();
}

int32_t CAcqData::PointCount(int32_t pAxis) const {
  return pAxis <= mMethod->AxisCount() ? mMethod->PointCount(pAxis) : 0;
}

double CAcqData::AxisValue(int32_t pAxis, int32_t pSubAxis, int32_t pPoint) const {
  return mMethod->PointValue(pAxis, pSubAxis, pPoint);
}

size_t CAcqData::PointKeyHash::operator()(const PointKey& pKey) const {
  // Item and point numbers stay far below 2^21; the mix only has to spread.
  const uint64_t packed = (uint64_t(uint32_t(pKey.Point)) << 32 | uint32_t(pKey.Point2)) * 0x9E3779B97F4A7C15ull;
  return size_t(packed ^ (uint64_t(uint32_t(pKey.Item)) << 2 | uint32_t(pKey.ResType & 3)));
}

void CAcqData::Store(CAcqRecord pRecord) {
  const auto [at, added] = mRecordIndex.try_emplace(KeyOf(pRecord), mRecords.size());
  if (added)
    mRecords.push_back(std::move(pRecord));
  else
    mRecords[at->second] = std::move(pRecord);
}

void CAcqData::IndexRecords() {
  mRecordIndex.clear();
  for (size_t i = 0; i < mRecords.size(); ++i) mRecordIndex.emplace(KeyOf(mRecords[i]), i);
}

void CAcqData::StoreValues(int32_t pItem, int32_t pPoint, int32_t pResType, const CVector& pValues, double pExtra) {
  CheckResType(pResType);
  if (pItem < 1 || pPoint < 1) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  Store(CAcqRecord{pItem, pPoint, 0, pResType, pValues.Values(), pExtra});
}

void CAcqData::StoreMapValues(int32_t pItem, int32_t pXIndex, int32_t pYIndex, int32_t pResType,
                              const CVector& pValues) {
  CheckResType(pResType);
  if (pItem < 1 || pXIndex < 1 || pYIndex < 1) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  Store(CAcqRecord{pItem, pXIndex, pYIndex, pResType, pValues.Values(), 0});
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

void CAcqData::CheckItemAndChannel(int32_t pResType, int32_t pIndex, int32_t pChannel) const {
  KvCheckIndex(pIndex, TableOf(pResType)->RowCount());
  KvCheckIndex(pChannel, ChannelCount());
}

void CAcqData::Curve(int32_t pResType, int32_t pIndex, int32_t pChannel, CVector& pX, CVector& pY) const {
  CheckItemAndChannel(pResType, pIndex, pChannel);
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
  CheckItemAndChannel(pResType, pIndex, pChannel);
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
    // Data stored before a point was replaced in place may hold it twice:
    // the later values are the ones that counted, so they stay.
    read.Store(std::move(record));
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
  mRecordIndex = std::move(read.mRecordIndex);
  mCorrections = std::move(read.mCorrections);
  mResults = read.mResults;
}

namespace {
// A record handed to a caller by name: the numbers into the by-reference
// arguments from pFirst on, the values into the CVector argument after them
// and the further value last. pMap also hands out the point on axis 2.
void AcqRecordIntoArgs(const CAcqRecord& pRecord, bool pMap, Args& pArgs) {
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
            const Variant value(o.AxisValue(l(a, 0), l(a, 1), l(a, 2)));
            if (a.size() > 3) a[3] = value;
            return value;
          })
          .Get("ChannelCount", [](T& o, Args&) { return Variant(o.ChannelCount()); })
          .Get("ChannelDef", [](T& o, Args& a) { return obj(o.ChannelDef(l(a, 0))); })
          .Get("StoreValues", [](T& o, Args& a) {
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
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CStampedRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
