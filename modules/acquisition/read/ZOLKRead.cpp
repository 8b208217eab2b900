// The control library of the read module.
#include "platform/ProgIdRegistry.h"
#include "UCRead.h"

TAVRIX_REGISTER_CLASSES(pRegistry) { CAcqModuleBase::Register<UCRead>(*pRegistry, UCRead::kProgID); }
