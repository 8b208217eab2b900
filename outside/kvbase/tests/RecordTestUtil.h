#pragma once
// Shared by the record tests: dates, the bytes of a record, and the check
// that a record read from damaged bytes fails and keeps what it held.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "kvbase/CDataBuffer.h"
#include "kvbase/CRecord.h"
#include "kvbase/CErrorService.h"

namespace RecordTest {

inline double Serial(int pYear, int pMonth, int pDay, int pHour = 0, int pMinute = 0, int pSecond = 0) {
  return Variant::SerialFromDateTime(QDateTime(QDate(pYear, pMonth, pDay), QTime(pHour, pMinute, pSecond)));
}

inline QByteArray Bytes(const CRecord& pRecord) {
  std::shared_ptr<CDataBuffer> buffer;
  pRecord.SaveToBuffer(buffer, false);
  return buffer->GetBytes();
}

// Loads pBytes into pTarget; answers the error number, 0 when it loaded.
inline int32_t LoadBytes(CRecord& pTarget, const QByteArray& pBytes) {
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->SetBytes(pBytes);
  try {
    pTarget.LoadFromBuffer(buffer, false);
    return 0;
  } catch (const KvError& e) {
    return e.Number();
  }
}

// Every truncation of pSource's bytes, and every 32-bit word overwritten by
// a huge or a negative count, either fails with an error and leaves the
// target exactly as it was, or loads. Afterwards the target still takes the
// whole record.
inline void ExpectDamageFailsCleanly(const CRecord& pSource, const std::function<std::shared_ptr<CRecord>()>& pMakeTarget) {
  const QByteArray whole = Bytes(pSource);
  auto target = pMakeTarget();
  const QByteArray before = Bytes(*target);
  for (qsizetype cut = 0; cut < whole.size(); ++cut) {
    const int32_t error = LoadBytes(*target, whole.left(cut));
    ASSERT_NE(error, 0) << "truncated to " << cut << " of " << whole.size() << " bytes";
    ASSERT_EQ(Bytes(*target), before) << "target changed by a load truncated to " << cut;
  }
  for (const quint32 word : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
    for (qsizetype at = 0; at + 4 <= whole.size(); ++at) {
      QByteArray damaged = whole;
      for (int k = 0; k < 4; ++k) damaged[at + k] = static_cast<char>((word >> (8 * k)) & 0xFF);
      auto probe = pMakeTarget();
      if (LoadBytes(*probe, damaged) != 0) {
        ASSERT_EQ(Bytes(*probe), before) << "target changed, word at " << at;
      }
    }
  }
  ASSERT_EQ(LoadBytes(*target, whole), 0);
  EXPECT_EQ(Bytes(*target), whole);
}

}  // namespace RecordTest
