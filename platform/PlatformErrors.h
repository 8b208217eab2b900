#pragma once
#include <cstdint>
#include <exception>
#include <QString>

// The classic run-time error numbers that automation and file failures keep,
// so that callers can compare against the numbers a lab's scripts know.
namespace PlatformError {
constexpr int32_t InvalidCall = 5;          // invalid procedure call or argument
constexpr int32_t Overflow = 6;
constexpr int32_t OutOfMemory = 7;
constexpr int32_t SubscriptOutOfRange = 9;
constexpr int32_t DivisionByZero = 11;
constexpr int32_t TypeMismatch = 13;
constexpr int32_t BadFileName = 52;
constexpr int32_t FileNotFound = 53;
constexpr int32_t BadFileMode = 54;
constexpr int32_t FileAlreadyOpen = 55;
constexpr int32_t DeviceIO = 57;
constexpr int32_t FileExists = 58;
constexpr int32_t DiskFull = 61;
constexpr int32_t InputPastEnd = 62;
constexpr int32_t PermissionDenied = 70;
constexpr int32_t PathFileAccess = 75;
constexpr int32_t PathNotFound = 76;
constexpr int32_t ObjectRequired = 424;
constexpr int32_t CannotCreateObject = 429;
constexpr int32_t NoAutomation = 430;
constexpr int32_t MemberNotFound = 438;
constexpr int32_t WrongArgCount = 450;
constexpr int32_t AutomationError = 440;
constexpr int32_t ObjectVariableNotSet = 91;
constexpr int32_t ServerUnavailable = 462;
constexpr int32_t PrinterError = 482;
constexpr int32_t ClipboardUnavailable = 521;  // can't open the clipboard

// Display text of a platform error number, "" when the number is not one of them.
QString Text(int32_t pNumber);

// What the last failure was about (the file, command or library that
// failed), shown after the error's text. One per process: the platform
// layer sets it for its own failures, the error service for everybody
// else's. "" clears.
void SetContext(const QString& pContext);
QString Context();
}  // namespace PlatformError

// Every failure travels as a 32-bit number. This is the one exception type
// that carries it; it is thrown through CErrorService::Check or by the
// platform layer for its own classic failures.
class KvError : public std::exception {
 public:
  explicit KvError(int32_t pNumber) : mNumber(pNumber) {}
  int32_t Number() const { return mNumber; }
  const char* what() const noexcept override;

 private:
  int32_t mNumber;
};
