/*
 * Keeps a graph's model apart from drawing: curves with their points and cached extents, limit
 * bands, two axes, the zoom, the cursors and the selection, with curves, bands and axes numbered
 * from 1. SetCurveData replaces a curve's points, drops its cached outline and runs Measure, which
 * recomputes the sortedness flag and the extent that DataExtent and autoscaling read. PresentEnds
 * settles the ends shown on each axis with this precedence: zoom, then automatic scaling, then the
 * set ends with an optional AutoMax stretch. The axis setters clear the zoom and that axis's
 * autoscale, and FullView clears the zoom and both autoscales.
 */
#include "KVGraphData.h"

#include <algorithm>
#include <cmath>

#include "kvbase/CErrorService.h"
#include "kvbase/KvNoValue.h"
#include "KVText.h"

// Turns axis 1 or 2 into array slot 0 or 1. Any other number is reported as SubscriptOutOfRange
// through CErrorService::Check.
int KVGraphData::AxisSlot(int pAxis) {
  if (pAxis != 1 && pAxis != 2) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return pAxis - 1;
}

int KVGraphData::AddCurve(const QString& pName) {
  KVCurve curve;
  curve.Name = pName;
  // The default Z is the curve's 1-based number, so the third curve "Temp" sits at 3. A parsed
  // number in the name replaces it.
  curve.Z = CurveCount() + 1;
  // A curve named "ID(400.0)" sits at 400 in the colour map.
  const int open = pName.lastIndexOf('(');
  if (open >= 0 && pName.endsWith(')')) {
    double z = 0;
    // Takes the text between the last '(' and the final ')'. For "ID(400.0)", open is 2 and the
    // size is 9, so mid(3, 5) gives "400.0". If the parse fails, Z keeps its default.
    if (KVText::ParseNumber(pName.mid(open + 1, pName.size() - open - 2), z)) curve.Z = z;
  }
  mCurves.push_back(std::move(curve));
  return CurveCount();
}

void KVGraphData::Clear() {
  mCurves.clear();
  // The selection holds curve numbers, which lose their meaning once the curves go. Bands are left
  // in place.
  mSelected.clear();
}

