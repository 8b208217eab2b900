/*
 * Looks up one key of one section of an ini file. ReadString opens the file itself: a file that is
 * absent gives the default, and any other failure to open or read it throws a KvError. It then
 * drops a UTF-8 byte order mark and hands the text to ReadStringFromText, which scans it line by
 * line for the key.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <QFile>

#include "FileErrors.h"
#include "PlatformErrors.h"
#include "SafeFile.h"

namespace {
// Strips one pair of matching quotes: "'a b'" gives "a b", while a lone quote character or "'x""
// stays as it is.
QString Unquoted(const QString& pValue) {
  if (pValue.size() >= 2) {
    const QChar first = pValue.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && pValue.back() == first) return pValue.mid(1, pValue.size() - 2);
  }
  return pValue;
}

[[noreturn]] void Unreadable(const QString& pFile, const QString& pReason) {
  throw KvError(PlatformError::FileFailure(PlatformError::PathFileAccess, pFile, pReason));
}
}  // namespace

QString CIniFile::ReadString(const QString& pFile, const QString& pSection, const QString& pKey, const QString& pDefault) {
  const int fd = ::open(QFile::encodeName(pFile).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The reason is taken before LookUp runs, since that call may change errno.
    const QString reason = PlatformError::SystemReason(errno);
    if (SafeFile::LookUp(pFile) == PlatformError::FileNotFound) return pDefault;
    Unreadable(pFile, reason);
  }
  QFile file;
  // Once this succeeds, AutoCloseHandle gives fd to the QFile; only on failure does fd have to be
  // closed here.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    Unreadable(pFile, file.errorString());
  }
  // A folder in the file's place opens, and fails here.
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) Unreadable(pFile, file.errorString());
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  return ReadStringFromText(QString::fromLocal8Bit(bytes), pSection, pKey, pDefault);
}

QString CIniFile::ReadStringFromText(const QString& pText, const QString& pSection, const QString& pKey, const QString& pDefault) {
  const QString section = pSection.trimmed();
  const QString key = pKey.trimmed();
  bool inSection = false;
  // Keys that come before the first section header are never found, because inSection starts out
  // false.
  for (QStringView rawLine : QStringView(pText).split(QLatin1Char('\n'))) {
    const QStringView line = rawLine.trimmed();  // also drops the CR of CR LF
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      const qsizetype close = line.indexOf(QLatin1Char(']'));
      // A header with no closing bracket takes the rest of its line as the section name; a later
      // header with the same name turns the section on again.
      const QStringView name = close < 0 ? line.mid(1) : line.mid(1, close - 1);
      inSection = name.trimmed().compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inSection) continue;
    // The split is at the first '=', so a value may itself contain '='; a line without '=' is
    // skipped.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) continue;
    if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
      return Unquoted(line.mid(equals + 1).trimmed().toString());
  }
  return pDefault;
}
