#include "CrashCopy.h"

#include "kvbase/CAcqData.h"
#include "kvbase/CErrorService.h"

void CCrashCopy::Update(const QString& pPath, const std::shared_ptr<CResults>& pResult) {
  if (!pResult) CErrorService::Check(PlatformError::ObjectRequired);
  try {
    if (mAppender.IsOpen() && pPath == mPath && mResult.lock() == pResult) {
      if (const auto growth = pResult->GrowthSince(mMark)) {
        if (growth->Empty()) return;
        mAppender.Append(*growth);
        mAppender.Sync();
        return;
      }
    }
    mAppender.Close();
    mResult.reset();
    mAppender.Create(pPath, *pResult, SafeFile::EAccess::Shared);
    mPath = pPath;
    mResult = pResult;
    mMark = pResult->Mark();
  } catch (const KvError&) {
    // The mark may have moved past what reached the file.
    mAppender.Close();
    mResult.reset();
    throw;
  }
}
