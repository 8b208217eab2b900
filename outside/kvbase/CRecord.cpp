/*
 * Holds the record layer's common machinery. It keeps a registry of factories by class id, fixed
 * type numbers, and helpers that read records, lists and optional records from a CDataBuffer.
 * Blocks are framed and version-checked, and nesting depth is limited per thread. A failed load
 * rolls the read position back, and with Load also the content. Copying, cloning and script access
 * go through a Save/Load round trip and member tables.
 */
#include "CRecord.h"

#include <atomic>
#include <mutex>
#include <new>
#include <QHash>

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"

namespace {
// Record type numbers are part of stored data (event attachments are named
// "P#<number>"), so they are fixed here rather than handed out in the order
// classes happen to register.
const QHash<QString, int32_t>& TypeNumbers() {
  // Keys are lower-case. TypeOf lowers its argument, so "CProcess" and "cprocess" both give 40. A
  // class that is not listed gives 0.
  static const QHash<QString, int32_t> numbers = {
      {"cparamset", 1},      {"cparamdef", 2},       {"ccurve", 3},          {"cvector", 4},
      {"cmatrix", 5},        {"cstringlist", 6},     {"cboollist", 7},       {"ckeyedlist", 8},
      {"cgenericlist", 9},   {"csetupdesc", 10},     {"cresultdef", 11},     {"cresultdeflist", 12},
      {"csignature", 13},    {"csignaturelist", 14}, {"crecordheader", 15},  {"ctablecolumn", 16},
      {"cconfig", 20},       {"cuser", 21},          {"crights", 22},        {"cusergroup", 23},
      {"cusergroups", 24},   {"cprojectgroup", 25},  {"cprojectgroups", 26}, {"cfolderlist", 27},
      {"cinstinfo", 28},     {"cmoduleinfo", 29},    {"cuserinfo", 30},      {"cappinfo", 31},
      {"cprocess", 40},      {"cprocessentry", 41},  {"cmethacquis", 42},    {"cmethcalc", 43},
      {"cmethpresent", 44},  {"cacqdata", 45},       {"cresults", 46},       {"cexperiment", 47},
      {"cdatavalid", 48},    {"ceventlog", 50},      {"cevententry", 51},    {"cguiresource", 52},
  };
  return numbers;
}

// One mutex guards both maps, because registration and lookup can run on different threads.
struct Factories {
  std::mutex Lock;
  QHash<QString, CRecordTypes::Factory> ByClass;  // lower-case class id
  // The class ids as registered, which every stored block's tag spells:
  // found without a lower-case copy of each tag read.
  QHash<QString, CRecordTypes::Factory> AsRegistered;
};

Factories& Registry() {
  static Factories factories;
  return factories;
}

// Records nest inside records (lists of lists, a method's setups and their
// definitions); a handful of levels is what real records use. A damaged or
// hostile block must not drive the reader into unbounded recursion, so a
// block nested deeper than this is damaged.
constexpr int kMaxRecordDepth = 64;
// The counter is per thread, so threads reading records at the same time do not share one depth.
thread_local int tRecordDepth = 0;

// Counts one level of nesting while a record's block is read.
class CRecordDepth {
 public:
  CRecordDepth() {
    // The check comes before the increment. A refused block therefore leaves the counter
    // unchanged, and since no object is built, no destructor runs to decrement it.
    if (tRecordDepth >= kMaxRecordDepth) CErrorService::Check(RecordError::BadRecord());
    ++tRecordDepth;
  }
  // Runs on normal exit and on unwinding, so the depth is back where it was after any block, read
  // or failed.
  ~CRecordDepth() { --tRecordDepth; }
  CRecordDepth(const CRecordDepth&) = delete;
  CRecordDepth& operator=(const CRecordDepth&) = delete;
};
}  // namespace

void KvIndexOutOfRange() { throw KvError(PlatformError::SubscriptOutOfRange); }

