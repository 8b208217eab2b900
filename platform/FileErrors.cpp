/*
 * Maps a failed file operation to one of the classic error numbers and records a context text
 * naming the file and the reason through SetContext. OfFileOpen and OfErrno choose the number,
 * while FileFailure and SystemFailure also set the context. CFileContext brackets one save or
 * load: it clears the context on entry, then restores it or keeps the failure's text on exit.
 */
#include "FileErrors.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include "PlatformErrors.h"

namespace PlatformError {
// Runs only after open() failed, so an existing file that still failed to open is taken as an
// access problem; the checks run from the name, to the folder, to the file.
int32_t OfFileOpen(const QFileDevice& pFile, QIODevice::OpenMode pMode) {
  const QString name = pFile.fileName();
  if (name.trimmed().isEmpty()) return BadFileName;
  const QFileInfo info(name);
  if (!info.absoluteDir().exists()) return PathNotFound;
  // A file that is not there is only missing when it was to be read; to write it, the creation
  // itself was refused.
  if (!info.exists()) return (pMode & QIODevice::WriteOnly) ? PathFileAccess : FileNotFound;
  return PathFileAccess;
}

int32_t OfFileTransfer(const QFileDevice& pFile) { return pFile.error() == QFileDevice::NoError ? 0 : DeviceIO; }

QString SystemReason(int pErrno) { return QString::fromLocal8Bit(std::strerror(pErrno)); }

int32_t FileFailure(int32_t pNumber, const QString& pFile, const QString& pReason) {
  SetContext(pFile + QStringLiteral(": ") + pReason);
  return pNumber;
}

int32_t OfErrno(int pErrno) {
  switch (pErrno) {
    case ENOENT:
    case ENOTDIR:
      return PathNotFound;
    case ENAMETOOLONG:
      return BadFileName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
      return DeviceIO;
    default:
      return PathFileAccess;
  }
}

int32_t SystemFailure(const QString& pFile, int pErrno, const QString& pWhere) {
  const QString reason = SystemReason(pErrno);
  return FileFailure(OfErrno(pErrno), pFile, pWhere.isEmpty() ? reason : pWhere + QStringLiteral(": ") + reason);
}

// Records the context before the save and the exception count, so the destructor can tell an
// exception thrown during this save from one already unwinding.
CFileContext::CFileContext(const QString& pFile)
    : mFile(pFile), mBefore(Context()), mUnwinding(std::uncaught_exceptions()) {
  SetContext(QString());
}

CFileContext::~CFileContext() {
  // An exception leaving the save keeps any reason already set, or names the file; a failed save
  // keeps its text, and only a clean one gets the earlier context back.
  if (std::uncaught_exceptions() > mUnwinding) {
    if (Context().isEmpty()) SetContext(mFile);
  } else if (!mFailed) {
    SetContext(mBefore);
  }
}

int32_t CFileContext::Failed(int32_t pNumber) { return Failed(pNumber, mFile); }

int32_t CFileContext::Failed(int32_t pNumber, const QString& pFile) {
  // 0 leaves mFailed false, so the destructor still restores the earlier context.
  if (pNumber == 0) return 0;
  mFailed = true;
  if (Context().isEmpty()) SetContext(pFile);
  return pNumber;
}
}  // namespace PlatformError
