#pragma once
#include <QString>

// Names of files and folders that other programs and Qt's own widgets take
// as text. The system walks ".." up from where the folder before it really
// is, which after a symbolic link is the link's target's parent; Qt's file
// dialog, QSaveFile and a file manager take ".." away as text instead
// (QDir::cleanPath), and so land in another folder, or in none. A store
// named "<link>/../store" is one such name.
namespace FilePath {
// pPath made absolute, every ".." in it walked by the system: the part up
// to its last ".." is the folder the system reaches by it, without a link
// or "..", and the names after that stay as written. A path without ".."
// is only made absolute; one whose part up to the last ".." cannot be
// walked (a folder missing, no access) stays as it is, for its open to
// fail as the system's walk does. "" stays "".
QString Walked(const QString& pPath);
}  // namespace FilePath
