#pragma once
#include <cstdint>
#include <QString>

// The four test parameter sets of a validation and their text forms. A
// field without value holds CConvert::NoValue() and is written "~".

// One emission scan (the Raman scan and the two scatter scans) with the
// limits its peak wavelength is judged against. Wavelengths, slits and
// limits in nm; speed and voltage are whole numbers.
struct CScanParams {
  double Start = 0;
  double End = 0;
  double Interval = 0;
  double Speed = 0;
  double ExWl = 0;
  double ExSlit = 0;
  double EmSlit = 0;
  double Voltage = 0;
  double Min = 0;  // lowest peak wavelength that passes
  double Max = 0;  // highest peak wavelength that passes
  double YMax = 100;
};

// The Raman time drive. ExWl and EmWl may be without value: the run then
// uses the Raman scan's excitation and the Raman peak it found, and keeps
// what it used in ExWlUsed and EmWlUsed.
struct CTDParams {
  double Duration = 0;  // s
  double Interval = 0;  // s
  double Response = 10;  // s, always 10; the time drive is set up with -Response
  double ExWl = 0;
  double EmWl = 0;
  double ExSlit = 0;
  double EmSlit = 0;
  double Voltage = 0;
  int32_t MinSN = 0;  // the Raman S/N ratio must reach it
  double ExWlUsed = 0;
  double EmWlUsed = 0;
  double YMax = 100;
};

// The four sets of a validation, in the order the run measures them.
struct CValidParams {
  CScanParams RamanScan;
  CTDParams RamanTD;
  CScanParams Scatter[2];
};

class ModParams {
 public:
  // The most points a scan or a time drive may ask for.
  static constexpr int32_t kMaxPoints = 100000;

  // Reads a set from its text ("start;end;interval;speed;ExWl;ExSlit;EmSlit;
  // voltage;min;max;YMax;" for a scan, "duration;interval;response;ExWl;
  // EmWl;ExSlit;EmSlit;voltage;minimum S/N;ExWlUsed;EmWlUsed;YMax;" for the
  // time drive). A set that cannot be measured (see Check*) raises
  // "Validation"/"InvParams" and leaves pSet as it was.
  static void ParseScanParams(CScanParams& pSet, const QString& pText);
  static void ParseTDParams(CTDParams& pSet, const QString& pText);
  static QString FormatScanParams(const CScanParams& pSet);
  static QString FormatTDParams(const CTDParams& pSet);

  // The defaults of an instrument model ("QR4", "QR5", anything else is
  // taken as "QR6").
  static void SetDefaultParams(CValidParams& pSets, const QString& pModel);

  // 0 when the set can be measured and judged: interval > 0, start < end
  // (duration > 0), both limits given and min <= max, no more than
  // kMaxPoints points; otherwise the number of "Validation"/"InvParams". A
  // time-drive text without its minimum S/N is refused alike.
  static int32_t CheckScanParams(const CScanParams& pSet);
  static int32_t CheckTDParams(const CTDParams& pSet);

  // What makes a set unfit, as flags (0: fit); the checks above refuse a
  // set with any of them, the parameter dialog names each.
  enum Problem : int32_t {
    NoInterval = 1,       // interval not above 0
    StartNotBelowEnd = 2,  // scan: start not below end, or either without value
    NoLimit = 4,          // scan: MIN or MAX without value
    MinAboveMax = 8,      // scan: MIN above MAX
    NoDuration = 16,      // time drive: duration not above 0
    TooManyPoints = 32,   // more than kMaxPoints points
  };
  static int32_t ScanProblems(const CScanParams& pSet);
  static int32_t TDProblems(const CTDParams& pSet);
  static int32_t InvParamsError();

  // Number of points of a scan and of a time drive: the span over the
  // interval, halves rounded to even, plus 1.
  static int32_t ScanPointCount(const CScanParams& pSet);
  static int32_t TDPointCount(const CTDParams& pSet);
};
