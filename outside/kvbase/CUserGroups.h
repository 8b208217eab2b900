#pragma once
#include <memory>

#include "CRights.h"
#include "KvNamedList.h"

// A right group: a name and the rights its members receive.
class KVBASE_EXPORT CUserGroup : public CRecord {
 public:
  CUserGroup();
  QString ClassID() const override { return QStringLiteral("CUserGroup"); }

  QString Name() const { return mName; }
  void SetName(const QString& pName) { mName = pName; }
  // The group's own rights object, changed in place (SetRights).
  std::shared_ptr<CRights> Rights() const { return mRights; }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return mName; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mName;
  std::shared_ptr<CRights> mRights;
};

// The right groups users can belong to, numbered from 1.
class KVBASE_EXPORT CUserGroups : public KvNamedList<CUserGroup> {
 public:
  QString ClassID() const override { return QStringLiteral("CUserGroups"); }
};
