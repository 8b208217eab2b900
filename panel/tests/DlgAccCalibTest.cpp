/*
 * Drives the accessory calibration dialog against a simulated instrument bench. It checks what the
 * dialog shows, what it writes into the configuration and which commands it sends. CalibFixture
 * pairs an AccBench with a DlgAccCalib, and its helpers open a page, reach named child controls,
 * press the alignment wells and arrows, and drain the bench's sent commands. Each test prepares
 * configuration properties or tables, opens a page through Setup, acts on the controls, and ends
 * with OK or Cancel before checking the configuration and the drained commands. PlateFixture
 * stores a plate and a correction before opening the plate reader page, so its tests start from a
 * known alignment.
 */
#include <gtest/gtest.h>

#include <QRadioButton>

#include "kvbase/CCurve.h"
#include "kvcontrols/KVPicButton.h"
#include "kvbase/CLocalizer.h"
#include "kvcontrols/KVSpread.h"
#include "panel/CalibTables.h"
#include "panel/DlgAccCalib.h"
#include "panel/tests/AccDlgTestSupport.h"

// The accessory calibration: the Peltier table, the tray and plate
// definitions, the sipper direction, white light and the plate reader's
// alignment, on the simulated instrument.
namespace {

// The default bench has the four accessories that have a calibration page. The second constructor
// lets a test script the server's replies.
struct CalibFixture {
  explicit CalibFixture(const QString& pSampleAcc = QStringLiteral("{Peltier;Autosampler;WPR;Sipper}"))
      : Bench(pSampleAcc) {}
  CalibFixture(const QString& pSampleAcc, std::shared_ptr<ServerScript> pScript) : Bench(pSampleAcc, std::move(pScript)) {}
  // Opens pComponent's page and drops the commands Setup sent, so a later TakeSent sees only the
  // test's own. It returns Setup's result: 0 for a page, -1 for a key without one.
  int32_t Open(const QString& pComponent) {
    const int32_t result = Dialog.Setup(&Bench.Ui(), pComponent, Bench.Panel.Panel->ConfigRef());
    Bench.TakeSent();
    return result;
  }
  // Controls are looked up by object name among the dialog's children.
  KVEntry& Entry(const char* pName) const { return *AccChild<KVEntry>(Dialog, pName); }
  KVSpread& Grid() const { return *AccChild<KVSpread>(Dialog, "KVSCalib"); }
  QPushButton& Button(const char* pName) const { return *AccChild<QPushButton>(Dialog, pName); }
  // A member of a control array by its index (1-based).
  template <class T> T& Indexed(const char* pName, int pIndex) const {
    // The index property is compared as text, so 2 matches only "2". On no match the failure is
    // recorded, and the throw ends the test instead of handing back a reference to nothing.
    for (T* child : Dialog.findChildren<T*>(QLatin1String(pName))) {
      if (child->property(CLocalizer::kIndexProperty).toString() == QString::number(pIndex)) return *child;
    }
    ADD_FAILURE() << "no " << pName << "(" << pIndex << ")";
    throw KvError(PlatformError::SubscriptOutOfRange);
  }
  // Presses and releases the alignment button of well pWell, the way a click does.
  void ClickWell(int pWell) {
    KVPicButton& well = Indexed<KVPicButton>("KVPAlign", pWell);
    well.Press();
    well.Release();
  }
  // Each repeat looks the arrow up again and clicks it once. As the worked examples show, arrow 3
  // raises X and arrow 4 raises Y.
  void Step(int pArrow, int pTimes = 1) {
    for (int i = 0; i < pTimes; ++i) {
      KVPicButton& arrow = Indexed<KVPicButton>("KVPAlignWPR", pArrow);
      arrow.Press();
      arrow.Release();
    }
  }
  QString Shown(const char* pName) const { return Entry(pName).ShownText(); }
  // Returns the four shown values in stored order: X factor, X offset, Y factor, Y offset. Factors
  // show six decimals and offsets four, as in "1.5;2" shown as "1.500000", "2.0000".
  QStringList Correction() const {
    return {Shown("KVEWPRXFactor"), Shown("KVEWPRXOffset"), Shown("KVEWPRYFactor"), Shown("KVEWPRYOffset")};
  }
  // The plate reader's commands since the last call.
  QStringList ReaderSent() {
    // Drains every sent command and keeps those naming WPR. Other commands since the last call are
    // lost to later checks.
    QStringList reader;
    for (const QString& cmd : Bench.TakeSent())
      if (cmd.contains(QLatin1String("WPR"))) reader << cmd;
    return reader;
  }

