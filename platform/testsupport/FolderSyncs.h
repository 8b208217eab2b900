#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include "platform/SafeFile.h"

// The folders whose names were made to reach the disk (SafeFile::SyncFolder)
// while the object lives, each with the names it held as it was synced: a
// change of names a step made, and left off the disk, shows as a name that
// differs from what the folder's last sync found.
class CFolderSyncs {
 public:
  CFolderSyncs() {
    mPrevious = SafeFile::SetFolderSyncHook([this](int pFolder) {
      struct stat info {};
      if (::fstat(pFolder, &info) != 0) return;
      ++mCount;
      mSynced[{info.st_dev, info.st_ino}] = NamesOf(pFolder);
    });
  }
  ~CFolderSyncs() { SafeFile::SetFolderSyncHook(std::move(mPrevious)); }
  CFolderSyncs(const CFolderSyncs&) = delete;
  CFolderSyncs& operator=(const CFolderSyncs&) = delete;

  // How many syncs of folders there were.
  int Count() const { return mCount; }

  // The names of the folder pFolder that were made or went since its last
  // sync ("+name", "-name"; every name as made when it was never synced):
  // none when each change of its names reached the disk.
  QStringList Unsynced(const QString& pFolder) const {
    struct stat info {};
    const QByteArray path = QFile::encodeName(pFolder);
    if (::stat(path.constData(), &info) != 0) return {QStringLiteral("no folder ") + pFolder};
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QSet<QString> now = NamesOf(fd);
    ::close(fd);
    const auto synced = mSynced.find({info.st_dev, info.st_ino});
    const QSet<QString> then = synced == mSynced.end() ? QSet<QString>() : synced->second;
    QStringList changed;
    for (const QString& name : now - then) changed << QLatin1Char('+') + name;
    for (const QString& name : then - now) changed << QLatin1Char('-') + name;
    changed.sort();
    return changed;
  }

 private:
  static QSet<QString> NamesOf(int pFolder) {
    QSet<QString> names;
    DIR* listing = ::fdopendir(::openat(pFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing) return names;
    while (const dirent* entry = ::readdir(listing)) {
      const QString name = QFile::decodeName(entry->d_name);
      if (name != QLatin1String(".") && name != QLatin1String("..")) names.insert(name);
    }
    ::closedir(listing);
    return names;
  }

  SafeFile::FFolderSync mPrevious;
  int mCount = 0;
  std::map<std::pair<dev_t, ino_t>, QSet<QString>> mSynced;
};
