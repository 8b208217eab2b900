#include "StoreTool.h"

#include <cstdio>
#include <QFileInfo>

#include "CDBProxy.h"
#include "kvbase/CErrorService.h"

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
  if (!QFileInfo(proxy->Directory(QStringLiteral("UserInfo"))).isDir()) {
    pReason = proxy->BaseDir() + QStringLiteral(" (named by ") + proxy->CfgFile() + QStringLiteral(") holds no record store");
    return nullptr;
  }
  return proxy;
}

int ToolUsage(const char* pUsage, bool pAsked) {
  std::fputs(pUsage, pAsked ? stdout : stderr);
  return pAsked ? 0 : 2;
}
