#include "platform/ProgIdRegistry.h"
#include "sampleprep/holders/UCHolder.h"

TAVRIX_REGISTER_CLASSES(pRegistry) { UCHolder::Register(*pRegistry); }
