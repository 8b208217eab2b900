#include "FileErrors.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include "PlatformErrors.h"

namespace PlatformError {
int32_t OfFileOpen(const QFileDevice& pFile, QIODevice::OpenMode pMode) {
  const QString name = pFile.fileName();
  if (name.trimmed().isEmpty()) return BadFileName;
  const QFileInfo info(name);
  if (!info.absoluteDir().exists()) return PathNotFound;
  if (!info.exists()) return (pMode & QIODevice::WriteOnly) ? PathFileAccess : FileNotFound;
  return PathFileAccess;
}

int32_t OfFileTransfer(const QFileDevice& pFile) { return pFile.error() == QFileDevice::NoError ? 0 : DeviceIO; }
}  // namespace PlatformError
