#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include <QString>

#include "platform/AutoObject.h"
#include "KvBaseExport.h"

class CDataBuffer;

// The index entry of a record: what the record store lists about it.
class KVBASE_EXPORT CRecordIndex : public CAutoObject {
 public:
  CRecordIndex() = default;
  CRecordIndex(const QString& pClassID, const QString& pIDText, double pDate = 0)
      : mClassID(pClassID), mIDText(pIDText), mDate(pDate) {}
  QString ClassID() const { return mClassID; }
  void SetClassID(const QString& pClassID) { mClassID = pClassID; }
  // The record name: the file name under which the store keeps it.
  QString IDText() const { return mIDText; }
  void SetIDText(const QString& pIDText) { mIDText = pIDText; }
  // Serial date (days since 1899-12-30); 0 when the record has none.
  double Date() const { return mDate; }
  void SetDate(double pDate) { mDate = pDate; }

 protected:
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mClassID;
  QString mIDText;
  double mDate = 0;
};

// What every record of the base library shares: a class identifier, a block
// in a CDataBuffer framed by an opening tag "<ClassID>#<version>" and a
// closing tag "\<ClassID>", and an index entry.
//
// A load that fails (truncated, damaged or foreign data) raises the error
// and leaves the record as it was before the load, and the buffer's read
// position where the record's block began.
class KVBASE_EXPORT CRecord : public CAutoObject {
 public:
  ~CRecord() override;
  virtual QString ClassID() const = 0;

  // With pBuffer empty a new buffer is made and handed back. pAppend False
  // clears the buffer first; True writes after what it holds.
  void SaveToBuffer(std::shared_ptr<CDataBuffer>& pBuffer, bool pAppend) const;
  // Nothing happens without a buffer. pAppend False reads from the start of
  // the buffer; True reads on from its read position.
  void LoadFromBuffer(const std::shared_ptr<CDataBuffer>& pBuffer, bool pAppend);
  // Writes the record's block at the end of pBuffer / reads it at the read
  // position: what nested records use inside their owner's block. Blocks
  // nested more than 64 deep are damaged ("DBBadRecord").
  void Save(CDataBuffer& pBuffer) const;
  void Load(CDataBuffer& pBuffer);
  // Load for a record made for this read, which its reader drops when the
  // read fails: nothing of its content is kept to put back, which a read
  // of thousands of nested blocks would feel.
  void LoadNew(CDataBuffer& pBuffer);

  virtual std::shared_ptr<CRecordIndex> RecordID() const;
  // Takes over the content of a record of the same class; another class
  // fails with "DBInvRecType".
  void CopyFrom(const CRecord& pOther);
  // The same, but pOther may give its content up: records that hold much
  // (an experiment, a result) hand their parts over instead of copying
  // them. pOther is left with some content of its class.
  virtual void MoveFrom(CRecord& pOther);
  // A new record of the same class with the same content.
  std::shared_ptr<CRecord> CloneRecord() const;

  // The version this build writes; reads accept 1 up to it.
  virtual int32_t FormatVersion() const { return 1; }
  // Whether a load refuses a block whose frame tags name another class or
  // an unknown version. A record whose stored files must stay readable
  // whatever their tags say answers false; it is then read as the current
  // version.
  virtual bool ChecksFrameTags() const { return true; }
  // Whether the record's file grows by appended items (the event log by
  // its events; see CRecordFile), and reading one such item's block into
  // the record; the default refuses it as damage ("DBBadRecord").
  virtual bool TakesAppendedItems() const { return false; }
  virtual void ReadAppendedItem(CDataBuffer& pBuffer);

 protected:
  // The record's items between the tags.
  virtual void WriteItems(CDataBuffer& pBuffer) const = 0;
  // Reads what WriteItems wrote (of version pVersion). May fail midway: the
  // caller then reloads the previous content, so it only has to assign
  // whole fields.
  virtual void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) = 0;
  // The name under which the record is stored; "" by default.
  virtual QString IDText() const { return QString(); }

  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

  // A number never handed out before, for a record whose content carries a
  // revision: it takes a new one with every change, and a copy takes the
  // revision with the content, so that the same revision always means the
  // same content. Such a record writes its revision instead of its content
  // into a buffer that only tells states apart (CDataBuffer::StateOnly).
  static uint64_t NewRevision();

 private:
  // Reads the block at the read position; on a failure the read position
  // goes back, and the content too when pPrevious holds it.
  void LoadBlock(CDataBuffer& pBuffer, CDataBuffer* pPrevious);
};

