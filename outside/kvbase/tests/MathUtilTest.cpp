/*
 * Checks CMathUtil::GridPointCount against a table of spans, intervals and expected counts, one
 * row per edge case.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kvbase/CMathUtil.h"

TEST(MathUtil, GridPointCountIsSpanOverIntervalPlusOne) {
  struct Case {
    const char* Meaning;
    double Span;
    double Interval;
    double Count;
  };
  const Case cases[] = {
      {"whole steps", 100, 1, 101},
      {"a half step rounds to even", 2.5, 1, 3},
      {"a downward span counts the same", -100, 1, 101},
      {"a fraction of a step below one half", 10.3, 1, 11},
      {"no span is one point", 0, 0.5, 1},
      {"an interval of zero gives none", 10, 0, 0},
      {"a negative interval gives none", 10, -1, 0},
      {"a span that is not a number", std::numeric_limits<double>::infinity(), 1, std::numeric_limits<double>::max()},
  };
  // Counts are compared exactly, and each failure prints its row's Meaning.
  for (const Case& c : cases) EXPECT_EQ(CMathUtil::GridPointCount(c.Span, c.Interval), c.Count) << c.Meaning;
}
