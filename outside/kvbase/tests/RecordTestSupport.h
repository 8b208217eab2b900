#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <QByteArray>

#include "kvbase/CDataBuffer.h"
#include "kvbase/CRecord.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "platform/PlatformErrors.h"


// The bytes a record saves, as a fingerprint of its whole content.
inline QByteArray SavedBytes(const CRecord& pRecord) {
  CDataBuffer buffer;
  pRecord.Save(buffer);
  return buffer.GetBytes();
}

// Loads pBytes into pTarget and expects the load to fail with some error
// number while pTarget keeps exactly the content it had. Returns the number.
inline int32_t ExpectLoadFailsAndKeeps(CRecord& pTarget, const QByteArray& pBytes) {
  const QByteArray before = SavedBytes(pTarget);
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->SetBytes(pBytes);
  int32_t number = 0;
  try {
    pTarget.LoadFromBuffer(buffer, false);
  } catch (const KvError& e) {
    number = e.Number();
  }
  EXPECT_NE(number, 0) << "a load of " << pBytes.size() << " bytes did not fail";
  EXPECT_EQ(SavedBytes(pTarget), before) << "the target changed after a failed load of " << pBytes.size() << " bytes";
  EXPECT_EQ(buffer->ReadPosition(), 0);
  return number;
}

// Every proper prefix of a saved record fails to load and leaves pTarget as
// it was; the whole record then loads and saves the same bytes again.
inline void ExpectEveryTruncationFails(const CRecord& pSaved, CRecord& pTarget) {
  const QByteArray full = SavedBytes(pSaved);
  for (qsizetype n = 0; n < full.size(); ++n) ExpectLoadFailsAndKeeps(pTarget, full.left(n));
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->SetBytes(full);
  pTarget.LoadFromBuffer(buffer, false);
  EXPECT_EQ(SavedBytes(pTarget), full);
}
