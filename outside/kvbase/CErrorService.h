#pragma once
#include <cstdint>
#include <QString>

#include "KvBaseExport.h"
#include "platform/PlatformErrors.h"

// The process-wide registry of messages. A library registers each message
// once (group, key, English text) and keeps the handle; the number under
// which the message is known stays the same for the life of the process.
// Numbers of registered messages are negative (automation's object-error
// range), so they never meet the platform's own small positive numbers.
class KVBASE_EXPORT CErrorService {
 public:
  // Registers a message, or finds it when group and key are known already
  // (the text of the first registration stays). Returns 0.
  static int32_t RegisterError(const QString& pGroup, const QString& pKey, const QString& pText, int32_t pFlag,
                               int32_t& pHandle);
  // Registers (or finds) a message of the group "System" with flag 0 and
  // gives its number: the base library's own messages.
  static int32_t SystemError(const char* pKey, const char* pText);
  // The number of a handle; 0 for an unknown handle is never returned: an
  // unknown handle gives the number of "Unknown error handle".
  static int32_t ErrNumber(int32_t pHandle);
  // The handle of a key, whatever its group, compared without regard to
  // case. An unknown key is registered under the group "Instrument" with
  // pText as its text, so the same key always gives the same number.
  static int32_t LookupError(const QString& pKey, const QString& pText = QString());
  // Raises a number that is not 0 as a KvError; 0 does nothing.
  static void Check(int32_t pNumber, const QString& pSource = QStringLiteral("*"));
  // Display text of a number: a registered message's (localised) text, a
  // platform error's text, or "Error <n>". With a context set (the file or
  // command that failed), it follows in parentheses on the same line, so
  // the text fits a status-bar panel: "File not found (C:/data/a.mth)".
  static QString ErrorText(int32_t pNumber);
  static QString Key(int32_t pNumber);
  static QString Group(int32_t pNumber);
  static int32_t Flag(int32_t pNumber);
  // Names the failing file or command; "" clears.
  static void SetContext(const QString& pContext);
  static QString Context();
  // A translator for registered message texts (the localiser's error
  // messages): key -> text, empty when it has none.
  using Translator = QString (*)(const QString& pGroup, const QString& pKey);
  static void SetTranslator(Translator pTranslator);

  // The first number handed out; numbers count up from here.
  static constexpr int32_t kFirstNumber = static_cast<int32_t>(0x80040000u) + 512 + 1;
};

// Keeps the error context as it is for its own life: a step whose failure
// is passed over (the clean-up after a failure, a lamp switched off whatever
// happened) must not put its command into the message of the failure that
// is reported, which names the first one.
class CErrorContextKeeper {
 public:
  CErrorContextKeeper() : mContext(CErrorService::Context()) {}
  ~CErrorContextKeeper() { CErrorService::SetContext(mContext); }
  CErrorContextKeeper(const CErrorContextKeeper&) = delete;
  CErrorContextKeeper& operator=(const CErrorContextKeeper&) = delete;

 private:
  QString mContext;
};
