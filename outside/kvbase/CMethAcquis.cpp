/*
 * Holds the data of an acquisition method: two parameter sets, lists of setups, axis tables,
 * result definitions and online results, and three sample-list tables. List positions are 1-based
 * and checked through At; each count setter drops items from the end or appends new ones, keeping
 * the items below the new count. WriteContent and ReadContent save and load all parts in one fixed
 * order. Dispatch exposes the members to scripts by name and passes unknown names on to
 * CSubMethod.
 */
#include "CMethAcquis.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"
#include "KvNoValue.h"

KV_REGISTER_RECORD(CMethAcquis)

namespace {
// Shrinking pops from the end and growing calls pMake once per new slot, so each new slot gets its
// own object. For example, 5 to 2 drops items 3 to 5, 3 to 5 adds two new items, and 0 empties the
// list.
template <class T> void CheckedResize(std::vector<T>& pItems, int32_t pCount, const std::function<T()>& pMake) {
  // A negative count is reported as InvalidCall.
  if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
  while (static_cast<int32_t>(pItems.size()) > pCount) pItems.pop_back();
  while (static_cast<int32_t>(pItems.size()) < pCount) pItems.push_back(pMake());
}

// Converts a 1-based index to its slot after KvCheckIndex has checked it against the list's size;
// index 1 is slot 0.
template <class T> const T& At(const std::vector<T>& pItems, int32_t pIndex) {
  KvCheckIndex(pIndex, static_cast<int32_t>(pItems.size()));
  return pItems[static_cast<size_t>(pIndex - 1)];
}

// The non-const overload returns the slot itself, so the setters can assign a new object into it.
template <class T> T& At(std::vector<T>& pItems, int32_t pIndex) {
  KvCheckIndex(pIndex, static_cast<int32_t>(pItems.size()));
  return pItems[static_cast<size_t>(pIndex - 1)];
}
}  // namespace

// Every part that is not a list starts as an empty object, and ReadContent replaces each with a
// newly made one. The inline accessors in the header therefore dereference these pointers without
// checking them.
CMethAcquis::CMethAcquis()
    : mParams(std::make_shared<CParamSet>()),
      mAccParams(std::make_shared<CParamSet>()),
      mBatchInfo(std::make_shared<CParamSet>()),
      mStdTable(std::make_shared<CGenericList>()),
      mSampleTable(std::make_shared<CGenericList>()) {}

// Key-based access goes through KvValueOf and KvSetValueOf for both parameter sets, so the main
// and accessory parameters follow the same lookup rules; pDataType is passed to the helper
// unchanged.
Variant CMethAcquis::ParamValueOf(const QString& pKey, const Variant& pDefault) const {
  return KvValueOf(*mParams, pKey, pDefault);
}

void CMethAcquis::SetParamValueOf(const QString& pKey, int32_t pDataType, const Variant& pValue) {
  KvSetValueOf(*mParams, pKey, pDataType, pValue);
}

Variant CMethAcquis::AccValueOf(const QString& pKey, const Variant& pDefault) const {
  return KvValueOf(*mAccParams, pKey, pDefault);
}

void CMethAcquis::SetAccValueOf(const QString& pKey, int32_t pDataType, const Variant& pValue) {
  KvSetValueOf(*mAccParams, pKey, pDataType, pValue);
}

void CMethAcquis::SetSetupCount(int32_t pCount) {
  // New slots get empty parameter sets, not null pointers.
  CheckedResize<CParamSetRef>(mSetups, pCount, [] { return std::make_shared<CParamSet>(); });
}

CParamSetRef CMethAcquis::Setup(int32_t pIndex) const { return At(mSetups, pIndex); }

void CMethAcquis::SetSetup(int32_t pIndex, const CParamSetRef& pSetup) {
  // A null set is reported as ObjectRequired.
  if (!pSetup) CErrorService::Check(PlatformError::ObjectRequired);
  At(mSetups, pIndex) = pSetup;
}

void CMethAcquis::SetAxisCount(int32_t pCount) {
  CheckedResize<CGenericListRef>(mAxes, pCount, [] { return std::make_shared<CGenericList>(); });
}

// The live table of the axis is returned, so a caller's changes to it change the method.
CGenericListRef CMethAcquis::AxisTable(int32_t pAxis) const { return At(mAxes, pAxis); }

// AxisTable checks the axis index first; the sub-axis is the table's column number.
void CMethAcquis::SetAxisDef(int32_t pAxis, int32_t pSubAxis, const CParamDefRef& pDef) {
  AxisTable(pAxis)->SetColDef(pSubAxis, pDef);
}

