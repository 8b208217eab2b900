/*
 * Implements the buffer's little-endian encoding. Writes append to mData through Extend; reads
 * take bytes from the read position through Take, which checks the bounds before it hands out a
 * pointer. Composite reads (strings, bytes, counts and variants) hold a ReadGuard that puts the
 * read position back unless the read is marked done. Variants carry a kind byte, and arrays nest
 * at most kMaxVariantDepth levels on both writing and reading. Short texts are turned into
 * QStrings through a cache keyed by their UTF-8 bytes; the cache is made on the first short read.
 */
#include "CDataBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>
#include <QHash>

#include "CErrorService.h"

namespace {
// Arrays inside variants nest; a damaged buffer must not drive the reader
// into unbounded recursion.
constexpr int kMaxVariantDepth = 16;

// These byte values are what the buffers hold, so changing one makes existing buffers unreadable.
// The value 7 is not used.
enum VariantKindByte : uint8_t {
  kEmpty = 0, kNull = 1, kBoolean = 2, kLong = 3, kDouble = 4, kString = 5, kDate = 6, kArray = 8
};

// Room for pCount more bytes at the end of pData; where they go. The
// buffer grows by half at least, and the bytes are written in place: a
// result's hundreds of thousands of numbers are appended a few bytes at a
// time, which QByteArray's own append makes several times dearer.
char* Extend(QByteArray& pData, qsizetype pCount) {
  const qsizetype size = pData.size();
  // Worked example: size 100, capacity 100 and 8 more bytes gives a reserve of max(108, 100 + 50 +
  // 64) = 214, so the next appends need no reallocation.
  if (pData.capacity() - size < pCount) pData.reserve(std::max(size + pCount, size + size / 2 + 64));
  pData.resize(size + pCount);
  return pData.data() + size;
}

template <class T> void AppendLE(QByteArray& pData, T pValue) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &pValue, sizeof(T));
  // Bytes are reversed only on big-endian hosts, so the buffer is little-endian on every machine.
  // Going through memcpy avoids alignment and aliasing problems.
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
  std::memcpy(Extend(pData, sizeof(T)), bytes, sizeof(T));
}

void AppendByte(QByteArray& pData, char pByte) { *Extend(pData, 1) = pByte; }

// Reads from any address, aligned or not, and reverses the bytes back on big-endian hosts.
template <class T> T FromLE(const char* pBytes) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, pBytes, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// Restores the read position unless the read completed, so a failed read
// of a composite item (count and bytes) leaves the buffer as it was.
class ReadGuard {
 public:
  ReadGuard(qsizetype& pPos) : mPos(pPos), mStart(pPos) {}
  ~ReadGuard() {
    // Reached without Done only when the read did not finish, for example when an error unwinds
    // through it.
    if (!mDone) mPos = mStart;
  }
  void Done() { mDone = true; }

 private:
  qsizetype& mPos;
  qsizetype mStart;
  bool mDone = false;
};
}  // namespace

// Short texts by their UTF-8 bytes, in an open-addressed table that grows
// with them to kMost at most: a buffer of foreign bytes full of texts all
// different costs the table that size at most, and texts past it are made
// as they come.
class CDataBuffer::CTextCache {
 public:
  static constexpr qsizetype kLongest = 64;
  // The text of pBytes, made and kept on its first read.
  QString Text(QByteArrayView pBytes) {
    const size_t hash = qHash(pBytes);
    size_t slot = SlotOf(hash, pBytes);
    // A used slot reached by SlotOf holds these exact bytes, so the text kept there is returned.
    if (mSlots[slot].Used) return mSlots[slot].Text;
    QString text = QString::fromUtf8(pBytes);
    // Once kMost texts are stored, new texts are made on every read and never stored.
    if (mCount >= kMost) return text;
    // The table is kept at most half full: 32 slots hold 16 texts, and the 17th (2 × 17 = 34 > 32)
    // first doubles it to 64. The slot is computed again after Grow because every position
    // changes.
    if (2 * (mCount + 1) > mSlots.size()) {
      Grow();
      slot = SlotOf(hash, pBytes);
    }
    mSlots[slot] = {true, hash, pBytes.toByteArray(), text};
    ++mCount;
    return text;
  }

