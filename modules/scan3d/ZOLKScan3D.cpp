// The control library of the 3D-scan module.
#include "platform/ProgIdRegistry.h"
#include "UCScan3D.h"

TAVRIX_REGISTER_CLASSES(pRegistry) { CAcqModuleBase::Register<UCScan3D>(*pRegistry, UCScan3D::kProgID); }
