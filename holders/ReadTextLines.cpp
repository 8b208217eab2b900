/*
 * Reads a file's trimmed lines; a missing file succeeds untouched, and a thrown error returns its
 * number with the path as context.
 */
#include "ReadTextLines.h"

#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CStringList.h"

int32_t ReadTextLines(const QString& pPath, CStringList& pLines) {
  if (!CFileUtil::FileExists(pPath)) return 0;
  try {
    CFileUtil::ReadTrimmedLines(pPath, pLines);
    return 0;
  } catch (const KvError& error) {
    CErrorService::SetContext(pPath);
    return error.Number();
  }
}
