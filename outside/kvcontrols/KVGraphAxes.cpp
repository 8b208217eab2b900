/*
 * Builds by-name snapshots of a graph: KVGraphAxes copies both axes with their present ends when
 * constructed, and KVGraphSelection keeps a list of selected curve numbers. Axis numbers and
 * selection indices count from 1 and are checked against CErrorService.
 */
#include "KVGraphAxes.h"

#include "kvbase/CErrorService.h"

KVGraphAxes::KVGraphAxes(const KVGraphData& pData) {
  for (int axis = 1; axis <= 2; ++axis) {
    KVAxis& copy = mAxes[axis - 1];
    copy = pData.Axis(axis);
    // Overwrites the copied set ends with the present ends, so the snapshot shows what the graph
    // currently spans.
    pData.PresentEnds(axis, copy.Min, copy.Max);
  }
  // Builds the Min or Max handler; when a second argument is given, the end is also written into
  // it, as Max(2, v) fills v.
  auto end = [this](bool pMax) {
    return [this, pMax](Args& a) {
      RequireArgs(a, 1);
      const double value = pMax ? Max(a[0].ToLong()) : Min(a[0].ToLong());
      if (a.size() > 1) a[1] = Variant(value);
      return Variant(value);
    };
  };
  DefineMethod("Min", end(false));
  DefineMethod("Max", end(true));
  DefineProperty("Caption", [this](Args& a) {
    RequireArgs(a, 1);
    return Variant(Axis(a[0].ToLong()).Caption);
  });
  DefineProperty("Unit", [this](Args& a) {
    RequireArgs(a, 1);
    return Variant(Axis(a[0].ToLong()).Unit);
  });
  DefineProperty("Format", [this](Args& a) {
    RequireArgs(a, 1);
    return Variant(Axis(a[0].ToLong()).Format);
  });
  DefineProperty("AutoMax", [this](Args& a) {
    RequireArgs(a, 1);
    return Variant(Axis(a[0].ToLong()).AutoMax);
  });
}

int KVGraphAxes::Slot(int pAxis) {
  // Only 1 (x) and 2 (y) are valid; axis 1 maps to slot 0.
  if (pAxis != 1 && pAxis != 2) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return pAxis - 1;
}

KVGraphSelection::KVGraphSelection(std::vector<int> pCurves) : mCurves(std::move(pCurves)) {
  DefineProperty("Count", [this](Args&) { return Variant(int32_t(Count())); });
  DefineProperty("CurveIndex", [this](Args& a) {
    RequireArgs(a, 1);
    return Variant(int32_t(CurveIndex(a[0].ToLong())));
  });
}

int KVGraphSelection::CurveIndex(int pIndex) const {
  // With three curves selected, CurveIndex(3) reads mCurves[2].
  if (pIndex < 1 || pIndex > Count()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return mCurves[pIndex - 1];
}
