#pragma once
#include <QDialog>
#include <QString>

class CUserInfo;
class QComboBox;
class QLineEdit;
class QPushButton;

// The modal login dialog of the password mode: a login name, offered from
// the active users or typed, and a password verified against the user
// list. A wrong password says so and lets the user try again after a short
// pause; only Cancel leaves without a verified name.
class DlgLogin : public QDialog {
  Q_OBJECT
 public:
  explicit DlgLogin(QWidget* pParent = nullptr);
  ~DlgLogin() override;

  // pCaption becomes the title; pUserLogin is kept (it must outlive the
  // dialog). pShowUser offers exactly the active users' names, in list
  // order; otherwise any name can be typed.
  void Setup(const QString& pCaption, const CUserInfo& pUserLogin, bool pShowUser);
  // The verified login name; "" until verified or after Cancel.
  QString LoginName() const { return mLoginName; }

  // The entered name (offered or typed).
  QString EnteredName() const;
  void SetEnteredName(const QString& pName);
  void SetPassword(const QString& pPassword);
  QString PasswordText() const;
  QStringList OfferedNames() const;

  // Seconds the dialog waits after a wrong password before it takes the
  // next try, against guessing at the keyboard.
  static constexpr double kRetryPauseSeconds = 1.0;

 public slots:
  void OnOK();
  void OnCancel();

 protected:
  void showEvent(QShowEvent* pEvent) override;

 private:
  const CUserInfo* mUserInfo = nullptr;
  QString mLoginName;
  QComboBox* mUserList = nullptr;   // KVEUserName when names are offered
  QLineEdit* mUserEntry = nullptr;  // KVEUserName when any name may be typed
  QLineEdit* mPassword = nullptr;   // TxtPassword
  QPushButton* mOK = nullptr;
  QPushButton* mCancel = nullptr;
};
