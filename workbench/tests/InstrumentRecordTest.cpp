// Which record is "the instrument", as the workbench and the validation
// program find it, each through its own start-up, on a store the set-up
// made and the simulated instrument ("ZOLK#QR6-0001").
#include <gtest/gtest.h>

#include <functional>
#include <QDir>
#include <QLabel>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CInstInfo.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/IInstrumentServer.h"
#include "lumserver/testsupport/EndableServer.h"
#include "kvcontrols/KVPicButton.h"
#include "platform/AutoObject.h"
#include "services/ModInst.h"
#include "services/testsupport/StartupTestSupport.h"
#include "validation/ValidStartup.h"
#include "validation/frmMain.h"
#include "workbench/frmMain.h"

namespace {

class InstrumentRecordTest : public StartupTest {
 protected:
  // What a program shows of its instrument.
  struct SShown {
    QString ID;
    QString Name;
    double ValidationDate = 0;
  };

  void SetUp() override {
    StartupTest::SetUp();
    mInstrument = std::make_shared<CLumInstrument>(SLumSimSettings());
    const auto instrument = mInstrument;
    CInstrumentServerFactory::SetFactory(
        [instrument]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<CLumServerObject>(instrument); });
  }
  void TearDown() override {
    CInstrumentServerFactory::SetFactory({});
    CAppServices::SetAbortRequested(false);
    StartupTest::TearDown();
  }

  // The suite's manual control on the workbench's window.
  static CAutoObject* ManualControl(frmMain& pWindow) {
    for (QWidget* child : pWindow.findChildren<QWidget*>())
      if (QLatin1String(child->metaObject()->className()) == QLatin1String("UCManual"))
        return dynamic_cast<CAutoObject*>(child);
    return nullptr;
  }

  // The workbench from its start-up to its window, the instrument connected
  // by the suite's manual control, and its end: the name its panel shows.
  SShown RunWorkbench() {
    EXPECT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
    SShown shown;
    {
      frmMain window;
      ModAppFct::State().MainWindow = &window;
      window.Load();
      const auto instrument = ModInst::InstrumentRef(1);
      if (!instrument) {
        ADD_FAILURE() << "no instrument";
        return shown;
      }
      shown.ID = instrument->RecordID()->IDText();
      shown.ValidationDate = instrument->ValidationDate();
      CAutoObject* manual = ManualControl(window);
      if (!manual) {
        ADD_FAILURE() << "no manual control";
        return shown;
      }
      shown.Name = dynamic_cast<QWidget*>(manual)->findChild<QLabel*>(QStringLiteral("LblInstName"))->text();
      EXPECT_EQ(shown.Name, instrument->Name()) << "the panel shows the record's name";
      // The library's instrument object goes with the control, as at the
      // program's end.
      manual->Call(QStringLiteral("Terminate"));
      ModAppFct::State().MainWindow = nullptr;
    }
    ModMain::ExitApplication();
    return shown;
  }

  // The validation program from its start-up to its window and closing,
  // which stores the instrument: the name its header shows.
  SShown RunValidation() {
    CStartupKeys keys = mKeys;
    const CStartupKeys program = Validation::ValidStartup::Keys();
    keys.AppName = program.AppName;
    keys.ShortName = program.ShortName;
    keys.Messages = program.Messages;
    keys.AppID = QStringLiteral("KVValidation");
    EXPECT_EQ(ModMain::Start(keys), StartupResult::Ready);
    Validation::frmMain window;
    ModAppFct::State().MainWindow = &window;
    window.Load();
    EXPECT_TRUE(window.Identified());
    SShown shown{window.InstInfo()->RecordID()->IDText(), window.InfoLabel(QStringLiteral("LblInst"))->text(),
                 window.InstInfo()->ValidationDate()};
    EXPECT_TRUE(window.close());
    // The closing leaves the abort flag set; the next program starts
    // without it, as a process of its own does.
    CAppServices::SetAbortRequested(false);
    return shown;
  }

  static std::shared_ptr<CInstInfo> Instrument(const QString& pID) {
    auto info = std::make_shared<CInstInfo>();
    info->SetInstType(pID.section(QLatin1Char('#'), 0, 0));
    info->SetSerialNo(pID.section(QLatin1Char('#'), 1));
    return info;
  }
  void StoreInstrument(const QString& pID, const QString& pName, double pDate) {
    const auto info = Instrument(pID);
    info->SetName(pName);
    info->SetValidationDate(pDate);
    ASSERT_EQ(mProxy->SaveInstInfo(info), 0);
  }
  std::shared_ptr<CInstInfo> StoredInstrument(const QString& pID) {
    const auto info = Instrument(pID);
    EXPECT_EQ(mProxy->LoadInstInfo(info), 0) << qPrintable(pID);
    return info;
  }
  QString StoredInstID() {
    auto config = std::make_shared<CConfig>();
    mProxy->LoadSystemConfig(config);
    return config->Values()->ValueOf(QStringLiteral("InstID")).ToString();
  }

  static constexpr const char* kConnected = "ZOLK#QR6-0001";
  std::shared_ptr<CLumInstrument> mInstrument;
};

