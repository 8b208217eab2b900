// The calculator program's frames: the bytes of one connection taken apart
// as the program takes them, each hand-off received by its window, which
// lists its curves and draws the last one. A hand-off is answered taken or
// refused, never both, and a refused one adds nothing.
#include "FuzzSupport.h"
#include "quillet/app/CQuilletReceiver.h"
#include "quillet/app/CQuilletWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  CQuilletWindow window;
  CQuilletReceiver receiver([&](const QByteArray& pBytes) {
    const int before = window.ItemCount();
    const QString why = window.Receive(pBytes);
    if (!why.isEmpty()) {
      FuzzExpect(window.ItemCount() == before, "a refused hand-off adds no curve");
    }
    return why;
  });
  QByteArray incoming(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(pSize));
  QByteArray answer;
  bool close = false;
  receiver.Take(incoming, answer, close);
  FuzzExpect(!close || incoming.isEmpty(), "a connection ended keeps nothing of its data");
  return 0;
}
