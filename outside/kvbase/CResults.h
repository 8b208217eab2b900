#pragma once
#include <vector>

#include "CAcqData.h"
#include "CProcess.h"

// One result: its name, identity, comment and stamps, the method it was
// measured with and its acquisition data (AcqData(1)).
class KVBASE_EXPORT CResults : public CStampedRecord {
 public:
  CResults();
  QString ClassID() const override { return QStringLiteral("CResults"); }
  // The acquisition data take the result's name too: the spectrum files,
  // the export event and the modules' curve names show it.
  void SetName(const QString& pName) override;
  QString Comment() const { return mComment; }
  void SetComment(const QString& pComment) { mComment = pComment; }

  // The method; never nullptr.
  CProcessRef Process() const { return mProcess; }
  // The result keeps pProcess itself as its method. While the data holds no
  // stored point yet, the data's method copy becomes the process's
  // acquisition sub-method (its last "CMethAcquis" entry) and the data's
  // tables are set up from it; measured data keep the method they were
  // measured with.
  void SetProcess(const CProcessRef& pProcess);
  int32_t AcqDataCount() const { return static_cast<int32_t>(mAcqData.size()); }
  CAcqDataRef AcqData(int32_t pIndex) const;

  // A copy that grows with the run (the crash copy): the result's file
  // written whole, then the growth of its data appended after each batch
  // (CAcqDataGrowth, see CRecordFile). SMark is how far a written copy had
  // come.
  struct SMark {
    QByteArray Frame;  // the result but its data
    std::weak_ptr<const CAcqData> Data;
    CAcqData::SMark DataMark;
  };
  SMark Mark() const;
  // What the data gained since pMark, which then moves on; nullptr, and
  // pMark unchanged, when the result changed in another way and a copy must
  // be written whole.
  std::shared_ptr<CAcqDataGrowth> GrowthSince(SMark& pMark) const;
  bool TakesAppendedItems() const override { return true; }
  void ReadAppendedItem(CDataBuffer& pBuffer) override;
  void MoveFrom(CRecord& pOther) override;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mComment;
  CProcessRef mProcess;
  std::vector<CAcqDataRef> mAcqData;
};

using CResultsRef = std::shared_ptr<CResults>;

// The results of an experiment, numbered from 1.
class KVBASE_EXPORT CExperiment : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CExperiment"); }
  QString Name() const { return mName; }
  void SetName(const QString& pName) { mName = pName; }
  int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
  // Keeps the result object; returns its position.
  int32_t Add(const CResultsRef& pResult);
  CResultsRef Item(int32_t pIndex) const;
  void Remove(int32_t pIndex);
  void Clear() { mItems.clear(); }
  // Changes since the experiment was made or last saved; the session's
  // own bookkeeping, not stored with the record.
  int32_t Modified() const { return mModified; }
  void SetModified(int32_t pModified) { mModified = pModified; }
  // Takes over the results of pOther, not copies of them.
  void MoveFrom(CRecord& pOther) override;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return mName; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mName;
  std::vector<CResultsRef> mItems;
  int32_t mModified = 0;
};

using CExperimentRef = std::shared_ptr<CExperiment>;
