/*
 * Encodes requests and replies as QDataStream payloads inside LocalService frames, and decodes
 * them back. Frame and Decode for each type must write and read the same fields in the same order
 * with the same stream version, or the peer reads garbage or rejects the frame.
 */
#include "LumProtocol.h"

#include <QDataStream>
#include <QIODevice>

#include "platform/LocalService.h"

namespace LumProtocol {
namespace {
// Pinned so that both ends encode doubles and strings alike, whatever Qt they run.
constexpr QDataStream::Version kVersion = QDataStream::Qt_6_0;

template <class Fn>
QByteArray Framed(Fn pWrite) {
  QByteArray payload;
  {
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(kVersion);
    // The stream lives only in this scope, so it is done writing before the payload is framed.
    pWrite(out);
  }
  return LocalService::Frame(payload);
}

template <class Fn>
bool Read(const QByteArray& pFrame, Fn pRead) {
  QDataStream in(pFrame);
  in.setVersion(kVersion);
  pRead(in);
  // A frame with bytes left over is refused, as well as a short one.
  return in.status() == QDataStream::Ok && in.atEnd();
}
}  // namespace

QByteArray Frame(const SRequest& pRequest) {
  return Framed([&](QDataStream& out) {
    out << static_cast<qint32>(pRequest.Id) << static_cast<qint32>(pRequest.Op) << pRequest.Text << pRequest.Bytes << pRequest.Flag;
  });
}

QByteArray Frame(const SReply& pReply) {
  return Framed([&](QDataStream& out) {
    out << static_cast<qint32>(pReply.Kind) << static_cast<qint32>(pReply.Id) << pReply.Result << pReply.Answer << pReply.Bytes
        << static_cast<qint32>(pReply.Status) << pReply.Intensity << pReply.Temp << pReply.Flag
        << static_cast<qint32>(pReply.Error) << pReply.ErrorKey;
  });
}

bool TakeFrame(QByteArray& pBuffer, QByteArray& pFrame, bool& pBad) {
  return LocalService::TakeFrame(pBuffer, pFrame, pBad, kMaxFrame);
}

bool Decode(const QByteArray& pFrame, SRequest& pRequest) {
  qint32 id = 0;
  qint32 op = 0;
  const bool ok =
      Read(pFrame, [&](QDataStream& in) { in >> id >> op >> pRequest.Text >> pRequest.Bytes >> pRequest.Flag; });
  pRequest.Id = id;
  pRequest.Op = static_cast<EOp>(op);
  // The fields are filled even on failure; an op outside 1 to 18 makes the request invalid.
  return ok && op >= static_cast<qint32>(EOp::GetMessageTable) && op <= static_cast<qint32>(EOp::ApplyEnvironment);
}

bool Decode(const QByteArray& pFrame, SReply& pReply) {
  qint32 kind = 0;
  qint32 id = 0;
  qint32 status = 0;
  qint32 error = 0;
  const bool ok = Read(pFrame, [&](QDataStream& in) {
    in >> kind >> id >> pReply.Result >> pReply.Answer >> pReply.Bytes >> status >> pReply.Intensity >> pReply.Temp >>
        pReply.Flag >> error >> pReply.ErrorKey;
  });
  pReply.Kind = static_cast<EKind>(kind);
  pReply.Id = id;
  pReply.Status = status;
  pReply.Error = error;
  return ok;
}

QString SocketName() { return LocalService::SocketName("TAVRIX_LUMSERVER_NAME", QStringLiteral("lumserver")); }
}  // namespace LumProtocol
