#pragma once
#include <cerrno>
#include <utility>

#include "platform/SafeFile.h"

// While it lives, the pNth folder sync (SafeFile::SyncFolder) from its
// making fails once, as a failing disk's fsync does ("Input/output
// error"), or with kEvery each of them does; the syncs are counted: with
// pNth 0 none fails, and the count tells how many syncs a step makes.
class CFailingFolderSync {
 public:
  static constexpr int kEvery = -1;
  explicit CFailingFolderSync(int pNth) : mNth(pNth) {
    mPrevious = SafeFile::SetFolderSyncFault([this](int) { return ++mCount == mNth || mNth == kEvery ? EIO : 0; });
  }
  ~CFailingFolderSync() { SafeFile::SetFolderSyncFault(std::move(mPrevious)); }
  CFailingFolderSync(const CFailingFolderSync&) = delete;
  CFailingFolderSync& operator=(const CFailingFolderSync&) = delete;

  // How many folder syncs there were.
  int Count() const { return mCount; }
  // Whether the sync meant to fail came.
  bool Failed() const { return mNth == kEvery ? mCount > 0 : mNth > 0 && mCount >= mNth; }

 private:
  int mNth = 0;
  int mCount = 0;
  SafeFile::FFolderSyncFault mPrevious;
};
