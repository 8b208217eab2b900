#pragma once
#include <cstdint>
#include <QByteArray>
#include <QString>

// File writes that a crash, a second process or a planted link cannot turn
// into a half-written file or a write somewhere else. Every call answers 0
// or a classic file error number: 52 no name or a folder named, 76 the
// folder is missing, 75 no access or a symbolic link that is refused, 57 a
// failed write.
namespace SafeFile {
// Whether a symbolic link at the path is written through (a file the user
// chose, whose link may be intended) or refused (files inside the record
// store, where a planted link would carry a write out of the store).
enum class ELinks { Follow, Refuse };
// Who may read a new file: everyone the umask allows, or its owner only
// (the user list). A replaced file keeps its mode unless it is made
// owner-only.
enum class EAccess { Shared, OwnerOnly };

// Replaces pPath with pBytes whole or not at all: the bytes go to a new
// temporary file beside it, reach the disk, and the temporary file is
// renamed over pPath. A refused link stays as it is.
int32_t Replace(const QString& pPath, const QByteArray& pBytes, ELinks pLinks, EAccess pAccess);

// Appends pBytes in one write to the regular file pPath, creating it when
// missing; a symbolic link, a folder or a device in its place is refused.
int32_t Append(const QString& pPath, const QByteArray& pBytes);

// The whole content of the regular file pPath (a symbolic link to one is
// followed): 53 when nothing is at the path, 75 for a folder, a device, a
// dangling link or a file that cannot be read.
int32_t ReadRegular(const QString& pPath, QByteArray& pBytes);

// Reads an open descriptor from its current offset to the end: 0, or 57.
int32_t ReadToEnd(int pFd, QByteArray& pBytes);

// open(2) of a regular file without following a symbolic link in its last
// name; pFlags as for open(2) (O_CREAT creates it with mode 0666 less the
// umask). Answers the descriptor, or -1 with pError set.
int OpenRegular(const QString& pPath, int pFlags, int32_t& pError);
}  // namespace SafeFile