// Nobody names the instrument of a new store: it keeps the set-up's name
// in both programs, before, during and after its first validation.
TEST_F(InstrumentRecordTest, ANewStoresInstrumentKeepsItsNameThroughTheFirstValidation) {
  const SShown first = RunWorkbench();
  EXPECT_EQ(first.ID, kConnected);
  EXPECT_EQ(first.Name, "ZOLK");

  const SShown validation = RunValidation();
  EXPECT_EQ(validation.ID, kConnected);
  EXPECT_EQ(validation.Name, "ZOLK");
  EXPECT_EQ(StoredInstID(), kConnected);
  EXPECT_EQ(StoredInstrument(kConnected)->Name(), "ZOLK");

  const SShown next = RunWorkbench();
  EXPECT_EQ(next.ID, kConnected);
  EXPECT_EQ(next.Name, "ZOLK");
}

// The record "InstID" names and the one of the instrument that answers:
// both programs take the same one for the instrument.
TEST_F(InstrumentRecordTest, BothProgramsTakeTheSameRecordForTheConnectedInstrument) {
  const double lastMonth = Variant::SerialFromDateTime(QDateTime(QDate(2026, 2, 2), QTime(9, 0)));
  const double lastYear = Variant::SerialFromDateTime(QDateTime(QDate(2025, 3, 3), QTime(9, 0)));
  const double never = CConvert::NoValue(5);
  struct Case {
    const char* Name;
    const char* InstID;     // stored as "Old", validated last year; nullptr: the new store's
    const char* OwnRecord;  // the connected instrument's stored name, validated last month
    const char* ShownName;
    double ShownDate;
  };
  const Case cases[] = {
      {"the new store's default record", nullptr, nullptr, "ZOLK", never},
      {"the connected instrument's own record", kConnected, nullptr, "Old", lastYear},
      {"another instrument's record, the connected one has its own", "ZOLK#QR4-0007", "Lab 6", "Lab 6", lastMonth},
      {"another instrument's record, the connected one unknown", "ZOLK#QR4-0007", nullptr, "Old", never},
  };
  const std::pair<const char*, std::function<SShown()>> programs[] = {
      {"workbench", [this] { return RunWorkbench(); }}, {"validation", [this] { return RunValidation(); }}};
  for (const auto& [programName, run] : programs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(programName) + ": " + c.Name);
      StoreTest::SetUp();  // a new store for each
      SetRecordEvents(QStringLiteral("False"));
      if (c.InstID) {
        StoreInstrument(QLatin1String(c.InstID), QStringLiteral("Old"), lastYear);
        auto config = std::make_shared<CConfig>();
        mProxy->LoadSystemConfig(config);
        config->SetText(QStringLiteral("InstID"), QLatin1String(c.InstID));
        ASSERT_EQ(mProxy->SaveSystemConfig(config), 0);
      }
      if (c.OwnRecord) StoreInstrument(kConnected, QLatin1String(c.OwnRecord), lastMonth);
      const SShown shown = run();
      EXPECT_EQ(shown.ID, kConnected);
      EXPECT_EQ(shown.Name, c.ShownName);
      EXPECT_EQ(shown.ValidationDate, c.ShownDate);
    }
  }
}

// An instrument that has not said which one it is has no record to be
// stored under: the workbench starts on a record that names no serial
// number, or the offline "~", and its server has gone before the
// connection could read the instrument. The manual control's Save
// Configuration is refused, and the store keeps no record of it nor starts
// on it next time.
TEST_F(InstrumentRecordTest, SaveConfigurationKeepsNoInstrumentWithoutASerialNumber) {
  const char* const startIDs[] = {"ZOLK", "ZOLK#~"};
  for (const char* startID : startIDs) {
    SCOPED_TRACE(startID);
    StoreTest::SetUp();  // a new store for each
    SetRecordEvents(QStringLiteral("False"));
    auto config = std::make_shared<CConfig>();
    mProxy->LoadSystemConfig(config);
    config->SetText(QStringLiteral("InstID"), QLatin1String(startID));
    ASSERT_EQ(mProxy->SaveSystemConfig(config), 0);
    const QStringList recordsBefore = QDir(Path(QStringLiteral("System/Instruments"))).entryList(QDir::Files);
    auto gone = std::make_shared<SServerEnd>();
    gone->End();
    const auto instrument = mInstrument;
    CInstrumentServerFactory::SetFactory([instrument, gone]() -> std::unique_ptr<IInstrumentServer> {
      return std::make_unique<CEndableServer>(std::make_unique<CLumServerObject>(instrument), gone);
    });

    ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
    {
      frmMain window;
      ModAppFct::State().MainWindow = &window;
      window.Load();
      ASSERT_TRUE(ModInst::InstrumentRef(1));
      EXPECT_FALSE(ModInst::KnownSerial(ModInst::InstrumentRef(1)->SerialNo()));
      CAutoObject* manual = ManualControl(window);
      ASSERT_TRUE(manual);
      emit dynamic_cast<QWidget*>(manual)->findChild<KVPicButton*>(QStringLiteral("KVPSaveConfig"))->Clicked();
      EXPECT_EQ(window.StatusPanel(2)->text(), "Instrument offline: Configuration was not saved");
      manual->Call(QStringLiteral("Terminate"));
      ModAppFct::State().MainWindow = nullptr;
    }
    ModMain::ExitApplication();
    EXPECT_EQ(StoredInstID(), startID);
    EXPECT_EQ(QDir(Path(QStringLiteral("System/Instruments"))).entryList(QDir::Files), recordsBefore);
  }
}

}  // namespace
