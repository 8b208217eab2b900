#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <QString>

#include "ISamplerControl.h"
#include "kvcontrols/KVControl.h"
#include "kvcontrols/KVEntry.h"

class CZOLKProxy;
class QWidget;

// What the four sampler controls share: the surface they are drawn on, the
// contract's members by name, localising and releasing the child controls,
// and the accessory commands, which go through the library's one
// instrument proxy.
//
// Numbers in commands are written in the stored form ("." as decimal
// point), whatever the display language, and always from a number read out
// of its field: a field's text never reaches a command.
class CSamplerControl : public CKVControl, public ISamplerControl {
  Q_OBJECT
 public:
  // The class name, which names the control's section of the language table.
  QString ClassName() const { return mClassName; }

  void LocalizeControl() override;
  int32_t Terminate() override { return 0; }
  void ReleaseChildExtenders() override;

  // How an entry of the surface is laid out, in twips.
  using SEntryDesign = KVEntry::Design;

 protected:
  CSamplerControl(const QString& pClassName, int pWidthTwips, int pHeightTwips, QWidget* pParent);

  // Adds the members that only this sampler offers.
  void DefineMember(const QString& pName, std::function<Variant(Args&)> pFn) { DefineMethod(pName, std::move(pFn)); }
  void DefineReadOnly(const QString& pName, std::function<Variant()> pGet);


  // The library's instrument proxy; "Object variable not set" (91) when
  // sample preparation has made none.
  static CZOLKProxy& Proxy();
  // Commands, each holding the program busy while it waits: the status of
  // the instrument's answer ...
  static int32_t Synch(const QString& pCmd);
  static int32_t Asynch(const QString& pCmd);
  // ... or raised when it is not 0.
  static void CheckSynch(const QString& pCmd);
  static void CheckAsynch(const QString& pCmd);

  // A number as commands carry it; pFormat "" is the shortest exact text.
  static QString CmdNumber(double pValue, const QString& pFormat = QString());
  // A field's value as a number; a value that is no number fails with
  // "Type mismatch" (13).
  static double FieldNumber(const KVEntry& pEntry);
  // "User stop requested" ("System"/"Stop") when the abort flag is set.
  static void CheckAborted();

 private:
  void DefineContractMembers();

  QString mClassName;
};
