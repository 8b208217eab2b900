#include "CRecordFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <QCryptographicHash>
#include <QtEndian>

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CRecord.h"

namespace {
const QByteArray kMagic("TVRX");
constexpr int32_t kPlainVersion = 1;
constexpr int32_t kCheckedVersion = 2;

QByteArray Checksum(QByteArrayView pBytes) { return QCryptographicHash::hash(pBytes, QCryptographicHash::Sha256); }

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
  CDataBuffer content;
  pRecord.Save(content);
  CDataBuffer signedPart;
  signedPart.WriteLong(kCheckedVersion);
  signedPart.WriteString(pRecord.ClassID());
  signedPart.WriteBytes(content.GetBytes());
  CDataBuffer sum;
  sum.WriteBytes(Checksum(signedPart.GetBytes()));
  return kMagic + signedPart.GetBytes() + sum.GetBytes();
}

void CRecordFile::FromBytes(const QByteArray& pBytes, std::shared_ptr<CRecord>& pRecord) {
  const SFileParts parts = ParseFile(pBytes);
  if (pRecord && pRecord->ClassID() != parts.ClassID) CErrorService::Check(RecordError::InvRecType());
  // Read into a fresh record first: bytes after the record, or an appended
  // item the record refuses, are only known once the record has been read.
  std::shared_ptr<CRecord> loaded = CRecordTypes::Create(parts.ClassID);
  if (!loaded) CErrorService::Check(RecordError::InvRecType());
  auto content = std::make_shared<CDataBuffer>();
  content->SetBytes(parts.Content.toByteArray());
  loaded->LoadFromBuffer(content, false);
  if (!content->AtEnd()) CErrorService::Check(RecordError::BadRecord());
  if (parts.CutShort && !loaded->TakesAppendedItems()) CErrorService::Check(RecordError::BadRecord());
  for (const QByteArrayView block : parts.Appended) {
    CDataBuffer item;
    item.SetBytes(block.toByteArray());
    loaded->ReadAppendedItem(item);
    if (!item.AtEnd()) CErrorService::Check(RecordError::BadRecord());
  }
  if (pRecord)
    pRecord->CopyFrom(*loaded);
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

CRecordFile::CAppender::~CAppender() {
  if (mFd >= 0) ::close(mFd);
}

bool CRecordFile::CAppender::Open(const QString& pPath) {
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
