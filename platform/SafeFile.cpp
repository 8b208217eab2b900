#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "PlatformErrors.h"

namespace {

bool WriteWhole(int pFd, const QByteArray& pBytes) {
  const char* at = pBytes.constData();
  qsizetype left = pBytes.size();
  while (left > 0) {
    const ssize_t written = ::write(pFd, at, static_cast<size_t>(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += written;
    left -= written;
  }
  return true;
}

bool IsSymLink(const QByteArray& pPath) {
  struct stat info {};
  return ::lstat(pPath.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

int SafeFile::OpenRegular(const QString& pPath, int pFlags, int32_t& pError) {
  pError = 0;
  if (pPath.trimmed().isEmpty()) {
    pError = PlatformError::BadFileName;
    return -1;
  }
  const QByteArray path = QFile::encodeName(pPath);
  // Non-blocking, so that a FIFO in the file's place cannot hold the open;
  // the flag goes again once the file is known to be a regular one.
  const int fd = ::open(path.constData(), pFlags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      pError = (pFlags & O_CREAT) || !QFileInfo(pPath).absoluteDir().exists() ? PlatformError::PathNotFound
                                                                              : PlatformError::FileNotFound;
    else
      pError = PlatformError::PathFileAccess;
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    pError = PlatformError::PathFileAccess;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int32_t SafeFile::Replace(const QString& pPath, const QByteArray& pBytes, ELinks pLinks, EAccess pAccess) {
  if (pPath.trimmed().isEmpty()) return PlatformError::BadFileName;
  QString target = pPath;
  const QFileInfo info(pPath);
  if (info.isSymLink()) {
    if (pLinks == ELinks::Refuse) return PlatformError::PathFileAccess;
    // The link stays; the file it names is replaced.
    target = info.canonicalFilePath();
    if (target.isEmpty()) target = info.symLinkTarget();
  }
  const QFileInfo targetInfo(target);
  if (targetInfo.isDir()) return PlatformError::BadFileName;
  if (!targetInfo.absoluteDir().exists()) return PlatformError::PathNotFound;
  const QByteArray finalName = QFile::encodeName(target);

  struct stat old {};
  const bool replacing = ::stat(finalName.constData(), &old) == 0 && S_ISREG(old.st_mode);
  const mode_t mode = pAccess == EAccess::OwnerOnly ? 0600 : 0666;
  QByteArray temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = finalName + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return PlatformError::PathFileAccess;
  }
  if (fd < 0) return PlatformError::PathFileAccess;
  if (pAccess == EAccess::OwnerOnly)
    ::fchmod(fd, 0600);
  else if (replacing)
    ::fchmod(fd, old.st_mode & 07777);

  bool written = WriteWhole(fd, pBytes) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(temporary.constData());
    return PlatformError::DeviceIO;
  }
  // A link planted since the check above is refused too; one planted after
  // this is replaced by the rename itself, never written through.
  if (pLinks == ELinks::Refuse && IsSymLink(finalName)) {
    ::unlink(temporary.constData());
    return PlatformError::PathFileAccess;
  }
  if (::rename(temporary.constData(), finalName.constData()) != 0) {
    ::unlink(temporary.constData());
    return PlatformError::PathFileAccess;
  }
  return 0;
}

int32_t SafeFile::ReadToEnd(int pFd, QByteArray& pBytes) {
  struct stat info {};
  QByteArray bytes;
  if (::fstat(pFd, &info) == 0 && info.st_size > 0 && info.st_size < (qint64(1) << 31))
    bytes.reserve(static_cast<qsizetype>(info.st_size) + 1);
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(pFd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return PlatformError::DeviceIO;
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  pBytes = bytes;
  return 0;
}

int32_t SafeFile::ReadRegular(const QString& pPath, QByteArray& pBytes) {
  if (pPath.trimmed().isEmpty()) return PlatformError::BadFileName;
  const QByteArray path = QFile::encodeName(pPath);
  struct stat link {};
  if (::lstat(path.constData(), &link) != 0)
    return QFileInfo(pPath).absoluteDir().exists() ? PlatformError::FileNotFound : PlatformError::PathNotFound;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return PlatformError::PathFileAccess;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return PlatformError::PathFileAccess;
  }
  QByteArray bytes;
  if (ReadToEnd(fd, bytes) != 0) {
    ::close(fd);
    return PlatformError::PathFileAccess;
  }
  ::close(fd);
  pBytes = bytes;
  return 0;
}

int32_t SafeFile::Append(const QString& pPath, const QByteArray& pBytes) {
  int32_t error = 0;
  const int fd = OpenRegular(pPath, O_WRONLY | O_APPEND | O_CREAT, error);
  if (fd < 0) return error;
  bool written = WriteWhole(fd, pBytes);
  written = ::close(fd) == 0 && written;
  return written ? 0 : PlatformError::DeviceIO;
}
