#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>

#include "validation/core/CDataValid.h"
#include "kvbase/CDataServices.h"
#include "workbench/controls/CElidedLabel.h"
#include "validation/tests/ValidTestSupport.h"

// The status bar and the information panel as the user reads them: texts
// that are no longer true go, and long texts never widen the window.
namespace {

class WindowStatus : public ValidWindowTest {
 protected:
  void Click(QWidget* pWidget) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, pWidget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pWidget, &press);
  }
  // The window's width once its layout has taken the texts in.
  int SettledWidth() {
    mWindow->layout()->activate();
    QApplication::processEvents();
    return mWindow->width();
  }
  QString StoredRecord() {
    auto record = std::make_shared<CDataValid>();
    record->SetName("Lab 2(1234)");
    record->SetNrTests(4);
    const char* setups[] = {"380;420;0.5;120;350;10;10;775;392;402;100;", "600;1;10;~;~;10;10;775;500;350;397;100;",
                            "330;370;0.5;120;350;5;5;775;346;354;100;", "530;570;0.5;120;550;5;5;775;546;554;100;"};
    for (int i = 1; i <= 4; ++i) record->SetSetup(i, setups[i - 1]);
    const QString path = mDir.path() + "/stored.vld";
    EXPECT_EQ(CDataServices::SaveRecordFile(path, *record), 0);
    return path;
  }
};

TEST_F(WindowStatus, TextsThatNoLongerHoldAreCleared) {
  frmMain& window = StartWindow();
  // A good load after a failed one.
  mPrompt.AnswerOpenFile(mDir.path() + "/none.vld");
  window.LoadCommand();
  ASSERT_FALSE(StatusPanel().isEmpty());
  mPrompt.AnswerOpenFile(StoredRecord());
  window.LoadCommand();
  EXPECT_EQ(Label("LblInst"), "Lab 2");
  EXPECT_EQ(StatusPanel(), "");

  // A port change that ended well leaves no "Loading instrument
  // configuration...".
  AnswerDialog<DlgComport>([](DlgComport& pDialog) { pDialog.OnOK(); });
  window.SetComPort();
  EXPECT_TRUE(window.Identified());
  EXPECT_EQ(StatusPanel(), "");

  // A click on either panel clears the status text.
  for (const char* panel : {"sbPanel1", "sbPanel2"}) {
    SCOPED_TRACE(panel);
    CAppServices::ShowError("Instrument is offline");
    Click(window.findChild<QLabel*>(panel));
    EXPECT_EQ(StatusPanel(), "");
  }
  EXPECT_FALSE(window.findChild<QLabel*>("sbPanel1")->text().isEmpty()) << "the user's name stays";
}

TEST_F(WindowStatus, LongTextsAreCutInsteadOfWideningTheWindow) {
  frmMain& window = StartWindow();
  const int width = SettledWidth();
  ASSERT_LE(width, 1600);
  const QString longText = "Reference cell " + QString(300, 'x');
  for (const char* name : {"LblComp", "LblInst", "LblSerial", "LblComment"}) window.InfoLabel(name)->setText(longText);
  CAppServices::ShowError("Cannot write /var/lib/tavrix/" + QString(300, 'y') + "/Validation.txt");
  EXPECT_EQ(SettledWidth(), width);

  for (const char* name : {"LblComp", "LblComment", "sbPanel2"}) {
    SCOPED_TRACE(name);
    auto* label = qobject_cast<CElidedLabel*>(window.findChild<QLabel*>(name));
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->IsElided());
  }
  // The window keeps the whole texts for the log, the record and the report.
  EXPECT_EQ(window.ReportView().Comment, longText);
}

// On a screen with less room than the window's design (1024x768 at 120
// DPI), the window fits it with its status bar in view, the graph giving up
// what is missing; with room, it keeps its design size.
TEST_F(WindowStatus, TheWindowFitsTheRoomItHasAndKeepsItsDesignSizeWhereThereIsRoom) {
  frmMain& window = StartWindow();
  window.FitInto(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  const QSize design = window.size();
  QWidget* graph = window.findChild<QWidget*>("KVGResult");
  const int graphHeight = graph->height();
  const struct {
    const char* Meaning;
    QSize Room;
  } cases[] = {
      {"room to spare", design + QSize(200, 200)},
      {"the design's room", design},
      {"too low", design - QSize(0, 120)},
      {"room again", design + QSize(0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    window.FitInto(c.Room);
    QApplication::processEvents();
    if (c.Room.height() >= design.height()) {
      EXPECT_EQ(window.size(), design);
      continue;
    }
    EXPECT_LE(window.height(), c.Room.height());
    EXPECT_TRUE(window.rect().contains(window.statusBar()->geometry()));
    EXPECT_GE(window.statusBar()->height(), window.statusBar()->minimumSizeHint().height());
    EXPECT_EQ(graph->height(), graphHeight - 120);
  }
}

}  // namespace
