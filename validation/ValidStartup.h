#pragma once
#include "services/ModMain.h"

class CUser;

namespace Validation {

// What the validation program hands the suite's start-up sequence: its
// names, its right and the messages it raises beyond those every program
// shares. The program's main and the window tests start up the same way.
class ValidStartup {
 public:
  // AppName "Validation" (the login caption is "Login Validation"), right
  // "Valid.exe"/"Execute", the messages "AcqModule"/"InstOffline" and the
  // two of the fit. AppID, lock folder and ini file are left to the caller.
  static CStartupKeys Keys();

  // The number of one of the program's own messages ("Validation"/pKey of
  // Keys()), registered when it was not yet.
  static int32_t MessageNumber(const QString& pKey);

  // The rights the logged-in user has within this program. Whoever may run
  // it may keep what it writes: the validation records (also loading them),
  // the instrument record and the system configuration that names the
  // instrument. The user's own entries go; the groups stay for everything
  // else; a user whom nothing restricts stays so.
  static void ResetUserRights(CUser& pUser);
};

}  // namespace Validation
