#pragma once
#include <QString>

#include "CRecord.h"

// A stamp: who did what, when. Its value is its date.
class KVBASE_EXPORT CSignature : public CRecord {
 public:
  CSignature() = default;
  CSignature(const QString& pUserName, const QString& pAction, double pDate, int32_t pFlag = 0)
      : mUserName(pUserName), mAction(pAction), mDate(pDate), mFlag(pFlag) {}
  QString ClassID() const override { return QStringLiteral("CSignature"); }

  QString UserName() const { return mUserName; }
  void SetUserName(const QString& pUserName) { mUserName = pUserName; }
  // The action text, such as "Created" or "Modified".
  QString Action() const { return mAction; }
  void SetAction(const QString& pAction) { mAction = pAction; }
  // Serial date (days since 1899-12-30, time as the fraction).
  double Date() const { return mDate; }
  void SetDate(double pDate) { mDate = pDate; }
  int32_t Flag() const { return mFlag; }
  void SetFlag(int32_t pFlag) { mFlag = pFlag; }
  bool IsEqual(const CSignature& pOther) const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mUserName;
  QString mAction;
  double mDate = 0;
  int32_t mFlag = 0;
};
