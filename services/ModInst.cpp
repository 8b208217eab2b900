#include "ModInst.h"

#include <QList>

#include "kvbase/CConvert.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CRecord.h"
#include "kvbase/CStringUtil.h"
#include "CDBProxy.h"
#include "ModAppFct.h"
#include "StoreSetup.h"

namespace {
QList<std::shared_ptr<CInstInfo>>& Instruments() {
  static QList<std::shared_ptr<CInstInfo>> list;
  return list;
}

// The name of an instrument whose record has none.
const QString kUnnamedInstName = QStringLiteral("LS");
// What the server answers for the serial number of an instrument it cannot
// reach.
const QString kOfflineSerial = QStringLiteral("~");
}  // namespace

void ModInst::ClearInstruments() { Instruments().clear(); }

int32_t ModInst::AddInstrument(const QString& pInstID) {
  Instruments().append(NewInstrument(pInstID));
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

QString ModInst::CurrentInstID() {
  // The set-up's record, which the programs start on until an identified
  // instrument has been stored.
  return ModAppFct::GetSystemSetting(QStringLiteral("InstID"), QString::fromLatin1(CStoreSetup::kDefaultInstrument));
}

std::shared_ptr<CInstInfo> ModInst::NewInstrument(const QString& pInstID) {
  auto info = std::make_shared<CInstInfo>();
  QString rest = pInstID;
  info->SetInstType(CStringUtil::GetToken(rest, QStringLiteral("#")));
  info->SetSerialNo(rest);
  return info;
}

void ModInst::LoadRecord(const std::shared_ptr<CInstInfo>& pInfo) {
  if (!pInfo) return;
  // Without a stored record the instrument keeps its type and serial
  // number; the connection reads the rest from the instrument.
  if (const auto& store = ModAppFct::State().DBProxy) store->LoadInstInfo(pInfo);
  NameUnnamed(*pInfo);
}

void ModInst::NameUnnamed(CInstInfo& pInfo) {
  if (pInfo.Name().isEmpty()) pInfo.SetName(kUnnamedInstName);
}

bool ModInst::KnownSerial(const QString& pSerialNo) { return !pSerialNo.isEmpty() && pSerialNo != kOfflineSerial; }

void ModInst::AdoptIdentified(CInstInfo& pInfo, const QString& pIdentifiedAs) {
  if (pInfo.RecordID()->IDText().compare(pIdentifiedAs, Qt::CaseInsensitive) == 0) return;
  auto stored = std::make_shared<CInstInfo>();
  stored->SetInstType(pInfo.InstType());
  stored->SetSerialNo(pInfo.SerialNo());
  const auto& store = ModAppFct::State().DBProxy;
  if (store && store->LoadInstInfo(stored) == 0) {
    pInfo.SetName(stored->Name());
    NameUnnamed(pInfo);
    pInfo.SetValidationDate(stored->ValidationDate());
  } else {
    pInfo.SetValidationDate(CConvert::NoValue(5));
  }
}
