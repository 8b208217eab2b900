/*
 * Tests the validation main window's start-up and close. These tests cover when the window paints
 * relative to reaching the instrument, and which instrument record and identity are shown and then
 * written back on close. They also cover when stored scan ranges are used, and how an offline
 * instrument or the user's groups and rights limit the commands. The last test checks how the
 * graph toolbar is laid out and wired to the graph. Most tests first set stored settings, the user
 * list or the simulator (mSim), then call StartWindow and inspect labels, toolbar and menu state
 * and the proxy's stored files. Table-driven tests close the window and reset mWindow at the end
 * of each case, so every case starts a fresh window.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QMouseEvent>

#include "kvbase/CConvert.h"
#include "services/CDBProxy.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CErrorService.h"
#include "kvbase/testsupport/PaintCount.h"
#include "services/CUserInfo.h"
#include "validation/FrmParams.h"
#include "workbench/controls/CPicButton.h"
#include "kvcontrols/KVControl.h"
#include "kvcontrols/KVGraph.h"
#include "validation/PnlResults.h"
#include "workbench/controls/TBGraphic.h"
#include "validation/ValidTBMain.h"
#include "validation/tests/ValidTestSupport.h"

namespace {

// The fixture adds nothing to ValidWindowTest. It only groups these tests under one name.
class WindowStartup : public ValidWindowTest {};

// The window paints itself as soon as it shows, before the instrument's
// server is reached and the instrument initialised; that goes on under the
// hourglass, which goes when the window is ready.
TEST_F(WindowStartup, TheWindowPaintsBeforeTheInstrumentStarts) {
  // The window is built by hand rather than through StartWindow, so the paint counter and the
  // server factory hook are in place before Load runs.
  StartProgram();
  mWindow = std::make_unique<frmMain>();
  ModAppFct::State().MainWindow = mWindow.get();
  const CPaintCount paints(*mWindow);
  int paintsAtInstrument = -1;
  bool hourglassAtInstrument = false;
  // mInstrument is copied so the factory can capture it by value, while the two recording
  // variables are captured by reference.
  const auto instrument = mInstrument;
  CInstrumentServerFactory::SetFactory([&, instrument]() -> std::unique_ptr<IInstrumentServer> {
    // A value of -1 means no server has been made yet, so only the first creation records the
    // paint count and the hourglass state.
    if (paintsAtInstrument < 0) {
      paintsAtInstrument = paints.Paints();
      hourglassAtInstrument = CPaintCount::Hourglass();
    }
    return std::make_unique<CLumServerObject>(instrument);
  });
  mWindow->Load();
  // At least one paint happened before the server was made, the hourglass was showing then, and it
  // is gone once Load returns.
  EXPECT_GT(paintsAtInstrument, 0);
  EXPECT_TRUE(hourglassAtInstrument);
  EXPECT_FALSE(CPaintCount::Hourglass());
  EXPECT_TRUE(mWindow->Identified());
}

TEST_F(WindowStartup, MissingInstIDLoadsTheDefaultRecordAndClosingStoresTheServersIdentity) {
  // An empty InstID means there is no stored instrument to look up, so the default record is
  // loaded.
  StoreSystemSetting("InstID", QString());
  frmMain& window = StartWindow();
  EXPECT_FALSE(window.Loading());
  EXPECT_EQ(window.InstInfo()->InstType(), "ZOLK");
  EXPECT_EQ(window.InstInfo()->SerialNo(), "QR6-0001");
  EXPECT_EQ(Label("LblSerial"), "QR6-0001");
  // The window's InstType is the model the simulator reports, which differs from the instrument
  // record's type.
  EXPECT_EQ(window.InstType(), "QR6");
  EXPECT_EQ(window.windowTitle(), "Tavrix Validation (QR6)");
  EXPECT_EQ(Label("LblComp"), "Brekkeson");
  EXPECT_EQ(window.findChild<QLabel*>("sbPanel1")->text(), mWindowsUser);
  EXPECT_TRUE(window.Identified());
  EXPECT_TRUE(window.Toolbar()->IsButtonEnabled(QStringLiteral("Start")));
  EXPECT_TRUE(window.MenuAction("mnuRun")->isEnabled());

  // The company label is edited before closing to check that close stores it as the CompanyName
  // app setting without any prompt.
  window.InfoLabel("LblComp")->setText("Acme Labs");
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(mPrompt.Asked().isEmpty());
  // On close, the identity is stored as type and serial joined by '#'.
  EXPECT_EQ(StoredSystemSetting("InstID"), "ZOLK#QR6-0001");
  EXPECT_EQ(StoredAppSetting("CompanyName"), "Acme Labs");
  // The instrument record is stored under its new identity.
  auto saved = std::make_shared<CInstInfo>();
  saved->SetInstType("ZOLK");
  saved->SetSerialNo("QR6-0001");
  // A 0 result, the proxy's success as in the saves above, shows a record now exists under the
  // connected instrument's identity.
  EXPECT_EQ(mProxy->LoadInstInfo(saved), 0);
}

// The record "InstID" names is the one of the last instrument; the one the
// start-up finds connected decides what the window shows and stamps: its
// own record's name and date, or the name it was known by and no date.
TEST_F(WindowStartup, AnotherInstrumentThanTheStoredOneShowsItsOwnRecordOrKeepsItsName) {
  // Two numeric stored dates, with lastMonth later than lastYear, let the test tell which record
  // supplied the date shown.
  const double lastMonth = Variant::SerialFromDateTime(QDateTime(QDate(2026, 2, 2), QTime(9, 0)));
  const double lastYear = Variant::SerialFromDateTime(QDateTime(QDate(2025, 3, 3), QTime(9, 0)));
  const auto store = [this](const QString& pID, const QString& pName, double pDate) {
    auto info = std::make_shared<CInstInfo>();
    // section(0, 0) takes the text before the first '#', and section(1) takes everything after it.
    info->SetInstType(pID.section('#', 0, 0));
    info->SetSerialNo(pID.section('#', 1));
    info->SetName(pName);
    info->SetValidationDate(pDate);
    ASSERT_EQ(mProxy->SaveInstInfo(info), 0);
  };
  // Loads a record by its "type#serial" id. A failed load reports the id through the trace.
  const auto stored = [this](const QString& pID) {
    auto info = std::make_shared<CInstInfo>();
    info->SetInstType(pID.section('#', 0, 0));
    info->SetSerialNo(pID.section('#', 1));
    EXPECT_EQ(mProxy->LoadInstInfo(info), 0) << pID.toStdString();
    return info;
  };
  struct Case {
    const char* Name;
    const char* InstID;
    bool OwnRecord;  // the connected QR6-0001 has a record of its own
    const char* ShownName;
    double ShownDate;
  };
  // Case one names the connected instrument in lower case, so its own "Old" record is found. Case
  // three keeps the old name but shows no date. Case four uses a default id, which gives the same
  // result as an unknown instrument.
  const Case cases[] = {
      {"the stored instrument, its id in another case", "zolk#qr6-0001", false, "Old", lastYear},
      {"another one that has its own record", "ZOLK#QR4-0007", true, "Lab 6", lastMonth},
      {"another one that the store does not know", "ZOLK#QR4-0007", false, "Old", CConvert::NoValue(5)},
      {"the set-up's default instrument", "ZOLK#Default", false, "Old", CConvert::NoValue(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case stores the InstID record as "Old" with the older date. Only the second case also
    // gives the connected instrument a record of its own.
    store(c.InstID, "Old", lastYear);
    if (c.OwnRecord) store("ZOLK#QR6-0001", "Lab 6", lastMonth);
    StoreSystemSetting("InstID", c.InstID);
    frmMain& window = StartWindow();
    EXPECT_EQ(Label("LblInst"), c.ShownName);
    EXPECT_EQ(window.InstInfo()->ValidationDate(), c.ShownDate);
    EXPECT_EQ(Label("LblValidDate"), CConvert::FormatDate(c.ShownDate, "Short Date"));
    EXPECT_EQ(Label("LblSerial"), "QR6-0001");

    EXPECT_TRUE(window.close());
    mWindow.reset();
    // Close always writes back the connected instrument's identity in its own letter case,
    // whatever InstID held.
    EXPECT_EQ(StoredSystemSetting("InstID"), "ZOLK#QR6-0001");
    EXPECT_EQ(stored("ZOLK#QR6-0001")->Name(), c.ShownName);
    EXPECT_EQ(stored("ZOLK#QR6-0001")->ValidationDate(), c.ShownDate);
    // The other instrument's record keeps what it had.
    if (QString(c.InstID) != "zolk#qr6-0001") {
      EXPECT_EQ(stored(c.InstID)->Name(), "Old");
      EXPECT_EQ(stored(c.InstID)->ValidationDate(), lastYear);
    }
    // The InstInfo folder is emptied, so no record carries over into the next case.
    for (const QString& file : QDir(mProxy->Directory("InstInfo")).entryList(QDir::Files))
      QFile::remove(mProxy->Directory("InstInfo") + "/" + file);
  }
}

TEST_F(WindowStartup, LoginAsksForValidationAndTheProgramsMessagesAreKnown) {
  auto list = std::make_shared<CUserInfo>();
  // Login mode 2, together with the dialog's canned answer, makes start-up ask for a login. The
  // caption of that dialog is checked.
  list->SetLoginMode(2);
  list->AddUser(User("anna", {"Routine User"}));
  list->SetPassword(1, "pw");
  SaveUserList(list);
  mDialog.mAnswer = "anna";
  StartProgram();
  EXPECT_EQ(mDialog.mCaption, "Login Validation");
  // The context is cleared, so each registered message compares equal to its bare text.
  CErrorService::SetContext(QString());
  // Every message the program lists must be registered under its group and key with exactly its
  // text.
  for (const CAppMessage& message : ValidStartup::Keys().Messages)
    EXPECT_EQ(CErrorService::ErrorText(ModMain::ErrNumber(message.Group, message.Key)), message.Text);
  // The proxy raises the offline message the program registered.
  EXPECT_EQ(CZOLKProxy::InstOfflineError(), ModMain::ErrNumber("AcqModule", "InstOffline"));
}

TEST_F(WindowStartup, StoredRangesAreUsedOnlyWhenConfigUpdatedIsExactlyTrue) {
  struct Case {
    const char* ConfigUpdated;  // nullptr: no such key
    const char* Model;
    bool Edited;
    double RamanMin;     // 391 stored, 392 default
    double ScatterSlit;  // 5 stored and QR6, 10 for QR4
  };
  const Case cases[] = {
      {"True", "QR4", true, 391, 5},    // no model defaults once edited, even for QR4
      {"true", "QR4", false, 392, 10},  // the letter case counts
      {"False", "QR6", false, 392, 5},
      {nullptr, "QR4", false, 392, 10},
  };
  // These stored ranges are the same for all cases, so only ConfigUpdated and the model decide
  // what is used.
  StoreAppSetting("RamanScan", "381;421;0.5;120;350;10;10;775;391;403;100;");
  StoreAppSetting("RamanTD", "600;0.1;10;~;~;10;10;775;400;~;~;100;");
  StoreAppSetting("Scatter1", "330;370;0.5;120;350;5;5;775;345;355;100;");
  StoreAppSetting("Scatter2", "530;570;0.5;120;550;5;5;775;545;555;100;");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ConfigUpdated ? c.ConfigUpdated : "missing");
    // A null entry stores an empty string for ConfigUpdated.
    StoreAppSetting("ConfigUpdated", c.ConfigUpdated ? QString(c.ConfigUpdated) : QString());
    mSim.Model = c.Model;
    frmMain& window = StartWindow();
    EXPECT_EQ(window.RangesEdited(), c.Edited);
    const CValidParams& params = window.Params();
    EXPECT_EQ(params.RamanScan.Min, c.RamanMin);
    // RamanTD.MinSN and Scatter[0].Min follow the same rule: stored values when edited, defaults
    // otherwise.
    EXPECT_EQ(params.RamanTD.MinSN, c.Edited ? 400 : 500);
    EXPECT_EQ(params.Scatter[0].Min, c.Edited ? 345 : 346);
    EXPECT_EQ(params.Scatter[0].ExSlit, c.ScatterSlit);
    // The second scatter voltage follows the same model split as the slit: 700 with the slit-10
    // defaults, 775 otherwise.
    EXPECT_EQ(params.Scatter[1].Voltage, c.ScatterSlit == 10 ? 700 : 775);
    // The limits shown are those in force.
    EXPECT_EQ(window.Results()->Label("MinRamW")->text(), c.Edited ? "391" : "392");
    EXPECT_TRUE(window.close());
    mWindow.reset();
  }
}

TEST_F(WindowStartup, StoredRangeThatCannotBeMeasuredKeepsItsDefaultAndTheStartGoesOn) {
  StoreAppSetting("ConfigUpdated", "True");
  StoreAppSetting("RamanScan", "420;380;0.5;120;350;10;10;775;391;403;100;");  // start above end
  StoreAppSetting("RamanTD", "600;0.1;10;~;~;10;10;775;400;~;~;100;");
  StoreAppSetting("Scatter1", "330;370;0.5;120;350;5;5;775;345;355;100;");
  StoreAppSetting("Scatter2", "530;570;0.5;120;550;5;5;775;545;555;100;");
  frmMain& window = StartWindow();
  // The invalid Raman range falls back to its defaults, while RamanTD's stored 400 is still used.
  // Only the bad range is rejected.
  EXPECT_EQ(window.Params().RamanScan.Start, 380);
  EXPECT_EQ(window.Params().RamanScan.Min, 392);
  EXPECT_EQ(window.Params().RamanTD.MinSN, 400);
  // The invalid-parameters error is shown, yet Start stays enabled and the instrument is still
  // read, so start-up went on.
  EXPECT_EQ(StatusPanel(), CErrorService::ErrorText(ModParams::InvParamsError()));
  EXPECT_TRUE(window.Toolbar()->IsButtonEnabled("Start"));
  EXPECT_EQ(window.InstInfo()->SerialNo(), "QR6-0001");
}

TEST_F(WindowStartup, OfflineInstrumentStillShowsHeaderAndLimitsAndCannotBeStarted) {
  SetRecordEvents("True");
  mSim.Offline = true;
  frmMain& window = StartWindow();
  EXPECT_FALSE(window.Loading());
  // Header fields and limits are still filled in while offline, but Start, Stop and the run menu
  // are disabled. Copy and Print stay usable.
  EXPECT_EQ(StatusPanel(), "Instrument is offline");
  EXPECT_EQ(Label("LblSerial"), window.InstInfo()->SerialNo());
  EXPECT_TRUE(window.windowTitle().startsWith("Tavrix Validation ("));
  EXPECT_FALSE(Label("LblDate").isEmpty());
  EXPECT_EQ(window.Results()->Label("MinRamW")->text(), "392");
  EXPECT_FALSE(window.Identified());
  EXPECT_FALSE(window.Toolbar()->IsButtonEnabled("Start"));
  EXPECT_FALSE(window.Toolbar()->IsButtonEnabled("Stop"));
  EXPECT_TRUE(window.Toolbar()->IsButtonEnabled("CopyClip"));
  EXPECT_TRUE(window.Toolbar()->IsButtonEnabled("Print"));
  EXPECT_FALSE(window.MenuAction("mnuRun")->isEnabled());
  EXPECT_TRUE(EventTexts().contains("Error starting validation: Instrument is offline"));

  // Closing keeps the last instrument that answered as it was stored.
  const QString instID = StoredSystemSetting("InstID");
  EXPECT_TRUE(window.close());
  EXPECT_EQ(StoredSystemSetting("InstID"), instID);
  // No record file is written for the offline, unknown serial. The last instrument's record file
  // is still there.
  EXPECT_FALSE(QFile::exists(mProxy->Directory("InstInfo") + "/Inst_ZOLK#~.cfg"));
  EXPECT_TRUE(QFile::exists(mProxy->Directory("InstInfo") + "/Inst_" + instID + ".cfg"));
}

TEST_F(WindowStartup, RoutineUsersLoseSetupRangesAndLoadWhateverTheGroupsOrderOrCase) {
  struct Case {
    const char* Name;
    QStringList Groups;
    bool Hidden;
  };
  const Case cases[] = {
      {"routine", {"Routine User"}, true},
      {"lower case", {"routine user"}, true},
      {"second group", {"Analyst", "Routine User"}, true},
      {"analyst", {"Analyst"}, false},
      {"no groups", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartProgram();
    // The current user is set after StartProgram and before OpenWindow, so the window builds its
    // menus for these groups.
    ModAppFct::State().CurrentUser = std::make_shared<CUser>(User(mWindowsUser, c.Groups));
    frmMain& window = OpenWindow();
    EXPECT_EQ(window.MenuAction("mnuSetupRanges")->isVisible(), !c.Hidden);
    EXPECT_EQ(window.MenuAction("mnuLoad")->isVisible(), !c.Hidden);

    // The commands check again when they run: a routine user gets neither
    // the parameter dialog nor the open dialog.
    const int beeps = mDesktop.Beeps();
    // Non-routine users get real dialogs, so both are answered in advance: the parameter dialog is
    // cancelled and the open-file prompt gets no file.
    if (!c.Hidden) {
      AnswerDialog<FrmParams>([](FrmParams& pDialog) { pDialog.OnCancel(); });
      mPrompt.AnswerOpenFile(std::nullopt);
    }
    window.SetupRanges();
    window.LoadCommand();
    // A routine user hears one beep from each refused command, which makes two. Others hear none.
    EXPECT_EQ(mDesktop.Beeps() - beeps, c.Hidden ? 2 : 0);
    EXPECT_TRUE(mDialogs.empty());
    // No dialog is left waiting and no canned prompt answer is left unused.
    EXPECT_EQ(mPrompt.Unanswered(), 0);
    EXPECT_TRUE(window.close());
    mWindow.reset();
  }
}

TEST_F(WindowStartup, UsersOwnRightsStillLetTheInstrumentRecordBeSaved) {
  // An analyst's own entries go with the window's reset of the rights; what
  // the program writes stays allowed.
  CUser analyst = User(mWindowsUser, {"Analyst"});
  // Create and modify rights on CInstInfo are given to the analyst. The window's reset of rights
  // must still let close save the record.
  analyst.Rights()->SetRights("CInstInfo", CRights::kCreate | CRights::kModify);
  auto list = std::make_shared<CUserInfo>();
  list->AddUser(analyst);
  SaveUserList(list);

  frmMain& window = StartWindow();
  ASSERT_TRUE(ModAppFct::State().DBProxy->LoggedInUser());
  EXPECT_TRUE(window.MenuAction("mnuSetupRanges")->isVisible());
  EXPECT_TRUE(window.close());
  auto saved = std::make_shared<CInstInfo>();
  saved->SetInstType("ZOLK");
  saved->SetSerialNo("QR6-0001");
  EXPECT_EQ(mProxy->LoadInstInfo(saved), 0);
}

TEST_F(WindowStartup, GraphToolbarOffersTheGraphsCommandsAndDrivesTheGraph) {
  frmMain& window = StartWindow();
  TBGraphic& toolbar = *window.GraphToolbar();
  // Kept at the window's right edge, at its own width.
  EXPECT_EQ(toolbar.geometry().right(), window.centralWidget()->width() - 1);
  // The width comes from the toolbar's own twips width, converted to pixels.
  EXPECT_EQ(toolbar.width(), CKVControl::TwipsToPixels(toolbar.WidthTwips()));
  // Popup code 112: scaling, automatic scaling and the cursors.
  for (const char* id : {"AutoScaleX", "AutoScaleY", "ScaleXY", "ShowCursorX", "ShowCursorY"})
    EXPECT_TRUE(toolbar.IsButtonShown(toolbar.ButtonIndex(id))) << id;
  for (const char* id : {"AddText", "LabelPeaks", "Delete", "Copy", "Setup", "ToTable"})
    EXPECT_FALSE(toolbar.IsButtonShown(toolbar.ButtonIndex(id))) << id;

  // A toggle's new state reaches the graph.
  QWidget* button = toolbar.Button(toolbar.ButtonIndex("ShowCursorX"));
  const QPointF centre(button->width() / 2.0, button->height() / 2.0);
  // A press followed by a release at the button's centre makes one left click. The release carries
  // no buttons still held.
  QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // Cursor 1 starts hidden, so the toggle's effect shows as it turning on.
  ASSERT_FALSE(window.Graph()->ShowCursor(1));
  QApplication::sendEvent(button, &press);
  QApplication::sendEvent(button, &release);
  EXPECT_TRUE(window.Graph()->ShowCursor(1));
}

}  // namespace
