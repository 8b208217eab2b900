// The instrument as the window meets it through the suite's own manual
// control and an acquisition module, on the simulated instrument: its name,
// a configuration the method no longer fits, and its server ending during
// a run.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVPicButton.h"
#include "lumserver/testsupport/EndableServer.h"
#include "platform/AutoObject.h"
#include "platform/ModalDialog.h"
#include "platform/PlatformErrors.h"
#include "workbench/testsupport/HostedModuleTest.h"

namespace {

class WindowInstrumentTest : public HostedModuleTest {
 protected:
  void TearDown() override {
    CModalDialog::SetRunner(nullptr);
    // The manual control's instrument object is its library's, beyond the
    // window: it goes with the control's Terminate, as at the program's end.
    if (mWindow) {
      if (auto* manual = dynamic_cast<CAutoObject*>(&HostedModule("UCManual")))
        manual->Call(QStringLiteral("Terminate"));
    }
    HostedModuleTest::TearDown();
  }

  // The window with the acquisition module pID (pProgID, class pClassName)
  // and the suite's manual control, on the instrument "ZOLK#QR6-0001" the
  // simulation reports, whose server ends as mServerEnd says.
  QWidget& OpenWith(const char* pID, const char* pProgID, const char* pClassName) {
    SetUpHosting(QLatin1String(pID), QLatin1String(pProgID), QStringLiteral("WbTestModules.UCSampler"),
                 QStringLiteral("ZOLKManual.UCManual"));
    SetRecordEvents(QStringLiteral("True"));
    // The modules are chosen by the instrument's type, which the manual
    // control reads from the instrument.
    auto modules = std::make_shared<CModuleInfo>();
    EXPECT_EQ(mProxy->LoadModuleInfo(modules), 0);
    modules->AddModule(QStringLiteral("ZOLKManual"), QStringLiteral("Control"), QStringLiteral("ZOLKManual.UCManual"),
                       QStringLiteral("ZOLKManual"), true, QString(), QString());
    modules->AddModule(QStringLiteral("ZOLKSampler"), QStringLiteral("Control"),
                       QStringLiteral("WbTestModules.UCSampler"), QStringLiteral("ZOLKSampler"), true, QString(),
                       QString());
    EXPECT_EQ(mProxy->SaveModuleInfo(modules), 0);
    auto config = std::make_shared<CConfig>();
    mProxy->LoadSystemConfig(config);
    config->SetText(QStringLiteral("InstID"), QLatin1String(kInstID));
    EXPECT_EQ(mProxy->SaveSystemConfig(config), 0);
    const auto instrument = mInstrument;
    const auto end = mServerEnd;
    CInstrumentServerFactory::SetFactory([instrument, end]() -> std::unique_ptr<IInstrumentServer> {
      return std::make_unique<CEndableServer>(std::make_unique<CLumServerObject>(instrument), end);
    });
    return OpenWindowWithModule(pClassName, 1, 1);
  }

  // The instrument's stored record.
  std::shared_ptr<CInstInfo> StoredInstrument() {
    auto info = std::make_shared<CInstInfo>();
    info->SetInstType(QStringLiteral("ZOLK"));
    info->SetSerialNo(QStringLiteral("QR6-0001"));
    EXPECT_EQ(mProxy->LoadInstInfo(info), 0);
    return info;
  }

