#include "StoreConfig.h"

#include <QDir>
#include <QFileInfo>

QString CStoreConfig::CfgFilePath() {
  const QString fromEnv = qEnvironmentVariable("TAVRIX_CFG");
  if (!fromEnv.isEmpty()) return fromEnv;
  QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (configHome.isEmpty()) configHome = QDir::homePath() + QStringLiteral("/.config");
  const QString user = configHome + QStringLiteral("/tavrix/") + QLatin1String(kFileName);
  if (QFileInfo(user).isFile()) return user;
  const QString system = QStringLiteral("/etc/tavrix/") + QLatin1String(kFileName);
  if (QFileInfo(system).isFile()) return system;
  return user;
}

QString CStoreConfig::CfgText(const QString& pBaseDir) {
  return QStringLiteral("[FileServer]\r\nDataDir=") + pBaseDir + QStringLiteral("\r\n");
}
