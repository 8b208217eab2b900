#pragma once
#include <unistd.h>

#include <utility>

// A file descriptor that is closed when it goes, on every way out; closing
// also drops a lock taken on it. -1 holds nothing.
class CDescriptor {
 public:
  explicit CDescriptor(int pFd = -1) : mFd(pFd) {}
  ~CDescriptor() { Reset(-1); }
  CDescriptor(CDescriptor&& pOther) noexcept : mFd(std::exchange(pOther.mFd, -1)) {}
  CDescriptor& operator=(CDescriptor&& pOther) noexcept {
    if (this != &pOther) Reset(std::exchange(pOther.mFd, -1));
    return *this;
  }
  CDescriptor(const CDescriptor&) = delete;
  CDescriptor& operator=(const CDescriptor&) = delete;
  int Get() const { return mFd; }
  // Hands the descriptor over: it is no longer closed here.
  int Release() { return std::exchange(mFd, -1); }

 private:
  void Reset(int pFd) {
    if (mFd >= 0) ::close(mFd);
    mFd = pFd;
  }
  int mFd;
};