  // Bench is declared before Dialog, so it is built first and destroyed last.
  AccBench Bench;
  DlgAccCalib Dialog;
};

// The first and the last well of the worked example.
const QStringList kPlate = {QStringLiteral("A1:14.4:11:0"), QStringLiteral("A2:60:40:0"),
                            QStringLiteral("H12:112.1:75.5:0")};

// Appends a table after the existing ones; positions are 1-based, so the new table is
// Calib(CalibCount()). Its points are filled in the given order, unsorted.
void AddTable(CInstInfo& pConfig, const QString& pID, const std::vector<std::pair<double, double>>& pPoints) {
  pConfig.SetCalibCount(pConfig.CalibCount() + 1);
  const CCurveRef table = pConfig.Calib(pConfig.CalibCount());
  table->SetID(pID);
  table->SetNrPoints(static_cast<int32_t>(pPoints.size()));
  for (int32_t i = 1; i <= table->NrPoints(); ++i) {
    table->X()->SetItem(i, pPoints[static_cast<size_t>(i - 1)].first);
    table->Y()->SetItem(i, pPoints[static_cast<size_t>(i - 1)].second);
  }
}

// Builds one "x/y" text per grid row from columns 1 and 2. QString::arg(double) writes the
// shortest form, so 38.0 reads "38".
QStringList GridRows(const KVSpread& pGrid) {
  QStringList rows;
  for (int r = 1; r <= pGrid.NrRows(); ++r)
    rows << QStringLiteral("%1/%2").arg(pGrid.Cell(1, r).ToDouble()).arg(pGrid.Cell(2, r).ToDouble());
  return rows;
}

TEST(DlgAccCalibTest, OnlyTheFourAccessoriesHaveAPage) {
  CalibFixture f;
  // Keys match with case: "peltier" has no page while "Peltier" opens page 1. Keys of accessories
  // without calibration get -1.
  for (const char* key : {"peltier", "CellHolder", "BioKin", "CellChanger4"}) EXPECT_EQ(f.Open(QLatin1String(key)), -1) << key;
  const std::pair<const char*, int> pages[] = {{"Peltier", 1}, {"AS", 2}, {"WPR", 3}, {"Sipper", 4}};
  for (const auto& [key, page] : pages) {
    EXPECT_EQ(f.Open(QLatin1String(key)), 0) << key;
    EXPECT_EQ(f.Dialog.Page(), page);
  }
}

TEST(DlgAccCalibTest, PeltierTableRoundTrip) {
  CalibFixture f;
  CInstInfo& config = f.Bench.Config();
  // Properties are stored as text. The dialog shows TempAcc as "0.2" and checks the box for "On".
  config.SetProp(QStringLiteral("TempAcc"), Variant(QStringLiteral("0.2")));
  config.SetProp(QStringLiteral("TempCorr"), Variant(QStringLiteral("On")));
  // EMCorrID takes position 1, so the temperature table the dialog edits is Calib(2).
  AddTable(config, QStringLiteral("EMCorrID"), {{300, 1}});
  AddTable(config, QStringLiteral("TempCorrID"), {{20, 19.5}, {40, 38.0}, {30, 29.1}});
  ASSERT_EQ(f.Open(QStringLiteral("Peltier")), 0);
  EXPECT_EQ(GridRows(f.Grid()), QStringList({"20/19.5", "40/38", "30/29.1"}));
  EXPECT_EQ(f.Entry("KVETempAcc").ValueText(), QStringLiteral("0.2"));
  EXPECT_TRUE(f.Entry("KVEUseCalib").Value().ToBool());

  // Add and Remove Point only change the grid; OK writes the rows in
  // their order into the same table and sends table, accuracy and flag.
  f.Button("BtnAddTemp").click();
  f.Grid().SetCell(1, 4, Variant(60.0));
  f.Grid().SetCell(2, 4, Variant(57.25));
  f.Button("BtnAddTemp").click();
  // Remove takes away the empty fifth row, as the checks after OK show, so row 4 with 60/57.25
  // remains.
  f.Button("BtnRemTemp").click();
  // The table in the configuration is untouched until OK.
  EXPECT_EQ(config.Calib(2)->NrPoints(), 3);
  f.Dialog.OKClick();
  EXPECT_TRUE(f.Dialog.Ok());
  // OK writes into the existing table 2 instead of appending, so the count stays 2.
  EXPECT_EQ(config.CalibCount(), 2);
  const CCurveRef table = config.Calib(2);
  EXPECT_EQ(table->NrPoints(), 4);
  EXPECT_EQ(table->X()->Item(4), 60.0);
  EXPECT_EQ(table->Y()->Item(4), 57.25);
  // Row 3 stays 30 after 40: the rows are written in grid order, not sorted.
  EXPECT_EQ(table->X()->Item(3), 30.0);
  EXPECT_EQ(f.Bench.TakeSent(), QStringList({"<Calibration>", "Set TempAcc=0.2", "Set TempCorr=On"}));
  EXPECT_EQ(config.Prop(QStringLiteral("TempCorr")).ToString(), QStringLiteral("On"));
  EXPECT_EQ(config.Prop(QStringLiteral("TempAcc")).ToString(), QStringLiteral("0.2"));
}

TEST(DlgAccCalibTest, WithoutATableTheGridStartsEmptyAndOkAppendsOne) {
  CalibFixture f;
  CInstInfo& config = f.Bench.Config();
  config.SetProp(QStringLiteral("TempAcc"), Variant(QStringLiteral("0.5")));
  AddTable(config, QStringLiteral("TempCorrID"), {{20, 19.5}});
  ASSERT_EQ(f.Open(QStringLiteral("Peltier")), 0);
  // One stored point gives one row.
  EXPECT_EQ(f.Grid().NrRows(), 1);

  // Another configuration without the table: nothing of the last use.
  config.SetCalibCount(0);
  AddTable(config, QStringLiteral("EMCorrID"), {{300, 1}});
  config.SetProp(QStringLiteral("TempCorr"), Variant(QStringLiteral("on")));
  ASSERT_EQ(f.Open(QStringLiteral("Peltier")), 0);
  EXPECT_EQ(f.Grid().NrRows(), 0);
  // The box starts unchecked here even though TempCorr is "on".
  EXPECT_FALSE(f.Entry("KVEUseCalib").Value().ToBool());
  f.Button("BtnRemTemp").click();
  EXPECT_EQ(f.Grid().NrRows(), 0);
  f.Dialog.OKClick();
  // OK appends a TempCorrID table with no points after EMCorrID. It writes TempCorr as "Off" to
  // match the unchecked box.
  ASSERT_EQ(config.CalibCount(), 2);
  EXPECT_EQ(config.Calib(2)->ID(), QStringLiteral("TempCorrID"));
  EXPECT_EQ(config.Calib(2)->NrPoints(), 0);
  EXPECT_EQ(config.Prop(QStringLiteral("TempCorr")).ToString(), QStringLiteral("Off"));
  EXPECT_EQ(f.Bench.TakeSent(), QStringList({"<Calibration>", "Set TempAcc=0.5", "Set TempCorr=Off"}));
  EXPECT_TRUE(f.Dialog.Ok());
}

TEST(DlgAccCalibTest, AHalfEmptyRowOrNoAccuracyIsRefusedBeforeAnythingIsWritten) {
  CalibFixture f;
  CInstInfo& config = f.Bench.Config();
  config.SetProp(QStringLiteral("TempCorr"), Variant(QStringLiteral("Off")));
  config.SetProp(QStringLiteral("TempAcc"), Variant(QStringLiteral("0.5")));
  ASSERT_EQ(f.Open(QStringLiteral("Peltier")), 0);
  // Turning correction on and adding a row whose second cell stays empty sets up the first
  // refusal.
  f.Entry("KVEUseCalib").Check()->click();
  f.Button("BtnAddTemp").click();
  f.Grid().SetCell(1, 1, Variant(25.0));
  f.Dialog.OKClick();
  // The half-filled row 1 is named in the error.
  EXPECT_TRUE(CAppServices::ErrorShown().contains(QLatin1String("row 1"))) << CAppServices::ErrorShown().toStdString();
  f.Grid().SetCell(2, 1, Variant(24.5));
  f.Entry("KVETempAcc").SetValue(Variant());
  // Clears the recorded error so the next check sees only the accuracy message.
  CAppServices::ShowError(QString());
  f.Dialog.OKClick();
  EXPECT_TRUE(CAppServices::ErrorShown().contains(QLatin1String("Temperature Accuracy")))
      << CAppServices::ErrorShown().toStdString();
  // After both refusals nothing reached the configuration or the instrument. The flag and the
  // accuracy keep their values, no table was added and no command was sent.
  EXPECT_FALSE(f.Dialog.Ok());
  EXPECT_EQ(config.Prop(QStringLiteral("TempCorr")).ToString(), QStringLiteral("Off"));
  EXPECT_EQ(config.Prop(QStringLiteral("TempAcc")).ToString(), QStringLiteral("0.5"));
  EXPECT_EQ(FindCalibTable(QStringLiteral("TempCorrID"), config), -1);
  EXPECT_TRUE(f.Bench.TakeSent().isEmpty());
}

TEST(DlgAccCalibTest, DefinitionsAndDirectionAreAddedOnOk) {
  CalibFixture f;
  CInstInfo& config = f.Bench.Config();
  // SipperDir is absent at first, and OK adds it even when the direction was not changed.
  ASSERT_EQ(config.Props()->IndexOf(QStringLiteral("SipperDir")), -1);
  ASSERT_EQ(f.Open(QStringLiteral("Sipper")), 0);
  EXPECT_FALSE(f.Entry("KVESipper4Cell").Value().ToBool());
  f.Dialog.OKClick();
  EXPECT_EQ(config.Prop(QStringLiteral("SipperDir")).ToString(), QStringLiteral("Normal"));
  ASSERT_EQ(f.Open(QStringLiteral("Sipper")), 0);
  f.Entry("KVESipper4Cell").Check()->click();
  f.Dialog.OKClick();
  EXPECT_EQ(config.Prop(QStringLiteral("SipperDir")).ToString(), QStringLiteral("Reverse"));
  // Only the second OK's command is here, because opening the page again drained the first OK's
  // commands.
  EXPECT_EQ(f.Bench.TakeSent(), QStringList({"Set Sipper.Dir=Reverse"}));

  // A tray loaded and then cancelled leaves the configuration as it was;
  // OK stores the holder's definition.
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  const QString tray = f.Bench.WriteFile(QStringLiteral("Rack.tdf"), QStringLiteral("Rack\n1\nB1,10,20,4,30,1\n"));
  ASSERT_EQ(f.Open(QStringLiteral("AS")), 0);
  prompt.AnswerOpenFile(tray);
  f.Button("KVBLoadTray").click();
  EXPECT_EQ(f.Entry("KVETrayID").ValueText(), QStringLiteral("Rack"));
  EXPECT_EQ(prompt.Asked()[0].File.Owner, nullptr);
  f.Dialog.CancelClick();
  EXPECT_TRUE(f.Dialog.Ok());
  EXPECT_EQ(config.Props()->IndexOf(QStringLiteral("ASTrayDef")), -1);
  ASSERT_EQ(f.Open(QStringLiteral("AS")), 0);
  prompt.AnswerOpenFile(tray);
  f.Button("KVBLoadTray").click();
  // A file that is no tray: shown, and the holder keeps the good one.
  prompt.AnswerOpenFile(f.Bench.WriteFile(QStringLiteral("Bad.tdf"), QStringLiteral("Bad\nx\n")));
  f.Button("KVBLoadTray").click();
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());
  // The entries still show Rack, not the refused file.
  EXPECT_EQ(f.Entry("KVETrayID").ValueText(), QStringLiteral("Rack"));
  f.Dialog.OKClick();
  EXPECT_TRUE(config.Prop(QStringLiteral("ASTrayDef")).ToString().startsWith(QLatin1String("Rack\n1:")));
}

