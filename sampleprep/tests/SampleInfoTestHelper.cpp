// A second program on the sample-information file, for the tests that
// need one:
//   take <file> <n> [<most>]
//                           takes records until none is left (or <most>
//                           are taken), giving every n-th back; prints
//                           "kept <line>" for each record it keeps, which
//                           an item then holds
//   write <file> <first> <batch>
//                           a writer that loses nothing: writes records
//                           "R<number>" from <first> on, <batch> at a time,
//                           each batch into a file of its own that takes
//                           the name only while no file has it, until it
//                           is killed
//   hold <file> <work> <step> [<n>]
//                           stops at a step of a take ("take"), of a
//                           give-back of the record it took ("giveback"),
//                           or of the give-back of what ended programs held
//                           ("recover"): prints "at" and waits there until
//                           it is killed. The step "held" is after the
//                           take (of n records, 1 unless given), before an
//                           item holds the record.
//   owner <file>            takes a record, pausing between making its
//                           owner file and locking it (prints "at", goes on
//                           at a line on its input), and then stops as
//                           "hold <file> take held" does.
//   dying <file> <work> <step> [<n> [wait]]
//                           stops as "hold" does, but lets go of the file's
//                           lock first and keeps its owner file locked, as
//                           a program the system ends frees one before the
//                           other: the moment another program may find the
//                           lock free while this one's journal notes its
//                           change. With "wait" it pauses after its takes
//                           (prints "at", goes on at a line on its input),
//                           for another program to change the file first.
//   unheld <file>           takes a record, but from the moment it has left
//                           the file no new file can be made (every
//                           temporary answers "No space left on device"),
//                           so that its journal cannot note it held; prints
//                           "kept <line>", each text the error panel showed
//                           ("shown <text>") and "at", and waits there
//                           until it is killed.
//   letgo <file> <k>        takes three records, then can make no new file
//                           (every temporary answers "No space left on
//                           device") and lets go of the first two as items
//                           hold them, which ends their entries in the
//                           journal in place; stops (prints "at") at the
//                           k-th flush of its journal, after that write,
//                           or says "done" once both let-gos are made, and
//                           waits there until it is killed.
//   recover <file>          gives back what ended programs held beside the
//                           file as a start of sample preparation does,
//                           setting aside what no program wrote, shows its
//                           answer as the start does, prints each failure
//                           named in the error panel ("shown <text>") and
//                           in the event log ("logged <text>"), and exits
//                           with 1 where the answer was not 0
//   aside <file>            as "recover", but stops (prints "at") right
//                           before the second move of a set-aside, once the
//                           first file is in the folder of damaged ones, and
//                           waits there until it is killed.
//   unsynced <file> <work> <n>
//                           the n-th folder sync of a work fails once, as
//                           on a failing disk (0: none): "take" takes a
//                           record and holds it ("kept <line>"), "giveback"
//                           takes one and gives it back ("back"), "letgo"
//                           takes two and lets go of both as items hold
//                           them ("let go"), "recover" gives back what
//                           ended programs held as a start does
//                           ("recovered"); a work that fails prints
//                           "failed <number>". Then it prints how many
//                           folder syncs the work made ("syncs <count>"),
//                           each text the error panel showed ("shown
//                           <text>") and "at", and waits there until it is
//                           killed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <QCoreApplication>
#include <QFile>

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "platform/SafeFile.h"
#include "platform/testsupport/FailingFolderSync.h"
#include "sampleprep/HeldRecords.h"
#include "sampleprep/SampleInfoFile.h"
#include "sampleprep/SamplePrepFct.h"
#include "services/ModAppFct.h"

