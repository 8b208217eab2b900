/*
 * Answers whether a user may perform an action on a class identifier, using its own per-class
 * masks and the ORed grants of attached groups, and stores both as a record. HasRight works
 * through Granted, which looks an identifier up in both lists without regard to case and reports
 * whether either one names it. An unnamed class falls back first to the experiment rule and then
 * to the administration program's Execute bit. SetRights and AttachGroup end the unrestricted
 * mode; Reset and DetachGroups each lift only their own part of it.
 */
#include "CRights.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"
#include "KvRecordList.h"

KV_REGISTER_RECORD(CRights)

// A new rights object answers only what is set in it or attached to it;
// the unrestricted mode takes an explicit Reset.
CRights::CRights() : mRestricted(true) {}

// Groups stay attached, so after Reset the rights remain restricted while GroupCount is above
// zero.
void CRights::Reset() {
  mOwn.clear();
  mRestricted = false;
}

void CRights::SetRights(const QString& pClassID, int32_t pValue) {
  // An existing entry is overwritten, not ORed as Merge does: setting Load (1) and then Modify (4)
  // leaves 4.
  int32_t at = Find(mOwn, pClassID);
  if (at >= 0)
    mOwn[at].Value = pValue;
  else
    mOwn.append(Entry{pClassID, pValue});
  mRestricted = true;
}

int32_t CRights::GetRights(const QString& pClassID) const {
  int32_t at = Find(mOwn, pClassID);
  return at >= 0 ? mOwn[at].Value : 0;
}

bool CRights::HasRight(const QString& pClassID, const QString& pAction) const {
  int32_t bit = ActionBit(pAction);
  // Unrestricted answers true even for an unknown action word; otherwise a word that maps to bit 0
  // is refused.
  if (Unrestricted()) return true;
  if (bit == 0) return false;
  bool named = false;
  // named tells whether the own list or the group grants mention the class at all, which decides
  // the fallbacks below. A class that is named with mask 0 is refused outright.
  int32_t granted = Granted(pClassID, named);
  // An experiment file is nothing but a list of results: whoever may load or
  // store results may do the same with the experiment that holds them, unless
  // a group names experiments itself.
  if (!named && pClassID.compare(QStringLiteral("CExperiment"), Qt::CaseInsensitive) == 0)
    granted = Granted(QStringLiteral("CResults"), named);
  if (!named) {
    bool adminNamed = false;
    // With Execute (16) on Admin.exe, any known action on an unnamed class is allowed; without it,
    // the action is refused.
    return (Granted(QStringLiteral("Admin.exe"), adminNamed) & kExecute) != 0;
  }
  return (granted & bit) != 0;
}

void CRights::AttachGroup(const CRights& pGroup) {
  // The group is counted even when it names nothing, and that alone ends the unrestricted mode.
  ++mGroupCount;
  // Both the group's own entries and the grants it took from its own groups are ORed in, so grants
  // pass down through nested groups.
  for (const Entry& e : pGroup.mOwn) Merge(mGroupGrants, e.ClassID, e.Value);
  for (const Entry& e : pGroup.mGroupGrants) Merge(mGroupGrants, e.ClassID, e.Value);
}

void CRights::DetachGroups() {
  mGroupGrants.clear();
  mGroupCount = 0;
}

QString CRights::EntryClass(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mOwn.size());
  return mOwn[pIndex - 1].ClassID;
}

int32_t CRights::EntryValue(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mOwn.size());
  return mOwn[pIndex - 1].Value;
}

int32_t CRights::ActionBit(const QString& pAction) {
  static const struct {
    const char* Word;
    int32_t Bit;
  } kWords[] = {{"Load", kLoad}, {"Create", kCreate}, {"Modify", kModify}, {"Delete", kDelete}, {"Execute", kExecute}};
  // Surrounding blanks are dropped and case is ignored, so " load " gives kLoad (1).
  QString word = pAction.trimmed();
  for (const auto& w : kWords)
    if (word.compare(QLatin1String(w.Word), Qt::CaseInsensitive) == 0) return w.Bit;
  return 0;
}

int32_t CRights::Find(const QList<Entry>& pList, const QString& pClassID) {
  for (int32_t i = 0; i < pList.size(); ++i)
    if (pList[i].ClassID.compare(pClassID, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void CRights::Merge(QList<Entry>& pList, const QString& pClassID, int32_t pValue) {
  // Repeated names fold into one entry by OR: Load (1) from one group and Modify (4) from another
  // give 5.
  int32_t at = Find(pList, pClassID);
  if (at >= 0)
    pList[at].Value |= pValue;
  else
    pList.append(Entry{pClassID, pValue});
}

int32_t CRights::Granted(const QString& pClassID, bool& pNamed) const {
  int32_t own = Find(mOwn, pClassID);
  int32_t group = Find(mGroupGrants, pClassID);
  pNamed = own >= 0 || group >= 0;
  // Own and group masks are ORed: own Load (1) with a group's Modify (4) answers 5.
  return (own >= 0 ? mOwn[own].Value : 0) | (group >= 0 ? mGroupGrants[group].Value : 0);
}


void CRights::WriteEntries(CDataBuffer& pBuffer, const QList<Entry>& pList) {
  pBuffer.WriteLong(static_cast<int32_t>(pList.size()));
  for (const Entry& e : pList) {
    pBuffer.WriteString(e.ClassID);
    pBuffer.WriteLong(e.Value);
  }
}

QList<CRights::Entry> CRights::ReadEntries(CDataBuffer& pBuffer) {
  const int32_t count = pBuffer.ReadCount(8);
  QList<Entry> list;
  list.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    Entry e;
    e.ClassID = pBuffer.ReadString();
    e.Value = pBuffer.ReadLong();
    list.append(e);
  }
  return list;
}

void CRights::WriteItems(CDataBuffer& pBuffer) const {
  // The field order here must match ReadItems: flag, own entries, group count, group grants.
  pBuffer.WriteBool(mRestricted);
  WriteEntries(pBuffer, mOwn);
  pBuffer.WriteLong(mGroupCount);
  WriteEntries(pBuffer, mGroupGrants);
}

void CRights::ReadItems(CDataBuffer& pBuffer, int32_t) {
  const bool restricted = pBuffer.ReadBool();
  QList<Entry> own = ReadEntries(pBuffer);
  const int32_t groupCount = pBuffer.ReadLong();
  QList<Entry> grants = ReadEntries(pBuffer);
  // Every field is read into locals before any member is replaced, and a negative group count is
  // reported as a bad record.
  if (groupCount < 0) CErrorService::Check(RecordError::BadRecord());
  mRestricted = restricted;
  mOwn = own;
  mGroupCount = groupCount;
  mGroupGrants = grants;
}

bool CRights::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  // The table is built once, on the first call, and names it does not know go on to
  // CRecord::Dispatch; SetRights and HasRight demand two arguments.
  static const CMemberTable<CRights> members =
      CMemberTable<CRights>()
          .Get("Reset",
               [](CRights& o, Args&) {
                 o.Reset();
                 return Variant();
               })
          .Get("SetRights",
               [](CRights& o, Args& a) {
                 RequireArgs(a, 2);
                 o.SetRights(a[0].ToString(), a[1].ToLong());
                 return Variant();
               })
          .Get("GetRights", [](CRights& o, Args& a) { return Variant(o.GetRights(ArgAt(a, 0).ToString())); })
          .Get("HasRight", [](CRights& o, Args& a) {
            RequireArgs(a, 2);
            return Variant(o.HasRight(a[0].ToString(), a[1].ToString()));
          });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
