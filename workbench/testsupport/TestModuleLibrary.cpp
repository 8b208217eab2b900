// The control library of the workbench's test modules, loaded by ProgID
// like a real module library. Each ProgID is one label and module id; the
// tests' module list names them (see WorkbenchTestSupport.h).
#include "platform/ProgIdRegistry.h"
#include "TestModule.h"

namespace {
struct STestProgId {
  const char* ProgID;
  CTestModule::EKind Kind;
  const char* Label;
  const char* ModuleID;
};

const STestProgId kTestProgIds[] = {
    {"WbTestModules.UCAcqA", CTestModule::EKind::Acq, "AcqA", "TestAcqA"},
    {"WbTestModules.UCAcqB", CTestModule::EKind::Acq, "AcqB", "TestAcqB"},
    {"WbTestModules.UCSampler", CTestModule::EKind::SamplePrep, "Sampler", "TESTSampler"},
    {"WbTestModules.UCSamplerLA", CTestModule::EKind::SamplePrep, "SamplerLA", "TESTLASampler"},
    {"WbTestModules.UCManual", CTestModule::EKind::Manual, "Manual", "TESTManual"},
    {"WbTestModules.UCCalc", CTestModule::EKind::Calc, "Calc", "TestCalc"},
    {"WbTestModules.UCReport", CTestModule::EKind::Report, "Report", "TestReport"},
};
}  // namespace

TAVRIX_REGISTER_CLASSES(pRegistry) {
  for (const STestProgId& entry : kTestProgIds) {
    pRegistry->RegisterControl(QString::fromLatin1(entry.ProgID), [entry](QWidget* pParent) -> CAxControl* {
      return new CTestModule(entry.Kind, QString::fromLatin1(entry.Label), QString::fromLatin1(entry.ModuleID),
                             pParent);
    });
  }
}
