/*
 * Tests the instrument configuration dialog by driving its controls as a user would. Each test
 * fills a fresh CInstInfo with accessory texts, three ports and a name, then calls Setup, clicks
 * or toggles controls, presses OK and lets Update write back into the same object. The checks
 * cover how stored accessory texts select the option buttons and check boxes, and how the texts
 * are written back: unchanged texts as stored, changed ones in a fixed order, unknown items kept.
 * They also cover which controls the port choice and the extensions lock, and how each way of
 * closing sets ok.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include "kvbase/CInstInfo.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "kvcontrols/KVEntry.h"
#include "manual/DlgConfig.h"

namespace {

// The LS port defaults to "Simulation", which leaves the optical and sampler choices open; a test
// passes a real port only to see them locked. AS and PL get fixed ports and the name is "Bench",
// so the port and name test can see its own changes.
std::shared_ptr<CInstInfo> Configured(const QString& pOptical, const QString& pSampler,
                                      const QString& pPort = QStringLiteral("Simulation")) {
  auto info = std::make_shared<CInstInfo>();
  info->SetProp(QStringLiteral("OpticalAcc"), Variant(pOptical));
  info->SetProp(QStringLiteral("SampleAcc"), Variant(pSampler));
  info->SetProp(QStringLiteral("ComPortLS"), Variant(pPort));
  info->SetProp(QStringLiteral("ComPortAS"), Variant(QStringLiteral("Com2")));
  info->SetProp(QStringLiteral("ComPortPL"), Variant(QStringLiteral("Com3")));
  info->SetProp(QStringLiteral("InstName"), Variant(QStringLiteral("Bench")));
  return info;
}

// A property as text, so that expectations compare with the literal accessory strings.
QString Prop(const CInstInfo& pInfo, const char* pKey) { return pInfo.Prop(QLatin1String(pKey)).ToString(); }

// A check box entry's value read as a bool.
bool Ticked(const KVEntry* pEntry) { return pEntry->Value().ToBool(); }

// The user's click on a check box entry.
void Toggle(KVEntry* pEntry) { pEntry->Check()->click(); }

// The user picks a port from a port entry's list.
void ChoosePort(KVEntry* pEntry, const QString& pPort) {
  // Turns the range text into the list index: "{Simulation;Com1;Com2;Com3}" loses its braces and
  // splits at ';' into four ports, so "Com1" gives 1. A port outside the range gives -1.
  pEntry->UserChoose(static_cast<int>(pEntry->Range().mid(1).chopped(1).split(QLatin1Char(';')).indexOf(pPort)));
}

// The first checked sampler option among 1 to 5, or 0 when none is checked.
int SelectedSampler(const DlgConfig& pDialog) {
  for (int i = 1; i <= 5; ++i)
    if (pDialog.OptAccSamp(i)->isChecked()) return i;
  return 0;
}

// The first checked optical option among 0 to 2 (0 is None), or -1 when none is checked.
int SelectedOptical(const DlgConfig& pDialog) {
  for (int i = 0; i <= 2; ++i)
    if (pDialog.OptAccOpt(i)->isChecked()) return i;
  return -1;
}

// Setup, OK, Update: what a confirmed dialog writes.
QString ConfirmedUnchanged(const QString& pOptical, const QString& pSampler, const char* pKey) {
  auto info = Configured(pOptical, pSampler);
  DlgConfig dialog;
  dialog.Setup(*info);
  dialog.OKButton()->click();
  // Reported under the caller's SCOPED_TRACE, so a failed OK points at the stored text.
  EXPECT_TRUE(dialog.ok);
  // Update writes into the same object that Setup read, so the returned property is the round trip
  // of the stored text.
  dialog.Update(*info);
  return Prop(*info, pKey);
}

}  // namespace

TEST(DlgConfigTest, EverySamplerChoiceReadsBackAsItselfAndShowsItsOwnControls) {
  // Stored is the SampleAcc text and Option the sampler button it must select. Autosampler and
  // Peltier are the two extension boxes, and Written is the text a confirmed, unchanged dialog
  // writes.
  const struct {
    const char* Stored;
    int Option;
    bool Autosampler;
    bool Peltier;
    const char* Written;
  } cases[] = {
      {"{CellHolder}", 1, false, false, "{CellHolder}"},
      {"{CellChanger4;Stirrer}", 2, false, false, "{CellChanger4;Stirrer}"},
      {"{Sipper}", 3, false, false, "{Sipper}"},
      {"{CellHolder;Stirrer}", 4, false, false, "{CellHolder;Stirrer}"},
      {"{WPR}", 5, false, false, "{WPR}"},
      {"{Autosampler}", 1, true, false, "{Autosampler}"},
      {"{CellHolder;Stirrer;Peltier}", 4, false, true, "{CellHolder;Stirrer;Peltier}"},
      {"", 1, false, false, "{CellHolder}"},
      {"{}", 1, false, false, "{CellHolder}"},
  };
  // An empty or "{}" text falls back to option 1 and is written as "{CellHolder}". Autosampler and
  // Peltier tick their extension instead of only selecting a button.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    DlgConfig dialog;
    dialog.Setup(*Configured(QStringLiteral("{}"), QLatin1String(c.Stored)));
    EXPECT_EQ(SelectedSampler(dialog), c.Option);
    EXPECT_EQ(Ticked(dialog.KVEAccExt(1)), c.Autosampler);
    EXPECT_EQ(Ticked(dialog.KVEAccExt(2)), c.Peltier);
    // An extension locks the sampler options, also in simulation.
    EXPECT_EQ(dialog.OptAccSamp(1)->isEnabled(), !c.Autosampler && !c.Peltier);
    // Uses its own dialog and object, so this round trip does not depend on the checks above.
    EXPECT_EQ(ConfirmedUnchanged(QStringLiteral("{}"), QLatin1String(c.Stored), "SampleAcc"), QLatin1String(c.Written));
  }
}

TEST(DlgConfigTest, OpticalChoicesReadBackAsThemselves) {
  // Option 0 is None, 1 the filter wheel row and 2 the FFA row. The mirror box is independent of
  // the rows, as "{EmMirror}" with option 0 shows.
  const struct {
    const char* Stored;
    int Option;
    // Ex(1), Em(1), Ex(2), Em(2), mirror
    std::array<bool, 5> Boxes;
    const char* Written;
  } cases[] = {
      {"{}", 0, {false, false, false, false, false}, "{}"},
      {"", 0, {false, false, false, false, false}, "{}"},
      {"{ExFFA}", 2, {false, false, true, false, false}, "{ExFFA}"},
      {"{EmMirror}", 0, {false, false, false, false, true}, "{EmMirror}"},
      {"{ExFilterWheel;EmFilterWheel;EmMirror}", 1, {true, true, false, false, true},
       "{ExFilterWheel;EmFilterWheel;EmMirror}"},
      {"{EmFFA;ExFFA}", 2, {false, false, true, true, false}, "{EmFFA;ExFFA}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    DlgConfig dialog;
    dialog.Setup(*Configured(QLatin1String(c.Stored), QStringLiteral("{CellHolder}")));
    EXPECT_EQ(SelectedOptical(dialog), c.Option);
    const std::array<bool, 5> boxes{Ticked(dialog.KVEEx(1)), Ticked(dialog.KVEEm(1)), Ticked(dialog.KVEEx(2)),
                                    Ticked(dialog.KVEEm(2)), Ticked(dialog.KVETEM())};
    EXPECT_EQ(boxes, c.Boxes);
    // An unchanged text is written as stored, even in its stored order: "{EmFFA;ExFFA}" stays
    // "{EmFFA;ExFFA}".
    EXPECT_EQ(ConfirmedUnchanged(QLatin1String(c.Stored), QStringLiteral("{CellHolder}"), "OpticalAcc"),
              QLatin1String(c.Written));
  }
}

TEST(DlgConfigTest, ChangedOpticalChoicesAreWrittenInTheFixedOrderFromTheSelectedRowOnly) {
  // Each case changes one thing. The text written must then follow the order Ex, Em, mirror, and
  // only the boxes of the selected row count.
  const struct {
    const char* Name;
    const char* Stored;
    std::function<void(DlgConfig&)> Change;
    const char* Written;
  } cases[] = {
      {"untick Ex of the filter wheel", "{ExFilterWheel;EmFilterWheel;EmMirror}",
       [](DlgConfig& d) { Toggle(d.KVEEx(1)); }, "{EmFilterWheel;EmMirror}"},
      {"None with the filter boxes still ticked", "{ExFilterWheel;EmFilterWheel}",
       [](DlgConfig& d) { d.OptAccOpt(0)->click(); }, "{}"},
      {"None keeps the mirror", "{ExFilterWheel;EmMirror}", [](DlgConfig& d) { d.OptAccOpt(0)->click(); },
       "{EmMirror}"},
      {"the other row's boxes do not count", "{ExFilterWheel}",
       [](DlgConfig& d) {
         // Row 1's Ex box stays ticked from the stored text, but after option 2 only Em(2) counts,
         // giving "{EmFFA}".
         d.OptAccOpt(2)->click();
         Toggle(d.KVEEm(2));
       },
       "{EmFFA}"},
      {"a changed frame is written in the fixed order", "{EmFFA;ExFFA}",
       [](DlgConfig& d) { Toggle(d.KVETEM()); }, "{ExFFA;EmFFA;EmMirror}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto info = Configured(QLatin1String(c.Stored), QStringLiteral("{CellHolder}"));
    DlgConfig dialog;
    dialog.Setup(*info);
    c.Change(dialog);
    dialog.OKButton()->click();
    dialog.Update(*info);
    EXPECT_EQ(Prop(*info, "OpticalAcc"), QLatin1String(c.Written));
  }
}

TEST(DlgConfigTest, ItemsTheDialogDoesNotOfferSurviveAnEdit) {
  // Key names the property under test. The other accessory property gets a plain value so it
  // cannot affect the result.
  const struct {
    const char* Name;
    const char* Key;
    const char* Stored;
    std::function<void(DlgConfig&)> Change;
    const char* Written;
  } cases[] = {
      {"untouched sampler frame", "SampleAcc", "{CellHolder;Stirrer;Sipper}", [](DlgConfig&) {},
       "{CellHolder;Stirrer;Sipper}"},
      {"untouched, with a sensor", "SampleAcc", "{CellHolder;TempSensor}", [](DlgConfig&) {},
       "{CellHolder;TempSensor}"},
      {"another sampler keeps the sensor", "SampleAcc", "{CellHolder;TempSensor}",
       [](DlgConfig& d) { d.OptAccSamp(3)->click(); }, "{Sipper;TempSensor}"},
      {"an extension keeps the sensor", "SampleAcc", "{CellHolder;TempSensor}",
       [](DlgConfig& d) { Toggle(d.KVEAccExt(1)); }, "{Autosampler;TempSensor}"},
      {"another optical choice keeps an unknown item", "OpticalAcc", "{ExFilterWheel;ExPolarizer}",
       [](DlgConfig& d) { Toggle(d.KVEEm(1)); }, "{ExFilterWheel;EmFilterWheel;ExPolarizer}"},
      {"a choice changed and changed back writes the stored text", "SampleAcc", "{CellHolder;TempSensor}",
       [](DlgConfig& d) {
         // Selecting Sipper and then the holder again ends where the dialog started, so the stored
         // text, sensor included, is written unchanged.
         d.OptAccSamp(3)->click();
         d.OptAccSamp(1)->click();
       },
       "{CellHolder;TempSensor}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The stored text goes into the property named by Key; the other one gets "{}" or
    // "{CellHolder}".
    const bool sampler = QLatin1String(c.Key) == QLatin1String("SampleAcc");
    auto info = Configured(sampler ? QStringLiteral("{}") : QLatin1String(c.Stored),
                           sampler ? QLatin1String(c.Stored) : QStringLiteral("{CellHolder}"));
    DlgConfig dialog;
    dialog.Setup(*info);
    c.Change(dialog);
    dialog.OKButton()->click();
    dialog.Update(*info);
    EXPECT_EQ(Prop(*info, c.Key), QLatin1String(c.Written));
  }
}

TEST(DlgConfigTest, PortsAndNameAreWrittenAsChosen) {
  auto info = Configured(QStringLiteral("{}"), QStringLiteral("{CellHolder}"));
  DlgConfig dialog;
  dialog.Setup(*info);
  // Setup must show the stored name and port before anything is changed.
  EXPECT_EQ(dialog.KVEName()->ValueText(), QStringLiteral("Bench"));
  EXPECT_EQ(dialog.KVEComAS()->ValueText(), QStringLiteral("Com2"));
  dialog.KVEName()->UserEdit(QStringLiteral("Bench 2"));
  ChoosePort(dialog.KVEComAS(), QStringLiteral("Com1"));
  // "Simulation" is also a valid choice for the PL port, not only for the LS port.
  ChoosePort(dialog.KVEComPL(), QStringLiteral("Simulation"));
  dialog.OKButton()->click();
  dialog.Update(*info);
  EXPECT_EQ(Prop(*info, "InstName"), QStringLiteral("Bench 2"));
  // The LS port was not touched and keeps the value it was stored with.
  EXPECT_EQ(Prop(*info, "ComPortLS"), QStringLiteral("Simulation"));
  EXPECT_EQ(Prop(*info, "ComPortAS"), QStringLiteral("Com1"));
  EXPECT_EQ(Prop(*info, "ComPortPL"), QStringLiteral("Simulation"));
}

TEST(DlgConfigTest, PortEntriesOfferTheFourPortsAndTakeNoTypedText) {
  DlgConfig dialog;
  // All three port entries share the range of the four ports. The list cannot be edited, so only a
  // listed port can be chosen.
  for (KVEntry* port : {dialog.KVEComLS(), dialog.KVEComAS(), dialog.KVEComPL()}) {
    EXPECT_EQ(port->Range(), QStringLiteral("{Simulation;Com1;Com2;Com3}"));
    ASSERT_NE(port->List(), nullptr);
    EXPECT_FALSE(port->List()->isEditable()) << port->objectName().toStdString();
    EXPECT_EQ(port->List()->count(), 4);
  }
}

TEST(DlgConfigTest, OpticalAndSamplerChoicesAreOpenOnlyForTheSimulatedInstrument) {
  // Eight flags in a fixed order: the three optical options, Ex and Em of rows 1 and 2, then the
  // mirror box.
  const auto opticalOpen = [](const DlgConfig& d) {
    std::vector<bool> open;
    for (int i = 0; i <= 2; ++i) open.push_back(d.OptAccOpt(i)->isEnabled());
    for (int row = 1; row <= 2; ++row) {
      open.push_back(d.KVEEx(row)->isEnabled());
      open.push_back(d.KVEEm(row)->isEnabled());
    }
    open.push_back(d.KVETEM()->isEnabled());
    return open;
  };
  const auto samplerOpen = [](const DlgConfig& d) {
    std::vector<bool> open;
    for (int i = 1; i <= 5; ++i) open.push_back(d.OptAccSamp(i)->isEnabled());
    return open;
  };
  const std::vector<bool> allOptical(8, true);
  const std::vector<bool> noOptical(8, false);
  const std::vector<bool> allSampler(5, true);
  const std::vector<bool> noSampler(5, false);

  // A real port locks them from the moment the dialog opens.
  {
    DlgConfig dialog;
    dialog.Setup(*Configured(QStringLiteral("{ExFFA}"), QStringLiteral("{Sipper}"), QStringLiteral("Com1")));
    EXPECT_FALSE(dialog.Simulated());
    EXPECT_EQ(opticalOpen(dialog), noOptical);
    EXPECT_EQ(samplerOpen(dialog), noSampler);
    // The name, the ports and the extensions stay open.
    for (QWidget* open : std::initializer_list<QWidget*>{dialog.KVEName(), dialog.KVEComLS(), dialog.KVEComAS(),
                                                          dialog.KVEComPL(), dialog.KVEAccExt(1), dialog.KVEAccExt(2)})
      EXPECT_TRUE(open->isEnabled()) << open->objectName().toStdString();
  }

  // The default port is "Simulation", so everything starts open, and each port change locks or
  // reopens the choices at once.
  DlgConfig dialog;
  dialog.Setup(*Configured(QStringLiteral("{ExFFA}"), QStringLiteral("{Sipper}")));
  EXPECT_TRUE(dialog.Simulated());
  EXPECT_EQ(opticalOpen(dialog), allOptical);
  EXPECT_EQ(samplerOpen(dialog), allSampler);
  ChoosePort(dialog.KVEComLS(), QStringLiteral("Com1"));
  EXPECT_FALSE(dialog.Simulated());
  EXPECT_EQ(opticalOpen(dialog), noOptical);
  EXPECT_EQ(samplerOpen(dialog), noSampler);
  ChoosePort(dialog.KVEComLS(), QStringLiteral("Simulation"));
  EXPECT_EQ(opticalOpen(dialog), allOptical);
  EXPECT_EQ(samplerOpen(dialog), allSampler);

  // Back in simulation with an extension: the sampler options stay locked.
  Toggle(dialog.KVEAccExt(2));
  ChoosePort(dialog.KVEComLS(), QStringLiteral("Com2"));
  ChoosePort(dialog.KVEComLS(), QStringLiteral("Simulation"));
  EXPECT_EQ(opticalOpen(dialog), allOptical);
  EXPECT_EQ(samplerOpen(dialog), noSampler);
}

TEST(DlgConfigTest, AtMostOneExtensionIsTickedAndNoneOpensTheSamplerOptions) {
  // "{Autosampler}" ticks extension 1 and so locks the sampler options from the start.
  auto info = Configured(QStringLiteral("{}"), QStringLiteral("{Autosampler}"));
  DlgConfig dialog;
  dialog.Setup(*info);
  EXPECT_FALSE(dialog.OptAccSamp(2)->isEnabled());
  // Ticking extension 2 unticks extension 1; the sampler options stay locked.
  Toggle(dialog.KVEAccExt(2));
  EXPECT_FALSE(Ticked(dialog.KVEAccExt(1)));
  EXPECT_TRUE(Ticked(dialog.KVEAccExt(2)));
  EXPECT_FALSE(dialog.OptAccSamp(2)->isEnabled());
  // With both extensions unticked the sampler options open again, so option 5 can be chosen and is
  // written as "{WPR}".
  Toggle(dialog.KVEAccExt(2));
  EXPECT_FALSE(Ticked(dialog.KVEAccExt(1)));
  EXPECT_FALSE(Ticked(dialog.KVEAccExt(2)));
  EXPECT_TRUE(dialog.OptAccSamp(2)->isEnabled());
  dialog.OptAccSamp(5)->click();
  dialog.OKButton()->click();
  dialog.Update(*info);
  EXPECT_EQ(Prop(*info, "SampleAcc"), QStringLiteral("{WPR}"));
}

TEST(DlgConfigTest, CancelEscAndTheCloseBoxLeaveOkFalse) {
  const struct {
    const char* Name;
    std::function<void(DlgConfig&)> Close;
  } cases[] = {
      {"Cancel", [](DlgConfig& d) { d.CancelButton()->click(); }},
      {"Esc", [](DlgConfig& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close box", [](DlgConfig& d) { d.close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DlgConfig dialog;
    dialog.Setup(*Configured(QStringLiteral("{}"), QStringLiteral("{CellHolder}")));
    dialog.show();
    dialog.OKButton()->click();
    // The dialog is first confirmed so that ok is true; the false that follows can only come from
    // the way it is closed.
    ASSERT_TRUE(dialog.ok);
    dialog.show();
    c.Close(dialog);
    EXPECT_FALSE(dialog.ok);
    EXPECT_FALSE(dialog.isVisible());
  }
  // A dialog that was never confirmed starts with ok false, OK as its default button and its own
  // title.
  DlgConfig fresh;
  EXPECT_FALSE(fresh.ok);
  EXPECT_TRUE(fresh.OKButton()->isDefault());
  EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Edit Configuration"));
}
