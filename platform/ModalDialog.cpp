#include "ModalDialog.h"

#include <QDialog>

#include "EndSignals.h"

namespace {
CModalDialog::Runner& InstalledRunner() {
  static CModalDialog::Runner runner;
  return runner;
}
}  // namespace

CModalDialog::Runner CModalDialog::SetRunner(Runner pRunner) {
  Runner previous = std::move(InstalledRunner());
  InstalledRunner() = std::move(pRunner);
  return previous;
}

int CModalDialog::Run(QDialog& pDialog) {
  // While the program ends no one answers: the dialog is not shown, and
  // one open as the end comes is left as its Cancel leaves it.
  if (!CEndSignals::Ending()) {
    // A copy: the runner may install another while it runs.
    const Runner runner = InstalledRunner();
    const CEndSignals::CUserWait waiting;
    if (runner) {
      runner(pDialog);
    } else {
      pDialog.exec();
    }
    if (!CEndSignals::Ending()) return pDialog.result();
  }
  pDialog.setResult(QDialog::Rejected);
  return QDialog::Rejected;
}
