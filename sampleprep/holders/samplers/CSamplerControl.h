#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <QString>

#include "ISamplerControl.h"
#include "kvcontrols/KVControl.h"

class CZOLKProxy;
class KVEntry;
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
  void ReleaseChildExtenders() override;

  // How an entry of the surface is laid out, in twips.
  struct SEntryDesign {
    const char* Name = "";
    QString Caption = {};
    int DataType = 2;
    int CtrlType = 1;
    QString Range = {};
    QString Unit = {};
    QString Format = {};
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 315;
    int LabelWidth = 0;
    bool BoldLabel = false;
  };

 protected:
  CSamplerControl(const QString& pClassName, int pWidthTwips, int pHeightTwips, QWidget* pParent);

  // Adds the members that only this sampler offers.
  void DefineMember(const QString& pName, std::function<Variant(Args&)> pFn) { DefineMethod(pName, std::move(pFn)); }
  void DefineReadOnly(const QString& pName, std::function<Variant()> pGet);

  KVEntry* AddEntry(QWidget* pParent, const SEntryDesign& pDesign);
  static void PlaceTwips(QWidget* pWidget, int pLeft, int pTop, int pWidth, int pHeight);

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
  // The number of what pDo raises, 0 when it runs through.
  static int32_t Trapped(const std::function<void()>& pDo);

  // A number as commands carry it; pFormat "" is the shortest exact text.
  static QString CmdNumber(double pValue, const QString& pFormat = QString());
  // A field's value as a number; a value that is no number fails with
  // "Type mismatch" (13).
  static double FieldNumber(const KVEntry& pEntry);
  // The stirrer word ("Off", "Low", "High") at the position the entry's
  // value has in the entry's own, possibly translated, choice list.
  static QString StirrerWord(const KVEntry& pEntry);
  // Waits pSeconds on the application clock; an abort ends the wait
  // early, so a long delay never holds an interrupted run. A member that
  // waits between commands holds a CBusyGuard for its whole length.
  static void WaitUnlessAborted(double pSeconds);
  // "User stop requested" ("System"/"Stop") when the abort flag is set.
  static void CheckAborted();

 private:
  void DefineContractMembers();

  QString mClassName;
};