void KvWriteCount(CDataBuffer& pBuffer, size_t pCount) {
  // A count that does not fit a Long is refused rather than truncated.
  if (pCount > static_cast<size_t>(INT32_MAX)) CErrorService::Check(PlatformError::Overflow);
  pBuffer.WriteLong(static_cast<int32_t>(pCount));
}

// A record block is at least its two tags: two string lengths and a few
// bytes of class name.
int32_t KvReadCount(CDataBuffer& pBuffer) { return pBuffer.ReadCount(10); }

void KvFailRecordType() {
  CErrorService::Check(RecordError::InvRecType());
  // The throw guarantees the [[noreturn]] promise even if Check returns.
  throw KvError(RecordError::InvRecType());
}

// Only peeks at the tag, then restores the position, so the record's own Load sees the whole
// block. For "CProcess#1" the class is "CProcess". A tag without '#', or one starting with '#',
// has no class name and is refused.
std::shared_ptr<CRecord> KvNewRecordAt(CDataBuffer& pBuffer) {
  const int32_t start = pBuffer.ReadPosition();
  const QString tag = pBuffer.ReadTag();
  pBuffer.SetReadPosition(start);
  const qsizetype hash = tag.lastIndexOf(QLatin1Char('#'));
  std::shared_ptr<CRecord> record = hash > 0 ? CRecordTypes::Create(tag.left(hash)) : nullptr;
  if (!record) KvFailRecordType();
  return record;
}

std::shared_ptr<CRecord> KvReadAnyRecord(CDataBuffer& pBuffer) {
  std::shared_ptr<CRecord> record = KvNewRecordAt(pBuffer);
  // LoadNew suffices: the record was made for this read, and the caller gets nothing if the read
  // fails.
  record->LoadNew(pBuffer);
  return record;
}

void KvWriteOptionalRecord(CDataBuffer& pBuffer, const std::shared_ptr<CRecord>& pRecord) {
  // A Bool flag comes first, so a reader knows whether a block follows.
  pBuffer.WriteBool(pRecord != nullptr);
  if (pRecord) pRecord->Save(pBuffer);
}

std::shared_ptr<CRecord> KvReadOptionalRecord(CDataBuffer& pBuffer) {
  return pBuffer.ReadBool() ? KvReadAnyRecord(pBuffer) : nullptr;
}

int32_t RecordError::InvRecType() {
  // The number is registered once, on first use. Later calls return the cached value.
  static const int32_t number = CErrorService::SystemError("DBInvRecType", "Invalid record type");
  return number;
}

int32_t RecordError::BadRecord() {
  static const int32_t number = CErrorService::SystemError("DBBadRecord", "Record data is damaged");
  return number;
}

int32_t RecordError::Tampered() {
  static const int32_t number = CErrorService::SystemError("DBRecTampered", "Record is corrupted");
  return number;
}

void CRecordTypes::Register(const QString& pClassID, Factory pFactory) {
  Factories& reg = Registry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  // A class is stored under both spellings. Registering the same id again replaces its factory.
  reg.ByClass.insert(pClassID.toLower(), pFactory);
  reg.AsRegistered.insert(pClassID, pFactory);
}

std::shared_ptr<CRecord> CRecordTypes::Create(const QString& pClassID) {
  Factory factory = nullptr;
  {
    Factories& reg = Registry();
    std::lock_guard<std::mutex> guard(reg.Lock);
    factory = reg.AsRegistered.value(pClassID, nullptr);
    // The exact spelling is tried first, because tags carry the class id as registered. The
    // lower-case map catches other casings.
    if (!factory) factory = reg.ByClass.value(pClassID.toLower(), nullptr);
  }
  // The factory is called after the lock is released.
  return factory ? factory() : nullptr;
}

int32_t CRecordTypes::TypeOf(const QString& pClassID) { return TypeNumbers().value(pClassID.toLower(), 0); }

