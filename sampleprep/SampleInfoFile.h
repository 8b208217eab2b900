#pragma once
#include <cstdint>
#include <QString>

class CParamSet;
class CStringList;

// "SampleInfo.Txt": the sample-information file another program leaves in
// the record store's exchange folder for the file start mode. It holds
// sections, each a header line ("[Standards]" or "[Samples]", letter case
// free), a caption line with the column captions separated by TAB, and one
// record line per item, cells separated by TAB in caption order. A line
// holding "[" anywhere ends a section's records; "[EOF]" ends the file's
// content. Lines end in CR LF (CR or LF alone are read too) and are taken
// without the blanks at both ends.
//
// Every item takes one record from the top of its section. The file is
// another program's input, and both programs write it without a lock, so
// a record is taken whole or not at all:
// - the rest is written back by replacing the file at once (a temporary
//   file renamed over it), so a crash leaves either the old file, whose
//   record is then taken again by the next item, or the new one, and never
//   a half-written file;
// - the file is rewritten or deleted only when it still holds what was
//   read; one that changed meanwhile is read again, so records another
//   program added are never overwritten or deleted;
// - the file is deleted when the section looked for has no line after its
//   caption line or the end mark there (a file without the section: when
//   it starts with the end mark), or when its last record was taken; but
//   never while a section still holds a record, so taking the last
//   standard never drops the samples that follow.
namespace SampleInfoFile {
// The file's name in the exchange folder.
QString Path(const QString& pExchangeDir);

// Writes pLines, each followed by CR LF, in place of the file at pPath,
// whole or not at all. A symbolic link in its place is refused. 0 or the
// error number, with the path as the error service's context.
int32_t WriteTextLines(const QString& pPath, const CStringList& pLines);

// Takes the next record of the section pHeader into pInfo. pInfo is
// emptied; when there is a record it becomes a copy of pTemplate whose
// items take the record's cells by caption (the items' definitions'
// captions, letter case free); cells under other captions are skipped,
// items without a cell keep the template's value. pInfo stays empty when
// the section has no record left. pFileMissing tells whether the file was
// gone when it was read (its waiter may wait again).
//
// 0 or the error number, with the path as the error service's context: an
// existing empty file fails with "Input past end of file" (62).
int32_t ReadSampleInfoRecord(const QString& pPath, const QString& pHeader, const CParamSet& pTemplate,
                             CParamSet& pInfo, bool& pFileMissing);
}  // namespace SampleInfoFile
