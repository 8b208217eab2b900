// Where a time lies on an old grid, which the re-sampled table rests on.
#include <gtest/gtest.h>

#include <vector>

#include "kvbase/CConvert.h"
#include "modules/acquisition/OneDimResultView.h"

namespace {

// Positions are 1-based, and -1 in both outputs means the time lies outside the grid. A time on a
// grid time, or within a tiny tolerance of it, gives that index as both low and high. A falling
// grid is bracketed the same way: 0.75 on the falling grid lies between 1 (index 3) and 0.5 (index
// 4).
TEST(OneDimResultView, ATimeIsBracketedByItsNeighboursOnARisingOrFallingGrid) {
  const std::vector<double> rising{0, 0.5, 1, 1.5, 2};
  const std::vector<double> falling{2, 1.5, 1, 0.5, 0};
  const struct {
    const char* Meaning;
    const std::vector<double>* Grid;
    double At;
    int32_t Low, High;
  } cases[] = {
      {"before the first time", &rising, -0.25, -1, -1},
      {"on the first time", &rising, 0, 1, 1},
      {"between two times", &rising, 0.75, 2, 3},
      {"a hair below a time is that time", &rising, 1 - 1e-12, 3, 3},
      {"a hair above a time is that time", &rising, 1 + 1e-12, 3, 3},
      {"on the last time", &rising, 2, 5, 5},
      {"a hair beyond the last time is the last", &rising, 2 + 1e-12, 5, 5},
      {"after the last time", &rising, 2.25, -1, -1},
      {"falling, between two times", &falling, 0.75, 3, 4},
      {"falling, on a time", &falling, 1.5, 2, 2},
      {"falling, beyond either end", &falling, 2.5, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    int32_t low = 0;
    int32_t high = 0;
    OneDimResultView::FindBracket(*c.Grid, c.At, low, high);
    EXPECT_EQ(low, c.Low);
    EXPECT_EQ(high, c.High);
  }
  int32_t low = 0;
  int32_t high = 0;
  // An empty grid brackets nothing, and a one-point grid matched exactly gives index 1 as both
  // ends.
  OneDimResultView::FindBracket({}, 1, low, high);
  EXPECT_EQ(low, -1);
  OneDimResultView::FindBracket({3}, 3, low, high);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 1);
}

TEST(OneDimResultView, AValueBetweenTwoTimesLiesOnTheLineBetweenThem) {
  const std::vector<double> grid{0, 1, 2, 3};
  const std::vector<double> values{10, 20, 40, 40};
  // 1.25 lies a quarter of the way from 20 at t=1 to 40 at t=2, so 20 + 0.25 * 20 = 25; 3.5 is
  // past the last time and gives no value rather than an extrapolated one.
  EXPECT_DOUBLE_EQ(OneDimResultView::InterpolateAt(grid, values, 1.25), 25);
  EXPECT_DOUBLE_EQ(OneDimResultView::InterpolateAt(grid, values, 2), 40);
  EXPECT_TRUE(CConvert::IsNoValue(OneDimResultView::InterpolateAt(grid, values, 3.5)));
}

}  // namespace
