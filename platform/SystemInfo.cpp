#include "SystemInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>
#include <QDir>
#include <QLockFile>
#include <QSysInfo>

#include "RuntimeFolder.h"

QString CSystemInfo::ComputerName() {
  return QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper();
}

QString CSystemInfo::AccountName() {
  const uid_t uid = geteuid();
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return QString::fromLocal8Bit(found->pw_name);
  // An id without an account entry (a container's bare user id) still names
  // the process uniquely.
  return QString::number(uid);
}

struct CSingleInstance::Lock {
  explicit Lock(const QString& pPath) : File(pPath) {}
  QLockFile File;
};

namespace {
// The id becomes a file name: anything but plain characters is replaced,
// so an id cannot lead the lock out of its folder.
QString LockFileName(const QString& pAppId) {
  QString name;
  for (QChar c : pAppId) name += (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')) ? c : QLatin1Char('_');
  return name + QStringLiteral(".lock");
}
}  // namespace

CSingleInstance::CSingleInstance(const QString& pAppId, const QString& pFolder) {
  const QString folder = pFolder.isEmpty() ? CRuntimeFolder::Path() : pFolder;
  // Without a private folder there is no lock: one in a shared folder
  // could be taken by another account to keep this one's program out. The
  // program's start refuses before it gets here (CRuntimeFolder::Problem).
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  mPath = QDir(folder).filePath(LockFileName(pAppId));
  mLock = std::make_unique<Lock>(mPath);
  // Age alone never makes a lock stale: only a holder that has ended does.
  mLock->File.setStaleLockTime(0);
  if (mLock->File.tryLock(0)) return;
  // A lock that cannot be made (a folder without write access) says nothing
  // about another instance; the program runs rather than refusing to start.
  mPrevInstance = mLock->File.error() == QLockFile::LockFailedError;
}

CSingleInstance::~CSingleInstance() = default;
