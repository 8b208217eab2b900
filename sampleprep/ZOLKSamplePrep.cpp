/*
 * Registers this module's controls with the program-id registry, calling ModMain::Main before any
 * registration, then adding the holder, four samplers, the preparation module and the sample list.
 */
#include "platform/ProgIdRegistry.h"
#include "sampleprep/ModMain.h"
#include "sampleprep/UCSampleList.h"
#include "sampleprep/UCSamplePrep.h"
#include "holders/UCHolder.h"
#include "sampleprep/samplers/UCAutosampler.h"
#include "sampleprep/samplers/UCCellChanger4R.h"
#include "sampleprep/samplers/UCCellHolder.h"
#include "sampleprep/samplers/UCPlateReader.h"

namespace {
// Each sampler is looked up by its kProgID and built on the given parent widget, so T needs that
// constant and a constructor taking a QWidget pointer.
template <class T> void RegisterSampler(CProgIdRegistry& pRegistry) {
  pRegistry.RegisterControl(T::kProgID, [](QWidget* pParent) -> CAxControl* { return new T(pParent); });
}
}  // namespace

TAVRIX_REGISTER_CLASSES(pRegistry) {
  ModMain::Main();
  UCHolder::Register(*pRegistry);
  RegisterSampler<UCCellHolder>(*pRegistry);
  RegisterSampler<UCPlateReader>(*pRegistry);
  RegisterSampler<UCCellChanger4R>(*pRegistry);
  RegisterSampler<UCAutosampler>(*pRegistry);
  UCSamplePrep::Register(*pRegistry);
  UCSampleList::Register(*pRegistry);
}
