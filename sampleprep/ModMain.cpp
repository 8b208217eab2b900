/*
 * Keeps the sample preparation library's per-process state (the instrument proxy and two folder
 * paths) in one lazily built static, reached only through ModMain's static accessors. It also maps
 * an instrument's accessory text to the name of the sampler control. Main registers the library's
 * error messages.
 */
#include "ModMain.h"

#include "instrument/CZOLKProxy.h"
#include "SamplePrepFct.h"

namespace {
struct SLibraryState {
  std::shared_ptr<CZOLKProxy> Proxy;
  QString ConfigDir;
  QString ExchangeDir;
};

// A function-local static is built on first use, so callers in other files never meet it
// uninitialised, whatever order static objects start in.
SLibraryState& LibraryState() {
  static SLibraryState state;
  return state;
}
}  // namespace

void ModMain::Main() { SamplePrepFct::RegisterSamplePrepErrors(); }

std::shared_ptr<CZOLKProxy> ModMain::CreateInstrumentProxy() {
  // Assigning drops the library's hold on any earlier proxy; a caller still holding that pointer
  // keeps it alive.
  LibraryState().Proxy = std::make_shared<CZOLKProxy>();
  return LibraryState().Proxy;
}

// After this, InstrumentProxy returns nullptr until a proxy is created or set again.
void ModMain::ReleaseInstrumentProxy() { LibraryState().Proxy.reset(); }

std::shared_ptr<CZOLKProxy> ModMain::InstrumentProxy() { return LibraryState().Proxy; }

void ModMain::SetInstrumentProxy(std::shared_ptr<CZOLKProxy> pProxy) { LibraryState().Proxy = std::move(pProxy); }

QString ModMain::ConfigDir() { return LibraryState().ConfigDir; }
void ModMain::SetConfigDir(const QString& pDir) { LibraryState().ConfigDir = pDir; }
QString ModMain::ExchangeDir() { return LibraryState().ExchangeDir; }
void ModMain::SetExchangeDir(const QString& pDir) { LibraryState().ExchangeDir = pDir; }

QString ModMain::InstrumentTypeKey() { return QStringLiteral("ZOLK"); }

// The checks run in order, so text holding both "Autosampler" and "WPR" picks the autosampler; any
// other text, including an empty one, gives the cell holder.
QString ModMain::SamplerProgID(const QString& pSampleAcc) {
  if (pSampleAcc.contains(QLatin1String("Autosampler"))) return QStringLiteral("ZOLKSamplePrep.UCAutoSampler");
  if (pSampleAcc.contains(QLatin1String("WPR"))) return QStringLiteral("ZOLKSamplePrep.UCPlateReader");
  if (pSampleAcc.contains(QLatin1String("CellChanger4"))) return QStringLiteral("ZOLKSamplePrep.UCCellChanger4R");
  return QStringLiteral("ZOLKSamplePrep.UCCellHolder");
}

QString ModMain::SampleListProgID() { return QStringLiteral("ZOLKSamplePrep.UCSampleList"); }
