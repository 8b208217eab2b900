/*
 * Computes per-item statistics of acquired curves and puts them in a result table. Calculate
 * declares the eight columns, then handles standards and then samples. For each kind it reads
 * every curve at once through ItemCurves, which gives the chosen y step's curves when the data
 * holds maps. Each curve is smoothed by Smooth and passed, with the shared x values, to Evaluate,
 * which fills one row. Missing points, marked by kNoValueNumber, are skipped throughout, and any
 * figure that cannot be formed stays that marker.
 */
#include "CalcStatistics.h"

#include <algorithm>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CVector.h"
#include "kvbase/KvNoValue.h"

namespace KVCalc {

namespace {

// A point counts as missing only when it equals the marker value exactly.
bool Present(double pValue) { return pValue != kNoValueNumber; }

// Every figure starts as the marker, so an item without a single present point reports 0 points
// and the marker everywhere else.
struct SItemResults {
  int32_t Points = 0;
  double Maximum = kNoValueNumber;
  double XAtMax = kNoValueNumber;
  double Mean = kNoValueNumber;
  double Area = kNoValueNumber;
};

// One pass over the points present in both x and y. The maximum keeps the first of equal values,
// because only a strictly greater one replaces it. The area adds a trapezoid from each present
// point back to the previous present one. For x 0, 1, 2 and y 2, 4, 6: mean 4, maximum 6 at x 2,
// area 1·6/2 + 1·10/2 = 8. pX is indexed by pY's positions, so it must hold at least as many
// values as pY.
SItemResults Evaluate(const std::vector<double>& pX, const std::vector<double>& pY) {
  SItemResults results;
  double sum = 0;
  double area = 0;
  bool hasArea = false;
  // These point at the last present point rather than at i − 1, so a missing point in between is
  // bridged by one trapezoid instead of breaking the chain.
  const double* lastX = nullptr;
  const double* lastY = nullptr;
  for (size_t i = 0; i < pY.size(); ++i) {
    if (!Present(pY[i]) || !Present(pX[i])) continue;
    ++results.Points;
    sum += pY[i];
    if (results.Points == 1 || pY[i] > results.Maximum) {
      results.Maximum = pY[i];
      results.XAtMax = pX[i];
    }
    if (lastX) {
      area += (pX[i] - *lastX) * (pY[i] + *lastY) / 2;
      hasArea = true;
    }
    lastX = &pX[i];
    lastY = &pY[i];
  }
  if (results.Points > 0) results.Mean = sum / results.Points;
  // A single present point forms no trapezoid, so its area stays the marker.
  if (hasArea) results.Area = area;
  return results;
}

// Adds one result column whose definition is built from the given ID, data type code, caption and
// number format.
void AddColumn(CResultSet& pTable, const char* pID, int32_t pDataType, const char* pCaption, const char* pFormat) {
  pTable.AddColumn(CAppServices::NewParamDef(QString::fromLatin1(pID), pDataType, QString::fromLatin1(pCaption),
                                             QString(), 0, QString::fromLatin1(pFormat), QString(), QString(), true,
                                             0, 0));
}

}  // namespace

// Each present value becomes the mean of the present values within half = pPoints / 2 on either
// side, clipped at the ends. An even count such as 4 also gives half 2, a window of 5. For 1, 2, 9
// with 3 points the result is 1.5, 4, 5.5. The centre itself is present, so at least one value is
// always used and the division is never by zero.
std::vector<double> Smooth(const std::vector<double>& pValues, int32_t pPoints) {
  if (pPoints <= 1) return pValues;
  const int64_t half = pPoints / 2;
  const int64_t count = static_cast<int64_t>(pValues.size());
  std::vector<double> smoothed(pValues.size(), kNoValueNumber);
  for (int64_t i = 0; i < count; ++i) {
    if (!Present(pValues[static_cast<size_t>(i)])) continue;
    double sum = 0;
    int32_t used = 0;
    for (int64_t j = std::max<int64_t>(0, i - half); j <= std::min(count - 1, i + half); ++j) {
      const double value = pValues[static_cast<size_t>(j)];
      if (!Present(value)) continue;
      sum += value;
      ++used;
    }
    smoothed[static_cast<size_t>(i)] = sum / used;
  }
  return smoothed;
}

// Two or more scan dimensions count as maps.
bool HoldsMaps(const CAcqData& pData) { return pData.ScanDimCount() >= 2; }

// Maps read the y step's curves together with their X directly. Otherwise every item's curve is
// read and X is fetched for the longest count, which stays 0 when there are no curves.
void ItemCurves(const CAcqData& pData, int32_t pResType, int32_t pChannel, int32_t pYStep, CVector& pX,
                std::vector<CVector>& pY) {
  if (HoldsMaps(pData)) {
    // The curve of a map item over its first axis holds nothing: the
    // points are stored per y step.
    pData.StepCurves(pResType, pChannel, pYStep, pX, pY);
    return;
  }
  pData.Curves(pResType, pChannel, pY);
  int32_t longest = 0;
  for (const CVector& y : pY) longest = std::max(longest, y.Count());
  pData.CurveX(longest, pX);
}

// Keeps as many of pX's first values as pY has points, or all of pX if pX is shorter. An X of 5
// points and a curve of 3 give the first 3.
void ItemCurveX(const CVector& pX, const CVector& pY, CVector& pItemX) {
  const auto& x = pX.Values();
  pItemX.SetValues({x.begin(), x.begin() + std::min(pX.Count(), pY.Count())});
}

// Rows come standards first, then samples, each kind in item order. A kind without items reads no
// curves, so empty data yields the columns and no rows.
std::shared_ptr<CResultSet> Calculate(const CAcqData& pData, int32_t pChannel, int32_t pSmoothing, int32_t pYStep) {
  auto table = std::make_shared<CResultSet>();
  AddColumn(*table, "Type", 4, "Type", "");
  AddColumn(*table, "Item", 3, "Item", "0");
  AddColumn(*table, "SampleID", 4, "Sample ID", "");
  AddColumn(*table, "Points", 3, "Points", "0");
  AddColumn(*table, "Maximum", 2, "Maximum", "0.000");
  AddColumn(*table, "XAtMax", 2, "Position of Maximum", "0.00");
  AddColumn(*table, "Mean", 2, "Mean", "0.000");
  AddColumn(*table, "Area", 2, "Area", "0.000");
  const struct {
    int32_t ResType;
    int32_t Count;
    const char* Name;
  } kinds[] = {{CAcqData::ResStandard, pData.StdCount(), "Standard"},
               {CAcqData::ResSample, pData.SampleCount(), "Sample"}};
  for (const auto& kind : kinds) {
    if (kind.Count == 0) continue;
    CVector x;
    std::vector<CVector> curves;
    ItemCurves(pData, kind.ResType, pChannel, pYStep, x, curves);
    for (int32_t item = 1; item <= kind.Count; ++item) {
      // Each curve's X is the first points of x.
      const CVector& y = curves[static_cast<size_t>(item - 1)];
      // The untrimmed x can be passed because Evaluate walks only as far as the curve's own
      // length. The statistics use the smoothed values, with the same smoothing the control's
      // graph applies.
      const SItemResults results = Evaluate(x.Values(), Smooth(y.Values(), pSmoothing));
      // AddRow returns the new row's index, which addresses that row's cells below.
      const int32_t row = table->AddRow();
      table->SetValue(ColType, row, Variant(QString::fromLatin1(kind.Name)));
      table->SetValue(ColItem, row, Variant(item));
      table->SetValue(ColSampleID, row,
                      Variant(kind.ResType == CAcqData::ResStandard ? pData.StdID(item) : pData.SampleID(item)));
      table->SetValue(ColPoints, row, Variant(results.Points));
      table->SetValue(ColMaximum, row, Variant(results.Maximum));
      table->SetValue(ColXAtMax, row, Variant(results.XAtMax));
      table->SetValue(ColMean, row, Variant(results.Mean));
      table->SetValue(ColArea, row, Variant(results.Area));
    }
  }
  return table;
}

}  // namespace KVCalc
