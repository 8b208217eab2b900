#include "SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "FileErrors.h"
#include "PlatformErrors.h"

namespace {

bool WriteWhole(int pFd, const char* pData, qsizetype pSize) {
  const char* at = pData;
  qsizetype left = pSize;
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

// Maps the fresh memory of a large buffer at once, in 2 MB pages where the
// system gives them: touched page by page, each 4 KB page of it costs a
// fault of its own, tens of microseconds on a busy virtual machine, so that
// a record file of tens of megabytes took longer to land in memory than to
// be read and checked. A system without these hints maps it as it is
// touched, as before.
void MapAtOnce(char* pData, qsizetype pSize) {
  constexpr uintptr_t kLarge = uintptr_t(4) << 20;
  if (static_cast<uintptr_t>(pSize) < kLarge) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(pData);
  // Advises the whole pAlign-sized units inside the buffer.
  [[maybe_unused]] const auto advise = [start, pSize](uintptr_t pAlign, int pAdvice) {
    const uintptr_t begin = (start + pAlign - 1) & ~(pAlign - 1);
    const uintptr_t end = (start + static_cast<uintptr_t>(pSize)) & ~(pAlign - 1);
    if (pAlign > 0 && end > begin) ::madvise(reinterpret_cast<void*>(begin), static_cast<size_t>(end - begin), pAdvice);
  };
#ifdef MADV_HUGEPAGE
  advise(uintptr_t(2) << 20, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  advise(static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#endif
}

bool IsSymLink(const QByteArray& pPath) {
  struct stat info {};
  return ::lstat(pPath.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Whether a save may follow the symbolic link pLink (pInfo its lstat) to
// the file it names. In a folder other accounts write, such as a store's
// shared results, any of them can plant a link there, and following it
// would turn this account's save into a write over any file the account
// may write, its private ones among them. So a link is followed when it is
// the saving account's own (or root's: no one else can make one), or when
// it lies in a folder no other account can write (the saving account's or
// root's, without group or others' write), where no one else can have put
// it. The kernel keeps the same rule in sticky folders that everyone
// writes; a store's group folder has no sticky bit, and a save dialog can
// lead into any folder, so the rule is kept here for every save.
bool MayFollow(const QByteArray& pLink, const struct stat& pInfo) {
  const uid_t self = ::geteuid();
  if (pInfo.st_uid == self || pInfo.st_uid == 0) return true;
  struct stat folder {};
  const QByteArray path = QFile::encodeName(QFileInfo(QFile::decodeName(pLink)).absolutePath());
  return ::stat(path.constData(), &folder) == 0 && (folder.st_uid == self || folder.st_uid == 0) &&
         !(folder.st_mode & (S_IWGRP | S_IWOTH));
}

// The file a save to pPath writes: pPath itself, or the file the links at
// it lead to, every one of them a link MayFollow allows. 0, or 75 with the
// context naming the link that is refused.
int32_t FollowLinks(const QString& pPath, QString& pTarget) {
  QString name = QFileInfo(pPath).absoluteFilePath();
  // As many links in a row as the kernel follows.
  for (int hops = 0;; ++hops) {
    const QByteArray link = QFile::encodeName(name);
    struct stat info {};
    if (::lstat(link.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    const auto refused = [&name](const QString& pReason) {
      PlatformError::SetContext(name + QStringLiteral(": ") + pReason);
      return PlatformError::PathFileAccess;
    };
    if (hops == 40) return refused(QString::fromLocal8Bit(std::strerror(ELOOP)));
    if (!MayFollow(link, info)) return refused(QStringLiteral("a symbolic link another account made"));
    QByteArray to(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), to.data(), static_cast<size_t>(to.size()));
    if (length < 0) return refused(QString::fromLocal8Bit(std::strerror(errno)));
    to.truncate(length);
    // A name relative to the link's folder, as the system resolves it:
    // from where that folder really is.
    QString folder = QFileInfo(name).absolutePath();
    const QString real = QDir(folder).canonicalPath();
    if (!real.isEmpty()) folder = real;
    name = QDir::cleanPath(QDir(folder).absoluteFilePath(QFile::decodeName(to)));
  }
  pTarget = name;
  return 0;
}

// Why a save that refuses links does not write at pPath.
int32_t LinkRefused(const QString& pPath) {
  return PlatformError::FileFailure(PlatformError::PathFileAccess, pPath,
                                    QStringLiteral("a symbolic link in the place of the file"));
}

// Why what pInfo describes is no file to read or write.
QString NotRegular(const struct stat& pInfo) {
  return S_ISDIR(pInfo.st_mode) ? PlatformError::SystemReason(EISDIR) : QStringLiteral("not a regular file");
}

// Temporaries are named the same wherever they are written, and by nothing
// of the target's name, so that a name of the full 255 bytes still has room
// and a clean-up knows them from every other file.
constexpr char kTemporaryPrefix[] = ".tavrix-save-";

bool IsTemporaryName(const char* pName) {
  const qsizetype prefix = sizeof kTemporaryPrefix - 1;
  if (std::strncmp(pName, kTemporaryPrefix, static_cast<size_t>(prefix)) != 0) return false;
  const char* random = pName + prefix;
  // The random part: a 64-bit number in base 36.
  const size_t length = std::strlen(random);
  if (length < 1 || length > 13) return false;
  for (const char* c = random; *c; ++c)
    if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z'))) return false;
  return true;
}

// The bits a written file may have: reading and writing.
constexpr mode_t kReadWrite = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// A new file in a set-group-id folder (a store several accounts share) is
// shared with the folder's group as far as the folder is: reading, and
// writing where the folder lets the group write; a private one is only
// read by the group.
void ShareWithFolderGroup(int pFd, const struct stat& pFile, const QByteArray& pFolder, SafeFile::EAccess pAccess) {
  struct stat folder {};
  if (::stat(pFolder.constData(), &folder) != 0 || !(folder.st_mode & S_ISGID)) return;
  mode_t group = folder.st_mode & (S_IRGRP | S_IWGRP);
  if (pAccess == SafeFile::EAccess::Private) group &= S_IRGRP;
  ::fchmod(pFd, (pFile.st_mode & kReadWrite & ~static_cast<mode_t>(S_IRGRP | S_IWGRP)) | group);
}

// A rewritten file keeps the group and the reading and writing it allowed,
// so that the accounts that shared it still do. Execute and set-id bits
// are never carried over: these are data files, and a planted set-id bit
// would make the program's own rewrite hand out rights. A private one never
// goes to others, nor to a group it could not keep.
void KeepGroupAndMode(int pFd, const struct stat& pNow, const struct stat& pOld, SafeFile::EAccess pAccess) {
  bool sameGroup = pNow.st_gid == pOld.st_gid;
  if (!sameGroup) sameGroup = ::fchown(pFd, static_cast<uid_t>(-1), pOld.st_gid) == 0;
  mode_t mode = pOld.st_mode & kReadWrite;
  if (pAccess == SafeFile::EAccess::Private) {
    mode &= ~static_cast<mode_t>(S_IWGRP | S_IXGRP | S_IRWXO);
    if (!sameGroup) mode &= ~static_cast<mode_t>(S_IRWXG);
  }
  // A mode the new file has already (mostly the umask's) needs no call.
  if ((pNow.st_mode & 07777) != mode) ::fchmod(pFd, mode);
}

// Makes a temporary in pFolder and holds it locked: the lock tells a
// clean-up in another process that it is being written. A clean-up that
// took the file in the moment before the lock has removed it, and another
// name is tried. Answers the descriptor, or -1 with errno set; pInfo: the
// temporary's status.
int OpenTemporary(const QByteArray& pFolder, mode_t pMode, QByteArray& pTemporary, struct stat& pInfo) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    pTemporary = pFolder + '/' + kTemporaryPrefix +
                 QByteArray::number(static_cast<qulonglong>(QRandomGenerator::global()->generate64()), 36);
    const int fd = ::open(pTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, pMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (::fstat(fd, &pInfo) == 0 && pInfo.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// How a written temporary takes the target's name.
enum class EPublish { Replace, NewOnly };

// The common part of Replace and Create: the bytes pProduce gives go to a
// locked temporary in pFolder that reaches the disk and is then published
// under pFinalName.
// pOld: the file being replaced, or null for a new one.
// pStill, when given, is asked right before a replacing rename; false ends
// the write without it (pPublished false).
int32_t WriteAndPublish(const QByteArray& pFolder, const QByteArray& pFinalName, const SafeFile::FProduce& pProduce,
                        SafeFile::EAccess pAccess, const struct stat* pOld, SafeFile::ELinks pLinks,
                        EPublish pPublish, const SafeFile::FStill& pStill = {}, bool* pPublished = nullptr) {
  if (pPublished) *pPublished = false;
  SafeFile::RemoveStaleTemporaries(QFile::decodeName(pFolder));
  // A failure names the file and the system's reason: a full disk, a
  // folder the account may not write.
  const QString file = QFile::decodeName(pFinalName);
  const auto failure = [&file](int32_t pError, int pErrno) {
    return PlatformError::FileFailure(pError, file, PlatformError::SystemReason(pErrno));
  };
  QByteArray temporary;
  struct stat made {};
  const int fd = OpenTemporary(pFolder, pAccess == SafeFile::EAccess::Private ? 0600 : 0666, temporary, made);
  if (fd < 0) return failure(PlatformError::PathFileAccess, errno);
  if (pOld)
    KeepGroupAndMode(fd, made, *pOld, pAccess);
  else
    ShareWithFolderGroup(fd, made, pFolder, pAccess);

  // The lock stays until the temporary has its final name or is gone.
  const auto fail = [&](int32_t pError) {
    ::unlink(temporary.constData());
    ::close(fd);
    return pError;
  };
  // The reason is taken before the clean-up can change errno.
  const auto failWith = [&](int32_t pError, int pErrno) {
    failure(pError, pErrno);
    return fail(pError);
  };
  // After a piece that failed nothing more is written: the file would
  // miss bytes in its middle.
  bool written = true;
  int lost = 0;  // errno of the piece that failed
  const SafeFile::FPut put = [fd, &written, &lost](const char* pData, qsizetype pSize) {
    if (written && !WriteWhole(fd, pData, pSize)) {
      written = false;
      lost = errno;
    }
    return written;
  };
  int32_t produced = 0;
  try {
    produced = pProduce(put);
  } catch (...) {
    fail(0);
    throw;
  }
  if (!written) return failWith(PlatformError::DeviceIO, lost);
  if (produced != 0) return fail(produced);
  if (::fsync(fd) != 0) return failWith(PlatformError::DeviceIO, errno);
  if (pPublish == EPublish::NewOnly) {
    int published = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, pFinalName.constData(), RENAME_NOREPLACE);
    if (published != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      // A file system without the rename that never replaces: a hard link
      // never replaces either.
      published = ::link(temporary.constData(), pFinalName.constData());
      if (published == 0) ::unlink(temporary.constData());
    }
    if (published != 0 && errno == EEXIST) return fail(PlatformError::FileExists);
    if (published != 0) return failWith(PlatformError::PathFileAccess, errno);
    return ::close(fd) == 0 ? 0 : failure(PlatformError::DeviceIO, errno);
  }
  // A link planted since the caller's check is refused too; one planted
  // after this is replaced by the rename itself, never written through.
  if (pLinks == SafeFile::ELinks::Refuse && IsSymLink(pFinalName)) return fail(LinkRefused(file));
  // Nothing slow lies between the caller's last look and the rename.
  if (pStill && !pStill()) return fail(0);
  if (::rename(temporary.constData(), pFinalName.constData()) != 0) return failWith(PlatformError::PathFileAccess, errno);
  if (pPublished) *pPublished = true;
  return ::close(fd) == 0 ? 0 : failure(PlatformError::DeviceIO, errno);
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
  const int flags = (pFlags & ~O_CREAT) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = -1;
  bool created = false;
  // A file made here is known as new, and shared as its folder says; one
  // that appears between the two opens is opened as it is.
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    if (pFlags & O_CREAT) {
      fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0666);
      created = fd >= 0;
      if (fd >= 0 || errno != EEXIST) break;
    }
    fd = ::open(path.constData(), flags, 0666);
    if (fd >= 0 || !(pFlags & O_CREAT) || errno != ENOENT) break;
  }
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      pError = (pFlags & O_CREAT) || !QFileInfo(pPath).absoluteDir().exists() ? PlatformError::PathNotFound
                                                                              : PlatformError::FileNotFound;
    else if (errno == ELOOP)
      pError = LinkRefused(pPath);
    else
      pError = PlatformError::FileFailure(PlatformError::PathFileAccess, pPath, PlatformError::SystemReason(errno));
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    pError = PlatformError::FileFailure(PlatformError::PathFileAccess, pPath, NotRegular(info));
    return -1;
  }
  if (created) ShareWithFolderGroup(fd, info, QFile::encodeName(QFileInfo(pPath).absolutePath()), EAccess::Shared);
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

namespace {

// Replace, ReplaceIf and ReplaceInPieces: the file the path names is
// found, then replaced by what pProduce gives.
int32_t ReplaceProduced(const QString& pPath, const SafeFile::FProduce& pProduce, SafeFile::ELinks pLinks,
                        SafeFile::EAccess pAccess, const SafeFile::FStill& pStill, bool& pReplaced) {
  using SafeFile::ELinks;
  pReplaced = false;
  if (pPath.trimmed().isEmpty()) return PlatformError::BadFileName;
  QString target = pPath;
  struct stat old {};
  // What is at the path, looked at once: a file there is neither a link
  // nor a folder, and its folder exists.
  const bool there = ::lstat(QFile::encodeName(pPath).constData(), &old) == 0;
  if (there && S_ISLNK(old.st_mode)) {
    if (pLinks == ELinks::Refuse) return LinkRefused(pPath);
    // The link stays; the file it names is replaced.
    if (const int32_t error = FollowLinks(pPath, target)) return error;
  }
  const QFileInfo targetInfo(target);
  const QByteArray finalName = QFile::encodeName(targetInfo.absoluteFilePath());
  bool replacing = there && S_ISREG(old.st_mode);
  if (!replacing) {
    if (targetInfo.isDir()) return PlatformError::BadFileName;
    if (!targetInfo.absoluteDir().exists()) return PlatformError::PathNotFound;
    replacing = ::stat(finalName.constData(), &old) == 0 && S_ISREG(old.st_mode);
  }
  return WriteAndPublish(QFile::encodeName(targetInfo.absolutePath()), finalName, pProduce, pAccess,
                         replacing ? &old : nullptr, pLinks, EPublish::Replace, pStill, &pReplaced);
}

}  // namespace

SafeFile::FProduce SafeFile::WholeBytes(const QByteArray& pBytes) {
  return [&pBytes](const FPut& pPut) {
    pPut(pBytes.constData(), pBytes.size());
    return 0;
  };
}

int32_t SafeFile::Replace(const QString& pPath, const QByteArray& pBytes, ELinks pLinks, EAccess pAccess) {
  bool replaced = false;
  return ReplaceProduced(pPath, WholeBytes(pBytes), pLinks, pAccess, FStill(), replaced);
}

int32_t SafeFile::ReplaceInPieces(const QString& pPath, const FProduce& pProduce, ELinks pLinks, EAccess pAccess) {
  bool replaced = false;
  return ReplaceProduced(pPath, pProduce, pLinks, pAccess, FStill(), replaced);
}

int32_t SafeFile::ReplaceIf(const QString& pPath, const QByteArray& pBytes, ELinks pLinks, EAccess pAccess,
                            const FStill& pStill, bool& pReplaced) {
  return ReplaceProduced(pPath, WholeBytes(pBytes), pLinks, pAccess, pStill, pReplaced);
}

int32_t SafeFile::Create(const QString& pPath, const QByteArray& pBytes, EAccess pAccess) {
  if (pPath.trimmed().isEmpty()) return PlatformError::BadFileName;
  const QFileInfo info(pPath);
  if (!info.absoluteDir().exists()) return PlatformError::PathNotFound;
  const QByteArray finalName = QFile::encodeName(info.absoluteFilePath());
  struct stat taken {};
  // Nothing is written for a name that is taken already; the publishing
  // rename decides for one taken meanwhile.
  if (::lstat(finalName.constData(), &taken) == 0) return PlatformError::FileExists;
  return WriteAndPublish(QFile::encodeName(info.absolutePath()), finalName, WholeBytes(pBytes), pAccess, nullptr,
                         ELinks::Refuse, EPublish::NewOnly);
}

int SafeFile::RemoveStaleTemporaries(const QString& pFolder) {
  const QByteArray folder = QFile::encodeName(pFolder);
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    const QByteArray path = folder + '/' + entry->d_name;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // A writer that lives holds the lock; one that has ended holds nothing.
    // The name must still be the file that was locked: a writer may have
    // renamed it into place meanwhile.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
        ::unlink(path.constData()) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

int32_t SafeFile::ReadToEnd(int pFd, QByteArray& pBytes) {
  // Read straight into a buffer of the file's size, and one byte more so
  // that the read that finds the end needs no room; a file that grows
  // meanwhile is read on into a larger one.
  struct stat info {};
  qsizetype room = 65536;
  if (::fstat(pFd, &info) == 0 && info.st_size > 0 && info.st_size < (qint64(1) << 31))
    room = static_cast<qsizetype>(info.st_size) + 1;
  QByteArray bytes(room, Qt::Uninitialized);
  MapAtOnce(bytes.data(), bytes.size());
  qsizetype size = 0;
  for (;;) {
    if (size == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(pFd, bytes.data() + size, static_cast<size_t>(bytes.size() - size));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return PlatformError::DeviceIO;
    if (got == 0) break;
    size += got;
  }
  bytes.truncate(size);
  pBytes = bytes;
  return 0;
}

int32_t SafeFile::ReadRegular(const QString& pPath, QByteArray& pBytes) {
  if (pPath.trimmed().isEmpty()) return PlatformError::BadFileName;
  const QByteArray path = QFile::encodeName(pPath);
  struct stat link {};
  if (::lstat(path.constData(), &link) != 0)
    return QFileInfo(pPath).absoluteDir().exists() ? PlatformError::FileNotFound : PlatformError::PathNotFound;
  // The context names the file and why it cannot be read, so that the
  // message says what to mend.
  const auto refused = [&pPath](const QString& pReason) {
    return PlatformError::FileFailure(PlatformError::PathFileAccess, pPath, pReason);
  };
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refused(PlatformError::SystemReason(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return refused(NotRegular(info));
  }
  QByteArray bytes;
  if (ReadToEnd(fd, bytes) != 0) {
    const QString reason = PlatformError::SystemReason(errno);
    ::close(fd);
    return refused(reason);
  }
  ::close(fd);
  pBytes = bytes;
  return 0;
}

int32_t SafeFile::Append(const QString& pPath, const QByteArray& pBytes) {
  int32_t error = 0;
  const int fd = OpenRegular(pPath, O_WRONLY | O_APPEND | O_CREAT, error);
  if (fd < 0) return error;
  const bool written = WriteWhole(fd, pBytes.constData(), pBytes.size());
  const int lost = errno;
  if (::close(fd) != 0 || !written)
    return PlatformError::FileFailure(PlatformError::DeviceIO, pPath, PlatformError::SystemReason(written ? errno : lost));
  return 0;
}
