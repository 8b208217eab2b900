#pragma once
#include <memory>
#include <QString>

class CZOLKProxy;

// What the controls of the sample preparation library share, one copy per
// process: the instrument proxy through which the remote start and every
// sampler command go, the configuration folder (where the samplers' file
// dialogs open), the exchange folder of the file start mode, and the rules
// that name the list and sampler controls.
class ModMain {
 public:
  // Runs when the library is loaded: registers the library's messages.
  static void Main();

  // A new proxy with its own instrument object, in whatever state the
  // server has; it replaces (and so releases) the previous one. Raises
  // when the instrument server cannot be reached, and the previous proxy
  // then stays.
  static std::shared_ptr<CZOLKProxy> CreateInstrumentProxy();
  static void ReleaseInstrumentProxy();
  // The library's proxy; nullptr when none is made.
  static std::shared_ptr<CZOLKProxy> InstrumentProxy();
  // Tests hand in a proxy on a scripted or in-process instrument object.
  static void SetInstrumentProxy(std::shared_ptr<CZOLKProxy> pProxy);

  static QString ConfigDir();
  static void SetConfigDir(const QString& pDir);
  static QString ExchangeDir();
  static void SetExchangeDir(const QString& pDir);

  // "ZOLK".
  static QString InstrumentTypeKey();
  // The sampler control for the instrument's "SampleAcc" text: the
  // autosampler, else the plate reader, else the four-cell changer, else the
  // cell holder, by the accessory word anywhere in the text (letter case
  // counts).
  static QString SamplerProgID(const QString& pSampleAcc);
  static QString SampleListProgID();
};
