#include "CrashCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "kvbase/AppClock.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "platform/KeptCopies.h"
#include "platform/SafeFile.h"
#include "services/ModAppFct.h"

namespace {

// Whether anything has the name: a file, a folder, or a symbolic link,
// also one that leads nowhere.
bool NameTaken(const QString& pPath) {
  const QFileInfo at(pPath);
  return at.exists() || at.isSymLink();
}

}  // namespace

CCrashCopy::CCrashCopy(const QString& pFolder, const QString& pAccount)
    : mPath(PathFor(pFolder, pAccount)), mMarker(CFileUtil::StripExtension(mPath) + QStringLiteral(".open")) {}

CCrashCopy::~CCrashCopy() = default;

QString CCrashCopy::PathFor(const QString& pFolder, const QString& pAccount) {
  return QDir(pFolder).filePath(QStringLiteral("TempData_") + CFileUtil::SafeFileName(pAccount) +
                                QStringLiteral(".res"));
}

void CCrashCopy::Start(const std::shared_ptr<CResults>& pResult, const SafeFile::FWatch& pWatch) {
  if (!pResult) CErrorService::Check(PlatformError::ObjectRequired);
  Write(pResult, pWatch);
}

void CCrashCopy::Update(const std::shared_ptr<CResults>& pResult, const SafeFile::FWatch& pWatch) {
  if (!pResult) CErrorService::Check(PlatformError::ObjectRequired);
  if (mAppender.IsOpen() && mResult.lock() == pResult) {
    try {
      if (const auto growth = pResult->GrowthSince(mMark)) {
        if (growth->Empty()) return;
        const SafeFile::CPublishWatch watch(pWatch);
        mAppender.Append(*growth);
        mAppender.Sync();
        return;
      }
    } catch (const KvError&) {
      // The mark may have moved past what reached the file.
      mAppender.Close();
      mResult.reset();
      throw;
    }
  }
  Write(pResult, pWatch);
}

void CCrashCopy::Write(const std::shared_ptr<CResults>& pResult, const SafeFile::FWatch& pWatch) {
  mAppender.Close();
  mResult.reset();
  Claim();
  const SafeFile::CPublishWatch watch(pWatch);
  mAppender.Create(mPath, *pResult, SafeFile::EAccess::Shared);
  mResult = pResult;
  mMark = pResult->Mark();
}

void CCrashCopy::Claim() {
  if (mClaimed) return;
  if (NameTaken(mMarker)) KeepLeftCopy();
  CErrorService::Check(SafeFile::Replace(mMarker, QByteArray::number(QCoreApplication::applicationPid()),
                                         SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared));
  mClaimed = true;
}

void CCrashCopy::KeepLeftCopy() {
  const QFileInfo left(mPath);
  // A link in its place is no copy of ours; the write refuses it anyway.
  if (!left.exists() || left.isSymLink() || !left.isFile()) return;
  // Its time: when the session that left it last wrote to it. The move
  // never replaces what took the name meanwhile, a link another account put
  // there among them, which it never follows, nor copies the file.
  const QString kept = PutKept(left.lastModified(), [this](const QString& pKept) {
    const int32_t error = SafeFile::Move(mPath, pKept);
    if (error == PlatformError::FileExists) return false;
    // Not kept: this session writes no copy over it.
    CErrorService::Check(error);
    return true;
  });
  // An event that named the copy by its usual name now names another
  // session's copy: the log says where the one it named went.
  ModAppFct::LogEvent(QStringLiteral("Kept left crash copy ") + mPath + QStringLiteral(" => ") + kept);
}

QString CCrashCopy::Keep(const CResults& pResult, const SafeFile::FWatch& pWatch) {
  return PutKept(CWallClock::Now(), [&pResult, &pWatch](const QString& pKept) {
    try {
      const SafeFile::CPublishWatch watch(pWatch);
      CRecordFile::SaveNew(pKept, pResult, SafeFile::EAccess::Shared);
      return true;
    } catch (const KvError& error) {
      if (error.Number() != PlatformError::FileExists) throw;
      return false;
    }
  });
}

QString CCrashCopy::PutKept(const QDateTime& pTime, const std::function<bool(const QString&)>& pPut) const {
  for (int counter = 1; counter <= KeptCopies::kPerSecond; ++counter) {
    const QString kept = KeptCopies::Name(mPath, pTime, counter);
    if (!NameTaken(kept) && pPut(kept)) return kept;
  }
  CErrorService::SetContext(mPath);
  CErrorService::Check(PlatformError::PathFileAccess);
  return QString();
}

void CCrashCopy::EndSession() {
  mAppender.Close();
  mResult.reset();
  if (!mClaimed) return;
  SafeFile::Remove(mMarker);
  mClaimed = false;
}
