/*
 * Drives the parameter dialog for a model through its entries and buttons, and checks what reaches
 * the parameter sets it was given. Covered are the layout and formats shown, Save taking, forcing
 * or keeping values, refusals with marked entries and a reason, Cancel and Esc, model defaults,
 * and texts from the language table. The fixture builds sets as they stand after a run, keeps a
 * copy, and opens a dialog bound to those sets. A test edits entries with UserEdit, calls OnSave,
 * OnCancel or OnSetDefault, and compares the sets with the copy.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>

#include "kvbase/CConvert.h"
#include "kvbase/CLocalizer.h"
#include "validation/FrmParams.h"
#include "kvcontrols/KVEntry.h"

// The program under test.
using namespace Validation;

namespace {
// Compares only the listed fields; these operators let a test check whole sets against a copy or
// the model defaults in one expression.
bool operator==(const CScanParams& a, const CScanParams& b) {
  return a.Start == b.Start && a.End == b.End && a.Interval == b.Interval && a.Speed == b.Speed && a.ExWl == b.ExWl &&
         a.ExSlit == b.ExSlit && a.EmSlit == b.EmSlit && a.Voltage == b.Voltage && a.Min == b.Min && a.Max == b.Max &&
         a.YMax == b.YMax;
}
bool operator==(const CTDParams& a, const CTDParams& b) {
  return a.Duration == b.Duration && a.Interval == b.Interval && a.Response == b.Response && a.ExWl == b.ExWl &&
         a.EmWl == b.EmWl && a.ExSlit == b.ExSlit && a.EmSlit == b.EmSlit && a.Voltage == b.Voltage &&
         a.MinSN == b.MinSN && a.ExWlUsed == b.ExWlUsed && a.EmWlUsed == b.EmWlUsed && a.YMax == b.YMax;
}
bool operator==(const CValidParams& a, const CValidParams& b) {
  return a.RamanScan == b.RamanScan && a.RamanTD == b.RamanTD && a.Scatter[0] == b.Scatter[0] &&
         a.Scatter[1] == b.Scatter[1];
}

// The sets in force after a run: model defaults with a speed, intervals and
// wavelengths the dialog has no entries for, and a limit finer than the
// entry shows.
CValidParams SetsAfterARun() {
  CValidParams sets;
  ModParams::SetDefaultParams(sets, "QR6");
  sets.RamanScan.Speed = 240;
  sets.RamanScan.Interval = 1.0;
  sets.Scatter[1].Interval = 0.25;
  // This value is shown with one decimal; the save test proves an untouched entry still saves
  // 392.25.
  sets.RamanScan.Min = 392.25;
  sets.RamanTD.Interval = 0.5;
  sets.RamanTD.ExWlUsed = 350;
  sets.RamanTD.EmWlUsed = 397.5;
  return sets;
}

class ParamsDialog : public ::testing::Test {
 protected:
  void SetUp() override { mDialog.show(); }
  // Looks an entry up by object name and records a failure naming it when none exists.
  KVEntry& E(const char* pName) {
    KVEntry* entry = mDialog.Entry(pName);
    EXPECT_NE(entry, nullptr) << pName;
    return *entry;
  }

  // Members are built in this order: the sets, then their copy before the dialog exists, then the
  // dialog, which takes mSets and writes into it on Save.
  CValidParams mSets = SetsAfterARun();
  const CValidParams mBefore = mSets;
  FrmParams mDialog{mSets, "QR6"};
};

TEST_F(ParamsDialog, IsLaidOutWithTheNamedEntriesAndShowsTheSets) {
  EXPECT_EQ(mDialog.windowTitle(), "Parameter");
  EXPECT_FALSE(mDialog.windowFlags() & Qt::WindowCloseButtonHint) << "no control box";
  const char* const scanFields[] = {"Start", "End", "ExWl", "ExSlit", "EmSlit", "Gain", "YMax", "Min", "Max"};
  for (const char* field : scanFields) {
    const QString f = QLatin1String(field);
    // Each scan field has one entry for the Raman scan and one per scatter row, with suffix 0 or
    // 1; there is no row 2.
    for (const QString& name : QStringList{"KVERaman" + f, "KVERal" + f + "0", "KVERal" + f + "1"}) {
      ASSERT_NE(mDialog.Entry(name), nullptr) << name.toStdString();
      EXPECT_EQ(mDialog.Entry(name)->objectName(), name);
    }
  }
  for (const char* name : {"KVETDEnd", "KVETDExWL", "KVETDEmWL", "KVETDExSlit", "KVETDEmSlit", "KVETDGain", "KVETDYMax",
                           "KVESignal"})
    EXPECT_NE(mDialog.Entry(name), nullptr) << name;
  EXPECT_EQ(mDialog.Entry("KVERalStart2"), nullptr);

  EXPECT_EQ(E("KVERamanStart").Caption(), "Raman");
  EXPECT_EQ(E("KVERalStart0").Caption(), "Rayleight 1");
  EXPECT_EQ(E("KVERalStart1").Caption(), "Rayleight 2");
  EXPECT_EQ(E("KVERalMin1").Caption(), "Result");
  QStringList labels;
  // Only labels placed directly on the dialog are collected.
  for (QLabel* label : mDialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) labels << label->text();
  for (const char* text : {"Scan Params:", "Start WL", "End WL", "Ex. WL", "Ex. Slit", "Em.Slit", "Gain", "Y-Max", "MIN",
                           "MAX", "TD Params:", "Time [s]", "Em. WL", "Min", ":1"})
    EXPECT_TRUE(labels.contains(text)) << text;
  auto* save = mDialog.findChild<QPushButton*>("CmdSave");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text(), "Save");
  EXPECT_TRUE(save->isDefault());

  // Formats: wavelengths, slits and limits with one decimal, gain, Y
  // maximum, duration and signal whole; a time drive without wavelength
  // shows an empty field.
  EXPECT_EQ(E("KVERamanStart").ShownText(), "380.0");
  EXPECT_EQ(E("KVERalExSlit1").ShownText(), "5.0");
  EXPECT_EQ(E("KVERamanGain").ShownText(), "775");
  EXPECT_EQ(E("KVERalYMax0").ShownText(), "100");
  EXPECT_EQ(E("KVERalMax1").ShownText(), "554.0");
  EXPECT_EQ(E("KVETDEnd").ShownText(), "600");
  // The QR6 default time drive has no excitation wavelength, so its field shows empty rather than
  // a number.
  EXPECT_EQ(E("KVETDExWL").ShownText(), "");
  EXPECT_EQ(E("KVESignal").ShownText(), "500");
  // Duration and signal take whole numbers only.
  EXPECT_EQ(E("KVETDEnd").GetDataType(), KVEntry::TypeWhole);
  EXPECT_EQ(E("KVESignal").GetDataType(), KVEntry::TypeWhole);
}

TEST_F(ParamsDialog, SaveTakesTheEntriesForcesTheIntervalsAndKeepsWhatHasNoEntry) {
  // These edit a scan, a scatter limit, a time drive wavelength, the signal and a slit, and each
  // must reach the matching field of the sets.
  E("KVERamanExWl").UserEdit("355");
  E("KVERalMax0").UserEdit("355.5");
  E("KVETDEmWL").UserEdit("398");
  E("KVESignal").UserEdit("600");
  E("KVETDExSlit").UserEdit("7.5");
  mDialog.OnSave();

  EXPECT_TRUE(mDialog.ok);
  EXPECT_FALSE(mDialog.isVisible());
  EXPECT_EQ(mSets.RamanScan.ExWl, 355);
  EXPECT_EQ(mSets.Scatter[0].Max, 355.5);
  EXPECT_EQ(mSets.RamanTD.EmWl, 398);
  EXPECT_EQ(mSets.RamanTD.MinSN, 600);
  EXPECT_EQ(mSets.RamanTD.ExSlit, 7.5);
  EXPECT_TRUE(CConvert::IsNoValue(mSets.RamanTD.ExWl)) << "left empty: the Raman scan's excitation";
  EXPECT_EQ(mSets.RamanScan.Min, 392.25) << "an untouched entry keeps the full value, not its rounded display";
  // Every save sets all three scan intervals to 0.5, and the time drive interval to 0.1 and
  // response to 10, whatever they were; the run had left 1.0, 0.25 and 0.5.
  for (const CScanParams* set : {&mSets.RamanScan, &mSets.Scatter[0], &mSets.Scatter[1]}) EXPECT_EQ(set->Interval, 0.5);
  EXPECT_EQ(mSets.RamanTD.Interval, 0.1);
  EXPECT_EQ(mSets.RamanTD.Response, 10);
  // Speed and the used wavelengths have no entry and keep the run's values.
  EXPECT_EQ(mSets.RamanScan.Speed, 240);
  EXPECT_EQ(mSets.RamanTD.ExWlUsed, 350);
  EXPECT_EQ(mSets.RamanTD.EmWlUsed, 397.5);
}

TEST_F(ParamsDialog, ClearingATimeDriveWavelengthSavesItWithoutValue) {
  mSets.RamanTD.ExWl = 352;
  // The dialog showed the sets when it was built, so after changing mSets it must be told to show
  // them again.
  mDialog.ShowParamEntries();
  E("KVETDExWL").UserEdit("");
  // An empty time drive wavelength is valid and stays unmarked, unlike an empty scan field or
  // signal in the refused cases.
  EXPECT_FALSE(E("KVETDExWL").IsMarked());
  mDialog.OnSave();
  EXPECT_FALSE(mDialog.isVisible());
  EXPECT_TRUE(CConvert::IsNoValue(mSets.RamanTD.ExWl));
}

// Save refuses: the dialog stays open, the sets in force do not change, the
// offending entries are marked and the dialog says why.
struct RefusedCase {
  const char* Name;
  const char* Entry;
  const char* Text;
  // The entry names expected to be marked; they must be written in sorted order, since only the
  // found names get sorted.
  std::vector<const char*> Marked;
  const char* Reason;
};

// Lets googletest print a case by its name.
void PrintTo(const RefusedCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class RefusedSave : public ParamsDialog, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSave, StaysOpenMarksTheEntriesAndSaysWhy) {
  const RefusedCase& c = GetParam();
  // A valid edit elsewhere must not slip through either.
  E("KVERamanExWl").UserEdit("355");
  E(c.Entry).UserEdit(c.Text);
  mDialog.OnSave();
  EXPECT_TRUE(mDialog.isVisible());
  EXPECT_TRUE(mDialog.ok) << "Save sets ok even when it stays open";
  EXPECT_TRUE(mSets == mBefore);
  QStringList marked;
  for (KVEntry* entry : mDialog.findChildren<KVEntry*>())
    if (entry->IsMarked()) marked.append(entry->objectName());
  marked.sort();
  QStringList expected;
  for (const char* name : c.Marked) expected.append(name);
  EXPECT_EQ(marked, expected);
  EXPECT_EQ(mDialog.Problem(), c.Reason);
  // Visibility is checked against the dialog, not the screen, so the reason label counts as shown
  // whenever the dialog is.
  EXPECT_TRUE(mDialog.findChild<QLabel*>("LblProblem")->isVisibleTo(&mDialog));
}

// With the forced interval 0.5, a Raman scan from 380 to 60000 has (60000 - 380) / 0.5 = 119240
// points, and a 20000 s time drive at 0.1 s has 200000, both over 100000. A fault in a pair's
// order marks both entries, a start equal to its end counts as one, and a blank or a space counts
// as no number.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSave,
    ::testing::Values(
        RefusedCase{"TextInANumber", "KVERalMax1", "abc", {"KVERalMax1"},
                    "The entries marked red do not hold a valid number."},
        RefusedCase{"EmptyScanField", "KVERamanEnd", "", {"KVERamanEnd"},
                    "The entries marked red do not hold a valid number."},
        RefusedCase{"EmptySignal", "KVESignal", " ", {"KVESignal"}, "The entries marked red do not hold a valid number."},
        RefusedCase{"StartAboveEnd", "KVERamanStart", "430", {"KVERamanEnd", "KVERamanStart"},
                    "Raman: the start wavelength must lie below the end wavelength"},
        RefusedCase{"StartAtEnd", "KVERalStart1", "570", {"KVERalEnd1", "KVERalStart1"},
                    "Rayleight 2: the start wavelength must lie below the end wavelength"},
        RefusedCase{"MinAboveMax", "KVERalMin0", "360", {"KVERalMax0", "KVERalMin0"},
                    "Rayleight 1: MIN must not lie above MAX"},
        RefusedCase{"TooManyScanPoints", "KVERamanEnd", "60000", {"KVERamanEnd", "KVERamanStart"},
                    "Raman: the scan would have more than 100000 points"},
        RefusedCase{"NoDuration", "KVETDEnd", "0", {"KVETDEnd"}, "Time drive: the time drive needs a duration above 0 s"},
        RefusedCase{"TooManyTimeDrivePoints", "KVETDEnd", "20000", {"KVETDEnd"},
                    "Time drive: the time drive would have more than 100000 points"}),
    [](const auto& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(ParamsDialog, EveryReasonIsShownAndACorrectionTakesTheMarksAway) {
  // With two faults at once, the reasons come one per line, Raman before the time drive.
  E("KVERamanStart").UserEdit("430");
  E("KVETDEnd").UserEdit("0");
  mDialog.OnSave();
  EXPECT_EQ(mDialog.Problem(), "Raman: the start wavelength must lie below the end wavelength\n"
                               "Time drive: the time drive needs a duration above 0 s");
  E("KVERamanStart").UserEdit("380");
  // A corrected entry loses its mark on the edit itself, before any save.
  EXPECT_FALSE(E("KVERamanStart").IsMarked());
  E("KVETDEnd").UserEdit("600");
  mDialog.OnSave();
  EXPECT_FALSE(mDialog.isVisible());
  // A successful save empties the reason.
  EXPECT_EQ(mDialog.Problem(), "");
  for (KVEntry* entry : mDialog.findChildren<KVEntry*>()) EXPECT_FALSE(entry->IsMarked()) << entry->objectName().toStdString();
}

TEST_F(ParamsDialog, ACorrectedEntryThenSaves) {
  E("KVERalMax1").UserEdit("abc");
  mDialog.OnSave();
  ASSERT_TRUE(mDialog.isVisible());
  // The failed save kept nothing, so the corrected value is what reaches the sets.
  E("KVERalMax1").UserEdit("556");
  mDialog.OnSave();
  EXPECT_FALSE(mDialog.isVisible());
  EXPECT_EQ(mSets.Scatter[1].Max, 556);
}

TEST_F(ParamsDialog, CancelAndEscKeepTheSetsAndClearOk) {
  E("KVERamanExWl").UserEdit("355");
  // Set first, so that clearing it is seen to come from Cancel.
  mDialog.ok = true;
  mDialog.OnCancel();
  EXPECT_FALSE(mDialog.ok);
  EXPECT_FALSE(mDialog.isVisible());
  EXPECT_TRUE(mSets == mBefore);

  mDialog.show();
  mDialog.ok = true;
  // Esc must act as Cancel: ok cleared, dialog hidden, sets unchanged.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&mDialog, &esc);
  EXPECT_FALSE(mDialog.ok);
  EXPECT_FALSE(mDialog.isVisible());
  EXPECT_TRUE(mSets == mBefore);
}

// "Set Default" puts the model's defaults into the sets in force at once.
struct DefaultCase {
  const char* Model;
  double ScatterSlit;
  double ScatterGain;
};

class SetDefault : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(SetDefault, ShowsTheModelDefaultsAndACancelKeepsThem) {
  const DefaultCase& c = GetParam();
  CValidParams sets = SetsAfterARun();
  // A slit unlike any of the cases' defaults, so the overwrite is visible.
  sets.Scatter[0].ExSlit = 2;
  FrmParams dialog(sets, c.Model);
  dialog.show();
  // Set Default writes the model defaults into the sets at once and shows them in the entries.
  dialog.OnSetDefault();
  for (const char* row : {"0", "1"}) {
    EXPECT_EQ(dialog.Entry(QString("KVERalExSlit") + row)->Value().ToDouble(), c.ScatterSlit);
    EXPECT_EQ(dialog.Entry(QString("KVERalEmSlit") + row)->Value().ToDouble(), c.ScatterSlit);
    EXPECT_EQ(dialog.Entry(QString("KVERalGain") + row)->Value().ToDouble(), c.ScatterGain);
  }
  EXPECT_EQ(dialog.Entry("KVERamanExSlit")->Value().ToDouble(), 10);
  // Cancel afterwards does not undo Set Default; the sets stay equal to a fresh set of the model
  // defaults.
  dialog.OnCancel();
  EXPECT_FALSE(dialog.ok);
  CValidParams defaults;
  ModParams::SetDefaultParams(defaults, c.Model);
  EXPECT_TRUE(sets == defaults) << "Cancel leaves the defaults in force";
  EXPECT_EQ(sets.Scatter[0].ExSlit, c.ScatterSlit);
}

// QR4 gets its own scatter slit and gain, while lower-case 'qr4' gets the same as QR6, so the
// model match depends on case. The Raman slit is 10 for all three.
INSTANTIATE_TEST_SUITE_P(Models, SetDefault,
                         ::testing::Values(DefaultCase{"QR4", 10, 700}, DefaultCase{"QR6", 5, 775},
                                           DefaultCase{"qr4", 5, 775}),
                         [](const auto& pInfo) { return std::string(pInfo.param.Model); });

TEST(ParamsDialogLanguage, TakesItsTextsFromTheLanguageTable) {
  // The [FrmParams] section names the dialog's caption and its controls by object name.
  CLocalizer::LangTable().LoadFromText(
      "[FrmParams]\nFrmParams.Caption=Parameter (DE)\nKVERalStart1.Caption=Rayleigh 2\n"
      "LblTDParams.Caption=TD-Parameter:\nCmdSave.Caption=Speichern\n");
  CValidParams sets;
  ModParams::SetDefaultParams(sets, "QR6");
  FrmParams dialog(sets, "QR6");
  // The texts are taken when the dialog is built, so resetting the table here changes nothing
  // shown.
  CLocalizer::Reset();
  EXPECT_EQ(dialog.windowTitle(), "Parameter (DE)");
  EXPECT_EQ(dialog.Entry("KVERalStart1")->Caption(), "Rayleigh 2");
  EXPECT_EQ(dialog.findChild<QLabel*>("LblTDParams")->text(), "TD-Parameter:");
  EXPECT_EQ(dialog.findChild<QPushButton*>("CmdSave")->text(), "Speichern");
  EXPECT_EQ(dialog.Entry("KVERalStart0")->Caption(), "Rayleight 1") << "what the table does not name stays";
}

TEST(ParamsDialogDefaults, TheModelDefaultsSaveUnchanged) {
  // The time drive's wavelengths are without value by default; the dialog
  // must take them as they are.
  CValidParams sets;
  // The QR5 defaults must pass validation and save without any change, including the time drive
  // wavelengths that have no value.
  ModParams::SetDefaultParams(sets, "QR5");
  const CValidParams defaults = sets;
  FrmParams dialog(sets, "QR5");
  dialog.show();
  EXPECT_TRUE(dialog.ValidateParamEntries());
  dialog.OnSave();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(sets == defaults);
}
}  // namespace
