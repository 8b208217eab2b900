#pragma once

class QWidget;

// The signals with which a desktop session ends a program: SIGTERM at a
// logout or shutdown, SIGHUP when its terminal goes, SIGINT for Ctrl+C.
// Once a program's main window watches them, each closes that window as
// its close box does, so that what the close gives back and saves (records
// taken from the exchange file, the settings) is given back and saved,
// where the default would end the process on the spot.
//
// The handler only writes the signal's number into a pipe; the window's
// close runs on the UI thread, from the event loop. From the signal on the
// program ends without waiting for an answer no one will give: every prompt
// takes its unattended answer (UserPrompt.h), every modal dialog is
// rejected, open or to come (ModalDialog.h), and a close refused because a
// command waits stops that command and comes again once it has ended
// (CBusyGuard). A further signal while the close runs is ignored, so that
// it cannot cut a save in half; SIGKILL still ends the program at once.
//
// Before a window watches them, and again once it is destroyed, the
// signals do what they did before (by default: end the program).
class CEndSignals {
 public:
  // From now until pWindow is destroyed, SIGTERM, SIGHUP and SIGINT close
  // pWindow. A later call hands the watch to its window.
  static void Watch(QWidget* pWindow);
  // True from a signal until the watching window is destroyed: the program
  // is ending and no one answers.
  static bool Ending();
  // Asks the watching window again to close, from the event loop, while
  // the program is ending and the window is not yet closed; otherwise
  // nothing. For a close that a waiting command refused, once it has
  // ended.
  static void CloseAgain();

  // Lives while a question waits for the user (a prompt, a modal dialog):
  // the window closes only once none is left, when the code that asked has
  // taken its answer, not from inside the wait.
  class CUserWait {
   public:
    CUserWait();
    ~CUserWait();
    CUserWait(const CUserWait&) = delete;
    CUserWait& operator=(const CUserWait&) = delete;
  };
};
