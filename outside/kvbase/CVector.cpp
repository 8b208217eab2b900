/*
 * Keeps a vector of doubles numbered from 1, saved as a count followed by the values, and answers
 * Count, Item, SetItem, Init and Resize to callers by name. Init and Resize fill new places with
 * the missing-value marker, and AppendOnGrid stops appending once the vector reaches the grid
 * size.
 */
#include "CVector.h"

#include <algorithm>

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CParamSet.h"
#include "KvMemberTable.h"
#include "KvNoValue.h"

KV_REGISTER_RECORD(CVector)

void KvWriteDoubles(CDataBuffer& pBuffer, const std::vector<double>& pValues) {
  pBuffer.WriteLong(static_cast<int32_t>(pValues.size()));
  for (double value : pValues) pBuffer.WriteDouble(value);
}

std::vector<double> KvReadDoubles(CDataBuffer& pBuffer) {
  // 8 is the size of one double, passed to ReadCount as the least number of bytes each item takes.
  int32_t count = pBuffer.ReadCount(8);
  std::vector<double> values(static_cast<size_t>(count));
  for (double& value : values) value = pBuffer.ReadDouble();
  return values;
}

void CVector::Init(int32_t pCount) {
  if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
  mValues.assign(static_cast<size_t>(pCount), kNoValueNumber);
}

void CVector::Resize(int32_t pCount) {
  if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
  mValues.resize(static_cast<size_t>(pCount), kNoValueNumber);
}

int32_t CVector::AppendOnGrid(const std::vector<double>& pBatch, int32_t pGridCount) {
  const int32_t first = Count() + 1;
  // With 5 items and a grid of 8, room is 3, so a batch of 4 adds only its first 3 values and the
  // call answers 6. When Count already reaches or passes the grid, max keeps room at 0: nothing is
  // added and the answer is Count() + 1.
  const size_t room = static_cast<size_t>(std::max(0, pGridCount - Count()));
  mValues.insert(mValues.end(), pBatch.begin(),
                 pBatch.begin() + static_cast<std::ptrdiff_t>(std::min(room, pBatch.size())));
  return first;
}

double CVector::Item(int32_t pIndex) const {
  // KvCheckIndex refuses anything outside 1..Count before the index is shifted to a 0-based
  // position.
  KvCheckIndex(pIndex, Count());
  return mValues[static_cast<size_t>(pIndex - 1)];
}

void CVector::SetItem(int32_t pIndex, double pValue) {
  KvCheckIndex(pIndex, Count());
  mValues[static_cast<size_t>(pIndex - 1)] = pValue;
}

void CVector::WriteItems(CDataBuffer& pBuffer) const { KvWriteDoubles(pBuffer, mValues); }

// The whole content is replaced by what was read.
void CVector::ReadItems(CDataBuffer& pBuffer, int32_t) { mValues = KvReadDoubles(pBuffer); }

bool CVector::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  using T = CVector;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Count", [](T& o, Args&) { return Variant(o.Count()); })
          .Get("Item", [](T& o, Args& a) { return Variant(o.Item(ArgAt(a, 0).ToLong())); })
          .Let("Item", [](T& o, Args& a, const Variant& v) { o.SetItem(ArgAt(a, 0).ToLong(), v.ToDouble()); })
          .Get("SetItem",
               [](T& o, Args& a) {
                 o.SetItem(ArgAt(a, 0).ToLong(), ArgAt(a, 1).ToDouble());
                 return Variant();
               })
          .Get("Init", [](T& o, Args& a) { o.Init(ArgAt(a, 0).ToLong()); return Variant(); })
          .Get("Resize", [](T& o, Args& a) { o.Resize(ArgAt(a, 0).ToLong()); return Variant(); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
