/*
 * Keeps one process-wide instrument proxy in a function-local static, together with the number and
 * error context of the last failed attempt to make it. EnsureInstrumentProxy makes the proxy on
 * first need and records any failure before passing it on. RaiseNoProxy later raises that recorded
 * failure, or ObjectVariableNotSet when none is recorded.
 */
#include "ModManual.h"

#include "instrument/CZOLKProxy.h"
#include "kvbase/CErrorService.h"

namespace {
struct SLibraryProxy {
  std::shared_ptr<CZOLKProxy> Proxy;
  // Why the last attempt made none: its number and context (the refused
  // simulation setting, the server program that did not start).
  int32_t Failure = 0;
  QString FailureContext;
};

SLibraryProxy& LibraryProxy() {
  static SLibraryProxy proxy;
  return proxy;
}
}  // namespace

void ModManual::Main() { CZOLKProxy::RegisterMessages(); }

std::shared_ptr<CZOLKProxy> ModManual::InstrumentProxy() { return LibraryProxy().Proxy; }

std::shared_ptr<CZOLKProxy> ModManual::EnsureInstrumentProxy() {
  SLibraryProxy& library = LibraryProxy();
  // An existing proxy is handed back as it is; only a missing one is made.
  if (library.Proxy) return library.Proxy;
  try {
    library.Proxy = std::make_shared<CZOLKProxy>();
    library.Failure = 0;
    library.FailureContext.clear();
  } catch (const KvError& error) {
    library.Failure = error.Number();
    library.FailureContext = CErrorService::Context();
    // The failure is recorded and still reaches the caller.
    throw;
  }
  return library.Proxy;
}

void ModManual::RaiseNoProxy() {
  const SLibraryProxy& library = LibraryProxy();
  // Without a recorded failure the context is cleared, so no stale context goes with
  // ObjectVariableNotSet.
  CErrorService::SetContext(library.Failure != 0 ? library.FailureContext : QString());
  CErrorService::Check(library.Failure != 0 ? library.Failure : PlatformError::ObjectVariableNotSet);
}

void ModManual::ReleaseInstrumentProxy() { LibraryProxy().Proxy.reset(); }

void ModManual::SetInstrumentProxy(std::shared_ptr<CZOLKProxy> pProxy) { LibraryProxy().Proxy = std::move(pProxy); }
