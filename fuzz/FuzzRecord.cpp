// The record reader: a record file of whatever class it names, the same as
// the user list that decides who gets in, and a bare record block as records
// nest in one another and as the instrument server and the calculator take
// them. A record that reads must write bytes that read back to the same
// bytes; a user list that fails to read is left as it was; an event log that
// reads is printed by the events tool one event a line, four fields with
// nothing a terminal acts on.
#include "FuzzSupport.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CEventLog.h"
#include "kvbase/CRecord.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CUser.h"
#include "services/CUserInfo.h"
#include "services/StoreEvents.h"

namespace {
// Each event as tavrix-events prints it: a line of four fields, without a
// control or format character.
void ExpectPrintable(const CRecord& pRecord) {
  const auto* log = dynamic_cast<const CEventLog*>(&pRecord);
  if (!log) return;
  for (int32_t i = 1; i <= log->Count(); ++i) {
    const QString line = CStoreEvents::Line(*log->Entry(i));
    FuzzExpect(line.count(u'\t') == 3, "an event is printed as four fields");
    for (const char32_t code : line.toUcs4()) {
      const auto category = QChar::category(code);
      FuzzExpect(code == u'\t' || (category != QChar::Other_Control && category != QChar::Other_Format &&
                                   category != QChar::Other_Surrogate),
                 "an event is printed without a control or format character");
    }
  }
}

void ExpectRereads(const CRecord& pRecord) {
  const QByteArray bytes = CRecordFile::Bytes(pRecord);
  std::shared_ptr<CRecord> again;
  CRecordFile::FromBytes(bytes, again);
  FuzzExpect(CRecordFile::Bytes(*again) == bytes, "a record written reads back to the same bytes");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  const QByteArray bytes = FuzzBytes(pData, pSize);
  try {
    std::shared_ptr<CRecord> record;
    CRecordFile::FromBytes(bytes, record);
    ExpectRereads(*record);
    ExpectPrintable(*record);
  } catch (const KvError&) {
  }
  auto users = std::make_shared<CUserInfo>();
  CUser anna;
  anna.SetLoginName(QStringLiteral("anna"));
  anna.SetActive(true);
  users->AddUser(anna);
  const QByteArray usersBefore = CRecordFile::Bytes(*users);
  try {
    std::shared_ptr<CRecord> list = users;
    CRecordFile::FromBytes(bytes, list);
    ExpectRereads(*list);
  } catch (const KvError&) {
    FuzzExpect(CRecordFile::Bytes(*users) == usersBefore, "a user list that fails to read is left as it was");
  }
  try {
    CDataBuffer buffer;
    buffer.SetBytes(bytes);
    const std::shared_ptr<CRecord> record = KvReadAnyRecord(buffer);
    ExpectRereads(*record);
  } catch (const KvError&) {
  }
  return 0;
}
