#pragma once
#include <memory>
#include <QString>

// Names of the machine and of the account the program runs under.
class CSystemInfo {
 public:
  // The host name without its domain, in upper case, as computer names
  // are shown and stored.
  static QString ComputerName();
  // The account of the process's effective user id. It is never taken from
  // the environment, which the user can set to any name.
  static QString AccountName();
};

// Tells whether another instance of a program runs already. The first
// instance holds a lock file named after the application id for as long as
// this object lives; a lock left by a process that has ended counts as free.
class CSingleInstance {
 public:
  // pFolder: where the lock lives; by default the user's runtime folder
  // (CRuntimeFolder), so that each user may run one instance of their own.
  // Without a runtime folder no lock is taken and PrevInstance is false.
  explicit CSingleInstance(const QString& pAppId, const QString& pFolder = QString());
  ~CSingleInstance();
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  // True when another instance held the lock.
  bool PrevInstance() const { return mPrevInstance; }
  QString LockPath() const { return mPath; }

 private:
  struct Lock;
  std::unique_ptr<Lock> mLock;
  QString mPath;
  bool mPrevInstance = false;
};
