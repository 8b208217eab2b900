#pragma once
#include <sys/resource.h>

#include <csignal>

// A disk that is full once a file grows past pRoom bytes: every write the
// process makes beyond that fails (EFBIG, where a full disk says ENOSPC),
// to any file, one in memory too, as on a full disk. The limit, and the
// signal such a write would raise, come back when the object goes.
class CFullDisk {
 public:
  explicit CFullDisk(rlim_t pRoom) {
    ::getrlimit(RLIMIT_FSIZE, &mBefore);
    mSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = mBefore;
    full.rlim_cur = pRoom;
    ::setrlimit(RLIMIT_FSIZE, &full);
  }
  ~CFullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &mBefore);
    std::signal(SIGXFSZ, mSignal);
  }
  CFullDisk(const CFullDisk&) = delete;
  CFullDisk& operator=(const CFullDisk&) = delete;

 private:
  struct rlimit mBefore {};
  void (*mSignal)(int) = SIG_DFL;
};
