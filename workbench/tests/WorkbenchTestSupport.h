#pragma once
#include <memory>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QWindow>

#include "kvbase/CConfig.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "services/testsupport/StartupTestSupport.h"
#include "workbench/frmMain.h"
#include "workbench/testsupport/TestModule.h"

// The workbench from its start-up on a fresh store whose module list holds
// the test modules (WbTestModules.*) and the calculation and presentation
// modules of the installation, and whose instrument is "TEST#1":
// the manual module "TESTManual" and sample preparation "TESTSampler" go
// with it, "TestAcqA" is the first acquisition module. The scripted prompt,
// fake login dialog and recording desktop are StartupTest's.
class WorkbenchTest : public StartupTest {
 protected:
  struct SModuleRow {
    const char* ID;
    const char* Type;
    const char* ProgID;
    const char* Product;  // "" for a module without language resource
  };

  void SetUp() override {
    StartupTest::SetUp();
    CTestModule::ResetScripts();
    auto modules = std::make_shared<CModuleInfo>();
    const SModuleRow rows[] = {
        {"TestAcqA", "ModAcq", "WbTestModules.UCAcqA", "Test Acq"},
        {"TestAcqB", "ModAcq", "WbTestModules.UCAcqB", ""},
        {"TESTSampler", "Control", "WbTestModules.UCSampler", ""},
        {"TESTLASampler", "Control", "WbTestModules.UCSamplerLA", ""},
        {"TESTManual", "Control", "WbTestModules.UCManual", ""},
        {"TestCalc", "ModCalc", "WbTestModules.UCCalc", ""},
        {"TestReport", "ModPresent", "WbTestModules.UCReport", ""},
        {"Missing", "ModAcq", "WbNoSuchLibrary.UCMissing", ""},
        {"KVCalc", "ModCalc", "KVCalc.UCDataCalc", ""},
        {"KVPresent", "ModPresent", "KVPresent.UCReport", ""},
    };
    for (const SModuleRow& row : rows) {
      const QString product = QString::fromLatin1(row.Product);
      const QString productRow = product.isEmpty() ? QString() : QString::number(modules->AddProduct(product));
      modules->AddModule(QString::fromLatin1(row.ID), QString::fromLatin1(row.Type), QString::fromLatin1(row.ProgID),
                         QString::fromLatin1(row.ID), true, QString(product).remove(QLatin1Char(' ')), productRow);
    }
    ASSERT_EQ(mProxy->SaveModuleInfo(modules), 0);
    SetSystemSetting(QStringLiteral("InstID"), QStringLiteral("TEST#1"));
  }

  void TearDown() override {
    mWindow.reset();
    CTestModule::ResetScripts();
    StartupTest::TearDown();
  }

  void SetSystemSetting(const QString& pKey, const QString& pValue) {
    auto config = std::make_shared<CConfig>();
    mProxy->LoadSystemConfig(config);
    config->SetText(pKey, pValue);
    ASSERT_EQ(mProxy->SaveSystemConfig(config), 0);
  }

  // The program's start-up up to the window; tests may change the user or
  // the settings in memory before OpenWindow.
  void StartProgram() { ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready); }
  frmMain& OpenWindow(const QString& pCommandLine = QString()) {
    mWindow = std::make_unique<frmMain>();
    ModAppFct::State().MainWindow = mWindow.get();
    mWindow->SetCommandLine(pCommandLine);
    mWindow->Load();
    return *mWindow;
  }
  frmMain& StartWindow(const QString& pCommandLine = QString()) {
    StartProgram();
    return OpenWindow(pCommandLine);
  }

  // A window whose method has all three sub-methods, so that every tab
  // holds a module.
  frmMain& StartFullWindow() {
    StartProgram();
    auto process = Method("Full", {AcqMethod("TestAcqA", "Full"), SubMethod<CMethCalc>("TestCalc", "C"),
                                   SubMethod<CMethPresent>("TestReport", "P")});
    return OpenWindow(WriteRecordFile("full", process, "mth"));
  }

  static CTestModule& Module(const QString& pLabel) {
    CTestModule* module = CTestModule::Find(pLabel);
    if (!module) throw std::runtime_error("no test module " + pLabel.toStdString());
    return *module;
  }

  // An acquisition sub-method of a module ("TestAcqB") with a name.
  static std::shared_ptr<CMethAcquis> AcqMethod(const QString& pModuleID, const QString& pName) {
    auto method = std::make_shared<CMethAcquis>();
    method->SetName(pName);
    method->SetModuleTag(pModuleID + QStringLiteral(":1.00"));
    method->SetIdentity(QStringLiteral("{ACQ-") + pName + QLatin1Char('}'));
    return method;
  }
  // A method of the given sub-methods, in entry order.
  static std::shared_ptr<CProcess> Method(const QString& pName, const QList<std::shared_ptr<CRecord>>& pEntries) {
    auto process = std::make_shared<CProcess>();
    process->SetName(pName);
    process->SetIdentity(QStringLiteral("{M-") + pName + QLatin1Char('}'));
    process->SetEntryCount(static_cast<int32_t>(pEntries.size()));
    for (int32_t i = 0; i < pEntries.size(); ++i) process->SetEntry(i + 1, pEntries[i], 0);
    return process;
  }
  template <class T>
  static std::shared_ptr<T> SubMethod(const QString& pModuleID, const QString& pName) {
    auto method = std::make_shared<T>();
    method->SetName(pName);
    method->SetModuleTag(pModuleID + QStringLiteral(":1.00"));
    return method;
  }
  // Writes a record file at pPath in the store's folder for its class.
  QString WriteRecordFile(const QString& pName, const CRecordRef& pRecord, const QString& pExtension) {
    const QString path = mDir.path() + QLatin1Char('/') + pName + QLatin1Char('.') + pExtension;
    EXPECT_EQ(mProxy->ExportRecord(path, pRecord), 0);
    return path;
  }
  // A result measured with a method: it keeps its own copy, as a run's
  // result does, so later changes of the window's working method stay out
  // of it.
  static std::shared_ptr<CResults> Result(const QString& pName, const std::shared_ptr<CProcess>& pProcess) {
    auto result = std::make_shared<CResults>();
    result->SetName(pName);
    result->SetIdentity(QStringLiteral("{R-") + pName + QLatin1Char('}'));
    auto own = std::make_shared<CProcess>();
    own->CopyFrom(*pProcess);
    result->SetProcess(own);
    return result;
  }

  // A key as the user presses it: to the window's platform window, which
  // hands it to the focused control.
  void PressKey(int pKey, const QString& pText = QString()) {
    QKeyEvent event(QEvent::KeyPress, pKey, Qt::NoModifier, pText);
    QApplication::sendEvent(mWindow->windowHandle(), &event);
  }

  std::unique_ptr<frmMain> mWindow;
};
