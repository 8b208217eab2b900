// The read method: read modes offered by the instrument, defaults, entries
// against the instrument panel, what a method holds and how it loads.
#include "ReadTestSupport.h"

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/COnlineResult.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CSetupDesc.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVSpread.h"
#include "modules/acquisition/FLUtils.h"
#include "platform/Desktop.h"

namespace {

// An empty range adds no parameter, so the description acts as an instrument without that wheel.
CSetupDesc FilterDesc(const char* pExRange, const char* pEmRange) {
  CSetupDesc desc;
  const auto add = [&](const char* pID, const char* pRange) {
    if (*pRange)
      desc.Add(CAppServices::NewParamDef(QLatin1String(pID), CParamDef::TypeText, QLatin1String(pID), QString(), 5,
                                         QString(), QLatin1String(pRange), QString(), true, 0, 0));
  };
  add("ExFilter", pExRange);
  add("EmFilter", pEmRange);
  return desc;
}

}  // namespace

TEST_F(ReadTest, PolarizerPositionsAreFoundByTheirLeadingLettersInAnyCase) {
  const struct {
    const char* Ex;
    const char* Em;
    const char* ExHor;
    const char* EmVer;
  } cases[] = {
      {"{Clear;Hor 1;Ver 1}", "{Hor 1;Ver 1}", "Hor 1", "Ver 1"},
      {"{Clear;hor;VER}", "{Ver;Hor}", "hor", "Ver"},
      {"{Clear;Horizon;Hor 2}", "{Vertical}", "Horizon", "Vertical"},  // the first that begins so
      {"{Clear;F4}", "{Hor;Ver}", "", "Ver"},
      {"", "{Hor;Ver}", "", "Ver"},  // no excitation wheel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ex);
    const CSetupDesc desc = FilterDesc(c.Ex, c.Em);
    EXPECT_EQ(UCRead::FindPositionName(desc, QStringLiteral("Hor"), QStringLiteral("ExFilter")), QLatin1String(c.ExHor));
    EXPECT_EQ(UCRead::FindPositionName(desc, QStringLiteral("Ver"), QStringLiteral("EmFilter")), QLatin1String(c.EmVer));
  }
}

TEST_F(ReadTest, AllModesAreOfferedOnlyWhenBothWheelsHaveBothPolarizers) {
  // The simulated instrument has Hor and Ver on both wheels, no fast filters.
  EXPECT_EQ(E("KVEReadMode").Range(), UCRead::kReadModes);
  EXPECT_EQ(mRead->ExVer(), QStringLiteral("Ver"));
  EXPECT_EQ(mRead->EmHor(), QStringLiteral("Hor"));
  EXPECT_FALSE(mRead->FastFilters());

  // An instrument that gives no setup description at all: only Intensity,
  // and the entries keep their ranges.
  mRead.reset();
  // The scripted server gives no setup description, so the entries get no instrument ranges.
  auto script = std::make_shared<ServerScript>();
  CInstrumentServerFactory::SetFactory(
      [script]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<ScriptedServer>(script); });
  mInfo->SetProp(QStringLiteral("OpticalAcc"), Variant(QStringLiteral("{ExFilterWheel;ffa}")));
  mRead = SetUpModule<UCRead>();
  // Without a description no polarizers are found, so only Intensity is offered and the excitation
  // wavelength range stays empty.
  EXPECT_EQ(E("KVEReadMode").Range(), QStringLiteral("{Intensity}"));
  EXPECT_EQ(E("KVEExWL").Range(), QString());
  // "ffa" in lower case still marks fast filters.
  EXPECT_TRUE(mRead->FastFilters());
}

