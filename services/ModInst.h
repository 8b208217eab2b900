#pragma once
#include <cstdint>
#include <memory>
#include <QString>

class CInstInfo;

// The program-wide list of instruments the main window works with,
// numbered from 1; entry 1 is the current instrument.
//
// Also which record is "the instrument", one rule for the workbench and the
// validation program alike: both start on the record the system setting
// "InstID" names, and both follow the instrument the same way once it has
// said which one it is, so that the two show, stamp and store one record
// under one name.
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

  // The id of the instrument a program starts on: the system setting
  // "InstID", or the set-up's "ZOLK#Default" while none is stored.
  static QString CurrentInstID();
  // A new record of the instrument pInstID, split as AddInstrument splits.
  static std::shared_ptr<CInstInfo> NewInstrument(const QString& pInstID);
  // Fills pInfo from the store's record of its type and serial number; a
  // missing or unreadable record leaves it as it is. A record without a
  // name is named "LS".
  static void LoadRecord(const std::shared_ptr<CInstInfo>& pInfo);
  // Names pInfo "LS" when it has no name (a name of blanks is a name).
  static void NameUnnamed(CInstInfo& pInfo);
  // A serial number the instrument reported: neither none nor "~", which
  // the server answers for an instrument it cannot reach.
  static bool KnownSerial(const QString& pSerialNo);
  // pInfo has just been read from the instrument, which reported a known
  // serial number; pIdentifiedAs is the id ("type#serial") it had before.
  // The same instrument keeps everything. Another one takes the name and
  // validation date of its own record when the store has one; otherwise
  // it keeps the name it was known by (only a user renames an instrument)
  // and has not been validated. What the instrument was reached with (its
  // configuration and calibration) stays in every case.
  static void AdoptIdentified(CInstInfo& pInfo, const QString& pIdentifiedAs);
};
