#pragma once
#include <QStringList>

#include "CRecord.h"
#include "KvBaseExport.h"

// The folders of a project group, numbered from 1; the first one is where
// methods of the group are proposed.
class KVBASE_EXPORT CFolderList : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CFolderList"); }

  int32_t Count() const { return static_cast<int32_t>(mFolders.size()); }
  QString Item(int32_t pIndex) const;  // 9 outside 1..Count
  void SetItem(int32_t pIndex, const QString& pFolder);
  int32_t Add(const QString& pFolder);  // the new position
  void Remove(int32_t pIndex);
  void Clear() { mFolders.clear(); }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QStringList mFolders;
};
