#pragma once
#include <QString>

class CStampedRecord;

// Texts the window's command files share.
namespace WorkbenchText {
// A text of the window's language list; pDefault where the list has none.
QString Text(const char* pKey, const char* pDefault = "");
// A record as the events name it: "name (identity)".
QString RecordLine(const CStampedRecord& pRecord);
}  // namespace WorkbenchText
