// Reports how long the record store takes to save and to load an experiment
// of 100 results (the "Save Experiment" and "Load Experiment" commands'
// calls, ExportRecord and ImportRecord into the experiment the list shows),
// beside references measured in the same run on the same bytes: the file
// written as a plain file, also flushed to the disk and with the SHA-256
// of its bytes taken (what a record file's save cannot do without: it
// must never leave a half-written file, and carries its checksum), and
// read as a plain file, also with its SHA-256 taken (a load checks it).
// The ratios hold on any machine; the times do not.
//
// A fresh page of memory costs tens of microseconds on a busy virtual
// machine; with --fresh-memory the allocator hands freed memory back to the
// system as it does by default, so that every round pays for its pages.
// Without it the memory is kept for the next round, as a long-running
// program's heap keeps it, and the rounds measure the work.
//
// With --first-load every load runs in a process of its own, as the first
// load of a workbench just started: the load (ImportRecord into an empty
// experiment) beside a fresh process's read of the same file with its
// SHA-256, each timed inside its process, with the page faults it took.
// Run: store_bench [--fresh-memory | --first-load]
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <openssl/sha.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "kvbase/CAcqData.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CVector.h"
#include "BenchStore.h"
#include "kvbase/testsupport/BenchReport.h"

namespace {

constexpr int kResults = 100;
constexpr int kItems = 10;     // standards and samples of a result
constexpr int kPoints = 501;   // a wavelength scan of 250 nm at 0.5 nm
constexpr int kRounds = 7;

CParamDefRef Def(const QString& pID, int32_t pType) {
  return CAppServices::NewParamDef(pID, pType, pID, QString(), 1, QString(), QString(), QString(), true, 0, 0);
}

// A result as a wavelength scan leaves it: one axis, one channel, every
// point of every item measured.
std::shared_ptr<CResults> ScanResult(int pNumber) {
  auto method = std::make_shared<CMethAcquis>();
  method->SetName(QStringLiteral("Scan"));
  method->SetAxisCount(1);
  method->SetSubAxisCount(1, 1);
  method->SetAxisDef(1, 1, Def(QStringLiteral("EmWl"), 2));
  method->SetPointCount(1, kPoints);
  for (int p = 1; p <= kPoints; ++p) method->SetPointValue(1, 1, p, 300 + 0.5 * (p - 1));
  method->SetResultDefCount(1);
  method->SetResultDef(1, CAppServices::NewResultDef(QStringLiteral("Int"), 2, QStringLiteral("Int"), QStringLiteral("#"),
                                                     QStringLiteral("0.0000")));
  method->SampleTable()->AddColumn(Def(QStringLiteral("SampleID"), 4));
  auto process = std::make_shared<CProcess>();
  process->SetName(QStringLiteral("Scan"));
  process->SetEntryCount(1);
  process->SetEntry(1, method, 0);
  auto result = std::make_shared<CResults>();
  result->SetName(QStringLiteral("Result %1").arg(pNumber));
  result->SetProcess(process);
  const auto data = result->AcqData(1);
  for (int item = 1; item <= kItems; ++item) {
    CParamSet info;
    info.Add(Def(QStringLiteral("SampleID"), 4), Variant(QStringLiteral("S%1").arg(item)));
    const int32_t n = data->AddSample(info);
    for (int p = 1; p <= kPoints; ++p) data->StoreValues(n, p, 3, CVector({1000.0 * item + p / 7.0}), 0);
    data->SetMeasured(3, n, true);
  }
  return result;
}

double Timed(const std::function<void()>& pStep) {
  QElapsedTimer timer;
  timer.start();
  pStep();
  return timer.nsecsElapsed() / 1e6;
}

// The same SHA-256 as the record files', the processor's instructions.
QByteArray Sha256(const QByteArray& pBytes) {
  QByteArray sum(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
  SHA256(reinterpret_cast<const unsigned char*>(pBytes.constData()) + 4, static_cast<size_t>(pBytes.size() - 4),
         reinterpret_cast<unsigned char*>(sum.data()));
  return sum;
}

long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// One step timed in this fresh process; prints "<ms> <page faults>".
int RunOnce(const std::function<bool()>& pStep) {
  const long faults = PageFaults();
  bool ok = false;
  const double ms = Timed([&] { ok = pStep(); });
  std::printf("%.3f %ld\n", ms, PageFaults() - faults);
  return ok ? 0 : 1;
}

struct SFresh {
  std::vector<double> Ms;
  std::vector<double> Faults;
};

// Runs this program again with pArgs, pRounds times, and gathers what the
// child printed.
SFresh RunFresh(const QString& pProgram, const QStringList& pArgs, int pRounds) {
  SFresh fresh;
  for (int round = 0; round < pRounds; ++round) {
    QProcess child;
    child.start(pProgram, pArgs);
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
      std::printf("%s %s failed\n", qPrintable(pProgram), qPrintable(pArgs.join(' ')));
      continue;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2) continue;
    fresh.Ms.push_back(figures[0].toDouble());
    fresh.Faults.push_back(figures[1].toDouble());
  }
  if (fresh.Ms.empty()) fresh = {{0}, {0}};
  return fresh;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--load-once" && argc == 4) {
    QCoreApplication app(argc, argv);
    CDBProxy store(QString::fromLocal8Bit(argv[2]));
    store.Setup(QString());
    auto shown = std::make_shared<CExperiment>();
    return RunOnce([&] { return store.ImportRecord(QString::fromLocal8Bit(argv[3]), shown) == 0; });
  }
  if (mode == "--read-once" && argc == 3) {
    QCoreApplication app(argc, argv);
    return RunOnce([&] {
      QFile file(QString::fromLocal8Bit(argv[2]));
      return file.open(QIODevice::ReadOnly) && !Sha256(file.readAll()).isEmpty();
    });
  }
  const bool firstLoad = mode == "--first-load";
  if (mode != "--fresh-memory" && !firstLoad) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const std::unique_ptr<CDBProxy> made = MakeBenchStore(dir);
  if (!made) return 1;
  CDBProxy& store = *made;
  // The store's configuration, for the fresh processes that load from it.
  const QString cfg = BenchStoreConfig(dir);