namespace {
using SampleInfoFile::ERecord;
using SampleInfoFile::EStep;
using SampleInfoFile::EWork;

const QString kSamples = QStringLiteral("[Samples]");

CParamSet Template() {
  CParamSet info;
  info.Add(CParamDef::Make("SampleID", 4, "Sample ID", "", 1, "", "", "", true, 3000, 0), Variant("S"));
  return info;
}

void SayAt() {
  std::printf("at\n");
  std::fflush(stdout);
}

[[noreturn]] void StopHere() {
  SayAt();
  for (;;) ::pause();
}

// The descriptors this program holds open on a file whose path ends in
// pEnd (or holds pPart), by what the system says they name.
bool Names(int pFd, const char* pPart) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", pFd);
  char target[4096];
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  return std::strstr(target, pPart) != nullptr;
}

// Closes this program's descriptor of the file's lock: the lock goes, the
// owner file's stays.
void FreeTheLock() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return;
  while (const dirent* entry = ::readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != ::dirfd(fds) && Names(fd, "/.SampleInfo.Lock")) ::close(fd);
  }
  ::closedir(fds);
}

// For "letgo": no temporary can be made, and the journal's flushes are
// counted, the k-th one stopped at.
bool gNoNewFiles = false;
int gStopAtFlush = 0;
int gFlushes = 0;

// Waits for a line on the input.
void PauseHere() {
  SayAt();
  char line[16];
  if (!std::fgets(line, sizeof line, stdin)) std::exit(4);
}

int Take(const QString& pPath, int pEvery, int pMost) {
  const CParamSet info = Template();
  int taken = 0;
  while (taken < pMost) {
    CParamSet record;
    ERecord found = ERecord::NoneYet;
    SampleInfoFile::STakenRecord held;
    if (const int32_t error = SampleInfoFile::ReadSampleInfoRecord(pPath, kSamples, info, record, found, {}, &held)) {
      std::fprintf(stderr, "take failed: %d\n", error);
      return 1;
    }
    // Another program holds the lock, or gives the last record back.
    if (found == ERecord::NoneYet && QFile::exists(pPath)) continue;
    if (found != ERecord::Taken) return 0;
    if (++taken % pEvery == 0) {
      bool returned = false;
      // A change of an ending program holds the give-back back a moment.
      int32_t error = 0;
      for (int attempt = 0; attempt < 20; ++attempt)
        if ((error = SampleInfoFile::ReturnRecord(pPath, held, returned)) == 0) break;
      if (error != 0 || !returned) {
        std::fprintf(stderr, "give-back failed: %d %s\n", error, qPrintable(held.Text));
        return 1;
      }
      continue;
    }
    std::printf("kept %s\n", qPrintable(held.Text));
    std::fflush(stdout);
    SampleInfoFile::ItemHolds(pPath, held);
  }
  return 0;
}

[[noreturn]] void Write(const QString& pPath, int pFirst, int pBatch) {
  const QByteArray path = QFile::encodeName(pPath);
  const QByteArray own = path + ".writer-" + QByteArray::number(::getpid());
  for (int next = pFirst;; next += pBatch) {
    QByteArray text = "[Samples]\r\nSample ID\r\n";
    for (int i = next; i < next + pBatch; ++i) text += "R" + QByteArray::number(i).rightJustified(5, '0') + "\r\n";
    const int fd = ::open(own.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size() || ::fsync(fd) != 0) std::exit(5);
    ::close(fd);
    while (::link(own.constData(), path.constData()) != 0) {
      if (errno != EEXIST) std::exit(5);
      ::usleep(1000);
    }
    ::unlink(own.constData());
  }
}