double CMethAcquis::PointValue(int32_t pAxis, int32_t pSubAxis, int32_t pPoint) const {
  // ValueRef reads the cell in place instead of copying it, and PointNumber converts it.
  return PointNumber(At(mAxes, pAxis)->ValueRef(pSubAxis, pPoint));
}

double CMethAcquis::PointNumber(const Variant& pCell) {
  return pCell.IsEmpty() || pCell.IsNull() ? kNoValueNumber : pCell.ToDouble();
}

void CMethAcquis::SetPointValue(int32_t pAxis, int32_t pSubAxis, int32_t pPoint, double pValue) {
  // The point is stored as a double Variant in the sub-axis column and point row of the axis
  // table.
  AxisTable(pAxis)->SetValue(pSubAxis, pPoint, Variant(pValue));
}

void CMethAcquis::SetResultDefCount(int32_t pCount) {
  CheckedResize<CResultDefRef>(mResultDefs, pCount, [] { return std::make_shared<CResultDef>(); });
}

CResultDefRef CMethAcquis::ResultDef(int32_t pIndex) const { return At(mResultDefs, pIndex); }

void CMethAcquis::SetResultDef(int32_t pIndex, const CResultDefRef& pDef) {
  // A null definition is reported as ObjectRequired.
  if (!pDef) CErrorService::Check(PlatformError::ObjectRequired);
  At(mResultDefs, pIndex) = pDef;
}

void CMethAcquis::SetOnlineResultCount(int32_t pCount) {
  // Unlike setups, new online result slots are null handles, so OnlineResult can return null for a
  // slot that was never set.
  CheckedResize<CRecordRef>(mOnlineResults, pCount, [] { return CRecordRef(); });
}

CRecordRef CMethAcquis::OnlineResult(int32_t pIndex) const { return At(mOnlineResults, pIndex); }

// A null result is accepted here, since saving writes each slot as an optional record.
void CMethAcquis::SetOnlineResult(int32_t pIndex, const CRecordRef& pResult) { At(mOnlineResults, pIndex) = pResult; }

// The order of the writes here must match the order of the reads in ReadContent; a part moved in
// one and not the other breaks every load after it.
void CMethAcquis::WriteContent(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mMethodType);
  mParams->Save(pBuffer);
  mAccParams->Save(pBuffer);
  KvWriteRecords(pBuffer, mSetups);
  KvWriteRecords(pBuffer, mAxes);
  KvWriteRecords(pBuffer, mResultDefs);
  KvWriteCount(pBuffer, mOnlineResults.size());
  // Online results are written as a count followed by one optional record per slot, because a slot
  // may hold null.
  for (const CRecordRef& result : mOnlineResults) KvWriteOptionalRecord(pBuffer, result);
  mBatchInfo->Save(pBuffer);
  mStdTable->Save(pBuffer);
  mSampleTable->Save(pBuffer);
}

// Every part is read into a local first; the method's fields are assigned only after the last
// table has loaded. pVersion is not used.
void CMethAcquis::ReadContent(CDataBuffer& pBuffer, int32_t) {
  QString type = pBuffer.ReadString();
  auto params = std::make_shared<CParamSet>();
  params->Load(pBuffer);
  auto accParams = std::make_shared<CParamSet>();
  accParams->Load(pBuffer);
  auto setups = KvReadRecords<CParamSet>(pBuffer);
  auto axes = KvReadRecords<CGenericList>(pBuffer);
  auto resultDefs = KvReadRecords<CResultDef>(pBuffer);
  // The 1 passed to ReadCount is the per-item size of an optional record.
  const int32_t onlineCount = pBuffer.ReadCount(1);
  std::vector<CRecordRef> online;
  for (int32_t i = 0; i < onlineCount; ++i) online.push_back(KvReadOptionalRecord(pBuffer));
  auto batch = std::make_shared<CParamSet>();
  batch->Load(pBuffer);
  auto stds = std::make_shared<CGenericList>();
  stds->Load(pBuffer);
  auto samples = std::make_shared<CGenericList>();
  samples->Load(pBuffer);
  // The assignments start here, once all parts have been read.
  mMethodType = type;
  mParams = params;
  mAccParams = accParams;
  mSetups = std::move(setups);
  mAxes = std::move(axes);
  mResultDefs = std::move(resultDefs);
  mOnlineResults = std::move(online);
  mBatchInfo = batch;
  mStdTable = stds;
  mSampleTable = samples;
}

