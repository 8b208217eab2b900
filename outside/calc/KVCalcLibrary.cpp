// The calculation module's control library, loaded by ProgID
// ("KVCalc.UCDataCalc").
#include "platform/ProgIdRegistry.h"
#include "UCDataCalc.h"

TAVRIX_REGISTER_CLASSES(pRegistry) {
  pRegistry->RegisterControl(QStringLiteral("KVCalc.UCDataCalc"),
                             [](QWidget* pParent) -> CAxControl* { return new UCDataCalc(pParent); });
}
