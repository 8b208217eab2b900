#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include <QStringView>

#include "KvBaseExport.h"

// For keys met in turn (turns count from 1): the first turn whose key
// equals the one met now, or 0 when none did (the turn is then kept).
// A flat table of turns beside their hashes: no node per key, and a key
// is looked at only when its hash matches, so that thousands of rows are
// told apart without chasing memory.
class KVBASE_EXPORT CFirstTurns {
 public:
  // A hash of a text for the table, pFold folding ASCII capitals: a
  // few multiplications a character, where the general string hash
  // cost more than the rest of a long list's check. The table keeps
  // the order of the turns whatever the hash.
  static size_t TextHash(QStringView pText, bool pFold = false);
  explicit CFirstTurns(int32_t pExpected);
  // pEqual(earlierTurn) tells whether that turn's key equals this one's.
  template <class Equal>
  int32_t Meet(size_t pHash, int32_t pTurn, Equal&& pEqual) {
    if (mUsed * 2 >= mSlots.size()) Grow();
    // Half the hash is kept: enough to tell keys apart before looking at
    // them, and a slot of 8 bytes keeps the table of a long list small.
    const auto hash = static_cast<uint32_t>(pHash);
    for (size_t i = hash & (mSlots.size() - 1);; i = (i + 1) & (mSlots.size() - 1)) {
      SSlot& slot = mSlots[i];
      if (slot.Turn == 0) {
        slot = SSlot{hash, pTurn};
        ++mUsed;
        return 0;
      }
      if (slot.Hash == hash && pEqual(slot.Turn)) return slot.Turn;
    }
  }

  // The first turn whose key equals the one looked for, or 0; keeps
  // nothing.
  template <class Equal>
  int32_t Find(size_t pHash, Equal&& pEqual) const {
    const auto hash = static_cast<uint32_t>(pHash);
    for (size_t i = hash & (mSlots.size() - 1);; i = (i + 1) & (mSlots.size() - 1)) {
      const SSlot& slot = mSlots[i];
      if (slot.Turn == 0) return 0;
      if (slot.Hash == hash && pEqual(slot.Turn)) return slot.Turn;
    }
  }

 private:
  struct SSlot {
    uint32_t Hash = 0;
    int32_t Turn = 0;
  };
  void Grow();
  std::vector<SSlot> mSlots;
  size_t mUsed = 0;
};
