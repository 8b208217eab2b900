#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <QDialog>
#include <QLabel>
#include <QStringList>

#include "kvbase/AppClock.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "platform/ModalDialog.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "instrument/CZOLKProxy.h"
#include "lumserver/IInstrumentServer.h"
#include "lumserver/testsupport/RecordingServer.h"
#include "instrument/testsupport/ProxyTestSupport.h"  // readable QString failures
#include "services/testsupport/StartupTestSupport.h"
#include "validation/ValidDialogs.h"
#include "validation/ValidStartup.h"
#include "validation/frmMain.h"

// The program under test.
using namespace Validation;

// The validation program from its start-up on a fresh store: the program's
// keys, the simulated instrument in this process (knobs in mSim, set before
// OpenWindow), every command it gets recorded in mCommands, the window's
// modal dialogs answered from a queue, and the scripted prompt, fake login
// dialog and recording desktop of StartupTest.
class ValidWindowTest : public StartupTest {
 protected:
  using DialogAnswer = std::function<void(QDialog&)>;

  void SetUp() override {
    StartupTest::SetUp();
    const CStartupKeys program = ValidStartup::Keys();
    mKeys.AppName = program.AppName;
    mKeys.ShortName = program.ShortName;
    mKeys.Messages = program.Messages;
    mKeys.AppID = QStringLiteral("KVValidation");
    CModalDialog::SetRunner([this](QDialog& pDialog) {
      if (mDialogs.empty()) {
        ADD_FAILURE() << "unexpected dialog " << pDialog.metaObject()->className();
        pDialog.reject();
        return;
      }
      DialogAnswer answer = std::move(mDialogs.front());
      mDialogs.pop_front();
      answer(pDialog);
    });
  }
  void TearDown() override {
    mWindow.reset();
    CModalDialog::SetRunner(nullptr);
    CWallClock::SetSource(nullptr);
    CInstrumentServerFactory::SetFactory({});
    EXPECT_TRUE(mDialogs.empty()) << mDialogs.size() << " dialog answers left unused";
    StartupTest::TearDown();
  }

  // The program's start-up up to the window (login, configurations) and the
  // simulated instrument made from mSim. Tests may change the logged-in
  // user or the settings in memory before OpenWindow.
  void StartProgram() {
    ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
    InstallInstrument();
  }
  void InstallInstrument() {
    mInstrument = std::make_shared<CLumInstrument>(mSim);
    const auto instrument = mInstrument;
    const auto log = mCommands;
    const auto initializeError = mInitializeError;
    CInstrumentServerFactory::SetFactory([instrument, log, initializeError]() -> std::unique_ptr<IInstrumentServer> {
      return std::make_unique<CRecordingServer>(std::make_unique<CLumServerObject>(instrument), log, initializeError);
    });
  }
  // Creates the window and runs its Load on the virtual clock.
  frmMain& OpenWindow() {
    mWindow = std::make_unique<frmMain>();
    ModAppFct::State().MainWindow = mWindow.get();
    mWindow->Load();
    return *mWindow;
  }
  // Start-up and window in one.
  frmMain& StartWindow() {
    StartProgram();
    return OpenWindow();
  }

  // The next modal dialog of the window is answered by pAnswer, which gets
  // it as a T (a dialog of another class fails the test and is cancelled).
  template <typename T>
  void AnswerDialog(std::function<void(T&)> pAnswer) {
    mDialogs.push_back([pAnswer](QDialog& pDialog) {
      T* dialog = qobject_cast<T*>(&pDialog);
      if (!dialog) {
        ADD_FAILURE() << "expected " << T::staticMetaObject.className() << ", got "
                      << pDialog.metaObject()->className();
        pDialog.reject();
        return;
      }
      pAnswer(*dialog);
    });
  }

  // The next port dialog is answered with pPort and OK.
  void AnswerPort(const QString& pPort) {
    AnswerDialog<DlgComport>([pPort](DlgComport& pDialog) {
      pDialog.SetPort(pPort);
      pDialog.OnOK();
    });
  }

  // A whole run with the sample prompt answered Start; pDuring runs once,
  // pAtMs of clock time after the run began, from inside one of the run's
  // waits (the lamp warm-up, unless the lamp was on).
  void RunWithDuring(const std::function<void()>& pDuring, int64_t pAtMs = 5000) {
    AnswerDialog<frmAddSample>([](frmAddSample& pDialog) { pDialog.OnStart(); });
    bool ran = false;
    const int64_t timer = CAppClock::Instance().Schedule(pAtMs, [&ran, &pDuring]() {
      ran = true;
      pDuring();
    });
    mWindow->RunValidation();
    CAppClock::Instance().Cancel(timer);
    EXPECT_TRUE(ran) << "the run ended before " << pAtMs << " ms";
  }

  // Stored before the start-up: a key of the application configuration
  // ("App_KVValidation") or of the system configuration; a null value
  // removes the key.
  void StoreAppSetting(const QString& pKey, const QString& pValue) {
    auto config = std::make_shared<CConfig>();
    mProxy->LoadAppConfig(mKeys.AppID, config);
    config->SetOwnerID(mKeys.AppID);
    SetOrRemove(*config, pKey, pValue);
    ASSERT_EQ(mProxy->SaveAppConfig(config), 0);
  }
  void StoreSystemSetting(const QString& pKey, const QString& pValue) {
    auto config = std::make_shared<CConfig>();
    mProxy->LoadSystemConfig(config);
    SetOrRemove(*config, pKey, pValue);
    ASSERT_EQ(mProxy->SaveSystemConfig(config), 0);
  }
  // What the store holds now (after the program has exited).
  QString StoredAppSetting(const QString& pKey) {
    auto config = std::make_shared<CConfig>();
    mProxy->LoadAppConfig(mKeys.AppID, config);
    return config->GetText(pKey);
  }
  QString StoredSystemSetting(const QString& pKey) {
    auto config = std::make_shared<CConfig>();
    mProxy->LoadSystemConfig(config);
    return config->GetText(pKey);
  }

  // The commands recorded since the last call.
  QStringList TakeCommands() {
    QStringList commands = *mCommands;
    mCommands->clear();
    return commands;
  }
  QString Label(const QString& pName) const { return mWindow->InfoLabel(pName)->text(); }
  QString StatusPanel() const { return mWindow->findChild<QLabel*>(QStringLiteral("sbPanel2"))->text(); }

  SLumSimSettings mSim;
  std::shared_ptr<CLumInstrument> mInstrument;
  std::shared_ptr<QStringList> mCommands = std::make_shared<QStringList>();
  // Raised by the instrument object's Initialize while not 0.
  std::shared_ptr<int32_t> mInitializeError = std::make_shared<int32_t>(0);
  std::deque<DialogAnswer> mDialogs;
  std::unique_ptr<frmMain> mWindow;

 private:
  static void SetOrRemove(CConfig& pConfig, const QString& pKey, const QString& pValue) {
    const auto values = pConfig.Values();
    if (pValue.isNull()) {
      if (values->IndexOf(pKey) >= 1) values->Remove(values->IndexOf(pKey));
    } else {
      pConfig.SetText(pKey, pValue);
    }
  }
};
