// The 3D scan's page and its two-axis method.
#include "Scan3DTestSupport.h"

#include "kvbase/CErrorService.h"
#include "kvbase/COnlineResult.h"
#include "kvbase/CParamSet.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "modules/acquisition/MethodEntries.h"

// A new method maps emission on x from 400 to 600 at 0.5, giving (600 − 400) / 0.5 + 1 = 401
// points. Excitation on y at step 10 gives 21 points, the second being 410.
TEST_F(Scan3DTest, ANewMethodMapsEmissionOverExcitationFrom400To600) {
  const auto method = Method();
  EXPECT_EQ(method->MethodType(), QStringLiteral("Scan3D"));
  EXPECT_EQ(method->ModuleTag(), QStringLiteral("ZOLKScan3D:1.00.00"));
  EXPECT_EQ(method->Name(), QStringLiteral("New 3DScan"));
  EXPECT_TRUE(m3D->AutoLamp());
  ASSERT_EQ(method->AxisCount(), 2);
  EXPECT_EQ(method->AxisDef(1, 1)->ID(), QStringLiteral("EmWl"));
  EXPECT_EQ(method->AxisDef(2, 1)->ID(), QStringLiteral("ExWl"));
  // Points reads the values of sub-axis 1 of the given axis, 1-based, in the order the method
  // stores them.
  const std::vector<double> x = Points(*method, 1);
  ASSERT_EQ(x.size(), 401u);
  EXPECT_EQ(x.front(), 400);
  EXPECT_EQ(x[1], 400.5);
  EXPECT_EQ(x.back(), 600);
  const std::vector<double> y = Points(*method, 2);
  ASSERT_EQ(y.size(), 21u);
  EXPECT_EQ(y[1], 410);
  EXPECT_EQ(y.back(), 600);
  // Each key is read with an empty default and shown as text, so the expectations compare the
  // stored strings.
  const auto param = [&](const char* pKey) { return method->ParamValueOf(QLatin1String(pKey), Variant()).ToString(); };
  EXPECT_EQ(param("ScanType1"), QStringLiteral("Emission"));
  EXPECT_EQ(param("ScanType2"), QStringLiteral("Excitation"));
  EXPECT_EQ(param("WLSpeed1"), QStringLiteral("1200"));
  EXPECT_EQ(param("WLStep2"), QStringLiteral("10"));
  EXPECT_EQ(param("AutoLamp"), QStringLiteral("On"));
  ASSERT_EQ(method->ResultDefCount(), 1);
  EXPECT_EQ(method->ResultDef(1)->ID(), QStringLiteral("Int"));
  // The online graph shows samples only, over the x axis.
  ASSERT_EQ(method->OnlineResultCount(), 1);
  const auto online = std::dynamic_pointer_cast<COnlineResult>(method->OnlineResult(1));
  ASSERT_TRUE(online);
  EXPECT_EQ(online->Selector()->Kind(), QStringLiteral("Sample"));
  // The selector's items are the x axis ID and the result ID, joined by a semicolon.
  EXPECT_EQ(online->Selector()->Items(), QStringLiteral("EmWl;Int"));
}

// The cases expect the step count (End − Start) / Step rounded half to even, with that many whole
// steps laid from Start. 400 to 605 at 10 is 20.5 steps, rounded to 20: 21 points ending at 600.
// 400 to 615 is 21.5 steps, rounded to 22: 23 points ending at 620, past the end.
TEST_F(Scan3DTest, AnAxisRunsFromItsStartTowardsItsEndInWholeSteps) {
  struct Case {
    const char* Name;
    double Start, End, Step;
    size_t Count;
    double Last;
  };
  // A start above the end steps downwards: 600 to 580 at 10 gives 600, 590, 580.
  const Case cases[] = {
      {"a half step short rounds down to even", 400, 605, 10, 21, 600},
      {"a half step over rounds up to even", 400, 615, 10, 23, 620},
      {"start equal to end is one point", 450, 450, 10, 1, 450},
      {"less than half an x step is one point", 400, 400.2, 0.5, 1, 400},
      {"a start above the end runs down", 600, 580, 10, 3, 580},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<double> grid = UCScan3D::AxisGrid(c.Start, c.End, c.Step);
    ASSERT_EQ(grid.size(), c.Count);
    // The start is matched exactly, the last point only within floating-point tolerance.
    EXPECT_EQ(grid.front(), c.Start);
    EXPECT_DOUBLE_EQ(grid.back(), c.Last);
  }
  // A zero step yields no step count and is refused with error number 5.
  EXPECT_EQ(ErrorOf([] { UCScan3D::AxisGrid(400, 600, 0); }), 5);
}

