#pragma once
#include <memory>
#include <QList>

#include "CCurve.h"
#include "CParamSet.h"
#include "CRecord.h"

// What the suite knows of one instrument: its name, type and serial number,
// when it was last validated, its configuration properties (handed to the
// instrument server as they are) and its calibration tables.
// The record name is the type, "#" and the serial number ("ZOLK#Default").
class KVBASE_EXPORT CInstInfo : public CRecord {
 public:
  CInstInfo();
  QString ClassID() const override { return QStringLiteral("CInstInfo"); }

  // The instrument's one name, which the panel, the results, the validation
  // record and its printout all show. It is also the text property
  // "InstName" (CDataServices::InstNameKey) of Props, the name the
  // configuration dialog edits and an identity record takes: setting the
  // name sets the property, and a name written into the property is the
  // name (an emptied property leaves the name as it was).
  QString Name() const;
  void SetName(const QString& pName);
  QString InstType() const { return mInstType; }
  void SetInstType(const QString& pType) { mInstType = pType; }
  QString SerialNo() const { return mSerialNo; }
  void SetSerialNo(const QString& pSerialNo) { mSerialNo = pSerialNo; }
  // Serial date; the missing-value marker of dates while the instrument has
  // never been validated. The date is also the date property
  // "LastValidated" (CDataServices::LastValidatedKey) of Props, so that an
  // identity record takes it with the other properties: setting the date
  // sets the property, and a date written into the property is the date.
  // Once the date is set, also by reading a record that has one, the
  // property is there.
  double ValidationDate() const;
  void SetValidationDate(double pDate);

  // The live property set.
  CParamSetRef Props() const { return mProps; }
  // The value of a property, empty when there is none.
  Variant Prop(const QString& pKey) const { return mProps->ValueOf(pKey); }
  // Sets a property's value; a missing key is added as a text property
  // holding the value's text (the validation date as its date property).
  void SetProp(const QString& pKey, const Variant& pValue);
  int32_t PropCount() const { return mProps->Count(); }
  // Drops the last properties down to pCount (0 empties the set); a count
  // above the present one is an invalid call (5). The name and the
  // validation date stay what they were, also when their properties go.
  void SetPropCount(int32_t pCount);
  int32_t AddProp(const CParamDefRef& pDef, const Variant& pValue) { return mProps->Add(pDef, pValue); }

  // Calibration tables, numbered from 1.
  int32_t CalibCount() const { return static_cast<int32_t>(mCalib.size()); }
  // A larger count appends empty curves; a smaller one drops the last.
  void SetCalibCount(int32_t pCount);
  // The table itself (not a copy); 9 outside 1..CalibCount.
  CCurveRef Calib(int32_t pIndex) const;
  // The first table whose id equals pID without regard to case; -1 if none.
  int32_t CalibIndex(const QString& pID) const;
  // Stores a copy of pCurve: it replaces the table of the same id (without
  // regard to case) or is appended. Returns its position.
  int32_t StoreCalib(const CCurve& pCurve);

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return mInstType + QLatin1Char('#') + mSerialNo; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  // The name while Props holds none under its key.
  QString mName;
  QString mInstType;
  QString mSerialNo;
  // The date while Props holds no date under its key.
  double mValidationDate;
  CParamSetRef mProps;
  QList<CCurveRef> mCalib;
};
