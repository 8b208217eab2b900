#include "RenameRace.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <QFile>

namespace {
std::atomic<CRenameRace*> gRace{nullptr};
}  // namespace

CRenameRace::CRenameRace(const QString& pName, std::function<void()> pAct, bool pWithoutNoReplace)
    : mName(QFile::encodeName(pName)), mAct(std::move(pAct)), mWithoutNoReplace(pWithoutNoReplace) {
  gRace = this;
}

CRenameRace::~CRenameRace() { gRace = nullptr; }

bool CRenameRace::Before(const char* pTo, unsigned int pFlags) {
  if (!(pFlags & RENAME_NOREPLACE)) return true;
  const char* slash = std::strrchr(pTo, '/');
  if (!mActed && mName == (slash ? slash + 1 : pTo)) {
    mActed = true;
    if (mAct) mAct();
  }
  return !mWithoutNoReplace;
}

// The test program's own renameat2 stands in for the C library's, for the
// libraries it loads too; it asks the system as the library's does.
extern "C" int renameat2(int pFromFolder, const char* pFrom, int pToFolder, const char* pTo,
                         unsigned int pFlags) noexcept {
  if (CRenameRace* race = gRace; race && !race->Before(pTo, pFlags)) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, pFromFolder, pFrom, pToFolder, pTo, pFlags));
}