using CRecordRef = std::shared_ptr<CRecord>;

// Lists of records of one class inside an owner's block: a Long count and
// the blocks. The count is checked against the rest of the buffer before
// anything is allocated for it.
KVBASE_EXPORT void KvWriteCount(CDataBuffer& pBuffer, size_t pCount);
KVBASE_EXPORT int32_t KvReadCount(CDataBuffer& pBuffer);

template <class T> void KvWriteRecords(CDataBuffer& pBuffer, const std::vector<std::shared_ptr<T>>& pItems) {
  KvWriteCount(pBuffer, pItems.size());
  for (const auto& item : pItems) item->Save(pBuffer);
}

[[noreturn]] KVBASE_EXPORT void KvFailRecordType();

// An empty record of the class that the opening tag at the read position
// names; an unknown class fails with "DBInvRecType". Reads nothing.
KVBASE_EXPORT std::shared_ptr<CRecord> KvNewRecordAt(CDataBuffer& pBuffer);
// Reads the record block at the read position as a record of the class its
// opening tag names (a list of definitions may hold result definitions).
KVBASE_EXPORT std::shared_ptr<CRecord> KvReadAnyRecord(CDataBuffer& pBuffer);
// A record of class T or of a class derived from it; another class fails
// with "DBInvRecType" before anything of its block is read.
template <class T> std::shared_ptr<T> KvReadRecord(CDataBuffer& pBuffer) {
  auto record = std::dynamic_pointer_cast<T>(KvNewRecordAt(pBuffer));
  if (!record) KvFailRecordType();
  record->LoadNew(pBuffer);
  return record;
}
// A record that may be missing: a presence flag and the block.
KVBASE_EXPORT void KvWriteOptionalRecord(CDataBuffer& pBuffer, const std::shared_ptr<CRecord>& pRecord);
KVBASE_EXPORT std::shared_ptr<CRecord> KvReadOptionalRecord(CDataBuffer& pBuffer);

template <class T> std::vector<std::shared_ptr<T>> KvReadRecords(CDataBuffer& pBuffer) {
  const int32_t count = KvReadCount(pBuffer);
  std::vector<std::shared_ptr<T>> items;
  items.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) items.push_back(KvReadRecord<T>(pBuffer));
  return items;
}

// Index checks of 1-based lists: an index outside 1..count fails with
// "Subscript out of range" (9). The check is made in place (lists of
// thousands of rows are read item by item); only the failure is a call.
[[noreturn]] KVBASE_EXPORT void KvIndexOutOfRange();
inline void KvCheckIndex(int32_t pIndex, int32_t pCount) {
  if (pIndex < 1 || pIndex > pCount) [[unlikely]]
    KvIndexOutOfRange();
}

// Error numbers of the record layer, registered on first use.
namespace RecordError {
// "DBInvRecType": the data belongs to another class or to an unknown version.
KVBASE_EXPORT int32_t InvRecType();
// "DBBadRecord": the data is damaged (a frame tag or a value out of range).
KVBASE_EXPORT int32_t BadRecord();
// "DBRecTampered": a record file's content does not match its checksum.
KVBASE_EXPORT int32_t Tampered();
}  // namespace RecordError

// Record classes by class identifier: makes an empty record of a class (the
// record file reader, clones) and gives the record type number the event
// log names attachments by.
class KVBASE_EXPORT CRecordTypes {
 public:
  using Factory = std::shared_ptr<CRecord> (*)();
  static void Register(const QString& pClassID, Factory pFactory);
  // nullptr for a class nobody registered.
  static std::shared_ptr<CRecord> Create(const QString& pClassID);
  // The fixed type number of a class identifier (compared without regard to
  // case); 0 for an unknown class.
  static int32_t TypeOf(const QString& pClassID);
};

// Registers a record class with a default constructor: put once in its .cpp.
#define KV_REGISTER_RECORD(Class)                                                          \
  namespace {                                                                              \
  const bool kRegistered##Class = (CRecordTypes::Register(QStringLiteral(#Class),          \
                                                          []() -> std::shared_ptr<CRecord> { \
                                                            return std::make_shared<Class>(); \
                                                          }),                              \
                                   true);                                                  \
  }
