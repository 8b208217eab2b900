/*
 * Tests the login dialog against the user list built by Users(). Setup sets the title and, when
 * asked, offers the names of active users. OnOK checks the entered name's password and clears the
 * password field either way. CScriptedUserPrompt answers the "Invalid password" box, and TestClock
 * measures the pause each failed try costs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "kvbase/CUser.h"
#include "services/CUserInfo.h"
#include "services/DlgLogin.h"
#include "platform/ScriptedUserPrompt.h"
#include "kvbase/testsupport/TestClock.h"

namespace {

// Three users in the order zoe, anna, bert, with bert inactive. Passwords are set by 1-based
// position, so 1 is zoe and 2 is anna, and bert gets none.
std::shared_ptr<CUserInfo> Users() {
  auto info = std::make_shared<CUserInfo>();
  info->SetLoginMode(2);
  for (const char* name : {"zoe", "anna", "bert"}) {
    CUser user;
    user.SetLoginName(name);
    user.SetActive(QString(name) != "bert");
    info->AddUser(user);
  }
  info->SetPassword(1, "zoe-pw");
  info->SetPassword(2, "anna-pw");
  return info;
}

}  // namespace

TEST(DlgLoginTest, OffersTheActiveUsersInListOrder) {
  const auto info = Users();
  DlgLogin dialog;
  EXPECT_EQ(dialog.windowTitle(), "Login");
  dialog.Setup("Login KVAcquisition", *info, true);
  EXPECT_EQ(dialog.windowTitle(), "Login KVAcquisition");
  // Offered names keep the list order rather than being sorted, and inactive bert is left out.
  EXPECT_EQ(dialog.OfferedNames(), (QStringList{"zoe", "anna"}));
  EXPECT_EQ(dialog.findChild<QLineEdit*>("TxtPassword")->echoMode(), QLineEdit::Password);
  // Without the offer any name may be typed.
  DlgLogin typed;
  // With no offer, the name is free text, so even an inactive user can be typed.
  typed.Setup("Login", *info, false);
  EXPECT_TRUE(typed.OfferedNames().isEmpty());
  typed.SetEnteredName("bert");
  EXPECT_EQ(typed.EnteredName(), "bert");
}

TEST(DlgLoginTest, WrongPasswordIsClearedReportedAndCostsAPause) {
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); });
  const auto info = Users();
  DlgLogin dialog;
  dialog.Setup("Login KVAcquisition", *info, true);
  dialog.SetEnteredName("anna");

  struct Try {
    const char* Password;
    bool Accepted;
  };
  // Another user's password, an empty one and a case-changed one are all rejected; only the exact
  // stored text is accepted.
  const Try tries[] = {{"zoe-pw", false}, {"", false}, {"ANNA-PW", false}, {"anna-pw", true}};
  for (const Try& t : tries) {
    SCOPED_TRACE(t.Password);
    // Each rejection shows one message box, so exactly one OK answer is scripted per failed try.
    if (!t.Accepted) prompt.AnswerMessageBox(MsgAnswer::OK);
    const int64_t before = TestClock().NowMs();
    dialog.SetPassword(t.Password);
    dialog.OnOK();
    // The box never keeps the password, right or wrong.
    EXPECT_EQ(dialog.PasswordText(), "");
    EXPECT_EQ(dialog.result(), t.Accepted ? QDialog::Accepted : QDialog::Rejected);
    // LoginName is only set on acceptance and stays empty after a rejection.
    EXPECT_EQ(dialog.LoginName(), t.Accepted ? "anna" : "");
    // A rejection advances TestClock by exactly kRetryPauseSeconds, while an acceptance takes no
    // time.
    EXPECT_EQ(TestClock().NowMs() - before, t.Accepted ? 0 : int64_t(DlgLogin::kRetryPauseSeconds * 1000));
  }
  EXPECT_EQ(prompt.MessageTexts(), QStringList(3, "Invalid password"));
}

TEST(DlgLoginTest, CancelHandsBackNoName) {
  const auto info = Users();
  DlgLogin dialog;
  dialog.Setup("Login", *info, true);
  dialog.SetEnteredName("zoe");
  dialog.SetPassword("zoe-pw");
  // Cancelling rejects the dialog even when the right password has been entered.
  dialog.OnCancel();
  EXPECT_EQ(dialog.LoginName(), "");
  EXPECT_EQ(dialog.PasswordText(), "");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
