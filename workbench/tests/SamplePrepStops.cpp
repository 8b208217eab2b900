// The entries the run helper's copy of the sample preparation library has
// beyond the library the workbench loads: they install the hook that the
// library's record journals call right before and right after each write,
// of its own journal or of an ended program's, and the one its changes of
// the sample-information file call at each step.
#include "sampleprep/HeldRecords.h"
#include "sampleprep/SampleInfoFile.h"

extern "C" __attribute__((visibility("default"))) void TavrixSetJournalHook(void (*pHook)(bool pOwn, bool pAfter)) {
  HeldRecords::SetJournalHook(pHook ? HeldRecords::FJournalHook(pHook) : HeldRecords::FJournalHook());
}

extern "C" __attribute__((visibility("default"))) void TavrixSetStepHook(void (*pHook)(int pWork, int pStep)) {
  SampleInfoFile::SetStepHook(pHook ? SampleInfoFile::FStep([pHook](SampleInfoFile::EWork pWork,
                                                                    SampleInfoFile::EStep pStep) {
    pHook(static_cast<int>(pWork), static_cast<int>(pStep));
  })
                                    : SampleInfoFile::FStep());
}
