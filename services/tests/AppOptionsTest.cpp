/*
 * Tests for window positions and option defaults. CWinPos turns a semicolon-separated text of four
 * twips values and a window state into numbers and back. ModAppOptions restores a widget's
 * geometry from that text in the current user's configuration, and saves it there. The defaults
 * helpers add only the keys a configuration lacks. The fixture points the shared application state
 * at the store and at a fresh user configuration loaded for one user, so saving and restoring go
 * through the key the store keeps.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "services/AppOptions.h"
#include "kvbase/CConfig.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "platform/Desktop.h"
#include "services/testsupport/StoreTestSupport.h"

// The cases show what Parse accepts: the trailing semicolon is optional, fields after the fifth
// are ignored, blanks around a number are allowed, and fractions round to the nearest whole number
// (1500.4 to 1500, 6000.6 to 6001). Fewer than five fields, an empty field, a word, or a value as
// large as 1e300 gives nothing.
TEST(WinPosTest, ParsesWholePositionsAndRejectsDamagedOnes) {
  struct Case {
    const char* Text;
    bool Valid;
    CWinPos Expected;
  };
  const Case cases[] = {
      {"1200;1500;6000;9000;0;", true, {1200, 1500, 6000, 9000, 0}},
      {"1200;1500;6000;9000;2", true, {1200, 1500, 6000, 9000, 2}},
      {"-300;1500.4;6000.6;9000;1;extra;", true, {-300, 1500, 6001, 9000, 1}},
      {" 15 ; 30 ; 45 ; 60 ; 0 ;", true, {15, 30, 45, 60, 0}},
      {"", false, {}},
      {"1200;1500;6000;9000", false, {}},
      {"1200;1500;6000;9000;;", false, {}},
      {"1200;left;6000;9000;0;", false, {}},
      {"1e300;0;0;0;0;", false, {}},
      {"garbage", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto pos = CWinPos::Parse(c.Text);
    // ASSERT rather than EXPECT, so a case that parses when it should not never reaches the field
    // checks through an empty optional.
    ASSERT_EQ(pos.has_value(), c.Valid);
    if (!pos) continue;
    EXPECT_EQ(pos->Top, c.Expected.Top);
    EXPECT_EQ(pos->Left, c.Expected.Left);
    EXPECT_EQ(pos->Height, c.Expected.Height);
    EXPECT_EQ(pos->Width, c.Expected.Width);
    EXPECT_EQ(pos->State, c.Expected.State);
  }
  // ToText rounds each value and always ends with a semicolon: -15.4 becomes -15, 1499.6 becomes
  // 1500, and 9000.5 becomes 9001.
  EXPECT_EQ((CWinPos{1200, 1500, 6000, 9000, 0}.ToText()), "1200;1500;6000;9000;0;");
  EXPECT_EQ((CWinPos{-15.4, 1499.6, 6000, 9000.5, 2}.ToText()), "-15;1500;6000;9001;2;");
}

// The user configuration of "anna" in the program "KVAcquisition".
class AppOptionsTest : public StoreTest {
 protected:
  // Each test starts on the StoreTest store with the program id, the test's proxy and a user
  // configuration loaded for one user. The load's result is not checked, because a user without a
  // record is the normal start.
  void SetUp() override {
    StoreTest::SetUp();
    CAppState& state = ModAppFct::State();
    state.AppID = QStringLiteral("KVAcquisition");
    state.DBProxy = mProxy;
    state.UserConfig = std::make_shared<CConfig>();
    mProxy->LoadUserConfig(QStringLiteral("anna"), state.UserConfig);
  }
  // Writes the key under the program id's prefix, which is where RestoreWindowPos looks.
  static void SetWinPos(const QString& pText) {
    ModAppFct::State().UserConfig->SetText(QStringLiteral("KVAcquisition.WinPos"), pText);
  }
  // Tops and heights convert with the vertical factor, lefts and widths with ToPixelsX, so the two
  // axes may differ.
  static int Px(double pTwips) { return CTwips::ToPixelsY(pTwips); }
};

TEST_F(AppOptionsTest, RestoreAppliesOnlyWhatAUsableSettingHolds) {
  struct Case {
    const char* Stored;
    Qt::WindowState State;
    int Top, Left, Height, Width;  // pixels; the form starts at 10, 20, 100 x 200
  };
  const int top = 10, left = 20, height = 100, width = 200;
  // An empty or damaged setting maximizes the form and leaves its geometry. State 1 minimizes it.
  // State 0 applies the stored geometry, but a negative top or left keeps the form's own value,
  // and a height of 0 with a width of -9000 keeps the form's size.
  const Case cases[] = {
      {"", Qt::WindowMaximized, top, left, height, width},
      {"1200;1500;6000;9000;2;", Qt::WindowMaximized, top, left, height, width},
      {"1200;1500;6000;9000;1;", Qt::WindowMinimized, top, left, height, width},
      {"1200;1500;6000;9000;0;", Qt::WindowNoState, Px(1200), CTwips::ToPixelsX(1500), Px(6000),
       CTwips::ToPixelsX(9000)},
      // Dragged above the screen: the top edge stays the form's own.
      {"-300;1500;6000;9000;0;", Qt::WindowNoState, top, CTwips::ToPixelsX(1500), Px(6000), CTwips::ToPixelsX(9000)},
      {"300;-1;0;-9000;0;", Qt::WindowNoState, Px(300), left, height, width},
      // Damaged values are treated like a missing one.
      {"1200;1500;6000", Qt::WindowMaximized, top, left, height, width},
      {"a;b;c;d;e;", Qt::WindowMaximized, top, left, height, width},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Stored);
    SetWinPos(c.Stored);
    // A new form for each case, placed at the starting geometry, so no case inherits an earlier
    // restore.
    QWidget form;
    form.move(left, top);
    form.resize(width, height);
    ModAppOptions::RestoreWindowPos(&form);
    EXPECT_EQ(form.windowState(), c.State);
    // For a maximized or minimized form only the state is compared.
    if (c.State != Qt::WindowNoState) continue;
    EXPECT_EQ(form.pos(), QPoint(c.Left, c.Top));
    EXPECT_EQ(form.size(), QSize(c.Width, c.Height));
  }
}

TEST_F(AppOptionsTest, SavedPositionRestoresTheSameWindowAndIsStored) {
  QWidget form;
  form.move(CTwips::ToPixelsX(1500), Px(1200));
  form.resize(CTwips::ToPixelsX(9000), Px(6000));
  ASSERT_EQ(ModAppOptions::SaveWindowPos(&form), 0);
  // The expected text converts the form's pixel values back to twips, as the save does. The raw
  // 1200, 1500, 6000 and 9000 could differ from that after rounding through pixels.
  const QString expected = CWinPos{CTwips::FromPixelsY(Px(1200)), CTwips::FromPixelsX(CTwips::ToPixelsX(1500)),
                                   CTwips::FromPixelsY(Px(6000)), CTwips::FromPixelsX(CTwips::ToPixelsX(9000)), 0}
                               .ToText();
  EXPECT_EQ(ModAppFct::GetUserSetting("WinPos"), expected);
  // Stored at once under the program's key of the user's configuration.
  auto stored = std::make_shared<CConfig>();
  // A fresh configuration loaded from the store shows that the save reached the disk at once, not
  // only the in-memory configuration.
  ASSERT_EQ(mProxy->LoadUserConfig("anna", stored), 0);
  EXPECT_EQ(stored->GetText("KVAcquisition.WinPos"), expected);

  QWidget other;
  // A widget with no geometry of its own takes exactly the saved position and size.
  ModAppOptions::RestoreWindowPos(&other);
  EXPECT_EQ(other.windowState(), Qt::WindowNoState);
  EXPECT_EQ(other.pos(), form.pos());
  EXPECT_EQ(other.size(), form.size());

  other.setWindowState(Qt::WindowMinimized);
  ModAppOptions::SaveWindowPos(&other);
  // A minimized window is stored with state 1 as the last field.
  EXPECT_TRUE(ModAppFct::GetUserSetting("WinPos").endsWith(";1;"));
}

// Of the three data defaults, the key that is already present keeps its text "no" and its type 4.
// The missing ResultNameMask is added as an empty type-4 value, and AutoSaveAscii as a false
// type-1 value.
TEST_F(AppOptionsTest, DefaultsFillOnlyMissingKeys) {
  auto app = std::make_shared<CConfig>();
  // Present already, as text: left as it is.
  app->SetText("AutoSaveBinary", "no");
  ModAppOptions::AddDataOptionDefaults(app);
  const auto values = app->Values();
  ASSERT_EQ(values->Count(), 3);
  EXPECT_EQ(values->ValueOf("AutoSaveBinary").ToString(), "no");
  EXPECT_EQ(values->Def(values->IndexOf("AutoSaveBinary"))->DataType(), 4);
  EXPECT_EQ(values->Def(values->IndexOf("ResultNameMask"))->DataType(), 4);
  EXPECT_EQ(values->ValueOf("ResultNameMask").ToString(), "");
  EXPECT_EQ(values->Def(values->IndexOf("AutoSaveAscii"))->DataType(), 1);
  EXPECT_FALSE(values->ValueOf("AutoSaveAscii").ToBool());

  auto user = std::make_shared<CConfig>();
  ModAppOptions::AddDisplayOptionDefaults(user);
  // A second call adds no duplicates: the display defaults still hold two true values, the second
  // of them of type 1.
  ModAppOptions::AddDisplayOptionDefaults(user);
  ASSERT_EQ(user->Values()->Count(), 2);
  EXPECT_TRUE(user->Values()->ValueOf("AutoClearResults").ToBool());
  EXPECT_TRUE(user->Values()->ValueOf("DisplayExpData").ToBool());
  EXPECT_EQ(user->Values()->Def(1)->DataType(), 1);
}
