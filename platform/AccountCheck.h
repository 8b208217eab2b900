#pragma once
#include <functional>
#include <QString>

// Checks an account name and password against the system's accounts, for
// the login that uses the operating system's account. Passwords are held
// no longer than the check and are never written anywhere.
class IAccountCheck {
 public:
  virtual ~IAccountCheck();
  virtual bool Verify(const QString& pService, const QString& pAccount, const QString& pPassword) = 0;
};

// Through PAM: authentication and then the account's own checks (expired,
// locked). pService names the PAM configuration; a name that is not a
// plain file name is refused without asking PAM.
class CPamAccountCheck : public IAccountCheck {
 public:
  // PAM waits a little after a failed attempt, against guessing. pFailDelay
  // takes that wait over (given in microseconds), e.g. onto the
  // application clock; without it PAM waits by itself.
  explicit CPamAccountCheck(std::function<void(unsigned pMicroseconds)> pFailDelay = nullptr);
  bool Verify(const QString& pService, const QString& pAccount, const QString& pPassword) override;

 private:
  std::function<void(unsigned)> mFailDelay;
};

class CAccountCheck {
 public:
  static IAccountCheck& Instance();
  // Installs pCheck (not owned; nullptr returns to PAM) and gives back the
  // one it replaces.
  static IAccountCheck* Set(IAccountCheck* pCheck);
  static bool Verify(const QString& pService, const QString& pAccount, const QString& pPassword) {
    return Instance().Verify(pService, pAccount, pPassword);
  }
};
