#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>

// A folder as a store that several accounts share has it (set-group-id, its
// group may read and write), made as pParent/shared, while the account's
// umask keeps everybody else from its new files (077). The umask comes back
// when the object goes, also when the test fails half-way.
class CSharedFolder {
 public:
  explicit CSharedFolder(const QString& pParent) : mPath(pParent + QStringLiteral("/shared")) {
    QDir().mkpath(mPath);
    ::chmod(QFile::encodeName(mPath).constData(), 02770);
    mUmask = ::umask(077);
  }
  ~CSharedFolder() { ::umask(mUmask); }
  CSharedFolder(const CSharedFolder&) = delete;
  CSharedFolder& operator=(const CSharedFolder&) = delete;

  QString Path(const QString& pName) const { return mPath + QLatin1Char('/') + pName; }

  // An account other than this process's, as another member of the store.
  static uid_t OtherAccount() { return ::geteuid() == 4242 ? 4243 : 4242; }

  // Makes pLink a symbolic link to pTarget that OtherAccount owns, as that
  // member could plant it. False where this process may not give a file
  // away (it is not root); a test of such links is then skipped.
  static bool PlantForeignLink(const QString& pTarget, const QString& pLink) {
    return QFile::link(pTarget, pLink) &&
           ::lchown(QFile::encodeName(pLink).constData(), OtherAccount(), static_cast<gid_t>(-1)) == 0;
  }

  // The permission bits of the file at pPath (not following a link), or
  // 0xFFFF when nothing is there.
  static unsigned ModeOf(const QString& pPath) {
    struct stat info {};
    return ::lstat(QFile::encodeName(pPath).constData(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
  }

 private:
  QString mPath;
  mode_t mUmask = 022;
};