int Hold(const QString& pPath, const QString& pWork, const QString& pStep, int pTakes, bool pDying = false,
         bool pWait = false) {
  const QStringList steps{"read", "kept", "changed"};
  const auto stopAt = [&](EWork pAt) {
    SampleInfoFile::SetStepHook([pAt, pDying, step = EStep(steps.indexOf(pStep))](EWork pDoing, EStep pReached) {
      if (pDoing != pAt || pReached != step) return;
      if (pDying) FreeTheLock();
      StopHere();
    });
  };
  if (pWork == "recover") {
    stopAt(EWork::Recovery);
    SampleInfoFile::GiveBackAbandoned(pPath);
    return 3;
  }
  if (pWork == "take" && pStep != "held") stopAt(EWork::Take);
  if (pWork == "owner") HeldRecords::SetOwnerHook(PauseHere);
  SampleInfoFile::STakenRecord held;
  for (int take = 0; take < pTakes;) {
    CParamSet record;
    ERecord found = ERecord::NoneYet;
    if (SampleInfoFile::ReadSampleInfoRecord(pPath, kSamples, Template(), record, found, {}, &held) != 0) return 1;
    // A writer brings the next records, or another program's change is
    // not finished yet.
    if (found == ERecord::Taken) ++take;
  }
  if (pWork == "take" || pWork == "owner") StopHere();
  if (pWait) PauseHere();
  stopAt(EWork::GiveBack);
  bool returned = false;
  for (int attempt = 0; attempt < 20; ++attempt)
    if (SampleInfoFile::ReturnRecord(pPath, held, returned) == 0) break;
  return 3;
}
// For "aside": the moves into the folder of damaged ones are counted, the
// second one stopped at.
bool gStopAtSecondAside = false;
int gAsides = 0;

int Recover(const QString& pPath) {
  const int32_t error = SampleInfoFile::GiveBackAbandoned(pPath);
  if (error != 0) SamplePrepFct::ReportFailure(CErrorService::ErrorText(error));
  for (const QString& text : CAppServices::ErrorsSince(0)) std::printf("shown %s\n", qPrintable(text));
  for (const QString& text : ModAppFct::ErrorsLoggedSince(-1)) std::printf("logged %s\n", qPrintable(text));
  std::fflush(stdout);
  return error == 0 ? 0 : 1;
}

// Prints a line and sends it on at once.
void Say(const QString& pLine) {
  std::printf("%s\n", qPrintable(pLine));
  std::fflush(stdout);
}

// What a work says: what it did (pDone), or how it failed.
QString Answer(int32_t pError, const QString& pDone) {
  return pError != 0 ? QStringLiteral("failed %1").arg(pError) : pDone;
}

// Takes the next record of the file into pHeld: false where none is taken.
bool TakeOne(const QString& pPath, SampleInfoFile::STakenRecord& pHeld, int32_t& pError) {
  CParamSet info;
  ERecord found = ERecord::NoneYet;
  pError = SampleInfoFile::ReadSampleInfoRecord(pPath, kSamples, Template(), info, found, {}, &pHeld);
  return pError == 0 && found == ERecord::Taken;
}

[[noreturn]] void Unsynced(const QString& pPath, const QString& pWork, int pNth) {
  SafeFile::SetUnsyncedReport(&ModAppFct::ReportUnsynced);
  SampleInfoFile::STakenRecord held[2];
  int32_t error = 0;
  // What the work takes first is no part of it.
  const int first = pWork == "letgo" ? 2 : pWork == "giveback" ? 1 : 0;
  for (int i = 0; i < first; ++i)
    if (!TakeOne(pPath, held[i], error)) Say(Answer(error, QStringLiteral("none")));
  int syncs = 0;
  {
    const CFailingFolderSync failing(pNth);
    if (pWork == "take") {
      const bool taken = TakeOne(pPath, held[0], error);
      Say(Answer(error, taken ? QStringLiteral("kept ") + held[0].Text : QStringLiteral("none")));
    } else if (pWork == "giveback") {
      bool returned = false;
      error = SampleInfoFile::ReturnRecord(pPath, held[0], returned);
      Say(Answer(error, returned ? QStringLiteral("back") : QStringLiteral("not back")));
    } else if (pWork == "letgo") {
      for (const SampleInfoFile::STakenRecord& record : held)
        if (error == 0) error = SampleInfoFile::ItemHolds(pPath, record);
      Say(Answer(error, QStringLiteral("let go")));
    } else {
      Say(Answer(SampleInfoFile::GiveBackAbandoned(pPath), QStringLiteral("recovered")));
    }
    syncs = failing.Count();
  }
  Say(QStringLiteral("syncs %1").arg(syncs));
  for (const QString& text : CAppServices::ErrorsSince(0)) Say(QStringLiteral("shown ") + text);
  StopHere();
}

