#include "SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <QDir>
#include <QFile>
#include <QList>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include "Descriptor.h"
#include "FileErrors.h"
#include "FolderWalk.h"
#include "KeptCopies.h"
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

// Who, beside the saving account and root, may have decided where a walk
// along a path has got to: who may have put each folder entry passed
// through into its folder. The entry of a folder that neither its group
// nor others may write: the folder's owner. One in a folder its group or
// everyone may write, with the sticky bit: the entry's own owner or the
// folder's (no one else may rename or remove it there), so that a folder
// of one's own in /tmp stays one's own. One in such a folder without the
// sticky bit: anyone, as any of them may move the entry away and put
// another in its place. The group bits also stand for the accounts an
// access list lets write.
class CDecided {
 public:
  // Walked into pEntry (its status), an entry of the folder pFolder.
  void Entry(const struct stat& pFolder, const struct stat& pEntry) {
    if (!(pFolder.st_mode & (S_IWGRP | S_IWOTH))) {
      Add(pFolder.st_uid);
    } else if (pFolder.st_mode & S_ISVTX) {
      Add(pEntry.st_uid);
      Add(pFolder.st_uid);
    } else {
      mWho = EWho::Anyone;
    }
  }
  // A walk that starts anew from the root, where only pAccount decided.
  void StartAt(uid_t pAccount) {
    mWho = EWho::NoOne;
    Add(pAccount);
  }
  // Whether no one but pAccount (beside the saving account and root) can
  // have decided the way.
  bool OnlyBy(uid_t pAccount) const { return mWho == EWho::NoOne || (mWho == EWho::One && mOne == pAccount); }

 private:
  void Add(uid_t pAccount) {
    if (pAccount == ::geteuid() || pAccount == 0 || mWho == EWho::Anyone) return;
    if (mWho == EWho::One && mOne != pAccount) {
      mWho = EWho::Anyone;
      return;
    }
    mWho = EWho::One;
    mOne = pAccount;
  }

  enum class EWho { NoOne, One, Anyone };
  EWho mWho = EWho::NoOne;
  uid_t mOne = 0;
};

// Whether a save may follow the symbolic link pLink (its status) that lies
// in the folder pHolder (the folder's status), reached on a way pDecided
// says who may have decided, wherever on the path the link is. In a folder
// other accounts write, such as a store's shared results, any of them can
// plant a link there, in the file's place or in a subfolder's, and
// following it would turn this account's save into a write over any file
// the account may write, its private ones among them. So a link is
// followed only where no one else can have put it: one the saving account
// or root made; or one in a folder that only the link's own account, the
// saving account or root writes (it owns the folder, and neither its group
// nor others may write there), such as the link a store's administrator
// leaves in the store's "Data" when a folder moves to another disk, when
// no other account can have decided the way to that folder either. A
// member may make a folder of its own in the shared results, which only it
// writes, but any member may have put that folder where it is, in the
// place of the one the save was meant for: a link in it stays refused. A
// folder its group or everyone may write lets others put links in it, also
// with the sticky bit (a link there is only the creator's to remove). The
// kernel keeps a looser rule only in sticky folders that everyone writes;
// a store's group folder has no sticky bit, and a save dialog can lead
// into any folder, so the rule is kept here for every save.
bool MayFollow(const struct stat& pLink, const struct stat& pHolder, const CDecided& pDecided) {
  const uid_t self = ::geteuid();
  if (pLink.st_uid == self || pLink.st_uid == 0) return true;
  if (pHolder.st_mode & (S_IWGRP | S_IWOTH)) return false;
  if (pHolder.st_uid != pLink.st_uid && pHolder.st_uid != self && pHolder.st_uid != 0) return false;
  return pDecided.OnlyBy(pLink.st_uid);
}

// Why a link MayFollow refuses is not followed, and who may make one a
// save follows.
const char kForeignLink[] =
    "a symbolic link another account made, where other accounts may write its folder or a folder on the way to "
    "it (a save follows a link that the saving account or root made, or the owner of a folder that no other "
    "account may write, on a way no other account may change)";

// Where a save writes: the folder that holds the file, open, and the file's
// name in it. Every later step works on the open folder, so that no link
// put in place of a folder on the path after it was walked can lead the
// write elsewhere.
struct SPlace {
  CDescriptor Folder;
  QByteArray Name;  // empty for a folder of its own (ELast::Folder)
};

// What the last name of a path is: a folder to walk into, the name of the
// file (never followed), or the name of the file with the links at it
// followed.
enum class ELast { Folder, Name, FollowedName };

// The names of pPath in the order Locate takes them: the first one last.
void PushNames(const QByteArray& pPath, QList<QByteArray>& pNames) {
  QList<QByteArray> names = pPath.split('/');
  for (auto name = names.crbegin(); name != names.crend(); ++name)
    if (!name->isEmpty()) pNames.append(*name);
}

