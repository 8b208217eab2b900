// The control library of the test module on the acquisition frame.
#include "platform/ProgIdRegistry.h"
#include "UCAcqTest.h"

TAVRIX_REGISTER_CLASSES(pRegistry) { CAcqModuleBase::Register<UCAcqTest>(*pRegistry, UCAcqTest::kProgID); }
