#pragma once
#include <vector>
#include <QString>
#include <QStringList>

#include "KvBaseExport.h"
#include "platform/SafeFile.h"

class CStringList;

// File-name helpers. Names may come from stores and settings written on
// another system, so both "\" and "/" separate folders; a dot inside a
// folder name never counts as the start of an extension.
class KVBASE_EXPORT CFileUtil {
 public:
  // The name after the last folder separator ("a\b.c/d.txt" gives "d.txt").
  static QString StripDirectory(const QString& pPath);
  // The path without the extension of its last name; the folder stays
  // ("C:\data.v2\run.res" gives "C:\data.v2\run"). A name that starts with
  // its only dot (".cfg") has no extension.
  static QString StripExtension(const QString& pPath);
  // The extension of the last name without its dot; "" when it has none.
  static QString Extension(const QString& pPath);
  // The path made absolute against the current folder, with "/" separators,
  // without "." and doubled separators; ".." stays for the system to walk
  // (after a symbolic link it leads up from the link's target). "" gives
  // the current folder.
  static QString FullPath(const QString& pPath);
  // True for an existing file (not a folder).
  static bool FileExists(const QString& pPath);
  // The full paths (the folder as FullPath gives it) of the entries that
  // match a wildcard pattern such as "Data/Methods/*.mth", sorted by name.
  // The wildcard part is matched without regard to case, so a store copied
  // from another system is still listed. With pFilesOnly folders are left
  // out. A folder that does not exist lists nothing.
  static QStringList ListFiles(const QString& pPattern, bool pFilesOnly = true);
  // Replaces pLines by the lines of an existing text file, CR LF, CR or LF
  // ended, each without the blanks at both ends: a line that is valid UTF-8
  // as UTF-8, any other in Windows-1252, the 8-bit code page of the
  // programs that write such files. The list is emptied first. A line is
  // read before the end is tested, so an empty file fails with "Input past
  // end of file" (62); a file that cannot be opened fails with "Path/File
  // access error" (75). The caller decides what a missing file means.
  static void ReadTrimmedLines(const QString& pPath, CStringList& pLines);
  // The lines of a text file's content as ReadTrimmedLines reads them; an
  // empty content gives no line (and raises nothing).
  static void SplitTrimmedLines(const QByteArray& pBytes, CStringList& pLines);
  // The bytes of a text file of pLines: the local 8-bit encoding, every
  // line (the last one too) ended by CR LF.
  static QByteArray TextBytes(const CStringList& pLines);
  // Appends pText to pBytes encoded as TextBytes encodes a line (without
  // its CR LF): for a text file built piece by piece.
  static void AppendText(QByteArray& pBytes, const QString& pText);
  // Where the lines of a text file's content lie, in bytes: each starts at
  // Start, holds Length bytes before its line end (CR LF, CR or LF; the last
  // line may have none), and the next line starts at Next. These are the
  // lines SplitTrimmedLines gives, one for one.
  struct SLineSpan {
    qsizetype Start = 0;
    qsizetype Length = 0;
    qsizetype Next = 0;
  };
  static std::vector<SLineSpan> LineSpans(const QByteArray& pBytes);
  // Writes pLines as a text file in the local 8-bit encoding, every line
  // (the last one too) ended by CR LF. The text goes to a temporary file
  // beside pPath that replaces the old file only once it is whole, so a
  // failed write leaves no partial file and any old one as it was; a new
  // file is shared as SafeFile::Replace shares one (with the group of a
  // store's set-group-id folder). Fails with "Path/File access error" (75)
  // or "Device I/O error" (57), the error context naming the file and,
  // where the system gave one, the reason.
  static void WriteLines(const QString& pPath, const CStringList& pLines);
  // The same for a text's bytes (TextBytes, or built with AppendText).
  static void WriteText(const QString& pPath, const QByteArray& pBytes);
  // The same for a text pProduce gives piece by piece (SafeFile's
  // ReplaceInPieces): its own failure is raised as it answered it.
  static void WriteText(const QString& pPath, const SafeFile::FProduce& pProduce);
  // A copy of a typed name (an instrument's, a sample's) that can serve as
  // a file name and cannot leave its folder: "/", "\", ":", "*", "?", '"',
  // "<", ">", "|" and control characters become "_", as does every dot that
  // starts the name or stands next to another dot; format characters (such
  // as U+202E, which turns the rest of a name around) are left out; ""
  // becomes "_".
  static QString SafeFileName(const QString& pName);
  // The longest name a file system takes, in the bytes of its file-system
  // form (QFile::encodeName), however it was typed.
  static constexpr qsizetype kMaxFileNameBytes = 255;
  // pName cut at its end so that its file-system form takes at most
  // pMaxBytes bytes; a character is never split.
  static QString FitFileName(const QString& pName, qsizetype pMaxBytes);
  // The path with every "\" turned into "/".
  static QString NativeSeparators(const QString& pPath);
};
