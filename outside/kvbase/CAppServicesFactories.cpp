#include "CAppServices.h"
#include "CParamDef.h"

std::shared_ptr<CParamDef> CAppServices::NewParamDef(const QString& pID, int32_t pDataType, const QString& pCaption,
                                                     const QString& pUnit, int32_t pEntryKind, const QString& pFormat,
                                                     const QString& pRange, const QString& pDescription, bool pVisible,
                                                     int32_t pWidth, int32_t pFlags) {
  return CParamDef::Make(pID, pDataType, pCaption, pUnit, pEntryKind, pFormat, pRange, pDescription, pVisible, pWidth,
                         pFlags);
}
