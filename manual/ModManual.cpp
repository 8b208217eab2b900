#include "ModManual.h"

#include "instrument/CZOLKProxy.h"

namespace {
std::shared_ptr<CZOLKProxy>& LibraryProxy() {
  static std::shared_ptr<CZOLKProxy> proxy;
  return proxy;
}
}  // namespace

void ModManual::Main() { CZOLKProxy::RegisterMessages(); }

std::shared_ptr<CZOLKProxy> ModManual::InstrumentProxy() { return LibraryProxy(); }

std::shared_ptr<CZOLKProxy> ModManual::EnsureInstrumentProxy() {
  if (!LibraryProxy()) LibraryProxy() = std::make_shared<CZOLKProxy>();
  return LibraryProxy();
}

void ModManual::ReleaseInstrumentProxy() { LibraryProxy().reset(); }

void ModManual::SetInstrumentProxy(std::shared_ptr<CZOLKProxy> pProxy) { LibraryProxy() = std::move(pProxy); }
