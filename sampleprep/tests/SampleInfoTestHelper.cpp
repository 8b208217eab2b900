// A second program on the sample-information file, for the tests that
// need one:
//   take <file> <n>         takes records until none is left, giving every
//                           n-th back; prints "kept <line>" for each record
//                           it keeps, which an item then holds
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
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <QCoreApplication>
#include <QFile>

#include "kvbase/CParamSet.h"
#include "sampleprep/HeldRecords.h"
#include "sampleprep/SampleInfoFile.h"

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

// Waits for a line on the input.
void PauseHere() {
  SayAt();
  char line[16];
  if (!std::fgets(line, sizeof line, stdin)) std::exit(4);
}

int Take(const QString& pPath, int pEvery) {
  const CParamSet info = Template();
  int taken = 0;
  for (;;) {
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
      const int32_t error = SampleInfoFile::ReturnRecord(pPath, held, returned);
      if (error != 0 || !returned) {
        std::fprintf(stderr, "give-back failed: %d %s\n", error, qPrintable(held.Text));
        return 1;
      }
      continue;
    }
    std::printf("kept %s\n", qPrintable(held.Text));
    SampleInfoFile::ItemHolds(pPath, held);
  }
}

int Hold(const QString& pPath, const QString& pWork, const QString& pStep, int pTakes) {
  const QStringList steps{"read", "kept", "changed"};
  const auto stopAt = [&](EWork pAt) {
    SampleInfoFile::SetStepHook([pAt, step = EStep(steps.indexOf(pStep))](EWork pDoing, EStep pReached) {
      if (pDoing == pAt && pReached == step) StopHere();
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
  for (int take = 0; take < pTakes; ++take) {
    CParamSet record;
    ERecord found = ERecord::NoneYet;
    if (SampleInfoFile::ReadSampleInfoRecord(pPath, kSamples, Template(), record, found, {}, &held) != 0 ||
        found != ERecord::Taken)
      return 1;
  }
  if (pWork == "take" || pWork == "owner") StopHere();
  stopAt(EWork::GiveBack);
  bool returned = false;
  SampleInfoFile::ReturnRecord(pPath, held, returned);
  return 3;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == "take") return Take(args[2], args[3].toInt());
  if ((args.size() == 5 || args.size() == 6) && args[1] == "hold")
    return Hold(args[2], args[3], args[4], args.value(5, QStringLiteral("1")).toInt());
  if (args.size() == 3 && args[1] == "owner") return Hold(args[2], QStringLiteral("owner"), QString(), 1);
  return 2;
}
