#pragma once
#include <QString>

#include "platform/AutoObject.h"
#include "KVGraphData.h"

// A copy of a graph's two axes as they stand when it is taken: caption,
// unit, format, whether the maximum follows the data, and the present ends.
// Min and Max (axis, value by reference) also write the end into their
// second argument, as callers by name expect.
class KVGraphAxes : public CAutoObject {
 public:
  explicit KVGraphAxes(const KVGraphData& pData);

  double Min(int pAxis) const { return mAxes[Slot(pAxis)].Min; }
  double Max(int pAxis) const { return mAxes[Slot(pAxis)].Max; }
  const KVAxis& Axis(int pAxis) const { return mAxes[Slot(pAxis)]; }

 private:
  static int Slot(int pAxis);
  // Min and Max hold the present ends here.
  KVAxis mAxes[2];
};

// The curves selected when it is taken: Count, and CurveIndex (i) for i from
// 1 to Count, the curve numbers in the order they were selected.
class KVGraphSelection : public CAutoObject {
 public:
  explicit KVGraphSelection(std::vector<int> pCurves);
  int Count() const { return static_cast<int>(mCurves.size()); }
  int CurveIndex(int pIndex) const;

 private:
  std::vector<int> mCurves;
};
