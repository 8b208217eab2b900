/*
 * Tests that press mouse buttons on the panel's pictures and check which shared dialog opens, on
 * which page, and who owns it while it is shown. They also check which event follows once the
 * dialog closes and whether the drawing is refreshed. ActionFixture builds one fully fitted panel
 * with direct access, and its probe dialogs record every dialog shown. The probes close each
 * dialog through the Answer callback set by the test. Failures inside a click are expected to
 * reach the application's error display and not to leave the click as an exception.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "panel/tests/PanelTestSupport.h"

// What a click on each picture opens and what the panel does after the
// dialog closed.
namespace {

// A panel with both optical accessories, an autosampler and direct access
// with the right to calibrate, and probe dialogs answering its clicks.
struct ActionFixture : PanelFixture {
  // Two optical accessories and an autosampler give every picture a page. Direct access with the
  // calibration right is needed because the sample accessory and all right clicks open nothing
  // without it.
  ActionFixture()
      : PanelFixture(AccessoryConfig(QStringLiteral("{ExFFA;EmFilterWheel}"), QStringLiteral("{Autosampler}"))) {
    // The proxy has no server behind it: these tests only open dialogs and never talk to an
    // instrument.
    Panel->EnableDirectAccess(std::make_shared<CZOLKProxy>(nullptr), true, QStringLiteral("/cfg"));
  }
  // A press alone opens the dialog; no release or click sequence is needed.
  void Click(EPicture pPicture, Qt::MouseButton pButton) { QTest::mousePress(Panel->Picture(pPicture), pButton); }
  // Records the name and owner of each dialog shown and closes it through Answer. Because it is a
  // member, it lives exactly as long as the fixture and its panel.
  ProbeDialogs Dialogs;
};

// Answers for the probe dialogs: each closes the dialog as the matching button would.
void PressOk(CPanelDlg& pDialog) { pDialog.OKClick(); }
void PressCancel(CPanelDlg& pDialog) { pDialog.CancelClick(); }

TEST(PanelActionsTest, EachPictureOpensItsPage) {
  struct SCase {
    EPicture Picture;
    Qt::MouseButton Button;
    const char* Shown;
    const char* Events;  // after OK
    bool Owned;
  };
  // Shown is the dialog's name followed by its page. Owned is true only for the two accessory
  // dialogs, which are parented to the panel while shown; the others are shown with no owner. An
  // empty Events means that OK raised nothing, as for the two optical accessories.
  const SCase cases[] = {
      {EPicture::Src, Qt::LeftButton, "DlgLS 1", "SetupChanged", false},
      {EPicture::Detect, Qt::LeftButton, "DlgLS 4", "SetupChanged", false},
      {EPicture::ExMono, Qt::LeftButton, "DlgLS 2", "SetupChanged", false},
      {EPicture::EmMono, Qt::LeftButton, "DlgLS 3", "SetupChanged", false},
      {EPicture::OptAccEx, Qt::LeftButton, "DlgLS 7", "", false},
      {EPicture::OptAccEm, Qt::LeftButton, "DlgLS 6", "", false},
      {EPicture::SmplAcc, Qt::LeftButton, "DlgAcc 5", "ConfigChanged", true},
      {EPicture::Src, Qt::RightButton, "DlgLSCalib 1", "ConfigChanged", false},
      {EPicture::Detect, Qt::RightButton, "DlgLSCalib 2", "ConfigChanged", false},
      {EPicture::OptAccEx, Qt::RightButton, "DlgLSCalib 5", "ConfigChanged", false},
      {EPicture::OptAccEm, Qt::RightButton, "DlgLSCalib 4", "ConfigChanged", false},
      {EPicture::SmplAcc, Qt::RightButton, "DlgAccCalib 2", "ConfigChanged", true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    // A new fixture for each case keeps events and shown dialogs from carrying over between cases.
    ActionFixture f;
    f.Dialogs.Answer = PressOk;
    f.Click(c.Picture, c.Button);
    EXPECT_EQ(f.Dialogs.Shown, QStringList{QLatin1String(c.Shown)});
    EXPECT_EQ(f.Events.join(QLatin1Char(' ')), QLatin1String(c.Events));
    // Exactly one dialog is shown per click.
    ASSERT_EQ(f.Dialogs.Owners.size(), 1);
    EXPECT_EQ(f.Dialogs.Owners[0], c.Owned ? static_cast<QWidget*>(f.Panel.get()) : nullptr);
    // Between uses the shared dialog belongs to nobody.
    EXPECT_EQ(PanelDialogs::Dialog(EPanelDlg::LS)->parentWidget(), nullptr);
    EXPECT_EQ(PanelDialogs::Dialog(EPanelDlg::Acc)->parentWidget(), nullptr);
  }
}

TEST(PanelActionsTest, ClicksThatOpenNothing) {
  struct SCase {
    const char* Name;
    EPicture Picture;
    Qt::MouseButton Button;
    bool Direct;
    bool AllowCalib;
  };
  // Each case must show no dialog and raise no event. Without direct access the sample accessory
  // is closed. Right clicks need the calibration right and have no page on either monochromator,
  // and the middle button never opens anything.
  const SCase cases[] = {
      {"sample accessory without direct access", EPicture::SmplAcc, Qt::LeftButton, false, false},
      {"right click without the right to calibrate", EPicture::Src, Qt::RightButton, true, false},
      {"right click on the accessory without the right", EPicture::SmplAcc, Qt::RightButton, true, false},
      {"right click on a monochromator", EPicture::ExMono, Qt::RightButton, true, true},
      {"right click on the other monochromator", EPicture::EmMono, Qt::RightButton, true, true},
      {"middle click", EPicture::Src, Qt::MiddleButton, true, true},
      {"middle click on the accessory", EPicture::SmplAcc, Qt::MiddleButton, true, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ProbeDialogs dialogs;
    PanelFixture f;
    if (c.Direct) f.Panel->EnableDirectAccess(std::make_shared<CZOLKProxy>(nullptr), c.AllowCalib, QString());
    QTest::mousePress(f.Panel->Picture(c.Picture), c.Button);
    EXPECT_TRUE(dialogs.Shown.isEmpty()) << dialogs.Shown.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(f.Events.isEmpty());
  }
}

TEST(PanelActionsTest, CoveredPanelIgnoresClicks) {
  ActionFixture f;
  // A status below 2 keeps the panel covered, so neither click opens anything. Status 2 uncovers
  // it, and the same left click then opens exactly one dialog.
  f.Panel->DisplayStatus(1);
  f.Click(EPicture::Src, Qt::LeftButton);
  f.Click(EPicture::SmplAcc, Qt::RightButton);
  EXPECT_TRUE(f.Dialogs.Shown.isEmpty());
  f.Panel->DisplayStatus(2);
  f.Click(EPicture::Src, Qt::LeftButton);
  EXPECT_EQ(f.Dialogs.Shown.size(), 1);
}

TEST(PanelActionsTest, ResultOfTheDialogDecidesRedrawAndEvent) {
  struct SCase {
    const char* Name;
    EPicture Picture;
    Qt::MouseButton Button;
    const char* Events;
    bool Redrawn;
  };
  // The dialogs are cancelled; in the meantime they changed the lamp.
  const SCase cases[] = {
      {"cancelled setup changes nothing", EPicture::Src, Qt::LeftButton, "", false},
      {"the excitation accessory redraws whatever the result", EPicture::OptAccEx, Qt::LeftButton, "", true},
      {"the emission accessory only when confirmed", EPicture::OptAccEm, Qt::LeftButton, "", false},
      {"the accessory dialog always tells", EPicture::SmplAcc, Qt::LeftButton, "ConfigChanged", true},
      {"the accessory calibration confirms on Cancel", EPicture::SmplAcc, Qt::RightButton, "ConfigChanged", true},
      {"cancelled configuration changes nothing", EPicture::Detect, Qt::RightButton, "", false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ActionFixture f;
    // The lamp is switched off through the panel's own setup before Cancel. A redraw therefore
    // shows up as the picture key LampOff, while a skipped redraw leaves LampOn.
    f.Dialogs.Answer = [&f](CPanelDlg& pDialog) {
      f.Panel->SetupRef()->SetValueOf(QStringLiteral("Lamp"), Variant("Off"));
      PressCancel(pDialog);
    };
    f.Click(c.Picture, c.Button);
    EXPECT_EQ(f.Dialogs.Shown.size(), 1);
    EXPECT_EQ(f.Events.join(QLatin1Char(' ')), QLatin1String(c.Events));
    EXPECT_EQ(f.Panel->PictureKey(EPicture::Src), c.Redrawn ? QStringLiteral("LampOff") : QStringLiteral("LampOn"));
  }
}

TEST(PanelActionsTest, PagesThatCannotBePreparedAreNotShown) {
  // A setup page whose ranges do not load would show the entries of the
  // page before it, and OK would write them: it is not shown.
  ActionFixture f;
  // A throwing Prepare makes the setup dialog's Setup fail. Both setup clicks then show nothing,
  // because the source and the excitation monochromator share that dialog.
  ProbeDialogs::Of(EPanelDlg::LS).Prepare = [] { throw KvError(PlatformError::InvalidCall); };
  f.Click(EPicture::Src, Qt::LeftButton);
  f.Click(EPicture::ExMono, Qt::LeftButton);
  EXPECT_TRUE(f.Dialogs.Shown.isEmpty());
  // A plain cell holder has no accessory page.
  PanelFixture holder;
  holder.Panel->EnableDirectAccess(std::make_shared<CZOLKProxy>(nullptr), true, QString());
  QTest::mousePress(holder.Panel->Picture(EPicture::SmplAcc), Qt::LeftButton);
  QTest::mousePress(holder.Panel->Picture(EPicture::SmplAcc), Qt::RightButton);
  EXPECT_TRUE(f.Dialogs.Shown.isEmpty());
  EXPECT_TRUE(holder.Events.isEmpty());
}

TEST(PanelActionsTest, FailureInAClickIsShownAndRaisesNothing) {
  ActionFixture f;
  // The dialog confirmed, but drawing its result fails on the way: a
  // dialog that cannot be loaded is the simplest such failure.
  PanelDialogs::SetFactory(EPanelDlg::Acc, []() -> CPanelDlg* { throw KvError(PlatformError::OutOfMemory); });
  PanelDialogs::Unload(EPanelDlg::Acc);
  // Clears the last shown error, so the check below sees only this click's error.
  CAppServices::ShowError(QString());
  f.Click(EPicture::SmplAcc, Qt::LeftButton);
  // The error text for the thrown code is what gets shown. The click itself returns normally, and
  // the test would stop here if it threw.
  EXPECT_EQ(CAppServices::ErrorShown(), CErrorService::ErrorText(PlatformError::OutOfMemory));
  EXPECT_TRUE(f.Events.isEmpty());
  EXPECT_TRUE(f.Dialogs.Shown.isEmpty());
}

}  // namespace
