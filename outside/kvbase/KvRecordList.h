#pragma once
#include <cstdint>
#include <memory>
#include <QList>
#include <QString>

#include "CDataBuffer.h"
#include "CErrorService.h"

// Helpers for records that hold numbered lists (1-based, as every list of
// the base library).
namespace KvList {

// A list grown by a count assignment larger than this fails with "Out of
// memory" (7) instead of taking the process down.
constexpr int32_t kMaxCount = 1000000;

// Smallest block a nested record can take in a buffer: two tags, each at
// least a length word and one character.
constexpr int32_t kMinRecordBytes = 10;

// Fails with "Subscript out of range" (9) unless 1 <= pIndex <= pCount.
inline void CheckIndex(int32_t pIndex, qsizetype pCount) {
  if (pIndex < 1 || pIndex > pCount) CErrorService::Check(PlatformError::SubscriptOutOfRange);
}

// A new count for a list: negative is an invalid call (5), past kMaxCount
// out of memory (7).
inline void CheckNewCount(int32_t pCount) {
  if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
  if (pCount > kMaxCount) CErrorService::Check(PlatformError::OutOfMemory);
}

// Resizes a list of records: new places get fresh, empty records.
template <class T> void Resize(QList<std::shared_ptr<T>>& pList, int32_t pCount) {
  CheckNewCount(pCount);
  while (pList.size() > pCount) pList.removeLast();
  while (pList.size() < pCount) pList.append(std::make_shared<T>());
}

template <class T> void WriteRecords(CDataBuffer& pBuffer, const QList<std::shared_ptr<T>>& pList) {
  pBuffer.WriteLong(static_cast<int32_t>(pList.size()));
  for (const auto& item : pList) item->Save(pBuffer);
}

// Reads a list written by WriteRecords into new objects; the caller assigns
// the result only once all of it has been read.
template <class T> QList<std::shared_ptr<T>> ReadRecords(CDataBuffer& pBuffer) {
  const int32_t count = pBuffer.ReadCount(kMinRecordBytes);
  QList<std::shared_ptr<T>> list;
  list.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    auto item = std::make_shared<T>();
    item->Load(pBuffer);
    list.append(item);
  }
  return list;
}

inline void WriteStrings(CDataBuffer& pBuffer, const QStringList& pList) {
  pBuffer.WriteLong(static_cast<int32_t>(pList.size()));
  for (const QString& s : pList) pBuffer.WriteString(s);
}

inline QStringList ReadStrings(CDataBuffer& pBuffer) {
  const int32_t count = pBuffer.ReadCount(4);
  QStringList list;
  list.reserve(count);
  for (int32_t i = 0; i < count; ++i) list.append(pBuffer.ReadString());
  return list;
}

// 1-based position of the first name equal to pName without regard to
// case, -1 when there is none.
template <class T, class NameOf> int32_t IndexOfName(const QList<T>& pList, const QString& pName, NameOf pNameOf) {
  for (int32_t i = 0; i < pList.size(); ++i)
    if (pNameOf(pList[i]).compare(pName, Qt::CaseInsensitive) == 0) return i + 1;
  return -1;
}

}  // namespace KvList
