#pragma once
#include <cstdint>
#include <QString>

class CUserInfo;

// Asks who logs in, in the password mode. Answers the login name whose
// password was verified against the list, or "" when the user cancelled.
class ILoginDialog {
 public:
  virtual ~ILoginDialog();
  virtual QString Ask(const QString& pCaption, const CUserInfo& pUserInfo) = 0;
};

// The login of a program: who works with it and with which rights.
class ModLogin {
 public:
  // Decides who logs in for one program and attaches the user to the
  // record store. pShortName + ".exe" is the program's right class. Returns
  // 0, or the number of "Login"/"InvUser" whatever the failure was; a
  // failure has been shown and recorded as "Log in failed".
  static int32_t LoginUser(const QString& pAppName, const QString& pShortName);

  // The dialog asked in the password mode: DlgLogin unless a test installs
  // its own (not owned; nullptr returns to DlgLogin). Gives back the
  // replaced one.
  static ILoginDialog* SetDialog(ILoginDialog* pDialog);
};
