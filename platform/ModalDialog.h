#pragma once
#include <functional>

class QDialog;

// Every modal dialog of the programs' own windows (an input box, a sample
// prompt, a settings page, About) is shown through here, so that a test can
// answer it in place of a user. Message boxes and file dialogs go through
// the user prompt (UserPrompt.h) instead.
class CModalDialog {
 public:
  using Runner = std::function<void(QDialog& pDialog)>;
  // Installs the runner (nullptr returns to QDialog::exec) and gives back
  // the one it replaces.
  static Runner SetRunner(Runner pRunner);
  // Shows pDialog modally and returns its result (QDialog::Accepted or
  // Rejected, or what the dialog set with done()). While the program ends
  // (EndSignals.h) the dialog is not shown, or is ended, and is Rejected,
  // as its Cancel leaves it.
  static int Run(QDialog& pDialog);
};
