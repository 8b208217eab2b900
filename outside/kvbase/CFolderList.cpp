/*
 * Keeps a project group's folders as texts numbered from 1, turning each checked 1-based position
 * into the 0-based index of a QStringList. The list saves and loads as a string list, and a script
 * reaches it by name through a member table, falling back to CRecord for names the table lacks.
 */
#include "CFolderList.h"

#include "KvMemberTable.h"
#include "KvRecordList.h"

KV_REGISTER_RECORD(CFolderList)

QString CFolderList::Item(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mFolders.size());
  return mFolders[pIndex - 1];
}

void CFolderList::SetItem(int32_t pIndex, const QString& pFolder) {
  KvList::CheckIndex(pIndex, mFolders.size());
  mFolders[pIndex - 1] = pFolder;
}

int32_t CFolderList::Add(const QString& pFolder) {
  // The new count is checked before the append, so a refused addition leaves the list as it was;
  // the result is the new position, 3 after two folders.
  KvList::CheckNewCount(Count() + 1);
  mFolders.append(pFolder);
  return Count();
}

void CFolderList::Remove(int32_t pIndex) {
  KvList::CheckIndex(pIndex, mFolders.size());
  mFolders.removeAt(pIndex - 1);
}

void CFolderList::WriteItems(CDataBuffer& pBuffer) const { KvList::WriteStrings(pBuffer, mFolders); }

void CFolderList::ReadItems(CDataBuffer& pBuffer, int32_t) { mFolders = KvList::ReadStrings(pBuffer); }

bool CFolderList::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                           Variant& pResult) {
  // Built once, on the first call; Add, Remove and Clear are registered as calls with a result, an
  // empty Variant for the last two.
  static const CMemberTable<CFolderList> members =
      CMemberTable<CFolderList>()
          .Get("Count", [](CFolderList& o, Args&) { return Variant(o.Count()); })
          .Get("Item", [](CFolderList& o, Args& a) { return Variant(o.Item(ArgAt(a, 0).ToLong())); })
          .Let("Item", [](CFolderList& o, Args& a, const Variant& v) { o.SetItem(ArgAt(a, 0).ToLong(), v.ToString()); })
          .Get("Add", [](CFolderList& o, Args& a) { return Variant(o.Add(ArgAt(a, 0).ToString())); })
          .Get("Remove",
               [](CFolderList& o, Args& a) {
                 o.Remove(ArgAt(a, 0).ToLong());
                 return Variant();
               })
          .Get("Clear", [](CFolderList& o, Args&) {
            o.Clear();
            return Variant();
          });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
