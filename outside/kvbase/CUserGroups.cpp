/*
 * Stores a right group as its name followed by its rights, and answers the members Name (read and
 * write) and Rights by name, handing any other name to the record's own members.
 */
#include "CUserGroups.h"

#include "CDataBuffer.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CUserGroup)
KV_REGISTER_RECORD(CUserGroups)

CUserGroup::CUserGroup() : mRights(std::make_shared<CRights>()) {}

void CUserGroup::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mName);
  mRights->Save(pBuffer);
}

// The name and the rights are read into locals, and the group's own fields are assigned only after
// both reads.
void CUserGroup::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString name = pBuffer.ReadString();
  auto rights = std::make_shared<CRights>();
  rights->Load(pBuffer);
  mName = name;
  // Keep the object callers hold; only its content changes.
  mRights->CopyFrom(*rights);
}

bool CUserGroup::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                          Variant& pResult) {
  // Built on the first call and shared by every group; lookups ignore case.
  static const CMemberTable<CUserGroup> members =
      CMemberTable<CUserGroup>()
          .Get("Name", [](CUserGroup& o, Args&) { return Variant(o.Name()); })
          .Let("Name", [](CUserGroup& o, Args&, const Variant& v) { o.SetName(v.ToString()); })
          .Get("Rights", [](CUserGroup& o, Args&) { return Variant(Variant::ObjectRef(o.Rights())); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
