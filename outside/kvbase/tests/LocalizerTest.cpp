/*
 * Checks a global localiser that maps message keys and error names to translated texts and walks
 * widget trees to set their texts from a language table. The table holds one section per form or
 * control class. Each entry names a child object, with an optional index for control arrays, and
 * sets properties by name, either on Qt widgets or as automation properties of CAxControl objects.
 * Properties that are not texts, such as echo mode, enabled or visible, are left alone. Tables
 * also convert to and from a text form and a data buffer.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "platform/AxControl.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"

namespace {
// Every test starts from a localiser with nothing loaded.
class Localizer : public ::testing::Test {
 protected:
  // CLocalizer's state is static, so resetting on both sides keeps one test's loaded texts out of
  // any other.
  void SetUp() override { CLocalizer::Reset(); }
  void TearDown() override { CLocalizer::Reset(); }
};

TEST_F(Localizer, GetTextFallsBackToTheDefaultThenToTheKey) {
  // Each message is a key, a tab and its text; the second list holds error messages.
  CLocalizer::SetMessages({"Scan Start\tStartwellenlänge", "MsgEscape\tMessung wirklich abbrechen?"}, {});
  EXPECT_EQ(CLocalizer::GetText("Scan Start", ""), "Startwellenlänge");
  EXPECT_EQ(CLocalizer::GetText("MsgEscape", "Do you really want to interrupt the measurement?"),
            "Messung wirklich abbrechen?");
  EXPECT_EQ(CLocalizer::GetText("Intensity", "Int"), "Int");
  // With an empty default and no entry, the key itself comes back; a non-empty default is
  // preferred over the key.
  EXPECT_EQ(CLocalizer::GetText("Online Results", ""), "Online Results");

  // A second resource adds to the first; a key given again takes the newer text.
  CLocalizer::SetMessages({"Scan Start\tStart", "Setup\tEinrichtung"}, {});
  EXPECT_EQ(CLocalizer::GetText("Scan Start"), "Start");
  EXPECT_EQ(CLocalizer::GetText("Setup"), "Einrichtung");
  EXPECT_EQ(CLocalizer::GetText("MsgEscape"), "Messung wirklich abbrechen?");
}

TEST_F(Localizer, ErrorTextsComeFromTheErrorMessages) {
  int32_t offline = 0, range = 0;
  // RegisterError hands back the error's number through its last argument.
  CErrorService::RegisterError("AcqModule", "InstOffline", "Instrument is offline", 0, offline);
  CErrorService::RegisterError("AcqModule", "ScanRange", "Scan start wl >= scan end wl", 0, range);
  // An error message line is module, tab, error name, tab, text. ScanRange has none, so its
  // registered English text stays.
  CLocalizer::SetMessages({}, {"AcqModule\tInstOffline\tGerät ist nicht verbunden"});
  EXPECT_EQ(CErrorService::ErrorText(CErrorService::ErrNumber(offline)), "Gerät ist nicht verbunden");
  EXPECT_EQ(CErrorService::ErrorText(CErrorService::ErrNumber(range)), "Scan start wl >= scan end wl");
}

// A small form: a caption, a label, a check box in a group, a control array
// of two labels, an action and a control nobody translates.
struct Form {
  QWidget Window;
  // The widgets are owned by Window through their Qt parents and are deleted with it.
  QGroupBox* Group = new QGroupBox("Options", &Window);
  QCheckBox* Check = new QCheckBox("Auto Lamp", Group);
  QLabel* Title = new QLabel("Status", &Window);
  QLabel* Step0 = new QLabel("0.2 mm", &Window);
  QLabel* Step1 = new QLabel("1 mm", &Window);
  QLineEdit* Edit = new QLineEdit("typed", &Window);
  QAction* Action = new QAction("Open", &Window);

  Form() {
    Window.setObjectName("DlgOptions");
    Window.setWindowTitle("Options");
    Group->setObjectName("FraOptions");
    Check->setObjectName("ChkAutoLamp");
    Title->setObjectName("LblStatus");
    Step0->setObjectName("LblStep");
    // Both labels share one object name, and the index property tells them apart, as LblStep(1)
    // does in a table.
    Step0->setProperty(CLocalizer::kIndexProperty, 0);
    Step1->setObjectName("LblStep");
    Step1->setProperty(CLocalizer::kIndexProperty, 1);
    Edit->setObjectName("TxtName");
    Action->setObjectName("mnuOpen");
  }
};

// One section, named after the window's object name, where each line is
// Object(index).Property=text with the index optional. The lower-case lblstatus, the entry for
// index 1 only and the unknown property each test a lookup rule.
const char* kGermanForm =
    "[DlgOptions]\n"
    "DlgOptions.Caption=Optionen\n"
    "FraOptions.Caption=Einstellungen\n"
    "ChkAutoLamp.Caption=Lampe automatisch\n"
    "ChkAutoLamp.ToolTipText=Schaltet die Lampe nach der Messung aus\n"
    "lblstatus.Caption=Zustand\n"
    "LblStep(1).Caption=1 mm Schritt\n"
    "mnuOpen.Caption=Öffnen\n"
    "TxtName.NoSuchProperty=x\n";

TEST_F(Localizer, LocalizeFormTranslatesTheWholeTreeByName) {
  CLocalizer::LangTable().LoadFromText(kGermanForm);
  Form form;
  // The section is chosen by the window's object name and applied to every descendant, however
  // deeply nested.
  CLocalizer::LocalizeForm(&form.Window);
  EXPECT_EQ(form.Window.windowTitle(), "Optionen");
  EXPECT_EQ(form.Group->title(), "Einstellungen");
  EXPECT_EQ(form.Check->text(), "Lampe automatisch");  // nested inside the group
  EXPECT_EQ(form.Check->toolTip(), "Schaltet die Lampe nach der Messung aus");
  EXPECT_EQ(form.Title->text(), "Zustand");            // names compare without regard to case
  EXPECT_EQ(form.Step0->text(), "0.2 mm");             // index 0 has no entry
  EXPECT_EQ(form.Step1->text(), "1 mm Schritt");
  EXPECT_EQ(form.Action->text(), "Öffnen");
  EXPECT_EQ(form.Edit->text(), "typed");                // an unknown property is skipped
}

TEST_F(Localizer, FormWithoutSectionStaysAsItIs) {
  CLocalizer::LangTable().LoadFromText("[frmOther]\nLblStatus.Caption=Zustand\n");
  Form form;
  CLocalizer::LocalizeForm(&form.Window);
  EXPECT_EQ(form.Window.windowTitle(), "Options");
  EXPECT_EQ(form.Title->text(), "Status");
  // LocalizeControl reports false when the table has no section of that name.
  EXPECT_FALSE(CLocalizer::LocalizeControl(&form.Window, "UCTimeDrive"));
}

// A control that the host reaches by member name; its caption is an
// automation property, not a Qt one.
class UCProbe : public CAxControl {
 public:
  QString Caption;
  // Caption is reachable only through the getter and setter registered here, so the localiser must
  // go through automation properties.
  UCProbe() {
    DefineProperty("Caption", [this](Args&) { return Variant(Caption); },
                   [this](Args&, const Variant& pValue) { Caption = pValue.ToString(); });
  }
};

TEST_F(Localizer, LocalizeControlUsesTheSectionOfItsClassAndAutomationProperties) {
  // The section is named by the class string passed to LocalizeControl, not by the module's object
  // name, which is empty here.
  CLocalizer::LangTable().LoadFromText("[UCTimeDrive]\nKVEDuration.Caption=Dauer\nLblUnit.Text=Sekunden\n");
  QWidget module;
  auto* entry = new UCProbe;
  entry->setParent(&module);
  entry->setObjectName("KVEDuration");
  auto* unit = new QLabel("s", &module);
  unit->setObjectName("LblUnit");
  EXPECT_TRUE(CLocalizer::LocalizeControl(&module, "UCTimeDrive"));
  EXPECT_EQ(entry->Caption, "Dauer");
  EXPECT_EQ(unit->text(), "Sekunden");
  // SetProperty returns an error number instead of throwing: an unknown property and a null object
  // each give their own.
  EXPECT_EQ(CLocalizer::SetProperty(unit, "Colour", "red"), PlatformError::MemberNotFound);
  EXPECT_EQ(CLocalizer::SetProperty(nullptr, "Caption", "x"), PlatformError::ObjectVariableNotSet);
}

// An entry the host reaches by member name, with a range and a value.
class UCEntryProbe : public CAxControl {
 public:
  QString Range;
  QString Value = "kept";
  explicit UCEntryProbe(const QString& pRange) : Range(pRange) {
    DefineProperty("Range", [this](Args&) { return Variant(Range); },
                   [this](Args&, const Variant& pValue) { Range = pValue.ToString(); });
    DefineProperty("Value", [this](Args&) { return Variant(Value); },
                   [this](Args&, const Variant& pValue) { Value = pValue.ToString(); });
  }
};

TEST_F(Localizer, ALanguageResourceSetsTextsAndNothingElse) {
  CLocalizer::LangTable().LoadFromText(
      "[DlgLogin]\n"
      "TxtPassword.echoMode=Normal\n"
      "TxtPassword.ToolTipText=Kennwort\n"
      "CmdOK.enabled=false\n"
      "CmdOK.Caption=Anmelden\n"
      "LblUser.Text=Benutzer\n"
      "LblUser.visible=false\n"
      "KVEMode.Range={Ein;Aus}\n"
      "KVEMode.Value=Aus\n"
      "KVELimit.Range=[0;100000]\n"
      "KVEFewer.Range={Ein}\n");
  QWidget dialog;
  dialog.setObjectName("DlgLogin");
  auto* password = new QLineEdit(&dialog);
  password->setObjectName("TxtPassword");
  password->setEchoMode(QLineEdit::Password);
  auto* ok = new QPushButton("OK", &dialog);
  ok->setObjectName("CmdOK");
  auto* user = new QLabel("User", &dialog);
  user->setObjectName("LblUser");
  // The Range texts are a two-item choice list, a numeric range, and a two-item list for which the
  // table offers only one item.
  auto* mode = new UCEntryProbe("{On;Off}");
  mode->setParent(&dialog);
  mode->setObjectName("KVEMode");
  auto* limit = new UCEntryProbe("[0;10]");
  limit->setParent(&dialog);
  limit->setObjectName("KVELimit");
  auto* fewer = new UCEntryProbe("{On;Off}");
  fewer->setParent(&dialog);
  fewer->setObjectName("KVEFewer");
  // The dialog is shown so that isVisible can tell whether visible=false was applied.
  dialog.show();

  CLocalizer::LocalizeForm(&dialog);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->toolTip(), "Kennwort");
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_EQ(ok->text(), "Anmelden");
  EXPECT_EQ(user->text(), "Benutzer");
  EXPECT_TRUE(user->isVisible());
  // A choice list with as many items replaces the old one: {Ein;Aus} replaces {On;Off}, while
  // {Ein} does not. Value stays "kept".
  EXPECT_EQ(mode->Range, "{Ein;Aus}");  // a choice list's items are texts
  EXPECT_EQ(mode->Value, "kept");
  EXPECT_EQ(limit->Range, "[0;10]");    // limits are not
  EXPECT_EQ(fewer->Range, "{On;Off}");  // nor a list of other items
  // SetProperty keeps the same rule and does not accept echoMode as a property it may set.
  EXPECT_EQ(CLocalizer::SetProperty(password, "echoMode", "Normal"), PlatformError::MemberNotFound);
}

TEST_F(Localizer, LanguageTableSectionsEntriesAndProperties) {
  CGuiResource& table = CLocalizer::LangTable();
  table.LoadFromText(kGermanForm);
  // Sections count from 1, and IndexOf gives a negative number for a missing one.
  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(table.IndexOf("dlgoptions"), 1);
  EXPECT_LT(table.IndexOf("UCRead"), 0);
  const CGuiSection& section = table.Item(1);
  // Entries are found by name and index text. LblStep has only index 1, so an empty index finds
  // nothing.
  const CGuiEntry* step = section.Entry("LblStep", "1");
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->PropertyCount(), 1);
  EXPECT_EQ(step->PropertyName(1), "Caption");
  EXPECT_EQ(step->PropertyText(1), "1 mm Schritt");
  EXPECT_EQ(section.Entry("LblStep", ""), nullptr);
  // ChkAutoLamp carries both Caption and ToolTipText.
  EXPECT_EQ(section.Entry("ChkAutoLamp", "")->PropertyCount(), 2);

  // Bad indexes raise a clear number.
  for (auto bad : std::initializer_list<std::function<void()>>{[&] { table.Item(0); }, [&] { table.Item(2); },
                                                               [&] { step->PropertyName(2); },
                                                               [&] { section.Item(99); }}) {
    try {
      bad();
      ADD_FAILURE();
    } catch (const KvError& e) {
      EXPECT_EQ(e.Number(), PlatformError::SubscriptOutOfRange);
    }
  }

  // A module's table adds its sections; a section loaded again replaces itself.
  CGuiResource module;
  module.LoadFromText("[UCRead]\nKVERead.Caption=Lesen\n[DlgOptions]\nLblStatus.Caption=Status neu\n");
  // Add replaces a section of the same name as a whole, so DlgOptions loses ChkAutoLamp and keeps
  // only the new LblStatus. UCRead is new, which makes 2.
  for (int32_t i = 1; i <= module.Count(); ++i) table.Add(module.Item(i));
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.Item(table.IndexOf("DlgOptions")).Entry("LblStatus", "")->PropertyText(1), "Status neu");
  EXPECT_EQ(table.Item(table.IndexOf("DlgOptions")).Entry("ChkAutoLamp", ""), nullptr);
}

TEST_F(Localizer, TextFormRoundTripsAndRejectsGarbage) {
  CGuiResource table;
  CGuiSection& section = table.AddSection("frmMain");
  section.AddEntry("mnuFile").SetPropertyText("Caption", "&Datei");
  // The text holds a newline, an equals sign and a backslash, which the text form must carry
  // through unchanged.
  section.AddEntry("LblHint", "3").SetPropertyText("Caption", "Zeile 1\nZeile 2 = \\ Ende");
  CGuiResource copy;
  copy.LoadFromText(table.ToText());
  EXPECT_EQ(copy.ToText(), table.ToText());
  EXPECT_EQ(copy.Item(1).Entry("LblHint", "3")->PropertyText(1), "Zeile 1\nZeile 2 = \\ Ende");

  // A line before any section, a line without '=' and a key without a property part each fail with
  // TypeMismatch, and the section already present is kept.
  for (const char* bad : {"LblX.Caption=no section first\n", "[S]\nno equals sign\n", "[S]\nNoProperty=x\n"}) {
    CGuiResource target;
    target.AddSection("Kept");
    try {
      target.LoadFromText(bad);
      ADD_FAILURE() << bad;
    } catch (const KvError& e) {
      EXPECT_EQ(e.Number(), PlatformError::TypeMismatch) << bad;
    }
    EXPECT_EQ(target.Count(), 1) << bad;
  }
}
TEST_F(Localizer, TableTravelsInADataBufferAfterOtherBlocks) {
  CGuiResource table;
  table.LoadFromText(kGermanForm);
  // A second load adds UCRead, with an empty tooltip entry, to the same table.
  table.LoadFromText("[UCRead]\nKVERead.Caption=Lesen\nLblStep(2).ToolTipText=\n");

  // A language resource holds the message lists first; the table reads on
  // where they end.
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->WriteString("messages before the table");
  table.SaveToBuffer(buffer, true);
  buffer->Rewind();
  EXPECT_EQ(buffer->ReadString(), "messages before the table");
  CGuiResource& loaded = CLocalizer::LangTable();
  // LoadFromBuffer reads on from the buffer's read position, past the string, and consumes the
  // table to the end.
  loaded.LoadFromBuffer(buffer, true);
  EXPECT_EQ(loaded.ToText(), table.ToText());
  EXPECT_TRUE(buffer->AtEnd());
  Form form;
  CLocalizer::LocalizeForm(&form.Window);
  EXPECT_EQ(form.Window.windowTitle(), "Optionen");

  // Damaged data raises and leaves the table as it was.
  QByteArray bytes = buffer->GetBytes();
  auto damaged = std::make_shared<CDataBuffer>();
  // Cutting off the last 20 bytes truncates the table. The leading string is read first so that
  // the load starts where the table does.
  damaged->SetBytes(bytes.left(bytes.size() - 20));
  damaged->ReadString();
  EXPECT_THROW(loaded.LoadFromBuffer(damaged, true), KvError);
  // The failed load leaves LangTable's text as it was.
  EXPECT_EQ(loaded.ToText(), table.ToText());
}
}  // namespace
