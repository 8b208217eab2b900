/*
 * Implements the curve record: a new curve starts with two empty vectors, and the setters swap in
 * other vectors or axis definitions. IsEqual compares curves by content, and Clone goes through
 * CopyFrom. WriteItems and ReadItems move the curve through a CDataBuffer in one fixed order: ID,
 * X definition, Y definition, X values, Y values. Dispatch exposes the properties by name and
 * passes every name it does not know on to CRecord.
 */
#include "CCurve.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CCurve)

namespace {
// An optional definition travels as a presence flag and the block.
void WriteOptionalDef(CDataBuffer& pBuffer, const CParamDefRef& pDef) {
  // The flag goes before the block because ReadOptionalDef reads the flag first and reads a block
  // only when it is true; changing the order breaks every saved curve.
  pBuffer.WriteBool(pDef != nullptr);
  if (pDef) pDef->Save(pBuffer);
}

CParamDefRef ReadOptionalDef(CDataBuffer& pBuffer) {
  if (!pBuffer.ReadBool()) return nullptr;
  return KvReadRecord<CParamDef>(pBuffer);
}

// Two missing definitions are equal, and one missing against one present is not. Two present ones
// are compared by content through IsEqual, not by pointer.
bool SameDef(const CParamDefRef& pA, const CParamDefRef& pB) {
  if (!pA || !pB) return pA == pB;
  return pA->IsEqual(*pB);
}
}  // namespace

CCurve::CCurve() : mX(std::make_shared<CVector>()), mY(std::make_shared<CVector>()) {}

void CCurve::SetX(const CVectorRef& pX) {
  // A null vector is reported as ObjectRequired; NrPoints, SetNrPoints, IsEqual and WriteItems all
  // use the vectors without a null check.
  if (!pX) CErrorService::Check(PlatformError::ObjectRequired);
  mX = pX;
}

void CCurve::SetY(const CVectorRef& pY) {
  if (!pY) CErrorService::Check(PlatformError::ObjectRequired);
  mY = pY;
}

void CCurve::SetNrPoints(int32_t pCount) {
  // Both vectors get the same count, so X and Y stay paired point by point.
  mX->Resize(pCount);
  mY->Resize(pCount);
}

bool CCurve::IsEqual(const CCurve& pOther) const {
  return mID == pOther.mID && SameDef(mXDef, pOther.mXDef) && SameDef(mYDef, pOther.mYDef) &&
         mX->IsEqual(*pOther.mX) && mY->IsEqual(*pOther.mY);
}

std::shared_ptr<CCurve> CCurve::Clone() const {
  auto copy = std::make_shared<CCurve>();
  copy->CopyFrom(*this);
  return copy;
}

void CCurve::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mID);
  WriteOptionalDef(pBuffer, mXDef);
  WriteOptionalDef(pBuffer, mYDef);
  KvWriteDoubles(pBuffer, mX->Values());
  KvWriteDoubles(pBuffer, mY->Values());
}

// Each item is read into a local before any member is assigned, so the members change only once
// the whole block has been read. The version argument is not used.
void CCurve::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString id = pBuffer.ReadString();
  CParamDefRef xDef = ReadOptionalDef(pBuffer);
  CParamDefRef yDef = ReadOptionalDef(pBuffer);
  std::vector<double> x = KvReadDoubles(pBuffer);
  std::vector<double> y = KvReadDoubles(pBuffer);
  mID = id;
  mXDef = xDef;
  mYDef = yDef;
  // The vectors stay the same objects: callers hold them as the live
  // values of the curve.
  mX->SetValues(std::move(x));
  mY->SetValues(std::move(y));
}

bool CCurve::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  using T = CCurve;
  // Built once, on the first call. X and Y have only getters, so through this table the vectors
  // can be filled but not replaced; setting NrPoints resizes both of them.
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("ID", [](T& o, Args&) { return Variant(o.ID()); })
          .Let("ID", [](T& o, Args&, const Variant& v) { o.SetID(v.ToString()); })
          .Get("NrPoints", [](T& o, Args&) { return Variant(o.NrPoints()); })
          .Let("NrPoints", [](T& o, Args&, const Variant& v) { o.SetNrPoints(v.ToLong()); })
          .Get("X", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.X())); })
          .Get("Y", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Y())); })
          .Get("XDef", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.XDef())); })
          .Let("XDef", [](T& o, Args&, const Variant& v) { o.SetXDef(v.ToObjectAs<CParamDef>()); })
          .Get("YDef", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.YDef())); })
          .Let("YDef", [](T& o, Args&, const Variant& v) { o.SetYDef(v.ToObjectAs<CParamDef>()); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
