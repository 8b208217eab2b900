// The control library of the time-drive module.
#include "platform/ProgIdRegistry.h"
#include "UCTimeDrive.h"

TAVRIX_REGISTER_CLASSES(pRegistry) { CAcqModuleBase::Register<UCTimeDrive>(*pRegistry, UCTimeDrive::kProgID); }
