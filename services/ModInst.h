#pragma once
#include <cstdint>
#include <memory>
#include <QString>

class CInstInfo;

// The program-wide list of instruments the main window works with,
// numbered from 1; entry 1 is the current instrument.
class ModInst {
 public:
  static void ClearInstruments();
  // Appends an instrument named "type#serial" (the text before the first
  // "#" is the type, the rest the serial number; an id without "#" is all
  // type) and returns the new count. Its record is not loaded here.
  static int32_t AddInstrument(const QString& pInstID);
  // nullptr for an index below 1 (so also for an empty list); an index
  // above the count fails with 9.
  static std::shared_ptr<CInstInfo> InstrumentRef(int32_t pIndex);
  static int32_t InstrumentCount();
};
