#include "CRecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <openssl/sha.h>
#include <QtEndian>

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CRecord.h"
#include "platform/Descriptor.h"
#include "platform/FileErrors.h"

namespace {
const QByteArray kMagic("TVRX");
constexpr int32_t kPlainVersion = 1;
constexpr int32_t kCheckedVersion = 2;

// SHA-256 of a file's bytes. OpenSSL computes it with the processor's own
// hash instructions where it has them: an experiment's tens of megabytes
// are summed in a few times the time it takes to read them, where Qt's
// portable implementation takes twenty times that.
QByteArray Checksum(QByteArrayView pBytes) {
  QByteArray sum(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
  SHA256(reinterpret_cast<const unsigned char*>(pBytes.data()), static_cast<size_t>(pBytes.size()),
         reinterpret_cast<unsigned char*>(sum.data()));
  return sum;
}

// Reads the buffer encoding's Long and Bytes items in place: a month's log
// is taken apart once per event, so its blocks are not copied.
class CSpanReader {
 public:
  CSpanReader(QByteArrayView pBytes, qsizetype pAt) : mBytes(pBytes), mAt(pAt) {}
  bool AtEnd() const { return mAt >= mBytes.size(); }
  qsizetype Position() const { return mAt; }
  int32_t Long() {
    if (mBytes.size() - mAt < 4) CErrorService::Check(PlatformError::InputPastEnd);
    const int32_t value = qFromLittleEndian<qint32>(mBytes.data() + mAt);
    mAt += 4;
    return value;
  }
  QByteArrayView Span() {
    const qsizetype start = mAt;
    const int32_t count = Long();
    if (count < 0 || count > mBytes.size() - mAt) {
      mAt = start;
      CErrorService::Check(PlatformError::InputPastEnd);
    }
    const QByteArrayView span = mBytes.sliced(mAt, count);
    mAt += count;
    return span;
  }

 private:
  QByteArrayView mBytes;
  qsizetype mAt;
};

// The parts of a record file, checksums checked; views into its bytes.
struct SFileParts {
  QString ClassID;
  QByteArrayView Content;
  int32_t Version = 0;
  // Version 2: the appended blocks, and where the last whole one ends (a
  // block cut short or torn after it is left out).
  std::vector<QByteArrayView> Appended;
  qsizetype WholeEnd = 0;
  bool CutShort = false;
};

// Which appended blocks have their checksum checked: every one (readers),
// or the last only (an appender, which has to find the end and must not
// extend a damaged log, but would otherwise check a whole month per event).
enum class EChecks { Every, Last };

// One appended block and its checksum, where they lie in the file.
struct SAppendedPair {
  QByteArrayView Block;
  QByteArrayView Sum;
  qsizetype Start = 0;
  qsizetype End = 0;
  bool Holds() const { return Sum == Checksum(Block); }
};

// The zero bytes at least that a torn write leaves at the end of a file.
constexpr qsizetype kTornZeros = 8;

// Where the zero bytes that end pBytes begin; its size when the last byte
// is not zero.
qsizetype ZeroTailFrom(QByteArrayView pBytes) {
  qsizetype at = pBytes.size();
  while (at > 0 && pBytes[at - 1] == 0) --at;
  return at;
}

// How much of a file's end is searched for its last appended block: far
// more than an event or a batch of points takes.
constexpr qsizetype kTailBytes = 256 * 1024;
constexpr qsizetype kSumPair = 4 + SHA256_DIGEST_LENGTH;

// How many places that hold their distance to the checksum are summed at
// most: in a file as written only the pair's own start does, and more than
// a few are planted to make every search cost as much as the file squared.
constexpr int kPairCandidates = 16;

// Where the appended pair that ends pBytes begins, searched from pFrom on;
// -1 when pBytes ends in no whole pair there, or none of the first
// kPairCandidates places holds one. Its byte count before it and the
// checksum after it can only match where the block really begins.
qsizetype LastPairStart(QByteArrayView pBytes, qsizetype pFrom) {
  const qsizetype size = pBytes.size();
  if (size - pFrom < 4 + kSumPair) return -1;
  if (qFromLittleEndian<qint32>(pBytes.data() + size - kSumPair) != SHA256_DIGEST_LENGTH) return -1;
  const QByteArrayView sum = pBytes.last(SHA256_DIGEST_LENGTH);
  int candidates = 0;
  for (qsizetype at = size - kSumPair - 4; at >= pFrom && candidates < kPairCandidates; --at) {
    const qsizetype length = size - kSumPair - 4 - at;
    if (qFromLittleEndian<qint32>(pBytes.data() + at) != length) continue;
    if (Checksum(pBytes.sliced(at + 4, length)) == sum) return at;
    ++candidates;
  }
  return -1;
}

// Whether pBytes end in a block and its checksum, the block beginning
// after the byte count at pStart: whatever that count and the checksum's
// say, such an end is a whole write, never one cut short.
bool EndsInBlockAndSumFrom(QByteArrayView pBytes, qsizetype pStart) {
  const qsizetype length = pBytes.size() - kSumPair - 4 - pStart;
  return length >= 0 && Checksum(pBytes.sliced(pStart + 4, length)) == pBytes.last(SHA256_DIGEST_LENGTH);
}

// The block of the pair LastPairStart found at pAt.
QByteArrayView LastPairBlock(QByteArrayView pBytes, qsizetype pAt) {
  return pBytes.sliced(pAt + 4, pBytes.size() - kSumPair - 4 - pAt);
}

SFileParts ParseFile(const QByteArray& pBytes, EChecks pChecks = EChecks::Every) {
  if (!pBytes.startsWith(kMagic)) CErrorService::Check(RecordError::InvRecType());
  SFileParts parts;
  CSpanReader file(pBytes, kMagic.size());
  parts.Version = file.Long();
  if (parts.Version != kPlainVersion && parts.Version != kCheckedVersion)
    CErrorService::Check(RecordError::InvRecType());
  parts.ClassID = QString::fromUtf8(file.Span());
  parts.Content = file.Span();
  if (parts.Version == kPlainVersion) {
    if (!file.AtEnd()) CErrorService::Check(RecordError::BadRecord());
    parts.WholeEnd = pBytes.size();
    return parts;
  }
  const qsizetype signedEnd = file.Position();
  if (file.Span() != Checksum(QByteArrayView(pBytes).sliced(kMagic.size(), signedEnd - kMagic.size())))
    CErrorService::Check(RecordError::Tampered());
  const qsizetype headEnd = file.Position();
  std::vector<SAppendedPair> pairs;
  while (!file.AtEnd()) {
    SAppendedPair pair;
    pair.Start = file.Position();
    try {
      pair.Block = file.Span();
      pair.Sum = file.Span();
    } catch (const KvError&) {
      // A write cut short leaves part of one pair at the end. A file that
      // still ends in a whole pair after it was not cut: a byte count
      // changed before its end would otherwise pass over every item after
      // it without a word (and the next append would drop them).
      if (LastPairStart(pBytes, headEnd) >= 0) CErrorService::Check(RecordError::Tampered());
      // Nor was one that ends in this pair's block and checksum whole, only
      // a count in front of them changed. (A count made smaller so that
      // the walk took bytes of the block for pairs before it failed is
      // refused below: those pairs' checksums fail.)
      if (EndsInBlockAndSumFrom(pBytes, pair.Start)) CErrorService::Check(RecordError::Tampered());
      parts.CutShort = true;
      break;
    }
    pair.End = file.Position();
    pairs.push_back(pair);
  }
  // A write that extends a file and is cut off by a power failure can leave
  // the new length with zeros where its bytes never arrived. A block whose
  // checksum fails and that reaches into such a zero-filled end is passed
  // over as one cut short; one that fails anywhere else is damage. A few
  // zeros can end a whole checksum too: eight in a row, which a checksum
  // ends with once in 2^64, tell a torn write from a changed block.
  const qsizetype zeroFrom = ZeroTailFrom(pBytes);
  const bool zeroFilled = pBytes.size() - zeroFrom >= kTornZeros;
  const auto torn = [&](const SAppendedPair& pPair) { return zeroFilled && pPair.End >= zeroFrom; };
  size_t whole = pairs.size();
  const auto passOverFrom = [&](size_t pAt) {
    whole = pAt;
    parts.CutShort = true;
  };
  if (pChecks == EChecks::Every) {
    for (size_t i = 0; i < pairs.size() && whole == pairs.size(); ++i) {
      if (pairs[i].Holds()) continue;
      if (!torn(pairs[i])) CErrorService::Check(RecordError::Tampered());
      passOverFrom(i);
    }
  } else if (!pairs.empty()) {
    // The last pair before the zero-filled end is checked; the pairs after
    // it lie in the zeros.
    size_t last = pairs.size() - 1;
    for (size_t i = 0; i < pairs.size(); ++i)
      if (torn(pairs[i])) {
        last = i;
        break;
      }
    if (last + 1 < pairs.size()) passOverFrom(last + 1);
    if (!pairs[last].Holds()) {
      if (!torn(pairs[last])) CErrorService::Check(RecordError::Tampered());
      passOverFrom(last);
      if (last > 0 && !pairs[last - 1].Holds()) CErrorService::Check(RecordError::Tampered());
    }
  }
  parts.Appended.reserve(whole);
  for (size_t i = 0; i < whole; ++i) parts.Appended.push_back(pairs[i].Block);
  parts.WholeEnd = whole > 0 ? pairs[whole - 1].End : headEnd;
  return parts;
}

// A block's byte count is a Long.
void CheckBlockBytes(qsizetype pBytes) {
  if (pBytes > CRecordFile::MaxBlockBytes) CErrorService::Check(PlatformError::Overflow);
}

QByteArray AppendedBlock(const QByteArray& pBlock) {
  CheckBlockBytes(pBlock.size());
  CDataBuffer out;
  out.WriteBytes(pBlock);
  out.WriteBytes(Checksum(pBlock));
  return out.GetBytes();
}

bool WriteAt(int pFd, const QByteArray& pBytes, off_t pOffset) {
  const char* at = pBytes.constData();
  qsizetype left = pBytes.size();
  while (left > 0) {
    const ssize_t written = ::pwrite(pFd, at, static_cast<size_t>(left), pOffset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += written;
    left -= written;
    pOffset += written;
  }
  return true;
}

// Up to pCount bytes of pFd from pOffset on, fewer where the file ends.
bool ReadAt(int pFd, qsizetype pOffset, qsizetype pCount, QByteArray& pBytes) {
  struct stat info {};
  if (::fstat(pFd, &info) != 0) return false;
  const qsizetype count = std::clamp<qsizetype>(static_cast<qsizetype>(info.st_size) - pOffset, 0, pCount);
  QByteArray bytes(count, Qt::Uninitialized);
  qsizetype got = 0;
  while (got < count) {
    const ssize_t read = ::pread(pFd, bytes.data() + got, static_cast<size_t>(count - got), pOffset + got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return false;
    if (read == 0) break;
    got += read;
  }
  bytes.truncate(got);
  pBytes = bytes;
  return true;
}

// Where a version 2 file opened to append ends, and what it holds there.
struct SFileEnd {
  int32_t Version = 0;
  QString ClassID;
  QByteArray Head;  // the bytes read from the beginning on
  QByteArray LastBlock;
  qsizetype WholeEnd = 0;
  bool CutShort = false;
};


// Finds the end of a version 2 file from its head and its last appended
// block alone, so that appending to a month's log costs the same on its
// last day as on its first. The head is checked whole, as any reader
// checks it, and the last block by its checksum: its byte count before it
// and the checksum after it can only match where the block really begins.
// False when that does not settle it (another version, a block cut short
// or torn, damage): the caller then walks the whole file.
bool FindEndFromTail(int pFd, SFileEnd& pEnd) {
  struct stat info {};
  if (::fstat(pFd, &info) != 0) return false;
  const qsizetype size = static_cast<qsizetype>(info.st_size);
  // Tag, version and class identifier; then the record's block and its
  // checksum.
  QByteArray head;
  if (!ReadAt(pFd, 0, 12, head) || head.size() < 12 || !head.startsWith(kMagic)) return false;
  if (qFromLittleEndian<qint32>(head.constData() + 4) != kCheckedVersion) return false;
  const qint64 classBytes = qFromLittleEndian<qint32>(head.constData() + 8);
  if (classBytes < 0 || 16 + classBytes > size) return false;
  QByteArray count;
  if (!ReadAt(pFd, 12 + classBytes, 4, count) || count.size() < 4) return false;
  const qint64 blockBytes = qFromLittleEndian<qint32>(count.constData());
  const qint64 headEnd = 16 + classBytes + blockBytes + 4 + SHA256_DIGEST_LENGTH;
  if (blockBytes < 0 || headEnd > size || !ReadAt(pFd, 0, headEnd, head) || head.size() < headEnd) return false;
  const SFileParts parts = ParseFile(head, EChecks::Last);
  if (parts.WholeEnd != headEnd) return false;
  pEnd.Version = parts.Version;
  pEnd.ClassID = parts.ClassID;
  pEnd.Head = head;
  pEnd.WholeEnd = headEnd;
  if (size == headEnd) return true;

  const qsizetype from = std::max<qsizetype>(headEnd, size - kTailBytes);
  QByteArray tail;
  if (!ReadAt(pFd, from, size - from, tail) || tail.size() != size - from) return false;
  const qsizetype at = LastPairStart(tail, 0);
  if (at < 0) return false;
  pEnd.LastBlock = LastPairBlock(tail, at).toByteArray();
  pEnd.WholeEnd = size;
  return true;
}
}  // namespace

qsizetype CRecordFile::MaxBlockBytes = std::numeric_limits<int32_t>::max();

QByteArray CRecordFile::Bytes(const CRecord& pRecord) {
  // One buffer, written once: the record's block goes in after its byte
  // count, which is filled in once the block is there, and the checksum is
  // taken where the bytes lie. A whole experiment is never copied on its
  // way to the file.
  CDataBuffer file;
  file.SetBytes(kMagic);
  file.WriteLong(kCheckedVersion);
  file.WriteString(pRecord.ClassID());
  const int32_t countAt = file.WritePosition();
  file.WriteLong(0);
  pRecord.Save(file);
  // The buffer's positions are Longs: the block's size is taken from its
  // own length, and a block its count cannot tell is refused before any
  // file is touched.
  const qsizetype blockBytes = file.View().size() - countAt - 4;
  CheckBlockBytes(blockBytes);
  file.OverwriteLong(countAt, static_cast<int32_t>(blockBytes));
  const QByteArray sum = Checksum(file.View().sliced(kMagic.size()));
  file.WriteBytes(sum);
  return file.TakeBytes();
}

void CRecordFile::FromBytes(const QByteArray& pBytes, std::shared_ptr<CRecord>& pRecord) {
  const SFileParts parts = ParseFile(pBytes);
  if (pRecord && pRecord->ClassID() != parts.ClassID) CErrorService::Check(RecordError::InvRecType());
  // Read into a fresh record first: bytes after the record, or an appended
  // item the record refuses, are only known once the record has been read.
  // The blocks are read where they lie in pBytes, which outlive the reads.
  std::shared_ptr<CRecord> loaded = CRecordTypes::Create(parts.ClassID);
  if (!loaded) CErrorService::Check(RecordError::InvRecType());
  const auto inPlace = [](QByteArrayView pBlock) { return QByteArray::fromRawData(pBlock.data(), pBlock.size()); };
  auto content = std::make_shared<CDataBuffer>();
  content->SetBytes(inPlace(parts.Content));
  loaded->LoadFromBuffer(content, false);
  if (!content->AtEnd()) CErrorService::Check(RecordError::BadRecord());
  if (parts.CutShort && !loaded->TakesAppendedItems()) CErrorService::Check(RecordError::BadRecord());
  for (const QByteArrayView block : parts.Appended) {
    CDataBuffer item;
    item.SetBytes(inPlace(block));
    loaded->ReadAppendedItem(item);
    if (!item.AtEnd()) CErrorService::Check(RecordError::BadRecord());
  }
  if (pRecord)
    pRecord->MoveFrom(*loaded);
  else
    pRecord = loaded;
}

void CRecordFile::Save(const QString& pPath, const CRecord& pRecord, SafeFile::ELinks pLinks,
                       SafeFile::EAccess pAccess) {
  const QByteArray bytes = Bytes(pRecord);
  CErrorService::Check(SafeFile::Replace(pPath, bytes, pLinks, pAccess));
}

void CRecordFile::SaveNew(const QString& pPath, const CRecord& pRecord, SafeFile::EAccess pAccess) {
  CErrorService::Check(SafeFile::Create(pPath, Bytes(pRecord), pAccess));
}

void CRecordFile::Load(const QString& pPath, std::shared_ptr<CRecord>& pRecord, qsizetype pMaxBytes) {
  QByteArray bytes;
  CErrorService::Check(SafeFile::ReadRegular(pPath, bytes, pMaxBytes));
  FromBytes(bytes, pRecord);
}

CRecordFile::CAppender::~CAppender() { Close(); }

void CRecordFile::CAppender::Close() {
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
  mPath.clear();
  mBytes.clear();
  mLastBlock.clear();
  mWholeEnd = 0;
  mCutShort = false;
}

bool CRecordFile::CAppender::Open(const QString& pPath) {
  Close();
  int32_t error = 0;
  const int fd = SafeFile::OpenRegular(pPath, O_RDWR, error);
  if (fd < 0) {
    if (error == PlatformError::FileNotFound) return false;
    CErrorService::Check(error);
  }
  const CDescriptor closer(fd);
  SFileEnd end;
  if (!FindEndFromTail(fd, end)) {
    // A block cut short or torn, one larger than the part searched, or
    // damage: the file is walked block by block.
    QByteArray bytes;
    if (!ReadAt(fd, 0, std::numeric_limits<qsizetype>::max(), bytes)) CErrorService::Check(PlatformError::DeviceIO);
    const SFileParts parts = ParseFile(bytes, EChecks::Last);
    end.Version = parts.Version;
    end.ClassID = parts.ClassID;
    end.Head = bytes;
    end.LastBlock = parts.Appended.empty() ? QByteArray() : parts.Appended.back().toByteArray();
    end.WholeEnd = parts.WholeEnd;
    end.CutShort = parts.CutShort;
  }
  if (end.Version != kCheckedVersion) return false;
  const std::shared_ptr<CRecord> owner = CRecordTypes::Create(end.ClassID);
  if (!owner || !owner->TakesAppendedItems()) CErrorService::Check(RecordError::BadRecord());
  mFd = ::dup(fd);
  if (mFd < 0) CErrorService::Check(PlatformError::PathFileAccess);
  mPath = pPath;
  mBytes = end.Head;
  mLastBlock = end.LastBlock;
  mWholeEnd = end.WholeEnd;
  mCutShort = end.CutShort;
  return true;
}

void CRecordFile::CAppender::Create(const QString& pPath, const CRecord& pRecord, SafeFile::EAccess pAccess) {
  Close();
  if (!pRecord.TakesAppendedItems()) CErrorService::Check(RecordError::BadRecord());
  const QByteArray bytes = Bytes(pRecord);
  CErrorService::Check(SafeFile::Replace(pPath, bytes, SafeFile::ELinks::Refuse, pAccess));
  int32_t error = 0;
  const int fd = SafeFile::OpenRegular(pPath, O_RDWR, error);
  if (fd < 0) CErrorService::Check(error);
  // Another file renamed into its place meanwhile is not appended to.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size != bytes.size()) {
    ::close(fd);
    CErrorService::Check(PlatformError::PathFileAccess);
  }
  mFd = fd;
  mPath = pPath;
  mWholeEnd = bytes.size();
}

void CRecordFile::CAppender::Lost(int pErrno) const {
  CErrorService::Check(PlatformError::FileFailure(PlatformError::DeviceIO, mPath, PlatformError::SystemReason(pErrno)));
}

void CRecordFile::CAppender::Sync() {
  if (mFd < 0) CErrorService::Check(PlatformError::BadFileMode);
  if (::fdatasync(mFd) != 0) Lost(errno);
}

std::shared_ptr<CRecord> CRecordFile::CAppender::LastItem() const {
  if (mLastBlock.isEmpty()) return nullptr;
  CDataBuffer block;
  block.SetBytes(mLastBlock);
  return KvReadAnyRecord(block);
}

std::shared_ptr<CRecord> CRecordFile::CAppender::Record() const {
  QByteArray bytes = mBytes;
  if (bytes.size() < mWholeEnd && !ReadAt(mFd, 0, mWholeEnd, bytes)) CErrorService::Check(PlatformError::DeviceIO);
  std::shared_ptr<CRecord> record;
  FromBytes(bytes.left(mWholeEnd), record);
  return record;
}

void CRecordFile::CAppender::Append(const CRecord& pItem) {
  if (mFd < 0) CErrorService::Check(PlatformError::BadFileMode);
  CDataBuffer block;
  pItem.Save(block);
  // An item whose write never finished goes; the new one takes its place.
  const off_t end = static_cast<off_t>(mWholeEnd);
  if (mCutShort && ::ftruncate(mFd, end) != 0) Lost(errno);
  mCutShort = false;
  const QByteArray appended = AppendedBlock(block.GetBytes());
  // A writer that notes where its data goes notes it now, before the write.
  SafeFile::Publishing(mPath, mFd, end + appended.size(), appended);
  // One write and no flush to the disk: a log line's worth, as any log is
  // kept. The caller holds a lock other writers wait for, and a flush
  // inside it would have them wait most of the time.
  if (!WriteAt(mFd, appended, end)) {
    const int lost = errno;
    // Nothing half-written stays behind; should even that fail, readers
    // pass over the cut-short block and the next append replaces it.
    mCutShort = ::ftruncate(mFd, end) != 0;
    Lost(lost);
  }
  mLastBlock = block.GetBytes();
  mWholeEnd += appended.size();
}
