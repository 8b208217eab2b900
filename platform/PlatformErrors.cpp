/*
 * Maps the classic error numbers to their display texts and keeps one context string for the whole
 * process, which a mutex guards because any thread may set or read it. Text keeps no state.
 * KvError::what builds its message in a buffer of its own for each thread.
 */
#include "PlatformErrors.h"

#include <cstdio>
#include <mutex>

namespace PlatformError {
// Numbers not in the switch, such as 0 or a negative one, give a null QString, which is the empty
// text the header promises. For example, 53 gives "File not found".
QString Text(int32_t pNumber) {
  switch (pNumber) {
    case InvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case Overflow: return QStringLiteral("Overflow");
    case OutOfMemory: return QStringLiteral("Out of memory");
    case SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case DivisionByZero: return QStringLiteral("Division by zero");
    case TypeMismatch: return QStringLiteral("Type mismatch");
    case BadFileName: return QStringLiteral("Bad file name or number");
    case FileNotFound: return QStringLiteral("File not found");
    case BadFileMode: return QStringLiteral("Bad file mode");
    case FileAlreadyOpen: return QStringLiteral("File already open");
    case DeviceIO: return QStringLiteral("Device I/O error");
    case FileExists: return QStringLiteral("File already exists");
    case DiskFull: return QStringLiteral("Disk full");
    case InputPastEnd: return QStringLiteral("Input past end of file");
    case PermissionDenied: return QStringLiteral("Permission denied");
    case PathFileAccess: return QStringLiteral("Path/File access error");
    case PathNotFound: return QStringLiteral("Path not found");
    case ObjectRequired: return QStringLiteral("Object required");
    case CannotCreateObject: return QStringLiteral("Cannot create object");
    case NoAutomation: return QStringLiteral("Class does not support Automation or does not support expected interface");
    case MemberNotFound: return QStringLiteral("Object doesn't support this property or method");
    case WrongArgCount: return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case AutomationError: return QStringLiteral("Automation error");
    case ObjectVariableNotSet: return QStringLiteral("Object variable or With block variable not set");
    case ServerUnavailable: return QStringLiteral("The remote server machine does not exist or is unavailable");
    case PrinterError: return QStringLiteral("Printer error");
    case ClipboardUnavailable: return QStringLiteral("Can't open Clipboard");
    default: return QString();
  }
}

namespace {
std::mutex gContextLock;
// The string is a function-local static, made on first use; every read and write of it takes
// gContextLock.
QString& ContextText() {
  static QString text;
  return text;
}
}  // namespace

void SetContext(const QString& pContext) {
  std::lock_guard<std::mutex> guard(gContextLock);
  ContextText() = pContext;
}

QString Context() {
  std::lock_guard<std::mutex> guard(gContextLock);
  // Returns a copy taken under the lock, so a later SetContext on another thread leaves the
  // caller's value as it was.
  return ContextText();
}
}  // namespace PlatformError

const char* KvError::what() const noexcept {
  // Because the buffer is per thread, the returned pointer stays valid until that thread's next
  // call. Its 32 bytes hold "error ", any int and the closing zero; for example, KvError(53) gives
  // "error 53".
  thread_local char text[32];
  std::snprintf(text, sizeof text, "error %d", static_cast<int>(mNumber));
  return text;
}
