/*
 * Drives the accessory dialog on a simulated instrument bench. It checks which accessory key opens
 * which page, what each page starts with, how tray and plate description files are loaded and
 * stored, and which commands each action sends. AccDlgFixture pairs an AccBench with a DlgAcc and
 * opens a page in its constructor, dropping the commands sent while opening. Tests that need a
 * stored tray set ASTrayDef and then call Open again, since the constructor's opening came before
 * the tray was stored. Server failures and replies are steered through a ServerScript, and file
 * prompts through CScriptedUserPrompt.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "kvbase/CStringUtil.h"
#include "panel/DlgAcc.h"
#include "panel/tests/AccDlgTestSupport.h"
#include "platform/testsupport/CaptionFit.h"

// The accessory dialog: which accessory opens which page, what the pages
// start with, the description files, and the commands of every action.
namespace {

// The dialog of a bench, prepared for pComponent.
struct AccDlgFixture {
  // The constructor opens pComponent at once, and a Setup that does not return 0 fails the test.
  explicit AccDlgFixture(const QString& pSampleAcc, const QString& pComponent) : Bench(pSampleAcc) { Open(pComponent); }
  AccDlgFixture(const QString& pSampleAcc, const QString& pComponent, std::shared_ptr<ServerScript> pScript)
      : Bench(pSampleAcc, std::move(pScript)) {
    Open(pComponent);
  }
  void Open(const QString& pComponent) {
    // The commands Setup sent are drained, so each test compares only its own.
    EXPECT_EQ(Dialog.Setup(&Bench.Ui(), pComponent, Bench.Panel.Panel->ConfigRef()), 0);
    Bench.TakeSent();
  }
  KVEntry& Entry(const char* pName) const { return *AccChild<KVEntry>(Dialog, pName); }
  KVButton& Button(const char* pName) const { return *AccChild<KVButton>(Dialog, pName); }

  // Bench is declared before Dialog, so it is built first and destroyed last.
  AccBench Bench;
  DlgAcc Dialog;
};

// As the cycle commands show, moving to A1 sends "Pos=12.3;45" and "Down=30", so the last value is
// what "Set AS.Down" sends. RINSE is where the rinse step goes.
const QStringList kTray = {QStringLiteral("A1:12.3:45:30"), QStringLiteral("A2:20:45:30"),
                           QStringLiteral("RINSE:100:10:20")};

TEST(DlgAccTest, AccessoryKeysOpenTheirPagesWithCase) {
  AccBench bench(QStringLiteral("{Autosampler}"));
  DlgAcc dialog;
  // Keys match with case, and only the six below open a page. "Autosampler" is refused though it
  // names the bench's accessory, and "as" is refused though "AS" opens.
  for (const char* key : {"CellHolder", "Autosampler", "as", ""}) {
    EXPECT_EQ(dialog.Setup(&bench.Ui(), QLatin1String(key), bench.Panel.Panel->ConfigRef()), -1) << key;
  }
  const std::pair<const char*, int> pages[] = {{"BioKin", 1}, {"CellChanger4", 2}, {"Sipper", 3},
                                               {"Peltier", 4}, {"AS", 5},          {"WPR", 6}};
  for (const auto& [key, page] : pages) {
    EXPECT_EQ(dialog.Setup(&bench.Ui(), QLatin1String(key), bench.Panel.Panel->ConfigRef()), 0) << key;
    // Pages are numbered 1 to 6 in this order, and the opened page is visible inside the dialog.
    EXPECT_EQ(dialog.Page(), page);
    EXPECT_TRUE(dialog.Dlg(page)->isVisibleTo(&dialog));
  }
}

// The title stands whole in the title bar on the narrowest page, and every
// page's captions and choices fit the places they are laid out in.
TEST(DlgAccTest, EveryCaptionShowsWholeAtTheDesignSize) {
  AccBench bench(QStringLiteral("{Autosampler}"));
  DlgAcc dialog;
  for (const char* key : {"BioKin", "CellChanger4", "Sipper", "Peltier", "AS", "WPR"}) {
    ASSERT_EQ(dialog.Setup(&bench.Ui(), QLatin1String(key), bench.Panel.Panel->ConfigRef()), 0) << key;
    // CutCaptions lists the page's texts that do not fit. The title is added when the dialog is
    // narrower than the width its title bar needs.
    QStringList cut = CutCaptions(*dialog.Dlg(dialog.Page()));
    if (dialog.width() < TitleBarWidth(dialog.windowTitle())) cut << dialog.windowTitle();
    EXPECT_EQ(cut, QStringList()) << key;
  }
}

TEST(DlgAccTest, RunParametersStartFromDefaultsAndTheChangerKeepsItsChoices) {
  AccDlgFixture f(QStringLiteral("{Autosampler;Sipper;CellChanger4}"), QStringLiteral("Sipper"));
  f.Entry("KVESipPumpTime").UserEdit(QStringLiteral("17"));
  f.Entry("KVESipPurgeBack").Check()->click();
  // Reopening the sipper page resets its run parameters to 5, 0, 0 and unchecked, whatever was
  // edited.
  f.Dialog.Setup(&f.Bench.Ui(), QStringLiteral("Sipper"), f.Bench.Panel.Panel->ConfigRef());
  EXPECT_EQ(f.Entry("KVESipPumpTime").ValueText(), QStringLiteral("5"));
  EXPECT_EQ(f.Entry("KVESipDelayTime").ValueText(), QStringLiteral("0"));
  EXPECT_EQ(f.Entry("KVESipPurgeTime").ValueText(), QStringLiteral("0"));
  EXPECT_FALSE(f.Entry("KVESipPurgeBack").Value().ToBool());

  f.Dialog.Setup(&f.Bench.Ui(), QStringLiteral("AS"), f.Bench.Panel.Panel->ConfigRef());
  f.Entry("KVEASPumpSpeed").UserEdit(QStringLiteral("40"));
  f.Entry("KVEASDryTime").UserEdit(QStringLiteral("9"));
  // The sampler page resets too, to speed 100, pump time 5 and 0 for the rest.
  f.Dialog.Setup(&f.Bench.Ui(), QStringLiteral("AS"), f.Bench.Panel.Panel->ConfigRef());
  QStringList shown;
  for (const char* name : {"KVEASPumpSpeed", "KVEASPumpTime", "KVEASDelayTime", "KVEASPurgeTime", "KVEASRinseTime",
                           "KVEASDryTime"})
    shown << f.Entry(name).ValueText();
  EXPECT_EQ(shown.join(QLatin1Char(' ')), QStringLiteral("100 5 0 0 0 0"));

  f.Dialog.Setup(&f.Bench.Ui(), QStringLiteral("CellChanger4"), f.Bench.Panel.Panel->ConfigRef());
  ChooseItem(f.Entry("KVEPos"), QStringLiteral("3"));
  ChooseItem(f.Entry("KVE4CellStirrer"), QStringLiteral("Low"));
  // The changer page keeps its position and stirrer choices across a reopen.
  f.Dialog.Setup(&f.Bench.Ui(), QStringLiteral("CellChanger4"), f.Bench.Panel.Panel->ConfigRef());
  EXPECT_EQ(f.Entry("KVEPos").ValueText(), QStringLiteral("3"));
  EXPECT_EQ(f.Entry("KVE4CellStirrer").ValueText(), QStringLiteral("Low"));
}

TEST(DlgAccTest, StirrerAndTemperatureComeFromThePanelSetup) {
  AccDlgFixture f(QStringLiteral("{CellHolder;Peltier}"), QStringLiteral("Peltier"));
  // Translated choices: the setup's word picks the choice at its place.
  f.Entry("KVEPeltStirrer").SetRange(QStringLiteral("{Aus;Langsam;Schnell}"));
  const std::shared_ptr<CParamSet> setup = f.Bench.Ui().SetupRef();
  // "High" picks "Schnell", the third of the translated choices.
  setup->SetValueOf(QStringLiteral("Stirrer"), Variant(QStringLiteral("High")));
  setup->SetValueOf(QStringLiteral("TempSet"), Variant(37.5));
  f.Dialog.Setup(&f.Bench.Ui(), QStringLiteral("Peltier"), f.Bench.Panel.Panel->ConfigRef());
  EXPECT_EQ(f.Entry("KVEPeltStirrer").ValueText(), QStringLiteral("Schnell"));
  EXPECT_EQ(f.Entry("KVEPeltTemp").ValueText(), QStringLiteral("37.5"));

  // A word the list does not know, and a setup without the items, keep
  // what the entries show.
  setup->SetValueOf(QStringLiteral("Stirrer"), Variant(QStringLiteral("Turbo")));
  f.Dialog.Setup(&f.Bench.Ui(), QStringLiteral("Peltier"), f.Bench.Panel.Panel->ConfigRef());
  // "Turbo" matches no place, so the entry keeps "Schnell".
  EXPECT_EQ(f.Entry("KVEPeltStirrer").ValueText(), QStringLiteral("Schnell"));
}

TEST(DlgAccTest, TheStoredTrayGivesTheOfferedPositions) {
  AccBench bench(QStringLiteral("{Autosampler}"));
  bench.Config().SetProp(QStringLiteral("ASTrayDef"), Variant(HolderDefinition(QStringLiteral("Vials"), kTray)));
  DlgAcc dialog;
  ASSERT_EQ(dialog.Setup(&bench.Ui(), QStringLiteral("AS"), bench.Panel.Panel->ConfigRef()), 0);
  // The offered positions are the tray's names in stored order.
  EXPECT_EQ(AccChild<KVEntry>(dialog, "KVETrayPos")->Range(), QStringLiteral("{A1;A2;RINSE}"));
  EXPECT_EQ(AccChild<KVEntry>(dialog, "KVETrayID")->ValueText(), QStringLiteral("Vials"));

  // Without a tray the list offers nothing, not a made-up place.
  bench.Config().SetProp(QStringLiteral("ASTrayDef"), Variant(QString()));
  ASSERT_EQ(dialog.Setup(&bench.Ui(), QStringLiteral("AS"), bench.Panel.Panel->ConfigRef()), 0);
  // An empty definition leaves the first item of the range empty.
  EXPECT_TRUE(CStringUtil::ItemAt(1, AccChild<KVEntry>(dialog, "KVETrayPos")->Range()).isEmpty());
}

TEST(DlgAccTest, LoadingDescriptionFilesStoresOnlyWhatRead) {
  AccDlgFixture f(QStringLiteral("{Autosampler}"), QStringLiteral("AS"));
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  const QString tray = f.Bench.WriteFile(QStringLiteral("Rack12.tdf"),
                                         QStringLiteral("Rack 12\n2\n\"B1\",10,20,4,31.6,1\n\"RINSE\",50,5,4,20,0\n"));
  const QString other = f.Bench.WriteFile(QStringLiteral("Rack3.tdf"), QStringLiteral("Rack 3\n1\nC1,1,2,4,30,1\n"));
  // Broken.tdf has fewer position lines and fields than the other two files.
  const QString broken = f.Bench.WriteFile(QStringLiteral("Broken.tdf"), QStringLiteral("Broken\n3\nD1,1,2\n"));
  // Records the property count before loading, to show that a second load replaces ASTrayDef and
  // does not add a property.
  const int props = f.Bench.Config().PropCount();
  const auto load = [&] { f.Dialog.findChild<QPushButton*>(QStringLiteral("KVBLoadTray"))->click(); };

  prompt.AnswerOpenFile(tray);
  load();
  // The ID is shown without its space, and the quotes are dropped from the position names.
  EXPECT_EQ(f.Entry("KVETrayID").ValueText(), QStringLiteral("Rack12"));
  EXPECT_EQ(f.Entry("KVETrayPos").Range(), QStringLiteral("{B1;RINSE}"));
  // ASTrayDef is added as one new property.
  EXPECT_EQ(f.Bench.Config().PropCount(), props + 1);
  const QString stored = f.Bench.Config().Prop(QStringLiteral("ASTrayDef")).ToString();
  EXPECT_TRUE(stored.startsWith(QLatin1String("Rack12\n2:"))) << stored.toStdString();
  ASSERT_EQ(prompt.Asked().size(), 1);
  // The prompt opens in the bench folder with the tray title.
  EXPECT_EQ(prompt.Asked()[0].File.InitialFolder, f.Bench.Folder.path());
  EXPECT_EQ(prompt.Asked()[0].File.Title, QStringLiteral("Load Tray Description File"));

  // A second load replaces the value; no second property.
  prompt.AnswerOpenFile(other);
  load();
  EXPECT_EQ(f.Bench.Config().PropCount(), props + 1);
  EXPECT_EQ(f.Entry("KVETrayPos").Range(), QStringLiteral("{C1}"));
  const QString second = f.Bench.Config().Prop(QStringLiteral("ASTrayDef")).ToString();

  // A cancelled dialog and a file that is no tray change nothing; the
  // second says why.
  prompt.AnswerOpenFile(std::nullopt);
  load();
  EXPECT_TRUE(CAppServices::ErrorShown().isEmpty());
  prompt.AnswerOpenFile(broken);
  load();
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());
  // The entries still show the second tray.
  EXPECT_EQ(f.Entry("KVETrayID").ValueText(), QStringLiteral("Rack3"));
  EXPECT_EQ(f.Entry("KVETrayPos").Range(), QStringLiteral("{C1}"));
  EXPECT_EQ(f.Bench.Config().Prop(QStringLiteral("ASTrayDef")).ToString(), second);
}

TEST(DlgAccTest, PlateFileFeedsThePlatePage) {
  AccDlgFixture f(QStringLiteral("{WPR}"), QStringLiteral("WPR"));
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  const QString plate = f.Bench.WriteFile(QStringLiteral("Plate6.wpc"),
                                          QStringLiteral("Plate 6\n3\n2\n3.2\n14.4 11.0 A1\n32.4 11.0 A2\n50.4 11.0 A3\n"
                                                         "14.4 29.0 B1\n32.4 29.0 B2\n50.4 29.0 B3\n"));
  prompt.AnswerOpenFile(plate);
  f.Dialog.findChild<QPushButton*>(QStringLiteral("KVBLoadPlate"))->click();
  // As with trays, the space is dropped from the plate ID, and the six position names become the
  // range.
  EXPECT_EQ(f.Entry("KVEPlateID").ValueText(), QStringLiteral("Plate6"));
  EXPECT_EQ(f.Entry("KVEPlatePos").Range(), QStringLiteral("{A1;A2;A3;B1;B2;B3}"));
  EXPECT_TRUE(f.Bench.Config().Prop(QStringLiteral("WPRPlateDef")).ToString().startsWith(QLatin1String("Plate6\n")));
  EXPECT_EQ(prompt.Asked()[0].File.Title, QStringLiteral("Load Plate Description File"));

  ChooseItem(f.Entry("KVEPlatePos"), QStringLiteral("B2"));
  f.Button("KVBDatum").Click();
  f.Button("KVBPark").Click();
  // Choosing B2, then Datum, then Park sends, in order, a move to B2's 32.4;29 written with two
  // decimals, "Reset WPR" and "Park WPR".
  EXPECT_EQ(f.Bench.TakeSent(), QStringList({QStringLiteral("SetM WPR.Pos=32.40;29.00"), QStringLiteral("Reset WPR"),
                                             QStringLiteral("Park WPR")}));
  EXPECT_TRUE(CAppServices::ErrorShown().isEmpty()) << CAppServices::ErrorShown().toStdString();
}

// Every action's commands, on the simulated instrument.
TEST(DlgAccTest, ActionsSendTheirCommands) {
  // Each case's Do acts on a freshly opened page. Sent is everything sent after the fixture's
  // Open, unless Do drains earlier commands itself.
  struct SCase {
    const char* Name;
    const char* Component;
    std::function<void(AccDlgFixture&)> Do;
    QStringList Sent;
  };
  const auto edit = [](AccDlgFixture& f, const char* pName, const char* pText) {
    f.Entry(pName).UserEdit(QLatin1String(pText));
  };
  const auto runAS = [](AccDlgFixture& f) { f.Button("KVBRunAS").Click(); };
  // This is what a cycle sends first to reach A1: raise, move and lower to 30. The move is written
  // in short form, unlike the two-decimal move of a tray choice.
  const QStringList intoA1 = {QStringLiteral("Set AS.Up"), QStringLiteral("Set AS.Pos=12.3;45"),
                              QStringLiteral("Set AS.Down=30")};
  const SCase cases[] = {
      {"tray move with the needle down", "AS",
       [](AccDlgFixture& f) {
         // With the needle down, choosing A1 raises it, moves with two decimals and lowers it to
         // A1's 30.
         ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A2"));
         ChooseItem(f.Entry("KVEASUp"), QStringLiteral("Down"));
         f.Bench.TakeSent();
         ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A1"));
       },
       {QStringLiteral("Set AS.Up"), QStringLiteral("Set AS.Pos=12.30;45.00"), QStringLiteral("Set AS.Down=30")}},
      {"tray move with the needle up", "AS",
       [](AccDlgFixture& f) {
         ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A1"));
         f.Bench.TakeSent();
         // Choosing Up sends one "Set AS.Up". A later move with the needle up raises it, moves and
         // raises again.
         ChooseItem(f.Entry("KVEASUp"), QStringLiteral("Up"));
         ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A2"));
       },
       {QStringLiteral("Set AS.Up"), QStringLiteral("Set AS.Up"), QStringLiteral("Set AS.Pos=20.00;45.00"),
        QStringLiteral("Set AS.Up")}},
      {"stirrer, translated", "Peltier",
       [](AccDlgFixture& f) {
         f.Entry("KVEPeltStirrer").SetRange(QStringLiteral("{Aus;Langsam;Schnell}"));
         // The translated "Schnell" is sent as the setup word "High".
         ChooseItem(f.Entry("KVEPeltStirrer"), QStringLiteral("Schnell"));
       },
       {QStringLiteral("Set Stirrer=High")}},
      {"changer position", "CellChanger4", [](AccDlgFixture& f) { ChooseItem(f.Entry("KVEPos"), QStringLiteral("3")); },
       {QStringLiteral("Set Changer.Pos=3")}},
      {"Peltier temperature", "Peltier",
       [edit](AccDlgFixture& f) {
         edit(f, "KVEPeltTemp", "36.5");
         f.Button("KVBSetPeltTemp").Click();
       },
       {QStringLiteral("Set TempSet=36.5")}},
      {"sipper purging back", "Sipper",
       [edit](AccDlgFixture& f) {
         edit(f, "KVESipPumpTime", "10");
         edit(f, "KVESipPurgeTime", "5");
         // The pump runs 10, then purge runs 5. The checked box makes the purge a Purge run;
         // unchecked, it pumps again.
         f.Entry("KVESipPurgeBack").Check()->click();
         f.Bench.TakeSent();
         f.Button("KVBRunSipper").Click();
       },
       {QStringLiteral("Set Sipper.Pump=10.0;Pump"), QStringLiteral("Set Sipper.Pump=5.0;Purge")}},
      {"sipper purging forward", "Sipper",
       [edit](AccDlgFixture& f) {
         edit(f, "KVESipPumpTime", "10");
         edit(f, "KVESipPurgeTime", "5");
         f.Button("KVBRunSipper").Click();
       },
       {QStringLiteral("Set Sipper.Pump=10.0;Pump"), QStringLiteral("Set Sipper.Pump=5.0;Pump")}},
      {"sipper without purge", "Sipper", [](AccDlgFixture& f) { f.Button("KVBRunSipper").Click(); },
       {QStringLiteral("Set Sipper.Pump=5.0;Pump")}},
      {"sampler cycle, all times 0", "AS",
       [edit, runAS](AccDlgFixture& f) {
         // With all times 0, the pump run is still sent with 0, and purge, rinse and dry are left
         // out.
         ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A1"));
         edit(f, "KVEASPumpTime", "0");
         f.Bench.TakeSent();
         runAS(f);
       },
       intoA1 + QStringList{QStringLiteral("Run AS.Pump=100;0;Pump")}},
      {"sampler cycle with return, rinse and dry", "AS",
       [edit, runAS](AccDlgFixture& f) {
         ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A1"));
         // With speed 60, the default pump 5, purge 2, rinse 10 and dry 5, the cycle pumps and
         // purges at A1. It then raises the needle, moves to RINSE at 100;10, lowers it to 20 and
         // rinses, then raises it and runs the dry pump with the needle up.
         edit(f, "KVEASPumpSpeed", "60");
         edit(f, "KVEASPurgeTime", "2");
         edit(f, "KVEASRinseTime", "10");
         edit(f, "KVEASDryTime", "5");
         f.Bench.TakeSent();
         runAS(f);
       },
       intoA1 + QStringList{QStringLiteral("Run AS.Pump=60;5;Pump"), QStringLiteral("Run AS.Pump=60;2;Purge"),
                            QStringLiteral("Set AS.Up"), QStringLiteral("Set AS.Pos=100;10"),
                            QStringLiteral("Set AS.Down=20"), QStringLiteral("Run AS.Pump=60;10;Pump"),
                            QStringLiteral("Set AS.Up"), QStringLiteral("Run AS.Pump=60;5;Pump")}},
      {"pump speed out of range", "AS",
       [edit, runAS](AccDlgFixture& f) {
         ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A1"));
         // 150 is out of range: nothing is sent and no error is shown.
         edit(f, "KVEASPumpSpeed", "150");
         f.Bench.TakeSent();
         runAS(f);
       },
       {}},
      {"a cycle after an abort", "AS",
       [runAS](AccDlgFixture& f) {
         ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A1"));
         f.Bench.TakeSent();
         // A pending abort does not cut the cycle short.
         CAppServices::SetAbortRequested(true);
         runAS(f);
       },
       intoA1 + QStringList{QStringLiteral("Run AS.Pump=100;5;Pump")}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Name);
    AccDlgFixture f(QStringLiteral("{Autosampler;Sipper;CellChanger4;Peltier}"), QLatin1String(c.Component));
    f.Bench.Config().SetProp(QStringLiteral("ASTrayDef"), Variant(HolderDefinition(QStringLiteral("Vials"), kTray)));
    // The constructor's opening ran before the tray was stored, so the page is opened again to
    // offer its positions.
    f.Open(QLatin1String(c.Component));
    c.Do(f);
    EXPECT_EQ(f.Bench.TakeSent(), c.Sent);
    // After every case the dialog shows no error, is idle, and its page is enabled again.
    EXPECT_TRUE(CAppServices::ErrorShown().isEmpty()) << CAppServices::ErrorShown().toStdString();
    EXPECT_FALSE(f.Dialog.IsBusy());
    EXPECT_TRUE(f.Dialog.Dlg(f.Dialog.Page())->isEnabled());
  }
}

TEST(DlgAccTest, RinseUsesTheTrayLoadedNow) {
  AccDlgFixture f(QStringLiteral("{Autosampler}"), QStringLiteral("AS"));
  f.Bench.Config().SetProp(QStringLiteral("ASTrayDef"), Variant(HolderDefinition(QStringLiteral("Vials"), kTray)));
  f.Open(QStringLiteral("AS"));
  // The tray loaded now has its rinse place elsewhere, and then none.
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  prompt.AnswerOpenFile(f.Bench.WriteFile(QStringLiteral("R.tdf"),
                                          QStringLiteral("R\n2\nA1,1,2,4,30,1\nRinse,70,80,4,25,0\n")));
  f.Dialog.findChild<QPushButton*>(QStringLiteral("KVBLoadTray"))->click();
  ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A1"));
  f.Entry("KVEASRinseTime").UserEdit(QStringLiteral("3"));
  f.Bench.TakeSent();
  f.Button("KVBRunAS").Click();
  QStringList sent = f.Bench.TakeSent();
  // The rinse goes to the loaded tray's place.
  EXPECT_TRUE(sent.contains(QStringLiteral("Set AS.Pos=70;80"))) << sent.join(QLatin1Char('|')).toStdString();

  prompt.AnswerOpenFile(f.Bench.WriteFile(QStringLiteral("N.tdf"), QStringLiteral("N\n1\nA1,1,2,4,30,1\n")));
  f.Dialog.findChild<QPushButton*>(QStringLiteral("KVBLoadTray"))->click();
  ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A1"));
  f.Bench.TakeSent();
  f.Button("KVBRunAS").Click();
  // The tray loaded last has no rinse entry, and the cycle ends after pumping at A1.
  EXPECT_EQ(f.Bench.TakeSent(), QStringList({QStringLiteral("Set AS.Up"), QStringLiteral("Set AS.Pos=1;2"),
                                             QStringLiteral("Set AS.Down=30"), QStringLiteral("Run AS.Pump=100;5;Pump")}));
}

TEST(DlgAccTest, FailuresEndTheActionAndAreShown) {
  auto script = std::make_shared<ServerScript>();
  AccDlgFixture f(QStringLiteral("{Autosampler}"), QStringLiteral("AS"), script);
  f.Bench.Config().SetProp(QStringLiteral("ASTrayDef"), Variant(HolderDefinition(QStringLiteral("Vials"), kTray)));
  f.Open(QStringLiteral("AS"));
  ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("A1"));
  f.Bench.TakeSent();

  // A refused needle: the cycle ends there and says why.
  script->Start[QStringLiteral("Set AS.Down=30")] = QStringLiteral("LumAccOffline:Autosampler");
  f.Button("KVBRunAS").Click();
  EXPECT_EQ(f.Bench.TakeSent(), QStringList({QStringLiteral("Set AS.Up"), QStringLiteral("Set AS.Pos=12.3;45"),
                                             QStringLiteral("Set AS.Down=30")}));
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());
  // Page 5, the sampler page, and OK are enabled again after the failure.
  EXPECT_TRUE(f.Dialog.Dlg(5)->isEnabled());
  EXPECT_TRUE(f.Dialog.OKButton()->isEnabled());

  // The needle list says so too.
  CAppServices::ShowError(QString());
  // Exec scripts the same failure for the needle choice.
  script->Exec[QStringLiteral("Set AS.Down=30")] = {QStringLiteral("LumAccOffline:Autosampler"), QString()};
  ChooseItem(f.Entry("KVEASUp"), QStringLiteral("Down"));
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());

  // A position the tray lacks fails before the needle moves down.
  CAppServices::ShowError(QString());
  // The range is widened by hand so that Z9, which the tray lacks, can be chosen at all.
  f.Entry("KVETrayPos").SetRange(QStringLiteral("{A1;Z9}"));
  f.Bench.TakeSent();
  ChooseItem(f.Entry("KVETrayPos"), QStringLiteral("Z9"));
  EXPECT_EQ(f.Bench.TakeSent(), QStringList({QStringLiteral("Set AS.Up")}));
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());
}

// The panel's sample accessory picture opens the accessory dialogs on its
// own configuration, and tells its host of a change after either closed.
TEST(DlgAccTest, ThePanelOpensTheAccessoryDialogs) {
  AccBench bench(QStringLiteral("{Autosampler}"));
  QStringList shown;
  // The runner stands in for showing each modal dialog and records its name and page. In the
  // accessory dialog it loads a tray and presses OK; it cancels any other dialog.
  CModalDialog::SetRunner([&](QDialog& pDialog) {
    auto& dialog = static_cast<CPanelDlg&>(pDialog);
    shown << QStringLiteral("%1 %2").arg(pDialog.objectName()).arg(dialog.Page());
    if (dialog.Kind() == EPanelDlg::Acc) {
      // A tray stored while the dialog is open reaches the host's copy.
      CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
      prompt.AnswerOpenFile(bench.WriteFile(QStringLiteral("T.tdf"), QStringLiteral("T\n1\nA1,1,2,4,30,1\n")));
      dialog.findChild<QPushButton*>(QStringLiteral("KVBLoadTray"))->click();
      dialog.OKClick();
    } else {
      dialog.CancelClick();
    }
  });
  // A left press opens the accessory dialog on page 5, and a right press opens the calibration
  // dialog on page 2.
  QTest::mousePress(bench.Ui().Picture(EPicture::SmplAcc), Qt::LeftButton);
  QTest::mousePress(bench.Ui().Picture(EPicture::SmplAcc), Qt::RightButton);
  CModalDialog::SetRunner(nullptr);
  EXPECT_EQ(shown, QStringList({"DlgAcc 5", "DlgAccCalib 2"}));
  EXPECT_EQ(bench.Panel.Events, QStringList({"ConfigChanged", "ConfigChanged"}));
  EXPECT_TRUE(bench.Config().Prop(QStringLiteral("ASTrayDef")).ToString().startsWith(QLatin1String("T\n")));
}

}  // namespace
