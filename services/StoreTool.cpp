#include "StoreTool.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <QFile>
#include <QFileInfo>

#include "CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "platform/FileErrors.h"

std::shared_ptr<CDBProxy> OpenToolStore(const QString& pCfgFile, QString& pReason) {
  auto proxy = std::make_shared<CDBProxy>(pCfgFile);
  try {
    proxy->Setup(QString());
  } catch (const KvError& error) {
    pReason = CErrorService::ErrorText(error.Number());
    return nullptr;
  }
  if (!QFileInfo(proxy->CfgFile()).isFile()) {
    pReason = QStringLiteral("the ini file ") + proxy->CfgFile() + QStringLiteral(" does not exist");
    return nullptr;
  }
  // A folder this account may not enter (outside the store's group, or a
  // membership the session does not have yet) holds a store all the same:
  // the reason is told, not that there is none.
  const QString users = proxy->Directory(QStringLiteral("UserInfo"));
  struct stat info {};
  if (::stat(QFile::encodeName(users).constData(), &info) != 0 && errno != ENOENT && errno != ENOTDIR) {
    pReason = CErrorService::ErrorText(PlatformError::SystemFailure(users, errno));
    return nullptr;
  }
  if (!QFileInfo(users).isDir()) {
    pReason = proxy->BaseDir() + QStringLiteral(" (named by ") + proxy->CfgFile() + QStringLiteral(") holds no record store");
    return nullptr;
  }
  return proxy;
}

int ToolUsage(const char* pUsage, bool pAsked) {
  std::fputs(pUsage, pAsked ? stdout : stderr);
  return pAsked ? 0 : 2;
}
