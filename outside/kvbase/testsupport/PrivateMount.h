#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// A folder on a file system of the test's own for the object's life,
// mounted in a mount namespace of the calling thread's own, so that no
// other thread or process sees it. The thread goes back to the process's
// namespace when the object goes. Only an account that may mount (root)
// can make one.
class CPrivateMount {
 public:
  virtual ~CPrivateMount() {
    if (mMounted) ::umount2(mFolder.constData(), MNT_DETACH);
    if (mUnshared) ::setns(mBefore, CLONE_NEWNS);
    if (mBefore >= 0) ::close(mBefore);
  }
  CPrivateMount(const CPrivateMount&) = delete;
  CPrivateMount& operator=(const CPrivateMount&) = delete;

  // False where the mount could not be made: the folder is then as it
  // was, and a test of it is skipped.
  bool Holds() const { return mHolds; }

 protected:
  // pMount mounts at pFolder once the namespace is the thread's own: true
  // when the folder is then as the test wants it, pMounted true once
  // anything is mounted there.
  using FMount = bool (*)(const char* pFolder, bool& pMounted);
  CPrivateMount(const QString& pFolder, FMount pMount) : mFolder(QFile::encodeName(pFolder)) {
    mBefore = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (mBefore < 0 || ::unshare(CLONE_NEWNS) != 0) return;
    mUnshared = true;
    // Nothing mounted here reaches the namespace the thread came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    mHolds = pMount(mFolder.constData(), mMounted);
  }

 private:
  QByteArray mFolder;
  int mBefore = -1;
  bool mUnshared = false;
  bool mMounted = false;
  bool mHolds = false;
};

// The folder mounted over itself, read-only: the file system answers every
// write in it as a read-only mount does ("Read-only file system").
class CReadOnlyMount : public CPrivateMount {
 public:
  explicit CReadOnlyMount(const QString& pFolder)
      : CPrivateMount(pFolder, [](const char* pAt, bool& pMounted) {
          if (::mount(pAt, pAt, nullptr, MS_BIND, nullptr) != 0) return false;
          pMounted = true;
          return ::mount(nullptr, pAt, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        }) {}
};

// A full file system in the folder's place, empty: not a file can be made
// in it, not even a temporary one ("No space left on device"), as on a
// disk without a free inode. What the folder held is out of sight meanwhile.
class CFullMount : public CPrivateMount {
 public:
  explicit CFullMount(const QString& pFolder)
      : CPrivateMount(pFolder, [](const char* pAt, bool& pMounted) {
          // The folder itself takes the one inode there is.
          pMounted = ::mount("tmpfs", pAt, "tmpfs", 0, "nr_inodes=1,size=4k") == 0;
          return pMounted;
        }) {}
};

// A file system of its own in the folder's place, empty, with room for a
// few small files: a file moved there from elsewhere crosses from one file
// system to another. What the folder held is out of sight meanwhile.
class COtherFileSystem : public CPrivateMount {
 public:
  explicit COtherFileSystem(const QString& pFolder)
      : CPrivateMount(pFolder, [](const char* pAt, bool& pMounted) {
          pMounted = ::mount("tmpfs", pAt, "tmpfs", 0, "size=64k") == 0;
          return pMounted;
        }) {}
};
