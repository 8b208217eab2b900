// The time drive's method, its result table and the page's own entries.
#include "TimeDriveTestSupport.h"

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "platform/Desktop.h"

namespace {

std::vector<double> TableColumn(const KVSpread& pTable, int pCol) {
  std::vector<double> values;
  for (int r = 1; r <= pTable.NrRows(); ++r) values.push_back(pTable.Cell(pCol, r).ToDouble());
  return values;
}

}  // namespace

// Each case expects round(Duration / Interval) + 1 points, starting at 0 and spaced by Interval,
// so the last point is not always Duration. For example, 1 / 0.3 = 3.33 rounds to 3 intervals,
// giving 4 points that end at 0.9. The two half cases round to the even count: 2.5 becomes 2
// intervals (3 points) and 3.5 becomes 4 intervals (5 points).
TEST_F(TimeDriveTest, TheGridHasTheRoundedQuotientPlusOnePointsUpToTenThousandIntervals) {
  const struct {
    double Duration, Interval;
    int32_t Result;  // -1: too many points
    int32_t Points;
    double Last;
  } cases[] = {
      {60, 0.1, 0, 601, 60},     {1000, 0.1, 0, 10001, 1000}, {1000.2, 0.1, -1, 0, 0},
      {1, 0.3, 0, 4, 0.9},       {1.25, 0.5, 0, 3, 1},         {1.75, 0.5, 0, 5, 2},
  };
  // The 1000.2 s at 0.1 s case needs 10002 intervals, which is over the limit. The 1000 s case
  // needs exactly 10000 intervals and passes with 10001 points.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Duration << " s every " << c.Interval << " s");
    SetGrid(c.Duration, c.Interval);
    auto method = std::make_shared<CMethAcquis>();
    const int32_t result = mTD->UpdateMethod(method);
    if (c.Result < 0) {
      EXPECT_EQ(result, UCTimeDrive::TooManyPointsError());
      EXPECT_EQ(method->ParamCount(), 0);  // untouched
      continue;
    }
    ASSERT_EQ(result, 0);
    ASSERT_EQ(method->PointCount(1), c.Points);
    EXPECT_DOUBLE_EQ(method->PointValue(1, 1, 1), 0);
    // A tolerance is used because the last time is a product such as 3 × 0.3, which need not equal
    // 0.9 exactly in binary floating point.
    EXPECT_NEAR(method->PointValue(1, 1, c.Points), c.Last, 1e-9);
  }
}