 private:
  static constexpr size_t kMost = 1024;
  struct SSlot {
    bool Used = false;
    size_t Hash = 0;
    QByteArray Bytes;
    QString Text;
  };
  // The slot that holds pBytes, or the free one where they go.
  size_t SlotOf(size_t pHash, QByteArrayView pBytes) const {
    // The mask works only because the size is a power of two: it starts at 32 and only ever
    // doubles.
    const size_t mask = mSlots.size() - 1;
    size_t slot = pHash & mask;
    while (mSlots[slot].Used && !(mSlots[slot].Hash == pHash && mSlots[slot].Bytes == pBytes)) slot = (slot + 1) & mask;
    return slot;
  }
  void Grow() {
    // Every used entry is placed again by its stored hash in the doubled table.
    std::vector<SSlot> old = std::exchange(mSlots, std::vector<SSlot>(mSlots.size() * 2));
    for (SSlot& entry : old)
      if (entry.Used) mSlots[SlotOf(entry.Hash, entry.Bytes)] = std::move(entry);
  }

  std::vector<SSlot> mSlots = std::vector<SSlot>(32);
  size_t mCount = 0;
};

CDataBuffer::CDataBuffer() = default;
CDataBuffer::CDataBuffer(const CDataBuffer& pOther)
    : CAutoObject(pOther), mData(pOther.mData), mRead(pOther.mRead), mStateOnly(pOther.mStateOnly) {}
CDataBuffer& CDataBuffer::operator=(const CDataBuffer& pOther) {
  if (this == &pOther) return *this;
  mData = pOther.mData;
  mRead = pOther.mRead;
  mStateOnly = pOther.mStateOnly;
  // The cache is dropped here and made again on the next short read.
  mTexts.reset();
  return *this;
}
CDataBuffer::~CDataBuffer() = default;

void CDataBuffer::Clear() {
  // mStateOnly and the text cache stay as they were.
  mData.clear();
  mRead = 0;
}

void CDataBuffer::Rewind() { mRead = 0; }

void CDataBuffer::SetBytes(const QByteArray& pBytes) {
  mData = pBytes;
  mRead = 0;
}

QByteArray CDataBuffer::TakeBytes() {
  mRead = 0;
  return std::exchange(mData, QByteArray());
}

void CDataBuffer::SetReadPosition(int32_t pPosition) {
  // A position equal to Size() is allowed; it leaves the buffer at its end.
  if (pPosition < 0 || pPosition > mData.size()) CErrorService::Check(PlatformError::InputPastEnd);
  mRead = pPosition;
}

const char* CDataBuffer::Take(qsizetype pBytes) {
  // The check is written as pBytes > size - mRead so that mRead + pBytes cannot overflow. The
  // pointer returned points into mData and holds only until mData next changes.
  if (pBytes < 0 || pBytes > mData.size() - mRead) CErrorService::Check(PlatformError::InputPastEnd);
  const char* at = mData.constData() + mRead;
  mRead += pBytes;
  return at;
}

void CDataBuffer::WriteTag(const QString& pTag) { WriteString(pTag); }

void CDataBuffer::WriteString(const QString& pText) { WriteBytes(pText.toUtf8()); }

void CDataBuffer::WriteLong(int32_t pValue) { AppendLE<int32_t>(mData, pValue); }

void CDataBuffer::OverwriteLong(int32_t pPosition, int32_t pValue) {
  // The four bytes must lie wholly inside the buffer: with a size of 10, positions 0 to 6 are
  // accepted.
  if (pPosition < 0 || pPosition > mData.size() - 4) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  QByteArray value;
  AppendLE<int32_t>(value, pValue);
  std::memcpy(mData.data() + pPosition, value.constData(), 4);
}

void CDataBuffer::WriteDouble(double pValue) { AppendLE<double>(mData, pValue); }

void CDataBuffer::WriteDate(double pSerial) { AppendLE<double>(mData, pSerial); }

void CDataBuffer::WriteBool(bool pValue) { AppendByte(mData, pValue ? '\1' : '\0'); }

void CDataBuffer::WriteBytes(const QByteArray& pBytes) {
  // Counts are stored in 32 bits, so a larger block cannot be described.
  if (pBytes.size() > INT32_MAX) CErrorService::Check(PlatformError::Overflow);
  WriteLong(static_cast<int32_t>(pBytes.size()));
  if (!pBytes.isEmpty()) std::memcpy(Extend(mData, pBytes.size()), pBytes.constData(), static_cast<size_t>(pBytes.size()));
}

