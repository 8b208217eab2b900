// lumctl: sends instrument commands to this user's lumserver (starting it
// when none runs) and prints, per command, the result and the answer
// separated by "|". For demonstrations and the fault knobs:
//   lumctl "Set Sim.Noise=5" "Get ExWl"
#include <cstdio>
#include <QCoreApplication>
#include <QStringList>

#include "CLumClient.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    CLumClient client;
    for (const QString& command : app.arguments().mid(1)) {
      QString answer;
      const QString result = client.ExecCommand(command, answer);
      std::printf("%s|%s\n", qPrintable(result), qPrintable(answer));
    }
  } catch (const KvError& e) {
    std::fprintf(stderr, "lumctl: error %d\n", e.Number());
    return 2;
  }
  return 0;
}
