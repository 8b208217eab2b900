/*
 * Checks an account name and password through PAM. Verify refuses odd service names and empty
 * accounts, then starts a PAM transaction whose conversation callback Converse answers prompts
 * from a Conversation built by Verify. It runs authentication and then the account checks, and
 * ends the transaction. While a fail delay is given, the global gFailDelay points at that object's
 * function so that the plain FailDelay hook can reach it. Instance answers the installed check or
 * a default PAM one.
 */
#include "AccountCheck.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <QByteArray>

#include "Seam.h"

IAccountCheck::~IAccountCheck() = default;

namespace {
// Points at Verify's local byte arrays and reaches Converse as PAM's appdata, so the answers exist
// only while Verify runs.
struct Conversation {
  const QByteArray* Account;
  const QByteArray* Password;
};

// Answers PAM's prompts: the password where input is hidden, the account
// name where it is shown, nothing to information and error texts.
int Converse(int pCount, const pam_message** pMessages, pam_response** pResponses, void* pData) {
  if (pCount <= 0 || !pMessages || !pResponses) return PAM_CONV_ERR;
  const auto* conversation = static_cast<const Conversation*>(pData);
  // calloc, because PAM releases the array and each resp string with free; zeroed entries leave
  // resp null for messages that get no answer.
  auto* responses = static_cast<pam_response*>(std::calloc(static_cast<size_t>(pCount), sizeof(pam_response)));
  if (!responses) return PAM_BUF_ERR;
  for (int i = 0; i < pCount; ++i) {
    const char* answer = nullptr;
    switch (pMessages[i]->msg_style) {
      case PAM_PROMPT_ECHO_OFF: answer = conversation->Password->constData(); break;
      case PAM_PROMPT_ECHO_ON: answer = conversation->Account->constData(); break;
      default: break;
    }
    if (answer) {
      responses[i].resp = strdup(answer);
      if (!responses[i].resp) {
        // When a copy fails, the strings made so far are wiped and freed along with the array, and
        // nothing is handed to PAM.
        for (int j = 0; j < i; ++j) {
          if (responses[j].resp) {
            std::memset(responses[j].resp, 0, std::strlen(responses[j].resp));
            std::free(responses[j].resp);
          }
        }
        std::free(responses);
        return PAM_BUF_ERR;
      }
    }
  }
  *pResponses = responses;
  return PAM_SUCCESS;
}

// Points at the running Verify's mFailDelay only between pam_start and pam_end; it is null
// otherwise, and FailDelay then does nothing.
std::function<void(unsigned)>* gFailDelay = nullptr;

void FailDelay(int, unsigned pMicroseconds, void*) {
  if (gFailDelay && *gFailDelay) (*gFailDelay)(pMicroseconds);
}

// PAM reads the service's configuration from a file of that name.
bool IsPlainServiceName(const QString& pService) {
  // A leading dot is refused, and so is any character but ASCII letters, digits, '_', '-' and '.';
  // "../x" fails at the dot and "a/b" at the slash.
  if (pService.isEmpty() || pService.startsWith(QLatin1Char('.'))) return false;
  for (QChar c : pService)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-') && c != QLatin1Char('.'))
      return false;
  return true;
}

CSeam<IAccountCheck> gCheck;
}  // namespace

CPamAccountCheck::CPamAccountCheck(std::function<void(unsigned)> pFailDelay) : mFailDelay(std::move(pFailDelay)) {}

bool CPamAccountCheck::Verify(const QString& pService, const QString& pAccount, const QString& pPassword) {
  if (!IsPlainServiceName(pService) || pAccount.isEmpty()) return false;
  const QByteArray service = pService.toLocal8Bit();
  const QByteArray account = pAccount.toLocal8Bit();
  QByteArray password = pPassword.toLocal8Bit();
  Conversation conversation{&account, &password};
  const pam_conv conv{Converse, &conversation};
  pam_handle_t* handle = nullptr;
  bool verified = false;
  if (pam_start(service.constData(), account.constData(), &conv, &handle) == PAM_SUCCESS) {
    if (mFailDelay) {
      gFailDelay = &mFailDelay;
      pam_set_item(handle, PAM_FAIL_DELAY, reinterpret_cast<const void*>(&FailDelay));
    }
    // PAM_DISALLOW_NULL_AUTHTOK makes an account with an empty password fail.
    int status = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // Account checks run only after authentication succeeded, and the last status is the one
    // pam_end receives.
    if (status == PAM_SUCCESS) status = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    verified = status == PAM_SUCCESS;
    pam_end(handle, status);
    gFailDelay = nullptr;
  }
  // The copy of the password goes before its memory is given back.
  password.fill('\0');
  return verified;
}

// A PAM check with no fail delay is the default, answered while no other check is installed.
IAccountCheck& CAccountCheck::Instance() {
  static CPamAccountCheck pam;
  return gCheck.Get(pam);
}

IAccountCheck* CAccountCheck::Set(IAccountCheck* pCheck) { return gCheck.Set(pCheck); }