// Choosing the x type sets y to the other monochromator, and each start takes the panel's value
// for the monochromator its axis now scans. The graph's x axis takes the new caption, with the x
// start as its minimum.
TEST_F(Scan3DTest, TheXTypeCouplesTheYTypeAndTakesTheStartsFromThePanel) {
  CParamSet& setup = *m3D->PanelSetup();
  setup.SetValueOf(QStringLiteral("ExWl"), Variant(350.0));
  setup.SetValueOf(QStringLiteral("EmWl"), Variant(480.0));

  ChooseScanType(1, "Excitation");
  EXPECT_EQ(m3D->ScanTypes(1), UCScan3D::Excitation);
  EXPECT_EQ(m3D->ScanTypes(2), UCScan3D::Emission);
  EXPECT_EQ(m3D->ScanTypeEntry(2)->Value().ToString(), QStringLiteral("Emission"));
  EXPECT_EQ(m3D->StartEntry(1)->Value().ToDouble(), 350);
  EXPECT_EQ(m3D->StartEntry(2)->Value().ToDouble(), 480);
  EXPECT_EQ(m3D->Graph()->Data().Axis(1).Caption, QStringLiteral("ExWl"));
  EXPECT_EQ(m3D->Graph()->AxisMin(1), 350);

  // Switching x back to Emission swaps both types and both starts again.
  ChooseScanType(1, "Emission");
  EXPECT_EQ(m3D->ScanTypes(2), UCScan3D::Excitation);
  EXPECT_EQ(m3D->StartEntry(1)->Value().ToDouble(), 480);
  EXPECT_EQ(m3D->StartEntry(2)->Value().ToDouble(), 350);
  EXPECT_EQ(m3D->Graph()->Data().Axis(1).Caption, QStringLiteral("EmWl"));

  // The y type is free: both axes may name the same monochromator.
  ChooseScanType(2, "Emission");
  EXPECT_EQ(m3D->ScanTypes(1), UCScan3D::Emission);
  EXPECT_EQ(m3D->ScanTypes(2), UCScan3D::Emission);
  EXPECT_EQ(m3D->StartEntry(2)->Value().ToDouble(), 480);
  // The y axis definition written to the method follows the y type, here EmWl like x.
  const auto method = Method();
  EXPECT_EQ(method->AxisDef(2, 1)->ID(), QStringLiteral("EmWl"));
}

// Each entry is set and then its change handler is called, as the page reacts to an edit. The
// graph's x axis follows the x start and end.
TEST_F(Scan3DTest, TheXStartAndEndMoveTheGraphAxisAndTheStartsShowInThePanel) {
  m3D->StartEntry(1)->SetValue(Variant(420.0));
  m3D->StartChanged(1);
  m3D->EndEntry(1)->SetValue(Variant(560.0));
  m3D->EndChanged(1);
  EXPECT_EQ(m3D->Graph()->AxisMin(1), 420);
  EXPECT_EQ(m3D->Graph()->AxisMax(1), 560);
  // x is Emission, y Excitation: each start shows as its monochromator's.
  EXPECT_EQ(m3D->PanelSetup()->ValueOf(QStringLiteral("EmWl")).ToDouble(), 420);
  // A y start moves the panel's setup value for its monochromator but leaves the graph's x axis
  // alone.
  m3D->StartEntry(2)->SetValue(Variant(330.0));
  m3D->StartChanged(2);
  EXPECT_EQ(m3D->PanelSetup()->ValueOf(QStringLiteral("ExWl")).ToDouble(), 330);
  EXPECT_EQ(m3D->Graph()->AxisMin(1), 420);
  // The table follows only at the next layout.
  EXPECT_EQ(m3D->Spread()->NrRows(), 401);
}

