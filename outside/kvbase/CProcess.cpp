/*
 * Saves, loads and exposes a process record: four texts, auxiliary bytes, a signature list and an
 * ordered list of entries. Each entry pairs a flag with a method record that may be absent.
 * Entries are reached by 1-based, index-checked positions. Each ReadItems reads the whole block
 * into locals before it assigns members. CProcess passes names it does not know to CStampedRecord.
 */
#include "CProcess.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CProcessEntry)
KV_REGISTER_RECORD(CProcess)

void CProcessEntry::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteLong(mFlag);
  // The method may be null; the optional form records whether it is present.
  KvWriteOptionalRecord(pBuffer, mMethod);
}

void CProcessEntry::ReadItems(CDataBuffer& pBuffer, int32_t) {
  int32_t flag = pBuffer.ReadLong();
  // The method is read before either member changes, so the flag and method are replaced together.
  CRecordRef method = KvReadOptionalRecord(pBuffer);
  mFlag = flag;
  mMethod = method;
}

bool CProcessEntry::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                             Variant& pResult) {
  using T = CProcessEntry;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("ClassName", [](T& o, Args&) { return Variant(o.ClassName()); })
          .Get("Method", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Method())); })
          .Let("Method", [](T& o, Args&, const Variant& v) { o.SetMethod(v.ToObjectAs<CRecord>()); })
          .Get("Flag", [](T& o, Args&) { return Variant(o.Flag()); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}

CProcess::CProcess() {}

// A negative count is reported as InvalidCall. Growing keeps the existing entries and appends
// default ones.
void CProcess::SetEntryCount(int32_t pCount) {
  if (pCount < 0) CErrorService::Check(PlatformError::InvalidCall);
  while (EntryCount() > pCount) mEntries.pop_back();
  while (EntryCount() < pCount) mEntries.push_back(std::make_shared<CProcessEntry>());
}

CProcessEntryRef CProcess::Entry(int32_t pIndex) const {
  KvCheckIndex(pIndex, EntryCount());
  return mEntries[static_cast<size_t>(pIndex - 1)];
}

void CProcess::SetEntry(int32_t pIndex, const CRecordRef& pMethod, int32_t pFlag) {
  // The entry is changed in place, so anyone already holding it sees the new method and flag.
  // Entry's index check runs first.
  CProcessEntryRef entry = Entry(pIndex);
  entry->SetMethod(pMethod);
  entry->SetFlag(pFlag);
}

int32_t CProcess::LastEntryOf(const QString& pClassName) const {
  // The scan runs from the end, so the last match is returned. With matches at 2 and 5, the result
  // is 5; with none, it is -1. Names are compared without regard to case.
  for (int32_t i = EntryCount(); i >= 1; --i) {
    if (Entry(i)->ClassName().compare(pClassName, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

void CProcess::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mName);
  pBuffer.WriteString(mIdentity);
  pBuffer.WriteString(mInstType);
  pBuffer.WriteString(mAuxText);
  pBuffer.WriteBytes(mAuxData);
  // The signature list goes between the auxiliary bytes and the entries, in the same order
  // ReadItems uses.
  mStamps->Save(pBuffer);
  KvWriteRecords(pBuffer, mEntries);
}

void CProcess::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString name = pBuffer.ReadString();
  QString identity = pBuffer.ReadString();
  QString instType = pBuffer.ReadString();
  QString auxText = pBuffer.ReadString();
  QByteArray auxData = pBuffer.ReadBytes();
  // A new list and new entry objects are built on each load, and the previous ones are dropped at
  // assignment.
  auto stamps = std::make_shared<CSignatureList>();
  stamps->Load(pBuffer);
  auto entries = KvReadRecords<CProcessEntry>(pBuffer);
  mName = name;
  mIdentity = identity;
  mInstType = instType;
  mAuxText = auxText;
  mAuxData = auxData;
  mStamps = stamps;
  mEntries = std::move(entries);
}

bool CProcess::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  using T = CProcess;
  using V = const Variant&;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("InstType", [](T& o, Args&) { return Variant(o.InstType()); })
          .Let("InstType", [](T& o, Args&, V v) { o.SetInstType(v.ToString()); })
          .Get("AuxText", [](T& o, Args&) { return Variant(o.AuxText()); })
          .Let("AuxText", [](T& o, Args&, V v) { o.SetAuxText(v.ToString()); })
          .Get("EntryCount", [](T& o, Args&) { return Variant(o.EntryCount()); })
          .Let("EntryCount", [](T& o, Args&, V v) { o.SetEntryCount(v.ToLong()); })
          .Get("Entry", [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.Entry(ArgAt(a, 0).ToLong()))); })
          .Get("SetEntry", [](T& o, Args& a) {
            // SetEntry is reached as a call through Get; its flag argument defaults to 0.
            o.SetEntry(ArgAt(a, 0).ToLong(), ArgAt(a, 1).ToObjectAs<CRecord>(), a.size() > 2 ? a[2].ToLong() : 0);
            return Variant();
          });
  // The fallback is CStampedRecord, not CRecord.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CStampedRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
