// The calculator hand-off: brings the Quillet calculator up, and hands it
// the curves selected in the acquisition or calculation module, each with
// the information of its standard or sample.
#include <vector>

#include "frmMain.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CCurve.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CResults.h"
#include "platform/PlatformErrors.h"
#include "quillet/ICalculatorLink.h"
#include "quillet/QuilletHandOff.h"
#include "workbench/WorkbenchText.h"
#include "workbench/controls/UCNavBar.h"

namespace {

// Copies of the module's curves named "<result>.<ID>". A module may hand
// out curves it keeps; renaming those would change its own data and give
// "Run7.Run7.S1" on the next sending.
std::shared_ptr<CKeyedList> CurvesNamedFor(const CKeyedList& pCurves, const std::shared_ptr<CResults>& pResult) {
  auto named = std::make_shared<CKeyedList>();
  for (int32_t i = 1; i <= pCurves.Count(); ++i) {
    const auto curve = pCurves.Item(i).ToObjectAs<CCurve>();
    if (!curve) CErrorService::Check(PlatformError::TypeMismatch);
    // Curves while no result is selected have no name to carry.
    if (!pResult) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    auto copy = curve->Clone();
    copy->SetID(pResult->Name() + QLatin1Char('.') + curve->ID());
    named->Add(pCurves.Key(i), Variant(Variant::ObjectRef(copy)));
  }
  return named;
}

}  // namespace

void frmMain::StartQuilletCalculator() {
  RunModuleCommand(QStringLiteral("Calculator"), QStringLiteral("Start"), [] {
    CCalculatorLinkFactory::Create()->Start();
    return 0;
  });
}

void frmMain::SendCurvesToCalculator() {
  const int32_t failed = RunModuleCommand(QStringLiteral("Calculator"), QStringLiteral("Send Curves"), [this] {
    auto info = std::make_shared<CKeyedList>();
    auto curves = std::make_shared<CKeyedList>();
    // Only the acquisition and the calculation tab have curves to select;
    // every other tab, or a tab without its module, hands over none.
    const QString tab = mNavBar->SelectedTab();
    if (SameId(tab, QStringLiteral("TabSetup"))) {
      if (DataAcq().Loaded()) DataAcq().GetSelectedCurves(info, curves);
    } else if (SameId(tab, QStringLiteral("TabCalc"))) {
      if (DataCalc().Loaded()) CErrorService::Check(DataCalc().GetSelectedCurves(info, curves));
    }
    CErrorService::Check(SendCurvePairs(info, CurvesNamedFor(*curves, SelectedResult())));
    // The calculator only counts what it receives; the user learns here
    // that nothing was chosen, and how a curve is, which the graph does not
    // show. Curves sent take back what an earlier sending left shown.
    if (curves->Count() > 0) {
      CAppServices::WithdrawError(mCalculatorShown);
      mCalculatorShown = 0;
      return 0;
    }
    CAppServices::ShowError(WorkbenchText::Text(
        "No curve selected: click on a curve in the result graph to select it, Ctrl+click to add more"));
    mCalculatorShown = CAppServices::PanelMark();
    return 0;
  });
  if (failed != 0) mCalculatorShown = CAppServices::PanelMark();
}

int32_t frmMain::SendCurvePairs(const std::shared_ptr<CKeyedList>& pInfo, const std::shared_ptr<CKeyedList>& pCurves) {
  if (!pInfo || !pCurves) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  // The calculator pairs information and curve by position: a curve
  // without its information is refused before anything is sent.
  if (pInfo->Count() < pCurves->Count()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  std::vector<std::pair<CParamSetRef, CCurveRef>> pairs;
  for (int32_t i = 1; i <= pCurves->Count(); ++i) {
    auto info = pInfo->Item(i).ToObjectAs<CParamSet>();
    auto curve = pCurves->Item(i).ToObjectAs<CCurve>();
    if (!info || !curve) CErrorService::Check(PlatformError::TypeMismatch);
    pairs.emplace_back(std::move(info), std::move(curve));
  }
  CDataBuffer buffer;
  QuilletHandOff::Write(buffer, pairs);
  CCalculatorLinkFactory::Create()->Send(buffer);
  return 0;
}
