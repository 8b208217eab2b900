/*
 * Tests that drive DlgLSCalib on a SimPanel: each one opens a component page with Setup against
 * the panel's configuration, edits the grid or entries, then calls OKClick and checks the
 * configuration, the stored calibration tables and the commands logged in sim.Log. File-dialog
 * answers are queued on a CScriptedUserPrompt, and each press of the load button takes the next
 * one. Modal dialogs run through a runner set on CModalDialog and reset to nullptr afterwards.
 * Error checks first clear the shown text with ShowError(QString()) and then read ErrorShown, so
 * each check sees only its own step's message.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CCurve.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "panel/CalibTables.h"
#include "panel/DlgLSCalib.h"
#include "panel/tests/SimPanel.h"
#include "platform/ModalDialog.h"
#include "platform/ScriptedUserPrompt.h"

// The spectrometer configuration dialog: the filter-name grid, the
// emission correction with its file, and what OK stores and sends.
namespace {

// Looks up the filter-name grid by its object name, so Setup must already have built it. The
// helper does not check that the child exists.
KVSpread& GridOf(const CPanelDlg& pDialog) { return *pDialog.findChild<KVSpread*>(QStringLiteral("KVSFilter")); }

void Press(const CPanelDlg& pDialog, const char* pButton) {
  pDialog.findChild<KVButton*>(QLatin1String(pButton))->Click();
}

// Opens the page of pComponent on the panel's configuration.
void Open(DlgLSCalib& pDialog, SimPanel& pSim, const char* pComponent) {
  // ASSERT_EQ inside a void helper only returns from the helper. A failed Setup is recorded, but
  // the calling test goes on running.
  ASSERT_EQ(pDialog.Setup(pSim.Panel.get(), QLatin1String(pComponent), pSim.Panel->ConfigRef()), 0) << pComponent;
}

QString ConfigText(const SimPanel& pSim, const char* pKey) {
  // Reads the configuration property as text. A switch stored by the dialog therefore compares as
  // words such as "On", "Off" or "False".
  return pSim.Panel->ConfigRef()->Prop(QLatin1String(pKey)).ToString();
}

// A correction spectrum in our text format: three points.
QString WriteCorrection(const QTemporaryDir& pDir, const char* pName) {
  const QString path = pDir.filePath(QLatin1String(pName));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  // Uses CRLF lines, an [Info] section and a [Data] section with three wavelength/factor rows. The
  // second factor, 1.25, is the value later read back as Y()->Item(2), so Item counts from 1 here.
  file.write("#ZQAscii 1\r\n[Info]\r\nKind\tCorrection\r\n[Data]\r\nWavelength\tFactor\r\n"
             "300\t1.5\r\n400\t1.25\r\n500\t1\r\n");
  return path;
}

// Each filter list gives one grid row per name. FFA lists label rows "~", 1 to 4, "~", and rows
// past the sixth get an empty label. Plain filter lists are numbered from 1, and "{}" gives no
// rows.
TEST(DlgLSCalibTest, TheGridShowsOneRowPerFilterWithItsLabel) {
  struct SCase {
    const char* Component;
    const char* Key;
    const char* Names;
    QStringList Labels;
  };
  const SCase cases[] = {
      {"ExFFA", "ExFFA", "{Block;Clear;Hor;Ver;F4;Shut}", {"~", "1", "2", "3", "4", "~"}},
      {"EmFFA", "EmFFA", "{a;b;c;d;e;f;g;h}", {"~", "1", "2", "3", "4", "~", "", ""}},
      {"ExFilter", "ExFilter", "{Clear;Hor;Ver;F4;F5}", {"1", "2", "3", "4", "5"}},
      {"EmFilter", "EmFilter", "{}", {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Component);
    SimPanel sim;
    sim.Panel->ConfigRef()->SetProp(QLatin1String(c.Key), Variant(QLatin1String(c.Names)));
    DlgLSCalib dialog;
    Open(dialog, sim, c.Component);
    KVSpread& grid = GridOf(dialog);
    ASSERT_EQ(grid.NrRows(), c.Labels.size());
    CStringParts names;
    // Each name is read at index row, not row - 1, so the split parts line up with the 1-based
    // grid rows.
    CStringUtil::SplitList(QLatin1String(c.Names), names);
    for (int row = 1; row <= grid.NrRows(); ++row) {
      EXPECT_EQ(grid.Cell(1, row).ToString(), c.Labels[row - 1]) << row;
      EXPECT_EQ(grid.Cell(2, row).ToString(), names[row]) << row;
    }
    // The labels are the grid's, not the user's.
    EXPECT_TRUE(grid.Model().ColLocked(1));
    EXPECT_FALSE(grid.Model().ColLocked(2));
    // Each row takes 260 twips, plus 250 for the grid. For ExFFA's six rows: 6*260+250 = 1810, the
    // frame is 1960 and the window is max(1960+530, 1350) = 2490. An empty list gives 250, so the
    // window falls to its 1350 floor.
    const int gridHeight = static_cast<int>(c.Labels.size()) * 260 + 250;
    EXPECT_EQ(grid.height(), CTwips::ToPixelsY(gridHeight));
    EXPECT_EQ(dialog.Dlg(3)->height(), CTwips::ToPixelsY(gridHeight + 150));
    EXPECT_EQ(dialog.WindowHeightTwips(), std::max(gridHeight + 150 + 530, 1350));
  }
}

TEST(DlgLSCalibTest, OKStoresTheEditedNamesAndSendsNothing) {
  SimPanel sim;
  sim.Panel->ConfigRef()->SetProp(QStringLiteral("ExFilter"), Variant("{Clear;Hor;Ver;F4;F5}"));
  DlgLSCalib dialog;
  Open(dialog, sim, "ExFilter");
  KVSpreadModel& model = GridOf(dialog).Model();
  // The model index is zero-based, so (2, 1) is the third name, "Ver", which becomes "UG11" in the
  // stored list.
  ASSERT_TRUE(model.setData(model.index(2, 1), QStringLiteral("UG11"), Qt::EditRole));
  dialog.OKClick();
  EXPECT_TRUE(dialog.Ok());
  EXPECT_EQ(ConfigText(sim, "ExFilter"), QStringLiteral("{Clear;Hor;UG11;F4;F5}"));
  // Filter names are stored in the configuration only; OK sends no command for them.
  EXPECT_TRUE(sim.Log->isEmpty());

  // A list without names stores one empty name.
  sim.Panel->ConfigRef()->SetProp(QStringLiteral("EmFFA"), Variant(""));
  Open(dialog, sim, "EmFFA");
  EXPECT_EQ(dialog.WindowHeightTwips(), 1350);
  dialog.OKClick();
  // An empty property gives a grid with no rows, and OK stores it back as "{}".
  EXPECT_EQ(ConfigText(sim, "EmFFA"), QStringLiteral("{}"));
}

TEST(DlgLSCalibTest, ANameThatWouldBreakTheListIsRefused) {
  SimPanel sim;
  sim.Panel->ConfigRef()->SetProp(QStringLiteral("EmFilter"), Variant("{Clear;Hor;Ver}"));
  DlgLSCalib dialog;
  Open(dialog, sim, "EmFilter");
  KVSpreadModel& model = GridOf(dialog).Model();
  // Each candidate holds a list delimiter (';', '{', '}') or a line break. Each one is refused
  // with FilterNameError, and the cell keeps its old text. Model index (1, 1) and Cell(2, 2) name
  // the same cell, one zero-based and one 1-based.
  for (const char* name : {"UG;11", "{UG11", "UG11}", "UG\n11", "UG\r11"}) {
    SCOPED_TRACE(name);
    CAppServices::ShowError(QString());
    model.setData(model.index(1, 1), QLatin1String(name), Qt::EditRole);
    EXPECT_EQ(GridOf(dialog).Cell(2, 2).ToString(), QStringLiteral("Hor"));
    EXPECT_EQ(CAppServices::ErrorShown(), CErrorService::ErrorText(DlgLSCalib::FilterNameError()));
  }
  dialog.OKClick();
  EXPECT_EQ(ConfigText(sim, "EmFilter"), QStringLiteral("{Clear;Hor;Ver}"));
}

TEST(DlgLSCalibTest, TheCorrectionSwitchReadsOnInAnyCase) {
  struct SCase {
    const char* Stored;
    bool On;
  };
  // The stored switch is compared without regard to case. "Off" and an empty value both read as
  // off.
  for (const SCase& c : {SCase{"On", true}, SCase{"on", true}, SCase{"ON", true}, SCase{"Off", false},
                         SCase{"", false}}) {
    SCOPED_TRACE(c.Stored);
    SimPanel sim;
    sim.Panel->ConfigRef()->SetProp(QStringLiteral("EMCorr"), Variant(QLatin1String(c.Stored)));
    DlgLSCalib dialog;
    // The emission-correction controls live on the "Voltage" page.
    Open(dialog, sim, "Voltage");
    EXPECT_EQ(EntryOf(dialog, "KVEUseCorr").Value().ToBool(), c.On);
  }
}

TEST(DlgLSCalibTest, CorrectionOnKeepsOverrangeInvalid) {
  SimPanel sim;
  CCurve table;
  table.SetID(QStringLiteral("EMCorrID"));
  // An EMCorrID table must exist for the switch to be usable. While correction is on, the
  // overrange marking reads on even though it is stored false, and clicking it does not turn it
  // off.
  sim.Panel->ConfigRef()->StoreCalib(table);
  sim.Panel->ConfigRef()->SetProp(QStringLiteral("EMCorr"), Variant("On"));
  sim.Panel->ConfigRef()->SetProp(QStringLiteral("OverInvalid"), Variant(false));
  DlgLSCalib dialog;
  Open(dialog, sim, "Voltage");
  KVEntry& overInvalid = EntryOf(dialog, "KVEOverInvalid");
  EXPECT_TRUE(overInvalid.Value().ToBool());
  overInvalid.Check()->click();
  EXPECT_TRUE(overInvalid.Value().ToBool());
}

TEST(DlgLSCalibTest, ALoadedCorrectionGoesToConfigurationAndInstrumentInOrder) {
  QTemporaryDir dir;
  SimPanel sim;
  // FindCalibTable gives -1 when no table has the ID; after OK it gives a positive index.
  ASSERT_EQ(FindCalibTable(QStringLiteral("EMCorrID"), *sim.Panel->ConfigRef()), -1);
  DlgLSCalib dialog;
  Open(dialog, sim, "Voltage");
  KVEntry& useCorr = EntryOf(dialog, "KVEUseCorr");
  EXPECT_FALSE(useCorr.isEnabled());

  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  prompt.AnswerOpenFile(WriteCorrection(dir, "lamp.cor"));
  // Takes the queued file answer, loads the three-point spectrum and shows only the file name, not
  // its folder.
  Press(dialog, "KVBLoadCorr");
  const FileDialogRequest& asked = prompt.Asked().at(0).File;
  EXPECT_EQ(asked.Title, QStringLiteral("Load emission correction spectrum"));
  EXPECT_EQ(asked.InitialFolder, QStringLiteral("/nowhere"));
  EXPECT_TRUE(asked.Filter.startsWith(QStringLiteral("Corr.spectrum (*.cor)|*.cor|"))) << asked.Filter.toStdString();
  EXPECT_EQ(EntryOf(dialog, "KVECorrName").ValueText(), QStringLiteral("lamp.cor"));
  // On, and the overrange marking with it, though the switch stays
  // disabled: the configuration had no table when the page opened.
  EXPECT_TRUE(useCorr.Value().ToBool());
  EXPECT_FALSE(useCorr.isEnabled());
  EXPECT_TRUE(EntryOf(dialog, "KVEOverInvalid").Value().ToBool());
  EXPECT_EQ(dialog.Correction().NrPoints(), 3);

  dialog.OKClick();
  EXPECT_TRUE(dialog.Ok());
  // The order matters: HighResData and OverInvalid go first, then the table upload, and EMCorr=On
  // comes only after the instrument holds the table.
  EXPECT_EQ(*sim.Log, QStringList({QStringLiteral("Set Scan.HighResData=False"), QStringLiteral("Set OverInvalid=True"),
                                   QStringLiteral("<Calibration>"), QStringLiteral("Set EMCorr=On")}));
  const CInstInfo& config = *sim.Panel->ConfigRef();
  EXPECT_EQ(ConfigText(sim, "EMCorr"), QStringLiteral("On"));
  EXPECT_EQ(ConfigText(sim, "EMCorrName"), QStringLiteral("lamp.cor"));
  EXPECT_TRUE(config.Prop(QStringLiteral("OverInvalid")).ToBool());
  const int32_t at = FindCalibTable(QStringLiteral("EMCorrID"), config);
  ASSERT_GT(at, 0);
  EXPECT_EQ(config.Calib(at)->Y()->Item(2), 1.25);
  SLumCurve received;
  ASSERT_TRUE(sim.Instrument->Calibration(QStringLiteral("EMCorrID"), received));
  EXPECT_EQ(received.X, (std::vector<double>{300, 400, 500}));
  EXPECT_EQ(sim.Current("EMCorr"), QStringLiteral("On"));
  EXPECT_EQ(sim.Current("OverInvalid"), QStringLiteral("On"));
}

TEST(DlgLSCalibTest, OKWithoutACorrectionStoresAnEmptyTable) {
  SimPanel::SOptions options;
  // Without direct access the page still stores everything, including an EMCorrID table with no
  // points and EMCorr "Off", but sends nothing.
  options.Direct = false;
  SimPanel sim(options);
  DlgLSCalib dialog;
  Open(dialog, sim, "Voltage");
  EntryOf(dialog, "KVEHighRes").Check()->click();
  dialog.OKClick();
  const CInstInfo& config = *sim.Panel->ConfigRef();
  const int32_t at = FindCalibTable(QStringLiteral("EMCorrID"), config);
  ASSERT_GT(at, 0);
  EXPECT_EQ(config.Calib(at)->NrPoints(), 0);
  EXPECT_EQ(ConfigText(sim, "EMCorr"), QStringLiteral("Off"));
  EXPECT_TRUE(config.Prop(QStringLiteral("HighResData")).ToBool());
  EXPECT_TRUE(sim.Log->isEmpty());
}

TEST(DlgLSCalibTest, CancelledFileDialogKeepsTheCorrectionAndClearRemovesIt) {
  QTemporaryDir dir;
  SimPanel sim;
  DlgLSCalib dialog;
  Open(dialog, sim, "Voltage");
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  prompt.AnswerOpenFile(WriteCorrection(dir, "lamp.cor"));
  // std::nullopt answers as a cancelled file dialog. The second press leaves the loaded
  // correction, its name and the switch as they were.
  prompt.AnswerOpenFile(std::nullopt);
  const QString missing = dir.filePath(QStringLiteral("gone.cor"));
  prompt.AnswerOpenFile(missing);
  Press(dialog, "KVBLoadCorr");
  Press(dialog, "KVBLoadCorr");
  EXPECT_EQ(dialog.Correction().NrPoints(), 3);
  EXPECT_EQ(EntryOf(dialog, "KVECorrName").ValueText(), QStringLiteral("lamp.cor"));
  EXPECT_TRUE(EntryOf(dialog, "KVEUseCorr").Value().ToBool());

  // A file that cannot be read says so and keeps the loaded one.
  CAppServices::ShowError(QString());
  Press(dialog, "KVBLoadCorr");
  // The read error names the missing file's full path.
  EXPECT_TRUE(CAppServices::ErrorShown().contains(missing)) << CAppServices::ErrorShown().toStdString();
  EXPECT_EQ(dialog.Correction().NrPoints(), 3);
  EXPECT_EQ(EntryOf(dialog, "KVECorrName").ValueText(), QStringLiteral("lamp.cor"));

  // Clearing empties the table and the name, turns the switch off and locks it.
  Press(dialog, "KVBClearCorr");
  EXPECT_EQ(dialog.Correction().NrPoints(), 0);
  EXPECT_EQ(EntryOf(dialog, "KVECorrName").ValueText(), QString());
  EXPECT_FALSE(EntryOf(dialog, "KVEUseCorr").Value().ToBool());
  EXPECT_TRUE(EntryOf(dialog, "KVEUseCorr").Locked());
}

TEST(DlgLSCalibTest, AFailedCalibrationUploadIsReportedAndStopsThePage) {
  auto script = std::make_shared<ServerScript>();
  // The scripted server fails every SetCalibration. OK then reports the server's error number,
  // leaves Ok false and never sends EMCorr. OverInvalid=False has already gone out once, before
  // the upload.
  script->Failing.insert(QStringLiteral("SetCalibration"));
  SimPanel sim;
  sim.Panel->EnableDirectAccess(std::make_shared<CZOLKProxy>(std::make_unique<ScriptedServer>(script)), true,
                                QString());
  DlgLSCalib dialog;
  Open(dialog, sim, "Voltage");
  CAppServices::ShowError(QString());
  dialog.OKClick();
  EXPECT_FALSE(dialog.Ok());
  EXPECT_EQ(CAppServices::ErrorShown(), CErrorService::ErrorText(script->FailNumber));
  EXPECT_EQ(script->Count(QStringLiteral("Exec Set EMCorr=Off")), 0) << script->Log.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(script->Count(QStringLiteral("Exec Set OverInvalid=False")), 1);
}

TEST(DlgLSCalibTest, LampPageStoresTheStartSwitchOnly) {
  SimPanel sim;
  sim.Panel->ConfigRef()->SetProp(QStringLiteral("InitLampOn"), Variant("On"));
  DlgLSCalib dialog;
  Open(dialog, sim, "Lamp");
  KVEntry& initLampOn = EntryOf(dialog, "KVEInitLampOn");
  EXPECT_TRUE(initLampOn.Value().ToBool());
  initLampOn.Check()->click();
  dialog.OKClick();
  // The cleared switch is stored as the text "False", not "Off".
  EXPECT_EQ(sim.Panel->ConfigRef()->Prop(QStringLiteral("InitLampOn")).ToString(), QStringLiteral("False"));
  EXPECT_TRUE(sim.Log->isEmpty());
}

TEST(DlgLSCalibTest, TheDetectorsRightClickEditsThePanelsConfigurationAndSaysSo) {
  SimPanel sim;
  QStringList events;
  sim.Panel->SetEventSink([&events](const QString& pName, Args&) { events << pName; });
  // The runner stands in for the modal loop. Here it ticks HighRes and presses OK, which must
  // raise exactly one ConfigChanged event and send Scan.HighResData=True first. It is reset to
  // nullptr so the next right click runs its own script.
  CModalDialog::SetRunner([](QDialog& pDialog) {
    auto& dialog = static_cast<CPanelDlg&>(pDialog);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("DlgLSCalib"));
    EntryOf(dialog, "KVEHighRes").Check()->click();
    dialog.OKClick();
  });
  QTest::mousePress(sim.Panel->Picture(EPicture::Detect), Qt::RightButton);
  CModalDialog::SetRunner(nullptr);
  EXPECT_EQ(events, QStringList{QStringLiteral("ConfigChanged")});
  EXPECT_TRUE(sim.Panel->ConfigRef()->Prop(QStringLiteral("HighResData")).ToBool());
  EXPECT_EQ(sim.Log->value(0), QStringLiteral("Set Scan.HighResData=True"));

  // Cancelled, nothing is written and nothing raised.
  events.clear();
  CModalDialog::SetRunner([](QDialog& pDialog) {
    // Cancelling discards the click. HighResData keeps the true stored by the first round, and no
    // event is raised.
    EntryOf(pDialog, "KVEHighRes").Check()->click();
    static_cast<CPanelDlg&>(pDialog).CancelClick();
  });
  QTest::mousePress(sim.Panel->Picture(EPicture::Detect), Qt::RightButton);
  CModalDialog::SetRunner(nullptr);
  EXPECT_TRUE(events.isEmpty());
  EXPECT_TRUE(sim.Panel->ConfigRef()->Prop(QStringLiteral("HighResData")).ToBool());
}

}  // namespace
