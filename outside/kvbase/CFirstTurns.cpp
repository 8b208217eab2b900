#include "CFirstTurns.h"

#include <algorithm>

size_t CFirstTurns::TextHash(QStringView pText, bool pFold) {
  // FNV-1a over the text's UTF-16 units, then mixed so that the low bits
  // the table indexes by depend on every character.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const QChar c : pText) {
    const char16_t unit = c.unicode();
    hash ^= pFold && unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    hash *= 0x100000001b3ull;
  }
  hash ^= hash >> 32;
  hash *= 0x9e3779b97f4a7c15ull;
  return static_cast<size_t>(hash ^ (hash >> 29));
}

CFirstTurns::CFirstTurns(int32_t pExpected) {
  size_t size = 16;
  while (size < static_cast<size_t>(std::max(pExpected, 0)) * 2) size *= 2;
  mSlots.resize(size);
}

void CFirstTurns::Grow() {
  std::vector<SSlot> old(mSlots.size() * 2);
  old.swap(mSlots);
  const size_t mask = mSlots.size() - 1;
  for (const SSlot& slot : old) {
    if (slot.Turn == 0) continue;
    size_t i = slot.Hash & mask;
    while (mSlots[i].Turn != 0) i = (i + 1) & mask;
    mSlots[i] = slot;
  }
}
