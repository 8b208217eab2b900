// The wavelength scan's method and the scan type, range and fixed-value
// entries that write it.
#include "WLScanTestSupport.h"

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CMathUtil.h"
#include "kvbase/COnlineResult.h"
#include "kvbase/CParamSet.h"
#include "kvcontrols/KVGraph.h"

TEST_F(WLScanTest, ANewMethodIsAnEmissionScanFrom400To700AtFullSpeed) {
  // A new page scans emission (position 2), with Ex. WL as the fixed entry shown.
  EXPECT_EQ(mWL->ScanTypeIndex(), 2);
  EXPECT_EQ(E("KVEScanType").Value().ToString(), QStringLiteral("Emission"));
  EXPECT_TRUE(E("KVEExWl").isVisibleTo(mWL.get()));
  for (const char* hidden : {"KVEEmWl", "KVEDeltaL", "KVEDeltaE"}) EXPECT_FALSE(E(hidden).isVisibleTo(mWL.get())) << hidden;
  EXPECT_EQ(PanelValue("EmWl"), 400);
  // (700 - 400) / 0.5 + 1 = 601 grid rows.
  EXPECT_EQ(mWL->Spread()->NrRows(), 601);

  auto method = Method();
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("ScanType"), Variant()).ToString(), QStringLiteral("Emission"));
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("WLStart"), Variant()).ToDouble(), 400);
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("WLEnd"), Variant()).ToDouble(), 700);
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("WLSpeed"), Variant()).ToDouble(), 1500);
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("AutoLamp"), Variant()).ToString(), QStringLiteral("On"));
  // For an emission scan, the fixed value written is the Ex. WL entry.
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("WLFixed"), Variant()).ToDouble(), E("KVEExWl").Value().ToDouble());
  EXPECT_EQ(method->MethodType(), QStringLiteral("FLScan"));
  EXPECT_EQ(method->ModuleTag(), QStringLiteral("ZOLKWLScan:1.00.00"));
  EXPECT_EQ(method->Name(), QStringLiteral("New Scan"));
  EXPECT_EQ(method->SetupCount(), 1);
  ASSERT_EQ(method->ResultDefCount(), 1);
  EXPECT_EQ(method->ResultDef(1)->ID(), QStringLiteral("Int"));
  EXPECT_EQ(method->AxisDef(1, 1)->ID(), QStringLiteral("EmWl"));
  EXPECT_EQ(method->AxisDef(1, 1)->Unit(), QStringLiteral("nm"));
  EXPECT_EQ(method->OnlineResultCount(), 1);
  // The method also carries the panel's setup parameters.
  EXPECT_GT(method->ParamIndex(QStringLiteral("ExSlit")), 0);  // the panel's setup
}

TEST_F(WLScanTest, TheScanGridRunsFromStartInHalfNanometresAndStartMustLieBelowEnd) {
  const int32_t invalid = CMethodEntries::InvalidEntryError();
  const int32_t range = UCWLScan::ScanRangeError();
  const struct {
    double Start, End, Speed;
    int32_t Result;
    int32_t Points;
    double Last;
  } cases[] = {
      {400, 700, 1500, 0, 601, 700},    {400, 700.25, 1500, 0, 601, 700}, {400, 700.75, 1500, 0, 603, 701},
      {400, 400.2, 1500, 0, 1, 400},    {400, 400, 1500, range, 0, 0},    {500, 400, 1500, range, 0, 0},
      {500, 400, 2000, invalid, 0, 0},  // every entry is checked before the range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Start << " to " << c.End << " nm at " << c.Speed);
    SetRange(c.Start, c.End);
    E("KVEWLSpeed").SetValue(Variant(c.Speed));
    auto method = std::make_shared<CMethAcquis>();
    ASSERT_EQ(mWL->UpdateMethod(method), c.Result);
    if (c.Result != 0) {
      EXPECT_EQ(method->ParamCount(), 0);  // untouched
      continue;
    }
    ASSERT_EQ(method->PointCount(1), c.Points);
    EXPECT_DOUBLE_EQ(method->PointValue(1, 1, 1), c.Start);
    EXPECT_DOUBLE_EQ(method->PointValue(1, 1, c.Points), c.Last);
  }
  // The speed refused last named itself; the next action starts without.
  CErrorService::SetContext(QString());
  // ScanRangeError registered this text under the number it answers.
  EXPECT_EQ(CErrorService::ErrorText(range), QStringLiteral("Scan start wl >= scan end wl"));
}

