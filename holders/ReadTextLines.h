#pragma once
#include <cstdint>
#include <QString>

#include "HoldersExport.h"

class CStringList;

// Reads a tray or plate description file (or any small text file) into
// pLines, each line without the blanks at both ends. A file that does not
// exist gives 0 and leaves the list as it was; otherwise the list is
// emptied and refilled. An existing empty file fails with "Input past end
// of file" (62). On a failure the path becomes the error service's context
// and the number is returned.
HOLDERS_EXPORT int32_t ReadTextLines(const QString& pPath, CStringList& pLines);
