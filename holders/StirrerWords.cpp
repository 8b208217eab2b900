/*
 * Stirrer words and an entry's own choices meet by position: the index found in one list picks the
 * item at that index in the other.
 */
#include "StirrerWords.h"

#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVEntry.h"

namespace StirrerWords {

QString List() { return QStringLiteral("{Off;Low;High}"); }

QString Word(const KVEntry& pEntry) {
  return CStringUtil::ItemAt(CStringUtil::IndexOfItem(pEntry.Value().ToString(), pEntry.Range()), List());
}

QString Choice(const KVEntry& pEntry, const QString& pWord) {
  return CStringUtil::ItemAt(CStringUtil::IndexOfItem(pWord, List()), pEntry.Range());
}

}  // namespace StirrerWords
