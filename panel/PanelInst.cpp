/*
 * Wraps the instrument proxy of a panel and reaches it only through named calls with variant
 * arguments. Each public method packs its arguments, calls one member of the proxy and returns the
 * proxy's answer as an error number. Answering is shared by the calls whose second argument is a
 * slot that the proxy fills.
 */
#include "PanelInst.h"

#include "kvbase/CCurve.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamDef.h"
#include "panel/UCZOLK.h"
#include "platform/AutoObject.h"
#include "platform/PlatformErrors.h"

// With no panel, or a panel that has no proxy, mInst stays null and the error check raises, so the
// other methods can call through mInst without testing it.
CPanelInst::CPanelInst(const UCZOLK* pPanel) : mInst(pPanel ? pPanel->Inst() : nullptr) {
  if (!mInst) CErrorService::Check(PlatformError::ObjectVariableNotSet);
}

int32_t CPanelInst::Answering(const QString& pMember, const QString& pArg, QString* pAnswer) {
  // The second argument starts as an empty string; the proxy writes its answer into that slot of
  // args.
  Args args{Variant(pArg), Variant(QString())};
  const int32_t number = mInst->Call(pMember, args).ToLong();
  // The answer is copied only on success and only when the caller asked for one; the command calls
  // pass nullptr and discard it.
  if (number == 0 && pAnswer) *pAnswer = args[1].ToString();
  return number;
}

int32_t CPanelInst::ExecCommandSynch(const QString& pCmd) {
  return Answering(QStringLiteral("ExecCommandSynch"), pCmd, nullptr);
}

int32_t CPanelInst::ExecCommandAsynch(const QString& pCmd) {
  return Answering(QStringLiteral("ExecCommandAsynch"), pCmd, nullptr);
}

int32_t CPanelInst::SendProperty(const QString& pID, const QString& pArg) {
  Args args{Variant(pID), Variant(pArg)};
  return mInst->Call(QStringLiteral("SendProperty"), args).ToLong();
}

int32_t CPanelInst::SendPropertyED(const std::shared_ptr<CParamDef>& pDef, const Variant& pValue) {
  // The definition is passed to the proxy as an object reference, not as its identifier, together
  // with the value as it came.
  Args args{Variant(Variant::ObjectRef(pDef)), pValue};
  return mInst->Call(QStringLiteral("SendPropertyED"), args).ToLong();
}

int32_t CPanelInst::ReadProperty(const QString& pID, QString& pAnswer) {
  return Answering(QStringLiteral("ReadProperty"), pID, &pAnswer);
}

int32_t CPanelInst::UpdateCalibration(const std::shared_ptr<CCurve>& pCalib) {
  Args args{Variant(Variant::ObjectRef(pCalib))};
  return mInst->Call(QStringLiteral("UpdateCalibration"), args).ToLong();
}
