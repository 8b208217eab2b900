#pragma once
#include <memory>

#include "CParamSet.h"
#include "CRecord.h"

// A configuration: the settings of the system, of one program or of one
// user, as identifier and value pairs. It remembers whose it is; its record
// name is exactly that owner id, so a configuration reloads and saves under
// its own name.
class KVBASE_EXPORT CConfig : public CRecord {
 public:
  CConfig();
  QString ClassID() const override { return QStringLiteral("CConfig"); }

  // "System", an application id or a user's login name.
  QString OwnerID() const { return mOwnerID; }
  void SetOwnerID(const QString& pOwnerID) { mOwnerID = pOwnerID; }
  // The live value set (1-based, IndexOf -1 when absent).
  CParamSetRef Values() const { return mValues; }
  // The value of a key as text, pDefault when the key is missing.
  QString GetText(const QString& pKey, const QString& pDefault = QString()) const;
  // Sets a key to a text; a missing key is added as a text setting. An
  // existing key keeps its definition.
  void SetText(const QString& pKey, const QString& pText);

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return mOwnerID; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mOwnerID;
  CParamSetRef mValues;
};
