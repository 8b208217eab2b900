#pragma once
#include <cstdint>

// The small numeric helpers the callers name; kept inline because they are
// called in per-point loops.
class CMathUtil {
 public:
  static double Max(double pA, double pB) { return pA < pB ? pB : pA; }
  static double Min(double pA, double pB) { return pB < pA ? pB : pA; }
  static int32_t Max(int32_t pA, int32_t pB) { return pA < pB ? pB : pA; }
  static int32_t Min(int32_t pA, int32_t pB) { return pB < pA ? pB : pA; }
  static void Swap(double& pA, double& pB) {
    double t = pA;
    pA = pB;
    pB = t;
  }
  static void Swap(int32_t& pA, int32_t& pB) {
    int32_t t = pA;
    pA = pB;
    pB = t;
  }
};
