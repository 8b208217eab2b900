// A control library as the host meets it: loaded by ProgID, registering
// its one control through the exported entry point.
#include "platform/AxControl.h"
#include "platform/ProgIdRegistry.h"

namespace {
// Echoes what it is told as an event, so a test can follow a call by name
// out of the library and back to the host.
class Probe : public CAxControl {
 public:
  explicit Probe(QWidget* pParent) : CAxControl(pParent) {
    DefineMethod("Ping", [this](Args& pArgs) {
      RequireArgs(pArgs, 1);
      Args event{pArgs[0], Variant(false)};
      RaiseEvent("Pinged", event);
      // The host may have changed the second argument of the event.
      return event[1];
    });
  }
};
}  // namespace

TAVRIX_REGISTER_CLASSES(pRegistry) {
  pRegistry->RegisterControl("TvTestPlugin.Probe", [](QWidget* pParent) -> CAxControl* { return new Probe(pParent); });
}
