#pragma once
#include <vector>
#include <QByteArray>

#include "CStampedRecord.h"

// One entry of a method: a sub-method and the class it belongs to.
class KVBASE_EXPORT CProcessEntry : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CProcessEntry"); }
  // The sub-method's class identifier ("CMethAcquis", "CMethCalc",
  // "CMethPresent"); "" for an entry without a sub-method.
  QString ClassName() const { return mMethod ? mMethod->ClassID() : QString(); }
  CRecordRef Method() const { return mMethod; }
  void SetMethod(const CRecordRef& pMethod) { mMethod = pMethod; }
  int32_t Flag() const { return mFlag; }
  void SetFlag(int32_t pFlag) { mFlag = pFlag; }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  CRecordRef mMethod;
  int32_t mFlag = 0;
};

using CProcessEntryRef = std::shared_ptr<CProcessEntry>;

// A method: its name, identity, stamps, the instrument type it was made
// for and the sub-methods of the modules, as entries numbered from 1.
class KVBASE_EXPORT CProcess : public CStampedRecord {
 public:
  CProcess();
  QString ClassID() const override { return QStringLiteral("CProcess"); }
  QString InstType() const { return mInstType; }
  void SetInstType(const QString& pType) { mInstType = pType; }
  QString AuxText() const { return mAuxText; }
  void SetAuxText(const QString& pText) { mAuxText = pText; }
  QByteArray AuxData() const { return mAuxData; }
  void SetAuxData(const QByteArray& pData) { mAuxData = pData; }

  int32_t EntryCount() const { return static_cast<int32_t>(mEntries.size()); }
  // A raised count adds entries without sub-method; a lowered one drops the
  // last entries.
  void SetEntryCount(int32_t pCount);
  CProcessEntryRef Entry(int32_t pIndex) const;
  // Entry pIndex holds pMethod (kept by reference) from now on.
  void SetEntry(int32_t pIndex, const CRecordRef& pMethod, int32_t pFlag);
  // The last entry whose sub-method is of class pClassName (compared
  // without regard to case): a method read from a file may hold a class
  // twice, and the later entry is the one that counts. -1 when none is.
  int32_t LastEntryOf(const QString& pClassName) const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mInstType;
  QString mAuxText;
  QByteArray mAuxData;
  std::vector<CProcessEntryRef> mEntries;
};

using CProcessRef = std::shared_ptr<CProcess>;
