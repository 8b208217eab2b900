/*
 * Tests of the UCZOLK panel on its own: the status cover and its dots, and how the accessory lists
 * of a configuration choose keys, pictures and captions. They also cover how the setup is filled
 * with defaults, merged and drawn, and the shared objects the panel hands out. Further tests cover
 * direct access and the folder it stores for every panel, translation, and the panel hosted as a
 * control reached only by name through CProgIdRegistry and CExtender. Most tests use PanelFixture,
 * whose Events lists the events raised, and read labels by object name through LabelText.
 * Translation tests reset CLocalizer so that later tests see the default texts.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>

#include "kvbase/CLocalizer.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "panel/tests/PanelTestSupport.h"
#include "platform/AxControl.h"
#include "platform/ProgIdRegistry.h"

// The panel control: status cover, accessories, setup display, the
// references it hands out, direct access and its life as a hosted control.
namespace {

TEST(PanelControlTest, StatusCoverCountsDotsAndKeepsTheCount) {
  UCZOLK panel;
  // The cover is the frame named FrmInit; the tests look it up by name.
  const QFrame* cover = panel.findChild<QFrame*>(QStringLiteral("FrmInit"));
  ASSERT_TRUE(cover);
  // Made: covered but enabled until the first status.
  EXPECT_FALSE(cover->isHidden());
  EXPECT_TRUE(panel.isEnabled());
  EXPECT_EQ(LabelText(panel, "LblStatus"), QStringLiteral("Connecting to instrument ..."));

  struct SStep {
    int32_t Status;
    const char* Text;
    bool Covered;
  };
  // Worked: status 1 adds one to three dots in turn (1, 2, 3, 1, 2). Status 0 shows the offline
  // text but leaves the dot count, so the next 1 goes on to three dots. Any status of 2 or more
  // uncovers and enables the panel without touching the text. A negative status covers it again,
  // also with the text unchanged. The panel is enabled exactly when it is uncovered.
  const SStep steps[] = {
      {1, "Connecting to instrument.", true},   {1, "Connecting to instrument..", true},
      {1, "Connecting to instrument...", true}, {1, "Connecting to instrument.", true},
      {1, "Connecting to instrument..", true},  {0, "Instrument offline...", true},
      // The count goes on from where it was.
      {1, "Connecting to instrument...", true},
      // Ready from 2 on; other values leave the text.
      {5, "Connecting to instrument...", false}, {-1, "Connecting to instrument...", true},
      {2, "Connecting to instrument...", false},
  };
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.Status);
    panel.DisplayStatus(step.Status);
    EXPECT_EQ(LabelText(panel, "LblStatus"), QLatin1String(step.Text));
    EXPECT_EQ(cover->isHidden(), !step.Covered);
    EXPECT_EQ(panel.isEnabled(), !step.Covered);
  }
}

TEST(PanelControlTest, StatusTextsComeFromTheLanguage) {
  // A message is given as key, tab and text. The panel appends the three dots to the translated
  // offline text itself.
  CLocalizer::SetMessages({QStringLiteral("MsgOffline\tGerät nicht bereit")}, {});
  UCZOLK panel;
  panel.DisplayStatus(0);
  EXPECT_EQ(LabelText(panel, "LblStatus"), QStringLiteral("Gerät nicht bereit..."));
  CLocalizer::Reset();
}

TEST(PanelControlTest, AccessoryListsChooseKeysPicturesAndCaptions) {
  struct SCase {
    const char* Name;
    const char* Optical;
    const char* Sample;
    const char* ExKey;
    const char* EmKey;
    const char* SampleKey;
    const char* SamplePicture;
    const char* SampleCaption;
  };
  // Worked cases: a sample list with no known name falls back to CellHolder. A stirrer turns a
  // cell holder into BioKin but leaves a cell changer alone, and an autosampler wins over a plate
  // reader. A Peltier keeps its own key and caption but is drawn with the BioKin picture. On the
  // optical side a fast filter wins over a filter wheel on the same side. Wheel names match
  // regardless of case and give the shorter keys ExFilter and EmFilter, and an empty key means
  // that side has no accessory.
  const SCase cases[] = {
      {"nothing named gives the cell holder", "", "{Something}", "", "", "CellHolder", "CellHolder", "Cell Holder"},
      {"stirrer makes a cell holder bio-kinetic", "", "{CellHolder;Stirrer}", "", "", "BioKin", "BioKin", "Bio Kinetics"},
      {"stirrer leaves the cell changer", "", "{CellChanger4;Stirrer}", "", "", "CellChanger4", "CellChanger4",
       "Cell Changer"},
      {"autosampler beats the plate reader", "", "{WPR;Autosampler}", "", "", "AS", "AS", "Autosampler"},
      {"Peltier is drawn as bio-kinetics", "", "{CellHolder;Peltier}", "", "", "Peltier", "BioKin", "Peltier"},
      {"temperature sensor", "", "{tempsensor}", "", "", "BioKin", "BioKin", "Bio Kinetics"},
      {"sipper", "", "{Sipper}", "", "", "Sipper", "Sipper", "Sipper"},
      {"plate reader", "", "{WPR}", "", "", "WPR", "WPR", "Well Plate Reader"},
      {"a fast filter beats the wheel", "{ExFilterWheel;ExFFA;EmFilterWheel}", "", "ExFFA", "EmFilter", "CellHolder",
       "CellHolder", "Cell Holder"},
      {"wheels on both sides, any case", "{exfilterwheel;EMFILTERWHEEL}", "", "ExFilter", "EmFilter", "CellHolder",
       "CellHolder", "Cell Holder"},
      {"emission fast filter alone", "{EmFFA}", "", "", "EmFFA", "CellHolder", "CellHolder", "Cell Holder"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Name);
    UCZOLK panel;
    // The keys and pictures are checked only after DisplayConfig has drawn the configuration that
    // InitConfig stored.
    panel.InitConfig(*AccessoryConfig(QLatin1String(c.Optical), QLatin1String(c.Sample)));
    panel.DisplayConfig();
    EXPECT_EQ(panel.ExOptAccKey(), QLatin1String(c.ExKey));
    EXPECT_EQ(panel.EmOptAccKey(), QLatin1String(c.EmKey));
    EXPECT_EQ(panel.SmplAccKey(), QLatin1String(c.SampleKey));
    EXPECT_EQ(panel.PictureKey(EPicture::SmplAcc), QLatin1String(c.SamplePicture));
    EXPECT_EQ(LabelText(panel, "LblSmplAcc"), QLatin1String(c.SampleCaption));
    EXPECT_FALSE(panel.Picture(EPicture::SmplAcc)->isHidden());
    // An optical accessory shows its picture, caption and value; none hides
    // all three.
    struct SSide {
      const char* Key;
      EPicture Picture;
      const char* Caption;
      const char* Value;
    };
    for (const SSide& side : {SSide{c.ExKey, EPicture::OptAccEx, "LblOptAccEx", "LblAccOptExVal"},
                              SSide{c.EmKey, EPicture::OptAccEm, "LblOptAccEm", "LblAccOptEmVal"}}) {
      // An empty expected key means nothing is fitted on that side, so picture, caption and value
      // must all be hidden.
      const bool fitted = *side.Key != '\0';
      EXPECT_EQ(panel.Picture(side.Picture)->isHidden(), !fitted) << side.Caption;
      EXPECT_EQ(panel.findChild<QLabel*>(QLatin1String(side.Caption))->isHidden(), !fitted);
      EXPECT_EQ(panel.findChild<QLabel*>(QLatin1String(side.Value))->isHidden(), !fitted);
      if (fitted) {
        EXPECT_EQ(panel.PictureKey(side.Picture), QLatin1String(side.Key));
        // The caption of an optical accessory is its key.
        EXPECT_EQ(LabelText(panel, side.Caption), QLatin1String(side.Key));
      }
    }
  }
}

TEST(PanelControlTest, ConfigurationWithoutAccessoryPropertiesStillShowsIdentity) {
  // No accessory properties at all: a cell holder, no optical accessories,
  // and the identity is shown all the same.
  CInstInfo info;
  // Only the identity is set; there is no optical or sample accessory property at all.
  info.SetName(QStringLiteral("Bench"));
  info.SetSerialNo(QStringLiteral("S-1"));
  info.SetValidationDate(45292);  // 2024-01-01
  UCZOLK panel;
  panel.InitConfig(info);
  panel.DisplayConfig();
  EXPECT_EQ(panel.SmplAccKey(), QStringLiteral("CellHolder"));
  EXPECT_TRUE(panel.Picture(EPicture::OptAccEx)->isHidden());
  EXPECT_EQ(LabelText(panel, "LblInstName"), QStringLiteral("Bench"));
  EXPECT_EQ(LabelText(panel, "LblSerNo"), QStringLiteral("S-1"));
  EXPECT_EQ(LabelText(panel, "LblValidated"), CConvert::FormatDate(45292, QStringLiteral("Short Date")));
  // The panel keeps its own copy.
  info.SetName(QStringLiteral("Changed"));
  EXPECT_EQ(panel.ConfigRef()->Name(), QStringLiteral("Bench"));

  // The name typed in the configuration dialog is the record's name.
  info.SetProp(QStringLiteral("InstName"), Variant(QStringLiteral("Lab 3 reader")));
  panel.InitConfig(info);
  panel.DisplayConfig();
  EXPECT_EQ(LabelText(panel, "LblInstName"), QStringLiteral("Lab 3 reader"));
  EXPECT_EQ(panel.ConfigRef()->Name(), QStringLiteral("Lab 3 reader"));
}

TEST(PanelControlTest, ClearWritesTheDefaultSetup) {
  PanelFixture f;
  f.Panel->Clear();
  const CParamSet& setup = *f.Panel->SetupRef();
  struct SDefault {
    const char* Key;
    Variant Value;
  };
  // The array follows the order of ESetupKey: the pointer difference below turns each row into its
  // enum value, so reordering rows breaks the key index check. Indexes are 1-based, so a found key
  // is above 0.
  const SDefault defaults[] = {
      {"Lamp", Variant("On")},        {"LumMode", Variant("Fluor")},    {"PhosDelay", Variant(1)},
      {"PhosCycle", Variant(20)},     {"PhosGate", Variant(1)},         {"PhosFlash", Variant(1)},
      {"ExCorr", Variant("On")},      {"ExWl", Variant(400)},           {"EmWl", Variant(500)},
      {"ExSlit", Variant(10)},        {"EmSlit", Variant(10)},          {"EmCutFilter", Variant("Clear")},
      {"EmMirror", Variant("Out")},   {"EmFilter", Variant("Clear")},   {"ExFilter", Variant("Clear")},
      {"IntTime", Variant(1.0)},      {"Voltage", Variant(775)},
  };
  // Clear fills all 17 described keys with their defaults.
  EXPECT_EQ(setup.Count(), 17);
  for (const SDefault& d : defaults) {
    SCOPED_TRACE(d.Key);
    const int32_t index = setup.IndexOf(QLatin1String(d.Key));
    ASSERT_GT(index, 0);
    EXPECT_EQ(setup.Value(index).ToString(), d.Value.ToString());
    EXPECT_EQ(f.Panel->SetupKeyIndex(static_cast<ESetupKey>(&d - defaults)), index);
  }
  EXPECT_EQ(f.Events, QStringList{QStringLiteral("SetupChanged")});
  // The gain goes to the instrument in its definition's stored form.
  const int32_t voltage = setup.IndexOf(QStringLiteral("Voltage"));
  // Formatting by the key's definition turns the stored value into the text sent to the
  // instrument.
  EXPECT_EQ(CConvert::FormatByDef(setup.Value(voltage), setup.Def(voltage)), QStringLiteral("775"));
}

TEST(PanelControlTest, DescriptionWithoutSomeKeysClearsAndDrawsTheOthers) {
  // An instrument that describes neither the lamp nor the excitation
  // wavelength: the others take their defaults, the drawing shows what it
  // has, and nothing is written out of place.
  auto desc = SimSetupDesc();
  desc->Remove(desc->IndexOf(QStringLiteral("Lamp")));
  desc->Remove(desc->IndexOf(QStringLiteral("ExWl")));
  PanelFixture f(AccessoryConfig(QString(), QString()), desc);
  // A key missing from the description has no index above 0, which is how the panel knows to skip
  // it.
  EXPECT_LE(f.Panel->SetupKeyIndex(ESetupKey::Lamp), 0);
  f.Panel->Clear();
  const CParamSet& setup = *f.Panel->SetupRef();
  EXPECT_EQ(setup.Count(), 15);
  EXPECT_EQ(setup.ValueOf(QStringLiteral("EmWl")).ToLong(), 500);
  EXPECT_EQ(setup.ValueOf(QStringLiteral("LumMode")).ToString(), QStringLiteral("Fluor"));
  EXPECT_EQ(f.Panel->PictureKey(EPicture::Src), QStringLiteral("LampOn"));
  // The excitation value is missing, so its label shows zero, while the emission label shows 500
  // with one decimal.
  EXPECT_EQ(LabelText(*f.Panel, "LblExMonoStat"), QStringLiteral("0.0"));
  EXPECT_EQ(LabelText(*f.Panel, "LblEmMonoStat"), QStringLiteral("500.0"));
  EXPECT_EQ(f.Events, QStringList{QStringLiteral("SetupChanged")});
}

TEST(PanelControlTest, DisplaySetupTakesOnlyTheKeysItIsGiven) {
  PanelFixture f;
  CParamSet only;
  // The key exwl matches ExWl regardless of case. The unknown key is dropped, so the count stays
  // 17, and keys not given keep their values, such as EmWl at 500.
  only.SetValueOf(QStringLiteral("exwl"), Variant(350.0));
  only.SetValueOf(QStringLiteral("Unknown"), Variant(1));
  f.Panel->DisplaySetup(only);
  const CParamSet& setup = *f.Panel->SetupRef();
  EXPECT_EQ(setup.Count(), 17);
  EXPECT_DOUBLE_EQ(setup.ValueOf(QStringLiteral("ExWl")).ToDouble(), 350.0);
  EXPECT_EQ(setup.ValueOf(QStringLiteral("EmWl")).ToLong(), 500);
  EXPECT_EQ(LabelText(*f.Panel, "LblExMonoStat"), QStringLiteral("350.0"));
  EXPECT_EQ(f.Events, QStringList{QStringLiteral("SetupChanged")});
}

TEST(PanelControlTest, DisplaySingleSetupStoresAKnownKeyWithoutAnEvent) {
  PanelFixture f;
  // An unknown key is ignored and adds nothing. None of these three calls raises an event.
  f.Panel->DisplaySingleSetup(QStringLiteral("NoSuchKey"), Variant(1));
  EXPECT_EQ(f.Panel->SetupRef()->Count(), 17);
  f.Panel->DisplaySingleSetup(QStringLiteral("Voltage"), Variant(900));
  EXPECT_EQ(LabelText(*f.Panel, "LbLVoltage"), QStringLiteral("900"));
  f.Panel->DisplaySingleSetup(QStringLiteral("IntTime"), Variant(0.5));
  EXPECT_DOUBLE_EQ(f.Panel->SetupRef()->ValueOf(QStringLiteral("IntTime")).ToDouble(), 0.5);
  EXPECT_TRUE(f.Events.isEmpty());
}

TEST(PanelControlTest, ReferencesAreThePanelsOwnObjects) {
  PanelFixture f;
  // Each call returns the same shared object. Edits through it show up after DisplayCurrentSetup
  // or DisplayConfig, and those redraws raise no event.
  EXPECT_EQ(f.Panel->SetupRef(), f.Panel->SetupRef());
  f.Panel->SetupRef()->SetValueOf(QStringLiteral("Lamp"), Variant("Off"));
  f.Panel->DisplayCurrentSetup();
  EXPECT_EQ(f.Panel->PictureKey(EPicture::Src), QStringLiteral("LampOff"));
  f.Panel->ConfigRef()->SetProp(QStringLiteral("SampleAcc"), Variant("{Sipper}"));
  f.Panel->DisplayConfig();
  EXPECT_EQ(f.Panel->SmplAccKey(), QStringLiteral("Sipper"));
  EXPECT_TRUE(f.Events.isEmpty());
}

TEST(PanelControlTest, DirectAccessShowsTheIdentityAndKeepsTheFolder) {
  PanelFixture f;
  const QFrame* identity = f.Panel->findChild<QFrame*>(QStringLiteral("FrmInstInfo"));
  EXPECT_TRUE(identity->isHidden());
  EXPECT_FALSE(f.Panel->InstAccessEnabled());
  EXPECT_EQ(f.Panel->Inst(), nullptr);
  auto proxy = std::make_shared<CZOLKProxy>(nullptr);
  // Direct access shows the identity frame and keeps the proxy and the calibration right.
  f.Panel->EnableDirectAccess(proxy, true, QStringLiteral("/cfg/one"));
  EXPECT_FALSE(identity->isHidden());
  EXPECT_TRUE(f.Panel->InstAccessEnabled());
  EXPECT_TRUE(f.Panel->AllowCalib());
  EXPECT_EQ(f.Panel->Inst(), proxy);
  // Another panel's call replaces the folder for all of them.
  UCZOLK second;
  // The folder is stored once for every panel, while AllowCalib stays per panel, so the first
  // panel keeps its right.
  second.EnableDirectAccess(proxy, false, QStringLiteral("/cfg/two"));
  EXPECT_EQ(UCZOLK::PanelConfigDir(), QStringLiteral("/cfg/two"));
  EXPECT_TRUE(f.Panel->AllowCalib());
}

TEST(PanelControlTest, LocalizeControlTranslatesFromItsSection) {
  // Keys take the form ControlName.Caption inside the [UCZOLK] section. Labels that are not listed
  // keep their own captions.
  CLocalizer::LangTable().LoadFromText(
      QStringLiteral("[UCZOLK]\nLblSource.Caption=Quelle\nLblCapInstName.Caption=Gerät :\n"));
  UCZOLK panel;
  panel.LocalizeControl();
  EXPECT_EQ(LabelText(panel, "LblSource"), QStringLiteral("Quelle"));
  EXPECT_EQ(LabelText(panel, "LblCapInstName"), QStringLiteral("Gerät :"));
  EXPECT_EQ(LabelText(panel, "LblDetector"), QStringLiteral("Detector"));
  CLocalizer::Reset();
  // Without a section nothing changes and nothing fails.
  UCZOLK plain;
  plain.LocalizeControl();
  EXPECT_EQ(LabelText(plain, "LblSource"), QStringLiteral("Source"));
}

// The panel as a module hosts it: made by ProgID from the control library,
// called only by name, heard only through its extender.
TEST(PanelControlTest, HostedPanelAnswersByNameAndStopsRaisingOnRelease) {
  QWidget host;
  // The control is made by ProgID as a child of the host; on failure LastLoadError gives the
  // reason shown in the assertion.
  CAxControl* control = CProgIdRegistry::Instance().CreateControl(QStringLiteral("ZOLKUI.UCZOLK"), &host);
  ASSERT_TRUE(control) << CProgIdRegistry::Instance().LastLoadError(QStringLiteral("ZOLKUI.UCZOLK")).toStdString();
  CExtender extender(QStringLiteral("UCZOLK1"), control);
  QStringList events;
  // Events reach the test only through the extender's handler.
  extender.SetEventHandler([&](CExtender&, const QString& pName, Args&) { events << pName; });
  CAutoObject& panel = *extender.Object();

  auto info = AccessoryConfig(QStringLiteral("{EmFFA}"), QStringLiteral("{Autosampler}"));
  // Every argument is a Variant, and objects travel wrapped by ObjectRef. Of these calls only
  // Clear raises an event; DisplaySingleSetup raises none.
  panel.Call(QStringLiteral("InitConfig"), {Variant(Variant::ObjectRef(info))});
  panel.Call(QStringLiteral("DisplayConfig"));
  panel.Call(QStringLiteral("InitSetup"), {Variant(Variant::ObjectRef(SimSetupDesc()))});
  panel.Call(QStringLiteral("DisplayStatus"), {Variant(2)});
  panel.Call(QStringLiteral("Clear"));
  panel.Call(QStringLiteral("DisplaySingleSetup"), {Variant("EmWl"), Variant(610)});
  EXPECT_EQ(events, QStringList{QStringLiteral("SetupChanged")});

  // SetupRef comes back as an object that converts to CParamSet. It holds the 610 just written, so
  // it is the panel's own setup.
  auto setup = panel.Call(QStringLiteral("SetupRef")).ToObjectAs<CParamSet>();
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->ValueOf(QStringLiteral("EmWl")).ToLong(), 610);
  auto config = panel.Call(QStringLiteral("ConfigRef")).ToObjectAs<CInstInfo>();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->Prop(QStringLiteral("SampleAcc")).ToString(), QStringLiteral("{Autosampler}"));
  EXPECT_FALSE(panel.Get(QStringLiteral("InstAccessEnabled")).ToBool());
  EXPECT_EQ(panel.Get(QStringLiteral("Inst")).ToObject(), nullptr);

  // The proxy the manual module hands over is reached by name.
  auto proxy = std::make_shared<CZOLKProxy>(std::make_unique<CLumServerObject>(std::make_shared<CLumInstrument>()));
  proxy->Reset();
  ASSERT_EQ(proxy->Initialize(*info), 0);
  ASSERT_EQ(proxy->WaitInitialized(), 0);
  panel.Call(QStringLiteral("EnableDirectAccess"),
             {Variant(Variant::ObjectRef(proxy)), Variant(false), Variant(QStringLiteral("/cfg"))});
  EXPECT_TRUE(panel.Get(QStringLiteral("InstAccessEnabled")).ToBool());
  auto inst = panel.Get(QStringLiteral("Inst")).ToObject();
  ASSERT_EQ(inst, proxy);
  // The second argument is an output slot: ReadProperty returns 0 and fills read[1] with the
  // lamp's value.
  Args read{Variant("Lamp"), Variant(QString())};
  EXPECT_EQ(inst->Call(QStringLiteral("ReadProperty"), read).ToLong(), 0);
  EXPECT_FALSE(read[1].ToString().isEmpty());

  // A wrong object is refused before anything changes.
  EXPECT_EQ(ErrorOf([&] { panel.Call(QStringLiteral("InitConfig"), {Variant(Variant::ObjectRef(setup))}); }),
            PlatformError::TypeMismatch);

  panel.Call(QStringLiteral("LocalizeControl"));
  // After ReleaseExtender, Clear raises nothing more, so the single SetupChanged from earlier
  // stays the only event.
  panel.Call(QStringLiteral("ReleaseExtender"));
  panel.Call(QStringLiteral("Clear"));
  EXPECT_EQ(events, QStringList{QStringLiteral("SetupChanged")});
}

TEST(PanelControlTest, ReleaseLetsTheDialogsDropTheirPanel) {
  ProbeDialogs dialogs;
  PanelFixture f;
  CProbeDlg& setupDialog = ProbeDialogs::Of(EPanelDlg::LS);
  // Setup binds the shared setup dialog to this panel and its setup.
  ASSERT_EQ(setupDialog.Setup(f.Panel.get(), QStringLiteral("Lamp"), f.Panel->SetupRef()), 0);
  EXPECT_EQ(setupDialog.Panel(), f.Panel.get());
  // Releasing unbinds the dialog, so Panel() is null and Status() fails with ObjectVariableNotSet
  // rather than reaching a panel that is going away.
  f.Panel->ReleaseExtender();
  EXPECT_EQ(setupDialog.Panel(), nullptr);
  EXPECT_EQ(ErrorOf([&] { setupDialog.Status(); }), PlatformError::ObjectVariableNotSet);
  f.Panel->Clear();
  EXPECT_TRUE(f.Events.isEmpty());
}

TEST(PanelControlTest, PanelsLoadTheSharedDialogsAndTheLastOneUnloadsThem) {
  ProbeDialogs dialogs;
  // ProbeDialogs ensures that no shared dialog is loaded when the test starts.
  for (EPanelDlg kind : {EPanelDlg::LS, EPanelDlg::Acc, EPanelDlg::LSCalib, EPanelDlg::AccCalib})
    EXPECT_FALSE(PanelDialogs::IsLoaded(kind));
  // The first panel made loads all four dialogs, and the second panel reuses the same instances.
  auto first = std::make_unique<UCZOLK>();
  CPanelDlg* shared = PanelDialogs::Dialog(EPanelDlg::Acc);
  for (EPanelDlg kind : {EPanelDlg::LS, EPanelDlg::Acc, EPanelDlg::LSCalib, EPanelDlg::AccCalib})
    EXPECT_TRUE(PanelDialogs::IsLoaded(kind));
  UCZOLK second;
  EXPECT_EQ(PanelDialogs::Dialog(EPanelDlg::Acc), shared);
  // A panel that ends unloads them; the next use loads them again.
  first.reset();
  EXPECT_FALSE(PanelDialogs::IsLoaded(EPanelDlg::Acc));
  ASSERT_TRUE(PanelDialogs::Dialog(EPanelDlg::Acc));
  EXPECT_TRUE(PanelDialogs::IsLoaded(EPanelDlg::Acc));
}

}  // namespace
