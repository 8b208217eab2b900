#pragma once
#include <cstdint>
#include <memory>
#include <QString>

#include "platform/Variant.h"

class CAutoObject;
class CCurve;
class CParamDef;
class UCZOLK;

// The instrument proxy a panel was given under direct access, as its
// dialogs reach it: by member name only, the way they would reach any
// proxy object a host hands over. Each call answers the proxy's error
// number, 0 for success.
class CPanelInst {
 public:
  // The proxy of pPanel; "Object variable not set" (91) when the panel has
  // none (no direct access, or no panel).
  explicit CPanelInst(const UCZOLK* pPanel);

  int32_t ExecCommandSynch(const QString& pCmd);
  int32_t ExecCommandAsynch(const QString& pCmd);
  int32_t SendProperty(const QString& pID, const QString& pArg);
  // pValue formatted by the definition in the stored form, sent under the
  // definition's identifier.
  int32_t SendPropertyED(const std::shared_ptr<CParamDef>& pDef, const Variant& pValue);
  // The answer goes to pAnswer only when the read succeeds.
  int32_t ReadProperty(const QString& pID, QString& pAnswer);
  int32_t UpdateCalibration(const std::shared_ptr<CCurve>& pCalib);

 private:
  int32_t Answering(const QString& pMember, const QString& pArg, QString* pAnswer);

  std::shared_ptr<CAutoObject> mInst;
};
