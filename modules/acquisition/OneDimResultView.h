#pragma once
#include <cstdint>
#include <vector>

class KVGraph;
class KVSpread;

// The result table of a module that measures along one axis (time, or a
// wavelength): column 1 holds the grid, origin + (r - 1) x step, every
// further column one item. When the grid changes, the item columns are
// re-sampled on the new grid by straight lines between the old points; a
// missing value (CConvert::NoValue) on either side makes the new value
// missing.
namespace OneDimResultView {

// Points of the grid over pSpan at pStep: the quotient rounded, halves to
// even, plus one. A step that is not positive or a span that gives no
// number fails with 5 (invalid call) instead of making a table of no size
// or of billions of rows.
int32_t GridCount(double pSpan, double pStep);

// Grid times are sums of a rounded step and meet the times they stand for
// only nearly (7 s is 50 x 0.14 = 7.000000000000001): two times closer than
// a billionth of their size are the same time.
bool SameGridTime(double pA, double pB);

// The rows (from 1) of the old grid pX around pT: pLow = pHigh on an old
// grid time; pLow = i, pHigh = i + 1 when pT lies between; both -1 before
// the first or after the last time. Rising and falling grids alike, in
// steps of log2 of the grid's length.
void FindBracket(const std::vector<double>& pX, double pT, int32_t& pLow, int32_t& pHigh);
// The old column's value at pT, on a straight line between its neighbours.
double InterpolateAt(const std::vector<double>& pX, const std::vector<double>& pY, double pT);

// Only the grid column stays, with pCount rows of the grid.
void ResetGrid(KVSpread& pTable, double pOrigin, double pStep, int32_t pCount);
// A new grid of pCount rows, every item column re-sampled on it.
void RegridTable(KVSpread& pTable, double pOrigin, double pStep, int32_t pCount);
// Selects the row under the graph's x cursor: none while the cursor is
// hidden, the last row for a cursor at or beyond the last grid time.
void SyncRowToCursor(const KVGraph& pGraph, KVSpread& pTable);

}  // namespace OneDimResultView