TEST_F(TimeDriveTest, AWrittenMethodCarriesItsIdentitySetupOnlineResultAndDesignWording) {
  E("KVEAutoLamp").SetValue(Variant(QStringLiteral("Off")));
  E("KVEBG").SetValue(Variant(12.5));
  mTD->Graph()->SetAxisMax(2, 250);
  // A second write onto the same method keeps one setup and one online result.
  auto method = Method();
  ASSERT_EQ(mTD->UpdateMethod(method), 0);
  EXPECT_EQ(method->MethodType(), QStringLiteral("FLTD"));
  EXPECT_EQ(method->ModuleTag(), QStringLiteral("ZOLKTD:1.00.00"));
  EXPECT_EQ(method->Name(), QStringLiteral("New Timedrive"));
  EXPECT_EQ(method->SetupCount(), 1);
  EXPECT_EQ(method->Setup(1)->ValueOf(QStringLiteral("InstSerial")).ToString(), QStringLiteral("QR6-0042"));
  EXPECT_EQ(method->OnlineResultCount(), 1);
  EXPECT_EQ(method->ResultDefCount(), 2);
  EXPECT_EQ(method->ResultDef(2)->ID(), QStringLiteral("Event"));
  // SetGrid is not called in this test, so TDEnd is the page's starting Duration.
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("TDEnd"), Variant()).ToDouble(), 60);
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("AutoLamp"), Variant()).ToString(), QStringLiteral("Off"));
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("BG"), Variant()).ToDouble(), 12.5);
  // The fallback here is true, so this assertion passes only if the write stores SingleReadMode as
  // false.
  EXPECT_FALSE(method->ParamValueOf(QStringLiteral("SingleReadMode"), Variant(true)).ToBool());
  // The graph's intensity-axis maximum travels with the method in its accessory values.
  EXPECT_EQ(method->AccValueOf(QStringLiteral("YAxisMax"), Variant()).ToDouble(), 250);
  EXPECT_GT(method->ParamIndex(QStringLiteral("ExWl")), 0);  // the panel's setup

  // Loaded into a page that shows other values, it gives them back.
  method->SetParamValueOf(QStringLiteral("SingleReadMode"), 1, Variant(true));
  mTD->ClearMethod();
  // The axis is set to a different value before loading, so the check below shows that LoadMethod
  // restored 250 from the method.
  mTD->Graph()->SetAxisMax(2, 100);
  ASSERT_EQ(mTD->LoadMethod(method), 0);
  EXPECT_FALSE(mTD->AutoLamp());
  EXPECT_EQ(E("KVEAutoLamp").Value().ToString(), QStringLiteral("Off"));
  // Single-read mode changes the page: the integration time shows, the response hides, and
  // Interval takes the range ">=1".
  EXPECT_TRUE(mTD->SingleRead());
  EXPECT_TRUE(E("KVEIntTime").isVisibleTo(mTD.get()));
  EXPECT_FALSE(E("KVEResponse").isVisibleTo(mTD.get()));
  EXPECT_EQ(E("KVEInterval").Range(), QStringLiteral(">=1"));
  EXPECT_EQ(mTD->Graph()->AxisMax(2), 250);
}

TEST_F(TimeDriveTest, SingleReadChecksTheIntegrationTimeAndAnIntervalOfWholeSeconds) {
  // Single-read mode is switched on before the grid is set, so Interval is checked against that
  // mode's rules.
  mTD->SetSingleReadMode(true);
  SetGrid(60, 1);
  auto method = std::make_shared<CMethAcquis>();
  // A negative integration time fails validation, and so does an Interval of 0.5 s below. Each of
  // these fails with the same InvalidEntryError.
  E("KVEIntTime").SetValue(Variant(-1.0));
  EXPECT_EQ(mTD->UpdateMethod(method), CMethodEntries::InvalidEntryError());
  E("KVEIntTime").SetValue(Variant(0.5));
  EXPECT_EQ(mTD->UpdateMethod(method), 0);
  // The interval of a continuous drive is no single read's.
  E("KVEInterval").SetValue(Variant(0.5));
  EXPECT_EQ(mTD->UpdateMethod(method), CMethodEntries::InvalidEntryError());
}

TEST_F(TimeDriveTest, CopyMethodLeavesTheClipboardAloneForAnIntervalOfZero) {
  // An Interval of 0 gives no grid. The clipboard is pre-filled so the test can show that
  // CopyMethod leaves it unchanged.
  SetGrid(60, 0);
  const QString copied = QStringLiteral("before");
  CDesktop::SetClipboardText(copied);
  mTD->CopyMethod();
  EXPECT_EQ(CDesktop::ClipboardText(), copied);
}

TEST_F(TimeDriveTest, DurationAndIntervalKeepTheGridWithinTenThousandIntervals) {
  // 2000 s at 0.1 s would need 20000 intervals. DurationChanged instead cuts Duration to 10000 ×
  // 0.1 = 1000 s, and the time axis and table follow with 10001 rows.
  SetGrid(2000, 0.1);
  mTD->DurationChanged();
  EXPECT_DOUBLE_EQ(E("KVEDuration").Value().ToDouble(), 1000);
  EXPECT_DOUBLE_EQ(mTD->Graph()->AxisMax(1), 1000);
  EXPECT_EQ(mTD->Spread()->NrRows(), 10001);

  // Here Interval is the value that gives way: 200 s / 10000 intervals = 0.02 s, so Duration stays
  // at 200.
  SetGrid(200, 0.01);
  mTD->IntervalChanged();
  EXPECT_DOUBLE_EQ(E("KVEInterval").Value().ToDouble(), 0.02);
  EXPECT_EQ(mTD->Spread()->NrRows(), 10001);
}

