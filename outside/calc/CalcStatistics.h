#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class CAcqData;
class CResultSet;
class CVector;

// What the calculation module computes: per standard and then per sample,
// from one channel's curve over the scan axis (of a map, the curve of one
// y step), smoothed by a moving average, the number of points read, the
// maximum and where it lies, the mean and the area under the curve
// (trapezoids between neighbouring points). Points not read (the
// missing-value marker) take no part; a value that cannot be had (no point
// read) is the marker.
namespace KVCalc {

// The columns of the results, in order.
enum EColumn : int32_t { ColType = 1, ColItem, ColSampleID, ColPoints, ColMaximum, ColXAtMax, ColMean, ColArea };

// A centred moving average over pPoints points (an even count is taken as
// the next odd one, 1 or less leaves the values); at the ends and next to
// missing points only the points there are count. A missing point stays
// missing.
std::vector<double> Smooth(const std::vector<double>& pValues, int32_t pPoints);

// Whether pData holds maps: a second, stepped axis, each of its points a
// curve over the first.
bool HoldsMaps(const CAcqData& pData);

// The curves of every item of the kind that its results come from,
// channel pChannel over the scan axis: of maps, the curves of y step
// pYStep (1-based), else the items' curves; pY[i] the Y of item i + 1, in
// one walk over the points. pX is the X of the longest, whose first points
// are the X of each (ItemCurveX). A channel or y step the data does not
// have fails with 9.
void ItemCurves(const CAcqData& pData, int32_t pResType, int32_t pChannel, int32_t pYStep, CVector& pX,
                std::vector<CVector>& pY);
// The X of the item curve pY of those, from their pX.
void ItemCurveX(const CVector& pX, const CVector& pY, CVector& pItemX);

// The results of every item of pData for channel pChannel and, of maps,
// y step pYStep (both 1-based). A channel or y step the data does not
// have fails with 9 when there is an item.
std::shared_ptr<CResultSet> Calculate(const CAcqData& pData, int32_t pChannel, int32_t pSmoothing, int32_t pYStep);

}  // namespace KVCalc