const KVCurve& KVGraphData::Curve(int pIndex) const {
  if (pIndex < 1 || pIndex > CurveCount()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return mCurves[pIndex - 1];
}

int KVGraphData::AddBand(const KVBand& pBand) {
  mBands.push_back(pBand);
  return BandCount();
}

const KVBand& KVGraphData::Band(int pIndex) const {
  if (pIndex < 1 || pIndex > BandCount()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return mBands[pIndex - 1];
}

// Does one pass over the drawn pairs. The order test comes before the missing-point skip, so every
// point's x takes part in it, but only finite, non-marker points widen the extent.
void KVGraphData::Measure(KVCurve& pCurve) {
  pCurve.HasData = false;
  pCurve.Sorted = true;
  // Starts below every x, so the first point can never mark the curve unsorted.
  double previous = -HUGE_VAL;
  const int n = pCurve.Points();
  for (int i = 0; i < n; ++i) {
    const double x = pCurve.X[i];
    const double y = pCurve.Y[i];
    if (x < previous) pCurve.Sorted = false;
    previous = x;
    // The marker is compared inline: this runs for every point of every
    // curve set.
    if (x == kNoValueNumber || y == kNoValueNumber || !std::isfinite(x) || !std::isfinite(y)) continue;
    // The first usable point seeds all four ends. With no usable point, HasData stays false and
    // the ends keep their old values.
    if (!pCurve.HasData) {
      pCurve.XMin = pCurve.XMax = x;
      pCurve.YMin = pCurve.YMax = y;
      pCurve.HasData = true;
    } else {
      pCurve.XMin = std::min(pCurve.XMin, x);
      pCurve.XMax = std::max(pCurve.XMax, x);
      pCurve.YMin = std::min(pCurve.YMin, y);
      pCurve.YMax = std::max(pCurve.YMax, y);
    }
  }
}

bool KVGraphData::SetCurveData(int pIndex, std::vector<double> pX, std::vector<double> pY) {
  // Called only for its range check on pIndex.
  Curve(pIndex);
  KVCurve& curve = mCurves[pIndex - 1];
  const int before = curve.Points();
  // Comparing the earlier points costs far less than drawing them again.
  const bool grew = before > 0 && static_cast<int>(std::min(pX.size(), pY.size())) > before &&
                    std::equal(curve.X.begin(), curve.X.begin() + before, pX.begin()) &&
                    std::equal(curve.Y.begin(), curve.Y.begin() + before, pY.begin());
  curve.X = std::move(pX);
  curve.Y = std::move(pY);
  // OutlineOf tests only the x mapping, so the new points must drop the cached outline here.
  curve.Outline.Valid = false;
  Measure(curve);
  return grew;
}

void KVGraphData::SetCurveZ(int pIndex, double pZ) {
  Curve(pIndex);
  mCurves[pIndex - 1].Z = pZ;
}

KVAxis& KVGraphData::Axis(int pAxis) { return mAxes[AxisSlot(pAxis)]; }
const KVAxis& KVGraphData::Axis(int pAxis) const { return mAxes[AxisSlot(pAxis)]; }

void KVGraphData::SetAxisMin(int pAxis, double pValue) {
  Axis(pAxis).Min = pValue;
  // Only the axis being set loses its autoscale. The single zoom rectangle covers both axes, so
  // both lose the zoom.
  mAutoScaled[pAxis - 1] = false;
  mZoomed = false;
}

void KVGraphData::SetAxisMax(int pAxis, double pValue) {
  Axis(pAxis).Max = pValue;
  mAutoScaled[pAxis - 1] = false;
  mZoomed = false;
}

// Leaves the zoom and the autoscale as they are; AutoMax only acts in PresentEnds when neither is
// on.
void KVGraphData::SetAutoMax(int pAxis, bool pOn) { Axis(pAxis).AutoMax = pOn; }

// Without any curve that has data, it returns false and leaves pMin and pMax untouched.
bool KVGraphData::DataExtent(int pAxis, double& pMin, double& pMax) const {
  const int slot = AxisSlot(pAxis);
  bool any = false;
  for (const KVCurve& curve : mCurves) {
    if (!curve.HasData) continue;
    double lo = 0, hi = 0;
    if (slot == 0) {
      lo = curve.XMin, hi = curve.XMax;
    } else if (mMode == Mode::ColourMap) {
      lo = hi = curve.Z;
    } else {
      lo = curve.YMin, hi = curve.YMax;
    }
    // The first curve with data seeds both ends; later curves only widen them.
    pMin = any ? std::min(pMin, lo) : lo;
    pMax = any ? std::max(pMax, hi) : hi;
    any = true;
  }
  return any;
}

void KVGraphData::PresentEnds(int pAxis, double& pMin, double& pMax) const {
  const int slot = AxisSlot(pAxis);
  // mZoom holds data units and is normalised, so top() is the lower y end, not the screen top.
  if (mZoomed) {
    pMin = slot == 0 ? mZoom.left() : mZoom.top();
    pMax = slot == 0 ? mZoom.right() : mZoom.bottom();
    return;
  }
  const KVAxis& axis = mAxes[slot];
  pMin = axis.Min;
  pMax = axis.Max;
  double lo = 0, hi = 0;
  // Without data, the set ends stand. With AutoMax, Min 0 and a highest point of 200, the max
  // becomes 200 + 200 × 0.05 = 210. The final check turns equal ends of 5 into 5..5.5, and 0 into
  // 0..1.
  if (DataExtent(pAxis, lo, hi)) {
    if (mAutoScaled[slot]) {
      pMin = lo;
      pMax = hi;
    } else if (axis.AutoMax && hi > pMin) {
      // A little room above the highest point: a flat trace at the top (a
      // time drive) would otherwise lie on the frame and be cut away.
      pMax = hi + (hi - pMin) * kAutoMaxHeadroom;
    }
  }
  // A single point or equal ends still need a range to draw in.
  if (!(pMax > pMin)) pMax = pMin + (pMin == 0 ? 1 : std::abs(pMin) * 0.1);
}

void KVGraphData::AutoScale(int pAxis) {
  // The data extent is used as it is, with no headroom.
  mAutoScaled[AxisSlot(pAxis)] = true;
  mZoomed = false;
}

void KVGraphData::ZoomTo(const QRectF& pData) {
  const QRectF area = pData.normalized();
  // The negated tests also reject NaN sizes. A rejected rectangle leaves the zoom state unchanged.
  if (!(area.width() > 0) || !(area.height() > 0)) return;
  mZoom = area;
  mZoomed = true;
}

// With x at 0..10 and a factor of 0.5, the centre is 5 and the half width 2.5, giving 2.5..7.5. A
// factor of 0 yields an empty rectangle, which ZoomTo ignores.
void KVGraphData::ZoomBy(double pFactor) {
  double x0, x1, y0, y1;
  PresentEnds(1, x0, x1);
  PresentEnds(2, y0, y1);
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double hw = (x1 - x0) / 2 * pFactor, hh = (y1 - y0) / 2 * pFactor;
  ZoomTo(QRectF(QPointF(cx - hw, cy - hh), QPointF(cx + hw, cy + hh)));
}

// Returns both axes to their set ends, with AutoMax still applied.
void KVGraphData::FullView() {
  mZoomed = false;
  mAutoScaled[0] = mAutoScaled[1] = false;
}

void KVGraphData::ShowCursor(int pAxis, bool pShow) {
  const int slot = AxisSlot(pAxis);
  // Acts only when a hidden cursor is shown. A position strictly inside the shown range is kept;
  // otherwise, with 0..10 shown and the cursor at 12, it moves to 5.
  if (pShow && !mCursorShown[slot]) {
    // A cursor appears in the middle of what is shown.
    double lo = 0, hi = 0;
    PresentEnds(pAxis, lo, hi);
    if (mCursorPos[slot] <= lo || mCursorPos[slot] >= hi) mCursorPos[slot] = (lo + hi) / 2;
  }
  mCursorShown[slot] = pShow;
}

bool KVGraphData::IsSelected(int pIndex) const {
  return std::find(mSelected.begin(), mSelected.end(), pIndex) != mSelected.end();
}

// With pAdd false the selection is replaced; with pAdd true the curve is appended. A number
// already selected is never added twice.
void KVGraphData::Select(int pIndex, bool pAdd) {
  Curve(pIndex);
  if (!pAdd) mSelected.clear();
  if (!IsSelected(pIndex)) mSelected.push_back(pIndex);
}

// Removes every occurrence; a number not in the selection is ignored.
void KVGraphData::Deselect(int pIndex) { mSelected.erase(std::remove(mSelected.begin(), mSelected.end(), pIndex), mSelected.end()); }
