/*
 * Tests the validation program's small dialogs on their own: the input dialog's sizing and
 * localisation, the sample prompt's title, how OK, Cancel, Start, Stop, Enter and Esc set each
 * dialog's ok flag, what the entries hand back, and the About box's title and revision. Each test
 * builds its dialogs directly and drives them either through their handler methods or through
 * events that LeftClick and PressKey send through the application. Each result is then read back
 * through the dialog's accessors.
 */
#include <gtest/gtest.h>

#include <functional>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "kvbase/CLocalizer.h"
#include "platform/Desktop.h"
#include "platform/testsupport/CaptionFit.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVPicButton.h"
#include "validation/ValidDialogs.h"
#include "WidgetsTestSupport.h"

namespace {

// Widths 0 and -40 both give a 3000-twip dialog, while 7000 and 4000 are taken as given. In every
// case the entry is 300 twips narrower than the dialog, and both pixel widths follow from
// CTwips::ToPixelsX.
TEST(ValidDialogs, InputSetupLocalisesFirstAndKeepsTheCaption) {
  struct SCase {
    int Width;
    int DialogTwips;
    int EntryTwips;
  };
  const SCase cases[] = {{0, 3000, 2700}, {-40, 3000, 2700}, {7000, 7000, 6700}, {4000, 4000, 3700}};
  // The language table is loaded before any dialog is built, so Setup finds it. The OK button
  // takes its caption from the table, but the window title stays the one Setup was given.
  CLocalizer::LangTable().LoadFromText("[DlgInput]\nDlgInput.Caption=Eingabe\nOKButton.Caption=Ja\n");
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Width);
    DlgInput dialog;
    dialog.Setup(QStringLiteral("Comment"), c.Width);
    EXPECT_EQ(dialog.WidthTwips(), c.DialogTwips);
    EXPECT_EQ(dialog.EntryWidthTwips(), c.EntryTwips);
    EXPECT_EQ(dialog.Entry()->width(), CTwips::ToPixelsX(c.EntryTwips));
    EXPECT_EQ(dialog.width(), CTwips::ToPixelsX(c.DialogTwips));
    EXPECT_EQ(dialog.windowTitle(), "Comment") << "the localiser does not replace the caption";
    EXPECT_EQ(dialog.findChild<QPushButton*>("OKButton")->text(), "Ja");
  }
  // Empties the language table again so that later tests see the untranslated texts.
  CLocalizer::Reset();
}

// The sample prompt's title stands whole in its title bar.
TEST(ValidDialogs, TheSamplePromptsTitleShowsWhole) {
  frmAddSample prompt;
  EXPECT_EQ(prompt.windowTitle(), "Please insert sample:");
  EXPECT_EQ(CutCaptions(prompt), QStringList());
}

// Each case builds a fresh dialog, acts on it and returns its flag. Where the default would
// already match the expected result, ok is first set to the opposite. The input OK case also
// requires the Accepted result. Enter on the Stop button still starts, and Esc on the Start button
// still stops.
TEST(ValidDialogs, OkAndCancelSetTheFlagAndHide) {
  struct SCase {
    const char* Name;
    std::function<bool()> Run;  // the ok flag afterwards
    bool Ok;
  };
  const SCase cases[] = {
      {"input OK", [] { DlgInput d; d.ok = false; d.OnOK(); return d.ok && d.result() == QDialog::Accepted; }, true},
      {"input Cancel", [] { DlgInput d; d.ok = true; d.OnCancel(); return d.ok; }, false},
      {"input Esc", [] { DlgInput d; d.ok = true; PressKey(&d, Qt::Key_Escape); return d.ok; }, false},
      {"port OK", [] { DlgComport d; d.OnOK(); return d.ok; }, true},
      {"port Cancel", [] { DlgComport d; d.ok = true; d.OnCancel(); return d.ok; }, false},
      {"sample Start button", [] { frmAddSample d; LeftClick(d.StartButton()); return d.ok; }, true},
      {"sample Stop button", [] { frmAddSample d; d.ok = true; LeftClick(d.StopButton()); return d.ok; }, false},
      {"sample Enter on the Stop button starts",
       [] { frmAddSample d; PressKey(d.StopButton(), Qt::Key_Return); return d.ok; }, true},
      {"sample Enter in the entry", [] { frmAddSample d; PressKey(d.findChild<KVEntry*>()->Field(), Qt::Key_Enter); return d.ok; }, true},
      {"sample Esc on the Start button stops",
       [] { frmAddSample d; d.ok = true; PressKey(d.StartButton(), Qt::Key_Escape); return d.ok; }, false},
  };
  for (const SCase& c : cases) EXPECT_EQ(c.Run(), c.Ok) << c.Name;
  // A freshly built input dialog and a fresh sample prompt both start with ok false.
  EXPECT_FALSE(DlgInput().ok);
  EXPECT_FALSE(frmAddSample().ok);
}

TEST(ValidDialogs, EntriesKeepWhatTheyAreGiven) {
  DlgInput input;
  input.SetText(QStringLiteral("Lab 2"));
  EXPECT_EQ(input.Text(), "Lab 2");
  // The text is emptied through the entry rather than through SetText, so Text must read the
  // entry's current content.
  input.Entry()->UserEdit(QString());
  EXPECT_EQ(input.Text(), "") << "an emptied entry gives an empty text";

  DlgComport port;
  EXPECT_EQ(port.Entry()->Caption(), "Comport");
  // The port entry offers a fixed choice list, and UserChoose(0) picks its first item, Simulation.
  EXPECT_EQ(port.Entry()->Range(), "{Simulation;Com1;Com2;Com3}");
  port.SetPort(QStringLiteral("Com2"));
  EXPECT_EQ(port.Port(), "Com2");
  port.Entry()->UserChoose(0);
  EXPECT_EQ(port.Port(), "Simulation");

  frmAddSample sample;
  sample.SetSampleID(QStringLiteral("Sealed Water Cell"));
  EXPECT_EQ(sample.SampleID(), "Sealed Water Cell");
  // The sample ID is shown, but its entry is locked.
  EXPECT_TRUE(sample.findChild<KVEntry*>("KVESampleID")->Locked());
  EXPECT_EQ(sample.windowTitle(), "Please insert sample:");
}

TEST(ValidDialogs, AboutShowsTitleAndTwoDigitRevision) {
  // The version is set only around the constructor and restored before Revision is read, so the
  // revision text is fixed when the dialog is built. For example, 3.4.5 becomes 3.04.05, with
  // minor and patch padded to two digits.
  const QString saved = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion(QStringLiteral("3.4.5"));
  frmAbout about(QStringLiteral("Tavrix Validation (QR6)"));
  QCoreApplication::setApplicationVersion(saved);
  EXPECT_EQ(about.Revision(), "Version 3.04.05");
  EXPECT_EQ(about.windowTitle(), "About Tavrix Validation (QR6)");
  EXPECT_EQ(about.AppName(), QGuiApplication::applicationDisplayName());
  EXPECT_FALSE(about.findChild<QLabel*>("LblCompany")->text().isEmpty());
}

}  // namespace
