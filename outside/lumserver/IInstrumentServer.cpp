#include "IInstrumentServer.h"

#include "CErrorService.h"

IInstrumentServer::~IInstrumentServer() = default;

namespace {
CInstrumentServerFactory::Factory& InstalledFactory() {
  static CInstrumentServerFactory::Factory sFactory;
  return sFactory;
}
}  // namespace

std::unique_ptr<IInstrumentServer> CInstrumentServerFactory::Create() {
  auto& factory = InstalledFactory();
  std::unique_ptr<IInstrumentServer> server;
  if (factory) {
    server = factory();
  }
  // No object means no server to talk to: the caller sees the platform's
  // "cannot create object" as it would for an unregistered server.
  if (!server) {
    CErrorService::Check(PlatformError::CannotCreateObject);
  }
  return server;
}

void CInstrumentServerFactory::SetFactory(Factory pFactory) { InstalledFactory() = std::move(pFactory); }