bool CRecordIndex::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                            Variant& pResult) {
  static const CMemberTable<CRecordIndex> members =
      CMemberTable<CRecordIndex>()
          .Get("ClassID", [](CRecordIndex& o, Args&) { return Variant(o.ClassID()); })
          .Let("ClassID", [](CRecordIndex& o, Args&, const Variant& v) { o.SetClassID(v.ToString()); })
          .Get("IDText", [](CRecordIndex& o, Args&) { return Variant(o.IDText()); })
          .Let("IDText", [](CRecordIndex& o, Args&, const Variant& v) { o.SetIDText(v.ToString()); })
          .Get("Date", [](CRecordIndex& o, Args&) { return Variant::FromSerialDate(o.Date()); })
          .Let("Date", [](CRecordIndex& o, Args&, const Variant& v) { o.SetDate(v.ToSerialDate()); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CAutoObject::Dispatch(pName, pKind, pArgs, pValue, pResult);
}

CRecord::~CRecord() = default;

void CRecord::ReadAppendedItem(CDataBuffer&) { CErrorService::Check(RecordError::BadRecord()); }

void CRecord::SaveToBuffer(std::shared_ptr<CDataBuffer>& pBuffer, bool pAppend) const {
  // An empty pointer gets a new buffer, which goes back to the caller through the reference.
  if (!pBuffer) pBuffer = std::make_shared<CDataBuffer>();
  if (!pAppend) pBuffer->Clear();
  Save(*pBuffer);
}

void CRecord::LoadFromBuffer(const std::shared_ptr<CDataBuffer>& pBuffer, bool pAppend) {
  if (!pBuffer) return;
  // With pAppend false, the read starts from the buffer's beginning. Otherwise it continues from
  // the current read position.
  if (!pAppend) pBuffer->Rewind();
  Load(*pBuffer);
}

uint64_t CRecord::NewRevision() {
  static std::atomic<uint64_t> last{0};
  // Starts at 1, so 0 is never handed out. Relaxed order suffices because only uniqueness is
  // needed.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CRecord::Save(CDataBuffer& pBuffer) const {
  if (pBuffer.StateOnly()) {
    // A state is never read back: the class, as it stands, tells the
    // records apart, and the items delimit themselves as a reader takes
    // them.
    const QString id = ClassID();
    // The class id is written as raw UTF-16 bytes, with no length or tags, because a state buffer
    // is only compared and never read back.
    pBuffer.WriteBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(id.utf16()), id.size() * 2));
    WriteItems(pBuffer);
    return;
  }
  // A CProjectGroup of version 1 is framed as "CProjectGroup#1" … "\CProjectGroup".
  pBuffer.WriteTag(ClassID() + QLatin1Char('#') + QString::number(FormatVersion()));
  WriteItems(pBuffer);
  pBuffer.WriteTag(QLatin1Char('\\') + ClassID());
}

void CRecord::Load(CDataBuffer& pBuffer) {
  // The current content, to put back when the new one cannot be read whole.
  CDataBuffer previous;
  // The current content is written out first. LoadBlock can then reload it if the new block fails
  // partway.
  WriteItems(previous);
  LoadBlock(pBuffer, &previous);
}

void CRecord::LoadNew(CDataBuffer& pBuffer) { LoadBlock(pBuffer, nullptr); }

