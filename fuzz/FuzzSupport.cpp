#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QApplication>

#include "kvbase/AppClock.h"

QByteArray FuzzBytes(const uint8_t* pData, size_t pSize) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(pSize));
}

void FuzzExpect(bool pHolds, const char* pWhat) {
  if (pHolds) return;
  fprintf(stderr, "expectation broken: %s\n", pWhat);
  abort();
}

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
  // Set before the application object reads them: no input may reach a real
  // record store, and numbers read and written do not follow the machine.
  qputenv("TAVRIX_CFG", "/nonexistent/tavrix-fuzz/Tavrix.Cfg");
  qputenv("LC_ALL", "C.UTF-8");
  // Windows that take outside data (the login dialog, the calculator's
  // window) are made but never shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives as long as the process; libFuzzer keeps argc and argv as long.
  static QApplication* app = new QApplication(*pArgc, *pArgv);
  (void)app;
  // Nothing an input starts may wait in real time.
  CAppClock::Install(std::make_unique<CVirtualClock>());
  return 0;
}
