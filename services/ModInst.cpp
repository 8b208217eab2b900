#include "ModInst.h"

#include <QList>

#include "kvbase/CInstInfo.h"
#include "kvbase/CRecord.h"
#include "kvbase/CStringUtil.h"

namespace {
QList<std::shared_ptr<CInstInfo>>& Instruments() {
  static QList<std::shared_ptr<CInstInfo>> list;
  return list;
}
}  // namespace

void ModInst::ClearInstruments() { Instruments().clear(); }

int32_t ModInst::AddInstrument(const QString& pInstID) {
  auto info = std::make_shared<CInstInfo>();
  QString rest = pInstID;
  info->SetInstType(CStringUtil::GetToken(rest, QStringLiteral("#")));
  info->SetSerialNo(rest);
  Instruments().append(info);
  return InstrumentCount();
}

std::shared_ptr<CInstInfo> ModInst::InstrumentRef(int32_t pIndex) {
  if (pIndex < 1) return nullptr;
  // An empty list still has its one empty place, so entry 1 of it is
  // nothing rather than an index error.
  if (InstrumentCount() == 0 && pIndex == 1) return nullptr;
  KvCheckIndex(pIndex, InstrumentCount());
  return Instruments()[pIndex - 1];
}

int32_t ModInst::InstrumentCount() { return static_cast<int32_t>(Instruments().size()); }
