#include "RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <QDir>
#include <QFile>

#include "SystemInfo.h"

namespace {
struct SDecision {
  QString Path;
  QString Problem;
};

std::optional<SDecision>& Decided() {
  static std::optional<SDecision> decision;
  return decision;
}

QString Quoted(const QByteArray& pPath) { return QStringLiteral("\"%1\"").arg(QFile::decodeName(pPath)); }

// "" when pPath is a private folder of this account, else what is wrong.
QString CheckPrivate(const QByteArray& pPath) {
  struct stat info {};
  // lstat: a symbolic link is refused, not followed, wherever it points.
  if (lstat(pPath.constData(), &info) != 0) {
    return QStringLiteral("%1 cannot be used (%2)").arg(Quoted(pPath), QString::fromLocal8Bit(strerror(errno)));
  }
  if (S_ISLNK(info.st_mode)) return QStringLiteral("%1 is a symbolic link").arg(Quoted(pPath));
  if (!S_ISDIR(info.st_mode)) return QStringLiteral("%1 is not a folder").arg(Quoted(pPath));
  if (info.st_uid != geteuid()) return QStringLiteral("%1 belongs to another account").arg(Quoted(pPath));
  if ((info.st_mode & 077) != 0) {
    return QStringLiteral("%1 is open to other accounts (mode %2)")
        .arg(Quoted(pPath))
        .arg(info.st_mode & 0777, 4, 8, QLatin1Char('0'));
  }
  return QString();
}

SDecision Decide() {
  const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
  const bool fromEnvironment = !given.isEmpty();
  QByteArray path = fromEnvironment
                        ? given
                        : QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + CSystemInfo::AccountName());
  // A trailing slash would make lstat look through a symbolic link.
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  QString problem;
  if (!path.startsWith('/')) {
    problem = QStringLiteral("%1 is not an absolute path").arg(Quoted(path));
  } else {
    // Made private from the start; an existing one is only checked, never
    // taken over or loosened.
    if (!fromEnvironment) mkdir(path.constData(), 0700);
    problem = CheckPrivate(path);
  }
  if (!problem.isEmpty()) {
    const QString what = fromEnvironment ? QStringLiteral("XDG_RUNTIME_DIR") : QStringLiteral("The runtime folder");
    return {QString(), QStringLiteral("%1 %2; set XDG_RUNTIME_DIR to a folder of your own that only you can enter")
                           .arg(what, problem)};
  }
  if (!fromEnvironment) qputenv("XDG_RUNTIME_DIR", path);
  return {QFile::decodeName(path), QString()};
}

const SDecision& Decision() {
  if (!Decided()) Decided() = Decide();
  return *Decided();
}
}  // namespace

QString CRuntimeFolder::Path() { return Decision().Path; }

QString CRuntimeFolder::Problem() { return Decision().Problem; }

void CRuntimeFolder::Reset() { Decided().reset(); }
