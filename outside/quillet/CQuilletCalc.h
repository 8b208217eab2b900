#pragma once
#include <cstdint>
#include <QString>

#include "ICalculatorLink.h"

// The calculator program's object. Send connects to the Quillet program of
// this user, starting it first when none runs, hands it the buffer and
// waits until the program has taken it. The program keeps running after the
// object has gone.
//
// Every failure raises KvError with a message of the group "Quillet": the
// program is missing ("NotFound"), cannot be started or reached or does not
// answer in time ("NotAvailable"), refuses the data ("Refused"), or the
// buffer is empty or larger than a hand-off may be ("BadData", "TooLarge").
// A start that failed names the program in the context, after the system's
// reason or "did not start", and TAVRIX_QUILLET when that chose it; a
// program that did not report its start is ended with what it started.
// The socket's own failures are the base library's (KvLocalService): no
// runtime folder, a path too long, a program of another account at the
// name, which is refused with nothing sent to it.
// Every wait goes through the application clock and has a limit.
class QUILLET_EXPORT CQuilletCalc : public ICalculatorLink {
 public:
  CQuilletCalc() = default;
  void Send(const CDataBuffer& pBuffer) override;
  // Connects as Send does, starting the program when none runs, and asks it
  // to show its window. The program does not answer that request, so this
  // waits only until the request is written.
  void Start() override;

  // The program a client starts: TAVRIX_QUILLET, or "Quillet" beside the
  // running program. Nothing else is ever started.
  static QString Program();
  // The program's socket: TAVRIX_QUILLET_NAME, or "tavrix-quillet"
  // in the user's runtime folder.
  static QString SocketName();
  // Process id of the program this process started last, 0 when none.
  static qint64 StartedPid();
  // How long a start may take before Send gives up (application clock);
  // tests shorten it. 0 restores the default.
  static void SetStartTimeoutMs(int64_t pMs);
};
