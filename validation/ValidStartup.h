#pragma once
#include "services/ModMain.h"

// What the validation program hands the suite's start-up sequence: its
// names, its right and the messages it raises beyond those every program
// shares. The program's main and the window tests start up the same way.
class ValidStartup {
 public:
  // AppName "Validation" (the login caption is "Login Validation"), right
  // "Valid.exe"/"Execute", the messages "AcqModule"/"InstOffline" and the
  // two of the fit. AppID, lock folder and ini file are left to the caller.
  static CStartupKeys Keys();
};
