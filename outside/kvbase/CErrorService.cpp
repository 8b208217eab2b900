/*
 * Holds one mutex-guarded registry of messages, built on first use. A handle is a message's
 * 1-based index in a vector, and its number is kFirstNumber plus the handle minus 1. Registration
 * deduplicates on the lower-cased group and key, and a second map keeps the first handle of each
 * key alone for LookupError. The queries map a number back to its message through FindLocked.
 * ErrorText copies the message and translator under the lock but builds the text outside it, so a
 * translator that calls back into the service does not deadlock on the non-recursive std::mutex.
 */
#include "CErrorService.h"

#include <mutex>
#include <vector>
#include <QHash>

namespace {
struct Message {
  QString Group;
  QString Key;
  QString Text;
  int32_t Flag;
};

struct Registry {
  std::mutex Lock;
  std::vector<Message> Messages;       // handle = index + 1
  QHash<QString, int32_t> ByGroupKey;  // "group\nkey" (lower case) -> handle
  QHash<QString, int32_t> ByKey;       // key (lower case) -> first handle
  CErrorService::Translator Translator = nullptr;
  // Stays 0 until ErrNumber first meets an out-of-range handle; from then on it holds the handle
  // of "Unknown error handle", which is registered only once.
  int32_t UnknownHandle = 0;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

// Callers must hold pReg.Lock. After "System"/"Stop" is registered, "SYSTEM"/"stop" returns the
// same handle, and the new text and flag are dropped.
int32_t AddLocked(Registry& pReg, const QString& pGroup, const QString& pKey, const QString& pText, int32_t pFlag) {
  const QString gk = pGroup.toLower() + QLatin1Char('\n') + pKey.toLower();
  auto it = pReg.ByGroupKey.find(gk);
  if (it != pReg.ByGroupKey.end()) return it.value();
  pReg.Messages.push_back(Message{pGroup, pKey, pText, pFlag});
  int32_t handle = static_cast<int32_t>(pReg.Messages.size());
  pReg.ByGroupKey.insert(gk, handle);
  // Only a key's first registration, in whatever group, enters ByKey, so LookupError keeps
  // answering that handle after another group reuses the key.
  if (!pReg.ByKey.contains(pKey.toLower())) pReg.ByKey.insert(pKey.toLower(), handle);
  return handle;
}

const Message* FindLocked(Registry& pReg, int32_t pNumber) {
  // Inverts ErrNumber in 64 bits so the subtraction cannot overflow: kFirstNumber + 2 gives handle
  // 3, that is index 2. A number below kFirstNumber or past the last message gives null.
  int64_t handle = static_cast<int64_t>(pNumber) - CErrorService::kFirstNumber + 1;
  if (handle < 1 || handle > static_cast<int64_t>(pReg.Messages.size())) return nullptr;
  return &pReg.Messages[static_cast<size_t>(handle - 1)];
}
}  // namespace

int32_t CErrorService::RegisterError(const QString& pGroup, const QString& pKey, const QString& pText, int32_t pFlag,
                                     int32_t& pHandle) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.Lock);
  pHandle = AddLocked(reg, pGroup, pKey, pText, pFlag);
  // The answer is always 0; the result is the handle in pHandle.
  return 0;
}

int32_t CErrorService::SystemError(const char* pKey, const char* pText) {
  int32_t handle = 0;
  RegisterError(QStringLiteral("System"), QString::fromLatin1(pKey), QString::fromLatin1(pText), 0, handle);
  return ErrNumber(handle);
}

int32_t CErrorService::ErrNumber(int32_t pHandle) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.Lock);
  // An unknown handle is replaced rather than refused, so the answer is always the number of a
  // registered message.
  if (pHandle < 1 || pHandle > static_cast<int32_t>(reg.Messages.size())) {
    if (reg.UnknownHandle == 0)
      reg.UnknownHandle = AddLocked(reg, QStringLiteral("System"), QStringLiteral("UnknownHandle"),
                                    QStringLiteral("Unknown error handle"), 0);
    pHandle = reg.UnknownHandle;
  }
  // Handle 1 gives kFirstNumber, and handle 5 gives kFirstNumber + 4.
  return kFirstNumber + pHandle - 1;
}

int32_t CErrorService::LookupError(const QString& pKey, const QString& pText) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.Lock);
  auto it = reg.ByKey.find(pKey.toLower());
  if (it != reg.ByKey.end()) return it.value();
  // LookupError answers a handle, not a number; AddLocked also enters the new key into ByKey, so
  // the next lookup finds it.
  return AddLocked(reg, QStringLiteral("Instrument"), pKey, pText.isEmpty() ? pKey : pText, 0);
}

void CErrorService::Check(int32_t pNumber, const QString& pSource) {
  // The source argument takes no part in the error that is raised.
  Q_UNUSED(pSource);
  if (pNumber != 0) throw KvError(pNumber);
}

QString CErrorService::ErrorText(int32_t pNumber) {
  if (pNumber == 0) return QString();
  Registry& reg = Reg();
  QString text;
  Translator translator = nullptr;
  Message message;
  bool registered = false;
  {
    // The copy is taken inside this scope so that the translator and platform calls below run
    // without the lock.
    std::lock_guard<std::mutex> guard(reg.Lock);
    translator = reg.Translator;
    if (const Message* found = FindLocked(reg, pNumber)) {
      message = *found;
      registered = true;
    }
  }
  if (registered) {
    text = message.Text;
    if (translator) {
      QString translated = translator(message.Group, message.Key);
      // An empty translation keeps the registered English text.
      if (!translated.isEmpty()) text = translated;
    }
  } else {
    // A number outside the registry is looked up in the platform's own table of texts.
    text = PlatformError::Text(pNumber);
    if (text.isEmpty()) text = QStringLiteral("Error %1").arg(pNumber);
  }
  const QString context = PlatformError::Context();
  // The context is appended to any text, whether registered, platform or the plain "Error <n>"
  // form.
  if (!context.isEmpty()) text += QStringLiteral(" (") + context + QLatin1Char(')');
  return text;
}

QString CErrorService::Key(int32_t pNumber) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.Lock);
  const Message* found = FindLocked(reg, pNumber);
  return found ? found->Key : QString();
}

QString CErrorService::Group(int32_t pNumber) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.Lock);
  const Message* found = FindLocked(reg, pNumber);
  return found ? found->Group : QString();
}

int32_t CErrorService::Flag(int32_t pNumber) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.Lock);
  const Message* found = FindLocked(reg, pNumber);
  return found ? found->Flag : 0;
}

// The context is the platform's, so that its own failures (a control
// library that does not load) name what failed as well.
void CErrorService::SetContext(const QString& pContext) { PlatformError::SetContext(pContext); }

QString CErrorService::Context() { return PlatformError::Context(); }

void CErrorService::SetTranslator(Translator pTranslator) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.Lock);
  // Stored under the lock; ErrorText reads it under the same lock before calling it.
  reg.Translator = pTranslator;
}