// The plate page of the worked example, with the identity stored.
struct PlateFixture : CalibFixture {
  // Builds the default bench and stores the plate as the "P96" holder definition together with the
  // correction text. It opens the plate reader page through Setup directly, so the commands of
  // opening stay queued, and Loaded keeps the WPR ones among them.
  explicit PlateFixture(const QStringList& pPlate = kPlate, const QString& pCorr = QString()) {
    Bench.Config().SetProp(QStringLiteral("WPRPlateDef"), Variant(HolderDefinition(QStringLiteral("P96"), pPlate)));
    Bench.Config().SetProp(QStringLiteral("WPRXYCorr"), Variant(pCorr));
    EXPECT_EQ(Dialog.Setup(&Bench.Ui(), QStringLiteral("WPR"), Bench.Panel.Panel->ConfigRef()), 0);
    Loaded = ReaderSent();
  }
  QStringList Loaded;
};

TEST(DlgAccCalibTest, AlignmentWorkedExample) {
  PlateFixture f;
  // Opening sends the identity correction, so the moves below start from the plate's own
  // coordinates.
  EXPECT_EQ(f.Loaded, QStringList({"Set WPR.XYCorr=1;0;1;0"}));
  // Step choice 1 is 0.2 mm. Choice 2, picked below, moves 1 mm per click (75.5 to 76.5).
  EXPECT_EQ(f.Indexed<QRadioButton>("OptStep", 1).text(), QStringLiteral("0.2 mm"));
  // An arrow before a well does nothing.
  f.Step(3);
  EXPECT_TRUE(f.ReaderSent().isEmpty());

  f.ClickWell(1);
  f.Step(3, 2);
  // Well 1 (A1 at 14.4;11) is first reached at its plate coordinates, then two X steps of 0.2 mm
  // give 14.8.
  EXPECT_EQ(f.ReaderSent(), QStringList({"SetM WPR.POS=14.4;11.0", "SetM WPR.POS=14.6;11.0", "SetM WPR.POS=14.8;11.0"}));
  // With one well aligned only the offset changes: 14.8 - 14.4 = 0.4, with the factor at 1.
  EXPECT_EQ(f.Correction(), QStringList({"1.000000", "0.4000", "1.000000", "0.0000"}));
  // Button 2 is the plate's last entry, H12, not A2.
  f.ClickWell(2);
  EXPECT_FALSE(f.Indexed<KVPicButton>("KVPAlign", 1).IsSelected());
  EXPECT_TRUE(f.Indexed<KVPicButton>("KVPAlign", 2).IsSelected());
  f.Indexed<QRadioButton>("OptStep", 2).click();
  f.Step(4);
  // H12 is reached under the new correction, at X 112.1 + 0.4 = 112.5 and Y 75.5. One 1 mm Y step
  // then gives 76.5.
  EXPECT_EQ(f.ReaderSent(), QStringList({"SetM WPR.POS=112.5;75.5", "SetM WPR.POS=112.5;76.5"}));
  // Y now spans two aligned wells. The factor is (76.5 - 11) / (75.5 - 11) = 65.5 / 64.5 =
  // 1.015504, and the offset is 76.5 - 75.5 × 1.015504 = -0.1705, which still maps 11 to 11. X
  // keeps 1 and 0.4.
  EXPECT_EQ(f.Correction(), QStringList({"1.000000", "0.4000", "1.015504", "-0.1705"}));
  EXPECT_TRUE(CAppServices::ErrorShown().isEmpty()) << CAppServices::ErrorShown().toStdString();

  f.Dialog.OKClick();
  const QString stored = f.Bench.Config().Prop(QStringLiteral("WPRXYCorr")).ToString();
  EXPECT_EQ(f.ReaderSent(), QStringList({QStringLiteral("Set WPR.XYCorr=") + stored}));
  const QStringList parts = stored.split(QLatin1Char(';'));
  ASSERT_EQ(parts.size(), 4);
  // The stored offset carries full precision, not the four decimals shown.
  EXPECT_NEAR(parts[3].toDouble(), 76.5 - 75.5 * (65.5 / 64.5), 1e-9);

  // Opened again, the stored correction is shown and the instrument works
  // with the identity until Cancel gives it back.
  ASSERT_EQ(f.Open(QStringLiteral("WPR")), 0);
  EXPECT_EQ(f.Correction(), QStringList({"1.000000", "0.4000", "1.015504", "-0.1705"}));
  f.Dialog.CancelClick();
  EXPECT_EQ(f.ReaderSent(), QStringList({QStringLiteral("Set WPR.XYCorr=") + stored}));
}

