#pragma once
#include <cstdint>
#include <QIODevice>

class QFileDevice;

// The classic number for a file that failed, so that every reader and
// writer reports the same failure the same way.
namespace PlatformError {
// After open() failed: 52 no name, 76 the folder is missing, 53 a file to
// read is missing, 75 anything else (no access, a folder in its place).
int32_t OfFileOpen(const QFileDevice& pFile, QIODevice::OpenMode pMode);
// After a read, write or commit failed on an open file: 57.
int32_t OfFileTransfer(const QFileDevice& pFile);
}  // namespace PlatformError
