// The host's calls into its modules, on test modules made directly (no
// window): calls by name, the numbers that come back, and what the host
// hands over by reference.
#include <gtest/gtest.h>

#include "kvbase/CAcqData.h"
#include "kvbase/CConfig.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CProcess.h"
#include "kvbase/CRights.h"
#include "kvbase/CUser.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "workbench/ModuleContracts.h"
#include "workbench/testsupport/TestModule.h"

namespace {

// A test module in an extender, as the navigation bar would host it.
struct SHosted {
  SHosted(CTestModule::EKind pKind, const QString& pLabel)
      : Module(new CTestModule(pKind, pLabel, QStringLiteral("Test") + pLabel, nullptr)),
        Extender(pLabel, Module) {}
  ~SHosted() { Extender.Release(); }
  CTestModule* Module;
  CExtender Extender;
};

class ModuleContractsTest : public ::testing::Test {
 protected:
  void SetUp() override { CTestModule::ResetScripts(); }
  void TearDown() override { CTestModule::ResetScripts(); }
};

TEST_F(ModuleContractsTest, MembersGoByNameAndFailuresComeBackAsNumbers) {
  SHosted acq(CTestModule::EKind::Acq, QStringLiteral("Acq"));
  const IAcqModule module(&acq.Extender);
  auto method = std::make_shared<CMethAcquis>();
  method->SetName(QStringLiteral("Scan 1"));
  EXPECT_EQ(module.LoadMethod(method), 0);
  auto collected = std::make_shared<CMethAcquis>();
  EXPECT_EQ(module.UpdateMethod(collected), 0);
  EXPECT_EQ(collected->Name(), "Scan 1");
  EXPECT_EQ(module.UsedInstType(1), "TEST");
  EXPECT_FALSE(module.CorrectionRequired(method, std::make_shared<CAcqData>()));
  EXPECT_EQ(CTestModule::TakeJournal(true),
            (QStringList{"Acq.LoadMethod(CMethAcquis)", "Acq.UpdateMethod(CMethAcquis)", "Acq.UsedInstType(1)",
                         "Acq.CorrectionRequired(CMethAcquis,CAcqData)"}));

  // A status answer is the caller's to check; a raised error reaches it as
  // the number it is; a member the module lacks is 438; a failure of
  // another kind inside the module is 440, never a foreign exception.
  CTestModule::SetAnswer("Acq", "LoadAcqData", Variant(int32_t(77)));
  EXPECT_EQ(module.LoadAcqData(std::make_shared<CAcqData>()), 77);
  CTestModule::SetFailure("Acq", "ClearMethod", 1234);
  EXPECT_EQ(ErrorOf([&] { module.ClearMethod(); }), 1234);
  EXPECT_EQ(ErrorOf([&] { module.Call("NoSuchMember"); }), PlatformError::MemberNotFound);
  CTestModule::SetScript("Acq", "ClearAcqData", [](CTestModule&, Args&) -> Variant { throw std::runtime_error("x"); });
  EXPECT_EQ(ErrorOf([&] { module.ClearAcqData(); }), PlatformError::AutomationError);

  // An empty slot has no object to call.
  EXPECT_FALSE(IAcqModule().Loaded());
  EXPECT_EQ(ErrorOf([] { IAcqModule().ClearAcqData(); }), PlatformError::ObjectVariableNotSet);
}

TEST_F(ModuleContractsTest, ModulesGetCopiesOfTheUserAndTheConfiguration) {
  SHosted report(CTestModule::EKind::Report, QStringLiteral("Report"));
  const IPresentModule module(&report.Extender);
  // A module that hands back other objects, and changes what it got.
  CTestModule::SetScript("Report", "SetupModule", [](CTestModule&, Args& pArgs) {
    pArgs[0].ToObjectAs<CConfig>()->SetText(QStringLiteral("AutoClearResults"), QStringLiteral("False"));
    pArgs[1].ToObjectAs<CRights>()->Reset();
    pArgs[0] = Variant(Variant::ObjectRef(std::make_shared<CConfig>()));
    return Variant(int32_t(0));
  });
  CTestModule::SetScript("Report", "SetUser", [](CTestModule&, Args& pArgs) {
    auto user = pArgs[0].ToObjectAs<CUser>();
    user->SetLoginName(QStringLiteral("admin"));
    user->Rights()->Reset();
    pArgs[0] = Variant(Variant::ObjectRef(std::make_shared<CUser>()));
    return Variant();
  });

  CConfig config;
  config.SetText(QStringLiteral("AutoClearResults"), QStringLiteral("True"));
  CUser user;
  user.SetLoginName(QStringLiteral("anna"));
  EXPECT_EQ(module.SetupModule(config, *user.Rights()), 0);
  module.SetUser(user);
  EXPECT_EQ(config.GetText(QStringLiteral("AutoClearResults")), "True");
  EXPECT_EQ(user.LoginName(), "anna");
  EXPECT_FALSE(user.HasRight(QStringLiteral("CProcess"), QStringLiteral("Create")));
  EXPECT_EQ(CTestModule::TakeJournal(true), (QStringList{"Report.SetupModule(CConfig,CRights)", "Report.SetUser(CUser:anna)"}));
}

TEST_F(ModuleContractsTest, ByReferenceAnswersAreTakenAsTheContractSays) {
  SHosted report(CTestModule::EKind::Report, QStringLiteral("Report"));
  const IPresentModule present(&report.Extender);
  auto process = std::make_shared<CProcess>();
  // No process handed back, or something else: the host keeps its own.
  EXPECT_EQ(present.SetProcessInfo(process), process);
  CTestModule::SetScript("Report", "SetProcessInfo", [](CTestModule&, Args& pArgs) {
    pArgs[0] = Variant(Variant::ObjectRef(std::make_shared<CConfig>()));
    return Variant();
  });
  EXPECT_EQ(present.SetProcessInfo(process), process);
  auto other = std::make_shared<CProcess>();
  CTestModule::SetScript("Report", "SetProcessInfo", [other](CTestModule&, Args& pArgs) {
    pArgs[0] = Variant(Variant::ObjectRef(other));
    return Variant();
  });
  EXPECT_EQ(present.SetProcessInfo(process), other);

  // The sample information's changed flag comes back by reference; a
  // failure the module raises becomes its number and no change.
  SHosted sampler(CTestModule::EKind::SamplePrep, QStringLiteral("Sampler"));
  const ISamplePrepModule samples(&sampler.Extender);
  bool changed = true;
  EXPECT_EQ(samples.UpdateResultSampleInfo(std::make_shared<CAcqData>(), changed), 0);
  EXPECT_FALSE(changed);
  sampler.Module->SetSampleInfoChanged(true);
  EXPECT_EQ(samples.UpdateResultSampleInfo(std::make_shared<CAcqData>(), changed), 0);
  EXPECT_TRUE(changed);
  CTestModule::SetFailure("Sampler", "UpdateResultSampleInfo", 4321);
  EXPECT_EQ(samples.UpdateResultSampleInfo(std::make_shared<CAcqData>(), changed), 4321);
  EXPECT_FALSE(changed);
  // The run's sample number comes back by reference; "measured" is a
  // property write; the exchange lists go by their kind's member name.
  CTestModule::SetScript("Sampler", "PerformSamplePrep", [](CTestModule&, Args& pArgs) {
    pArgs[0] = Variant(int32_t(-1));
    return Variant(int32_t(0));
  });
  CTestModule::TakeJournal();
  int32_t sample = 3;
  EXPECT_EQ(samples.PerformSamplePrep(sample), 0);
  EXPECT_EQ(sample, -1);
  samples.SetSampleMeasured(2, true);
  EXPECT_EQ(samples.ExportList(QStringLiteral("Standard"), std::make_shared<CGenericList>()), 0);
  EXPECT_EQ(CTestModule::TakeJournal(true), (QStringList{"Sampler.PerformSamplePrep(3)", "Sampler.SampleMeasured(2,True)",
                                                         "Sampler.ExportStandardList(CGenericList)"}));
}

TEST_F(ModuleContractsTest, EventsReachTheHostByNameWithTheirArguments) {
  SHosted acq(CTestModule::EKind::Acq, QStringLiteral("Acq"));
  QStringList heard;
  acq.Extender.SetEventHandler([&heard](CExtender&, const QString& pName, Args& pArgs) {
    heard << pName + QLatin1Char('=') + (pArgs.empty() ? QString() : pArgs[0].ToString());
  });
  IModuleControl(&acq.Extender).DisplayPage(1, false);
  acq.Module->RaiseEvent(QStringLiteral("NewDataAvail"));
  EXPECT_EQ(heard, (QStringList{"GraphSelected=13", "SpreadSelected=0", "NewDataAvail="}));
}

}  // namespace
