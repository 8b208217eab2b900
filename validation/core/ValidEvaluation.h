#pragma once
#include <cstdint>
#include <QString>

#include "kvbase/KvNoValue.h"
#include "ValidParams.h"

class CCurve;

// How a validation judges its curves: the run uses it test by test, the
// loading of a validation record for all rows at once.
class ValidEvaluation {
 public:
  // Result rows of the result panel, 1-based.
  enum Row { RamanPeakRow = 1, RamanHeightRow, SignalToNoiseRow, DriftRow, Scatter1Row, Scatter2Row };
  // Row states: 0 blank, 1 checking, 2 passed, 3 failed.
  enum State { Blank = 0, Checking = 1, Passed = 2, Failed = 3 };

  // A scan judged against its limits. Without points everything is
  // without value and the scan fails.
  struct ScanOutcome {
    double PeakX = kNoValueNumber;
    double Max = kNoValueNumber;
    double Height = kNoValueNumber;
    bool Passed = false;
  };
  // The time drive: S/N and drift, each without value when it cannot be
  // had (failed fit, no residual, no Raman maximum).
  struct TDOutcome {
    double SignalToNoise = kNoValueNumber;
    double Drift = kNoValueNumber;  // % per hour
    bool Passed = false;
  };

  // Raises 9 when the peak lies beyond the curve's X.
  static ScanOutcome JudgeScan(const CCurve& pCurve, const CScanParams& pSet);
  static TDOutcome JudgeTD(const CCurve& pCurve, double pRamanMax, int32_t pMinSN);
  // Inclusive limits; a value without value never passes.
  static bool InLimits(double pValue, double pMin, double pMax);

  // The excitation that the simulated water cell answers on the Raman band:
  // ExWl * K / (K - ExWl), K = 1e7 / 3380 nm.
  static double RamanShiftedExWl(double pExWl);

  // A row's value as the result panel shows it (display form): rows 1, 2,
  // 5, 6 "##0.0", row 3 "#000:1", row 4 "0.0". No value gives the
  // converter's text for it.
  static QString FormatRow(int32_t pRow, double pValue);
};
