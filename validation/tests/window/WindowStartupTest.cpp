#include <QAction>

#include "CDBProxy.h"
#include "CInstInfo.h"
#include "PnlResults.h"
#include "ValidTBMain.h"
#include "ValidTestSupport.h"

namespace {

class WindowStartup : public ValidWindowTest {};

TEST_F(WindowStartup, MissingInstIDLoadsTheDefaultRecordAndClosingStoresTheServersIdentity) {
  // A stored "ZOLK#Default" record gives its name to the window.
  auto stored = std::make_shared<CInstInfo>();
  stored->SetInstType("ZOLK");
  stored->SetSerialNo("Default");
  stored->SetName("Lab 2");
  ASSERT_EQ(mProxy->SaveInstInfo(stored), 0);
  StoreSystemSetting("InstID", QString());

  frmMain& window = StartWindow();
  EXPECT_FALSE(window.Loading());
  EXPECT_EQ(Label("LblInst"), "Lab 2");
  EXPECT_EQ(window.InstInfo()->InstType(), "ZOLK");
  EXPECT_EQ(window.InstInfo()->SerialNo(), "QR6-0001");
  EXPECT_EQ(Label("LblSerial"), "QR6-0001");
  EXPECT_EQ(window.InstType(), "QR6");
  EXPECT_EQ(window.windowTitle(), "Tavrix Validation (QR6)");
  EXPECT_EQ(Label("LblComp"), "Brekkeson");
  EXPECT_TRUE(window.Toolbar()->IsButtonEnabled(QStringLiteral("Start")));
  EXPECT_TRUE(window.MenuAction("mnuRun")->isEnabled());

  window.InfoLabel("LblComp")->setText("Acme Labs");
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(mPrompt.Asked().isEmpty());
  EXPECT_EQ(StoredSystemSetting("InstID"), "ZOLK#QR6-0001");
  EXPECT_EQ(StoredAppSetting("CompanyName"), "Acme Labs");
  // The instrument record is stored under its new identity.
  auto saved = std::make_shared<CInstInfo>();
  saved->SetInstType("ZOLK");
  saved->SetSerialNo("QR6-0001");
  EXPECT_EQ(mProxy->LoadInstInfo(saved), 0);
  EXPECT_EQ(saved->Name(), "Lab 2");
}

}  // namespace