void CDataBuffer::WriteValue(const Variant& pValue, int32_t pDataType) {
  switch (pDataType) {
    case 1: WriteBool(pValue.ToBool()); return;
    case 2: WriteDouble(pValue.ToDouble()); return;
    case 3: WriteLong(pValue.ToLong()); return;
    case 4: WriteString(pValue.ToString()); return;
    case 5: WriteDate(pValue.ToSerialDate()); return;
    default: CErrorService::Check(PlatformError::InvalidCall);
  }
}

void CDataBuffer::WriteVariant(const Variant& pValue) { WriteVariantAt(pValue, 0); }

void CDataBuffer::WriteVariantAt(const Variant& pValue, int pDepth) {
  // Writing reports a depth past the limit as Overflow (6); reading reports it as input past end
  // (62).
  if (pDepth > kMaxVariantDepth) CErrorService::Check(PlatformError::Overflow);
  switch (pValue.GetKind()) {
    case Variant::Kind::Empty: AppendByte(mData, char(kEmpty)); return;
    case Variant::Kind::Null: AppendByte(mData, char(kNull)); return;
    case Variant::Kind::Boolean: AppendByte(mData, char(kBoolean)); WriteBool(pValue.ToBool()); return;
    case Variant::Kind::Long: AppendByte(mData, char(kLong)); WriteLong(pValue.ToLong()); return;
    case Variant::Kind::Double: AppendByte(mData, char(kDouble)); WriteDouble(pValue.ToDouble()); return;
    case Variant::Kind::String: AppendByte(mData, char(kString)); WriteString(pValue.ToString()); return;
    case Variant::Kind::Date: AppendByte(mData, char(kDate)); WriteDate(pValue.ToSerialDate()); return;
    // An array is written as its kind byte, a Long count, and then each element one level deeper.
    case Variant::Kind::Array: {
      const Variant::Array& items = pValue.ToArray();
      AppendByte(mData, char(kArray));
      WriteLong(static_cast<int32_t>(items.size()));
      for (const Variant& item : items) WriteVariantAt(item, pDepth + 1);
      return;
    }
    // Objects fall through to the type mismatch below.
    case Variant::Kind::Object: break;
  }
  CErrorService::Check(PlatformError::TypeMismatch);
}

QString CDataBuffer::ReadTag() { return ReadString(); }

QString CDataBuffer::ReadString() {
  // Made from the bytes in place: a result's thousands of texts each cost
  // one copy, not two.
  ReadGuard guard(mRead);
  // ReadCount(1) makes sure the count is no larger than the bytes left, before Take is called.
  const int32_t count = ReadCount(1);
  const char* bytes = Take(count);
  // The read position is already final here, so the cache lookup below cannot leave it half-moved.
  guard.Done();
  // Empty texts and texts longer than kLongest bytes skip the cache.
  if (count == 0 || count > CTextCache::kLongest) return QString::fromUtf8(bytes, count);
  if (!mTexts) mTexts = std::make_unique<CTextCache>();
  return mTexts->Text(QByteArrayView(bytes, count));
}

int32_t CDataBuffer::ReadLong() { return FromLE<int32_t>(Take(4)); }

double CDataBuffer::ReadDouble() { return FromLE<double>(Take(8)); }

double CDataBuffer::ReadDate() { return FromLE<double>(Take(8)); }

bool CDataBuffer::ReadBool() { return *Take(1) != 0; }

QByteArray CDataBuffer::ReadBytes() {
  ReadGuard guard(mRead);
  int32_t count = ReadCount(1);
  QByteArray bytes(Take(count), count);
  guard.Done();
  return bytes;
}

int32_t CDataBuffer::ReadCount(int32_t pMinItemBytes) {
  ReadGuard guard(mRead);
  int32_t count = ReadLong();
  // The product is computed in 64 bits so that a huge count times the item size cannot wrap
  // around. A negative pMinItemBytes counts as 0. Worked example: a count of 1000 items of 8 bytes
  // with 4000 bytes left needs 8000 and fails.
  int64_t need = static_cast<int64_t>(count) * std::max<int32_t>(pMinItemBytes, 0);
  if (count < 0 || need > mData.size() - mRead) CErrorService::Check(PlatformError::InputPastEnd);
  guard.Done();
  return count;
}

Variant CDataBuffer::ReadValue(int32_t pDataType) {
  switch (pDataType) {
    case 1: return Variant(ReadBool());
    case 2: return Variant(ReadDouble());
    case 3: return Variant(ReadLong());
    case 4: return Variant(ReadString());
    case 5: return Variant::FromSerialDate(ReadDate());
    default: CErrorService::Check(PlatformError::InvalidCall);
  }
  return Variant();
}

