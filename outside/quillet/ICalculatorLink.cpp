/*
 * Makes calculator links from one process-wide factory slot, a function-local static created on
 * first use; an empty slot yields a CQuilletCalc.
 */
#include "ICalculatorLink.h"

#include "kvbase/CErrorService.h"
#include "CQuilletCalc.h"
#include "QuilletHandOff.h"

ICalculatorLink::~ICalculatorLink() = default;

namespace {
CCalculatorLinkFactory::Factory& InstalledFactory() {
  static CCalculatorLinkFactory::Factory sFactory;
  return sFactory;
}
}  // namespace

std::unique_ptr<ICalculatorLink> CCalculatorLinkFactory::Create() {
  auto& factory = InstalledFactory();
  std::unique_ptr<ICalculatorLink> link = factory ? factory() : std::make_unique<CQuilletCalc>();
  // An installed factory that returns null raises NotAvailable instead of giving back an empty
  // link.
  if (!link) CErrorService::Check(QuilletError::NotAvailable());
  return link;
}

void CCalculatorLinkFactory::SetFactory(Factory pFactory) { InstalledFactory() = std::move(pFactory); }
