// The workbench program on the store TAVRIX_CFG names, for the tests that
// end it in the middle of a run: it starts as the program does, on the
// simulated instrument in its own process, and its user sets the Samples
// tab to two samples started by "Sample Info File" and presses Start. The
// run goes to its end, prints "ended" and goes on as the program does,
// until the system ends it, unless it stops on its way. Its arguments name
// where it stops, each place counted from the start on its own:
//   <command> <n>     just before the workbench sends the instrument
//                     command <command> for the n-th time
//   journal <n> before|after
//                     right before or right after the n-th write of the
//                     journal that keeps the records the program took from
//                     the sample-information file
//   recovery <n> before|after
//                     the same for the journals of programs that ended,
//                     which the program writes as it gives back what they
//                     held (first as it starts)
//   take <n>          right before the n-th take of a record changes the
//                     sample-information file
// There it prints "at" and waits until it is killed; with "on" after a
// place it goes on once a line comes on its standard input; with
// "offline" after a place the instrument goes offline there, which ends
// the run with its item where it is, and the program goes on; with
// "unsynced" after a place the next sync of a folder fails there, once, as
// on a failing disk, and the program goes on. With n = 0 it never stops
// there, and prints the command, "journal" or "take", each time.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>
#include <QApplication>
#include <QFileInfo>

#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvcontrols/KVEntry.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/LumSimSettings.h"
#include "lumserver/testsupport/RecordingServer.h"
#include "platform/ProgIdRegistry.h"
#include "platform/SafeFile.h"
#include "sampleprep/SampleInfoFile.h"
#include "services/ModAppFct.h"
#include "services/ModMain.h"
#include "services/SuiteApplication.h"
#include "workbench/frmMain.h"

