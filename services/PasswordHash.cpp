#include "PasswordHash.h"

#include <sodium.h>

#include <QByteArray>

#include "kvbase/CErrorService.h"
#include "platform/PlatformErrors.h"

namespace {

void InitSodium() {
  // Safe to call again and from any thread; it picks the fastest code for
  // this processor and seeds the random numbers the salts come from.
  if (sodium_init() < 0) CErrorService::Check(PlatformError::OutOfMemory);
}

// The UTF-8 bytes of a password, wiped when they go out of scope so that the
// clear text does not linger in freed memory.
class CSecretBytes {
 public:
  explicit CSecretBytes(const QString& pText) : mBytes(pText.toUtf8()) {}
  ~CSecretBytes() { sodium_memzero(mBytes.data(), static_cast<size_t>(mBytes.size())); }
  CSecretBytes(const CSecretBytes&) = delete;
  CSecretBytes& operator=(const CSecretBytes&) = delete;
  const char* Data() const { return mBytes.constData(); }
  unsigned long long Size() const { return static_cast<unsigned long long>(mBytes.size()); }

 private:
  QByteArray mBytes;
};

CPasswordHash::SCost gCost = CPasswordHash::InteractiveCost();

}  // namespace

CPasswordHash::SCost CPasswordHash::InteractiveCost() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

CPasswordHash::SCost CPasswordHash::LeastCost() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

CPasswordHash::SCost CPasswordHash::Cost() { return gCost; }

CPasswordHash::SCost CPasswordHash::SetCost(SCost pCost) {
  const SCost previous = gCost;
  gCost = pCost;
  return previous;
}

QString CPasswordHash::Hash(const QString& pPassword) {
  InitSodium();
  const CSecretBytes secret(pPassword);
  char stored[crypto_pwhash_STRBYTES] = {};
  // By default the interactive limits: about 64 MiB and a fraction of a
  // second, the cost a login can afford and a guesser cannot.
  if (crypto_pwhash_str(stored, secret.Data(), secret.Size(), gCost.Passes, gCost.Memory) != 0)
    CErrorService::Check(PlatformError::OutOfMemory);
  return QString::fromLatin1(stored);
}

bool CPasswordHash::Verify(const QString& pStored, const QString& pPassword) {
  if (pStored.isEmpty()) return false;
  InitSodium();
  const QByteArray stored = pStored.toLatin1();
  if (stored.size() >= crypto_pwhash_STRBYTES) return false;  // not one of ours
  const CSecretBytes secret(pPassword);
  return crypto_pwhash_str_verify(stored.constData(), secret.Data(), secret.Size()) == 0;
}
