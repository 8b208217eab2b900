// The control library of the wavelength-scan module.
#include "platform/ProgIdRegistry.h"
#include "UCWLScan.h"

TAVRIX_REGISTER_CLASSES(pRegistry) { CAcqModuleBase::Register<UCWLScan>(*pRegistry, UCWLScan::kProgID); }