namespace {

const QString kJournal = QStringLiteral("journal");
const QString kRecovery = QStringLiteral("recovery");
const QString kTake = QStringLiteral("take");

struct SStop {
  QString What;  // an instrument command, kJournal or kRecovery
  int Nth = 0;
  bool After = false;
  bool GoesOn = false;
  bool GoesOffline = false;
  bool Unsynced = false;
  int Seen = 0;
};

std::shared_ptr<CLumInstrument> gInstrument;

std::vector<SStop>& Stops() {
  static std::vector<SStop> stops;
  return stops;
}

void StopHere(const SStop& pStop) {
  std::printf("at\n");
  std::fflush(stdout);
  char line[8];
  if (pStop.GoesOn && std::fgets(line, sizeof line, stdin)) return;
  for (;;) ::pause();
}

// The next sync of a folder fails, once, as on a failing disk.
void FailNextFolderSync() {
  SafeFile::SetFolderSyncFault([](int) {
    SafeFile::SetFolderSyncFault({});
    return EIO;
  });
}

// pWhat comes; pAfter: a journal write has been made.
void See(const QString& pWhat, bool pAfter) {
  for (SStop& stop : Stops()) {
    if (stop.What != pWhat) continue;
    if (!pAfter) ++stop.Seen;
    if (stop.Nth == 0 && !pAfter) {
      std::printf("%s\n", qPrintable(pWhat));
      std::fflush(stdout);
    } else if (stop.Nth > 0 && stop.Seen == stop.Nth && stop.After == pAfter) {
      if (stop.GoesOffline)
        gInstrument->ApplyEnvironment({QStringLiteral("Offline=1")});
      else if (stop.Unsynced)
        FailNextFolderSync();
      else
        StopHere(stop);
    }
  }
}

void SeeJournalWrite(bool pOwn, bool pAfter) { See(pOwn ? kJournal : kRecovery, pAfter); }

// A take's change of the file comes once its record is noted.
void SeeStep(int pWork, int pStep) {
  if (pWork == static_cast<int>(SampleInfoFile::EWork::Take) && pStep == static_cast<int>(SampleInfoFile::EStep::Kept))
    See(kTake, false);
}

// The places of the arguments pArgs: false for arguments that name none.
bool ReadStops(QStringList pArgs) {
  while (!pArgs.isEmpty()) {
    SStop stop;
    stop.What = pArgs.takeFirst();
    bool number = false;
    stop.Nth = pArgs.isEmpty() ? -1 : pArgs.takeFirst().toInt(&number);
    if (!number || stop.Nth < 0) return false;
    if (stop.What == kJournal || stop.What == kRecovery) {
      const QString when = pArgs.isEmpty() ? QString() : pArgs.takeFirst();
      if (when != QLatin1String("before") && when != QLatin1String("after")) return false;
      stop.After = when == QLatin1String("after");
    }
    if (!pArgs.isEmpty() && pArgs.first() == QLatin1String("on")) {
      pArgs.removeFirst();
      stop.GoesOn = true;
    } else if (!pArgs.isEmpty() && pArgs.first() == QLatin1String("offline")) {
      pArgs.removeFirst();
      stop.GoesOffline = true;
    } else if (!pArgs.isEmpty() && pArgs.first() == QLatin1String("unsynced")) {
      pArgs.removeFirst();
      stop.Unsynced = true;
    }
    Stops().push_back(stop);
  }
  return true;
}

class CStoppingServer : public CRecordingServer {
 public:
  explicit CStoppingServer(std::unique_ptr<IInstrumentServer> pInner)
      : CRecordingServer(std::move(pInner), std::make_shared<QStringList>()) {}
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override {
    See(pCmd, false);
    return CRecordingServer::ExecCommand(pCmd, pAnsw);
  }
  QString StartCommand(const QString& pCmd) override {
    See(pCmd, false);
    return CRecordingServer::StartCommand(pCmd);
  }
};

// The journals' writes and the takes' steps reach the helper through the
// entries of its copy of the sample preparation library, loaded before the
// window loads it (the same library then), so that the writes of the
// start's recovery reach it too. The library stays loaded for the helper's
// life.
bool WatchJournalWrites() {
  void* library = ::dlopen(SAMPLEPREP_STOPS, RTLD_NOW);
  if (!library) return false;
  using FSetHook = void (*)(void (*)(bool, bool));
  using FSetStepHook = void (*)(void (*)(int, int));
  const auto setHook = reinterpret_cast<FSetHook>(::dlsym(library, "TavrixSetJournalHook"));
  const auto setStepHook = reinterpret_cast<FSetStepHook>(::dlsym(library, "TavrixSetStepHook"));
  if (!setHook || !setStepHook) return false;
  setHook(&SeeJournalWrite);
  setStepHook(&SeeStep);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CSuiteApplication app(argc, argv);
  // Virtual time, as in the tests: each of the run's waits (the time
  // drive's reads a second apart) passes at once, on the program's clock
  // and the simulated instrument's alike.
  CAppClock::Install(std::make_unique<CVirtualClock>());
  if (!ReadStops(QCoreApplication::arguments().mid(1))) return 2;
  const auto instrument = std::make_shared<CLumInstrument>(SLumSimSettings::FromEnvironment());
  gInstrument = instrument;
  CInstrumentServerFactory::SetFactory([=]() -> std::unique_ptr<IInstrumentServer> {
    return std::make_unique<CStoppingServer>(std::make_unique<CLumServerObject>(instrument));
  });
  CProgIdRegistry::Instance().AddPluginPath(QFileInfo(QStringLiteral(SAMPLEPREP_STOPS)).path());
  if (!WatchJournalWrites()) return 1;

  CStartupKeys keys;
  keys.AppName = QStringLiteral("KVAcquisition");
  keys.ShortName = QStringLiteral("Acquis");
  // The program's settings, as the built program reads them.
  keys.AppID = QStringLiteral("KVAcquisition");
  keys.Messages = ModMain::WorkbenchMessages();
  if (ModMain::Start(keys) != StartupResult::Ready) return 1;
  frmMain window;
  ModAppFct::State().MainWindow = &window;
  window.Load();
  QWidget* samples = window.SamplePrep().Extender()->Control();
  auto* startOn = samples ? samples->findChild<KVEntry*>(QStringLiteral("KVEStartOn")) : nullptr;
  auto* count = samples ? samples->findChild<KVEntry*>(QStringLiteral("KVENrSamples")) : nullptr;
  if (!startOn || !count) return 1;
  startOn->UserChoose(2);
  count->UserEdit(QStringLiteral("2"));
  window.OnMainToolbar(QStringLiteral("Start"), QString());
  std::fprintf(stderr, "%s\n", qPrintable(window.StatusPanel(2)->text()));
  std::printf("ended\n");
  std::fflush(stdout);
  return app.exec();
}
