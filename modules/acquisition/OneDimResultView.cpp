/*
 * Re-samples a one-axis result table when its grid changes. RegridTable reads the old grid as
 * numbers and writes the new grid into column 1. It then fills each item cell from the old column
 * through FindBracket and InterpolateAt. GridCount checks the row count before any table is sized.
 * SyncRowToCursor maps a graph's x cursor onto a grid row.
 */
#include "OneDimResultView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CMathUtil.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "platform/PlatformErrors.h"

namespace OneDimResultView {

namespace {

// Element r - 1 holds row r. A cell that is not a number becomes the missing value, so
// interpolation from it later gives a missing value rather than failing.
std::vector<double> ColumnNumbers(const CGenericList& pList, int32_t pCol) {
  std::vector<double> values;
  values.reserve(static_cast<size_t>(pList.RowCount()));
  for (int32_t r = 1; r <= pList.RowCount(); ++r) {
    const Variant value = pList.Value(pCol, r);
    values.push_back(value.IsNumeric() ? value.ToDouble() : CConvert::NoValue(2));
  }
  return values;
}

void FillGrid(KVSpread& pTable, double pOrigin, double pStep, int32_t pCount) {
  pTable.SetNrRows(pCount);
  // Each row's time is computed from its own index rather than added up row by row, so rounding
  // does not build up. For example, origin 0 and step 0.2 give 0, 0.2, 0.4, and so on.
  for (int32_t r = 1; r <= pTable.NrRows(); ++r) pTable.SetCell(1, r, Variant(pOrigin + (r - 1) * pStep));
}

}  // namespace

int32_t GridCount(double pSpan, double pStep) {
  const double count = CMathUtil::GridPointCount(pSpan, pStep);
  // The upper bound keeps the cast below in range. A count under one would make a table with no
  // rows.
  if (!std::isfinite(pSpan) || count < 1 || count > std::numeric_limits<int32_t>::max())
    CErrorService::Check(PlatformError::InvalidCall);
  return static_cast<int32_t>(count);
}

bool SameGridTime(double pA, double pB) {
  return std::abs(pA - pB) <= 1e-9 * CMathUtil::Max(1.0, CMathUtil::Max(std::abs(pA), std::abs(pB)));
}

void FindBracket(const std::vector<double>& pX, double pT, int32_t& pLow, int32_t& pHigh) {
  pLow = pHigh = -1;
  const int32_t n = static_cast<int32_t>(pX.size());
  if (n == 0) return;
  // The grid is searched by halves: a table re-sampled row by row would
  // otherwise walk the old grid once for every new row, seconds for a full
  // time drive.
  const bool falling = pX[n - 1] < pX[0];
  // upper_bound needs the grid's own order. On a falling grid, an earlier time along the grid is a
  // larger number, so the comparison is turned round.
  const auto past = std::upper_bound(pX.begin(), pX.end(), pT, [falling](double pTime, double pGridTime) {
    return falling ? pGridTime < pTime : pTime < pGridTime;
  });
  // Old times 1 to k lie at or before pT along the grid.
  const int32_t k = static_cast<int32_t>(past - pX.begin());
  // An old grid time is its own bracket, also when pT lies a hair to
  // either side of it and would otherwise be drawn from a neighbour.
  if (k >= 1 && SameGridTime(pX[k - 1], pT)) {
    // For example, on the grid 0, 0.1, 0.2 with pT = 0.1 + 1e-12, k is 2 and both rows are 2.
    pLow = pHigh = k;
  } else if (k < n && SameGridTime(pX[k], pT)) {
    // pT lies a hair before the next grid time, so that time's row is taken rather than a bracket.
    pLow = pHigh = k + 1;
  } else if (k >= 1 && k < n) {
    // For example, on the grid 0, 0.1, 0.2 with pT = 0.15, k is 2, giving rows 2 and 3. When k is
    // 0 or n, pT is off the grid and both rows stay -1.
    pLow = k;
    pHigh = k + 1;
  }
}

double InterpolateAt(const std::vector<double>& pX, const std::vector<double>& pY, double pT) {
  const double missing = CConvert::NoValue(2);
  int32_t low = 0;
  int32_t high = 0;
  FindBracket(pX, pT, low, high);
  // This also turns a value column shorter than the grid into a missing value.
  if (low < 1 || high > static_cast<int32_t>(pY.size())) return missing;
  // An exact grid time returns the old value unchanged, even when that value is missing.
  if (low == high) return pY[low - 1];
  const double x1 = pX[low - 1];
  const double x2 = pX[high - 1];
  const double y1 = pY[low - 1];
  const double y2 = pY[high - 1];
  if (CConvert::IsNoValue(y1) || CConvert::IsNoValue(y2)) return missing;
  // Two equal grid times give slope 0 and return y1. For example, old values 3 at 0.1 and 5 at 0.2
  // give 4 at 0.15.
  const double slope = x1 == x2 ? 0 : (y2 - y1) / (x2 - x1);
  return y1 + (pT - x1) * slope;
}

void ResetGrid(KVSpread& pTable, double pOrigin, double pStep, int32_t pCount) {
  // Dropping all rows and then every column but the first leaves FillGrid an empty grid column to
  // fill.
  pTable.SetNrRows(0);
  pTable.SetNrCols(1);
  FillGrid(pTable, pOrigin, pStep, pCount);
}

void RegridTable(KVSpread& pTable, double pOrigin, double pStep, int32_t pCount) {
  const auto old = pTable.Contents();
  // The old grid is read before FillGrid overwrites column 1 with the new one.
  const std::vector<double> oldGrid = ColumnNumbers(*old, 1);
  FillGrid(pTable, pOrigin, pStep, pCount);
  // Only columns present both in the table and in the old contents are re-sampled. Column 1 is the
  // grid and is skipped.
  for (int32_t c = 2; c <= pTable.NrCols() && c <= old->ColCount(); ++c) {
    const std::vector<double> oldValues = ColumnNumbers(*old, c);
    for (int32_t r = 1; r <= pTable.NrRows(); ++r)
      pTable.SetCell(c, r, Variant(InterpolateAt(oldGrid, oldValues, pOrigin + (r - 1) * pStep)));
  }
}

void SyncRowToCursor(const KVGraph& pGraph, KVSpread& pTable) {
  // Clearing the selection first means a hidden cursor or an empty table leaves no row selected.
  pTable.SelectRow(0);
  if (!pGraph.ShowCursor(1)) return;
  const double x = pGraph.CursorPos(1);
  const int32_t n = pTable.NrRows();
  if (n < 1) return;
  // Each pair of neighbouring grid times is put in rising order, so falling grids match too. The
  // half-open test gives a time on a boundary to the later row: on the grid 0, 1, 2, x = 1 selects
  // row 2.
  for (int32_t r = 1; r < n; ++r) {
    double a = pTable.Cell(1, r).ToDouble();
    double b = pTable.Cell(1, r + 1).ToDouble();
    if (b < a) CMathUtil::Swap(a, b);
    if (a <= x && x < b) {
      pTable.SelectRow(r);
      return;
    }
  }
  // This is reached when no pair of neighbours holds x.
  pTable.SelectRow(n);
}

}  // namespace OneDimResultView
