#pragma once
#include <memory>

class CZOLKProxy;

// What the controls of the manual control library share, one copy per
// process: the instrument proxy through which the workbench's connection to
// the instrument goes. It is made by the first SetInstrument and lives
// until a Terminate releases it; the panel's direct access holds it by a
// shared reference, so a proxy released here is never left dangling there.
class ModManual {
 public:
  // Runs when the library is loaded: makes sure the offline message the
  // module reports is registered.
  static void Main();

  // The library's proxy; nullptr when none is made.
  static std::shared_ptr<CZOLKProxy> InstrumentProxy();
  // The library's proxy, made first (with a fresh instrument object of the
  // server) when there is none. Raises when the server cannot be reached.
  static std::shared_ptr<CZOLKProxy> EnsureInstrumentProxy();
  // For a member that needs the proxy when there is none: raises the
  // failure that kept EnsureInstrumentProxy from making it, with its
  // context, so that every later message says what failed ("Simulation
  // setting refused" and the setting, the server program that did not
  // start); 91 when none was tried.
  static void RaiseNoProxy();
  static void ReleaseInstrumentProxy();
  // Tests hand in a proxy on a scripted or in-process instrument object.
  static void SetInstrumentProxy(std::shared_ptr<CZOLKProxy> pProxy);
};
