#pragma once
#include <QString>

// The folder that holds this account's sockets and single-instance locks.
// Whatever lives there must be reachable by this account only: a socket
// another account could create first would let it answer in the service's
// place. So the folder is never a shared one: it is $XDG_RUNTIME_DIR, or,
// when that is not set (cron, su, ssh), "runtime-<account>" in the
// temporary folder, made 0700 when missing. Either way it must be a real
// folder (not a symbolic link), owned by the process's effective user and
// closed to everybody else; otherwise there is no runtime folder and
// Problem() says why, in one line a user can act on.
//
// The decision is taken once per process. A folder found without
// $XDG_RUNTIME_DIR is put into it, so that Qt, the services this program
// starts and every later look agree on it without a word.
class CRuntimeFolder {
 public:
  // The folder, "" when there is none.
  static QString Path();
  // Why there is none, "" when there is one.
  static QString Problem();
  // Forgets the decision, so the next call looks at the environment again.
  static void Reset();
};