// Captures a method with excitation on x from 300 to 310, y 500 to 520 at step 5, the lamp off and
// a graph y maximum of 250. It then clears the page and loads that method back.
TEST_F(Scan3DTest, AStoredMethodComesBackIntoThePage) {
  ChooseScanType(1, "Excitation");
  SetAxis(1, 300, 310);
  SetAxis(2, 500, 520);
  E("KVEWLStep").SetValue(Variant(5.0));
  E("KVEAutoLamp").SetValue(Variant(QStringLiteral("Off")));
  m3D->Graph()->SetAxisMax(2, 250);
  const auto method = Method();

  m3D->ClearMethod();
  // The graph maximum set after clearing comes back as 250 on loading, so the method carries it.
  m3D->Graph()->SetAxisMax(2, 100);
  ASSERT_EQ(m3D->LoadMethod(method), 0);
  EXPECT_EQ(m3D->ScanTypes(1), UCScan3D::Excitation);
  EXPECT_EQ(m3D->ScanTypes(2), UCScan3D::Emission);
  EXPECT_EQ(m3D->StartEntry(1)->Value().ToDouble(), 300);
  EXPECT_EQ(m3D->EndEntry(2)->Value().ToDouble(), 520);
  EXPECT_FALSE(m3D->AutoLamp());
  EXPECT_EQ(m3D->Graph()->AxisMax(2), 250);
  EXPECT_EQ(m3D->Graph()->Data().Axis(1).Caption, QStringLiteral("ExWl"));
  // The table is laid out from the loaded axes. x 300 to 310 at 0.5 gives 21 rows; y 500 to 520 at
  // 5 gives 5 points, and the table has one column more, 6.
  EXPECT_EQ(m3D->Spread()->NrRows(), 21);
  EXPECT_EQ(m3D->Spread()->NrCols(), 6);

  // A method without the key loads with the auto lamp off, and the entry
  // says so: a method written from the page again runs as this one does.
  E("KVEAutoLamp").SetValue(Variant(QStringLiteral("On")));
  // The entry is turned On first, so reading Off after loading shows that the load itself set it.
  const auto noKey = Method();
  noKey->SetupValues()->Remove(noKey->ParamIndex(QStringLiteral("AutoLamp")));
  ASSERT_EQ(m3D->LoadMethod(noKey), 0);
  EXPECT_FALSE(m3D->AutoLamp());
  EXPECT_EQ(E("KVEAutoLamp").Value().ToString(), QStringLiteral("Off"));
  EXPECT_EQ(Method()->ParamValueOf(QStringLiteral("AutoLamp"), Variant()).ToString(), QStringLiteral("Off"));
}

// Each case starts from a cleared page and changes one entry. Speed accepts 1500 but not 9 or
// 1501; step accepts 20 but not 0.5 or 21. A refused update returns the invalid-entry error and
// writes no axes into the method.
TEST_F(Scan3DTest, ASpeedOrStepOutsideItsRangeIsRefused) {
  struct Case {
    const char* Entry;
    double Value;
    bool Valid;
  };
  const Case cases[] = {{"KVEWLSpeed", 9, false},  {"KVEWLSpeed", 1500, true}, {"KVEWLSpeed", 1501, false},
                        {"KVEWLStep", 0.5, false}, {"KVEWLStep", 20, true},    {"KVEWLStep", 21, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Entry) + " " + std::to_string(c.Value));
    m3D->ClearMethod();
    E(c.Entry).SetValue(Variant(c.Value));
    auto method = std::make_shared<CMethAcquis>();
    const int32_t result = m3D->UpdateMethod(method);
    EXPECT_EQ(result, c.Valid ? 0 : CMethodEntries::InvalidEntryError());
    if (!c.Valid) {
      EXPECT_EQ(method->AxisCount(), 0);
      // An entry the page shows once is named by its caption alone.
      EXPECT_EQ(CErrorService::ErrorText(result),
                QStringLiteral("Invalid entry detected (%1)").arg(E(c.Entry).Caption()));
    }
  }
}

// Start and End reach as far as the monochromator their axis scans: the
// simulated instrument's excitation side runs 200 to 800 nm, its emission
// side 200 to 900 nm.
TEST_F(Scan3DTest, StartAndEndTakeTheRangeOfTheMonochromatorTheirAxisScans) {
  // For each x type, both Start and End of an axis carry the range of the monochromator it scans.
  // With x on emission, x gets [200;900] and the coupled y, on excitation, [200;800].
  const struct {
    const char* XType;
    const char* XRange;
    const char* YRange;
  } types[] = {{"Emission", "[200;900]", "[200;800]"}, {"Excitation", "[200;800]", "[200;900]"}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.XType);
    ChooseScanType(1, t.XType);
    for (int32_t axis = 1; axis <= 2; ++axis) {
      const QLatin1String range(axis == 1 ? t.XRange : t.YRange);
      EXPECT_EQ(m3D->StartEntry(axis)->Range(), range) << "axis " << axis;
      EXPECT_EQ(m3D->EndEntry(axis)->Range(), range) << "axis " << axis;
    }
  }
  // A stored method brings its own scan types, and with them the ranges.
  ChooseScanType(1, "Emission");
  ChooseScanType(2, "Emission");
  const auto method = Method();
  m3D->ClearMethod();
  EXPECT_EQ(m3D->EndEntry(2)->Range(), QStringLiteral("[200;800]"));
  ASSERT_EQ(m3D->LoadMethod(method), 0);
  EXPECT_EQ(m3D->EndEntry(2)->Range(), QStringLiteral("[200;900]"));
}

