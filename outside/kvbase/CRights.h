#pragma once
#include <cstdint>
#include <QList>
#include <QString>

#include "CRecord.h"
#include "KvBaseExport.h"

// The rights of a user or of a right group: per class identifier ("CProcess",
// "Acquis.exe") the allowed actions as a bit mask.
//
// Answers:
// - new: only what is set or attached (nothing at first).
// - reset and no group attached: every class and action is allowed. This is
//   the mode of an installation without users, where the modules must still
//   offer method editing.
// - otherwise: the union of the own entries and of every attached group's
//   grants; a class that none of them names is refused.
// - the exception: whoever may run the administration program ("Admin.exe",
//   "Execute") may do everything with a class that none of the groups
//   names. The groups name only methods, results and the programs, so
//   without it nobody could store the system configuration, the instrument
//   information or a validation record once users log in; analysts and
//   routine users still cannot.
// - an experiment ("CExperiment") that no group names has the rights of
//   the results ("CResults") it holds.
class KVBASE_EXPORT CRights : public CRecord {
 public:
  enum Action : int32_t {
    kNone = 0,
    kLoad = 1,
    kCreate = 2,
    kModify = 4,
    kDelete = 8,
    kExecute = 16,
    kAll = kLoad | kCreate | kModify | kDelete | kExecute,
  };

  CRights();
  QString ClassID() const override { return QStringLiteral("CRights"); }

  // Back to the unrestricted state: own entries dropped, attached groups kept.
  void Reset();
  // Stores the actions (a mask, see CAppServices::ParseRights) of one class;
  // from now on only what is stored or granted by a group is allowed.
  void SetRights(const QString& pClassID, int32_t pValue);
  int32_t GetRights(const QString& pClassID) const;
  bool HasRight(const QString& pClassID, const QString& pAction) const;

  // Adds what a group's rights name to these (a copy: later changes of the
  // group are not seen). A group grants only what it names, so an empty or
  // reset group adds nothing.
  void AttachGroup(const CRights& pGroup);
  int32_t GroupCount() const { return mGroupCount; }
  // Forgets every attached group; the own entries stay.
  void DetachGroups();
  // True while nothing restricts these rights (reset, no group).
  bool Unrestricted() const { return !mRestricted && mGroupCount == 0; }

  // Own entries, in the order they were first set.
  int32_t EntryCount() const { return static_cast<int32_t>(mOwn.size()); }
  QString EntryClass(int32_t pIndex) const;  // 1-based
  int32_t EntryValue(int32_t pIndex) const;  // 1-based

  // The bit of an action word ("Load", "create"), 0 for an unknown word.
  static int32_t ActionBit(const QString& pAction);

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  struct Entry {
    QString ClassID;
    int32_t Value = 0;
  };
  static int32_t Find(const QList<Entry>& pList, const QString& pClassID);
  static void Merge(QList<Entry>& pList, const QString& pClassID, int32_t pValue);
  int32_t Granted(const QString& pClassID, bool& pNamed) const;
  static void WriteEntries(CDataBuffer& pBuffer, const QList<Entry>& pList);
  static QList<Entry> ReadEntries(CDataBuffer& pBuffer);

  QList<Entry> mOwn;
  QList<Entry> mGroupGrants;
  int32_t mGroupCount = 0;
  bool mRestricted;
};
