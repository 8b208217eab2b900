#pragma once
#include <QString>

// Reads a value of an ini file the way the classic profile-string call
// does: section and key without regard to case, the first entry wins,
// blanks around keys and values and one pair of enclosing quotes are
// dropped, a key present with an empty value gives "". A missing file,
// section or key gives pDefault. Lines may end in CR LF or LF; the text is
// in the local 8-bit encoding.
class CIniFile {
 public:
  // A file that is there but cannot be read (no access to it or to its
  // folder, a folder in its place) raises 75 with "<file>: <reason>" as the
  // error's context: taken for a missing one, its default would silently
  // stand in for what the file says. Only a file SafeFile::LookUp finds
  // absent is missing.
  static QString ReadString(const QString& pFile, const QString& pSection, const QString& pKey, const QString& pDefault);
  // The same lookup in a text already read.
  static QString ReadStringFromText(const QString& pText, const QString& pSection, const QString& pKey, const QString& pDefault);
};
