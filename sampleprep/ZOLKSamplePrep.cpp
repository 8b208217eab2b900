#include "platform/ProgIdRegistry.h"
#include "sampleprep/ModMain.h"
#include "sampleprep/UCSampleList.h"
#include "sampleprep/UCSamplePrep.h"
#include "sampleprep/holders/UCHolder.h"
#include "sampleprep/holders/samplers/UCAutosampler.h"
#include "sampleprep/holders/samplers/UCCellChanger4R.h"
#include "sampleprep/holders/samplers/UCCellHolder.h"
#include "sampleprep/holders/samplers/UCPlateReader.h"

namespace {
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