  // The manual control's configuration dialog, answered by pAnswer and OK,
  // as the user opens it.
  void EditConfiguration(const std::function<void(QDialog&)>& pAnswer) {
    int shown = 0;
    CModalDialog::SetRunner([&](QDialog& pDialog) {
      ++shown;
      pAnswer(pDialog);
      pDialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    emit HostedModule("UCManual").findChild<KVPicButton*>(QStringLiteral("KVPEditSetup"))->Clicked();
    CModalDialog::SetRunner(nullptr);
    EXPECT_EQ(shown, 1);
  }

  QString InstNameLabel(const char* pModuleClass) {
    return HostedModule(pModuleClass).findChild<QLabel*>(QStringLiteral("LblInstName"))->text();
  }

  static constexpr const char* kInstID = "ZOLK#QR6-0001";
  std::shared_ptr<SServerEnd> mServerEnd = std::make_shared<SServerEnd>();
};

// The name set in the validation program (the record's name) is the one
// the panels show and the results carry; a name typed in Edit
// Configuration is the record's name the validation program shows next.
TEST_F(WindowInstrumentTest, TheInstrumentHasOneNameInPanelsResultsAndItsRecord) {
  {
    auto named = std::make_shared<CInstInfo>();
    named->SetInstType(QStringLiteral("ZOLK"));
    named->SetSerialNo(QStringLiteral("QR6-0001"));
    named->SetName(QStringLiteral("Lab 2"));
    ASSERT_EQ(mProxy->SaveInstInfo(named), 0);
  }
  QWidget& module = OpenWith("ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive");
  EXPECT_EQ(InstNameLabel("UCManual"), "Lab 2");
  EXPECT_EQ(InstNameLabel("UCTimeDrive"), "Lab 2");

  ModAppFct::State().AppConfig->SetText(QStringLiteral("AutoSaveAscii"), QStringLiteral("True"));
  SetEntries(module, {{"KVEDuration", -1, 2}, {"KVEInterval", -1, 1}});
  mWindow->StartAcquisition();
  ASSERT_EQ(CAppServices::ErrorShown(), QString());
  const QStringList texts = QDir(ModAppFct::ResultDirectory()).entryList({QStringLiteral("*.txt")}, QDir::Files);
  ASSERT_EQ(texts.size(), 1);
  QFile text(QDir(ModAppFct::ResultDirectory()).filePath(texts.first()));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  EXPECT_TRUE(text.readAll().contains("\r\nLab 2\t")) << "the instrument's line of [Info]";

  EditConfiguration([](QDialog& pDialog) { pDialog.findChild<KVEntry*>(QStringLiteral("KVEName"))->UserEdit("Lab 3"); });
  EXPECT_EQ(InstNameLabel("UCManual"), "Lab 3");
  EXPECT_EQ(InstNameLabel("UCTimeDrive"), "Lab 3");
  emit HostedModule("UCManual").findChild<KVPicButton*>(QStringLiteral("KVPSaveConfig"))->Clicked();
  EXPECT_EQ(StoredInstrument()->Name(), "Lab 3");
}

// A method the configuration no longer fits falls back as the module says,
// and its warning stays in front of the user and in the event log.
TEST_F(WindowInstrumentTest, AWarningRaisedByAConfigurationChangeStaysAndIsRecorded) {
  QWidget& module = OpenWith("ZOLKRead", "ZOLKRead.UCRead", "UCRead");
  module.findChild<KVEntry*>(QStringLiteral("KVEReadMode"))->UserChoose(1);
  const QString path = QDir(ModAppFct::MethodDirectory()).filePath(QStringLiteral("Polar.mth"));
  mPrompt.AnswerSaveFile(path);
  mWindow->SaveMethodFile();
  mPrompt.AnswerOpenFile(path);
  mWindow->LoadMethodFile();
  ASSERT_EQ(mWindow->StatusPanel(2)->text(), "Loaded Method successfully");

  // Optical accessories "None": the filter wheels and their polarizers go.
  EditConfiguration([](QDialog& pDialog) {
    for (QRadioButton* option : pDialog.findChildren<QRadioButton*>(QStringLiteral("OptAccOpt")))
      if (CLocalizer::ControlIndex(option) == QStringLiteral("0")) option->click();
  });
  const QString warning = "The filter wheels have no polarizers (Polarization)";
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), warning);
  EXPECT_TRUE(EventTexts().contains("Warning changing instrument configuration: " + warning))
      << qPrintable(EventTexts().join('\n'));
  // The status read goes on, and the warning stays until the user clears it.
  CAppServices::Wait(3);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), warning);
}

// The server ends during a run: the run's failure names the command that
// failed, and the manual control's status read, failing once a second for
// the same cause, does not replace it.
TEST_F(WindowInstrumentTest, ARunsFailureStaysInFrontOfTheStatusReadsFailure) {
  QWidget& module = OpenWith("ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive");
  SetEntries(module, {{"KVEDuration", -1, 5}, {"KVEInterval", -1, 1}});
  auto reads = std::make_shared<int>(0);
  mServerEnd->EndsAt = [reads](const QString& pCommand) {
    return pCommand.startsWith(QLatin1String("Get TD.Intensity")) && ++*reads == 3;
  };
  mWindow->StartAcquisition();
  const QString failure = CErrorService::ErrorText(PlatformError::ServerUnavailable) + " (Get TD.Intensity)";
  ASSERT_TRUE(mServerEnd->Ended);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), failure);
  CAppServices::Wait(5);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), failure);
  EXPECT_EQ(EventTexts().last(), "Stopped acquisiton: " + failure);

  // Once the user has cleared it, the bar does not fill again with a
  // failure already seen.
  mWindow->OnStatusPanelClick();
  CAppServices::Wait(3);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString());
}

// The instrument goes offline during a run and comes back with another
// configuration; the status read finds it so and the window sets its
// modules up again. The run's failure is still in front of the user, who
// has not seen it yet; the user's own Edit Configuration then starts
// afresh.
TEST_F(WindowInstrumentTest, ARunsFailureStaysWhenTheInstrumentComesBackWithAnotherConfiguration) {
  QWidget& module = OpenWith("ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive");
  SetEntries(module, {{"KVEDuration", -1, 5}, {"KVEInterval", -1, 1}});
  const auto instrument = mInstrument;
  auto reads = std::make_shared<int>(0);
  mServerEnd->EndsAt = [instrument, reads](const QString& pCommand) {
    if (pCommand.startsWith(QLatin1String("Get TD.Intensity")) && ++*reads == 3)
      instrument->ApplyEnvironment({QStringLiteral("Offline=1")});
    return false;
  };
  mWindow->StartAcquisition();
  const QString failure = mWindow->StatusPanel(2)->text();
  ASSERT_TRUE(failure.endsWith(QLatin1String(" (Get TD.Intensity)"))) << qPrintable(failure);
  CAppServices::Wait(2);
  ASSERT_EQ(instrument->ApplyEnvironment({QStringLiteral("Offline=0"), QStringLiteral("Model=QR4")}), QString());
  CAppServices::Wait(5);
  ASSERT_EQ(EventTexts().filter("Changed instrument configuration: ").size(), 1)
      << qPrintable(EventTexts().join('\n'));
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), failure);

  EditConfiguration([](QDialog&) {});
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), QString());
}

}  // namespace
