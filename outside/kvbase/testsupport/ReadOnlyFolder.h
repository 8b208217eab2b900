#pragma once
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// A folder the account may not write, for the object's life: no write bit
// on it (with pMode 0, not even one it may enter). Root writes past every
// mode, so a process that runs as root runs meanwhile as another account
// without groups (the saved root id brings it back), with the folders
// above it made searchable so that the account reaches it; the file system
// then answers as it answers such an account ("Permission denied"). Modes
// and ids come back when the object goes.
class CReadOnlyFolder {
 public:
  explicit CReadOnlyFolder(const QString& pFolder, mode_t pMode = 0555) {
    Keep(pFolder, pMode);
    if (::geteuid() != 0) return;
    for (QString above = QFileInfo(pFolder).absolutePath();; above = QFileInfo(above).absolutePath()) {
      if (!(ModeOf(above) & S_IXOTH)) Keep(above, ModeOf(above) | S_IXOTH);
      if (QDir(above).isRoot()) break;
    }
    mGroups.resize(static_cast<size_t>(::getgroups(0, nullptr)));
    mGroups.resize(static_cast<size_t>(::getgroups(static_cast<int>(mGroups.size()), mGroups.data())));
    mDumpable = ::prctl(PR_GET_DUMPABLE);
    constexpr unsigned kNobody = 65534;
    if (::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, 0) == 0) ::setresuid(kNobody, kNobody, 0);
    // The process's own files in /proc (a file in memory is opened through
    // them) stay its own after the switch.
    ::prctl(PR_SET_DUMPABLE, 1);
  }
  ~CReadOnlyFolder() {
    // Back to root first: only root sets its groups again.
    if (mDumpable >= 0) {
      [[maybe_unused]] const int uid = ::setresuid(0, 0, 0);
      [[maybe_unused]] const int gid = ::setresgid(0, 0, 0);
      [[maybe_unused]] const int groups = ::setgroups(mGroups.size(), mGroups.data());
      ::prctl(PR_SET_DUMPABLE, mDumpable);
    }
    for (auto it = mModes.rbegin(); it != mModes.rend(); ++it)
      ::chmod(QFile::encodeName(it->first).constData(), it->second);
  }
  CReadOnlyFolder(const CReadOnlyFolder&) = delete;
  CReadOnlyFolder& operator=(const CReadOnlyFolder&) = delete;

  // False where the process is root and could not take another account:
  // the folder is then no obstacle, and a test of it is skipped.
  bool Holds() const { return ::geteuid() != 0; }

 private:
  static mode_t ModeOf(const QString& pPath) {
    struct stat info {};
    return ::stat(QFile::encodeName(pPath).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  void Keep(const QString& pPath, mode_t pMode) {
    mModes.emplace_back(pPath, ModeOf(pPath));
    ::chmod(QFile::encodeName(pPath).constData(), pMode);
  }

  std::vector<std::pair<QString, mode_t>> mModes;
  std::vector<gid_t> mGroups;
  int mDumpable = -1;
};

// For a program a test starts, in its child process before the program
// runs (QProcess::setChildProcessModifier): a process that runs as root
// gives up writing and reading past the modes of files and folders, for
// the program it starts, so that a folder without a write bit is one the
// program cannot write, as for any other account, while it reads and
// writes the files root owns as their owner. False where it could not; an
// account other than root has nothing to give up.
inline bool GiveUpOverridingModes() {
  if (::geteuid() != 0) return true;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
  return true;
}
