#pragma once
#include <cstdint>
#include <QByteArray>
#include <QString>

#include "LumServerExport.h"

class QLocalSocket;

// The lumserver's wire form. Every message is a frame: a 32-bit byte count
// (big-endian) and a QDataStream payload. Every request carries a number
// that its reply repeats: a client waits for its reply with its events
// running, so a second request (an emergency stop, a status read) may go
// out while a direct command is still due, and the replies need not come
// in the order of the requests. While a direct command runs the server
// sends a heartbeat every second, so a client can tell a long command from
// a server that stopped answering.
namespace LumProtocol {
enum class EOp : int32_t {
  GetMessageTable = 1,
  BusyText,
  EndOfDataText,
  InSimulation,
  Initialize,
  Reset,
  GetSetupDesc,
  GetCurrentSetup,
  GetInstInfo,
  SetCalibration,
  Locked,
  GetStatus,
  SetLock,
  EmergencyStop,
  ExecCommand,
  StartCommand,
  PollCommand,
  // Text: "name=value" lines, the knobs of the client's environment; each
  // that differs from the instrument's is applied. Result: "" or the answer
  // that refuses a knob, and then none is applied.
  ApplyEnvironment,
};

struct SRequest {
  EOp Op = EOp::BusyText;
  QString Text;      // command text
  QByteArray Bytes;  // buffer handed to the server
  bool Flag = false; // lock or unlock
  int32_t Id = 0;    // the client's number for it; its reply repeats it
};

enum class EKind : int32_t { Reply = 0, Heartbeat = 1 };

struct SReply {
  EKind Kind = EKind::Reply;
  int32_t Id = 0;  // the request's; 0 for a heartbeat
  QString Result;    // "" or a keyed answer; also the text of text operations
  QString Answer;
  QByteArray Bytes;  // buffer written by the server
  int32_t Status = 0;
  double Intensity = 0;
  double Temp = 0;
  bool Flag = false;
  // A failure of the call itself: its number (a platform number), or the
  // key of a registered message, since message numbers are per process.
  int32_t Error = 0;
  QString ErrorKey;
};

// Frames cannot be larger than this; a longer count means a damaged or
// foreign peer and ends the connection.
constexpr int32_t kMaxFrame = 64 * 1024 * 1024;
// A reply or heartbeat must come within this time (real ms).
constexpr int kReplyTimeoutMs = 15000;
constexpr int kHeartbeatMs = 1000;

LUMSERVER_EXPORT QByteArray Frame(const SRequest& pRequest);
LUMSERVER_EXPORT QByteArray Frame(const SReply& pReply);
// Takes one whole frame off the front of pBuffer; false while incomplete.
// pBad is set for a frame that cannot be valid.
LUMSERVER_EXPORT bool TakeFrame(QByteArray& pBuffer, QByteArray& pFrame, bool& pBad);
LUMSERVER_EXPORT bool Decode(const QByteArray& pFrame, SRequest& pRequest);
LUMSERVER_EXPORT bool Decode(const QByteArray& pFrame, SReply& pReply);

// The server's socket for this user: TAVRIX_LUMSERVER_NAME, or
// "tavrix-lumserver" in the user's own runtime folder, so that two
// users never share an instrument server by accident.
LUMSERVER_EXPORT QString SocketName();
}  // namespace LumProtocol