TEST_F(TimeDriveTest, ANewGridResamplesTheItemColumns) {
  KVSpread& table = *mTD->Spread();
  const auto column = [&](std::vector<double> pValues) {
    const int col = table.AddColumn(CAppServices::NewParamDef(QStringLiteral("IntS1"), 2, QStringLiteral("Int(A)"),
                                                              QString(), 1, QString(), QString(), QString(), true, 0, 0),
                                    1300);
    for (size_t r = 0; r < pValues.size(); ++r) table.SetCell(col, int(r) + 1, Variant(pValues[r]));
    return col;
  };
  // Column 1 holds the times. The item columns added below become columns 2 and 3.
  SetGrid(2, 1);
  mTD->IntervalChanged();
  ASSERT_EQ(table.NrRows(), 3);
  column({0, 10, 20});
  column({0, kMissing, 20});

  E("KVEInterval").SetValue(Variant(0.5));
  mTD->IntervalChanged();
  // Times 0.5 s and 1.5 s fall between old grid times, and their values are interpolated linearly:
  // 5 lies halfway between 0 and 10.
  EXPECT_EQ(TableColumn(table, 1), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
  EXPECT_EQ(TableColumn(table, 2), (std::vector<double>{0, 5, 10, 15, 20}));
  // A missing neighbour makes the new point missing; old grid times keep theirs.
  EXPECT_EQ(TableColumn(table, 3), (std::vector<double>{0, kMissing, kMissing, kMissing, 20}));

  // Extending the grid past the last measured time adds points with no reading behind them.
  E("KVEDuration").SetValue(Variant(3.0));
  mTD->DurationChanged();
  EXPECT_EQ(TableColumn(table, 2).back(), kMissing);  // nothing was measured at 3 s

  // 50 x 0.14 s is a hair above 7 s: still the old last time.
  SetGrid(7, 0.1);
  mTD->IntervalChanged();
  // Only the time column and one item column are kept. That column is filled with 10, 20 … 710
  // over the 71 rows of 7 s at 0.1 s.
  table.SetNrCols(2);
  for (int r = 1; r <= table.NrRows(); ++r) table.SetCell(2, r, Variant(10.0 * r));
  E("KVEInterval").SetValue(Variant(0.14));
  mTD->IntervalChanged();
  // 7 / 0.14 gives 50 intervals, so there are 51 rows. The last row keeps the old value at 7 s
  // (710) and is not marked missing.
  ASSERT_EQ(table.NrRows(), 51);
  EXPECT_DOUBLE_EQ(table.Cell(2, 51).ToDouble(), 710);
}

TEST_F(TimeDriveTest, TheTableShowsTheRowUnderTheGraphsCursor) {
  // The grid has 21 rows for the times 0 to 20 s, and rows are numbered from 1.
  SetGrid(20, 1);
  mTD->DurationChanged();
  KVGraph& graph = *mTD->Graph();
  const struct {
    const char* Name;
    bool Shown;
    double At;
    QList<int> Rows;
  } cases[] = {
      {"between two times", true, 12.3, {13}},
      {"beyond the last time", true, 50, {21}},
      {"hidden cursor", false, 12.3, {}},
  };
  // The cursor is set on the graph view and read back on the table view. A cursor at 12.3 s
  // selects row 13 (12 s), a cursor past 20 s selects the last row, and a hidden cursor selects
  // nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    mTD->SwitchToGraph();
    graph.SetShowCursor(1, c.Shown);
    graph.SetCursorPos(1, c.At);
    mTD->SwitchToTable();
    EXPECT_EQ(mTD->Spread()->SelectedRows(), c.Rows);
  }
}