TEST(DlgAccCalibTest, ResetStepsAndCancel) {
  PlateFixture f(kPlate, QStringLiteral("1.01;0.5;0.99;-0.25"));
  // The stored text is parsed into the four entries.
  EXPECT_EQ(f.Correction(), QStringList({"1.010000", "0.5000", "0.990000", "-0.2500"}));
  // Reset sends nothing; OK then stores and sends the identity.
  f.Button("BtnReset").click();
  EXPECT_EQ(f.Correction(), QStringList({"1.000000", "0.0000", "1.000000", "0.0000"}));
  EXPECT_TRUE(f.ReaderSent().isEmpty());
  // Five steps of 0.2 mm keep the full precision: 15.4, not 15.5.
  f.ClickWell(1);
  f.Step(3, 5);
  EXPECT_EQ(f.ReaderSent().last(), QStringLiteral("SetM WPR.POS=15.4;11.0"));
  f.Button("BtnReset").click();
  f.Dialog.OKClick();
  // The reset identity is stored and sent as "1;0;1;0" although well 1 was moved before the reset.
  EXPECT_EQ(f.ReaderSent(), QStringList({"Set WPR.XYCorr=1;0;1;0"}));

  // Stored "": shown as the identity, and Cancel sends it back empty.
  PlateFixture empty;
  EXPECT_EQ(empty.Correction(), QStringList({"1.000000", "0.0000", "1.000000", "0.0000"}));
  empty.Dialog.CancelClick();
  EXPECT_EQ(empty.ReaderSent(), QStringList({"Set WPR.XYCorr="}));

  // A text with fewer values keeps the identity's for the others.
  PlateFixture partial(kPlate, QStringLiteral("1.5;2"));
  EXPECT_EQ(partial.Correction(), QStringList({"1.500000", "2.0000", "1.000000", "0.0000"}));
}

