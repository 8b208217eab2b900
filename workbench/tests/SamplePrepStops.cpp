// The one entry the run helper's copy of the sample preparation library
// has beyond the library the workbench loads: it installs the hook that the
// library's record journals call right before and right after each write,
// of its own journal or of an ended program's.
#include "sampleprep/HeldRecords.h"

extern "C" __attribute__((visibility("default"))) void TavrixSetJournalHook(void (*pHook)(bool pOwn, bool pAfter)) {
  HeldRecords::SetJournalHook(pHook ? HeldRecords::FJournalHook(pHook) : HeldRecords::FJournalHook());
}
