#pragma once
#include <QString>

#include "HoldersExport.h"

class KVEntry;

// The stirrer's speeds as the instrument and the setup know them, the
// fixed words "{Off;Low;High}", and the choice lists that show them: a list
// may show its own, translated words, so the two meet by position.
namespace StirrerWords {

// "{Off;Low;High}".
HOLDERS_EXPORT QString List();
// The word at the position the entry's value has in the entry's own
// choice list; "" when the value is none of its choices.
HOLDERS_EXPORT QString Word(const KVEntry& pEntry);
// The entry's choice at the position pWord has among the words (without
// regard to case); "" when pWord is none of them.
HOLDERS_EXPORT QString Choice(const KVEntry& pEntry, const QString& pWord);

}  // namespace StirrerWords
