/*
 * A user record: login and display names, an active flag, the names of its right groups and
 * project groups, and its rights. Adding a right group lists its name once and attaches that
 * group's rights to the user's rights. Adding a project group stores the group object under its
 * name. Only names are saved, so projects read back have no group object. Their folders and result
 * folder stay empty until AddProjectGroup links the groups again.
 */
#include "CUser.h"

#include "CDataBuffer.h"
#include "KvMemberTable.h"
#include "KvRecordList.h"

KV_REGISTER_RECORD(CUser)

CUser::CUser() : mRights(std::make_shared<CRights>()) {}

QString CUser::RightGroupName(int32_t pIndex) const {
  // Indexes count from 1: the item is read at pIndex - 1 once CheckIndex has been given the count.
  KvList::CheckIndex(pIndex, mRightGroups.size());
  return mRightGroups[pIndex - 1];
}

void CUser::AddRightGroup(const std::shared_ptr<CUserGroup>& pGroup) {
  // A null group is reported as ObjectRequired.
  if (!pGroup) CErrorService::Check(PlatformError::ObjectRequired);
  // A name already in the list is not added again, but AttachGroup is still called each time.
  if (KvList::IndexOfName(mRightGroups, pGroup->Name(), [](const QString& n) { return n; }) < 0)
    mRightGroups.append(pGroup->Name());
  mRights->AttachGroup(*pGroup->Rights());
}

QString CUser::ProjectGroupName(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mProjects.size());
  return mProjects[pIndex - 1].Name;
}

void CUser::AddProjectGroup(const std::shared_ptr<CProjectGroup>& pGroup) {
  if (!pGroup) CErrorService::Check(PlatformError::ObjectRequired);
  // IndexOfName gives a 1-based position, or a value below 0 when the name is absent.
  int32_t at = KvList::IndexOfName(mProjects, pGroup->Name(), [](const Project& p) { return p.Name; });
  if (at < 0) {
    mProjects.append(Project{pGroup->Name(), pGroup});
  } else {
    // A known name gets its stored group object replaced. This is how a project read back without
    // its group is linked again.
    mProjects[at - 1].Group = pGroup;
  }
}

std::shared_ptr<CFolderList> CUser::ProjectFolders(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mProjects.size());
  const Project& p = mProjects[pIndex - 1];
  // With no linked group, as after reading, a new empty folder list is returned rather than null.
  return p.Group ? p.Group->Folders() : std::make_shared<CFolderList>();
}

QString CUser::ProjectResultFolder(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mProjects.size());
  const Project& p = mProjects[pIndex - 1];
  return p.Group ? p.Group->ResultFolder() : QString();
}

void CUser::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mLoginName);
  pBuffer.WriteString(mDisplayName);
  pBuffer.WriteBool(mActive);
  KvList::WriteStrings(pBuffer, mRightGroups);
  QStringList projects;
  // Only the project names are stored; the group objects are not written.
  for (const Project& p : mProjects) projects.append(p.Name);
  KvList::WriteStrings(pBuffer, projects);
  // A copy with its groups detached is saved, so only the user's own rights are stored while
  // mRights keeps its attached groups.
  CRights own(*mRights);
  own.DetachGroups();
  own.Save(pBuffer);
}

void CUser::ReadItems(CDataBuffer& pBuffer, int32_t) {
  // All items are read into locals before any member changes, matching the order WriteItems uses.
  QString login = pBuffer.ReadString();
  QString display = pBuffer.ReadString();
  bool active = pBuffer.ReadBool();
  QStringList rightGroups = KvList::ReadStrings(pBuffer);
  QStringList projectNames = KvList::ReadStrings(pBuffer);
  CRights rights;
  rights.Load(pBuffer);
  mLoginName = login;
  mDisplayName = display;
  mActive = active;
  mRightGroups = rightGroups;
  mProjects.clear();
  // Projects come back as names with no group object.
  for (const QString& name : projectNames) mProjects.append(Project{name, nullptr});
  // The rights object is kept and filled by CopyFrom, so a pointer taken earlier from Rights()
  // still belongs to this user.
  mRights->CopyFrom(rights);
}

bool CUser::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  static const CMemberTable<CUser> members =
      CMemberTable<CUser>()
          .Get("LoginName", [](CUser& o, Args&) { return Variant(o.LoginName()); })
          .Let("LoginName", [](CUser& o, Args&, const Variant& v) { o.SetLoginName(v.ToString()); })
          .Get("DisplayName", [](CUser& o, Args&) { return Variant(o.DisplayName()); })
          .Let("DisplayName", [](CUser& o, Args&, const Variant& v) { o.SetDisplayName(v.ToString()); })
          .Get("Active", [](CUser& o, Args&) { return Variant(o.Active()); })
          .Let("Active", [](CUser& o, Args&, const Variant& v) { o.SetActive(v.ToBool()); })
          .Get("Rights", [](CUser& o, Args&) { return Variant(Variant::ObjectRef(o.Rights())); })
          .Get("HasRight",
               [](CUser& o, Args& a) {
                 // HasRight needs two arguments before it reads a[0] and a[1].
                 RequireArgs(a, 2);
                 return Variant(o.HasRight(a[0].ToString(), a[1].ToString()));
               })
          .Get("RightGroupCount", [](CUser& o, Args&) { return Variant(o.RightGroupCount()); })
          .Get("RightGroupName", [](CUser& o, Args& a) { return Variant(o.RightGroupName(ArgAt(a, 0).ToLong())); })
          .Get("AddRightGroup",
               [](CUser& o, Args& a) {
                 // Adding a group is registered as a Get that returns an empty Variant.
                 o.AddRightGroup(ArgAt(a, 0).ToObjectAs<CUserGroup>());
                 return Variant();
               })
          .Get("ProjectGroupCount", [](CUser& o, Args&) { return Variant(o.ProjectGroupCount()); })
          .Get("ProjectGroupName",
               [](CUser& o, Args& a) { return Variant(o.ProjectGroupName(ArgAt(a, 0).ToLong())); })
          .Get("AddProjectGroup",
               [](CUser& o, Args& a) {
                 o.AddProjectGroup(ArgAt(a, 0).ToObjectAs<CProjectGroup>());
                 return Variant();
               })
          .Get("ProjectFolders",
               [](CUser& o, Args& a) { return Variant(Variant::ObjectRef(o.ProjectFolders(ArgAt(a, 0).ToLong()))); })
          .Get("ProjectResultFolder",
               [](CUser& o, Args& a) { return Variant(o.ProjectResultFolder(ArgAt(a, 0).ToLong())); });
  // Names this table does not answer go on to CRecord.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
