/*
 * Registers the text and flag lists as records and looks up a text by exact match, counting from
 * 1.
 */
#include "CStringList.h"

KV_REGISTER_RECORD(CStringList)
KV_REGISTER_RECORD(CBoolList)

int32_t CStringList::IndexOf(const QString& pText) const {
  const auto& items = Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == pText) return static_cast<int32_t>(i + 1);
  return -1;
}
