/*
 * Tests that drive DlgLS, the setup dialog, on a SimPanel. A page is opened by component name
 * against the panel's setup and edited with UserChoose or UserEdit as a user would. OKClick then
 * sends the page's values in a fixed order, recorded in sim.Log, and stores in the setup what the
 * instrument took. Refusals are injected through Settings.FailNext as "key:error", and Direct =
 * false gives a panel where OK only writes the setup. Other checks cover page heights, hidden
 * entries and enabled states as the page follows the luminescence mode and the emission mirror.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "panel/DlgLS.h"
#include "panel/tests/SimPanel.h"

// The spectrometer setup dialog on the simulated instrument: what each
// page sends and stores, the tokens behind translated lists, the pages
// that follow the luminescence mode and the mirror, and dark current.
namespace {

KVButton& DarkCurrentOf(const CPanelDlg& pDialog) {
  // The dark-current button is found by object name; the lookup is not checked.
  return *pDialog.findChild<KVButton*>(QStringLiteral("KVBDarkCurrent"));
}

// Opens the page of pComponent on the panel's setup.
void Open(DlgLS& pDialog, SimPanel& pSim, const char* pComponent) {
  // A failing ASSERT here returns only from this helper, not from the test.
  ASSERT_EQ(pDialog.Setup(pSim.Panel.get(), QLatin1String(pComponent), pSim.Panel->SetupRef()), 0) << pComponent;
}

// Builds the expected command log from plain C strings.
QStringList Lines(std::initializer_list<const char*> pLines) {
  QStringList lines;
  for (const char* line : pLines) lines << QLatin1String(line);
  return lines;
}

TEST(DlgLSTest, EachPageSendsItsValuesInOrderAndStoresWhatTheInstrumentTook) {
  struct SCase {
    const char* Name;
    const char* Component;
    std::function<void(DlgLS&)> Edit;
    QStringList Sent;
    const char* Key;  // a setup key the page changed
    const char* Stored;
  };
  // OK sends the whole page, not just the edited value. The Lamp page sends mode, lamp, four
  // timing values and ExCorr, with "Enable Phos" between them. Delay and gate go with two decimals
  // and wavelengths and slits with one, so "350" goes out as "350.0".
  const SCase cases[] = {
      {"lamp and mode", "Lamp", [](DlgLS& d) { EntryOf(d, "KVELumMode").UserChoose(1); },
       Lines({"Set LumMode=Phos", "Set Lamp=On", "Set PhosDelay=1.00", "Set PhosCycle=20", "Set PhosGate=1.00",
              "Set PhosFlash=1", "Enable Phos", "Set ExCorr=On"}),
       "LumMode", "Phos"},
      {"excitation", "ExWl", [](DlgLS& d) { EntryOf(d, "KVEExWl").UserEdit("350"); },
       Lines({"Set ExSlit=10.0", "Set ExWl=350.0"}), "ExWl", "350"},
      // The mirror moves out before the monochromator is set...
      {"emission, mirror out", "EmWl", [](DlgLS& d) { EntryOf(d, "KVEEmWl").UserEdit("600"); },
       Lines({"Set EmSlit=10.0", "Set EmMirror=Out", "Set EmWl=600.0", "Set EmSlit=10.0", "Set EmCutFilter=Clear"}),
       "EmWl", "600"},
      // ... and in only after it.
      {"emission, mirror in", "EmWl", [](DlgLS& d) { EntryOf(d, "KVEEmMirror").UserChoose(1); },
       Lines({"Set EmSlit=10.0", "Set EmWl=800.0", "Set EmSlit=10.0", "Set EmCutFilter=Clear", "Set EmMirror=In"}),
       "EmMirror", "In"},
      {"gain", "Voltage", [](DlgLS& d) { EntryOf(d, "KVEVoltage").UserEdit("600"); }, Lines({"Set Voltage=600"}),
       "Voltage", "600"},
      {"excitation wheel", "ExFilter", [](DlgLS& d) { EntryOf(d, "KVEAccExFilter").UserChoose(2); },
       Lines({"Set ExFilter=Ver"}), "ExFilter", "Ver"},
      {"emission wheel", "EmFilter", [](DlgLS& d) { EntryOf(d, "KVEAccEmFilter").UserChoose(5); },
       Lines({"Set EmFilter=Dark"}), "EmFilter", "Dark"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SimPanel sim;
    DlgLS dialog;
    Open(dialog, sim, c.Component);
    c.Edit(dialog);
    dialog.OKClick();
    EXPECT_TRUE(dialog.Ok());
    EXPECT_EQ(*sim.Log, c.Sent);
    EXPECT_EQ(sim.Setup(c.Key).ToString(), QLatin1String(c.Stored));
    // Only the text before the first '.' of the instrument's value is compared, so "350.0" matches
    // the stored "350".
    EXPECT_EQ(sim.Current(c.Key).section(QLatin1Char('.'), 0, 0), QLatin1String(c.Stored));
  }
}

TEST(DlgLSTest, FastFilterPagesShowAndSetTheFilterPosition) {
  SimPanel::SOptions options;
  options.OpticalAcc = QStringLiteral("{ExFFA;EmFFA}");
  SimPanel sim(options);
  // The FFA page shows and sets the position held under ExFilter or EmFilter. Choice 5 is the
  // sixth item, "Shut", and choice 0 on the emission page stores "Block".
  sim.Panel->DisplaySingleSetup(QStringLiteral("ExFilter"), Variant("Hor"));
  DlgLS dialog;
  Open(dialog, sim, "ExFFA");
  KVEntry& ffa = EntryOf(dialog, "KVEAccExFFA");
  EXPECT_EQ(ffa.Range(), QStringLiteral("{Block;Clear;Hor;Ver;F4;Shut}"));
  EXPECT_EQ(ffa.Value().ToString(), QStringLiteral("Hor"));
  ffa.UserChoose(5);
  dialog.OKClick();
  EXPECT_EQ(*sim.Log, QStringList{QStringLiteral("Set ExFilter=Shut")});
  EXPECT_EQ(sim.Setup("ExFilter").ToString(), QStringLiteral("Shut"));

  Open(dialog, sim, "EmFFA");
  EntryOf(dialog, "KVEAccEmFFA").UserChoose(0);
  dialog.OKClick();
  EXPECT_EQ(sim.Setup("EmFilter").ToString(), QStringLiteral("Block"));
}

// Without direct access nothing is logged, and values are stored as entered: "2.5" stays "2.5",
// not the "2.50" that would be sent. Choice 1 is "Off" in both the lamp list and the ExCorr list.
TEST(DlgLSTest, WithoutDirectAccessOKOnlyWritesTheSetup) {
  SimPanel::SOptions options;
  options.Direct = false;
  SimPanel sim(options);
  DlgLS dialog;
  Open(dialog, sim, "Lamp");
  EntryOf(dialog, "KVELumMode").UserChoose(1);
  EntryOf(dialog, "KVELamp").UserChoose(1);
  EntryOf(dialog, "KVEDelay").UserEdit("2.5");
  EntryOf(dialog, "KVECycle").UserEdit("40");
  EntryOf(dialog, "KVEGate").UserEdit("3");
  EntryOf(dialog, "KVEFlash").UserEdit("4");
  EntryOf(dialog, "KVEExCorr").UserChoose(1);
  dialog.OKClick();
  EXPECT_TRUE(dialog.Ok());
  EXPECT_TRUE(sim.Log->isEmpty()) << sim.Log->join(QLatin1Char(' ')).toStdString();
  const std::pair<const char*, const char*> stored[] = {{"LumMode", "Phos"}, {"Lamp", "Off"},   {"PhosDelay", "2.5"},
                                                        {"PhosCycle", "40"}, {"PhosGate", "3"}, {"PhosFlash", "4"},
                                                        {"ExCorr", "Off"}};
  for (const auto& [key, value] : stored) EXPECT_EQ(sim.Setup(key).ToString(), QLatin1String(value)) << key;
}

TEST(DlgLSTest, ARefusedValueEndsThePageAndKeepsItAndTheRest) {
  SimPanel::SOptions options;
  // The simulated instrument refuses the PhosCycle command, so the log stops right after it.
  // Values taken before it (LumMode, PhosDelay) are stored, while PhosCycle, PhosGate and ExCorr
  // keep 20, 1 and "On".
  options.Settings.FailNext = QStringLiteral("PhosCycle:LumInvValue");
  SimPanel sim(options);
  DlgLS dialog;
  Open(dialog, sim, "Lamp");
  EntryOf(dialog, "KVELumMode").UserChoose(1);
  EntryOf(dialog, "KVEDelay").UserEdit("2");
  EntryOf(dialog, "KVECycle").UserEdit("50");
  EntryOf(dialog, "KVEGate").UserEdit("5");
  EntryOf(dialog, "KVEExCorr").UserChoose(1);
  CAppServices::ShowError(QString());
  dialog.OKClick();

  EXPECT_FALSE(dialog.Ok());
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());
  EXPECT_EQ(*sim.Log, Lines({"Set LumMode=Phos", "Set Lamp=On", "Set PhosDelay=2.00", "Set PhosCycle=50"}));
  // Taken before the refusal: stored; the refused one and those after it
  // keep their values.
  EXPECT_EQ(sim.Setup("LumMode").ToString(), QStringLiteral("Phos"));
  EXPECT_EQ(sim.Setup("PhosDelay").ToDouble(), 2.0);
  EXPECT_EQ(sim.Setup("PhosCycle").ToDouble(), 20.0);
  EXPECT_EQ(sim.Setup("PhosGate").ToDouble(), 1.0);
  EXPECT_EQ(sim.Setup("ExCorr").ToString(), QStringLiteral("On"));
  // The dialog stays open for another try.
  EXPECT_TRUE(dialog.OKButton()->isEnabled());
  EXPECT_TRUE(dialog.CancelButton()->isEnabled());
}

// The displayed range is replaced with translated items before the page opens. The stored token
// picks the item at its position, so "biolum", matched regardless of case, shows the third item.
// Choosing item 0 stores the token "Fluor", not "Fluoreszenz".
TEST(DlgLSTest, TranslatedListsShowTheItemAtTheTokensPosition) {
  SimPanel::SOptions options;
  options.Direct = false;
  SimPanel sim(options);
  sim.Panel->DisplaySingleSetup(QStringLiteral("LumMode"), Variant("biolum"));
  sim.Panel->DisplaySingleSetup(QStringLiteral("Lamp"), Variant("Off"));
  DlgLS dialog;
  // What a language table makes of the lists.
  EntryOf(dialog, "KVELumMode").SetRange(QStringLiteral("{Fluoreszenz;Phosphoreszenz;Biolumineszenz}"));
  EntryOf(dialog, "KVELamp").SetRange(QStringLiteral("{Ein;Aus}"));
  Open(dialog, sim, "Lamp");
  EXPECT_EQ(EntryOf(dialog, "KVELumMode").Value().ToString(), QStringLiteral("Biolumineszenz"));
  EXPECT_EQ(EntryOf(dialog, "KVELamp").Value().ToString(), QStringLiteral("Aus"));

  EntryOf(dialog, "KVELumMode").UserChoose(0);
  dialog.OKClick();
  EXPECT_EQ(sim.Setup("LumMode").ToString(), QStringLiteral("Fluor"));
  EXPECT_EQ(sim.Setup("Lamp").ToString(), QStringLiteral("Off"));
}

// The frame is 1400 twips in fluorescence. With the timing entries it is 2835, or 3235 under
// direct access, 400 more, and the window adds 530 to the frame.
TEST(DlgLSTest, PageOneFollowsTheModeAndDirectAccess) {
  struct SCase {
    const char* Mode;
    bool Direct;
    int FrameHeight;
    bool TimingShown;
  };
  const SCase cases[] = {
      {"Fluor", false, 1400, false}, {"Fluor", true, 1400, false}, {"Phos", false, 2835, true},
      {"Phos", true, 3235, true},    {"Biolum", true, 3235, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.Mode) + (c.Direct ? " direct" : ""));
    SimPanel::SOptions options;
    options.Direct = c.Direct;
    SimPanel sim(options);
    sim.Panel->DisplaySingleSetup(QStringLiteral("LumMode"), Variant(c.Mode));
    DlgLS dialog;
    Open(dialog, sim, "Lamp");
    EXPECT_EQ(dialog.Dlg(1)->height(), CTwips::ToPixelsY(c.FrameHeight));
    EXPECT_EQ(dialog.WindowHeightTwips(), c.FrameHeight + 530);
    for (const char* timing : {"KVEDelay", "KVEGate", "KVECycle", "KVEFlash"})
      EXPECT_EQ(EntryOf(dialog, timing).isHidden(), !c.TimingShown) << timing;
    // Under direct access the button is set visible, though in
    // fluorescence it stands below the page's edge.
    EXPECT_EQ(DarkCurrentOf(dialog).isHidden(), !c.Direct);
  }
  // Choosing the mode rearranges the page at once.
  SimPanel sim;
  DlgLS dialog;
  Open(dialog, sim, "Lamp");
  // Choice 2 is Biolum, so the window grows at once to 3235 + 530 = 3765; choice 0 brings it back
  // to 1930.
  EntryOf(dialog, "KVELumMode").UserChoose(2);
  EXPECT_EQ(dialog.WindowHeightTwips(), 3235 + 530);
  EntryOf(dialog, "KVELumMode").UserChoose(0);
  EXPECT_EQ(dialog.WindowHeightTwips(), 1400 + 530);
}

// A delay of 9500 blocks OK only in Phos and Biolum. There the delay entry is marked and nothing
// is written, so Lamp stays "On". In Fluor the hidden delay is not checked and is stored unchanged
// along with the lamp.
TEST(DlgLSTest, PhosphorescenceTimingCountsOnlyInItsModes) {
  struct SCase {
    const char* Mode;
    bool Blocks;
  };
  for (const SCase& c : {SCase{"Fluor", false}, SCase{"Phos", true}, SCase{"Biolum", true}}) {
    SCOPED_TRACE(c.Mode);
    SimPanel::SOptions options;
    options.Direct = false;
    SimPanel sim(options);
    sim.Panel->DisplaySingleSetup(QStringLiteral("LumMode"), Variant(c.Mode));
    sim.Panel->DisplaySingleSetup(QStringLiteral("PhosDelay"), Variant(9500));
    DlgLS dialog;
    Open(dialog, sim, "Lamp");
    EntryOf(dialog, "KVELamp").UserChoose(1);
    dialog.OKClick();
    EXPECT_EQ(dialog.Ok(), !c.Blocks);
    EXPECT_EQ(EntryOf(dialog, "KVEDelay").IsMarked(), c.Blocks);
    // Blocked, nothing is written; otherwise the hidden delay goes with
    // the rest.
    EXPECT_EQ(sim.Setup("Lamp").ToString(), c.Blocks ? QStringLiteral("On") : QStringLiteral("Off"));
    EXPECT_EQ(sim.Setup("PhosDelay").ToDouble(), 9500.0);
  }
}

// Each listed entry takes its range from the parameter description of its setup key, and both FFA
// entries share the plain filter keys.
TEST(DlgLSTest, RangesComeFromTheSetupDescription) {
  SimPanel sim;
  DlgLS dialog;
  Open(dialog, sim, "ExWl");
  const std::pair<const char*, const char*> copied[] = {
      {"KVEExSlit", "ExSlit"},   {"KVEEmSlit", "EmSlit"},         {"KVEExWl", "ExWl"},
      {"KVEEmWl", "EmWl"},       {"KVEVoltage", "Voltage"},       {"KVEEmCutFilter", "EmCutFilter"},
      {"KVEAccExFilter", "ExFilter"}, {"KVEAccExFFA", "ExFilter"}, {"KVEAccEmFilter", "EmFilter"},
      {"KVEAccEmFFA", "EmFilter"},
  };
  for (const auto& [entry, key] : copied) {
    const CParamDefRef def = sim.Desc.Item(sim.Desc.IndexOf(QLatin1String(key)));
    EXPECT_EQ(EntryOf(dialog, entry).Range(), def->Range()) << entry;
    EXPECT_FALSE(def->Range().isEmpty()) << key;
  }
  // The slits of this model, not the design's single width.
  EXPECT_EQ(EntryOf(dialog, "KVEExSlit").Range(), QStringLiteral("{2.5;5;10;15;20}"));
  // The lists with tokens keep their own items.
  EXPECT_EQ(EntryOf(dialog, "KVEEmMirror").Range(), QStringLiteral("{Out;In}"));
  EXPECT_EQ(EntryOf(dialog, "KVELumMode").Range(), QStringLiteral("{Fluor;Phos;Biolum}"));

  // A value the instrument would refuse keeps OK from closing.
  EntryOf(dialog, "KVEExSlit").UserEdit("7");
  dialog.OKClick();
  EXPECT_FALSE(dialog.Ok());
  EXPECT_TRUE(sim.Log->isEmpty());
}

TEST(DlgLSTest, TheMirrorPageFollowsTheFittedMirror) {
  struct SCase {
    const char* OpticalAcc;
    bool Fitted;
    int FrameHeight;
  };
  // A fitted mirror shows its entry on a 1860-twip frame. Without it the entry is hidden and the
  // frame is 1365.
  for (const SCase& c : {SCase{"{EmMirror}", true, 1860}, SCase{"{ExFilterWheel}", false, 1365}}) {
    SCOPED_TRACE(c.OpticalAcc);
    SimPanel::SOptions options;
    options.OpticalAcc = QLatin1String(c.OpticalAcc);
    SimPanel sim(options);
    DlgLS dialog;
    Open(dialog, sim, "EmWl");
    EXPECT_EQ(EntryOf(dialog, "KVEEmMirror").isHidden(), !c.Fitted);
    EXPECT_EQ(dialog.Dlg(3)->height(), CTwips::ToPixelsY(c.FrameHeight));
  }

  // In, the monochromator stands at 800 nm and cannot be set; out again,
  // it can, and keeps 800.
  SimPanel sim;
  DlgLS dialog;
  Open(dialog, sim, "EmWl");
  KVEntry& emWl = EntryOf(dialog, "KVEEmWl");
  // Choosing In moves the wavelength from 500 to 800 and disables it. Choosing Out re-enables it
  // but keeps 800. A stored lowercase "in" still opens with the mirror in. emWl still refers to
  // this dialog's entry after the page is set up again.
  EXPECT_EQ(emWl.Value().ToDouble(), 500.0);
  EntryOf(dialog, "KVEEmMirror").UserChoose(1);
  EXPECT_EQ(emWl.Value().ToDouble(), 800.0);
  EXPECT_FALSE(emWl.isEnabled());
  EntryOf(dialog, "KVEEmMirror").UserChoose(0);
  EXPECT_TRUE(emWl.isEnabled());
  EXPECT_EQ(emWl.Value().ToDouble(), 800.0);
  // A setup with the mirror in opens with it in.
  sim.Panel->DisplaySingleSetup(QStringLiteral("EmMirror"), Variant("in"));
  Open(dialog, sim, "EmWl");
  EXPECT_FALSE(emWl.isEnabled());
}

TEST(DlgLSTest, DarkCurrentIsMeasuredWithTheLampOff) {
  SimPanel sim;
  sim.Panel->DisplaySingleSetup(QStringLiteral("LumMode"), Variant("Phos"));
  DlgLS dialog;
  Open(dialog, sim, "Lamp");
  // The lamp is switched off only on the instrument. SubDC is enabled and run, while the lamp
  // entry and the stored setup stay "On" and the dialog is no longer busy afterwards.
  DarkCurrentOf(dialog).Click();
  EXPECT_EQ(*sim.Log, Lines({"Set Lamp=Off", "Set SubDC=On", "Run SubDC"}));
  EXPECT_EQ(sim.Current("Lamp"), QStringLiteral("Off"));
  EXPECT_EQ(sim.Current("SubDC"), QStringLiteral("On"));
  // Neither the lamp's entry nor the setup changes.
  EXPECT_EQ(EntryOf(dialog, "KVELamp").Value().ToString(), QStringLiteral("On"));
  EXPECT_EQ(sim.Setup("Lamp").ToString(), QStringLiteral("On"));
  EXPECT_FALSE(dialog.IsBusy());
  EXPECT_TRUE(dialog.OKButton()->isEnabled());

  // The first refusal ends the sequence and is shown.
  SimPanel::SOptions options;
  // Refusing SubDC stops the sequence before "Run SubDC" and shows an error.
  options.Settings.FailNext = QStringLiteral("SubDC:LumInvValue");
  SimPanel failing(options);
  Open(dialog, failing, "Lamp");
  CAppServices::ShowError(QString());
  DarkCurrentOf(dialog).Click();
  EXPECT_EQ(*failing.Log, Lines({"Set Lamp=Off", "Set SubDC=On"}));
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());
  EXPECT_FALSE(dialog.IsBusy());

  // Without direct access the button does nothing.
  SimPanel::SOptions viewer;
  viewer.Direct = false;
  // With Direct false the button stays hidden, and even a direct Click sends nothing.
  SimPanel module(viewer);
  Open(dialog, module, "Lamp");
  DarkCurrentOf(dialog).Click();
  EXPECT_TRUE(module.Log->isEmpty());
}

// A left click on the excitation monochromator picture opens DlgLS on page 2. OK sends slit then
// wavelength, stores 420 and raises one SetupChanged event.
TEST(DlgLSTest, ThePanelsPictureOpensTheDialogAndOKReachesTheInstrument) {
  SimPanel sim;
  QStringList events;
  sim.Panel->SetEventSink([&events](const QString& pName, Args&) { events << pName; });
  CModalDialog::SetRunner([](QDialog& pDialog) {
    auto& dialog = static_cast<CPanelDlg&>(pDialog);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("DlgLS"));
    EXPECT_EQ(dialog.Page(), 2);
    EntryOf(dialog, "KVEExWl").UserEdit("420");
    dialog.OKClick();
  });
  QTest::mousePress(sim.Panel->Picture(EPicture::ExMono), Qt::LeftButton);
  CModalDialog::SetRunner(nullptr);
  EXPECT_EQ(*sim.Log, Lines({"Set ExSlit=10.0", "Set ExWl=420.0"}));
  EXPECT_EQ(sim.Setup("ExWl").ToDouble(), 420.0);
  EXPECT_EQ(events, QStringList{QStringLiteral("SetupChanged")});
}

}  // namespace