TEST_F(ReadTest, ANewMethodHoldsTheDefaultsAndIntensityMode) {
  E("KVEReadMode").UserChoose(1);
  E("KVEBG").SetValue(Variant(7.0));
  // ClearMethod returns the page to Intensity with auto lamp on, whatever the entries held before.
  mRead->ClearMethod();
  EXPECT_EQ(mRead->Mode(), UCRead::ModeIntensity);
  EXPECT_TRUE(mRead->AutoLamp());
  auto method = Method();
  EXPECT_EQ(method->Name(), QStringLiteral("New Read"));
  EXPECT_EQ(method->MethodType(), QStringLiteral("FLRead"));
  EXPECT_EQ(method->ModuleTag(), QStringLiteral("ZOLKRead:1.00.00"));
  EXPECT_EQ(method->AxisCount(), 0);
  EXPECT_EQ(method->SetupCount(), 1);
  // The method's one setup carries the serial of the simulated instrument.
  EXPECT_EQ(method->Setup(1)->ValueOf(QStringLiteral("InstSerial")).ToString(), QStringLiteral("QR6-0042"));
  const auto value = [&](const char* pKey) { return method->ParamValueOf(QLatin1String(pKey), Variant()); };
  EXPECT_EQ(value("ReadMode").ToString(), QStringLiteral("Intensity"));
  EXPECT_EQ(value("AutoLamp").ToString(), QStringLiteral("On"));
  EXPECT_EQ(value("IntTime").ToDouble(), 1);
  EXPECT_EQ(value("BG").ToDouble(), 0);
  EXPECT_EQ(value("ExWl").ToDouble(), 400);
  EXPECT_EQ(value("EmWl").ToDouble(), 500);
  EXPECT_EQ(value("ExSlit").ToDouble(), 10);
  EXPECT_EQ(value("Voltage").ToDouble(), 775);
  EXPECT_EQ(E("KVEGain").Value().ToString(), QStringLiteral("Medium"));
  // Mode 1 writes none of the polarized corrections.
  for (const char* key : {"BGIvv", "BGIvh", "GFactor"}) EXPECT_LE(method->ParamIndex(QLatin1String(key)), 0) << key;
  // In intensity mode there are two result channels: Int, then Temp in degrees Celsius.
  ASSERT_EQ(method->ResultDefCount(), 2);
  EXPECT_EQ(method->ResultDef(1)->ID(), QStringLiteral("Int"));
  EXPECT_EQ(method->ResultDef(2)->ID(), QStringLiteral("Temp"));
  EXPECT_EQ(method->ResultDef(2)->Unit(), QStringLiteral("\u00b0C"));
  ASSERT_EQ(method->OnlineResultCount(), 1);
  EXPECT_NE(std::dynamic_pointer_cast<COnlineTable>(method->OnlineResult(1)), nullptr);
}

TEST_F(ReadTest, APolarizedMethodWritesItsCorrectionsAndLeavesTheIntensityBackgroundAlone) {
  auto method = std::make_shared<CMethAcquis>();
  method->SetParamValueOf(QStringLiteral("BG"), CParamDef::TypeNumber, Variant(33.0));
  ChooseMode(UCRead::ModeAnisotropy);
  ASSERT_EQ(mRead->Mode(), UCRead::ModeAnisotropy);
  E("KVEBG").SetValue(Variant(99.0));
  E("KVEBGIvv").SetValue(Variant(4.0));
  E("KVEBGIvh").SetValue(Variant(2.0));
  E("KVEGFactor").SetValue(Variant(1.25));
  ASSERT_EQ(mRead->UpdateMethod(method), 0);
  const auto value = [&](const char* pKey) { return method->ParamValueOf(QLatin1String(pKey), Variant()).ToDouble(); };
  // A polarized mode writes no BG, so the method keeps its 33 rather than the entry's 99.
  EXPECT_EQ(value("BG"), 33);
  EXPECT_EQ(value("BGIvv"), 4);
  EXPECT_EQ(value("BGIvh"), 2);
  EXPECT_EQ(value("GFactor"), 1.25);
  ASSERT_EQ(method->ResultDefCount(), 4);
  QStringList ids;
  for (int32_t i = 1; i <= 4; ++i) ids << method->ResultDef(i)->ID();
  // The polarized channels put the mode's value first and the temperature last.
  EXPECT_EQ(ids, (QStringList{"Anis", "Ivv", "Ivh", "Temp"}));

  // Loaded again into a page in intensity mode, the mode and values return.
  mRead->ClearMethod();
  ASSERT_EQ(mRead->LoadMethod(method), 0);
  EXPECT_EQ(mRead->Mode(), UCRead::ModeAnisotropy);
  EXPECT_EQ(E("KVEGFactor").Value().ToDouble(), 1.25);
  EXPECT_EQ(E("KVEBGIvv").Value().ToDouble(), 4);
  // With the mode back, the polarized entries and the G-factor button are shown and the intensity
  // background is hidden.
  EXPECT_TRUE(E("KVEGFactor").isVisibleTo(mRead.get()));
  EXPECT_FALSE(E("KVEBG").isVisibleTo(mRead.get()));
  EXPECT_TRUE(mRead->GFactorReadButton()->isVisibleTo(mRead.get()));
}