TEST_F(TimeDriveTest, ShowingStoredDataGivesATimeRowPerPointAndAColumnAndCurvePerItem) {
  SetGrid(2, 1);
  auto method = Method();
  auto data = RunData(*method, {QStringLiteral("R1")}, {QStringLiteral("S1"), QStringLiteral("S2")});
  // Item 1 is the single standard, and items 2 and 3 are samples 1 and 2. Each point stores 100 ×
  // item + point, so sample S2 holds 301, 302 and 303.
  for (int32_t item = 1; item <= 3; ++item) {
    const int32_t resType = item == 1 ? CAcqData::ResStandard : CAcqData::ResSample;
    const int32_t index = item == 1 ? 1 : item - 1;
    for (int32_t j = 1; j <= 3; ++j)
      data->StoreValues(index, j, resType, CVector(std::vector<double>{double(100 * item + j)}), 0);
  }
  SetGrid(60, 0.1);  // the page's grid is not the data's
  // The table follows the data's own grid of 2 s at 1 s, giving 3 rows, and not the 60 s grid the
  // page was last set to.
  ASSERT_EQ(mTD->LoadAcqData(data), 0);
  KVSpread& table = *mTD->Spread();
  EXPECT_EQ(TableColumn(table, 1), (std::vector<double>{0, 1, 2}));
  ASSERT_EQ(table.NrCols(), 4);
  EXPECT_EQ(table.Contents()->ColDef(2)->ID(), QStringLiteral("IntR1"));
  EXPECT_EQ(table.Contents()->ColDef(4)->ID(), QStringLiteral("IntS2"));
  EXPECT_EQ(TableColumn(table, 4), (std::vector<double>{301, 302, 303}));
  EXPECT_EQ(mTD->Graph()->CurveCount(), 3);
  EXPECT_EQ(mTD->Graph()->CurveID(3), QStringLiteral("Run.S2"));  // names prefixed: results are not cleared
  EXPECT_TRUE(mTD->Graph()->RedrawEnabled());
  // Readings beyond the start range of the intensity axis stay on the graph.
  double low = 0, high = 0;
  // The test reads the shown ends of axis 2 to prove that readings up to 303 are inside the view.
  mTD->Graph()->PresentEnds(2, low, high);
  EXPECT_EQ(low, 0);
  EXPECT_GE(high, 303);
}

