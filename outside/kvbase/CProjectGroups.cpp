/*
 * Writes and reads a project group's name, method folder list and result folder as one record
 * block, and exposes them to script calls through a member table. Both project-group classes are
 * registered, so a record reader can create them from the class name in a block's tag.
 */
#include "CProjectGroups.h"

#include "CDataBuffer.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CProjectGroup)
KV_REGISTER_RECORD(CProjectGroups)

CProjectGroup::CProjectGroup() : mFolders(std::make_shared<CFolderList>()) {}

void CProjectGroup::SetDefaults() {
  mFolders->Clear();
  mFolders->Add(QStringLiteral("Default"));
  mResultFolder = QStringLiteral("Default");
}

void CProjectGroup::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mName);
  mFolders->Save(pBuffer);
  pBuffer.WriteString(mResultFolder);
}

// All three fields are read into locals and assigned only once the whole read has succeeded, so a
// failure midway leaves the group as it was. The folders are copied into the existing shared list,
// so anyone holding Folders() sees the loaded folders.
void CProjectGroup::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString name = pBuffer.ReadString();
  CFolderList folders;
  folders.Load(pBuffer);
  QString resultFolder = pBuffer.ReadString();
  mName = name;
  mFolders->CopyFrom(folders);
  mResultFolder = resultFolder;
}

bool CProjectGroup::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                             Variant& pResult) {
  // The table is built once, on the first call. Names it does not hold fall through to CRecord.
  static const CMemberTable<CProjectGroup> members =
      CMemberTable<CProjectGroup>()
          .Get("Name", [](CProjectGroup& o, Args&) { return Variant(o.Name()); })
          .Let("Name", [](CProjectGroup& o, Args&, const Variant& v) { o.SetName(v.ToString()); })
          .Get("Folders", [](CProjectGroup& o, Args&) { return Variant(Variant::ObjectRef(o.Folders())); })
          .Get("ResultFolder", [](CProjectGroup& o, Args&) { return Variant(o.ResultFolder()); })
          .Let("ResultFolder", [](CProjectGroup& o, Args&, const Variant& v) { o.SetResultFolder(v.ToString()); })
          .Get("SetDefaults", [](CProjectGroup& o, Args&) {
            // SetDefaults is called as a read with no arguments and returns an empty Variant.
            o.SetDefaults();
            return Variant();
          });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
