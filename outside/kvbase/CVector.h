#pragma once
#include <vector>

#include "CRecord.h"

// A vector of doubles addressed 1..Count.
class KVBASE_EXPORT CVector : public CRecord {
 public:
  CVector() = default;
  explicit CVector(std::vector<double> pValues) : mValues(std::move(pValues)) {}
  QString ClassID() const override { return QStringLiteral("CVector"); }

  int32_t Count() const { return static_cast<int32_t>(mValues.size()); }
  // pCount items, each the missing-value marker.
  void Init(int32_t pCount);
  // Keeps the first items; new items are the missing-value marker.
  void Resize(int32_t pCount);
  double Item(int32_t pIndex) const;
  void SetItem(int32_t pIndex, double pValue);
  const std::vector<double>& Values() const { return mValues; }
  void SetValues(std::vector<double> pValues) { mValues = std::move(pValues); }
  // Adds pValues after the last item; what is there is not copied again.
  void Append(const std::vector<double>& pValues) { mValues.insert(mValues.end(), pValues.begin(), pValues.end()); }
  // Appends the values of a batch an instrument delivered while they fall
  // on a grid of pGridCount points; those beyond it have no place on the
  // measurement's axis and go. Answers the number of the first new item
  // (Count() + 1 when none was taken).
  int32_t AppendOnGrid(const std::vector<double>& pBatch, int32_t pGridCount);
  bool IsEqual(const CVector& pOther) const { return mValues == pOther.mValues; }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  std::vector<double> mValues;
};

using CVectorRef = std::shared_ptr<CVector>;

// Vector items travel as a Long count and the doubles; owners of several
// vectors (curves, matrices) write them through these without a frame.
KVBASE_EXPORT void KvWriteDoubles(CDataBuffer& pBuffer, const std::vector<double>& pValues);
KVBASE_EXPORT std::vector<double> KvReadDoubles(CDataBuffer& pBuffer);
