// A control library that needs a function nothing defines: it must fail to
// load, with the loader's reason, and not end the program when it would
// register.
#include "platform/AxControl.h"
#include "platform/ProgIdRegistry.h"

void TvNowhere(CProgIdRegistry* pRegistry);

TAVRIX_REGISTER_CLASSES(pRegistry) { TvNowhere(pRegistry); }
