// Rights, language resources and the event log of the record store.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <QFile>

#include "kvbase/CAppServices.h"
#include "CDBProxy.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CEventLog.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CGuiResource.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CStringList.h"
#include "kvbase/CUser.h"
#include "kvbase/CUserGroups.h"
#include "platform/Descriptor.h"
#include "platform/FileErrors.h"
#include "platform/SafeFile.h"

namespace {

struct GroupRights {
  const char* Name;
  const char* Rights[5];
};

// The classes every group names, in the order their rights are set.
const char* const kRightClasses[5] = {"CProcess", "CResults", "Admin.exe", "Acquis.exe", "Valid.exe"};

const GroupRights kGroups[3] = {
    {"Administrator", {"Load;Create;Modify;Delete", "Load;Create;Modify;Delete", "Execute", "Execute", "Execute"}},
    {"Analyst", {"Load;Create", "Load;Create", "-", "Execute", "Execute"}},
    {"Routine User", {"Load", "Load;Create", "-", "Execute", "Execute"}},
};

bool WriteCounter(int pFd, int32_t pNumber) {
  const char out[4] = {static_cast<char>(pNumber & 0xFF), static_cast<char>((pNumber >> 8) & 0xFF),
                       static_cast<char>((pNumber >> 16) & 0xFF), static_cast<char>((pNumber >> 24) & 0xFF)};
  return ::pwrite(pFd, out, sizeof out, 0) == static_cast<ssize_t>(sizeof out);
}

int32_t ReadLongLE(const char* pBytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(pBytes);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

}  // namespace

int32_t CDBProxy::CheckRight(const QString& pClassID, const QString& pAction, Message pMessage) const {
  if (!mUser) return 0;
  if (mUser->HasRight(pClassID, pAction)) return 0;
  return ErrorNumber(pMessage);
}

int32_t CDBProxy::LoadRightGroups(CUserGroups& pRightGroups) {
  try {
    pRightGroups.SetCount(3);
    for (int g = 0; g < 3; ++g) {
      const std::shared_ptr<CUserGroup> group = pRightGroups.Item(g + 1);
      group->SetName(QString::fromLatin1(kGroups[g].Name));
      for (int c = 0; c < 5; ++c)
        group->Rights()->SetRights(QString::fromLatin1(kRightClasses[c]),
                                   CAppServices::ParseRights(QString::fromLatin1(kGroups[g].Rights[c])));
    }
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CDBProxy::SaveRightGroups(CUserGroups&) { return 0; }

int32_t CDBProxy::LoadResource(const QString& pResourceName, CGuiResource& pGUIRes, CStringList& pErrMsg,
                               CStringList& pMsg) {
  try {
    if (!IsValidRecordName(pResourceName)) CErrorService::Check(ErrorNumber(DBInvRecID));
    const QString path = Directory(QStringLiteral("Resource")) + QLatin1Char('/') + pResourceName +
                         QStringLiteral(".res");
    if (!CFileUtil::FileExists(path)) return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) CErrorService::Check(PlatformError::PathFileAccess);
    const QByteArray bytes = file.readAll();
    file.close();
    return ReadResource(bytes, pGUIRes, pErrMsg, pMsg);
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CDBProxy::ReadResource(const QByteArray& pBytes, CGuiResource& pGUIRes, CStringList& pErrMsg,
                               CStringList& pMsg) {
  try {
    CDataBuffer frame;
    frame.SetBytes(pBytes);
    frame.ReadLong();
    const int32_t upper = frame.ReadLong();
    // The block holds upper + 1 bytes and a 4-byte value follows it: a count
    // the file cannot hold is damage, and nothing is allocated for it.
    const int64_t blockSize = static_cast<int64_t>(upper) + 1;
    if (blockSize < 0 || blockSize + 4 > frame.Remaining()) CErrorService::Check(PlatformError::InputPastEnd);
    auto block = std::make_shared<CDataBuffer>();
    block->SetBytes(pBytes.mid(frame.ReadPosition(), static_cast<qsizetype>(blockSize)));

    // All three or none: a file cut after its messages must not leave the
    // program with half of a language.
    CStringList msg;
    CStringList errMsg;
    CGuiResource gui;
    msg.LoadFromBuffer(block, false);
    errMsg.LoadFromBuffer(block, true);
    gui.LoadFromBuffer(block, true);
    pMsg.CopyFrom(msg);
    pErrMsg.CopyFrom(errMsg);
    pGUIRes.CopyFrom(gui);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int CDBProxy::OpenLockedFile(const QString& pPath, int32_t& pError) {
  // Never through a symbolic link: a link planted in the store would carry
  // the counter's writes to a file outside it.
  const int fd = SafeFile::OpenRegular(pPath, O_RDWR | O_CREAT, pError);
  if (fd < 0) return -1;
  // flock belongs to the open file description: it shuts out a second open
  // in this process as well as in any other, and no other descriptor of the
  // file can drop it by closing.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    pError = PlatformError::PermissionDenied;
    return -1;
  }
  pError = 0;
  return fd;
}

int32_t CDBProxy::SaveEvent(const std::shared_ptr<CEventEntry>& pEvent) {
  // The file a failure is about: the counter, then the period's log.
  QString file;
  PlatformError::CFileContext context;
  try {
    if (!pEvent) CErrorService::Check(PlatformError::ObjectRequired);
    const QString path = Directory(QStringLiteral("Events")) + QStringLiteral("/Event.cfg");
    file = path;
    int fd = -1;
    for (int attempt = 1; attempt <= kLockTries; ++attempt) {
      int32_t openError = 0;
      fd = OpenLockedFile(path, openError);
      if (fd >= 0) break;
      // Only another writer's lock is worth waiting for.
      if (openError != PlatformError::PermissionDenied) CErrorService::Check(openError);
      CAppServices::Wait(kLockRetrySeconds);
    }
    if (fd < 0) CErrorService::Check(ErrorNumber(DBRecLocked));
    // Closing it on every way out drops the lock with it.
    const CDescriptor guard(fd);

    char counter[4];
    const ssize_t got = ::pread(fd, counter, sizeof counter, 0);
    if (got < 0) CErrorService::Check(PlatformError::DeviceIO);
    const int32_t last = got == static_cast<ssize_t>(sizeof counter) ? ReadLongLE(counter) : 0;

    auto log = std::make_shared<CEventLog>();
    log->SetPeriod(pEvent->Date(), CEventLog::kMonth);
    const QString name = log->RecordID()->IDText();
    CRecordFile::CAppender appender;
    std::shared_ptr<CEventEntry> newest;
    file = RecordPath(log->ClassID(), name);
    const bool appending = appender.Open(file);
    if (appending) {
      newest = std::dynamic_pointer_cast<CEventEntry>(appender.LastItem());
      if (!newest) {
        log = std::dynamic_pointer_cast<CEventLog>(appender.Record());
        if (!log) CErrorService::Check(ErrorNumber(DBInvRecType));
      }
    } else {
      // No log for the period yet, or one of an older version, which is
      // then written whole in the current one. A log that is there but
      // cannot be read must not be replaced by one holding only this event.
      const QString context = CErrorService::Context();
      const int32_t loaded = ForceLoadRecord(name, log);
      if (loaded != 0 && loaded != ErrorNumber(DBNoRecord)) CErrorService::Check(loaded);
      // A new period is no failure: the missing log must not name itself in
      // the next error shown.
      CErrorService::SetContext(context);
    }
    if (!newest && log->Count() > 0) newest = log->Entry(log->Count());

    // The counter is never behind the log: a store whose counter fell behind
    // (a crash of an older version between log and counter, a lost counter
    // file) numbers on after the period's newest event.
    int64_t number = static_cast<int64_t>(last) + 1;
    if (newest && newest->Number() >= number) number = static_cast<int64_t>(newest->Number()) + 1;
    if (number > INT32_MAX) CErrorService::Check(PlatformError::Overflow);
    pEvent->SetNumber(static_cast<int32_t>(number));
    // The number is taken before the event is written: a crash in between
    // leaves a gap in the numbers, never a number used twice.
    if (!WriteCounter(fd, static_cast<int32_t>(number))) {
      file = path;
      CErrorService::Check(PlatformError::DeviceIO);
    }
    try {
      if (appending) {
        appender.Append(*pEvent);
      } else {
        log->SetCount(log->Count() + 1);
        log->SetEntry(log->Count(), pEvent);
        CErrorService::Check(ForceSaveRecord(name, log));
      }
    } catch (const KvError&) {
      // An event that was not stored consumes no number.
      WriteCounter(fd, last);
      throw;
    }
    return 0;
  } catch (const KvError& error) {
    return file.isEmpty() ? context.Failed(error.Number()) : context.Failed(error.Number(), file);
  }
}
