/*
 * Builds parameter, result and axis definitions, each through CParamDef::Make; a result definition
 * is converted from a parameter definition made for that purpose alone.
 */
#include "CAppServices.h"
#include "CParamDef.h"
#include "CResultDef.h"

std::shared_ptr<CParamDef> CAppServices::NewParamDef(const QString& pID, int32_t pDataType, const QString& pCaption,
                                                     const QString& pUnit, int32_t pEntryKind, const QString& pFormat,
                                                     const QString& pRange, const QString& pDescription, bool pVisible,
                                                     int32_t pWidth, int32_t pFlags) {
  return CParamDef::Make(pID, pDataType, pCaption, pUnit, pEntryKind, pFormat, pRange, pDescription, pVisible, pWidth,
                         pFlags);
}

std::shared_ptr<CResultDef> CAppServices::NewResultDef(const QString& pID, int32_t pDataType, const QString& pCaption,
                                                       const QString& pUnit, const QString& pFormat) {
  // The parameter definition exists only for this conversion: entry kind 1, no range or
  // description, visible, default width and no flags.
  return CResultDef::FromParamDef(
      *CParamDef::Make(pID, pDataType, pCaption, pUnit, 1, pFormat, QString(), QString(), true, 0, 0));
}

std::shared_ptr<CParamDef> CAppServices::NewAxisDef(const CParamDef& pResult, const CParamDef* pSecond) {
  QString caption = pResult.Caption();
  // Example: pResult with an empty caption and pSecond captioned "Time" give an axis captioned
  // "Time"; identifier, type, unit and format always come from pResult.
  if (caption.isEmpty() && pSecond) caption = pSecond->Caption();
  return CParamDef::Make(pResult.ID(), pResult.DataType(), caption, pResult.Unit(), 1, pResult.Format(), QString(),
                         QString(), true, 0, 0);
}
