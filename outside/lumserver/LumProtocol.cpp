#include "LumProtocol.h"

#include <unistd.h>

#include <QDataStream>
#include <QIODevice>

namespace LumProtocol {
namespace {
constexpr QDataStream::Version kVersion = QDataStream::Qt_6_0;

template <class Fn>
QByteArray Framed(Fn pWrite) {
  QByteArray payload;
  {
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(kVersion);
    pWrite(out);
  }
  QByteArray frame;
  QDataStream out(&frame, QIODevice::WriteOnly);
  out.setVersion(kVersion);
  out << static_cast<qint32>(payload.size());
  frame += payload;
  return frame;
}

template <class Fn>
bool Read(const QByteArray& pFrame, Fn pRead) {
  QDataStream in(pFrame);
  in.setVersion(kVersion);
  pRead(in);
  return in.status() == QDataStream::Ok && in.atEnd();
}
}  // namespace

QByteArray Frame(const SRequest& pRequest) {
  return Framed([&](QDataStream& out) {
    out << static_cast<qint32>(pRequest.Op) << pRequest.Text << pRequest.Bytes << pRequest.Flag;
  });
}

QByteArray Frame(const SReply& pReply) {
  return Framed([&](QDataStream& out) {
    out << static_cast<qint32>(pReply.Kind) << pReply.Result << pReply.Answer << pReply.Bytes
        << static_cast<qint32>(pReply.Status) << pReply.Intensity << pReply.Temp << pReply.Flag
        << static_cast<qint32>(pReply.Error) << pReply.ErrorKey;
  });
}

bool TakeFrame(QByteArray& pBuffer, QByteArray& pFrame, bool& pBad) {
  pBad = false;
  if (pBuffer.size() < 4) {
    return false;
  }
  QDataStream in(pBuffer);
  in.setVersion(kVersion);
  qint32 size = 0;
  in >> size;
  if (size < 0 || size > kMaxFrame) {
    pBad = true;
    return false;
  }
  if (pBuffer.size() < 4 + size) {
    return false;
  }
  pFrame = pBuffer.mid(4, size);
  pBuffer.remove(0, 4 + size);
  return true;
}

bool Decode(const QByteArray& pFrame, SRequest& pRequest) {
  qint32 op = 0;
  const bool ok = Read(pFrame, [&](QDataStream& in) { in >> op >> pRequest.Text >> pRequest.Bytes >> pRequest.Flag; });
  pRequest.Op = static_cast<EOp>(op);
  return ok && op >= static_cast<qint32>(EOp::GetMessageTable) && op <= static_cast<qint32>(EOp::PollCommand);
}

bool Decode(const QByteArray& pFrame, SReply& pReply) {
  qint32 kind = 0;
  qint32 status = 0;
  qint32 error = 0;
  const bool ok = Read(pFrame, [&](QDataStream& in) {
    in >> kind >> pReply.Result >> pReply.Answer >> pReply.Bytes >> status >> pReply.Intensity >> pReply.Temp >>
        pReply.Flag >> error >> pReply.ErrorKey;
  });
  pReply.Kind = static_cast<EKind>(kind);
  pReply.Status = status;
  pReply.Error = error;
  return ok;
}

QString SocketName() {
  const QString name = qEnvironmentVariable("TAVRIX_LUMSERVER_NAME");
  if (!name.isEmpty()) {
    return name;
  }
  return QStringLiteral("tavrix-lumserver-%1").arg(static_cast<qulonglong>(getuid()));
}
}  // namespace LumProtocol
