/*
 * Runs ModManual::Main, then registers UCManual with the ProgID registry.
 */
#include "manual/ModManual.h"
#include "manual/UCManual.h"
#include "platform/ProgIdRegistry.h"

TAVRIX_REGISTER_CLASSES(pRegistry) {
  ModManual::Main();
  UCManual::Register(*pRegistry);
}
