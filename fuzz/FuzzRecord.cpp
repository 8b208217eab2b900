// The record reader: a record file of whatever class it names, the same as
// the user list that decides who gets in, and a bare record block as records
// nest in one another and as the instrument server and the calculator take
// them. A record that reads must write bytes that read back to the same
// bytes; a user list that fails to read is left as it was.
#include "FuzzSupport.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CRecord.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CUser.h"
#include "services/CUserInfo.h"

namespace {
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