TEST_F(WLScanTest, EachScanTypeStoresItsOwnFixedValueAndAxisAndChecksOnlyItsFixedEntry) {
  const struct {
    const char* Type;
    const char* Fixed;
    const char* Axis;
  } cases[] = {
      {"Excitation", "KVEEmWl", "ExWl"}, {"Emission", "KVEExWl", "EmWl"}, {"SynchWL", "KVEDeltaL", "ExWl"},
      {"SynchEnergy", "KVEDeltaE", "ExWl"},
  };
  // The fixed entries of the other types are set to non-numbers, so the update succeeds only if it
  // checks this type's entry alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    SetPanelWavelengths(350, 450);
    ChooseScanType(c.Type);
    SetRange(350, 500);
    // Every fixed entry other than this type's holds what it may not.
    for (const char* fixed : {"KVEEmWl", "KVEExWl", "KVEDeltaL", "KVEDeltaE"})
      if (QLatin1String(fixed) != QLatin1String(c.Fixed)) E(fixed).SetValue(Variant(QStringLiteral("x")));
    E(c.Fixed).SetValue(Variant(420.0));
    auto method = std::make_shared<CMethAcquis>();
    ASSERT_EQ(mWL->UpdateMethod(method), 0);
    EXPECT_EQ(method->ParamValueOf(QStringLiteral("WLFixed"), Variant()).ToDouble(), 420);
    // Only the emission scan has emission wavelength as its axis; all the others scan excitation.
    EXPECT_EQ(method->AxisDef(1, 1)->ID(), QLatin1String(c.Axis));
    E(c.Fixed).SetValue(Variant(QStringLiteral("x")));
    // A non-number in this type's own fixed entry refuses the whole update.
    EXPECT_EQ(mWL->UpdateMethod(method), CMethodEntries::InvalidEntryError());
    SetPanelWavelengths(350, 450);  // the entries made readable again
  }
  // A scan type outside the list has no fixed entry, and is itself refused.
  ChooseScanType("Phosphorescence");
  EXPECT_EQ(mWL->FixedEntry(mWL->ScanTypeIndex()), nullptr);
  auto method = std::make_shared<CMethAcquis>();
  // ScanTypeIndex is 0 here, and FixedEntry answers nullptr for it.
  EXPECT_EQ(mWL->UpdateMethod(method), CMethodEntries::InvalidEntryError());
}

