#include "ModalDialog.h"

#include <QDialog>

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
  // A copy: the runner may install another while it runs.
  const Runner runner = InstalledRunner();
  if (!runner) return pDialog.exec();
  runner(pDialog);
  return pDialog.result();
}