TEST_F(ReadTest, MissingKeysLoadAsGFactorOneAndNoAutomaticLamp) {
  ChooseMode(UCRead::ModePolarization);
  auto method = Method();
  // The keys are removed from a method written in polarized mode. The entries are then given other
  // values to show that the load overrides them.
  for (const char* key : {"GFactor", "AutoLamp", "BGIvv"}) method->SetupValues()->Remove(method->ParamIndex(QLatin1String(key)));
  E("KVEGFactor").SetValue(Variant(3.0));
  E("KVEBGIvv").SetValue(Variant(8.0));
  ASSERT_EQ(mRead->LoadMethod(method), 0);
  // A missing GFactor loads as 1 and a missing BGIvv as 0, not as the values the entries held.
  EXPECT_EQ(E("KVEGFactor").Value().ToDouble(), 1);
  EXPECT_EQ(E("KVEBGIvv").Value().ToDouble(), 0);
  // The entry says what the run does, and a method written from the page
  // says it too.
  EXPECT_FALSE(mRead->AutoLamp());
  EXPECT_EQ(E("KVEAutoLamp").Value().ToString(), QStringLiteral("Off"));
  EXPECT_EQ(Method()->ParamValueOf(QStringLiteral("AutoLamp"), Variant()).ToString(), QStringLiteral("Off"));
  // A method with the key, in any letter case, switches both back on.
  method->SetParamValueOf(QStringLiteral("AutoLamp"), CParamDef::TypeText, Variant(QStringLiteral("on")));
  ASSERT_EQ(mRead->LoadMethod(method), 0);
  EXPECT_TRUE(mRead->AutoLamp());
  EXPECT_EQ(E("KVEAutoLamp").Value().ToString(), QStringLiteral("On"));
}

TEST_F(ReadTest, APolarizedModeTheInstrumentCannotReadFallsBackToIntensityAndSaysWhy) {
  ChooseMode(UCRead::ModePolarization);
  const auto polarized = Method();
  // The simulated instrument without its filter wheels.
  const auto withoutPolarizers = [this] {
    auto instrument = std::make_shared<CLumInstrument>(SLumSimSettings());
    // These accessories include no filter wheel, so no polarizer names can be found.
    instrument->Initialize({{QStringLiteral("OpticalAcc"), Variant(QStringLiteral("{EmMirror}"))}});
    mInstrument = instrument;
    CInstrumentServerFactory::SetFactory(
        [instrument]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<CLumServerObject>(instrument); });
  };
  const auto expectIntensity = [this](const char* pWanted) {
    EXPECT_EQ(mRead->Mode(), UCRead::ModeIntensity);
    EXPECT_EQ(E("KVEReadMode").Value().ToString(), QStringLiteral("Intensity"));
    EXPECT_TRUE(E("KVEBG").isVisibleTo(mRead.get()));
    EXPECT_FALSE(mRead->GFactorReadButton()->isVisibleTo(mRead.get()));
    // The shown error names the mode that was wanted, in parentheses.
    EXPECT_EQ(CAppServices::ErrorShown(),
              QStringLiteral("The filter wheels have no polarizers (%1)").arg(QLatin1String(pWanted)));
    // The page writes a method that holds, in the mode it reads.
    auto written = std::make_shared<CMethAcquis>();
    ASSERT_EQ(mRead->UpdateMethod(written), 0);
    EXPECT_EQ(written->ParamValueOf(QStringLiteral("ReadMode"), Variant()).ToString(), QStringLiteral("Intensity"));
  };

  {
    SCOPED_TRACE("a polarized method loaded on such an instrument");
    mRead.reset();
    withoutPolarizers();
    mRead = SetUpModule<UCRead>();
    // The shown error is cleared first so that only the fallback's message is seen.
    CAppServices::ShowError(QString());
    ASSERT_EQ(mRead->LoadMethod(polarized), 0);
    expectIntensity("Polarization");
  }
  {
    SCOPED_TRACE("the instrument changed under a polarized page");
    mRead.reset();
    // The full simulated instrument is installed again so that the page can first be set to a
    // polarized mode.
    InstallInstrument(SLumSimSettings());
    mRead = SetUpModule<UCRead>();
    ChooseMode(UCRead::ModeAnisotropy);
    CAppServices::ShowError(QString());
    withoutPolarizers();
    ASSERT_EQ(mRead->SetInstrument(1, mInfo), 0);
    ASSERT_EQ(mRead->UpdateConfigDisplay(), 0);
    expectIntensity("Anisotropy");
  }
}

