#pragma once
#include <memory>
#include <QByteArray>
#include <QList>

#include "CRecord.h"
#include "CSignature.h"
#include "KvBaseExport.h"

// One recorded event: what happened, where, whether it was an error, who
// made it, and optionally saved records attached to it.
class KVBASE_EXPORT CEventEntry : public CRecord {
 public:
  // The entry is dated now; the event log files it under that date.
  CEventEntry();
  QString ClassID() const override { return QStringLiteral("CEventEntry"); }

  // The running number the record store gives the event; 0 until then.
  int32_t Number() const { return mNumber; }
  void SetNumber(int32_t pNumber) { mNumber = pNumber; }
  // Serial date (days since 1899-12-30, time of day as the fraction).
  double Date() const { return mDate; }
  void SetDate(double pDate) { mDate = pDate; }
  QString Text() const { return mText; }
  void SetText(const QString& pText) { mText = pText; }
  QString Application() const { return mApplication; }
  void SetApplication(const QString& pApplication) { mApplication = pApplication; }
  QString Computer() const { return mComputer; }
  void SetComputer(const QString& pComputer) { mComputer = pComputer; }
  bool ErrorFlag() const { return mErrorFlag; }
  void SetErrorFlag(bool pError) { mErrorFlag = pError; }
  // The creation stamp; the stamp's date becomes the entry's date.
  std::shared_ptr<CSignature> Created() const { return mCreated; }
  void SetCreated(const std::shared_ptr<CSignature>& pStamp);

  // pName is "P#" and the record type number of the saved object.
  int32_t AddAttachment(const QString& pName, const QByteArray& pBytes);
  int32_t AttachmentCount() const { return static_cast<int32_t>(mAttachments.size()); }
  QString AttachmentName(int32_t pIndex) const;  // 9 outside 1..count
  QByteArray Attachment(int32_t pIndex) const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  struct Attached {
    QString Name;
    QByteArray Bytes;
  };

  int32_t mNumber = 0;
  double mDate = 0;
  QString mText;
  QString mApplication;
  QString mComputer;
  bool mErrorFlag = false;
  std::shared_ptr<CSignature> mCreated;
  QList<Attached> mAttachments;
};
