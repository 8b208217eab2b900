#pragma once
#include <algorithm>
#include <cstdio>
#include <vector>

// The figures a benchmark program prints for people to read: the median of
// its rounds (ms), which a busy machine disturbs least, beside the fastest
// and the slowest.
inline double Median(std::vector<double> pValues) {
  std::sort(pValues.begin(), pValues.end());
  return pValues[pValues.size() / 2];
}

inline void Report(const char* pWhat, const std::vector<double>& pTimes) {
  std::printf("%-52s median %8.2f ms (min %8.2f, max %8.2f)\n", pWhat, Median(pTimes),
              *std::min_element(pTimes.begin(), pTimes.end()), *std::max_element(pTimes.begin(), pTimes.end()));
}