TEST_F(ReadTest, TheStoredModeIsTheDesignWordWhateverTheListShows) {
  KVEntry& mode = E("KVEReadMode");
  // The list shows translated words. Index 1 still selects the second mode.
  mode.SetRange(QStringLiteral("{Intensit\u00e4t;Polarisation;Anisotropie}"));
  mode.UserChoose(1);
  ASSERT_EQ(mRead->Mode(), UCRead::ModePolarization);
  auto method = Method();
  // The method stores the design word "Polarization", not the shown "Polarisation".
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("ReadMode"), Variant()).ToString(), QStringLiteral("Polarization"));
  mRead->ClearMethod();
  ASSERT_EQ(mRead->LoadMethod(method), 0);
  // Loading maps the stored word back to the shown translation of the same position.
  EXPECT_EQ(mode.Value().ToString(), QStringLiteral("Polarisation"));
  EXPECT_EQ(mRead->Mode(), UCRead::ModePolarization);
}

TEST_F(ReadTest, AnInvalidEntryOfThePresentModeRefusesTheMethod) {
  // The polarized corrections do not count in intensity mode.
  E("KVEGFactor").SetValue(Variant(QStringLiteral("x")));
  auto method = std::make_shared<CMethAcquis>();
  // In intensity mode the invalid G factor is not checked, and the method is written.
  EXPECT_EQ(mRead->UpdateMethod(method), 0);

  ChooseMode(UCRead::ModePolarization);
  auto untouched = std::make_shared<CMethAcquis>();
  // In a polarized mode the same entry refuses the method. The method stays without parameters,
  // and the entry is marked.
  EXPECT_EQ(mRead->UpdateMethod(untouched), CMethodEntries::InvalidEntryError());
  EXPECT_EQ(untouched->ParamCount(), 0);
  EXPECT_TRUE(E("KVEGFactor").IsMarked());
}

TEST_F(ReadTest, GainAndMirroredEntriesFollowThePanelAndBack) {
  const auto panelValue = [&](const char* pKey) { return mRead->PanelSetup()->ValueOf(QLatin1String(pKey)); };
  E("KVEGain").UserChoose(2);  // High
  // Choosing High sets the panel voltage to 900. Custom has no voltage of its own and leaves 900
  // in place.
  EXPECT_EQ(panelValue("Voltage").ToDouble(), 900);
  E("KVEGain").UserChoose(3);  // Custom: no voltage
  EXPECT_EQ(panelValue("Voltage").ToDouble(), 900);
  E("KVEExSlit").UserEdit(QStringLiteral("5"));
  EXPECT_EQ(panelValue("ExSlit").ToDouble(), 5);

  auto setup = std::make_shared<CParamSet>();
  setup->SetValueOf(QStringLiteral("Voltage"), Variant(800.0));
  setup->SetValueOf(QStringLiteral("IntTime"), Variant(2.0));
  Args args{Variant(Variant::ObjectRef(setup))};
  // A setup shown on the panel flows back into the entries. A voltage of 800 shows as Custom, and
  // IntTime reaches its entry.
  mRead->Panel()->Call(QStringLiteral("DisplaySetup"), args);
  EXPECT_EQ(E("KVEGain").Value().ToString(), QStringLiteral("Custom"));
  EXPECT_EQ(E("KVEIntTime").Value().ToDouble(), 2);
}

TEST_F(ReadTest, CopyMethodCopiesThePageWithoutAskingTheEntries) {
  ChooseMode(UCRead::ModePolarization);
  E("KVEExWL").SetValue(Variant(99999.0));  // beyond the instrument's range
  // The out-of-range wavelength makes UpdateMethod fail, yet the copy below still works and shows
  // no error.
  ASSERT_EQ(mRead->UpdateMethod(std::make_shared<CMethAcquis>()), CMethodEntries::InvalidEntryError());
  CDesktop::SetClipboardText(QStringLiteral("untouched"));
  CAppServices::ShowError(QString());
  mRead->CopyMethodAction()->trigger();
  const QString text = CDesktop::ClipboardText();
  // The copied text is tab-separated, one entry per line, starting with the read mode.
  EXPECT_TRUE(text.startsWith(QStringLiteral("Read Mode\tPolarization\n"))) << text.toStdString();
  EXPECT_EQ(CAppServices::ErrorShown(), QString());
}

TEST_F(ReadTest, EveryChoiceListShowsItsItemsWhole) { ExpectListsShowTheirItems(*mRead); }

TEST_F(ReadTest, EveryEntryAndButtonCanBeSeenWholeInANarrowControl) { ExpectEveryControlCanBeSeenWhole(*mRead); }

TEST_F(ReadTest, WithoutTheInstrumentNoMethodIsWrittenWithoutItsSetup) {
  // Without the instrument's setup, UCRead must not write a method.
  ExpectNoMethodWithoutTheInstrumentSetup<UCRead>();
}