[[noreturn]] void Unheld(const QString& pPath) {
  SampleInfoFile::SetStepHook([](EWork pWork, EStep pStep) {
    if (pWork == EWork::Take && pStep == EStep::Changed) gNoNewFiles = true;
  });
  SampleInfoFile::STakenRecord held;
  int32_t error = 0;
  const bool taken = TakeOne(pPath, held, error);
  Say(Answer(error, taken ? QStringLiteral("kept ") + held.Text : QStringLiteral("none")));
  for (const QString& text : CAppServices::ErrorsSince(0)) Say(QStringLiteral("shown ") + text);
  StopHere();
}

int LetGo(const QString& pPath, int pStopAt) {
  SampleInfoFile::STakenRecord held[3];
  for (SampleInfoFile::STakenRecord& record : held) {
    CParamSet info;
    ERecord found = ERecord::NoneYet;
    if (SampleInfoFile::ReadSampleInfoRecord(pPath, kSamples, Template(), info, found, {}, &record) != 0 ||
        found != ERecord::Taken)
      return 1;
  }
  gNoNewFiles = true;
  gStopAtFlush = pStopAt;
  for (int i = 0; i < 2; ++i)
    if (SampleInfoFile::ItemHolds(pPath, held[i]) != 0) return 1;
  std::printf("done\n");
  std::fflush(stdout);
  for (;;) ::pause();
}
}  // namespace

// This program's own openat and fdatasync stand in for the C library's,
// for the libraries it loads too, and ask the system as those do.
extern "C" int openat(int pFolder, const char* pName, int pFlags, ...) {
  mode_t mode = 0;
  if (pFlags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, pFlags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (gNoNewFiles && std::strncmp(pName, ".tavrix-save-", 13) == 0) {
    errno = ENOSPC;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_openat, pFolder, pName, pFlags, mode));
}

extern "C" int renameat2(int pFromFolder, const char* pFrom, int pToFolder, const char* pTo,
                         unsigned int pFlags) noexcept {
  if (gStopAtSecondAside && Names(pToFolder, "/.SampleInfo.Damaged") && ++gAsides == 2) StopHere();
  return static_cast<int>(::syscall(SYS_renameat2, pFromFolder, pFrom, pToFolder, pTo, pFlags));
}

extern "C" int fdatasync(int pFd) {
  if (gStopAtFlush > 0 && Names(pFd, "/.SampleInfo.Held.") && ++gFlushes == gStopAtFlush) StopHere();
  return static_cast<int>(::syscall(SYS_fdatasync, pFd));
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if ((args.size() == 4 || args.size() == 5) && args[1] == "take")
    return Take(args[2], args[3].toInt(), args.value(4, QStringLiteral("1000000")).toInt());
  if (args.size() == 5 && args[1] == "write") Write(args[2], args[3].toInt(), args[4].toInt());
  if ((args.size() == 5 || args.size() == 6) && args[1] == "hold")
    return Hold(args[2], args[3], args[4], args.value(5, QStringLiteral("1")).toInt());
  if (args.size() == 3 && args[1] == "owner") return Hold(args[2], QStringLiteral("owner"), QString(), 1);
  if (args.size() >= 5 && args.size() <= 7 && args[1] == "dying")
    return Hold(args[2], args[3], args[4], args.value(5, QStringLiteral("1")).toInt(), true, args.value(6) == "wait");
  if (args.size() == 4 && args[1] == "letgo") return LetGo(args[2], args[3].toInt());
  if (args.size() == 3 && args[1] == "recover") return Recover(args[2]);
  if (args.size() == 3 && args[1] == "unheld") Unheld(args[2]);
  if (args.size() == 5 && args[1] == "unsynced") Unsynced(args[2], args[3], args[4].toInt());
  if (args.size() == 3 && args[1] == "aside") {
    gStopAtSecondAside = true;
    return Recover(args[2]);
  }
  return 2;
}