TEST(DlgAccCalibTest, TheLastWellFirstStartsFromThisPlate) {
  // A use with another plate leaves its wells behind.
  PlateFixture other({QStringLiteral("A1:1:1:0"), QStringLiteral("B1:5:9:0")});
  other.ClickWell(1);
  other.Step(3);
  other.Dialog.CancelClick();

  PlateFixture f(kPlate, QStringLiteral("1;0.4;1;0"));
  // This plate starts with its last well: H12 is reached at 112.1 + 0.4 = 112.5, and one 0.2 mm Y
  // step gives 75.7.
  f.ClickWell(2);
  f.Step(4);
  EXPECT_EQ(f.ReaderSent(), QStringList({"SetM WPR.POS=112.5;75.5", "SetM WPR.POS=112.5;75.7"}));
  // Well 1 is where the correction puts it: the X factor stays 1.
  EXPECT_EQ(f.Correction()[0], QStringLiteral("1.000000"));
  // The X offset keeps the stored 0.4, since well 1 at 14.8 and H12 at 112.5 both sit 0.4 past
  // their plate X.
  EXPECT_EQ(f.Correction()[1], QStringLiteral("0.4000"));
}

// A plate loaded in the dialog is the one the alignment works on: both
// wells start from it under the shown correction, on an instrument's first
// alignment (no plate stored) as after another plate.
TEST(DlgAccCalibTest, APlateLoadedInTheDialogIsTheOneAligned) {
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  // Loads a two-well plate through the prompt and aligns its well 2 from the plate's own
  // coordinates. The correction shown on entry must be the identity for the numbers below to hold.
  const auto align = [&prompt](CalibFixture& f) {
    const QString plate = f.Bench.WriteFile(QStringLiteral("Two.wpc"),
                                            QStringLiteral("Two\n1\n2\n3.2\n20 30 A1\n120 80 B1\n"));
    prompt.AnswerOpenFile(plate);
    f.Button("KVBLoadPlate").click();
    ASSERT_EQ(f.Entry("KVEPlateID").ValueText(), QStringLiteral("Two"));
    EXPECT_EQ(f.Indexed<KVPicButton>("KVPAlign", 1).toolTip(), QStringLiteral("A1"));
    EXPECT_EQ(f.Indexed<KVPicButton>("KVPAlign", 2).toolTip(), QStringLiteral("B1"));
    f.ClickWell(2);
    f.Step(3);
    // B1 is reached at 120;80, and one 0.2 mm X step gives 120.2.
    EXPECT_EQ(f.ReaderSent(), QStringList({"SetM WPR.POS=120.0;80.0", "SetM WPR.POS=120.2;80.0"}));
    // Well 1 stays at A1's X of 20, so the X factor is (120.2 - 20) / (120 - 20) = 1.002 and the
    // offset is 20 - 20 × 1.002 = -0.04.
    EXPECT_EQ(f.Correction(), QStringList({"1.002000", "-0.0400", "1.000000", "0.0000"}));
    f.Dialog.OKClick();
    const QString stored = f.Bench.Config().Prop(QStringLiteral("WPRXYCorr")).ToString();
    EXPECT_EQ(f.ReaderSent(), QStringList({QStringLiteral("Set WPR.XYCorr=") + stored}));
    const QStringList parts = stored.split(QLatin1Char(';'));
    ASSERT_EQ(parts.size(), 4);
    const double expected[] = {1.002, -0.04, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(parts[i].toDouble(), expected[i], 1e-9) << stored.toStdString();
  };
  CalibFixture first;
  ASSERT_EQ(first.Open(QStringLiteral("WPR")), 0);
  align(first);
  // PlateFixture opens on the stored kPlate with an empty correction, shown as the identity, and
  // the loaded plate replaces kPlate.
  PlateFixture other;
  align(other);
}

TEST(DlgAccCalibTest, AZeroSpanIsRefusedAndTheCorrectionStays) {
  for (const QStringList& plate : {QStringList{QStringLiteral("A1:14.4:11:0")},
                                   QStringList{QStringLiteral("A1:14.4:11:0"), QStringLiteral("A2:60:11:0")}}) {
    // The first plate has one entry, so its first and last wells coincide; the second plate's two
    // wells share Y = 11. Both are refused even on an X arrow, before any move, and the correction
    // is kept.
    PlateFixture f(plate, QStringLiteral("1;0.4;1;0"));
    f.ClickWell(2);
    // Drains the well's own move so the check below sees only what the step sent.
    f.ReaderSent();
    CAppServices::ShowError(QString());
    f.Step(3);
    EXPECT_TRUE(CAppServices::ErrorShown().contains(QLatin1String("differ"))) << CAppServices::ErrorShown().toStdString();
    EXPECT_TRUE(f.ReaderSent().isEmpty());
    EXPECT_EQ(f.Correction(), QStringList({"1.000000", "0.4000", "1.000000", "0.0000"}));
    // A refusal leaves the dialog idle.
    EXPECT_FALSE(f.Dialog.IsBusy());
  }
}

TEST(DlgAccCalibTest, WithoutAPlateTheAlignmentSaysSo) {
  CalibFixture f;
  ASSERT_EQ(f.Open(QStringLiteral("WPR")), 0);
  // Without a stored plate, a well click shows an error and selects nothing. Reset is refused the
  // same way and sends nothing.
  f.ClickWell(1);
  EXPECT_TRUE(CAppServices::ErrorShown().contains(QLatin1String("No plate"))) << CAppServices::ErrorShown().toStdString();
  EXPECT_EQ(f.Dialog.SelectedWell(), 0);
  CAppServices::ShowError(QString());
  f.Button("BtnReset").click();
  EXPECT_TRUE(CAppServices::ErrorShown().contains(QLatin1String("No plate")));
  EXPECT_TRUE(f.ReaderSent().isEmpty());
}

TEST(DlgAccCalibTest, WhiteLightIsUndoneWhenTheDialogCloses) {
  PlateFixture f;
  f.Bench.TakeSent();
  QString exWl;
  // Reads the wavelength the simulated instrument reports before the lamp is used; closing
  // restores this value.
  ASSERT_EQ(f.Bench.Proxy->ReadProperty(QStringLiteral("ExWl"), exWl), 0);
  const auto light = [&] {
    QStringList sent;
    for (const QString& cmd : f.Bench.TakeSent())
      if (cmd.startsWith(QLatin1String("Set ExWl")) || cmd.startsWith(QLatin1String("Set Lamp"))) sent << cmd;
    return sent;
  };
  f.Entry("KVELampOn").Check()->click();
  // White light on sets the wavelength to 0, then turns the lamp on.
  EXPECT_EQ(light(), QStringList({"Set ExWl=0", "Set Lamp=On"}));
  f.Entry("KVELampOn").Check()->click();
  // The wavelength read goes back as a number ("400.0" read, "400" sent).
  const QStringList restored = {QStringLiteral("Set ExWl=") + CConvert::FormatDouble(CConvert::ParseDouble(exWl)),
                                QStringLiteral("Set Lamp=On")};
  EXPECT_EQ(light(), restored);

  // Left on, OK and Cancel both put the instrument back, and the next
  // opening saves the instrument's own values again.
  f.Entry("KVELampOn").Check()->click();
  // Drops the commands of switching on, so only what OK sends is compared.
  f.Bench.TakeSent();
  f.Dialog.OKClick();
  EXPECT_EQ(light(), restored);
  ASSERT_EQ(f.Open(QStringLiteral("WPR")), 0);
  // Each opening starts with the box unchecked.
  EXPECT_FALSE(f.Entry("KVELampOn").Value().ToBool());
  f.Entry("KVELampOn").Check()->click();
  f.Bench.TakeSent();
  f.Dialog.CancelClick();
  EXPECT_EQ(light(), restored);
  EXPECT_TRUE(CAppServices::ErrorShown().isEmpty()) << CAppServices::ErrorShown().toStdString();
}

TEST(DlgAccCalibTest, WhiteLightFailuresAreShownAfterAnAbort) {
  auto script = std::make_shared<ServerScript>();
  // The scripted server answers the two reads with 350 and Off, so restoring sends "Set ExWl=350".
  script->Exec[QStringLiteral("Get ExWl")] = {QString(), QStringLiteral("350")};
  script->Exec[QStringLiteral("Get Lamp")] = {QString(), QStringLiteral("Off")};
  CalibFixture f(QStringLiteral("{WPR}"), script);
  f.Bench.Config().SetProp(QStringLiteral("WPRPlateDef"), Variant(HolderDefinition(QStringLiteral("P"), kPlate)));
  ASSERT_EQ(f.Open(QStringLiteral("WPR")), 0);
  // An abort left over from a measurement does not stop the wavelength.
  CAppServices::SetAbortRequested(true);
  f.Entry("KVELampOn").Check()->click();
  EXPECT_EQ(script->Count(QStringLiteral("Stop")), 0);
  EXPECT_TRUE(CAppServices::ErrorShown().isEmpty());
  // Switching off now fails on the lamp command. The error is shown, the dialog is not left busy,
  // and the wavelength is still restored.
  script->Exec[QStringLiteral("Set Lamp=Off")] = {QStringLiteral("LumLampFault:Lamp"), QString()};
  f.Entry("KVELampOn").Check()->click();
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());
  EXPECT_FALSE(f.Dialog.IsBusy());
  const QStringList sent = f.Bench.TakeSent();
  EXPECT_TRUE(sent.contains(QStringLiteral("Set ExWl=350"))) << sent.join(QLatin1Char('|')).toStdString();
}

}  // namespace
