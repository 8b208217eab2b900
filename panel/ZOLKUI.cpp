/*
 * Hands the registry given by TAVRIX_REGISTER_CLASSES to UCZOLK::Register.
 */
#include "panel/UCZOLK.h"
#include "platform/ProgIdRegistry.h"

TAVRIX_REGISTER_CLASSES(pRegistry) { UCZOLK::Register(*pRegistry); }