TEST_F(TimeDriveTest, BackgroundReadTakesTheFirstFieldAndLeavesTheLampOffWhateverHappens) {
  auto script = Script();
  // The poll answer has three comma-separated fields, and only the first one becomes the
  // background value.
  script->PollAnswer = QStringLiteral("153.2,25.0,0");
  mTD->ReadBackground();
  EXPECT_DOUBLE_EQ(E("KVEBG").Value().ToDouble(), 153.2);
  EXPECT_EQ(script->Count(QStringLiteral("Exec Set Lamp=Off")), 1);  // auto lamp

  E("KVEBG").SetValue(Variant(1.0));
  // When the intensity read is refused, the earlier background value is kept, but the lamp is
  // still switched off.
  script->Start[QStringLiteral("Get Int")] = QStringLiteral("ReadErr:jammed");
  mTD->ReadBackground();
  EXPECT_DOUBLE_EQ(E("KVEBG").Value().ToDouble(), 1.0);
  EXPECT_EQ(script->Count(QStringLiteral("Exec Set Lamp=Off")), 2);

  // The panel's setup switches the lamp on and a later item of it fails:
  // nothing is read, and the lamp goes off again.
  auto setup = std::make_shared<CParamSet>();
  // The test works on a copy of the panel's setup with only the lamp changed. That copy goes to
  // the panel as the setup it displays.
  setup->TakeValues(*mTD->PanelSetup());
  setup->SetValueOf(QStringLiteral("Lamp"), Variant(QStringLiteral("On")));
  mTD->Panel()->Call(QStringLiteral("DisplaySetup"), Args{Variant(Variant::ObjectRef(setup))});
  script->Start.clear();
  script->Exec[QStringLiteral("Enable Phos")] = {QStringLiteral("PhosTiming:gate too long"), QString()};
  script->Log.clear();
  // Clearing the shown error first means the check below sees only this read's message.
  CAppServices::ShowError(QString());
  mTD->ReadBackground();
  const QStringList& log = script->Log;
  const qsizetype on = log.indexOf(QStringLiteral("Exec Set Lamp=On"));
  ASSERT_GE(on, 0) << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_GT(log.indexOf(QStringLiteral("Exec Enable Phos")), on);
  EXPECT_EQ(log.last(), QStringLiteral("Exec Set Lamp=Off"));
  // Because the setup step failed, the intensity read never starts.
  EXPECT_EQ(script->Count(QStringLiteral("Start Get Int")), 0);
  EXPECT_TRUE(CAppServices::ErrorShown().startsWith(QStringLiteral("gate too long"))) << CAppServices::ErrorShown().toStdString();
  EXPECT_DOUBLE_EQ(E("KVEBG").Value().ToDouble(), 1.0);
}

// The message names the read that failed, not the lamp switched off after
// it, whether the instrument refused the read or its server went away.
TEST_F(TimeDriveTest, AFailedBackgroundReadIsTheFailureReported) {
  auto script = Script();
  script->Start[QStringLiteral("Get Int")] = QStringLiteral("ReadErr:jammed");
  // Both the read and the lamp-off step that follows it fail here. The message must still end with
  // the read's own command.
  script->Exec[QStringLiteral("Set Lamp=Off")] = {QStringLiteral("LampErr:broken"), QString()};
  mTD->ReadBackground();
  EXPECT_TRUE(CAppServices::ErrorShown().endsWith(QStringLiteral("(Get Int)"))) << CAppServices::ErrorShown().toStdString();

  script->Start.clear();
  script->Exec.clear();
  script->Log.clear();
  // The server goes away during the read, after the setup.
  script->OnPoll = [&script] {
    if (!script->Log.contains(QStringLiteral("Start Get Int"))) return;
    script->Failing = {QStringLiteral("PollCommand"), QStringLiteral("ExecCommand"), QStringLiteral("StartCommand")};
    throw KvError(PlatformError::ServerUnavailable);
  };
  mTD->ReadBackground();
  const QString shown = CAppServices::ErrorShown();
  // The shown text is captured first, and then the error context is cleared before the expected
  // text is built from the error number.
  CErrorService::SetContext(QString());
  EXPECT_EQ(shown, CErrorService::ErrorText(PlatformError::ServerUnavailable) + QStringLiteral(" (Get Int)"));
  // With the server gone, no lamp-off command is logged after the read.
  EXPECT_EQ(script->Count(QStringLiteral("Exec Set Lamp=Off")), 0);
}

// The check is shared from the acquisition test support, and it looks at every choice list on the
// page.
TEST_F(TimeDriveTest, EveryChoiceListShowsItsItemsWhole) { ExpectListsShowTheirItems(*mTD); }

// This shared check runs against every entry and button on the page.
TEST_F(TimeDriveTest, EveryEntryAndButtonCanBeSeenWholeInANarrowControl) { ExpectEveryControlCanBeSeenWhole(*mTD); }

// This check is shared with the other acquisition modules and runs here with the time-drive module
// type.
TEST_F(TimeDriveTest, WithoutTheInstrumentNoMethodIsWrittenWithoutItsSetup) {
  ExpectNoMethodWithoutTheInstrumentSetup<UCTimeDrive>();
}