  if (firstLoad) {
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("first load of an experiment, each in a fresh process, beside a fresh process's read of the file\n"
                "with its SHA-256 (median ms, and page faults)\n");
    for (const int results : {kResults / 4, kResults}) {
      auto experiment = std::make_shared<CExperiment>();
      experiment->SetName(QStringLiteral("Bench"));
      for (int r = 1; r <= results; ++r) experiment->Add(ScanResult(r));
      const QString path = dir.filePath(QStringLiteral("First%1.exp").arg(results));
      if (store.ExportRecord(path, experiment) != 0) return 1;
      const SFresh load = RunFresh(self, {QStringLiteral("--load-once"), cfg, path}, kRounds);
      const SFresh read = RunFresh(self, {QStringLiteral("--read-once"), path}, kRounds);
      std::printf("  %3d results, %5.1f MB: load %7.1f ms (%5.0f faults), read with SHA-256 %7.1f ms (%5.0f faults), "
                  "load / read %5.2f\n",
                  results, QFileInfo(path).size() / 1e6, Median(load.Ms), Median(load.Faults), Median(read.Ms),
                  Median(read.Faults), Median(load.Ms) / Median(read.Ms));
    }
    return 0;
  }

  auto experiment = std::make_shared<CExperiment>();
  experiment->SetName(QStringLiteral("Bench"));
  for (int r = 1; r <= kResults; ++r) experiment->Add(ScanResult(r));
  const QString path = dir.filePath(QStringLiteral("Bench.exp"));
  const QString plain = dir.filePath(QStringLiteral("Plain.bin"));
  if (store.ExportRecord(path, experiment) != 0) return 1;
  QFile saved(path);
  if (!saved.open(QIODevice::ReadOnly)) return 1;
  const QByteArray bytes = saved.readAll();
  saved.close();

  // The list's experiment, which a load replaces, holds an experiment of
  // the same size already.
  auto shown = std::make_shared<CExperiment>();
  if (store.ImportRecord(path, shown) != 0) return 1;

  std::vector<double> save, load, write, writeChecked, read, readChecked;
  for (int round = 0; round < kRounds; ++round) {
    save.push_back(Timed([&] { store.ExportRecord(path, experiment); }));
    write.push_back(Timed([&] {
      QFile file(plain);
      file.open(QIODevice::WriteOnly | QIODevice::Truncate);
      file.write(bytes);
    }));
    writeChecked.push_back(Timed([&] {
      const QByteArray sum = Sha256(bytes);
      const int fd = ::open(QFile::encodeName(plain).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      (void)!::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
      (void)!::write(fd, sum.constData(), static_cast<size_t>(sum.size()));
      ::fsync(fd);
      ::close(fd);
    }));
    load.push_back(Timed([&] { store.ImportRecord(path, shown); }));
    read.push_back(Timed([&] {
      QFile file(path);
      file.open(QIODevice::ReadOnly);
      const QByteArray all = file.readAll();
      if (all.size() != bytes.size()) std::printf("short read\n");
    }));
    readChecked.push_back(Timed([&] {
      QFile file(path);
      file.open(QIODevice::ReadOnly);
      if (Sha256(file.readAll()).isEmpty()) std::printf("no checksum\n");
    }));
  }
  if (shown->Count() != kResults) std::printf("the load gave %d results\n", shown->Count());

  std::printf("experiment of %d results, %.1f MB (%s)\n", kResults, bytes.size() / 1e6,
              mode == "--fresh-memory" ? "memory handed back to the system" : "freed memory kept for reuse");
  const auto row = [](const char* pWhat, double pMs) { std::printf("%-58s median %7.1f ms\n", pWhat, pMs); };
  const auto ratio = [](const char* pWhat, double pRatio) { std::printf("%-58s        %7.2f\n", pWhat, pRatio); };
  row("save (ExportRecord)", Median(save));
  row("reference: plain write", Median(write));
  row("reference: plain write with SHA-256, flushed to the disk", Median(writeChecked));
  row("load (ImportRecord into the shown experiment)", Median(load));
  row("reference: plain read", Median(read));
  row("reference: plain read with SHA-256", Median(readChecked));
  ratio("save / plain write", Median(save) / Median(write));
  ratio("save / plain write with SHA-256, flushed", Median(save) / Median(writeChecked));
  ratio("load / plain read", Median(load) / Median(read));
  ratio("load / plain read with SHA-256", Median(load) / Median(readChecked));
  return 0;
}
