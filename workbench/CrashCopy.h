#pragma once
#include <functional>
#include <memory>
#include <QDateTime>
#include <QString>

#include "kvbase/CRecordFile.h"
#include "kvbase/CResults.h"

// The crash copy of the result a run measures into: after a crash, what
// was measured up to the last batch of points can be loaded from it as a
// result. It is written whole when a run starts (or the result changes
// otherwise than by new items and points); each later batch appends only
// what the result gained and makes it reach the disk, so a batch costs what
// the batch holds, whatever the result holds already.
//
// Each account has a copy of its own, "TempData_<account>.res" in the
// store's temporary folder: accounts that share a store never write over
// or append to each other's. A session marks the copy as its own
// ("TempData_<account>.open") from its first write until it ends normally;
// a copy whose marker is still there when the next session first writes
// was left by a session that did not end (a crash, a kill, the machine gone
// down). That copy is kept beside the new one under its time, as
// "TempData_<account>(hh.nn.ss_dd.mm.yyyy).res", so that a user who starts
// measuring before loading it loses nothing. A session that the system
// ends while a result holds changes no file has keeps that result the same
// way, under the time it ends (Keep).
class CCrashCopy {
 public:
  // pFolder: the store's temporary folder; pAccount: the account the
  // program runs under.
  CCrashCopy(const QString& pFolder, const QString& pAccount);
  ~CCrashCopy();
  CCrashCopy(const CCrashCopy&) = delete;
  CCrashCopy& operator=(const CCrashCopy&) = delete;

  // Where the copy of pAccount is in pFolder.
  static QString PathFor(const QString& pFolder, const QString& pAccount);
  QString Path() const { return mPath; }

  // Writes the copy of pResult anew: a run starts. pWatch, when given, is
  // told right before the copy's new bytes are there (SafeFile's publish
  // watch), and only of them.
  void Start(const std::shared_ptr<CResults>& pResult, const SafeFile::FWatch& pWatch = {});
  // Brings the copy up to pResult: what it gained is appended, any other
  // change writes it whole. A failure of either is raised, and the next
  // update writes the copy whole again. A copy left by a session that did
  // not end is kept before this session first writes; when it cannot be
  // kept, nothing is written.
  void Update(const std::shared_ptr<CResults>& pResult, const SafeFile::FWatch& pWatch = {});
  // Writes pResult whole as a copy kept beside the others, under the time
  // now, as a copy left by a session that did not end is kept; answers its
  // path. Nothing is written over; a failure is raised.
  QString Keep(const CResults& pResult, const SafeFile::FWatch& pWatch = {});
  // The session ends normally: the next session may write over its copy.
  void EndSession();

 private:
  void Write(const std::shared_ptr<CResults>& pResult, const SafeFile::FWatch& pWatch);
  // Marks the copy as this session's, first keeping one that a session
  // which did not end left.
  void Claim();
  void KeepLeftCopy();
  // Puts a kept copy of pTime under the first name nothing has, as
  // KeptCopies names the copies of the crash copy:
  // "TempData_<account>(hh.nn.ss_dd.mm.yyyy).res", then "..._2.res" and so
  // on. pPut makes it under the name it is given and answers true, or
  // false when something took the name meanwhile; any other failure it
  // raises. Answers the name it was made under.
  QString PutKept(const QDateTime& pTime, const std::function<bool(const QString&)>& pPut) const;

  QString mPath;
  QString mMarker;
  bool mClaimed = false;
  std::weak_ptr<const CResults> mResult;
  CResults::SMark mMark;
  CRecordFile::CAppender mAppender;
};