bool CMethAcquis::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                           Variant& pResult) {
  using T = CMethAcquis;
  using V = const Variant&;
  // Short aliases for the argument helpers: Obj wraps an object, L reads a whole number, S reads a
  // text and Opt reads an argument that may be absent.
  static constexpr auto Obj = &KvObjectArg;
  static constexpr auto L = &KvLongArg;
  static constexpr auto S = &KvTextArg;
  static constexpr auto Opt = &KvOptionalArg;
  // Built once, on the first call. Get serves a read or a call and Let serves an assignment; the
  // Std and Sample members forward to the two tables.
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("MethodType", [](T& o, Args&) { return Variant(o.MethodType()); })
          .Let("MethodType", [](T& o, Args&, V v) { o.SetMethodType(v.ToString()); })
          .Get("SetupValues", [](T& o, Args&) { return Obj(o.SetupValues()); })
          .Get("ParamCount", [](T& o, Args&) { return Variant(o.ParamCount()); })
          .Let("ParamCount", [](T& o, Args&, V v) { o.SetParamCount(v.ToLong()); })
          .Get("ParamDef", [](T& o, Args& a) { return Obj(o.ParamDef(L(a, 0))); })
          .Let("ParamDef", [](T& o, Args& a, V v) { o.SetParamDef(L(a, 0), v.ToObjectAs<CParamDef>()); })
          .Get("ParamValue", [](T& o, Args& a) { return o.ParamValue(L(a, 0)); })
          .Let("ParamValue", [](T& o, Args& a, V v) { o.SetParamValue(L(a, 0), v); })
          .Get("ParamIndex", [](T& o, Args& a) { return Variant(o.ParamIndex(S(a, 0))); })
          .Get("ParamValueOf", [](T& o, Args& a) { return o.ParamValueOf(S(a, 0), Opt(a, 1)); })
          .Let("ParamValueOf", [](T& o, Args& a, V v) { o.SetParamValueOf(S(a, 0), L(a, 1), v); })
          .Get("SetParamValueOf",
               [](T& o, Args& a) {
                 // Offered as a call with three arguments (key, data type, value) beside the
                 // ParamValueOf assignment form, in which the value is the assigned one; the call
                 // returns an empty Variant.
                 o.SetParamValueOf(S(a, 0), L(a, 1), ArgAt(a, 2));
                 return Variant();
               })
          .Get("AccParams", [](T& o, Args&) { return Obj(o.AccParams()); })
          .Get("AccIndex", [](T& o, Args& a) { return Variant(o.AccIndex(S(a, 0))); })
          .Get("AccValue", [](T& o, Args& a) { return o.AccValue(L(a, 0)); })
          .Let("AccValue", [](T& o, Args& a, V v) { o.SetAccValue(L(a, 0), v); })
          .Get("AccValueOf", [](T& o, Args& a) { return o.AccValueOf(S(a, 0), Opt(a, 1)); })
          .Let("AccValueOf", [](T& o, Args& a, V v) { o.SetAccValueOf(S(a, 0), L(a, 1), v); })
          .Get("SetupCount", [](T& o, Args&) { return Variant(o.SetupCount()); })
          .Let("SetupCount", [](T& o, Args&, V v) { o.SetSetupCount(v.ToLong()); })
          .Get("Setup", [](T& o, Args& a) { return Obj(o.Setup(L(a, 0))); })
          .Let("Setup", [](T& o, Args& a, V v) { o.SetSetup(L(a, 0), v.ToObjectAs<CParamSet>()); })
          .Get("AxisCount", [](T& o, Args&) { return Variant(o.AxisCount()); })
          .Let("AxisCount", [](T& o, Args&, V v) { o.SetAxisCount(v.ToLong()); })
          .Get("AxisTable", [](T& o, Args& a) { return Obj(o.AxisTable(L(a, 0))); })
          .Get("SubAxisCount", [](T& o, Args& a) { return Variant(o.SubAxisCount(L(a, 0))); })
          .Let("SubAxisCount", [](T& o, Args& a, V v) { o.SetSubAxisCount(L(a, 0), v.ToLong()); })
          .Get("AxisDef", [](T& o, Args& a) { return Obj(o.AxisDef(L(a, 0), L(a, 1))); })
          .Let("AxisDef", [](T& o, Args& a, V v) { o.SetAxisDef(L(a, 0), L(a, 1), v.ToObjectAs<CParamDef>()); })
          .Get("PointCount", [](T& o, Args& a) { return Variant(o.PointCount(L(a, 0))); })
          .Let("PointCount", [](T& o, Args& a, V v) { o.SetPointCount(L(a, 0), v.ToLong()); })
          .Get("PointValue", [](T& o, Args& a) { return Variant(o.PointValue(L(a, 0), L(a, 1), L(a, 2))); })
          .Let("PointValue", [](T& o, Args& a, V v) { o.SetPointValue(L(a, 0), L(a, 1), L(a, 2), v.ToDouble()); })
          .Get("ResultDefCount", [](T& o, Args&) { return Variant(o.ResultDefCount()); })
          .Let("ResultDefCount", [](T& o, Args&, V v) { o.SetResultDefCount(v.ToLong()); })
          .Get("ResultDef", [](T& o, Args& a) { return Obj(o.ResultDef(L(a, 0))); })
          .Let("ResultDef", [](T& o, Args& a, V v) { o.SetResultDef(L(a, 0), v.ToObjectAs<CResultDef>()); })
          .Get("OnlineResultCount", [](T& o, Args&) { return Variant(o.OnlineResultCount()); })
          .Let("OnlineResultCount", [](T& o, Args&, V v) { o.SetOnlineResultCount(v.ToLong()); })
          .Get("OnlineResult", [](T& o, Args& a) { return Obj(o.OnlineResult(L(a, 0))); })
          .Let("OnlineResult", [](T& o, Args& a, V v) { o.SetOnlineResult(L(a, 0), v.ToObjectAs<CRecord>()); })
          .Get("BatchInfo", [](T& o, Args&) { return Obj(o.BatchInfo()); })
          .Get("BatchColCount", [](T& o, Args&) { return Variant(o.BatchColCount()); })
          .Get("BatchColDef", [](T& o, Args& a) { return Obj(o.BatchColDef(L(a, 0))); })
          .Get("BatchValue", [](T& o, Args& a) { return o.BatchValue(L(a, 0)); })
          .Get("StdTable", [](T& o, Args&) { return Obj(o.StdTable()); })
          .Get("StdColCount", [](T& o, Args&) { return Variant(o.StdTable()->ColCount()); })
          .Let("StdColCount", [](T& o, Args&, V v) { o.StdTable()->SetColCount(v.ToLong()); })
          .Get("StdColDef", [](T& o, Args& a) { return Obj(o.StdTable()->ColDef(L(a, 0))); })
          .Let("StdColDef", [](T& o, Args& a, V v) { o.StdTable()->SetColDef(L(a, 0), v.ToObjectAs<CParamDef>()); })
          .Get("StdRowCount", [](T& o, Args&) { return Variant(o.StdTable()->RowCount()); })
          .Let("StdRowCount", [](T& o, Args&, V v) { o.StdTable()->SetRowCount(v.ToLong()); })
          .Get("StdValue", [](T& o, Args& a) { return o.StdTable()->Value(L(a, 0), L(a, 1)); })
          .Let("StdValue", [](T& o, Args& a, V v) { o.StdTable()->SetValue(L(a, 0), L(a, 1), v); })
          .Get("StdColIndex", [](T& o, Args& a) { return Variant(o.StdTable()->IndexOf(S(a, 0))); })
          .Get("SampleTable", [](T& o, Args&) { return Obj(o.SampleTable()); })
          .Get("SampleColCount", [](T& o, Args&) { return Variant(o.SampleTable()->ColCount()); })
          .Let("SampleColCount", [](T& o, Args&, V v) { o.SampleTable()->SetColCount(v.ToLong()); })
          .Get("SampleColDef", [](T& o, Args& a) { return Obj(o.SampleTable()->ColDef(L(a, 0))); })
          .Let("SampleColDef",
               [](T& o, Args& a, V v) { o.SampleTable()->SetColDef(L(a, 0), v.ToObjectAs<CParamDef>()); })
          .Get("SampleRowCount", [](T& o, Args&) { return Variant(o.SampleTable()->RowCount()); })
          .Let("SampleRowCount", [](T& o, Args&, V v) { o.SampleTable()->SetRowCount(v.ToLong()); })
          .Get("SampleValue", [](T& o, Args& a) { return o.SampleTable()->Value(L(a, 0), L(a, 1)); })
          .Let("SampleValue", [](T& o, Args& a, V v) { o.SampleTable()->SetValue(L(a, 0), L(a, 1), v); })
          .Get("SampleColIndex", [](T& o, Args& a) { return Variant(o.SampleTable()->IndexOf(S(a, 0))); });
  // Names missing from the table are passed on to CSubMethod.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CSubMethod::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