void CRecord::LoadBlock(CDataBuffer& pBuffer, CDataBuffer* pPrevious) {
  const CRecordDepth depth;
  const int32_t start = pBuffer.ReadPosition();
  // The put-back restores the position first and then re-reads the snapshot, so a partly filled
  // record gets its old fields back.
  const auto putBack = [&] {
    pBuffer.SetReadPosition(start);
    if (pPrevious) ReadItems(*pPrevious, FormatVersion());
  };
  try {
    // The tags are looked at in place: a result holds thousands of blocks.
    const QString id = ClassID();
    const QString tag = pBuffer.ReadTag();
    const qsizetype hash = tag.lastIndexOf(QLatin1Char('#'));
    bool numeric = false;
    // For "CProcess#2", hash is 8 and version is 2. A tag without '#' gives version 0, which the
    // check below refuses.
    int32_t version = hash < 0 ? 0 : QStringView(tag).mid(hash + 1).toInt(&numeric);
    if (hash < 0 || !numeric || QStringView(tag).left(hash) != id || version < 1 || version > FormatVersion()) {
      if (ChecksFrameTags()) CErrorService::Check(RecordError::InvRecType());
      // A record that does not check its frame tags reads a mismatched tag as the current version
      // instead of failing.
      version = FormatVersion();
    }
    ReadItems(pBuffer, version);
    const QString closing = pBuffer.ReadTag();
    // The closing tag must be "\" followed by the class id.
    if (ChecksFrameTags() && !(closing.startsWith(QLatin1Char('\\')) && QStringView(closing).mid(1) == id))
      CErrorService::Check(RecordError::BadRecord());
  } catch (const KvError&) {
    putBack();
    throw;
  } catch (const std::bad_alloc&) {
    // What the data asks for cannot be had: refused like damaged data.
    putBack();
    // A bad_alloc from a count in the data is turned into an out-of-memory error after the
    // rollback.
    CErrorService::Check(PlatformError::OutOfMemory);
  }
}

std::shared_ptr<CRecordIndex> CRecord::RecordID() const { return std::make_shared<CRecordIndex>(ClassID(), IDText()); }

void CRecord::CopyFrom(const CRecord& pOther) {
  // Copying onto itself is skipped, because Load would otherwise read back its own snapshot
  // needlessly.
  if (&pOther == this) return;
  if (pOther.ClassID() != ClassID()) CErrorService::Check(RecordError::InvRecType());
  CDataBuffer buffer;
  // Going through Save and Load means the copy keeps Load's rollback: if the other record's block
  // fails to read, this record is unchanged.
  pOther.Save(buffer);
  Load(buffer);
}

// By default this copies, so pOther keeps its content.
void CRecord::MoveFrom(CRecord& pOther) { CopyFrom(pOther); }

std::shared_ptr<CRecord> CRecord::CloneRecord() const {
  // A class that was never registered cannot be cloned.
  std::shared_ptr<CRecord> copy = CRecordTypes::Create(ClassID());
  if (!copy) CErrorService::Check(RecordError::InvRecType());
  copy->CopyFrom(*this);
  return copy;
}

bool CRecord::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  static const CMemberTable<CRecord> members =
      CMemberTable<CRecord>()
          .Get("ClassID", [](CRecord& o, Args&) { return Variant(o.ClassID()); })
          .Get("RecordID", [](CRecord& o, Args&) { return Variant(Variant::ObjectRef(o.RecordID())); })
          .Get("SaveToBuffer",
               [](CRecord& o, Args& a) {
                 RequireArgs(a, 1);
                 // An empty argument asks for a new buffer. Any other value must be a CDataBuffer
                 // object.
                 auto buffer = a[0].IsEmpty() ? nullptr : a[0].ToObjectAs<CDataBuffer>();
                 if (!a[0].IsEmpty() && !buffer) CErrorService::Check(PlatformError::TypeMismatch);
                 o.SaveToBuffer(buffer, a.size() > 1 && a[1].ToBool());
                 // The buffer, possibly a new one, is written back into the first argument, so the
                 // caller receives it.
                 a[0] = Variant(Variant::ObjectRef(buffer));
                 return Variant();
               })
          .Get("LoadFromBuffer",
               [](CRecord& o, Args& a) {
                 RequireArgs(a, 1);
                 auto buffer = a[0].IsEmpty() ? nullptr : a[0].ToObjectAs<CDataBuffer>();
                 o.LoadFromBuffer(buffer, a.size() > 1 && a[1].ToBool());
                 return Variant();
               })
          .Get("CopyFrom", [](CRecord& o, Args& a) {
            auto other = ArgAt(a, 0).ToObjectAs<CRecord>();
            if (!other) CErrorService::Check(PlatformError::ObjectRequired);
            o.CopyFrom(*other);
            return Variant();
          });
  // Names not in this table are passed on to CAutoObject.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CAutoObject::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
