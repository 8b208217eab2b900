// The instrument server's frames: the bytes of one connection taken apart
// into frames as the server takes them, each request carried out on a fresh
// simulated instrument and its reply framed; and every frame read as a
// reply too, as a client reads what comes back on its socket.
#include "FuzzSupport.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/CLumSocketServer.h"
#include "lumserver/LumProtocol.h"
#include "lumserver/LumSimSettings.h"

using namespace LumProtocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  CLumServerObject object(std::make_shared<CLumInstrument>(SLumSimSettings()));
  QByteArray incoming(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(pSize));
  QByteArray frame;
  bool bad = false;
  while (TakeFrame(incoming, frame, bad)) {
    SReply asReply;
    (void)Decode(frame, asReply);
    SRequest request;
    if (!Decode(frame, request)) break;
    SReply reply;
    (void)CLumSocketServer::Answer(object, request, reply);
    QByteArray sent = Frame(reply);
    QByteArray payload;
    bool tooLong = false;
    SReply back;
    FuzzExpect(TakeFrame(sent, payload, tooLong) && sent.isEmpty() && Decode(payload, back) && back.Id == reply.Id,
               "a reply the server frames reads back whole");
  }
  return 0;
}
