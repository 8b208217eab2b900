#include "CRecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <openssl/sha.h>
#include <QtEndian>

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CRecord.h"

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
  // block cut short after it is left out).
  std::vector<QByteArrayView> Appended;
  qsizetype WholeEnd = 0;
  bool CutShort = false;
};

// Which appended blocks have their checksum checked: every one (readers),
// or the last only (an appender, which has to find the end and must not
// extend a damaged log, but would otherwise check a whole month per event).
enum class EChecks { Every, Last };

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
  parts.WholeEnd = file.Position();
  QByteArrayView lastSum;
  while (!file.AtEnd()) {
    QByteArrayView block;
    QByteArrayView sum;
    try {
      block = file.Span();
      sum = file.Span();
    } catch (const KvError&) {
      parts.CutShort = true;
      break;
    }
    if (pChecks == EChecks::Every && sum != Checksum(block)) CErrorService::Check(RecordError::Tampered());
    parts.Appended.push_back(block);
    lastSum = sum;
    parts.WholeEnd = file.Position();
  }
  if (pChecks == EChecks::Last && !parts.Appended.empty() && lastSum != Checksum(parts.Appended.back()))
    CErrorService::Check(RecordError::Tampered());
  return parts;
}

QByteArray AppendedBlock(const QByteArray& pBlock) {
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

// Closes a descriptor on every way out.
class CFdCloser {
 public:
  explicit CFdCloser(int pFd) : mFd(pFd) {}
  ~CFdCloser() { ::close(mFd); }
  CFdCloser(const CFdCloser&) = delete;
  CFdCloser& operator=(const CFdCloser&) = delete;

 private:
  int mFd;
};
}  // namespace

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
  file.OverwriteLong(countAt, file.WritePosition() - countAt - 4);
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

void CRecordFile::Load(const QString& pPath, std::shared_ptr<CRecord>& pRecord) {
  QByteArray bytes;
  CErrorService::Check(SafeFile::ReadRegular(pPath, bytes));
  FromBytes(bytes, pRecord);
}

CRecordFile::CAppender::~CAppender() { Close(); }

void CRecordFile::CAppender::Close() {
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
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
  const CFdCloser closer(fd);
  QByteArray bytes;
  CErrorService::Check(SafeFile::ReadToEnd(fd, bytes));
  const SFileParts parts = ParseFile(bytes, EChecks::Last);
  if (parts.Version != kCheckedVersion) return false;
  const std::shared_ptr<CRecord> owner = CRecordTypes::Create(parts.ClassID);
  if (!owner || !owner->TakesAppendedItems()) CErrorService::Check(RecordError::BadRecord());
  mFd = ::dup(fd);
  if (mFd < 0) CErrorService::Check(PlatformError::PathFileAccess);
  mBytes = bytes;
  mLastBlock = parts.Appended.empty() ? QByteArray() : parts.Appended.back().toByteArray();
  mWholeEnd = parts.WholeEnd;
  mCutShort = parts.CutShort;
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
  mWholeEnd = bytes.size();
}

void CRecordFile::CAppender::Sync() {
  if (mFd < 0) CErrorService::Check(PlatformError::BadFileMode);
  if (::fdatasync(mFd) != 0) CErrorService::Check(PlatformError::DeviceIO);
}

std::shared_ptr<CRecord> CRecordFile::CAppender::LastItem() const {
  if (mLastBlock.isEmpty()) return nullptr;
  CDataBuffer block;
  block.SetBytes(mLastBlock);
  return KvReadAnyRecord(block);
}

std::shared_ptr<CRecord> CRecordFile::CAppender::Record() const {
  std::shared_ptr<CRecord> record;
  FromBytes(mBytes.left(mWholeEnd), record);
  return record;
}

void CRecordFile::CAppender::Append(const CRecord& pItem) {
  if (mFd < 0) CErrorService::Check(PlatformError::BadFileMode);
  CDataBuffer block;
  pItem.Save(block);
  // An item whose write never finished goes; the new one takes its place.
  const off_t end = static_cast<off_t>(mWholeEnd);
  if (mCutShort && ::ftruncate(mFd, end) != 0) CErrorService::Check(PlatformError::DeviceIO);
  mCutShort = false;
  const QByteArray appended = AppendedBlock(block.GetBytes());
  // One write and no flush to the disk: a log line's worth, as any log is
  // kept. The caller holds a lock other writers wait for, and a flush
  // inside it would have them wait most of the time.
  if (!WriteAt(mFd, appended, end)) {
    // Nothing half-written stays behind; should even that fail, readers
    // pass over the cut-short block and the next append replaces it.
    mCutShort = ::ftruncate(mFd, end) != 0;
    CErrorService::Check(PlatformError::DeviceIO);
  }
  mLastBlock = block.GetBytes();
  mWholeEnd += appended.size();
}
