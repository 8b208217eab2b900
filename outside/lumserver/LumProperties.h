#pragma once
#include <cstdint>
#include <functional>
#include <QString>

#include "LumActions.h"
#include "LumCommand.h"
#include "LumServerExport.h"
#include "platform/Variant.h"

class CLumInstrument;

// When a property's range is checked.
enum class ELumCheck {
  Always,
  // Only in phosphorescence mode, the one mode that uses the value; in the
  // others a hidden entry is written as it is.
  InPhosMode,
  // Always, and 0 is taken besides: zero order, where the grating passes
  // the lamp's white light.
  AlsoZero,
};

// A value that passed its property's check: the number, the item of a
// choice range as the range spells it, and on/off for an "{On;Off}" range.
struct SLumValue {
  double Number = 0;
  QString Text;
  bool On = false;
};

// One property of the simulated instrument: what the setup description
// says of it, which part of the instrument owns it, and how it is read
// and written. Everything the instrument tells about a property, and every
// check of what it is sent, comes from its row, so that a panel built
// from the description offers exactly what the instrument takes.
struct LUMSERVER_EXPORT SLumProperty {
  QString Id;
  QString Alias;    // a second id the instrument answers to, or ""
  QString Caption;  // "" for a property the setup description leaves out
  int32_t DataType = 4;  // 1 Boolean, 2 number, 3 integer, 4 text
  QString Unit;
  QString Format;   // of a number in the current text and setup ("0.0"; "" the shortest)
  QString Range;    // "[min;max]", ">=min", "{a;b}" or "" for any number or text
  QString Part;     // the part of the instrument that owns it; a move keeps it busy
  double Move = 0;  // s a change takes, per position for wheels and turrets
  ELumCheck Check = ELumCheck::Always;
  bool Optics = false;  // held still while an acquisition runs
  // The sample accessory ("SampleAcc" word) that must be fitted and answer.
  const char* Accessory = nullptr;
  // The range where it depends on the model or the configuration.
  std::function<QString(const CLumInstrument&)> RangeOf;
  // False when the option behind a choice is not fitted: a value beyond
  // the range then answers "not fitted".
  std::function<bool(const CLumInstrument&)> Fitted;
  // Where a property that only stores its value keeps it: a number, or an
  // on/off state. Such a row needs no Get and no Set.
  std::function<double&(CLumInstrument&)> Number;
  std::function<bool&(CLumInstrument&)> Flag;
  // The value: a number, or the text of a choice.
  std::function<Variant(CLumInstrument&)> Get;
  std::function<LumActionPtr(CLumInstrument&, const SLumProperty&, const SLumValue&)> Set;

  bool Is(const QString& pId) const;
  Variant Value(CLumInstrument& pInstrument) const;
  LumActionPtr Apply(CLumInstrument& pInstrument, const SLumValue& pValue) const;
  bool InSetupDesc() const { return !Caption.isEmpty(); }
};

// Checks the one value of pCmd against pProperty's range pRange (the
// range only where pChecked). Returns "" and fills pValue, or the keyed
// answer that refuses it.
LUMSERVER_EXPORT QString LumCheckValue(const SLumProperty& pProperty, const QString& pRange, bool pChecked,
                                       bool pFitted, const SLumCommand& pCmd, SLumValue& pValue);
// Whether pNumber lies in the range pRange (an interval, or a list of
// numbers); any number for "".
LUMSERVER_EXPORT bool LumInRange(const QString& pRange, double pNumber);
// pValue as the current text: a number in pProperty's format, a choice as
// it is.
LUMSERVER_EXPORT QString LumCurrentText(const SLumProperty& pProperty, const Variant& pValue);
// pValue as the current setup holds it: in pProperty's data type, a number
// rounded as its text shows it.
LUMSERVER_EXPORT Variant LumCurrentValue(const SLumProperty& pProperty, const Variant& pValue);
// A number as a whole number of 32 bits: rounded, halves to even, and held
// to the ends of the type.
LUMSERVER_EXPORT int32_t LumWhole(double pValue);
