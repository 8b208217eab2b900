#pragma once
#include <cstdio>
#include <memory>
#include <QTemporaryDir>

#include "services/CDBProxy.h"
#include "services/StoreSetup.h"

// Where the store of MakeBenchStore(pDir) keeps its configuration.
inline QString BenchStoreConfig(const QTemporaryDir& pDir) { return pDir.filePath(QStringLiteral("Tavrix.Cfg")); }

// A record store of a benchmark's own in pDir, set up as a program sets up
// its store; nullptr, said on the output, when none can be made.
inline std::unique_ptr<CDBProxy> MakeBenchStore(const QTemporaryDir& pDir) {
  const QString cfg = BenchStoreConfig(pDir);
  if (CStoreSetup::CreateStore(pDir.filePath(QStringLiteral("store")), cfg) != 0) {
    std::printf("no store could be made in %s\n", qPrintable(pDir.path()));
    return nullptr;
  }
  auto store = std::make_unique<CDBProxy>(cfg);
  store->Setup(QString());
  return store;
}