// Finds the place a save to pPath writes, name by name from the root (or
// the current folder), each folder opened from the one before without
// following a link: as the kernel walks a path, so that ".." after a link
// leads up from where the link led, and a save writes the file a read of
// the same name opens. A link on the way is followed only as MayFollow
// allows, and what it leads to is walked the same way; the last name as
// pLast says. 0, or a failure with the context "<path>: <reason>" when the
// path's own last name failed, else "<path>: <name>: <reason>" naming the
// folder or link on the way that failed: 52 when the last name names a
// folder (".", "..", a trailing "/"), 75 for a link that is refused, and
// as OfErrno says for a folder that could not be walked (76 missing or a
// file in its place, 75 no access, ...).
int32_t Locate(const QString& pPath, ELast pLast, SPlace& pPlace) {
  const QByteArray path = QFile::encodeName(pPath);
  const auto folderNamed = [&pPath] {
    return PlatformError::FileFailure(PlatformError::BadFileName, pPath, PlatformError::SystemReason(EISDIR));
  };
  if (pLast != ELast::Folder && path.endsWith('/')) return folderNamed();
  QList<QByteArray> names;
  PushNames(path, names);
  const bool relative = !path.startsWith('/');
  CDescriptor at(::open(relative ? "." : "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  // The status of the folder walked into: the holder of the next name.
  struct stat atInfo {};
  if (at.Get() < 0 || ::fstat(at.Get(), &atInfo) != 0) return PlatformError::SystemFailure(pPath, errno);
  // Who may have decided where the walk has got to; the current folder is
  // the account's own choice.
  CDecided decided;
  // The folder reached as the path and its links name it, for a failure.
  QString shown;
  if (relative && !QDir::current().isRoot()) shown = QDir::currentPath();
  // As many links on one path as the kernel follows.
  int hops = 0;
  while (!names.isEmpty()) {
    const QByteArray name = names.takeLast();
    const bool last = names.isEmpty();
    const QString named = shown + QLatin1Char('/') + QFile::decodeName(name);
    // The name that failed, unless it is the path's own last one.
    const QString where = last && hops == 0 ? QString() : named;
    if (last && pLast != ELast::Folder) {
      if (name == "." || name == "..") return folderNamed();
      if (pLast == ELast::Name) {
        pPlace.Folder = std::move(at);
        pPlace.Name = name;
        return 0;
      }
    } else if (name == ".") {
      continue;
    } else {
      CDescriptor folder(::openat(at.Get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat folderInfo {};
      const bool walked = folder.Get() >= 0 && ::fstat(folder.Get(), &folderInfo) == 0;
      const int why = errno;
      if (walked) {
        // ".." leads back to a folder the way walked passed, whose deciders
        // are counted (or above the current folder, the account's choice).
        if (name != "..") decided.Entry(atInfo, folderInfo);
        at = std::move(folder);
        atInfo = folderInfo;
        shown = named;
        continue;
      }
      if (folder.Get() >= 0) return PlatformError::SystemFailure(pPath, why, where);
      // Not a folder: a link (which O_NOFOLLOW keeps out of a folder's
      // open), a file in its place, or nothing the account may reach. A
      // name looked up without access is one in a folder the account may
      // not enter: that folder is named.
      if (why == EACCES)
        return PlatformError::SystemFailure(pPath, why, shown.isEmpty() ? QStringLiteral("/") : shown);
      if (why != ENOTDIR && why != ELOOP) return PlatformError::SystemFailure(pPath, why, where);
    }
    // The entry itself, a link not followed: what is decided of it holds
    // for the very link that is read.
    CDescriptor entry(::openat(at.Get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    const bool found = entry.Get() >= 0 && ::fstat(entry.Get(), &info) == 0;
    const int why = found ? ENOTDIR : errno;
    if (!found || !S_ISLNK(info.st_mode)) {
      if (last && pLast == ELast::FollowedName) {
        pPlace.Folder = std::move(at);
        pPlace.Name = name;
        return 0;
      }
      // A folder put back in a link's place since the look above is walked.
      if (!found || !S_ISDIR(info.st_mode)) return PlatformError::SystemFailure(pPath, why, where);
      decided.Entry(atInfo, info);
      at = std::move(entry);
      atInfo = info;
      shown = named;
      continue;
    }
    const bool itself = last && hops == 0;
    const auto refused = [&](const QString& pReason) {
      return PlatformError::FileFailure(PlatformError::PathFileAccess, pPath,
                                        itself ? pReason : named + QStringLiteral(": ") + pReason);
    };
    if (++hops > 40) return refused(PlatformError::SystemReason(ELOOP));
    if (!MayFollow(info, atInfo, decided)) return refused(QLatin1String(kForeignLink));
    QByteArray to(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(entry.Get(), "", to.data(), static_cast<size_t>(to.size()));
    if (length < 0) return refused(PlatformError::SystemReason(errno));
    to.truncate(length);
    if (to.isEmpty()) return PlatformError::SystemFailure(pPath, ENOENT, named);
    // A name relative to the link's folder goes on from that folder as it
    // really is, which the open folder is. A link that ends in "/" names a
    // folder, as a path that does.
    if (last && pLast != ELast::Folder && to.endsWith('/')) return folderNamed();
    PushNames(to, names);
    // A name from the root starts the way anew, decided by the link's
    // account alone, which the link's following trusted.
    if (to.startsWith('/')) {
      at = CDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (at.Get() < 0 || ::fstat(at.Get(), &atInfo) != 0) return PlatformError::SystemFailure(pPath, errno);
      decided.StartAt(info.st_uid);
      shown.clear();
    }
  }
  if (pLast != ELast::Folder) return folderNamed();
  pPlace.Folder = std::move(at);
  pPlace.Name.clear();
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

// RemoveStaleTemporaries in the open folder pFolder, looking at pNames of
// its names at most (FolderWalk).
int RemoveStaleTemporariesIn(int pFolder, int pNames) {
  int removed = 0;
  FolderWalk::Walk(pFolder, "stale temporaries", pNames, [pFolder, &removed](const char* pName, unsigned char) {
    if (!IsTemporaryName(pName)) return true;
    const int fd = ::openat(pFolder, pName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat held {};
    struct stat named {};
    // A writer that lives holds the lock; one that has ended holds nothing.
    // The name must still be the file that was locked: a writer may have
    // renamed it into place meanwhile.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(pFolder, pName, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino && ::unlinkat(pFolder, pName, 0) == 0)
      ++removed;
    ::close(fd);
    return true;
  });
  return removed;
}

// The bits a written file may have: reading and writing.
constexpr mode_t kReadWrite = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// The mode a new file is made with, before the umask.
mode_t NewFileMode(SafeFile::EAccess pAccess) {
  switch (pAccess) {
    case SafeFile::EAccess::Private: return 0600;
    case SafeFile::EAccess::OwnerWrites: return 0644;
    case SafeFile::EAccess::Shared: break;
  }
  return 0666;
}

// A new file or folder in a set-group-id folder (a store several accounts
// share) is shared with the folder's group as far as the folder is,
// whatever the maker's umask: reading, and writing where the folder lets
// the group write, and for a folder entering it; a private file, or one
// only its owner writes, is only read by the group. A folder made there
// keeps the set-group-id bit the system gave it, so that what is made in
// it is the group's too. The one place where what the programs make gets
// its group's access.
void ShareWithFolderGroup(int pFd, const struct stat& pMade, int pFolder, SafeFile::EAccess pAccess) {
  struct stat folder {};
  if (::fstat(pFolder, &folder) != 0 || !(folder.st_mode & S_ISGID)) return;
  const bool isFolder = S_ISDIR(pMade.st_mode);
  const mode_t groupBits = isFolder ? mode_t(S_IRWXG) : mode_t(S_IRGRP | S_IWGRP);
  mode_t group = folder.st_mode & groupBits;
  if (pAccess != SafeFile::EAccess::Shared) group &= S_IRGRP;
  const mode_t kept = isFolder ? mode_t(S_IRWXU | S_IRWXO | S_ISGID) : kReadWrite;
  const mode_t mode = (pMade.st_mode & kept & ~groupBits) | group;
  if ((pMade.st_mode & 07777) != mode) ::fchmod(pFd, mode);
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
  if (pAccess == SafeFile::EAccess::OwnerWrites) mode &= ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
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
// name is tried. Answers the descriptor, or -1 with errno set; pTemporary:
// its name in pFolder, pInfo: its status.
int OpenTemporary(int pFolder, mode_t pMode, QByteArray& pTemporary, struct stat& pInfo) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    pTemporary = kTemporaryPrefix +
                 QByteArray::number(static_cast<qulonglong>(QRandomGenerator::global()->generate64()), 36);
    // Read and write: a publish watch reads the tail back.
    const int fd =
        ::openat(pFolder, pTemporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, pMode);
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

// Gives the entry pFrom of the open folder pFromFolder the name pTo in the
// open folder pToFolder in one step, never in place of anything, and
// follows a symbolic link at neither name: the rename that never replaces,
// or on a file system without it a hard link to the new name (which never
// replaces either) and the old name's removal. 0, or -1 with errno: EEXIST
// for a name taken, EXDEV for another file system, nothing moved.
int RenameNew(int pFromFolder, const char* pFrom, int pToFolder, const char* pTo) {
  if (::renameat2(pFromFolder, pFrom, pToFolder, pTo, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
  struct stat linked {};
  if (::linkat(pFromFolder, pFrom, pToFolder, pTo, 0) != 0 ||
      ::fstatat(pToFolder, pTo, &linked, AT_SYMLINK_NOFOLLOW) != 0)
    return -1;
  if (::unlinkat(pFromFolder, pFrom, 0) == 0) return 0;
  // The old name stays: the file does not stay under two names.
  const int why = errno;
  struct stat now {};
  if (::fstatat(pToFolder, pTo, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == linked.st_dev &&
      now.st_ino == linked.st_ino)
    ::unlinkat(pToFolder, pTo, 0);
  errno = why;
  return -1;
}

// Makes a change of names in the open folder pFolder, made for pPath,
// reach the disk as SyncFolder does, for a call whose change is made
// whatever the sync answers: a sync that fails is reported there, and the
// error context stays as the change left it. Whether it synced.
bool SyncMade(int pFolder, const QString& pPath) {
  const QString context = PlatformError::Context();
  if (SafeFile::SyncFolder(pFolder, pPath) == 0) return true;
  PlatformError::SetContext(context);
  return false;
}

// How a written temporary takes the target's name.
enum class EPublish { Replace, NewOnly };

// The common part of Replace and Create: the bytes pProduce gives go to a
// locked temporary in pPlace's folder that reaches the disk and is then
// published under pPlace's name.
// pFile: the path the caller gave, named by a failure.
// pOld: the file being replaced, or null for a new one.
// pStill, when given, is asked right before a replacing rename; false ends
// the write without it (pPublished false).
// pWritten, when given, learns which file has the name once it is written.
int32_t WriteAndPublish(const QString& pFile, const SPlace& pPlace, const SafeFile::FProduce& pProduce,
                        SafeFile::EAccess pAccess, const struct stat* pOld, SafeFile::ELinks pLinks, EPublish pPublish,
                        const SafeFile::FStill& pStill = {}, bool* pPublished = nullptr,
                        SafeFile::SFileId* pWritten = nullptr) {
  if (pPublished) *pPublished = false;
  const int folder = pPlace.Folder.Get();
  const char* finalName = pPlace.Name.constData();
  // A piece of the folder each save, so that one that others filled costs
  // no more than a small one.
  RemoveStaleTemporariesIn(folder, FolderWalk::kNamesAWalk);
  // A failure names the file and the system's reason: a full disk, a
  // folder the account may not write.
  const auto failure = [&pFile](int32_t pError, int pErrno) {
    return PlatformError::FileFailure(pError, pFile, PlatformError::SystemReason(pErrno));
  };
  QByteArray temporary;
  struct stat made {};
  const int fd = OpenTemporary(folder, NewFileMode(pAccess), temporary, made);
  if (fd < 0) return PlatformError::SystemFailure(pFile, errno);
  if (pOld)
    KeepGroupAndMode(fd, made, *pOld, pAccess);
  else
    ShareWithFolderGroup(fd, made, folder, pAccess);

  // The lock stays until the temporary has its final name or is gone.
  const auto fail = [&](int32_t pError) {
    ::unlinkat(folder, temporary.constData(), 0);
    ::close(fd);
    return pError;
  };
  // The reason is taken before the clean-up can change errno.
  const auto failWith = [&](int32_t pError, int pErrno) {
    failure(pError, pErrno);
    return fail(pError);
  };
  // A step the system refused, answered as every such refusal is.
  const auto refusedWith = [&](int pErrno) { return fail(PlatformError::SystemFailure(pFile, pErrno)); };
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
  // The file holds every byte now: a watch notes it before it has the name.
  SafeFile::Publishing(pFile, fd, -1, QByteArray());
  // Once the file has its name, the name reaches the disk before the
  // write answers: the caller's next step relies on it. The write is made
  // from then on: its bytes reached the disk before the rename, and a sync
  // of its name that fails is reported, not answered.
  const auto published = [&] {
    SyncMade(folder, pFile);
    ::close(fd);
    return 0;
  };
  if (pPublish == EPublish::NewOnly) {
    if (RenameNew(folder, temporary.constData(), folder, finalName) != 0)
      return errno == EEXIST ? fail(PlatformError::FileExists) : refusedWith(errno);
    return published();
  }
  // A link planted since the caller's check is refused too; one planted
  // after this is replaced by the rename itself, never written through.
  struct stat now {};
  if (pLinks == SafeFile::ELinks::Refuse && ::fstatat(folder, finalName, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(now.st_mode))
    return fail(LinkRefused(pFile));
  // Nothing slow lies between the caller's last look and the rename.
  if (pStill && !pStill()) return fail(0);
  if (::renameat(folder, temporary.constData(), folder, finalName) != 0) return refusedWith(errno);
  if (pPublished) *pPublished = true;
  if (pWritten) *pWritten = {static_cast<quint64>(made.st_dev), static_cast<quint64>(made.st_ino)};
  return published();
}

}  // namespace

int SafeFile::OpenRegular(const QString& pPath, int pFlags, int32_t& pError) {
  return OpenRegular(pPath, pFlags, pError, EAccess::Shared);
}

int SafeFile::OpenRegular(const QString& pPath, int pFlags, int32_t& pError, EAccess pAccess) {
  pError = 0;
  if (pPath.trimmed().isEmpty()) {
    pError = PlatformError::BadFileName;
    return -1;
  }
  SPlace place;
  if (const int32_t error = Locate(pPath, ELast::Name, place)) {
    pError = error;
    return -1;
  }
  const char* name = place.Name.constData();
  // Non-blocking, so that a FIFO in the file's place cannot hold the open;
  // the flag goes again once the file is known to be a regular one.
  const int flags = (pFlags & ~O_CREAT) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = -1;
  bool created = false;
  // A file made here is known as new, and shared as its folder says; one
  // that appears between the two opens is opened as it is.
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    if (pFlags & O_CREAT) {
      fd = ::openat(place.Folder.Get(), name, flags | O_CREAT | O_EXCL, NewFileMode(pAccess));
      created = fd >= 0;
      if (fd >= 0 || errno != EEXIST) break;
    }
    fd = ::openat(place.Folder.Get(), name, flags, 0666);
    if (fd >= 0 || !(pFlags & O_CREAT) || errno != ENOENT) break;
  }
  if (fd < 0) {
    const int why = errno;
    if (why == ENOENT && !(pFlags & O_CREAT))
      pError = PlatformError::FileNotFound;
    else if (why == ELOOP)
      pError = LinkRefused(pPath);
    else
      pError = PlatformError::SystemFailure(pPath, why);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    pError = PlatformError::FileFailure(PlatformError::PathFileAccess, pPath, NotRegular(info));
    return -1;
  }
  if (created) {
    ShareWithFolderGroup(fd, info, place.Folder.Get(), pAccess);
    // A file made here (an owner file, a lock file) is relied on by what
    // comes after it: its name reaches the disk first. Made, it is opened
    // whatever the sync answers.
    SyncMade(place.Folder.Get(), pPath);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

namespace {

// Replace, ReplaceIf and ReplaceInPieces: the file the path names is
// found, then replaced by what pProduce gives.
int32_t ReplaceProduced(const QString& pPath, const SafeFile::FProduce& pProduce, SafeFile::ELinks pLinks,
                        SafeFile::EAccess pAccess, const SafeFile::FStill& pStill, bool& pReplaced,
                        SafeFile::SFileId* pWritten = nullptr) {
  using SafeFile::ELinks;
  pReplaced = false;
  if (pPath.trimmed().isEmpty()) return PlatformError::BadFileName;
  // A link at the path that is followed stays; the file it names is
  // replaced.
  SPlace place;
  if (const int32_t error = Locate(pPath, pLinks == ELinks::Follow ? ELast::FollowedName : ELast::Name, place))
    return error;
  // What is at the path, looked at once: a file there is neither a link
  // nor a folder.
  struct stat old {};
  const bool there = ::fstatat(place.Folder.Get(), place.Name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (there && S_ISLNK(old.st_mode)) return LinkRefused(pPath);
  if (there && S_ISDIR(old.st_mode))
    return PlatformError::FileFailure(PlatformError::BadFileName, pPath, PlatformError::SystemReason(EISDIR));
  const bool replacing = there && S_ISREG(old.st_mode);
  return WriteAndPublish(pPath, place, pProduce, pAccess, replacing ? &old : nullptr, pLinks, EPublish::Replace,
                         pStill, &pReplaced, pWritten);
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

int32_t SafeFile::Replace(const QString& pPath, const QByteArray& pBytes, ELinks pLinks, EAccess pAccess,
                          SFileId& pWritten) {
  bool replaced = false;
  return ReplaceProduced(pPath, WholeBytes(pBytes), pLinks, pAccess, FStill(), replaced, &pWritten);
}

int32_t SafeFile::WriteInPlace(const QString& pPath, qint64 pOffset, const QByteArray& pBytes, const SFileId& pFile) {
  int32_t error = 0;
  const CDescriptor fd(OpenRegular(pPath, O_WRONLY, error));
  if (fd.Get() < 0) return error;
  const int file = fd.Get();
  const auto failure = [&pPath](int pErrno) {
    return PlatformError::FileFailure(PlatformError::DeviceIO, pPath, PlatformError::SystemReason(pErrno));
  };
  struct stat info {};
  if (::fstat(file, &info) != 0) return failure(errno);
  if (static_cast<quint64>(info.st_dev) != pFile.Device || static_cast<quint64>(info.st_ino) != pFile.Inode)
    return PlatformError::FileFailure(PlatformError::PathFileAccess, pPath,
                                      QStringLiteral("another file in the place of the one written"));
  if (pOffset < 0 || pOffset + pBytes.size() > info.st_size)
    return PlatformError::FileFailure(PlatformError::PathFileAccess, pPath,
                                      QStringLiteral("the file is shorter than the one written"));
  const ssize_t written = ::pwrite(file, pBytes.constData(), static_cast<size_t>(pBytes.size()), pOffset);
  if (written != pBytes.size()) return failure(written < 0 ? errno : ENOSPC);
  return ::fdatasync(file) == 0 ? 0 : failure(errno);
}

namespace {
// The innermost publish watch of this thread.
thread_local SafeFile::CPublishWatch* tWatch = nullptr;
thread_local const SafeFile::FWatch* tWatchFunction = nullptr;

QByteArray Sha256(const QByteArray& pBytes) { return QCryptographicHash::hash(pBytes, QCryptographicHash::Sha256); }

bool Number(const QByteArray& pText, quint64& pNumber) {
  bool ok = false;
  pNumber = pText.toULongLong(&ok);
  return ok && !pText.isEmpty() && pText.front() >= '0' && pText.front() <= '9';
}
}  // namespace

SafeFile::CPublishWatch::CPublishWatch(FWatch pWatch) : mWatch(std::move(pWatch)), mOuter(tWatch) {
  tWatch = this;
  tWatchFunction = &mWatch;
}

SafeFile::CPublishWatch::~CPublishWatch() {
  tWatch = mOuter;
  tWatchFunction = mOuter ? &mOuter->mWatch : nullptr;
}

void SafeFile::Publishing(const QString& pPath, int pFd, qint64 pSize, const QByteArray& pTail) {
  if (!tWatchFunction || !*tWatchFunction) return;
  struct stat info {};
  if (::fstat(pFd, &info) != 0) return;
  SPublished published;
  published.Path = pPath;
  published.Size = pSize < 0 ? info.st_size : pSize;
  pSize = published.Size;
  // The tail's bytes before the ones given are in the file already.
  const qsizetype tail = static_cast<qsizetype>(std::min<qint64>(kTailBytes, pSize));
  const qsizetype given = std::min(tail, pTail.size());
  QByteArray bytes(tail - given, Qt::Uninitialized);
  if (!bytes.isEmpty() &&
      ::pread(pFd, bytes.data(), static_cast<size_t>(bytes.size()), pSize - tail) != static_cast<ssize_t>(bytes.size()))
    return;
  published.Tail = Sha256(bytes + pTail.right(given));
  // The watch may write files itself: not into its own watch.
  const FWatch watch = *tWatchFunction;
  const FWatch* const saved = std::exchange(tWatchFunction, nullptr);
  try {
    watch(published);
  } catch (...) {
    tWatchFunction = saved;
    throw;
  }
  tWatchFunction = saved;
}

namespace {
// The names of an absolute path as written: without empty ones and ".",
// with "..", as FullPath keeps them for the system to walk.
QStringList NamesOf(const QString& pPath) {
  QStringList names = pPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  names.removeAll(QStringLiteral("."));
  return names;
}

bool Plain(const QStringList& pNames) { return !pNames.contains(QStringLiteral("..")); }

// A path in a note's text: hexadecimal UTF-8, or "-" for none.
QByteArray PathText(const QString& pPath) { return pPath.isEmpty() ? QByteArray("-") : pPath.toUtf8().toHex(); }

bool PathOfText(const QByteArray& pText, QString& pPath) {
  if (pText == "-") {
    pPath.clear();
    return true;
  }
  const QByteArray path = QByteArray::fromHex(pText);
  pPath = QString::fromUtf8(path);
  return path.toHex() == pText && !path.isEmpty() && path.size() <= SafeFile::kPathLimit && pPath.toUtf8() == path &&
         !path.contains('\0');
}

// Whether the regular file pName of the open folder pFolder (pPath) holds
// what pPublished noted; pUnknown learns one that may and cannot be read,
// the error context why, and pThere a regular file under the name.
bool HoldsNoted(int pFolder, const char* pName, const QString& pPath, const SafeFile::SPublished& pPublished,
                bool& pUnknown, bool& pThere) {
  const auto unreadable = [&](int pErrno) {
    pUnknown = true;
    PlatformError::FileFailure(PlatformError::PathFileAccess, pPath, PlatformError::SystemReason(pErrno));
    return false;
  };
  // A file shorter than the note, or none regular, holds nothing of it:
  // it is not opened.
  struct stat info {};
  if (::fstatat(pFolder, pName, &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || errno == ENOTDIR ? false : unreadable(errno);
  pThere = pThere || S_ISREG(info.st_mode);
  if (!S_ISREG(info.st_mode) || info.st_size < pPublished.Size) return false;
  const CDescriptor fd(::openat(pFolder, pName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) return errno == ENOENT || errno == ELOOP ? false : unreadable(errno);
  if (::fstat(fd.Get(), &info) != 0) return unreadable(errno);
  if (!S_ISREG(info.st_mode) || info.st_size < pPublished.Size) return false;
  const qsizetype tail = static_cast<qsizetype>(std::min<qint64>(SafeFile::kTailBytes, pPublished.Size));
  QByteArray bytes(tail, Qt::Uninitialized);
  const ssize_t got = ::pread(fd.Get(), bytes.data(), static_cast<size_t>(tail), pPublished.Size - tail);
  if (got != tail) return unreadable(got < 0 ? errno : EIO);
  return Sha256(bytes) == pPublished.Tail;
}

// StillHolds for the file at pPath: at its name, else under its kept
// names beside it. pThere learns whether a regular file lies under one of
// these names (No where none does: nothing is there).
SafeFile::EHolds HoldsAt(const QString& pPath, const SafeFile::SPublished& pPublished, bool& pThere) {
  pThere = false;
  const QByteArray path = QFile::encodeName(pPath);
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray own = path.mid(slash + 1);
  int32_t error = 0;
  const QString folderPath = slash < 0 ? QStringLiteral(".") : QFile::decodeName(path.left(std::max<qsizetype>(slash, 1)));
  const CDescriptor folder(SafeFile::OpenFolder(folderPath, error));
  if (folder.Get() < 0) return error == PlatformError::PathNotFound ? SafeFile::EHolds::No : SafeFile::EHolds::Unknown;
  bool unknown = false;
  if (HoldsNoted(folder.Get(), own.constData(), pPath, pPublished, unknown, pThere)) return SafeFile::EHolds::Yes;
  bool held = false;
  // The whole folder, each name once; only the kept names are looked at.
  QString why = unknown ? PlatformError::Context() : QString();
  FolderWalk::Walk(folder.Get(), "kept copies", INT_MAX, [&](const char* pName, unsigned char) {
    if (!KeptCopies::Of(own, pName)) return true;
    bool unreadable = false;
    held = HoldsNoted(folder.Get(), pName, folderPath + QLatin1Char('/') + QFile::decodeName(pName), pPublished,
                      unreadable, pThere);
    if (unreadable && why.isEmpty()) why = PlatformError::Context();
    unknown = unknown || unreadable;
    return !held;
  });
  if (held) return SafeFile::EHolds::Yes;
  if (!unknown) return SafeFile::EHolds::No;
  PlatformError::SetContext(why);
  return SafeFile::EHolds::Unknown;
}
}  // namespace

void SafeFile::SPublished::KeptIn(const QString& pFolder) {
  Relative.clear();
  if (!pFolder.startsWith(QLatin1Char('/')) || !Path.startsWith(QLatin1Char('/'))) return;
  const QStringList folder = NamesOf(pFolder);
  const QStringList path = NamesOf(Path);
  qsizetype shared = 0;
  // The file's own name is never a folder both share.
  while (shared < folder.size() && shared + 1 < path.size() && folder[shared] == path[shared]) ++shared;
  if (!Plain(folder.mid(shared))) return;
  QStringList relative(folder.size() - shared, QStringLiteral(".."));
  relative += path.mid(shared);
  const QString text = relative.join(QLatin1Char('/'));
  if (text.toUtf8().size() <= kPathLimit) Relative = text;
}

QString SafeFile::SPublished::FoundFrom(const QString& pFolder) const {
  if (Relative.isEmpty() || !pFolder.startsWith(QLatin1Char('/'))) return QString();
  QStringList relative = Relative.split(QLatin1Char('/'));
  QStringList folder = NamesOf(pFolder);
  qsizetype up = 0;
  while (up < relative.size() && relative[up] == QLatin1String("..")) ++up;
  if (up > folder.size() || !Plain(folder.mid(folder.size() - up))) return QString();
  return QLatin1Char('/') + (folder.mid(0, folder.size() - up) + relative.mid(up)).join(QLatin1Char('/'));
}

QByteArray SafeFile::SPublished::Text() const {
  return QByteArray::number(Size) + ' ' + Tail.toHex() + ' ' + PathText(Path) + ' ' + PathText(Relative);
}

bool SafeFile::SPublished::FromText(const QByteArray& pText, SPublished& pPublished) {
  const QList<QByteArray> words = pText.split(' ');
  // An earlier version's: "<device> <inode> <size> <tail> <path>".
  const bool earlier = words.size() == 5;
  if (!earlier && words.size() != 4) return false;
  const qsizetype first = earlier ? 2 : 0;
  quint64 number = 0;
  for (qsizetype i = 0; i < first; ++i)
    if (!Number(words[i], number)) return false;
  SPublished read;
  quint64 size = 0;
  if (!Number(words[first], size) || size > quint64(1) << 50) return false;
  read.Size = static_cast<qint64>(size);
  read.Tail = QByteArray::fromHex(words[first + 1]);
  if (read.Tail.size() != 32 || read.Tail.toHex() != words[first + 1]) return false;
  if (!PathOfText(words[first + 2], read.Path) || read.Path.isEmpty()) return false;
  if (!earlier && !PathOfText(words[3], read.Relative)) return false;
  pPublished = read;
  return true;
}

SafeFile::EHolds SafeFile::StillHolds(const SPublished& pPublished, const QString& pFolder) {
  // The file of the folder's own store decides wherever it is there, or
  // may be (its folder cannot be read): a place the store has left, which
  // may hold an old copy or refuse this account, has no say over it. The
  // path as written is asked only where nothing is there: a file outside
  // the store, which stayed where it was.
  const QString found = pPublished.FoundFrom(pFolder);
  bool there = false;
  if (!found.isEmpty()) {
    const EHolds holds = HoldsAt(found, pPublished, there);
    if (holds != EHolds::No || there) return holds;
  }
  if (pPublished.Path.isEmpty() || pPublished.Path == found) return EHolds::No;
  return HoldsAt(pPublished.Path, pPublished, there);
}

int SafeFile::OpenFolder(const QString& pPath, int32_t& pError) {
  pError = 0;
  SPlace place;
  if (const int32_t error = Locate(pPath, ELast::Folder, place)) {
    pError = error;
    return -1;
  }
  return place.Folder.Release();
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
  SPlace place;
  if (const int32_t error = Locate(pPath, ELast::Name, place)) return error;
  struct stat taken {};
  // Nothing is written for a name that is taken already; the publishing
  // rename decides for one taken meanwhile.
  if (::fstatat(place.Folder.Get(), place.Name.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
    return PlatformError::FileExists;
  return WriteAndPublish(pPath, place, WholeBytes(pBytes), pAccess, nullptr, ELinks::Refuse, EPublish::NewOnly);
}

int32_t SafeFile::Move(const QString& pFrom, const QString& pTo) {
  if (pFrom.trimmed().isEmpty() || pTo.trimmed().isEmpty()) return PlatformError::BadFileName;
  SPlace from;
  if (const int32_t error = Locate(pFrom, ELast::Name, from)) return error;
  SPlace to;
  if (const int32_t error = Locate(pTo, ELast::Name, to)) return error;
  return MoveAt(from.Folder.Get(), from.Name, to.Folder.Get(), to.Name, pFrom, pTo);
}

int32_t SafeFile::MoveAt(int pFromFolder, const QByteArray& pFrom, int pToFolder, const QByteArray& pTo,
                         const QString& pFromPath, const QString& pToPath, ESync pSync) {
  const auto plain = [](const QByteArray& pName) {
    return !pName.isEmpty() && pName != "." && pName != ".." && !pName.contains('/') && !pName.contains('\0');
  };
  if (!plain(pFrom) || !plain(pTo)) return PlatformError::BadFileName;
  if (RenameNew(pFromFolder, pFrom.constData(), pToFolder, pTo.constData()) == 0) {
    if (pSync == ESync::ByCaller) return 0;
    // The new name first: whatever a crash keeps, the file has a name. The
    // old one is not synced away while the new one may not be on the disk.
    if (!SyncMade(pToFolder, pToPath)) return 0;
    struct stat to {};
    struct stat from {};
    const bool same = ::fstat(pToFolder, &to) == 0 && ::fstat(pFromFolder, &from) == 0 && to.st_dev == from.st_dev &&
                      to.st_ino == from.st_ino;
    if (!same) SyncMade(pFromFolder, pFromPath);
    return 0;
  }
  const int why = errno;
  switch (why) {
    case EEXIST:
      return PlatformError::FileFailure(PlatformError::FileExists, pToPath, PlatformError::SystemReason(why));
    case ENOENT:
      return PlatformError::FileFailure(PlatformError::FileNotFound, pFromPath, PlatformError::SystemReason(why));
    case EXDEV:
      return PlatformError::FileFailure(
          PlatformError::PathFileAccess, pToPath,
          QStringLiteral("on another file system than %1, where a file is never moved to (it would be copied)")
              .arg(pFromPath));
    default:
      return PlatformError::SystemFailure(pFromPath, why);
  }
}

int32_t SafeFile::CheckReplace(const QString& pPath, ELinks pLinks) {
  if (pPath.trimmed().isEmpty()) return PlatformError::BadFileName;
  SPlace place;
  if (const int32_t error = Locate(pPath, pLinks == ELinks::Follow ? ELast::FollowedName : ELast::Name, place))
    return error;
  // The temporary is made in the folder, and renamed there.
  if (::faccessat(place.Folder.Get(), ".", W_OK, AT_EACCESS) != 0) return PlatformError::SystemFailure(pPath, errno);
  return 0;
}

int SafeFile::RemoveStaleTemporaries(const QString& pFolder) {
  SPlace place;
  return Locate(pFolder, ELast::Folder, place) == 0 ? RemoveStaleTemporariesIn(place.Folder.Get(), INT_MAX) : 0;
}

int32_t SafeFile::ReadToEnd(int pFd, QByteArray& pBytes, qsizetype pMaxBytes) {
  // Read straight into a buffer of the file's size, and one byte more so
  // that the read that finds the end needs no room; a file that grows
  // meanwhile is read on into a larger one. A file larger than pMaxBytes
  // is refused by its size, and one that grows past them while it is read
  // is read no further than the byte past them.
  const qsizetype limit = pMaxBytes < std::numeric_limits<qsizetype>::max() ? pMaxBytes + 1 : pMaxBytes;
  struct stat info {};
  qsizetype room = 65536;
  const bool known = ::fstat(pFd, &info) == 0;
  if (known && info.st_size > pMaxBytes) return PlatformError::Overflow;
  if (known && info.st_size > 0 && info.st_size < (qint64(1) << 31)) room = static_cast<qsizetype>(info.st_size) + 1;
  room = std::clamp<qsizetype>(room, 1, limit);
  QByteArray bytes(room, Qt::Uninitialized);
  MapAtOnce(bytes.data(), bytes.size());
  qsizetype size = 0;
  for (;;) {
    if (size == bytes.size()) {
      if (size >= limit) break;
      bytes.resize(std::min(bytes.size() * 2, limit));
    }
    const ssize_t got = ::read(pFd, bytes.data() + size, static_cast<size_t>(bytes.size() - size));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return PlatformError::DeviceIO;
    if (got == 0) break;
    size += got;
  }
  if (size > pMaxBytes) return PlatformError::Overflow;
  bytes.truncate(size);
  pBytes = bytes;
  return 0;
}

int32_t SafeFile::ReadRegular(const QString& pPath, QByteArray& pBytes, qsizetype pMaxBytes) {
  if (pPath.trimmed().isEmpty()) return PlatformError::BadFileName;
  const QByteArray path = QFile::encodeName(pPath);
  struct stat link {};
  if (::lstat(path.constData(), &link) != 0) {
    const int why = errno;
    if (why != ENOENT) return PlatformError::SystemFailure(pPath, why);
    // Nothing at the name in a folder that is there, as the kernel finds
    // the folder (also past a link and ".."), is a missing file.
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    struct stat in {};
    if (::stat(folder.constData(), &in) == 0 && S_ISDIR(in.st_mode)) return PlatformError::FileNotFound;
    return PlatformError::SystemFailure(pPath, why);
  }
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
  if (const int32_t error = ReadToEnd(fd, bytes, pMaxBytes)) {
    const QString reason = PlatformError::SystemReason(errno);
    ::close(fd);
    if (error == PlatformError::Overflow)
      return PlatformError::FileFailure(error, pPath, QStringLiteral("larger than %1 bytes").arg(pMaxBytes));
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

int32_t SafeFile::Remove(const QString& pPath) {
  if (pPath.trimmed().isEmpty()) return PlatformError::BadFileName;
  SPlace place;
  if (const int32_t error = Locate(pPath, ELast::Name, place)) return error;
  return RemoveAt(place.Folder.Get(), place.Name, pPath);
}

int32_t SafeFile::RemoveAt(int pFolder, const QByteArray& pName, const QString& pPath, ESync pSync) {
  if (pName.isEmpty() || pName == "." || pName == ".." || pName.contains('/') || pName.contains('\0'))
    return PlatformError::BadFileName;
  if (::unlinkat(pFolder, pName.constData(), 0) != 0) {
    const int why = errno;
    if (why != ENOENT && why != EISDIR) return PlatformError::SystemFailure(pPath, why);
    return PlatformError::FileFailure(why == ENOENT ? PlatformError::FileNotFound : PlatformError::BadFileName, pPath,
                                      PlatformError::SystemReason(why));
  }
  if (pSync == ESync::Now) SyncMade(pFolder, pPath);
  return 0;
}

namespace {
SafeFile::FFolderSync& FolderSyncHook() {
  static SafeFile::FFolderSync hook;
  return hook;
}

SafeFile::FFolderSyncFault& FolderSyncFault() {
  static SafeFile::FFolderSyncFault fault;
  return fault;
}

SafeFile::FUnsynced& UnsyncedReport() {
  static SafeFile::FUnsynced report = [](const QString& pText) {
    std::fprintf(stderr, "%s\n", pText.toLocal8Bit().constData());
  };
  return report;
}
}  // namespace

SafeFile::FFolderSync SafeFile::SetFolderSyncHook(FFolderSync pHook) {
  return std::exchange(FolderSyncHook(), std::move(pHook));
}

SafeFile::FFolderSyncFault SafeFile::SetFolderSyncFault(FFolderSyncFault pFault) {
  return std::exchange(FolderSyncFault(), std::move(pFault));
}

SafeFile::FUnsynced SafeFile::SetUnsyncedReport(FUnsynced pReport) {
  return std::exchange(UnsyncedReport(), std::move(pReport));
}

int32_t SafeFile::SyncFolder(int pFolder, const QString& pPath) {
  // A sync comes after its change: what failed is that the change, made,
  // may not survive a power cut. The report is told so, never a change
  // not made.
  const auto lost = [&pPath](int pErrno) {
    const int32_t error = PlatformError::FileFailure(
        PlatformError::DeviceIO, pPath,
        QStringLiteral("its folder's change is made but did not reach the disk, and a power cut may undo it: ") +
            PlatformError::SystemReason(pErrno));
    const QString text = PlatformError::Context();
    if (UnsyncedReport()) UnsyncedReport()(text);
    PlatformError::SetContext(text);
    return error;
  };
  // The folder as the change found it, opened to be synced (a descriptor
  // of the walk only names it).
  const CDescriptor folder(::openat(pFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) return errno == EACCES ? 0 : lost(errno);
  if (FolderSyncHook()) FolderSyncHook()(folder.Get());
  if (const int fault = FolderSyncFault() ? FolderSyncFault()(folder.Get()) : 0) return lost(fault);
  if (::fsync(folder.Get()) == 0 || errno == EINVAL) return 0;
  return lost(errno);
}

int SafeFile::MakeFolderAt(int pFolder, const QByteArray& pName, const QString& pPath, int32_t& pError) {
  pError = 0;
  const bool made = ::mkdirat(pFolder, pName.constData(), 0777) == 0;
  if (!made && errno != EEXIST) {
    pError = PlatformError::SystemFailure(pPath, errno);
    return -1;
  }
  // Opened to be read only where this call made it, to give it the
  // group's access; a folder found is only walked into.
  const int flags = (made ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  CDescriptor folder(::openat(pFolder, pName.constData(), flags));
  if (folder.Get() < 0) {
    const int why = errno;
    struct stat at {};
    const bool link = ::fstatat(pFolder, pName.constData(), &at, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(at.st_mode);
    pError = link ? LinkRefused(pPath) : PlatformError::SystemFailure(pPath, why);
    return -1;
  }
  struct stat info {};
  // Another account may have put a folder of its own in the place of the
  // one made meanwhile: that one stays as it is. One this account made
  // before, found, is opened to be read to be given the group's access.
  if (::fstat(folder.Get(), &info) == 0 && info.st_uid == ::geteuid()) {
    const CDescriptor found(made ? -1 : ::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (made || found.Get() >= 0) ShareWithFolderGroup(made ? folder.Get() : found.Get(), info, pFolder, EAccess::Shared);
  }
  if (made) SyncMade(pFolder, pPath);
  return folder.Release();
}

int32_t SafeFile::LookUp(const QString& pPath) {
  struct stat info {};
  if (::lstat(QFile::encodeName(pPath).constData(), &info) == 0) return 0;
  const int why = errno;
  if (why == ENOENT || why == ENOTDIR) return PlatformError::FileNotFound;
  return PlatformError::SystemFailure(pPath, why);
}
