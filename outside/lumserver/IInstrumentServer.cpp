#include "IInstrumentServer.h"

#include "kvbase/CErrorService.h"
#include "CLumClient.h"
#include "CLumServerObject.h"

IInstrumentServer::~IInstrumentServer() = default;

namespace {
CInstrumentServerFactory::Factory& InstalledFactory() {
  static CInstrumentServerFactory::Factory sFactory;
  return sFactory;
}
}  // namespace

std::unique_ptr<IInstrumentServer> CInstrumentServerFactory::Create() {
  auto& factory = InstalledFactory();
  if (!factory && qEnvironmentVariableIntValue("TAVRIX_LUMSERVER_INPROCESS") != 0) {
    // The whole system in one process, for a demonstration without the
    // server program: one simulated instrument for every object.
    CLumServerObject::InstallInProcess();
  }
  std::unique_ptr<IInstrumentServer> server;
  if (factory) {
    server = factory();
  } else {
    server = std::make_unique<CLumClient>();
  }
  // No object means no server to talk to: the caller sees the platform's
  // "cannot create object" as it would for an unregistered server.
  if (!server) {
    CErrorService::Check(PlatformError::CannotCreateObject);
  }
  return server;
}

void CInstrumentServerFactory::SetFactory(Factory pFactory) { InstalledFactory() = std::move(pFactory); }

void CInstrumentServerFactory::ConnectAnew() { CLumClient::ConnectAnew(); }
