#pragma once
#include <vector>

#include "CGenericList.h"
#include "CParamSet.h"
#include "CResultDef.h"
#include "CSubMethod.h"

// The acquisition sub-method: what to measure and with which instrument
// setup. It holds
//  - the parameters (the instrument setup and the module's keys), also
//    answered whole as SetupValues, and further accessory and display
//    parameters (AccParams);
//  - setups: parameter sets such as the instrument identity;
//  - scan axes: one table per axis with a column per sub-axis (its
//    definition) and a row per point (AxisTable);
//  - result definitions and online result definitions;
//  - the sample list's batch information and standards and samples tables.
// Every position is 1-based; index lookups answer -1 when absent.
class KVBASE_EXPORT CMethAcquis : public CSubMethod {
 public:
  CMethAcquis();
  QString ClassID() const override { return QStringLiteral("CMethAcquis"); }

  QString MethodType() const { return mMethodType; }
  void SetMethodType(const QString& pType) { mMethodType = pType; }

  // Parameters.
  CParamSetRef SetupValues() const { return mParams; }
  int32_t ParamCount() const { return mParams->Count(); }
  void SetParamCount(int32_t pCount) { mParams->SetCount(pCount); }
  CParamDefRef ParamDef(int32_t pIndex) const { return mParams->Def(pIndex); }
  void SetParamDef(int32_t pIndex, const CParamDefRef& pDef) { mParams->SetDef(pIndex, pDef); }
  Variant ParamValue(int32_t pIndex) const { return mParams->Value(pIndex); }
  void SetParamValue(int32_t pIndex, const Variant& pValue) { mParams->SetValue(pIndex, pValue); }
  int32_t ParamIndex(const QString& pID) const { return mParams->IndexOf(pID); }
  Variant ParamValueOf(const QString& pKey, const Variant& pDefault) const;
  void SetParamValueOf(const QString& pKey, int32_t pDataType, const Variant& pValue);

  // Accessory and display parameters.
  CParamSetRef AccParams() const { return mAccParams; }
  int32_t AccIndex(const QString& pID) const { return mAccParams->IndexOf(pID); }
  Variant AccValue(int32_t pIndex) const { return mAccParams->Value(pIndex); }
  void SetAccValue(int32_t pIndex, const Variant& pValue) { mAccParams->SetValue(pIndex, pValue); }
  Variant AccValueOf(const QString& pKey, const Variant& pDefault) const;
  void SetAccValueOf(const QString& pKey, int32_t pDataType, const Variant& pValue);

  // Setups; a raised count adds empty sets.
  int32_t SetupCount() const { return static_cast<int32_t>(mSetups.size()); }
  void SetSetupCount(int32_t pCount);
  CParamSetRef Setup(int32_t pIndex) const;
  void SetSetup(int32_t pIndex, const CParamSetRef& pSetup);

  // Scan axes.
  int32_t AxisCount() const { return static_cast<int32_t>(mAxes.size()); }
  void SetAxisCount(int32_t pCount);
  // The live table of an axis.
  CGenericListRef AxisTable(int32_t pAxis) const;
  int32_t SubAxisCount(int32_t pAxis) const { return AxisTable(pAxis)->ColCount(); }
  void SetSubAxisCount(int32_t pAxis, int32_t pCount) { AxisTable(pAxis)->SetColCount(pCount); }
  CParamDefRef AxisDef(int32_t pAxis, int32_t pSubAxis) const { return AxisTable(pAxis)->ColDef(pSubAxis); }
  void SetAxisDef(int32_t pAxis, int32_t pSubAxis, const CParamDefRef& pDef);
  int32_t PointCount(int32_t pAxis) const { return AxisTable(pAxis)->RowCount(); }
  void SetPointCount(int32_t pAxis, int32_t pCount) { AxisTable(pAxis)->SetRowCount(pCount); }
  // A point that was never set is the missing-value marker.
  double PointValue(int32_t pAxis, int32_t pSubAxis, int32_t pPoint) const;
  // The number an axis table's cell holds, as PointValue gives it: for a
  // reader of many points that reads the table's cells in place.
  static double PointNumber(const Variant& pCell);
  void SetPointValue(int32_t pAxis, int32_t pSubAxis, int32_t pPoint, double pValue);

  // Result definitions: the method keeps the definition objects it is given.
  int32_t ResultDefCount() const { return static_cast<int32_t>(mResultDefs.size()); }
  void SetResultDefCount(int32_t pCount);
  CResultDefRef ResultDef(int32_t pIndex) const;
  void SetResultDef(int32_t pIndex, const CResultDefRef& pDef);

  // Online result definitions (records made by CDataServices::NewOnlineGraph).
  int32_t OnlineResultCount() const { return static_cast<int32_t>(mOnlineResults.size()); }
  void SetOnlineResultCount(int32_t pCount);
  CRecordRef OnlineResult(int32_t pIndex) const;
  void SetOnlineResult(int32_t pIndex, const CRecordRef& pResult);

  // The sample list's tables.
  CParamSetRef BatchInfo() const { return mBatchInfo; }
  int32_t BatchColCount() const { return mBatchInfo->Count(); }
  CParamDefRef BatchColDef(int32_t pIndex) const { return mBatchInfo->Def(pIndex); }
  Variant BatchValue(int32_t pIndex) const { return mBatchInfo->Value(pIndex); }
  CGenericListRef StdTable() const { return mStdTable; }
  CGenericListRef SampleTable() const { return mSampleTable; }

 protected:
  void WriteContent(CDataBuffer& pBuffer) const override;
  void ReadContent(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mMethodType;
  CParamSetRef mParams;
  CParamSetRef mAccParams;
  std::vector<CParamSetRef> mSetups;
  std::vector<CGenericListRef> mAxes;
  std::vector<CResultDefRef> mResultDefs;
  std::vector<CRecordRef> mOnlineResults;
  CParamSetRef mBatchInfo;
  CGenericListRef mStdTable;
  CGenericListRef mSampleTable;
};

using CMethAcquisRef = std::shared_ptr<CMethAcquis>;
