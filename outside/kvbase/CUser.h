#pragma once
#include <memory>
#include <QList>
#include <QStringList>

#include "CFolderList.h"
#include "CProjectGroups.h"
#include "CRights.h"
#include "CUserGroups.h"

// A user: identity, the names of its right and project groups, and the
// rights it works with.
//
// The stored user keeps the group names and its own rights entries. The
// groups themselves are attached at login (AddRightGroup, AddProjectGroup);
// what they grant is not stored with the user, so a changed group takes
// effect at the next login. A new user's rights answer only what is set or
// attached (see CRights), so a listed user without groups has no rights;
// only an explicit Reset gives the unrestricted mode of an installation
// without users.
class KVBASE_EXPORT CUser : public CRecord {
 public:
  CUser();
  QString ClassID() const override { return QStringLiteral("CUser"); }

  QString LoginName() const { return mLoginName; }
  void SetLoginName(const QString& pName) { mLoginName = pName; }
  QString DisplayName() const { return mDisplayName; }
  void SetDisplayName(const QString& pName) { mDisplayName = pName; }
  // A new user is inactive until it is switched on.
  bool Active() const { return mActive; }
  void SetActive(bool pActive) { mActive = pActive; }

  // The rights object itself, changed in place (Reset, SetRights).
  std::shared_ptr<CRights> Rights() const { return mRights; }
  bool HasRight(const QString& pClassID, const QString& pAction) const { return mRights->HasRight(pClassID, pAction); }

  int32_t RightGroupCount() const { return static_cast<int32_t>(mRightGroups.size()); }
  QString RightGroupName(int32_t pIndex) const;  // 9 outside 1..count
  // Attaches a group's rights; its name is added when the user does not
  // name it yet.
  void AddRightGroup(const std::shared_ptr<CUserGroup>& pGroup);

  int32_t ProjectGroupCount() const { return static_cast<int32_t>(mProjects.size()); }
  QString ProjectGroupName(int32_t pIndex) const;
  // Attaches a project group under its name (added when missing).
  void AddProjectGroup(const std::shared_ptr<CProjectGroup>& pGroup);
  // The method folders of project group pIndex; an empty list while that
  // group is not attached.
  std::shared_ptr<CFolderList> ProjectFolders(int32_t pIndex) const;
  // The result folder of project group pIndex; "" while it is not attached.
  QString ProjectResultFolder(int32_t pIndex) const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return mLoginName; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  struct Project {
    QString Name;
    std::shared_ptr<CProjectGroup> Group;  // nullptr until attached
  };

  QString mLoginName;
  QString mDisplayName;
  bool mActive = false;
  QStringList mRightGroups;
  QList<Project> mProjects;
  std::shared_ptr<CRights> mRights;
};