Variant CDataBuffer::ReadVariant() {
  // This outer guard rewinds past everything read for the variant, nested elements included, when
  // any part of it fails.
  ReadGuard guard(mRead);
  Variant value = ReadVariantAt(0);
  guard.Done();
  return value;
}

Variant CDataBuffer::ReadVariantAt(int pDepth) {
  // Nesting this deep is taken as damaged input.
  if (pDepth > kMaxVariantDepth) CErrorService::Check(PlatformError::InputPastEnd);
  switch (static_cast<uint8_t>(*Take(1))) {
    case kEmpty: return Variant();
    case kNull: return Variant::Null();
    case kBoolean: return Variant(ReadBool());
    case kLong: return Variant(ReadLong());
    case kDouble: return Variant(ReadDouble());
    case kString: return Variant(ReadString());
    case kDate: return Variant::FromSerialDate(ReadDate());
    case kArray: {
      // Each element takes at least its kind byte, so the count is checked against the bytes left
      // before reserve allocates anything.
      int32_t count = ReadCount(1);
      Variant::Array items;
      items.reserve(static_cast<size_t>(count));
      for (int32_t i = 0; i < count; ++i) items.push_back(ReadVariantAt(pDepth + 1));
      return Variant(std::move(items));
    }
    default: break;
  }
  // An unknown kind byte: the buffer does not hold what the reader expects.
  CErrorService::Check(PlatformError::InputPastEnd);
  return Variant();
}

bool CDataBuffer::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                           Variant& pResult) {
  using Fn = std::function<Variant(CDataBuffer&, Args&)>;
  // Built once, on the first call. The keys are lower case and the name is lowered before the
  // lookup, so names match in any letter case.
  static const QHash<QString, Fn> members = {
      {"clear", [](CDataBuffer& b, Args&) { b.Clear(); return Variant(); }},
      {"rewind", [](CDataBuffer& b, Args&) { b.Rewind(); return Variant(); }},
      {"writetag", [](CDataBuffer& b, Args& a) { b.WriteTag(ArgAt(a, 0).ToString()); return Variant(); }},
      {"writestring", [](CDataBuffer& b, Args& a) { b.WriteString(ArgAt(a, 0).ToString()); return Variant(); }},
      {"writelong", [](CDataBuffer& b, Args& a) { b.WriteLong(ArgAt(a, 0).ToLong()); return Variant(); }},
      {"writedouble", [](CDataBuffer& b, Args& a) { b.WriteDouble(ArgAt(a, 0).ToDouble()); return Variant(); }},
      {"writedate", [](CDataBuffer& b, Args& a) { b.WriteDate(ArgAt(a, 0).ToSerialDate()); return Variant(); }},
      {"writebool", [](CDataBuffer& b, Args& a) { b.WriteBool(ArgAt(a, 0).ToBool()); return Variant(); }},
      {"writevalue",
       [](CDataBuffer& b, Args& a) { b.WriteValue(ArgAt(a, 0), ArgAt(a, 1).ToLong()); return Variant(); }},
      {"readtag", [](CDataBuffer& b, Args&) { return Variant(b.ReadTag()); }},
      {"readstring", [](CDataBuffer& b, Args&) { return Variant(b.ReadString()); }},
      {"readlong", [](CDataBuffer& b, Args&) { return Variant(b.ReadLong()); }},
      {"readdouble", [](CDataBuffer& b, Args&) { return Variant(b.ReadDouble()); }},
      {"readdate", [](CDataBuffer& b, Args&) { return Variant::FromSerialDate(b.ReadDate()); }},
      {"readbool", [](CDataBuffer& b, Args&) { return Variant(b.ReadBool()); }},
      {"readvalue", [](CDataBuffer& b, Args& a) { return b.ReadValue(ArgAt(a, 0).ToLong()); }},
      {"size", [](CDataBuffer& b, Args&) { return Variant(b.Size()); }},
  };
  // Every entry is read like a getter or called like a method. Let calls skip the table, and any
  // name not found goes on to CAutoObject.
  if (pKind != CallKind::Let) {
    auto it = members.find(pName.toLower());
    if (it != members.end()) {
      pResult = it.value()(*this, pArgs);
      return true;
    }
  }
  return CAutoObject::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
