#pragma once
#include <QString>

#include "CParamDef.h"
#include "CVector.h"

// A curve: an identifier, the definitions of its two axes and the X and Y
// values (always two vectors, possibly empty).
class KVBASE_EXPORT CCurve : public CRecord {
 public:
  CCurve();
  QString ClassID() const override { return QStringLiteral("CCurve"); }

  QString ID() const { return mID; }
  void SetID(const QString& pID) { mID = pID; }
  // The axis definitions; nullptr when none was given.
  CParamDefRef XDef() const { return mXDef; }
  void SetXDef(const CParamDefRef& pDef) { mXDef = pDef; }
  CParamDefRef YDef() const { return mYDef; }
  void SetYDef(const CParamDefRef& pDef) { mYDef = pDef; }
  // The live vectors; a caller that fills them fills the curve.
  CVectorRef X() const { return mX; }
  CVectorRef Y() const { return mY; }
  void SetX(const CVectorRef& pX);
  void SetY(const CVectorRef& pY);
  // The number of X values. Setting it resizes both vectors, keeping the
  // first points; new points are the missing-value marker.
  int32_t NrPoints() const { return mX->Count(); }
  void SetNrPoints(int32_t pCount);
  bool IsEqual(const CCurve& pOther) const;
  std::shared_ptr<CCurve> Clone() const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return mID; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mID;
  CParamDefRef mXDef;
  CParamDefRef mYDef;
  CVectorRef mX;
  CVectorRef mY;
};

using CCurveRef = std::shared_ptr<CCurve>;
