/*
 * Turns a path into an absolute one whose ".." parts the system resolves, as a path open does,
 * rather than removing them as text.
 */
#include "FilePath.h"

#include <climits>
#include <cstdlib>
#include <QDir>
#include <QFile>
#include <QStringList>

QString FilePath::Walked(const QString& pPath) {
  if (pPath.isEmpty()) return pPath;
  const QString absolute = QDir::isAbsolutePath(pPath) ? pPath : QDir::currentPath() + QLatin1Char('/') + pPath;
  const QStringList names = absolute.split(QLatin1Char('/'));
  // For "/a/link/../store", up is 3, realpath walks "/a/link/..", and "store" is appended to its
  // result; a failed walk returns pPath unchanged, even when it is relative.
  const qsizetype up = names.lastIndexOf(QStringLiteral(".."));
  if (up < 0) return absolute;
  char walked[PATH_MAX];
  const QByteArray part = QFile::encodeName(names.mid(0, up + 1).join(QLatin1Char('/')));
  if (!::realpath(part.constData(), walked)) return pPath;
  QString result = QFile::decodeName(walked);
  for (const QString& name : names.mid(up + 1)) {
    if (name.isEmpty()) continue;
    if (!result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    result += name;
  }
  return result;
}
