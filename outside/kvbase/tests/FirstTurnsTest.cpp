#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "kvbase/CFirstTurns.h"

// Keys that share a hash, or whose hashes meet in the table's slots, still
// find their own first turn, also once the table outgrows the count it was
// made for.
TEST(FirstTurns, FindTheFirstEqualKey) {
  const std::vector<int> keys{5, 7, 5, 9, 7, 7, 11, 5, 13, 9, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 11};
  for (const auto& [meaning, expected, hashOf] :
       std::vector<std::tuple<const char*, int32_t, std::function<size_t(int)>>>{
           {"distinct hashes", 24, [](int k) { return size_t(k) * 0x9E3779B97F4A7C15ull; }},
           {"one hash for all", 24, [](int) { return size_t(3); }},
           {"hashes that meet in the slots, the table growing", 0, [](int k) { return size_t(k) << 20; }}}) {
    CFirstTurns turns(expected);
    for (int32_t turn = 1; turn <= static_cast<int32_t>(keys.size()); ++turn) {
      const int key = keys[static_cast<size_t>(turn) - 1];
      const int32_t first = static_cast<int32_t>(std::find(keys.begin(), keys.end(), key) - keys.begin()) + 1;
      const auto equal = [&](int32_t pEarlier) { return keys[static_cast<size_t>(pEarlier) - 1] == key; };
      EXPECT_EQ(turns.Meet(hashOf(key), turn, equal), first == turn ? 0 : first) << meaning << ", turn " << turn;
    }
  }
}