TEST_F(WLScanTest, ChoosingAScanTypeTakesStartAndTheFixedValueFromThePanel) {
  const QString exRange = E("KVEExWl").Range();
  const QString emRange = E("KVEEmWl").Range();
  // Start and End take the range of the scanned monochromator: the emission range for Emission,
  // the excitation range for every other type.
  ASSERT_FALSE(exRange.isEmpty());
  const struct {
    const char* Type;
    double Ex, Em;
    const char* Fixed;
    double FixedValue;
    double Start;
    QString Range;
  } cases[] = {
      {"Excitation", 350, 450, "KVEEmWl", 450, 350, exRange},
      {"Emission", 350, 450, "KVEExWl", 350, 450, emRange},
      {"SynchWL", 350, 370, "KVEDeltaL", 20, 350, exRange},
      {"SynchEnergy", 400, 450, "KVEDeltaE", -2777.777777777778, 400, exRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    SetPanelWavelengths(c.Ex, c.Em);
    ChooseScanType(c.Type);
    EXPECT_TRUE(E(c.Fixed).isVisibleTo(mWL.get()));
    EXPECT_NEAR(E(c.Fixed).Value().ToDouble(), c.FixedValue, 1e-6);
    EXPECT_EQ(E("KVEWLStart").Value().ToDouble(), c.Start);
    EXPECT_EQ(E("KVEWLStart").Range(), c.Range);
    EXPECT_EQ(E("KVEWLEnd").Range(), c.Range);
  }
  // dE is shown rounded to a whole wavenumber.
  EXPECT_EQ(E("KVEDeltaE").ShownText(), QStringLiteral("-2778"));

  // A value outside the list gives index 0, hides every fixed entry and leaves Start without a
  // range.
  ChooseScanType("Phosphorescence");
  EXPECT_EQ(mWL->ScanTypeIndex(), 0);
  for (const char* fixed : {"KVEEmWl", "KVEExWl", "KVEDeltaL", "KVEDeltaE"}) EXPECT_FALSE(E(fixed).isVisibleTo(mWL.get()));
  EXPECT_TRUE(E("KVEWLStart").Range().isEmpty());
}

TEST_F(WLScanTest, AScanTypeChosenWhileEndIsNoNumberIsTakenAndTheEntryNamedUntilMended) {
  for (const char* end : {"", "x"}) {
    SCOPED_TRACE(end);
    SetPanelWavelengths(350, 450);
    ChooseScanType("Emission");
    E("KVEWLEnd").SetValue(Variant(QString::fromLatin1(end)));
    CAppServices::ShowError(QString());
    // List entry 0 is Excitation, scan-type position 1. The choice takes effect even though End
    // holds no number.
    E("KVEScanType").UserChoose(0);  // Excitation, picked from the list
    EXPECT_EQ(mWL->ScanTypeIndex(), 1);
    EXPECT_TRUE(E("KVEEmWl").isVisibleTo(mWL.get()));
    EXPECT_EQ(E("KVEWLStart").Value().ToDouble(), 350);
    EXPECT_EQ(CAppServices::ErrorShown(), "Invalid entry detected (End)");
    EXPECT_TRUE(E("KVEWLEnd").IsMarked());
    // The message names End itself, so no error context is left behind for the next action.
    EXPECT_EQ(CErrorService::Context(), "") << "the name is this message's only";

    // Start edited while End still holds no number: End is named again.
    E("KVEWLStart").UserEdit("360");
    EXPECT_EQ(CAppServices::ErrorShown(), "Invalid entry detected (End)");
    // End mended: its mark and the text go.
    E("KVEWLEnd").UserEdit("500");
    EXPECT_FALSE(E("KVEWLEnd").IsMarked());
    EXPECT_EQ(CAppServices::ErrorShown(), "");
  }
  // A text shown since by someone else is not the edit's to take away.
  E("KVEWLEnd").UserEdit("");
  CAppServices::ShowError("Lamp failure");
  E("KVEWLEnd").UserEdit("510");
  // The edit clears only the text it showed itself.
  EXPECT_EQ(CAppServices::ErrorShown(), "Lamp failure");
}

TEST_F(WLScanTest, EditsTellThePanelTheScannedAndTheOtherWavelength) {
  SetPanelWavelengths(350, 450);
  ChooseScanType("SynchEnergy");
  E("KVEWLStart").SetValue(Variant(400.0));
  mWL->StartChanged();
  EXPECT_EQ(PanelValue("ExWl"), 400);
  // Excitation follows Start. Emission keeps its 450 until dWL or dE changes.
  EXPECT_EQ(PanelValue("EmWl"), 450);  // moves only with dWL or dE
  EXPECT_EQ(mWL->Graph()->AxisMin(1), 400);
  E("KVEDeltaE").SetValue(Variant(-2000.0));
  mWL->DeltaEChanged();
  // 1e7/400 - 2000 = 23000 cm-1, and 1e7/23000 = 434.78 nm.
  EXPECT_NEAR(PanelValue("EmWl"), 434.78, 0.005);
  // The energy shift and the wavelength at that shift invert each other.
  EXPECT_NEAR(CMathUtil::WLAtEnergyShift(400, CMathUtil::EnergyShift(400, 450)), 450, 1e-9);

  ChooseScanType("SynchWL");
  E("KVEDeltaL").SetValue(Variant(25.0));
  mWL->DeltaLChanged();
  // Excitation is still 400, so emission = 400 + 25.
  EXPECT_EQ(PanelValue("EmWl"), 425);

  ChooseScanType("Emission");
  E("KVEWLStart").SetValue(Variant(500.0));
  mWL->StartChanged();
  EXPECT_EQ(PanelValue("EmWl"), 500);
  // In an emission scan, Start moves emission and leaves excitation at 400.
  EXPECT_EQ(PanelValue("ExWl"), 400);
}

TEST_F(WLScanTest, APanelChangeRefreshesDeltaWLAndStartButNotDeltaE) {
  SetPanelWavelengths(400, 450);
  ChooseScanType("SynchEnergy");
  const double deltaE = E("KVEDeltaE").Value().ToDouble();
  SetPanelWavelengths(380, 430);
  // dWL = 430 - 380 = 50, and Start follows the panel's excitation. dE keeps the value it was
  // given.
  EXPECT_EQ(E("KVEDeltaL").Value().ToDouble(), 50);
  EXPECT_EQ(E("KVEWLStart").Value().ToDouble(), 380);
  EXPECT_EQ(E("KVEDeltaE").Value().ToDouble(), deltaE);

  ChooseScanType("Emission");
  SetPanelWavelengths(360, 480);
  EXPECT_EQ(E("KVEDeltaL").Value().ToDouble(), 120);
  // dWL = 480 - 360 = 120. Start is now the panel's emission, since emission is the scanned
  // wavelength.
  EXPECT_EQ(E("KVEWLStart").Value().ToDouble(), 480);
}

TEST_F(WLScanTest, ALoadedMethodComesBackWithItsScanTypeAndTheFixedValueFromItsSetup) {
  SetPanelWavelengths(350, 450);
  ChooseScanType("Excitation");
  SetRange(300, 420);
  E("KVEWLSpeed").SetValue(Variant(600.0));
  E("KVEAutoLamp").SetValue(Variant(QStringLiteral("Off")));
  mWL->Graph()->SetAxisMax(2, 250);
  auto method = Method();
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("WLFixed"), Variant()).ToDouble(), 450);

  mWL->ClearMethod();
  // ClearMethod returns the page to an emission scan, so the load must bring Excitation back.
  ASSERT_EQ(mWL->ScanTypeIndex(), 2);
  ASSERT_EQ(mWL->LoadMethod(method), 0);
  EXPECT_EQ(mWL->ScanTypeIndex(), 1);
  EXPECT_TRUE(E("KVEEmWl").isVisibleTo(mWL.get()));
  EXPECT_EQ(E("KVEEmWl").Value().ToDouble(), 450);
  // Start is the scanned wavelength of the method's setup, not "WLStart".
  EXPECT_EQ(E("KVEWLStart").Value().ToDouble(), 350);
  EXPECT_EQ(E("KVEWLEnd").Value().ToDouble(), 420);
  EXPECT_EQ(E("KVEWLSpeed").Value().ToDouble(), 600);
  EXPECT_FALSE(mWL->AutoLamp());
  EXPECT_EQ(mWL->Graph()->AxisMax(2), 250);
  EXPECT_EQ(mWL->Graph()->AxisMin(1), 350);
  // (420 - 350) / 0.5 + 1 = 141 rows, on the Start taken from the setup.
  EXPECT_EQ(mWL->Spread()->NrRows(), 141);
  // Loading a method lays out the views but brings back no curve.
  EXPECT_EQ(mWL->Graph()->CurveCount(), 0);
}

TEST_F(WLScanTest, TheScanTypeListShowsSynchEnergyWhole) {
  ChooseScanType("SynchEnergy");
  ExpectListsShowTheirItems(*mWL);
}

TEST_F(WLScanTest, EveryEntryAndButtonCanBeSeenWholeInANarrowControl) { ExpectEveryControlCanBeSeenWhole(*mWL); }

TEST_F(WLScanTest, WithoutTheInstrumentNoMethodIsWrittenWithoutItsSetup) {
  ExpectNoMethodWithoutTheInstrumentSetup<UCWLScan>();
}
