/*
 * Builds a fixed-size login form whose name row holds either a combo box of offered names or a
 * free text box in the same grid cell. Setup chooses which of the two shows and binds the user
 * list that OnOK verifies against. A verified name is stored and the dialog accepted. A wrong
 * password shows a message, locks both buttons for the retry pause and leaves the dialog open. The
 * password box is cleared on OK, Cancel, rejection and destruction.
 */
#include "DlgLogin.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "kvbase/CAppServices.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CUser.h"
#include "CUserInfo.h"
#include "platform/Desktop.h"
#include "platform/UserPrompt.h"

namespace {

QLabel* BoldLabel(const QString& pText, const QString& pName, QWidget* pParent) {
  auto* label = new QLabel(pText, pParent);
  label->setObjectName(pName);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

DlgLogin::DlgLogin(QWidget* pParent) : QDialog(pParent) {
  setObjectName(QStringLiteral("DlgLogin"));
  setWindowTitle(QStringLiteral("Login"));
  // Fixed border, no system menu buttons: the dialog ends only by OK or
  // Cancel.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Sizes are given in twips and converted to screen pixels.
  setFixedSize(CTwips::ToPixelsX(4500), CTwips::ToPixelsY(1845));

  auto* nameLabel = BoldLabel(QStringLiteral("Login Name"), QStringLiteral("lblUserName"), this);
  nameLabel->setFixedWidth(CTwips::ToPixelsX(1200));
  mUserList = new QComboBox(this);
  mUserList->setObjectName(QStringLiteral("KVEUserName"));
  mUserEntry = new QLineEdit(this);
  mUserEntry->setObjectName(QStringLiteral("KVEUserName"));
  // Until Setup says otherwise, the typed-name box is the visible one; both share one grid cell.
  mUserList->hide();

  auto* passwordLabel = BoldLabel(QStringLiteral("Password"), QStringLiteral("Label1"), this);
  passwordLabel->setFixedWidth(CTwips::ToPixelsX(1200));
  mPassword = new QLineEdit(this);
  mPassword->setObjectName(QStringLiteral("TxtPassword"));
  mPassword->setEchoMode(QLineEdit::Password);

  mOK = new QPushButton(QStringLiteral("OK"), this);
  mOK->setObjectName(QStringLiteral("OKButton"));
  mOK->setDefault(true);
  mCancel = new QPushButton(QStringLiteral("Cancel"), this);
  mCancel->setObjectName(QStringLiteral("CancelButton"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(mUserList, 0, 1);
  grid->addWidget(mUserEntry, 0, 1);
  grid->addWidget(passwordLabel, 1, 0);
  grid->addWidget(mPassword, 1, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(mOK);
  buttons->addWidget(mCancel);
  grid->addLayout(buttons, 2, 0, 1, 2);

  connect(mOK, &QPushButton::clicked, this, &DlgLogin::OnOK);
  connect(mCancel, &QPushButton::clicked, this, &DlgLogin::OnCancel);
  // Escape and closing count as Cancel.
  connect(this, &QDialog::rejected, this, [this]() { mPassword->clear(); });
  // Localization runs last, once every named widget exists.
  CLocalizer::LocalizeForm(this);
}

DlgLogin::~DlgLogin() { mPassword->clear(); }

void DlgLogin::Setup(const QString& pCaption, const CUserInfo& pUserLogin, bool pShowUser) {
  setWindowTitle(pCaption);
  mUserInfo = &pUserLogin;
  // Clearing first keeps a repeated Setup from listing names twice, and leaves the list empty when
  // names are typed.
  mUserList->clear();
  mUserList->setVisible(pShowUser);
  mUserEntry->setVisible(!pShowUser);
  if (!pShowUser) return;
  // Users are indexed from 1 to NrUser, and inactive ones are left out.
  for (int32_t i = 1; i <= pUserLogin.NrUser(); ++i) {
    const auto user = pUserLogin.UserRef(i);
    if (user->Active()) mUserList->addItem(user->LoginName());
  }
}

// isVisibleTo judges visibility relative to the dialog, so the answer is right even before the
// dialog is shown.
QString DlgLogin::EnteredName() const { return mUserList->isVisibleTo(this) ? mUserList->currentText() : mUserEntry->text(); }

void DlgLogin::SetEnteredName(const QString& pName) {
  // A name that is not offered gives index -1, which clears the selection.
  if (mUserList->isVisibleTo(this))
    mUserList->setCurrentIndex(mUserList->findText(pName, Qt::MatchExactly | Qt::MatchCaseSensitive));
  else
    mUserEntry->setText(pName);
}

void DlgLogin::SetPassword(const QString& pPassword) { mPassword->setText(pPassword); }

QString DlgLogin::PasswordText() const { return mPassword->text(); }

QStringList DlgLogin::OfferedNames() const {
  QStringList names;
  for (int i = 0; i < mUserList->count(); ++i) names.append(mUserList->itemText(i));
  return names;
}

void DlgLogin::showEvent(QShowEvent* pEvent) {
  QDialog::showEvent(pEvent);
  // Focus goes to the password box each time the dialog is shown, after the base class has shown
  // it.
  mPassword->setFocus();
}

void DlgLogin::OnOK() {
  const QString name = EnteredName();
  QString password = mPassword->text();
  // The password is needed only for this check; the box never keeps it.
  mPassword->clear();
  // Without Setup no user list is bound and every try fails; an index of 0 or less means not
  // verified.
  const bool verified = mUserInfo && mUserInfo->GetVerifiedUserIndex(name, password) > 0;
  // The local copy's characters are overwritten before it is released.
  password.fill(QChar(u'\0'));
  password.clear();
  if (verified) {
    mLoginName = name;
    accept();
    return;
  }
  CUserPrompt::MsgBox(CLocalizer::GetText(QStringLiteral("Invalid password")), MsgButtons::OKOnly,
                      MsgIcon::Exclamation, QString(), this);
  // Each wrong try costs a pause on the application clock; the buttons stay
  // off meanwhile so the wait cannot be skipped by clicking again.
  mOK->setEnabled(false);
  mCancel->setEnabled(false);
  // The dialog stays open, so the user can try again once the buttons come back.
  CAppServices::Wait(kRetryPauseSeconds);
  mOK->setEnabled(true);
  mCancel->setEnabled(true);
}

void DlgLogin::OnCancel() {
  // The name is cleared so that LoginName gives "" after a Cancel, even after an earlier success.
  mLoginName.clear();
  mPassword->clear();
  reject();
}
