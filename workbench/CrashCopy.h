#pragma once
#include <memory>
#include <QString>

#include "kvbase/CRecordFile.h"
#include "kvbase/CResults.h"

// The crash copy of the result a run measures into: after a crash, what
// was measured up to the last batch of points can be loaded from it as a
// result. It is written whole when a run starts filling a result (or the
// result changes otherwise than by new items and points); each later batch
// appends only what the result gained and makes it reach the disk, so a
// batch costs what the batch holds, whatever the result holds already.
class CCrashCopy {
 public:
  // Brings the copy at pPath up to pResult. A failure is raised, and the
  // next update writes the copy whole again.
  void Update(const QString& pPath, const std::shared_ptr<CResults>& pResult);

 private:
  QString mPath;
  std::weak_ptr<const CResults> mResult;
  CResults::SMark mMark;
  CRecordFile::CAppender mAppender;
};
