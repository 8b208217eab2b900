/*
 * Builds the bytes of a one-curve hand-off for the Quillet tests, from a fixed information list
 * and a curve whose points follow a simple rule, so tests can check what a window lists, draws and
 * dumps against known text. Info and Curve make the two records, Created fixes their time stamp so
 * the expected dump text never changes, and OneCurve writes both behind the count into one buffer.
 */
#pragma once
#include <QDateTime>

#include "kvbase/CAppServices.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CCurve.h"

// A hand-off as the validation program builds it: the count 1, the
// information list, a curve.
namespace QuilletTestData {
inline CParamSetRef Info(const QString& pSampleID, const QString& pAnalyst, const QDateTime& pCreated) {
  auto info = std::make_shared<CParamSet>();
  auto def = [](const QString& pID, int32_t pType) {
    return CAppServices::NewParamDef(pID, pType, QString(), QString(), 1, QString(), QString(), QString(), true, 0, 0);
  };
  info->Add(def(QStringLiteral("Analyst"), 4), Variant(pAnalyst));
  info->Add(def(QStringLiteral("Created"), 5), Variant::FromDate(pCreated));
  info->Add(def(QStringLiteral("SampleID"), 4), Variant(pSampleID));
  return info;
}

inline CCurveRef Curve(const QString& pID, int32_t pPoints) {
  auto curve = std::make_shared<CCurve>();
  curve->SetID(pID);
  curve->SetXDef(CAppServices::NewParamDef(QStringLiteral("WL"), 2, QStringLiteral("Wavelength"), QStringLiteral("nm"), 1,
                                           QString(), QString(), QString(), true, 0, 0));
  curve->SetNrPoints(pPoints);
  // Points are numbered from 1: with pPoints 3, X holds 381, 382 and 383 and Y holds 1000, 2000
  // and 3000, which are the values the window test expects for a three-point curve.
  for (int32_t i = 1; i <= pPoints; ++i) {
    curve->X()->SetItem(i, 380.0 + i);
    curve->Y()->SetItem(i, 1000.0 * i);
  }
  return curve;
}

inline QDateTime Created() { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); }

inline QByteArray OneCurve(const QString& pCurveID = QStringLiteral("Raman"), int32_t pPoints = 5) {
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->WriteLong(1);
  Info(QStringLiteral("Sealed Water Cell"), QStringLiteral("Ann Analyst"), Created())->SaveToBuffer(buffer, true);
  Curve(pCurveID, pPoints)->SaveToBuffer(buffer, true);
  return buffer->GetBytes();
}
}  // namespace QuilletTestData
