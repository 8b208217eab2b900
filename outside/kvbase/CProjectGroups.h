#pragma once
#include <memory>

#include "CFolderList.h"
#include "KvNamedList.h"

// A project group: where its members' methods and results are proposed.
class KVBASE_EXPORT CProjectGroup : public CRecord {
 public:
  CProjectGroup();
  QString ClassID() const override { return QStringLiteral("CProjectGroup"); }

  QString Name() const { return mName; }
  void SetName(const QString& pName) { mName = pName; }
  // The method folders, changed in place.
  std::shared_ptr<CFolderList> Folders() const { return mFolders; }
  QString ResultFolder() const { return mResultFolder; }
  void SetResultFolder(const QString& pFolder) { mResultFolder = pFolder; }
  // One method folder and the result folder, both "Default": the record
  // store's own folders are proposed for such a group.
  void SetDefaults();

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return mName; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mName;
  std::shared_ptr<CFolderList> mFolders;
  QString mResultFolder;
};

// The project groups users can belong to, numbered from 1.
class KVBASE_EXPORT CProjectGroups : public KvNamedList<CProjectGroup> {
 public:
  QString ClassID() const override { return QStringLiteral("CProjectGroups"); }
};
