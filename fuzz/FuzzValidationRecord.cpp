// The validation record, as the validation program imports it: a record
// file and the record's own block. A load that fails leaves the record as
// it was; one that works gives a record whose date and texts can be shown.
#include <QDateTime>

#include "FuzzSupport.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CRecordFile.h"
#include "platform/Variant.h"
#include "validation/core/CDataValid.h"

namespace {
std::shared_ptr<CDataValid> Kept() {
  auto record = std::make_shared<CDataValid>();
  record->SetName(QStringLiteral("kept"));
  record->SetComment(QStringLiteral("what a failed load must leave"));
  record->SetNrTests(2);
  record->SetSetup(1, QStringLiteral("ExWl=350"));
  return record;
}

void ExpectShown(const CDataValid& pRecord) {
  try {
    (void)Variant::FromSerialDate(pRecord.ValidDate()).ToDateTime();
    for (int32_t i = 1; i <= pRecord.NrTests(); ++i) {
      (void)pRecord.Setup(i);
      (void)pRecord.Curve(i);
    }
  } catch (const KvError&) {
    FuzzExpect(false, "a record that loads has a date and tests that can be shown");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  const QByteArray bytes = FuzzBytes(pData, pSize);
  const QByteArray before = CRecordFile::Bytes(*Kept());

  std::shared_ptr<CRecord> fromFile = Kept();
  bool loaded = false;
  try {
    CRecordFile::FromBytes(bytes, fromFile);
    loaded = true;
  } catch (const KvError&) {
    FuzzExpect(CRecordFile::Bytes(*fromFile) == before, "a file that fails to load leaves the record as it was");
  }
  if (loaded) ExpectShown(static_cast<const CDataValid&>(*fromFile));

  const std::shared_ptr<CDataValid> fromBlock = Kept();
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->SetBytes(bytes);
  loaded = false;
  try {
    fromBlock->LoadFromBuffer(buffer, false);
    loaded = true;
  } catch (const KvError&) {
    FuzzExpect(CRecordFile::Bytes(*fromBlock) == before, "a block that fails to load leaves the record as it was");
  }
  if (loaded) ExpectShown(*fromBlock);
  return 0;
}
