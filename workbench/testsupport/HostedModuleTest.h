#pragma once
// The workbench window hosting one real acquisition module as an
// installation hosts it (made by its ProgID from its control library) with
// the test sample preparation and manual control module, on the simulated
// instrument inside the test process.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CModuleInfo.h"
#include "kvcontrols/KVEntry.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/IInstrumentServer.h"
#include "services/testsupport/StartupTestSupport.h"
#include "workbench/frmMain.h"
#include "workbench/testsupport/TestModule.h"

class HostedModuleTest : public StartupTest {
 public:
  // A value for an entry of the hosted module: the entry's name, its
  // element of a control array (-1 for a single entry), the value.
  struct SEntryValue {
    const char* Name;
    int Index;
    double Value;
  };

 protected:
  // The store's module list holds the acquisition module pID (pProgID),
  // "TESTSampler" (the test sample preparation, or the one of
  // pSamplePrepProgID) and "TESTManual" (the test manual control, or the
  // one of pManualProgID), its instrument is "TEST#1", and the simulated
  // instrument is ready.
  void SetUpHosting(const QString& pID, const QString& pProgID,
                    const QString& pSamplePrepProgID = QStringLiteral("WbTestModules.UCSampler"),
                    const QString& pManualProgID = QStringLiteral("WbTestModules.UCManual")) {
    CTestModule::ResetScripts();
    auto modules = std::make_shared<CModuleInfo>();
    const QString rows[][3] = {
        {pID, QStringLiteral("ModAcq"), pProgID},
        {QStringLiteral("TESTSampler"), QStringLiteral("Control"), pSamplePrepProgID},
        {QStringLiteral("TESTManual"), QStringLiteral("Control"), pManualProgID},
    };
    for (const auto& row : rows) modules->AddModule(row[0], row[1], row[2], row[0], true, QString(), QString());
    ASSERT_EQ(mProxy->SaveModuleInfo(modules), 0);
    auto config = std::make_shared<CConfig>();
    mProxy->LoadSystemConfig(config);
    config->SetText(QStringLiteral("InstID"), QStringLiteral("TEST#1"));
    ASSERT_EQ(mProxy->SaveSystemConfig(config), 0);
    SetUpInstrument();
  }
  // The simulated instrument, ready, in this process for every program
  // that reaches for its server.
  void SetUpInstrument() {
    mInstrument = std::make_shared<CLumInstrument>(SLumSimSettings());
    mInstrument->Initialize({});
    const auto instrument = mInstrument;
    CInstrumentServerFactory::SetFactory(
        [instrument]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<CLumServerObject>(instrument); });
    CAppServices::Wait(30);  // the instrument gets ready
  }
  // The store's module list holds the installation's calculation
  // ("KVCalc") and presentation ("KVPresent") modules as well.
  void AddCalcAndReportModules() {
    auto modules = std::make_shared<CModuleInfo>();
    ASSERT_EQ(mProxy->LoadModuleInfo(modules), 0);
    modules->AddModule(QStringLiteral("KVCalc"), QStringLiteral("ModCalc"), QStringLiteral("KVCalc.UCDataCalc"),
                       QStringLiteral("KVCalc"), true, QString(), QString());
    modules->AddModule(QStringLiteral("KVPresent"), QStringLiteral("ModPresent"), QStringLiteral("KVPresent.UCReport"),
                       QStringLiteral("KVPresent"), true, QString(), QString());
    ASSERT_EQ(mProxy->SaveModuleInfo(modules), 0);
  }
  void TearDown() override {
    mWindow.reset();
    CTestModule::ResetScripts();
    CDataServices::SetStopRequested(false);
    CAppServices::SetAbortRequested(false);
    CInstrumentServerFactory::SetFactory({});
    StartupTest::TearDown();
  }

  // The program's start, with the user the login asks for, and its window.
  void OpenWindow() {
    EXPECT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
    mWindow = std::make_unique<frmMain>();
    ModAppFct::State().MainWindow = mWindow.get();
    mWindow->Load();
  }
  // The program's start and its window, the test sampler's list set; the
  // hosted module of the class pClassName.
  QWidget& OpenWindowWithModule(const char* pClassName, int32_t pStandards, int32_t pSamples) {
    OpenWindow();
    CTestModule* sampler = CTestModule::Find(QStringLiteral("Sampler"));
    if (!sampler) throw std::runtime_error("no test sampler");
    sampler->SetList(pStandards, pSamples);
    return HostedModule(pClassName);
  }
  // The window's hosted module of the class pClassName.
  QWidget& HostedModule(const char* pClassName) const {
    QWidget* module = nullptr;
    for (QWidget* child : mWindow->findChildren<QWidget*>())
      if (QLatin1String(child->metaObject()->className()) == QLatin1String(pClassName)) module = child;
    if (!module) throw std::runtime_error(std::string(pClassName) + " is not hosted");
    return *module;
  }
  // The entries of pModule set as the user sets them.
  static void SetEntries(QWidget& pModule, const std::vector<SEntryValue>& pValues) {
    for (const SEntryValue& value : pValues) {
      KVEntry* entry = nullptr;
      for (KVEntry* candidate : pModule.findChildren<KVEntry*>(QLatin1String(value.Name)))
        if (value.Index < 0 || CLocalizer::ControlIndex(candidate) == QString::number(value.Index)) entry = candidate;
      if (!entry) throw std::runtime_error(std::string("no entry ") + value.Name);
      entry->SetValue(Variant(value.Value));
    }
  }

  // Sets the module's entry pName (pIndex: its element of a control array,
  // -1 for a single entry) as the user types it.
  static void SetEntry(QWidget& pModule, const char* pName, int pIndex, double pValue) {
    KVEntry* entry = nullptr;
    for (KVEntry* candidate : pModule.findChildren<KVEntry*>(QLatin1String(pName)))
      if (pIndex < 0 || CLocalizer::ControlIndex(candidate) == QString::number(pIndex)) entry = candidate;
    if (!entry) throw std::runtime_error(std::string("no entry ") + pName);
    entry->SetValue(Variant(pValue));
  }

  std::shared_ptr<CLumInstrument> mInstrument;
  std::unique_ptr<frmMain> mWindow;
};
