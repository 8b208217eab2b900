#include "StoreConfig.h"

#include <QDir>

#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"

namespace {
// The system's configuration folder; tests name one of their own, since
// they may not write the machine's /etc.
QString SystemConfigDir() {
  const QString fromEnv = qEnvironmentVariable("TAVRIX_SYSCONFDIR");
  return fromEnv.isEmpty() ? QStringLiteral("/etc") : fromEnv;
}
}  // namespace

QString CStoreConfig::CfgFilePath() {
  const QString fromEnv = qEnvironmentVariable("TAVRIX_CFG");
  if (!fromEnv.isEmpty()) return fromEnv;
  QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (configHome.isEmpty()) configHome = QDir::homePath() + QStringLiteral("/.config");
  const QString user = configHome + QStringLiteral("/tavrix/") + QLatin1String(kFileName);
  // One that is there but cannot be read is taken too, so that reading it
  // reports it rather than another store being used in its stead.
  if (SafeFile::LookUp(user) != PlatformError::FileNotFound) return user;
  const QString system = SystemConfigDir() + QStringLiteral("/tavrix/") + QLatin1String(kFileName);
  if (SafeFile::LookUp(system) != PlatformError::FileNotFound) return system;
  return user;
}

QString CStoreConfig::CfgText(const QString& pBaseDir) {
  return QStringLiteral("[FileServer]\r\nDataDir=") + pBaseDir + QStringLiteral("\r\n");
}

QString CStoreConfig::DataDirFault(const QString& pDataDir) {
  if (pDataDir.size() <= kMaxDataDir) return QString();
  return QStringLiteral("a store folder of %1 characters, longer than the %2 the programs take from the ini file")
      .arg(pDataDir.size())
      .arg(kMaxDataDir);
}
