#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// A folder on a read-only file system, for the object's life: the folder
// is mounted over itself, read-only, in a mount namespace of the calling
// thread's own, so that no other thread or process sees it, and the file
// system answers every write in it as a read-only mount does ("Read-only
// file system"). The thread goes back to the process's namespace when the
// object goes. Only an account that may mount (root) can make one.
class CReadOnlyMount {
 public:
  explicit CReadOnlyMount(const QString& pFolder) : mFolder(QFile::encodeName(pFolder)) {
    mBefore = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (mBefore < 0 || ::unshare(CLONE_NEWNS) != 0) return;
    mUnshared = true;
    // Nothing mounted here reaches the namespace the thread came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    if (::mount(mFolder.constData(), mFolder.constData(), nullptr, MS_BIND, nullptr) != 0) return;
    mMounted = true;
    mHolds = ::mount(nullptr, mFolder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  ~CReadOnlyMount() {
    if (mMounted) ::umount2(mFolder.constData(), MNT_DETACH);
    if (mUnshared) ::setns(mBefore, CLONE_NEWNS);
    if (mBefore >= 0) ::close(mBefore);
  }
  CReadOnlyMount(const CReadOnlyMount&) = delete;
  CReadOnlyMount& operator=(const CReadOnlyMount&) = delete;

  // False where the mount could not be made: the folder is then as it
  // was, and a test of it is skipped.
  bool Holds() const { return mHolds; }

 private:
  QByteArray mFolder;
  int mBefore = -1;
  bool mUnshared = false;
  bool mMounted = false;
  bool mHolds = false;
};
