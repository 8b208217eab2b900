#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class CAcqData;
class CResultSet;

// What the calculation module computes: per standard and then per sample,
// from one channel's curve over the scan axis, smoothed by a moving
// average, the number of points read, the maximum and where it lies, the
// mean and the area under the curve (trapezoids between neighbouring
// points). Points not read (the missing-value marker) take no part; a value
// that cannot be had (no point read) is the marker.
namespace KVCalc {

// The columns of the results, in order.
enum EColumn : int32_t { ColType = 1, ColItem, ColSampleID, ColPoints, ColMaximum, ColXAtMax, ColMean, ColArea };

// A centred moving average over pPoints points (an even count is taken as
// the next odd one, 1 or less leaves the values); at the ends and next to
// missing points only the points there are count. A missing point stays
// missing.
std::vector<double> Smooth(const std::vector<double>& pValues, int32_t pPoints);

// The results of every item of pData for channel pChannel (1-based). A
// channel the data does not have fails with 9 when there is an item.
std::shared_ptr<CResultSet> Calculate(const CAcqData& pData, int32_t pChannel, int32_t pSmoothing);

}  // namespace KVCalc