// A range the instrument cannot scan is refused, and no map is laid out
// for it: x up to 100,000 nm would be 199,201 rows, y 400 to 20,400 nm at
// 1 nm 20,001 columns.
TEST_F(Scan3DTest, AnAxisBeyondTheInstrumentIsRefusedAndLaysOutNoMap) {
  // Each case puts one axis outside the instrument's range or exactly on its limits, while the
  // other axis stays at the new method's 400 to 600.
  const struct {
    const char* Name;
    int32_t Axis;
    double Start, End;
    double Step;
    const char* Refused;  // the entry the status text names, with its axis
  } cases[] = {
      {"x end beyond emission", 1, 400, 100000, 10, "Scan X-Axis: End"},
      {"y end beyond excitation at 1 nm", 2, 400, 20400, 1, "Scan Y-Axis: End"},
      {"x start below emission", 1, 150, 600, 10, "Scan X-Axis: Start"},
      {"y start below excitation", 2, 150, 600, 10, "Scan Y-Axis: Start"},
      {"x over the whole emission side", 1, 200, 900, 10, nullptr},
      {"y over the whole excitation side", 2, 200, 800, 20, nullptr},
  };
  const KVSpread& table = *m3D->Spread();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool valid = !c.Refused;
    m3D->ClearMethod();
    SetAxis(c.Axis, c.Start, c.End);
    E("KVEWLStep").SetValue(Variant(c.Step));
    auto method = std::make_shared<CMethAcquis>();
    const int32_t result = m3D->UpdateMethod(method);
    EXPECT_EQ(result, valid ? 0 : CMethodEntries::InvalidEntryError());
    if (!valid) {
      EXPECT_EQ(CErrorService::ErrorText(result), QStringLiteral("Invalid entry detected (%1)").arg(QLatin1String(c.Refused)));
    }
    // After ClearAcqData the table is expected to match the entries. Rows are the x points at 0.5
    // and columns are the y points plus one; a refused case has no rows and one column. The whole
    // emission side, 200 to 900, gives 1401 rows, and the default y with 21 points gives 22
    // columns.
    m3D->ClearAcqData();
    const std::vector<double> x = UCScan3D::AxisGrid(c.Axis == 1 ? c.Start : 400, c.Axis == 1 ? c.End : 600, 0.5);
    const std::vector<double> y = UCScan3D::AxisGrid(c.Axis == 2 ? c.Start : 400, c.Axis == 2 ? c.End : 600, c.Step);
    EXPECT_EQ(table.NrRows(), valid ? int(x.size()) : 0);
    EXPECT_EQ(table.NrCols(), valid ? int(y.size()) + 1 : 1);
    // A Start or End entry of the axis is marked exactly in the refused cases.
    EXPECT_EQ(m3D->EndEntry(c.Axis)->IsMarked() || m3D->StartEntry(c.Axis)->IsMarked(), !valid);
  }
  // A stored method of such a range loads without its map.
  m3D->ClearMethod();
  // A method whose x end is 100000 loads with status 0 and keeps that value in the entry, marked,
  // but lays out no rows.
  auto wide = Method();
  wide->SetParamValueOf(QStringLiteral("WLEnd1"), CParamDef::TypeNumber, Variant(100000.0));
  ASSERT_EQ(m3D->LoadMethod(wide), 0);
  EXPECT_EQ(m3D->EndEntry(1)->Value().ToDouble(), 100000);
  EXPECT_EQ(table.NrRows(), 0);
  EXPECT_TRUE(m3D->EndEntry(1)->IsMarked());
}

// The shared checks from the test support run on this page too.
TEST_F(Scan3DTest, EveryChoiceListShowsItsItemsWhole) { ExpectListsShowTheirItems(*m3D); }

TEST_F(Scan3DTest, EveryEntryAndButtonCanBeSeenWholeInANarrowControl) { ExpectEveryControlCanBeSeenWhole(*m3D); }

TEST_F(Scan3DTest, WithoutTheInstrumentNoMethodIsWrittenWithoutItsSetup) {
  ExpectNoMethodWithoutTheInstrumentSetup<UCScan3D>();
}
