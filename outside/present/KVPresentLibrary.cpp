// The presentation module's control library, loaded by ProgID
// ("KVPresent.UCReport").
#include "platform/ProgIdRegistry.h"
#include "UCReport.h"

TAVRIX_REGISTER_CLASSES(pRegistry) {
  pRegistry->RegisterControl(QStringLiteral("KVPresent.UCReport"),
                             [](QWidget* pParent) -> CAxControl* { return new UCReport(pParent); });
}
