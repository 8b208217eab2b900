/*
 * Tests of the frame shared by the panel dialogs, driven through CProbeDlg. The probe logs its
 * hooks (Prepare, Load, Validate, Apply, Cancel) and lets a test replace any of them. Setup takes
 * a panel, a component name and the edited record, chooses page and frame from the component and
 * the dialog kind, binds the dialog, and returns 0 or -1. OKClick, CancelClick and reject then
 * drive validation, applying, the busy state and closing. Positions and sizes are given in twips
 * and converted with CTwips.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "panel/tests/PanelTestSupport.h"

// The frame of the panel dialogs: which page a component opens, how the
// window is arranged round it, and what OK, Cancel and Exit do.
namespace {

// The four shared dialog kinds, for checks that must hold for every one of them.
constexpr EPanelDlg kAllKinds[] = {EPanelDlg::LS, EPanelDlg::Acc, EPanelDlg::LSCalib, EPanelDlg::AccCalib};

// The setup dialog edits the panel's setup and every other kind edits its configuration; passing
// the other object makes Setup fail.
std::shared_ptr<CRecord> EditedFor(const PanelFixture& pFixture, EPanelDlg pKind) {
  if (pKind == EPanelDlg::LS) return pFixture.Panel->SetupRef();
  return pFixture.Panel->ConfigRef();
}

// Registers a message under ZOLKUI and returns the error number that makes CErrorService::Check
// raise it with that text.
int32_t ApplyFailure() {
  int32_t handle = 0;
  CErrorService::RegisterError(QStringLiteral("ZOLKUI"), QStringLiteral("TestApply"),
                               QStringLiteral("The filter did not move"), 0, handle);
  return CErrorService::ErrNumber(handle);
}

TEST(PanelDlgTest, ComponentsOpenTheirPageAndFrame) {
  struct SCase {
    EPanelDlg Kind;
    const char* Component;
    int32_t Page;
    int32_t Frame;
  };
  // Page and frame usually match. The exception is calibration of EmFFA: it is page 6 but shows
  // frame 3, which it shares with ExFilter, so one frame can hold several pages. Only the chosen
  // frame is visible.
  const SCase cases[] = {
      {EPanelDlg::LS, "Lamp", 1, 1},          {EPanelDlg::LS, "EmFFA", 8, 8},
      {EPanelDlg::Acc, "BioKin", 1, 1},       {EPanelDlg::Acc, "WPR", 6, 6},
      {EPanelDlg::LSCalib, "Voltage", 2, 2},  {EPanelDlg::LSCalib, "ExFilter", 3, 3},
      {EPanelDlg::LSCalib, "EmFFA", 6, 3},    {EPanelDlg::AccCalib, "Sipper", 4, 4},
  };
  PanelFixture f;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Component);
    CProbeDlg dialog(c.Kind);
    ASSERT_EQ(dialog.Setup(f.Panel.get(), QLatin1String(c.Component), EditedFor(f, c.Kind)), 0);
    EXPECT_EQ(dialog.Page(), c.Page);
    for (int32_t n = 1; n <= dialog.FrameCount(); ++n) EXPECT_EQ(dialog.Dlg(n)->isHidden(), n != c.Frame) << n;
    EXPECT_EQ(dialog.Panel(), f.Panel.get());
  }
}

TEST(PanelDlgTest, SetupWithoutAPageChangesNothing) {
  struct SCase {
    EPanelDlg Kind;
    const char* Component;
  };
  // Empty names, components of another kind and wrongly cased names such as lamp and wpr find no
  // page, so matching here is case-sensitive.
  const SCase cases[] = {
      {EPanelDlg::LS, ""},           {EPanelDlg::LS, "Peltier"},      {EPanelDlg::LS, "lamp"},
      {EPanelDlg::Acc, "CellHolder"}, {EPanelDlg::Acc, "Lamp"},       {EPanelDlg::AccCalib, "BioKin"},
      {EPanelDlg::LSCalib, "ExWl"},  {EPanelDlg::AccCalib, "wpr"},
  };
  PanelFixture first;
  PanelFixture second;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Component);
    CProbeDlg dialog(c.Kind);
    // Binds first to the first panel with a component valid for the kind, so that the failing call
    // below can be seen to leave that binding alone.
    ASSERT_EQ(dialog.Setup(first.Panel.get(), dialog.Kind() == EPanelDlg::Acc ? QStringLiteral("BioKin")
                                                                               : dialog.Kind() == EPanelDlg::AccCalib
                                                                                     ? QStringLiteral("Peltier")
                                                                                     : QStringLiteral("Voltage"),
                           EditedFor(first, c.Kind)),
              0);
    dialog.Log.clear();
    // The failing Setup logs nothing: neither Prepare nor Load runs when no page is found.
    EXPECT_EQ(dialog.Setup(second.Panel.get(), QLatin1String(c.Component), EditedFor(second, c.Kind)), -1);
    EXPECT_TRUE(dialog.Log.isEmpty()) << dialog.Log.join(QLatin1Char(' ')).toStdString();
    // Still bound to the first panel and its object.
    EXPECT_EQ(dialog.Panel(), first.Panel.get());
    if (c.Kind == EPanelDlg::LS) EXPECT_EQ(&dialog.Status(), first.Panel->SetupRef().get());
    else EXPECT_EQ(&dialog.Config(), first.Panel->ConfigRef().get());
  }
}

TEST(PanelDlgTest, SetupPreparesInOrderAndMakesANewHolderForAccessories) {
  PanelFixture f;
  CProbeDlg setup(EPanelDlg::LS);
  ASSERT_EQ(setup.Setup(f.Panel.get(), QStringLiteral("ExWl"), f.Panel->SetupRef()), 0);
  // Prepare runs before Load. The setup dialog makes no holder.
  EXPECT_EQ(setup.Log, QStringList({QStringLiteral("Prepare"), QStringLiteral("Load")}));
  EXPECT_FALSE(setup.HasHolder());

  CProbeDlg accessory(EPanelDlg::Acc);
  ASSERT_EQ(accessory.Setup(f.Panel.get(), QStringLiteral("AS"), f.Panel->ConfigRef()), 0);
  // Each accessory Setup builds a new holder, so the second address differs from the first.
  CHolder* firstHolder = &accessory.Holder();
  ASSERT_EQ(accessory.Setup(f.Panel.get(), QStringLiteral("AS"), f.Panel->ConfigRef()), 0);
  EXPECT_NE(&accessory.Holder(), firstHolder);

  // The setup dialog edits a setup, the others a configuration.
  EXPECT_EQ(setup.Setup(f.Panel.get(), QStringLiteral("Lamp"), f.Panel->ConfigRef()), -1);
  EXPECT_EQ(accessory.Setup(f.Panel.get(), QStringLiteral("AS"), f.Panel->SetupRef()), -1);
  // A page that fails to prepare or load is not ready.
  setup.Prepare = [] { throw KvError(PlatformError::InvalidCall); };
  EXPECT_EQ(setup.Setup(f.Panel.get(), QStringLiteral("ExWl"), f.Panel->SetupRef()), -1);
  accessory.Load = [] { throw KvError(PlatformError::FileNotFound); };
  EXPECT_EQ(accessory.Setup(f.Panel.get(), QStringLiteral("AS"), f.Panel->ConfigRef()), -1);
}

TEST(PanelDlgTest, WindowIsArrangedRoundThePage) {
  struct SCase {
    EPanelDlg Kind;
    const char* Component;
    int FrameHeight;
    int Height;
    int WidthExtra;
    int OKTop;
  };
  // CProbeDlg takes the frame height and a frame width of 4000. Worked: 800 + 530 = 1330 is raised
  // to the minimum of 1350, 1000 + 530 gives 1530, and 819 + 530 = 1349 also becomes 1350. Width
  // is 1215 + 4000 plus 240 for the setup dialog or 300 for the others. OK sits 45 from the top,
  // or 60 in the accessory dialog, and Cancel sits 375 + 45 below it.
  const SCase cases[] = {
      {EPanelDlg::LS, "Lamp", 800, 1350, 240, 45},       {EPanelDlg::LS, "Lamp", 1000, 1530, 240, 45},
      {EPanelDlg::Acc, "BioKin", 820, 1350, 300, 60},    {EPanelDlg::AccCalib, "AS", 2000, 2530, 300, 45},
      {EPanelDlg::LSCalib, "Lamp", 819, 1350, 300, 45},
  };
  PanelFixture f;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.FrameHeight);
    CProbeDlg dialog(c.Kind, c.FrameHeight, 4000);
    ASSERT_EQ(dialog.Setup(f.Panel.get(), QLatin1String(c.Component), EditedFor(f, c.Kind)), 0);
    EXPECT_EQ(dialog.WindowHeightTwips(), c.Height);
    EXPECT_EQ(dialog.WindowWidthTwips(), 1215 + 4000 + c.WidthExtra);
    const QRect frame = dialog.Dlg(dialog.FrameOfPage(dialog.Page()))->geometry();
    // Every page frame is placed at 45 across and -30 down.
    EXPECT_EQ(frame.topLeft(), QPoint(CTwips::ToPixelsX(45), CTwips::ToPixelsY(-30)));
    const QRect ok = dialog.OKButton()->geometry();
    EXPECT_EQ(ok.topLeft(), QPoint(CTwips::ToPixelsX(4100), CTwips::ToPixelsY(c.OKTop)));
    if (dialog.CancelButton()) {
      EXPECT_EQ(dialog.CancelButton()->geometry().topLeft(),
                QPoint(CTwips::ToPixelsX(4100), CTwips::ToPixelsY(c.OKTop + 375 + 45)));
    }
    // Buttons inside the window, to the right of the page.
    EXPECT_LE(ok.right(), dialog.width());
    EXPECT_GT(ok.left(), frame.right());
    EXPECT_LE(frame.bottom(), dialog.height());
  }
}

TEST(PanelDlgTest, ButtonsAndCaptionsOfEachKind) {
  struct SCase {
    EPanelDlg Kind;
    const char* Name;
    const char* Caption;
    const char* OK;
    bool Cancel;
    int32_t Frames;
  };
  // The accessory dialog has only Exit, which is not the default button and has no Cancel beside
  // it; each kind has its own number of frames.
  for (const SCase& c : {SCase{EPanelDlg::LS, "DlgLS", "Set Instrument Parameters", "OK", true, 8},
                         SCase{EPanelDlg::Acc, "DlgAcc", "Set Instrument Parameters", "Exit", false, 6},
                         SCase{EPanelDlg::LSCalib, "DlgLSCalib", "Calibrate", "OK", true, 3},
                         SCase{EPanelDlg::AccCalib, "DlgAccCalib", "Calibrate", "OK", true, 4}}) {
    CProbeDlg dialog(c.Kind);
    EXPECT_EQ(dialog.objectName(), QLatin1String(c.Name));
    EXPECT_EQ(dialog.windowTitle(), QLatin1String(c.Caption));
    EXPECT_EQ(dialog.OKButton()->text(), QLatin1String(c.OK));
    EXPECT_EQ(dialog.OKButton()->isDefault(), c.Cancel) << c.Name;
    EXPECT_EQ(dialog.CancelButton() != nullptr, c.Cancel);
    EXPECT_EQ(dialog.FrameCount(), c.Frames);
    // Each frame carries its index, which translation keys such as Dlg(2) refer to.
    EXPECT_EQ(CLocalizer::ControlIndex(dialog.Dlg(2)), QStringLiteral("2"));
  }
}

TEST(PanelDlgTest, OkAppliesAndClosesCancelAndExitDoNot) {
  struct SCase {
    EPanelDlg Kind;
    const char* Component;
    bool OkAfterOK;
    bool AppliedOnOK;
    bool OkAfterCancel;
    const char* CancelLog;
  };
  // Setup and calibration: OK applies and Cancel leaves Ok false. Accessory calibration's Cancel
  // runs its own Cancel hook and leaves Ok true. The accessory dialog's Exit closes without
  // applying and also leaves Ok true.
  const SCase cases[] = {
      {EPanelDlg::LS, "Lamp", true, true, false, ""},
      {EPanelDlg::LSCalib, "Voltage", true, true, false, ""},
      // The accessory calibration's Cancel does its own work and confirms.
      {EPanelDlg::AccCalib, "WPR", true, true, true, "Cancel"},
      // The accessory dialog's one button is Exit, and Esc presses it.
      {EPanelDlg::Acc, "Sipper", true, false, true, ""},
  };
  PanelFixture f;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Component);
    CProbeDlg dialog(c.Kind);
    ASSERT_EQ(dialog.Setup(f.Panel.get(), QLatin1String(c.Component), EditedFor(f, c.Kind)), 0);
    dialog.show();
    dialog.Log.clear();
    dialog.OKClick();
    EXPECT_EQ(dialog.Ok(), c.OkAfterOK);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Log.contains(QStringLiteral("Apply")), c.AppliedOnOK);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));

    // Setup keeps Ok; Esc then cancels (or exits).
    ASSERT_EQ(dialog.Setup(f.Panel.get(), QLatin1String(c.Component), EditedFor(f, c.Kind)), 0);
    EXPECT_EQ(dialog.Ok(), c.OkAfterOK);
    dialog.show();
    dialog.Log.clear();
    // reject is the Esc path and, per kind, acts as Cancel or as Exit.
    dialog.reject();
    EXPECT_EQ(dialog.Ok(), c.OkAfterCancel);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Log.contains(QStringLiteral("Apply")));
    EXPECT_EQ(dialog.Log.contains(QStringLiteral("Cancel")), *c.CancelLog != '\0') << dialog.Log.join(' ').toStdString();
  }
}

TEST(PanelDlgTest, InvalidPageKeepsTheDialogOpenWithNothingApplied) {
  PanelFixture f;
  CProbeDlg dialog(EPanelDlg::LS);
  ASSERT_EQ(dialog.Setup(f.Panel.get(), QStringLiteral("ExWl"), f.Panel->SetupRef()), 0);
  // A failed validation keeps the dialog open with Ok false, and nothing after Validate runs.
  // Calibration dialogs skip Validate and go straight to Apply.
  dialog.Validate = [] { return false; };
  dialog.show();
  dialog.Log.clear();
  dialog.OKClick();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.Ok());
  EXPECT_EQ(dialog.Log, QStringList{QStringLiteral("Validate")});
  // The calibration dialogs do not validate.
  CProbeDlg calib(EPanelDlg::LSCalib);
  ASSERT_EQ(calib.Setup(f.Panel.get(), QStringLiteral("Lamp"), f.Panel->ConfigRef()), 0);
  calib.Validate = [] { return false; };
  calib.Log.clear();
  calib.OKClick();
  EXPECT_EQ(calib.Log, QStringList{QStringLiteral("Apply")});
  dialog.hide();
}

TEST(PanelDlgTest, FailureHalfwayKeepsWhatWasAppliedAndTheDialogOpen) {
  PanelFixture f;
  CProbeDlg dialog(EPanelDlg::LS);
  ASSERT_EQ(dialog.Setup(f.Panel.get(), QStringLiteral("ExWl"), f.Panel->SetupRef()), 0);
  const int32_t failure = ApplyFailure();
  bool busyWhileApplying = false;
  // Inside Apply the dialog must be busy, with both buttons disabled and a wait cursor set; the
  // reject here must be ignored. Check raises after ExWl was written, so the EmWl line is never
  // reached.
  dialog.Apply = [&] {
    busyWhileApplying = dialog.IsBusy() && !dialog.OKButton()->isEnabled() && !dialog.CancelButton()->isEnabled() &&
                        QApplication::overrideCursor() != nullptr;
    // Esc while the instrument works does nothing.
    dialog.reject();
    dialog.Status().SetValueOf(QStringLiteral("ExWl"), Variant(350));
    CErrorService::Check(failure);
    dialog.Status().SetValueOf(QStringLiteral("EmWl"), Variant(650));
  };
  dialog.show();
  dialog.OKClick();
  // Afterwards busy is cleared, the buttons and cursor are restored, and the error text is shown.
  // The dialog stays open with Ok false, ExWl keeps 350 and EmWl keeps its default of 500.
  EXPECT_TRUE(busyWhileApplying);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.Ok());
  EXPECT_FALSE(dialog.IsBusy());
  EXPECT_TRUE(dialog.OKButton()->isEnabled());
  EXPECT_TRUE(dialog.CancelButton()->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(CAppServices::ErrorShown(), QStringLiteral("The filter did not move"));
  EXPECT_EQ(f.Panel->SetupRef()->ValueOf(QStringLiteral("ExWl")).ToLong(), 350);
  EXPECT_EQ(f.Panel->SetupRef()->ValueOf(QStringLiteral("EmWl")).ToLong(), 500);
  dialog.CancelClick();
  EXPECT_FALSE(dialog.isVisible());
}

TEST(PanelDlgTest, BusyAccessoryDialogDisablesItsPageAndExit) {
  PanelFixture f;
  CProbeDlg dialog(EPanelDlg::Acc);
  ASSERT_EQ(dialog.Setup(f.Panel.get(), QStringLiteral("CellChanger4"), f.Panel->ConfigRef()), 0);
  dialog.show();
  // SetBusy(false) disables the page and Exit, and Exit or Esc then leave the dialog open.
  // SetBusy(true) enables them again, and Esc then closes with Ok true.
  dialog.SetBusy(false);
  EXPECT_FALSE(dialog.Dlg(2)->isEnabled());
  EXPECT_FALSE(dialog.OKButton()->isEnabled());
  // Neither Exit nor Esc closes it while the instrument works.
  dialog.OKClick();
  dialog.reject();
  EXPECT_TRUE(dialog.isVisible());
  dialog.SetBusy(true);
  EXPECT_TRUE(dialog.Dlg(2)->isEnabled());
  EXPECT_TRUE(dialog.OKButton()->isEnabled());
  dialog.reject();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(dialog.Ok());
}

TEST(PanelDlgTest, OkSendsItsCommandsAfterAnAbortedMeasurement) {
  // A measurement aborted with Esc leaves the abort flag set; the dialog's
  // commands must not be stopped by it.
  auto script = std::make_shared<ServerScript>();
  // The scripted server reports busy twice and then an empty string. The abort flag is set before
  // OK as a measurement aborted with Esc would leave it: OK must clear it, send the command
  // exactly once and never send Stop.
  script->Polls = {script->Busy, script->Busy, QString()};
  auto proxy = std::make_shared<CZOLKProxy>(std::make_unique<ScriptedServer>(script));
  PanelFixture f;
  f.Panel->EnableDirectAccess(proxy, false, QString());
  CProbeDlg dialog(EPanelDlg::LS);
  ASSERT_EQ(dialog.Setup(f.Panel.get(), QStringLiteral("ExWl"), f.Panel->SetupRef()), 0);
  dialog.Apply = [&] {
    Args args{Variant("Set ExWl=350.0"), Variant(QString())};
    CErrorService::Check(dialog.Panel()->Inst()->Call(QStringLiteral("ExecCommandAsynch"), args).ToLong());
  };
  CAppServices::SetAbortRequested(true);
  dialog.show();
  dialog.OKClick();
  EXPECT_TRUE(dialog.Ok());
  EXPECT_EQ(script->Count(QStringLiteral("Start Set ExWl=350.0")), 1);
  EXPECT_EQ(script->Count(QStringLiteral("Stop")), 0);
  EXPECT_FALSE(CAppServices::AbortRequested());
}

TEST(PanelDlgTest, SharedDialogRebindsToTheNextPanel) {
  ProbeDialogs dialogs;
  PanelFixture first;
  PanelFixture second;
  for (EPanelDlg kind : kAllKinds) {
    // Of returns the shared probe of that kind, so a second Setup rebinds the same instance to the
    // other panel and its object.
    CProbeDlg& dialog = ProbeDialogs::Of(kind);
    const QString component = kind == EPanelDlg::Acc ? QStringLiteral("BioKin")
                              : kind == EPanelDlg::AccCalib ? QStringLiteral("Peltier") : QStringLiteral("Lamp");
    ASSERT_EQ(dialog.Setup(first.Panel.get(), component, EditedFor(first, kind)), 0);
    ASSERT_EQ(dialog.Setup(second.Panel.get(), component, EditedFor(second, kind)), 0);
    EXPECT_EQ(dialog.Panel(), second.Panel.get());
    if (kind == EPanelDlg::LS) EXPECT_EQ(&dialog.Status(), second.Panel->SetupRef().get());
    else EXPECT_EQ(&dialog.Config(), second.Panel->ConfigRef().get());
  }
}

TEST(PanelDlgTest, DialogsTranslateThemselvesWhenLoaded) {
  // The section is named after the dialog object. Keys name the dialog itself, a button by object
  // name, or a frame by Dlg(n), and loading the dialog applies them. The inner block lets the
  // probes end before the language table is reset.
  CLocalizer::LangTable().LoadFromText(
      QStringLiteral("[DlgLSCalib]\nDlgLSCalib.Caption=Kalibrieren\nCancelButton.Caption=Abbrechen\n"
                     "Dlg(2).Caption=Detektor\n"));
  {
    ProbeDialogs dialogs;
    CPanelDlg* dialog = PanelDialogs::Dialog(EPanelDlg::LSCalib);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kalibrieren"));
    EXPECT_EQ(dialog->CancelButton()->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(dialog->Dlg(2)->title(), QStringLiteral("Detektor"));
  }
  CLocalizer::Reset();
}

}  // namespace
