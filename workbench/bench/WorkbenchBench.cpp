// Not a test: reports what the workbench costs where it used to keep the
// user or the instrument waiting, each figure beside a reference measured
// in the same run. The ratios hold on any machine; the times do not.
//
//   CrashCopy     the crash copy of a 3D run, batch by batch (maps of 100
//                 x points by 499 and by 700 y steps, four 901 x 61 maps):
//                 its cost per batch at the start and the end of the run,
//                 beside the whole copy written on every batch, and its
//                 share of the instrument's time with the syncs of its
//                 folder that make its names durable, counted
//   CrashCopyRunBench  time drives, wavelength scans and 3D maps of two
//                 sizes each through the window: the whole run's CPU time
//                 in % of the instrument's time with the crash copy
//                 following every batch, beside the same run without the
//                 copy, at the first and the last tenth of the run; and
//                 the copy alone replayed on the run's result from its
//                 start to its session's end, whose start and end make
//                 its names durable by syncing its folder: its CPU time,
//                 and the wall time of its start and end with those syncs,
//                 in % of the instrument's time (goal: under 0.04 % for
//                 time drives, 0.07 % for scans and maps)
//   ScanRunBench  the same runs through the window with the 3D scan module
//                 on the simulated instrument (virtual clock): the
//                 process's CPU time per batch at the start and the end, and
//                 its share of the instrument's time
//   TextExport    the text export of maps and time drives (of one item
//                 and of several, two sizes each), beside std::to_chars
//                 writing the same bytes with each cell's decimals into one
//                 buffer written once, plainly and durably (temporary,
//                 fsync, rename), which shows what the disk adds
//   SpectrumExport the spectrum export (.td) of time drives of three sizes
//                 and of a map, beside std::to_chars writing the same bytes
//                 in shortest form into one buffer written once, the same
//                 two ways
//   SamplesHandOverBench  a result of a time drive of 96, 1000 and 3000
//                 items on the Samples tab: Save Data right after an edit
//                 there and leaving the tab after one, beside Save Data
//                 with another tab shown (the difference is the hand-over),
//                 per item too, which shows whether it grows linearly; and
//                 what the tab shown adds to a save without an edit (the
//                 item counts TAVRIX_BENCH_ITEMS lists instead: "96 500")
//   LargeResultBench  a result of 96, 1000 and 3000 items of each
//                 acquisition module (time drive, wavelength scan, 3D scan,
//                 read) through the window with the calculation and
//                 presentation modules: Load Data and what each module's
//                 share of it costs (the result shown, the statistics, the
//                 report's table), leaving the Samples tab after an edit,
//                 Save Data in each format beside a plain write of its
//                 bytes, Send Curves with one and with every curve
//                 selected; each beside its figure at the first size scaled
//                 to the last, which shows whether it grows linearly
//   ReadResultBench  a read result of 100, 1000 and 10000 items measured
//                 item by item through the window, Save Data as a result
//                 file, as text and as a spectrum file, each beside a plain
//                 write of its bytes, Load Data beside a plain read of the
//                 file with its SHA-256: microseconds an item at each size
//                 beside those at the first, and bytes an item of each
//                 file (the item counts TAVRIX_BENCH_READ_ITEMS lists
//                 instead)
//   LoadExperimentBench  Load Experiment of 100 results (wavelength scans
//                 of 10 samples of 501 points, 20 MB) through the window,
//                 and the store's load alone, beside a plain read of the
//                 file with its SHA-256
//   AddResult     a result added to the experiment's list, at 20, 500 and
//                 2000 results, all of one name (each new one counted on)
//                 and all of their own names, beside the add at 20
//   FirstPaint    the window's first paint after it is shown, beside a bare
//                 window's show and paint (real clock; with DISPLAY and
//                 QT_QPA_PLATFORM=xcb on a real display)
//
// Run: workbench_bench [--gtest_filter=Bench.TextExport]; the benches run
// one after the other in one process, like a test program's cases.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#include <openssl/sha.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include "kvbase/AppClock.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CSpectrumFile.h"
#include "kvbase/CVector.h"
#include "kvbase/KvNoValue.h"
#include "kvbase/testsupport/TestClock.h"
#include "kvcontrols/C1Tab.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "kvbase/CRecord.h"
#include "workbench/CrashCopy.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"
#include "workbench/controls/testsupport/GridTyping.h"
#include "workbench/ExportAscii.h"
#include "platform/ModalDialog.h"
#include "quillet/testsupport/QuilletTestSupport.h"
#include "services/ModInst.h"
#include "services/ModMain.h"
#include "workbench/testsupport/HostedModuleTest.h"
#include "kvbase/testsupport/BenchReport.h"
#include "platform/SafeFile.h"

namespace {

// The 3D scan's x step and its default scan speed: the instrument spends
// 0.5 / (1200 / 60) s on every x point.
constexpr double kXStep = 0.5;
constexpr double kSecondsPerPoint = kXStep / (1200.0 / 60.0);

// x from 300 nm; y from YStart in steps of YStep, the emission where
// YEmission (x then scans the excitation: the emission's range holds 700
// steps of 1 nm), else the excitation.
struct SMapRun {
  const char* Name;
  int Items;
  int XCount;
  int YCount;
  double YStart = 250;
  double YStep = 2;
  bool YEmission = false;
};
const SMapRun kMapRuns[] = {{"one 100 x 499 map", 1, 100, 499, 250, 1},
                            {"four 901 x 61 maps", 4, 901, 61},
                            {"one 100 x 700 map", 1, 100, 700, 200, 1, true}};

// The median of the first and of the last tenth of a run's batches.
std::pair<double, double> StartAndEnd(const std::vector<double>& pBatches) {
  if (pBatches.empty()) return {0, 0};
  const size_t tenth = std::max<size_t>(1, pBatches.size() / 10);
  return {Median({pBatches.begin(), pBatches.begin() + static_cast<std::ptrdiff_t>(tenth)}),
          Median({pBatches.end() - static_cast<std::ptrdiff_t>(tenth), pBatches.end()})};
}

double CpuMs(clockid_t pClock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec now{};
  clock_gettime(pClock, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

CParamDefRef Def(const QString& pID, const QString& pFormat) {
  return CAppServices::NewParamDef(pID, CParamDef::TypeNumber, pID, QStringLiteral("nm"), 1, pFormat, QString(),
                                   QString(), true, 0, 0);
}

// A result as the 3D scan leaves it: x the emission at 0.5 nm, y the
// excitation, one channel without a format; items added as they are
// measured.
std::shared_ptr<CResults> MapResult(const SMapRun& pRun) {
  auto method = std::make_shared<CMethAcquis>();
  method->SetName(QStringLiteral("Map"));
  method->SetAxisCount(2);
  for (int axis = 1; axis <= 2; ++axis) {
    method->SetSubAxisCount(axis, 1);
    method->SetAxisDef(axis, 1, Def(axis == 1 ? QStringLiteral("EmWl") : QStringLiteral("ExWl"), QStringLiteral("0.0")));
  }
  method->SetPointCount(1, pRun.XCount);
  for (int x = 1; x <= pRun.XCount; ++x) method->SetPointValue(1, 1, x, 300 + kXStep * (x - 1));
  method->SetPointCount(2, pRun.YCount);
  for (int y = 1; y <= pRun.YCount; ++y) method->SetPointValue(2, 1, y, pRun.YStart + pRun.YStep * (y - 1));
  method->SetResultDefCount(1);
  method->SetResultDef(1, CAppServices::NewResultDef(QStringLiteral("Int"), 2, QStringLiteral("Int"), QStringLiteral("#"),
                                                     QString()));
  method->SampleTable()->AddColumn(Def(QStringLiteral("SampleID"), QString()));
  auto process = std::make_shared<CProcess>();
  process->SetEntryCount(1);
  process->SetEntry(1, method, 0);
  auto result = std::make_shared<CResults>();
  result->SetName(QStringLiteral("Map"));
  result->SetProcess(process);
  return result;
}

// A measured intensity: noise-like digits, as the instrument's are.
double Intensity(int pItem, int pX, int pY) { return 1000.0 * pItem + pX * 1.37 + pY / 3.0 + (pX * 7919 % 101) / 97.0; }

int AddItem(CAcqData& pData, int pItem) {
  CParamSet info;
  info.Add(Def(QStringLiteral("SampleID"), QString()), Variant(QStringLiteral("S%1").arg(pItem)));
  return pData.AddSample(info);
}

void StoreStep(CAcqData& pData, int pItem, int pY, const SMapRun& pRun) {
  CVector value;
  value.Resize(1);
  for (int x = 1; x <= pRun.XCount; ++x) {
    value.SetItem(1, Intensity(pItem, x, pY));
    pData.StoreMapValues(pItem, x, pY, CAcqData::ResSample, value);
  }
  pData.SetMeasured(CAcqData::ResSample, pItem, true);
}

// Counts the syncs of folders (SafeFile::SyncFolder) while it lives.
class CSyncCount {
 public:
  CSyncCount() : mPrevious(SafeFile::SetFolderSyncHook([this](int) { ++mCount; })) {}
  ~CSyncCount() { SafeFile::SetFolderSyncHook(std::move(mPrevious)); }
  CSyncCount(const CSyncCount&) = delete;
  CSyncCount& operator=(const CSyncCount&) = delete;
  int Count() const { return mCount; }

 private:
  SafeFile::FFolderSync mPrevious;
  int mCount = 0;
};

class Bench : public HostedModuleTest {};

TEST_F(Bench, CrashCopy) {
  for (const SMapRun& run : kMapRuns) {
    const auto result = MapResult(run);
    const auto data = result->AcqData(1);
    CCrashCopy copy(mDir.path(), QStringLiteral("bench"));
    // The copy's folder syncs, not the reference's.
    const CSyncCount syncs;
    int copySyncs = 0;
    const QString path = copy.Path();
    const QString whole = mDir.filePath(QStringLiteral("Whole.res"));
    // Wall time (the copy waits for the disk) and CPU time per batch.
    std::vector<double> appended, appendedCpu;
    std::vector<double> rewritten, rewrittenCpu;
    QElapsedTimer timer;
    for (int item = 1; item <= run.Items; ++item) {
      AddItem(*data, item);
      for (int y = 1; y <= run.YCount; ++y) {
        StoreStep(*data, item, y, run);
        timer.start();
        double cpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        const int before = syncs.Count();
        copy.Update(result);
        appended.push_back(timer.nsecsElapsed() / 1e6);
        copySyncs += syncs.Count() - before;
        appendedCpu.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu);
        // The reference: the whole result written again, as every batch
        // used to be.
        timer.start();
        cpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        if (CDataServices::SaveRecordFile(whole, *result) != 0) ADD_FAILURE() << "no whole copy";
        rewritten.push_back(timer.nsecsElapsed() / 1e6);
        rewrittenCpu.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu);
      }
    }
    std::shared_ptr<CRecord> read;
    if (CDataServices::LoadRecordFile(path, read) != 0 ||
        std::static_pointer_cast<CResults>(read)->AcqData(1)->RecordCount() != data->RecordCount())
      ADD_FAILURE() << "the crash copy does not hold the run";
    const double instrumentMs = run.Items * run.YCount * run.XCount * kSecondsPerPoint * 1000;
    double appendedTotal = 0;
    double rewrittenTotal = 0;
    for (double t : appended) appendedTotal += t;
    for (double t : rewritten) rewrittenTotal += t;
    const auto [firstNew, lastNew] = StartAndEnd(appended);
    const auto [firstOld, lastOld] = StartAndEnd(rewritten);
    const auto [firstNewCpu, lastNewCpu] = StartAndEnd(appendedCpu);
    const auto [firstOldCpu, lastOldCpu] = StartAndEnd(rewrittenCpu);
    std::printf("crash copy, %s (%zu batches, %.0f s of instrument time, %.1f MB at the end)\n", run.Name,
                appended.size(), instrumentMs / 1000, QFile(whole).size() / 1e6);
    std::printf("  %-40s first batches %7.2f ms (CPU %6.2f), last %7.2f ms (CPU %6.2f); all %6.0f ms = %.3f %% of "
                "instrument time, with %d folder syncs (goal under 0.07 %%)\n",
                "crash copy (growth appended)", firstNew, firstNewCpu, lastNew, lastNewCpu, appendedTotal,
                100 * appendedTotal / instrumentMs, copySyncs);
    std::printf("  %-40s first batches %7.2f ms (CPU %6.2f), last %7.2f ms (CPU %6.2f); all %6.0f ms = %.3f %% of "
                "instrument time\n",
                "reference: the whole result each batch", firstOld, firstOldCpu, lastOld, lastOldCpu, rewrittenTotal,
                100 * rewrittenTotal / instrumentMs);
  }
}

// An instrument object that notes the process's CPU time whenever a scan
// starts, so that the run's cost splits into batches.
class CBatchMarks : public IInstrumentServer {
 public:
  CBatchMarks(std::unique_ptr<IInstrumentServer> pServer, std::vector<double>* pMarks)
      : mServer(std::move(pServer)), mMarks(pMarks) {}
  void GetMessageTable(QByteArray& pBuffer) override { mServer->GetMessageTable(pBuffer); }
  QString BusyText() override { return mServer->BusyText(); }
  QString EndOfDataText() override { return mServer->EndOfDataText(); }
  bool InSimulation() override { return mServer->InSimulation(); }
  void Initialize(const QByteArray& pConfig) override { mServer->Initialize(pConfig); }
  void Reset() override { mServer->Reset(); }
  void GetSetupDesc(QByteArray& pBuffer) override { mServer->GetSetupDesc(pBuffer); }
  void GetCurrentSetup(QByteArray& pBuffer) override { mServer->GetCurrentSetup(pBuffer); }
  void GetInstInfo(QByteArray& pBuffer) override { mServer->GetInstInfo(pBuffer); }
  void SetCalibration(const QByteArray& pCurve) override { mServer->SetCalibration(pCurve); }
  bool Locked() override { return mServer->Locked(); }
  void GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp) override {
    mServer->GetStatus(pStatus, pIntensity, pTemp);
  }
  QString SetLock(bool pLock) override { return mServer->SetLock(pLock); }
  void EmergencyStop() override { mServer->EmergencyStop(); }
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override {
    if (pCmd.startsWith(QLatin1String("Run Scan"), Qt::CaseInsensitive)) mMarks->push_back(CpuMs());
    return mServer->ExecCommand(pCmd, pAnsw);
  }
  QString StartCommand(const QString& pCmd) override { return mServer->StartCommand(pCmd); }
  QString PollCommand(QString& pAnsw) override { return mServer->PollCommand(pAnsw); }

 protected:
  IInstrumentServer& Server() { return *mServer; }
  std::vector<double>* Marks() { return mMarks; }

 private:
  std::unique_ptr<IInstrumentServer> mServer;
  std::vector<double>* mMarks;
};

class ScanRunBench : public HostedModuleTest {
 protected:
  void Run(const SMapRun& pRun) {
    SetUpHosting(QStringLiteral("ZOLKScan3D"), QStringLiteral("ZOLKScan3D.UCScan3D"));
    std::vector<double> marks;
    const auto instrument = mInstrument;
    CInstrumentServerFactory::SetFactory([instrument, &marks]() -> std::unique_ptr<IInstrumentServer> {
      return std::make_unique<CBatchMarks>(std::make_unique<CLumServerObject>(instrument), &marks);
    });
    QWidget& module = OpenWindowWithModule("UCScan3D", 0, pRun.Items);
    if (pRun.YEmission) {
      for (KVEntry* entry : module.findChildren<KVEntry*>(QStringLiteral("KVEScanType"))) {
        if (CLocalizer::ControlIndex(entry) != QStringLiteral("1")) continue;
        entry->SetValue(Variant(QStringLiteral("Excitation")));
        Q_EMIT entry->ItemChosen();
      }
    }
    SetEntry(module, "KVEWLStart", 1, 300);
    SetEntry(module, "KVEWLEnd", 1, 300 + kXStep * (pRun.XCount - 1));
    SetEntry(module, "KVEWLStart", 2, pRun.YStart);
    SetEntry(module, "KVEWLEnd", 2, pRun.YStart + pRun.YStep * (pRun.YCount - 1));
    SetEntry(module, "KVEWLStep", -1, pRun.YStep);
    SetEntry(module, "KVEWLSpeed", -1, 1200);
    marks.clear();
    const int64_t start = TestClock().NowMs();
    const double cpuStart = CpuMs();
    mWindow->StartAcquisition();
    const double cpu = CpuMs() - cpuStart;
    const double instrumentMs = static_cast<double>(TestClock().NowMs() - start);
    const auto data = mWindow->SelectedResult() ? mWindow->SelectedResult()->AcqData(1) : nullptr;
    if (!data || data->RecordCount() != pRun.Items * pRun.XCount * pRun.YCount)
      ADD_FAILURE() << "the run measured " << (data ? data->RecordCount() : 0)
                    << " points: " << CAppServices::ErrorShown().toStdString();
    marks.push_back(CpuMs());
    std::vector<double> batches;
    for (size_t i = 1; i < marks.size(); ++i) batches.push_back(marks[i] - marks[i - 1]);
    const auto [first, last] = StartAndEnd(batches);
    std::printf("3D run through the window, %s: %zu batches, %.0f s of instrument time\n", pRun.Name,
                batches.size(), instrumentMs / 1000);
    std::printf("  CPU per batch: first batches %.2f ms, last %.2f ms (last / first %.2f); whole run %.0f ms = %.3f "
                "%% of instrument time\n",
                first, last, last / first, cpu, 100 * cpu / instrumentMs);
    std::printf("  (the CPU time includes the simulated instrument, which runs in this process)\n");
  }
};

// Runs through the window with the real acquisition modules on the
// simulated instrument (virtual clock): the process's CPU time as a share
// of the instrument's time, with the crash copy following every batch and,
// as the reference, the same run with the copy refused before anything of
// it is written (a folder where the copy's session marker goes), which is
// what the run costs without it.
struct SWindowRun {
  const char* Name;
  const char* ID;
  const char* ProgID;
  const char* ClassName;
  int Standards;
  int Samples;
  std::vector<HostedModuleTest::SEntryValue> Entries;
  double Goal;  // the most the run may cost, in % of the instrument's time
};

const SWindowRun kWindowRuns[] = {
    {"time drive, 4 x 600 s at 0.1 s", "ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive", 0, 4,
     {{"KVEDuration", -1, 600}, {"KVEInterval", -1, 0.1}}, 0.04},
    {"time drive, 1 x 10,000 s at 1 s", "ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive", 0, 1,
     {{"KVEDuration", -1, 10000}, {"KVEInterval", -1, 1}}, 0.04},
    {"wavelength scan, 4 x 250-850 nm at 60 nm/min", "ZOLKWLScan", "ZOLKWLScan.UCWLScan", "UCWLScan", 0, 4,
     {{"KVEWLStart", -1, 250}, {"KVEWLEnd", -1, 850}, {"KVEWLSpeed", -1, 60}}, 0.07},
    {"wavelength scan, 1 x 250-850 nm at 10 nm/min", "ZOLKWLScan", "ZOLKWLScan.UCWLScan", "UCWLScan", 0, 1,
     {{"KVEWLStart", -1, 250}, {"KVEWLEnd", -1, 850}, {"KVEWLSpeed", -1, 10}}, 0.07},
    {"3D, one 100 x 499 map", "ZOLKScan3D", "ZOLKScan3D.UCScan3D", "UCScan3D", 0, 1,
     {{"KVEWLStart", 1, 300}, {"KVEWLEnd", 1, 300 + kXStep * 99}, {"KVEWLStart", 2, 250}, {"KVEWLEnd", 2, 748},
      {"KVEWLStep", -1, 1}, {"KVEWLSpeed", -1, 1200}}, 0.07},
    {"3D, four 901 x 61 maps", "ZOLKScan3D", "ZOLKScan3D.UCScan3D", "UCScan3D", 0, 4,
     {{"KVEWLStart", 1, 300}, {"KVEWLEnd", 1, 300 + kXStep * 900}, {"KVEWLStart", 2, 250}, {"KVEWLEnd", 2, 370},
      {"KVEWLStep", -1, 2}, {"KVEWLSpeed", -1, 1200}}, 0.07},
};

// An instrument object that notes the process's CPU time whenever the
// module reads the instrument's points, so that a run's cost splits into
// its batches.
class CReadMarks : public CBatchMarks {
 public:
  using CBatchMarks::CBatchMarks;
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override {
    if (pCmd.contains(QLatin1String("Intensity"), Qt::CaseInsensitive)) Marks()->push_back(CpuMs());
    return Server().ExecCommand(pCmd, pAnsw);
  }
};

class CrashCopyRunBench : public HostedModuleTest {
 protected:
  struct SFigures {
    double Share = 0;  // % of the instrument's time
    double First = 0;  // CPU ms per batch, first tenth and last tenth
    double Last = 0;
    size_t Batches = 0;
    double InstrumentS = 0;
    // The crash copy alone, replayed on the run's result batch by batch:
    // its share and its CPU ms per batch, first tenth and last tenth.
    double CopyShare = 0;
    double CopyFirst = 0;
    double CopyLast = 0;
    double SerializedShare = 0;
    double SerializedFirst = 0;
    double SerializedLast = 0;
    // The wall time of the replayed copy's start and end, which make its
    // names durable, and the syncs of its folder they made.
    double NamesWallShare = 0;
    int FolderSyncs = 0;
  };
  // Brings a copy of pResult up batch by batch, as the run did: the items
  // as they are, their points stored again pBatches times a share of them,
  // CCrashCopy::Update after each. Returns the CPU ms of each update, the
  // copy's start in the first and its session's end in the last; pSerialized
  // gets those of the reference, pNamesMs the wall time of the start and
  // the end, pSyncs the folder syncs the copy made.
  std::vector<double> ReplayCopy(const CResults& pResult, size_t pBatches, std::vector<double>* pSerialized,
                                 double* pNamesMs, int* pSyncs) {
    const auto full = std::static_pointer_cast<CResults>(pResult.CloneRecord());
    const auto grown = std::static_pointer_cast<CResults>(pResult.CloneRecord());
    const auto data = grown->AcqData(1);
    const auto source = full->AcqData(1);
    for (int32_t resType : {int32_t(CAcqData::ResStandard), int32_t(CAcqData::ResSample)}) {
      const int32_t items = resType == CAcqData::ResStandard ? data->StdCount() : data->SampleCount();
      for (int32_t i = 1; i <= items; ++i) data->RenewItem(resType, i, *data->ItemInfo(resType, i));
    }
    QTemporaryDir dir;
    CCrashCopy copy(dir.path(), QStringLiteral("replay"));
    const CSyncCount syncs;
    QElapsedTimer wall;
    wall.start();
    double started = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    copy.Start(grown);
    started = CpuMs(CLOCK_THREAD_CPUTIME_ID) - started;
    double namesNs = static_cast<double>(wall.nsecsElapsed());
    std::vector<double> updates;
    const int32_t records = source->RecordCount();
    const size_t batches = std::max<size_t>(1, pBatches);
    int32_t next = 1;
    CVector values;
    for (size_t b = 1; b <= batches; ++b) {
      const int32_t last = static_cast<int32_t>(static_cast<int64_t>(records) * static_cast<int64_t>(b) /
                                                static_cast<int64_t>(batches));
      for (; next <= last; ++next) {
        const CAcqRecord& r = source->Record(next);
        values.SetValues(r.Values);
        if (r.Point2 > 0)
          data->StoreMapValues(r.Item, r.Point, r.Point2, r.ResType, values);
        else
          data->StoreValues(r.Item, r.Point, r.ResType, values, r.Extra);
      }
      double cpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
      copy.Update(grown);
      updates.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu + (b == 1 ? started : 0));
      // The reference: what finding the growth cost when it compared bytes,
      // the result's method and the data's method copy serialized.
      cpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
      CDataBuffer frame;
      grown->Process()->Save(frame);
      data->Method()->Save(frame);
      pSerialized->push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu);
    }
    wall.start();
    const double cpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    copy.EndSession();
    updates.back() += CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu;
    *pNamesMs = (namesNs + static_cast<double>(wall.nsecsElapsed())) / 1e6;
    *pSyncs = syncs.Count();
    if (data->RecordCount() != source->RecordCount()) ADD_FAILURE() << "the replay differs from the run";
    return updates;
  }
  SFigures Run(const SWindowRun& pRun, bool pCopyRefused) {
    SetUpHosting(QLatin1String(pRun.ID), QLatin1String(pRun.ProgID));
    std::vector<double> marks;
    const auto instrument = mInstrument;
    CInstrumentServerFactory::SetFactory([instrument, &marks]() -> std::unique_ptr<IInstrumentServer> {
      return std::make_unique<CReadMarks>(std::make_unique<CLumServerObject>(instrument), &marks);
    });
    QWidget& module = OpenWindowWithModule(pRun.ClassName, pRun.Standards, pRun.Samples);
    SetEntries(module, pRun.Entries);
    const QString copy = CCrashCopy::PathFor(mProxy->Directory("Temporary"), mWindowsUser);
    // A folder that holds something, where the session marks the copy as
    // its own: every batch's copy is refused before anything of the result
    // is written.
    const QString marker = CFileUtil::StripExtension(copy) + QStringLiteral(".open");
    if (pCopyRefused) {
      // An earlier run's copy and its marker.
      QFile::remove(copy);
      QFile::remove(marker);
      QDir().mkpath(marker + QStringLiteral("/in the way"));
    }
    marks.clear();
    const int64_t start = TestClock().NowMs();
    const double cpuStart = CpuMs();
    mWindow->StartAcquisition();
    SFigures figures;
    const double cpu = CpuMs() - cpuStart;
    figures.InstrumentS = static_cast<double>(TestClock().NowMs() - start) / 1000;
    if (!CAppServices::ErrorShown().isEmpty()) ADD_FAILURE() << CAppServices::ErrorShown().toStdString();
    if (!pCopyRefused && !QFileInfo(copy).isFile()) ADD_FAILURE() << "no crash copy";
    if (pCopyRefused && (!QFileInfo(marker).isDir() || QFileInfo::exists(copy)))
      ADD_FAILURE() << "the copy was not refused";
    if (pCopyRefused) QDir(marker).removeRecursively();
    marks.push_back(CpuMs());
    std::vector<double> batches;
    for (size_t i = 1; i < marks.size(); ++i) batches.push_back(marks[i] - marks[i - 1]);
    std::tie(figures.First, figures.Last) = StartAndEnd(batches);
    figures.Batches = batches.size();
    figures.Share = 100 * cpu / (figures.InstrumentS * 1000);
    if (!pCopyRefused && mWindow->SelectedResult()) {
      std::vector<double> serialized;
      double namesMs = 0;
      const std::vector<double> updates =
          ReplayCopy(*mWindow->SelectedResult(), figures.Batches, &serialized, &namesMs, &figures.FolderSyncs);
      figures.NamesWallShare = 100 * namesMs / (figures.InstrumentS * 1000);
      double total = 0;
      for (double t : updates) total += t;
      figures.CopyShare = 100 * total / (figures.InstrumentS * 1000);
      std::tie(figures.CopyFirst, figures.CopyLast) = StartAndEnd(updates);
      total = 0;
      for (double t : serialized) total += t;
      figures.SerializedShare = 100 * total / (figures.InstrumentS * 1000);
      std::tie(figures.SerializedFirst, figures.SerializedLast) = StartAndEnd(serialized);
    }
    mWindow.reset();
    ModMain::ExitApplication();
    return figures;
  }
};

TEST_F(CrashCopyRunBench, TimeDrivesScansAndMaps) {
  std::printf("the whole run through the window, CPU time in %% of the instrument's time (the CPU time includes the "
              "simulated instrument, which runs in this process)\n");
  for (const SWindowRun& run : kWindowRuns) {
    const SFigures with = Run(run, false);
    const SFigures without = Run(run, true);
    std::printf("%s: %.0f s of instrument time, %zu batches\n", run.Name, with.InstrumentS, with.Batches);
    std::printf("  %-44s %.4f %% (batches: first tenth %.3f ms, last tenth %.3f ms)\n",
                "with the crash copy after every batch", with.Share, with.First, with.Last);
    std::printf("  %-44s %.4f %% (batches: first tenth %.3f ms, last tenth %.3f ms)\n",
                "reference: the same run without the copy", without.Share, without.First, without.Last);
    std::printf("  %-44s %.2f (goal at most 1.5)\n", "with / without", with.Share / without.Share);
    std::printf("  %-44s %.4f %% (batches: first tenth %.3f ms, last tenth %.3f ms)\n",
                "the crash copy alone, replayed, start to end", with.CopyShare, with.CopyFirst, with.CopyLast);
    std::printf("  %-44s %.4f %% (batches: first tenth %.3f ms, last tenth %.3f ms)\n",
                "reference: the methods serialized each batch", with.SerializedShare, with.SerializedFirst,
                with.SerializedLast);
    std::printf("  %-44s %.2f (goal at most 1.5); goal of the whole run %.2f %%\n",
                "(without + the copy alone) / without", (without.Share + with.CopyShare) / without.Share, run.Goal);
    std::printf("  %-44s %.5f %%, with its %d folder syncs (the copy's goal under %.2f %%)\n",
                "its start and end, wall time", with.NamesWallShare, with.FolderSyncs, run.Goal);
  }
}

TEST_F(ScanRunBench, OneMapOf100x499) { Run(kMapRuns[0]); }
TEST_F(ScanRunBench, FourMapsOf901x61) { Run(kMapRuns[1]); }
TEST_F(ScanRunBench, OneMapOf100x700) { Run(kMapRuns[2]); }

// How a reference writes its bytes: plainly (opened, written, closed), or
// durably, with the least a save that a crash cannot tear or lose needs: a
// new temporary beside the file, written, flushed to the disk (fsync) and
// renamed over the file.
enum class EWrite { Plain, Durable };
void WriteReference(const QString& pPath, const QByteArray& pBytes, EWrite pWrite) {
  const QByteArray path = QFile::encodeName(pPath);
  const QByteArray temporary = pWrite == EWrite::Plain ? path : path + ".reference-tmp";
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool written = fd >= 0 && ::write(fd, pBytes.constData(), static_cast<size_t>(pBytes.size())) == pBytes.size();
  if (pWrite == EWrite::Durable)
    written = written && ::fsync(fd) == 0 && ::rename(temporary.constData(), path.constData()) == 0;
  if (fd >= 0) ::close(fd);
  if (!written) ADD_FAILURE() << "the reference could not write " << pPath.toStdString();
}
const char* const kWriteNames[] = {"reference (written plainly)", "reference written durably"};

// A load's reference: the file at pPath read plainly into pBuffer, as
// large as the file, and its SHA-256 into pSum (SHA256_DIGEST_LENGTH
// bytes), which a load cannot do without.
void ReadReference(const QString& pPath, QByteArray& pBuffer, QByteArray& pSum) {
  QFile file(pPath);
  if (!file.open(QIODevice::ReadOnly) || file.read(pBuffer.data(), pBuffer.size()) != pBuffer.size())
    ADD_FAILURE() << "the file cannot be read";
  SHA256(reinterpret_cast<const unsigned char*>(pBuffer.constData()), static_cast<size_t>(pBuffer.size()),
         reinterpret_cast<unsigned char*>(pSum.data()));
}

// An export's text with its number cells written again by std::to_chars,
// each with the decimals the export shows in that cell: the same bytes, for
// the least a text export can cost. Made from one export's text (its lines
// without numbers, and each cell's decimals) and the cells' values taken
// from the data, before any timing; Write then only converts the numbers
// into one buffer beside the constant text and writes the buffer once,
// plainly or durably.
class CToCharsExport {
 public:
  // pMap: the data is a map, one block of x rows and y columns per item;
  // otherwise one table of rows by point, channels by item.
  CToCharsExport(const QByteArray& pExported, const CAcqData& pData, bool pMap) {
    QByteArray constant;
    bool inRows = false;
    bool headerNext = false;
    std::vector<int> decimals;
    for (const QByteArray& line : pExported.split('\n')) {
      if (line.isEmpty()) break;  // after the last CR LF
      const QByteArray text = line.chopped(1);
      if (inRows && text.isEmpty()) inRows = false;
      if (!inRows) {
        constant += line + '\n';
        if (headerNext) {
          inRows = true;
          headerNext = false;
          mBlocks.push_back({constant.toStdString(), 0});
          constant.clear();
        }
        headerNext = text.startsWith("[SampleData");
        continue;
      }
      ++mBlocks.back().Rows;
      for (const QByteArray& cell : text.split('\t')) {
        if (cell.isEmpty()) continue;
        const qsizetype point = cell.indexOf('.');
        decimals.push_back(cell == "~" ? -1 : point < 0 ? 0 : static_cast<int>(cell.size() - point - 1));
        if (cell.contains('e')) ADD_FAILURE() << "a cell the reference cannot write: " << cell.toStdString();
      }
    }
    mTail = constant.toStdString();
    const std::vector<double> values = Cells(pData, pMap);
    if (values.size() != decimals.size()) ADD_FAILURE() << "the export holds other cells than the data";
    for (size_t c = 0; c < std::min(values.size(), decimals.size()); ++c) mCells.push_back({values[c], decimals[c]});
    mRowCells = RowCount() > 0 ? mCells.size() / static_cast<size_t>(RowCount()) : 0;
  }

  QByteArray Write(const QString& pPath, EWrite pWrite) const {
    // Room for the constant text and the longest cell of each: a number of
    // up to 17 digits before and as many decimals as its cell shows, a TAB,
    // and each row's CR LF.
    size_t size = mTail.size() + 2 * static_cast<size_t>(RowCount());
    for (const SBlock& block : mBlocks) size += block.Before.size();
    for (const SCell& cell : mCells) size += 20 + static_cast<size_t>(std::max(cell.Decimals, 0));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    char* at = out.data();
    char* const last = at + size;
    auto cell = mCells.begin();
    for (const SBlock& block : mBlocks) {
      at = std::copy(block.Before.begin(), block.Before.end(), at);
      for (int r = 0; r < block.Rows; ++r) {
        for (size_t c = 0; c < mRowCells; ++c, ++cell) {
          if (cell->Decimals < 0)
            *at++ = '~';
          else
            at = std::to_chars(at, last, cell->Value, std::chars_format::fixed, cell->Decimals).ptr;
          *at++ = '\t';
        }
        *at++ = '\r';
        *at++ = '\n';
      }
    }
    at = std::copy(mTail.begin(), mTail.end(), at);
    out.truncate(at - out.data());
    WriteReference(pPath, out, pWrite);
    return out;
  }

 private:
  struct SBlock {
    std::string Before;  // the lines before the block's rows
    int Rows;
  };
  struct SCell {
    double Value;
    int Decimals;  // -1: the missing value "~"
  };
  int RowCount() const {
    int rows = 0;
    for (const SBlock& block : mBlocks) rows += block.Rows;
    return rows;
  }
  // The values of the number cells in the order of the text.
  static std::vector<double> Cells(const CAcqData& pData, bool pMap) {
    const int items = pData.SampleCount();
    const int xCount = pData.PointCount(1);
    std::vector<double> cells;
    if (pMap) {
      const int yCount = pData.PointCount(2);
      const size_t rowCells = static_cast<size_t>(yCount + 1);
      cells.assign(static_cast<size_t>(items * xCount) * rowCells, kNoValueNumber);
      for (int32_t r = 1; r <= pData.RecordCount(); ++r) {
        const CAcqRecord& record = pData.MapRecord(r);
        cells[(static_cast<size_t>((record.Item - 1) * xCount + record.Point - 1)) * rowCells +
              static_cast<size_t>(record.Point2)] = record.Values[0];
      }
      for (size_t row = 0; row < static_cast<size_t>(items * xCount); ++row)
        cells[row * rowCells] = pData.AxisValue(1, 1, static_cast<int32_t>(row % static_cast<size_t>(xCount)) + 1);
    } else {
      const int channels = pData.ChannelCount();
      const size_t rowCells = static_cast<size_t>(1 + channels * items);
      cells.assign(static_cast<size_t>(xCount) * rowCells, kNoValueNumber);
      for (int32_t r = 1; r <= pData.RecordCount(); ++r) {
        const CAcqRecord& record = pData.Record(r);
        for (size_t k = 0; k < std::min<size_t>(record.Values.size(), static_cast<size_t>(channels)); ++k)
          cells[static_cast<size_t>(record.Point - 1) * rowCells + 1 + k * static_cast<size_t>(items) +
                static_cast<size_t>(record.Item - 1)] = record.Values[k];
      }
      for (int p = 1; p <= xCount; ++p) cells[static_cast<size_t>(p - 1) * rowCells] = pData.AxisValue(1, 1, p);
    }
    return cells;
  }

  std::vector<SBlock> mBlocks;
  std::vector<SCell> mCells;
  size_t mRowCells = 0;
  std::string mTail;
};

// A time drive as the time drive module leaves it: the time in seconds and
// the intensity without a format, an event channel the points never fill.
std::shared_ptr<CResults> TimeDriveResult(int pSamples, int pPoints) {
  auto method = std::make_shared<CMethAcquis>();
  method->SetName(QStringLiteral("TimeDrive"));
  method->SetAxisCount(1);
  method->SetSubAxisCount(1, 1);
  method->SetAxisDef(1, 1, Def(QStringLiteral("Time"), QString()));
  method->SetPointCount(1, pPoints);
  for (int p = 1; p <= pPoints; ++p) method->SetPointValue(1, 1, p, 0.1 * (p - 1));
  method->SetResultDefCount(2);
  method->SetResultDef(1, CAppServices::NewResultDef(QStringLiteral("Int"), 2, QStringLiteral("Int"), QStringLiteral("#"),
                                                     QString()));
  method->SetResultDef(2, CAppServices::NewResultDef(QStringLiteral("Event"), 1, QStringLiteral("Event"), QString(),
                                                     QString()));
  const CParamDefRef id = CAppServices::NewParamDef(QStringLiteral("SampleID"), CParamDef::TypeText,
                                                   QStringLiteral("Sample ID"), QString(), 1, QString(), QString(),
                                                   QString(), true, 0, 0);
  method->SampleTable()->AddColumn(id);
  auto process = std::make_shared<CProcess>();
  process->SetEntryCount(1);
  process->SetEntry(1, method, 0);
  auto result = std::make_shared<CResults>();
  result->SetName(QStringLiteral("TimeDrive"));
  result->SetProcess(process);
  const auto data = result->AcqData(1);
  data->AddStamp(CDataServices::NewStamp(QStringLiteral("bench"), QStringLiteral("Created"), 1));
  for (int item = 1; item <= pSamples; ++item) {
    CParamSet info;
    info.Add(id, Variant(QStringLiteral("S%1").arg(item)));
    data->AddSample(info);
    for (int p = 1; p <= pPoints; ++p)
      data->StoreValues(item, p, CAcqData::ResSample, CVector({Intensity(item, p % 997, p / 997)}), 0);
    data->SetMeasured(CAcqData::ResSample, item, true);
  }
  return result;
}

// The wall and the thread's CPU times of the runs of one thing.
struct STimes {
  std::vector<double> Wall, Cpu;
  template <class F> void Add(const F& pRun) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    pRun();
    Cpu.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu);
    Wall.push_back(timer.nsecsElapsed() / 1e6);
  }
};

// An export's times beside those of its reference written plainly and
// durably.
void PrintBeside(const std::string& pName, qsizetype pBytes, const STimes& pExported, const STimes (&pWritten)[2]) {
  std::printf("  %s, %.1f MB\n", pName.c_str(), pBytes / 1e6);
  std::printf("    %-34s %6.1f ms (CPU %6.1f)\n", "export", Median(pExported.Wall), Median(pExported.Cpu));
  for (const EWrite write : {EWrite::Plain, EWrite::Durable}) {
    const STimes& times = pWritten[static_cast<int>(write)];
    std::printf("    %-34s %6.1f ms (CPU %6.1f)  export / reference %4.2f (CPU %4.2f)\n",
                kWriteNames[static_cast<int>(write)], Median(times.Wall), Median(times.Cpu),
                Median(pExported.Wall) / Median(times.Wall), Median(pExported.Cpu) / Median(times.Cpu));
  }
}

TEST_F(Bench, TextExport) {
  struct SExport {
    std::string Name;
    std::shared_ptr<CResults> Result;
    bool Map;
  };
  std::vector<SExport> exports;
  for (const SMapRun& run : {SMapRun{"four 901 x 61 maps", 4, 901, 61}, SMapRun{"one 100 x 499 map", 1, 100, 499}}) {
    SExport map{run.Name, MapResult(run), true};
    const auto data = map.Result->AcqData(1);
    data->AddStamp(CDataServices::NewStamp(QStringLiteral("bench"), QStringLiteral("Created"), 1));
    for (int item = 1; item <= run.Items; ++item) {
      AddItem(*data, item);
      for (int y = 1; y <= run.YCount; ++y) StoreStep(*data, item, y, run);
    }
    exports.push_back(std::move(map));
  }
  exports.push_back({"a time drive of 1 sample x 10001 points", TimeDriveResult(1, 10001), false});
  exports.push_back({"a time drive of 1 sample x 100001 points", TimeDriveResult(1, 100001), false});
  exports.push_back({"a time drive of 10 samples x 3600 points", TimeDriveResult(10, 3600), false});
  exports.push_back({"a time drive of 4 samples x 36000 points", TimeDriveResult(4, 36000), false});
  const QString path = mDir.filePath(QStringLiteral("Export.txt"));
  const QString plain = mDir.filePath(QStringLiteral("Plain.txt"));
  std::printf("text export beside the reference: std::to_chars writing the same bytes with each cell's decimals into\n"
              "one buffer, written once, plainly (opened, written, closed); and the same buffer written durably, as\n"
              "the export must (a new temporary, fsync, rename), which shows what the disk adds;\n"
              "wall time, and the thread's CPU time, which a busy machine disturbs less\n");
  for (const SExport& each : exports) {
    const auto data = each.Result->AcqData(1);
    if (const int32_t failure = ExportAscii::ExportDataAscii(path, data); failure != 0)
      ADD_FAILURE() << each.Name << ": the export failed with " << failure;
    QFile exportedFile(path);
    exportedFile.open(QIODevice::ReadOnly);
    const QByteArray exportedText = exportedFile.readAll();
    const CToCharsExport reference(exportedText, *data, each.Map);
    for (const EWrite write : {EWrite::Plain, EWrite::Durable})
      if (reference.Write(plain, write) != exportedText) ADD_FAILURE() << each.Name << ": the reference writes other bytes";
    STimes exported, written[2];
    for (int round = 0; round < 9; ++round) {
      exported.Add([&] {
        if (ExportAscii::ExportDataAscii(path, data) != 0) ADD_FAILURE() << "the export failed";
      });
      for (const EWrite write : {EWrite::Plain, EWrite::Durable})
        written[static_cast<int>(write)].Add([&] { reference.Write(plain, write); });
    }
    PrintBeside(each.Name, exportedText.size(), exported, written);
  }
}

// A spectrum file's text with its numbers written again by std::to_chars
// in their shortest form: the same bytes, for the least the spectrum
// export can cost. Made from an exported file: its lines up to the
// captions stay as they are, and each cell of the rows below is read back
// as the number it holds (the shortest text reads back exactly), before
// any timing.
class CShortestExport {
 public:
  explicit CShortestExport(const QByteArray& pExported) {
    const qsizetype data = pExported.indexOf("[Data]\r\n");
    const qsizetype rows = pExported.indexOf("\r\n", data + 8) + 2;
    if (data < 0 || rows < 2) ADD_FAILURE() << "not a spectrum file";
    mHead = pExported.left(rows);
    for (const QByteArray& line : pExported.mid(rows).split('\n')) {
      if (line.isEmpty()) break;
      const QList<QByteArray> cells = line.chopped(1).split('\t');
      mRowCells = static_cast<size_t>(cells.size());
      for (const QByteArray& cell : cells)
        mCells.push_back(cell == "~" ? kNoValueNumber : std::strtod(cell.constData(), nullptr));
    }
  }
  QByteArray Write(const QString& pPath, EWrite pWrite) const {
    // Room for the head and the longest cell of each: a double's shortest
    // text is at most 24 characters, then a TAB, or CR LF after a row's
    // last.
    const size_t size = static_cast<size_t>(mHead.size()) + mCells.size() * 26;
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    char* at = std::copy(mHead.begin(), mHead.end(), out.data());
    char* const last = out.data() + size;
    for (auto cell = mCells.begin(); cell != mCells.end();) {
      for (size_t c = 0; c < mRowCells; ++c, ++cell) {
        if (*cell == kNoValueNumber)
          *at++ = '~';
        else
          at = std::to_chars(at, last, *cell).ptr;
        *at++ = '\t';
      }
      at[-1] = '\r';
      *at++ = '\n';
    }
    out.truncate(at - out.data());
    WriteReference(pPath, out, pWrite);
    return out;
  }

 private:
  QByteArray mHead;
  std::vector<double> mCells;
  size_t mRowCells = 1;
};

TEST_F(Bench, SpectrumExport) {
  const SMapRun mapRun{"one 100 x 499 map", 1, 100, 499};
  std::vector<std::pair<std::string, std::shared_ptr<CResults>>> exports;
  exports.emplace_back("a time drive of 1 sample x 10001 points", TimeDriveResult(1, 10001));
  exports.emplace_back("a time drive of 1 sample x 100001 points", TimeDriveResult(1, 100001));
  exports.emplace_back("a time drive of 4 samples x 36000 points", TimeDriveResult(4, 36000));
  auto map = MapResult(mapRun);
  const auto mapData = map->AcqData(1);
  mapData->AddStamp(CDataServices::NewStamp(QStringLiteral("bench"), QStringLiteral("Created"), 1));
  AddItem(*mapData, 1);
  for (int y = 1; y <= mapRun.YCount; ++y) StoreStep(*mapData, 1, y, mapRun);
  exports.emplace_back(mapRun.Name, map);
  const QString path = mDir.filePath(QStringLiteral("Export.td"));
  const QString plain = mDir.filePath(QStringLiteral("Plain.td"));
  std::printf("spectrum export (.td) beside the reference: std::to_chars writing the same bytes, each number in its\n"
              "shortest form, into one buffer written once, plainly and durably (a new temporary, fsync, rename);\n"
              "wall time, and the thread's CPU time\n");
  for (const auto& [name, result] : exports) {
    const auto data = result->AcqData(1);
    int32_t failure = 0;
    CSpectrumFile::ExportAcqData(path, *data, QStringLiteral("ZQAscii"), failure);
    if (failure != 0) ADD_FAILURE() << name << ": the export failed with " << failure;
    QFile exportedFile(path);
    exportedFile.open(QIODevice::ReadOnly);
    const QByteArray exportedText = exportedFile.readAll();
    const CShortestExport reference(exportedText);
    for (const EWrite write : {EWrite::Plain, EWrite::Durable})
      if (reference.Write(plain, write) != exportedText) ADD_FAILURE() << name << ": the reference writes other bytes";
    STimes exported, written[2];
    for (int round = 0; round < 9; ++round) {
      exported.Add([&] {
        int32_t error = 0;
        if (CSpectrumFile::ExportAcqData(path, *data, QStringLiteral("ZQAscii"), error) != 0)
          ADD_FAILURE() << "the export failed";
      });
      for (const EWrite write : {EWrite::Plain, EWrite::Durable})
        written[static_cast<int>(write)].Add([&] { reference.Write(plain, write); });
    }
    PrintBeside(name, exportedText.size(), exported, written);
  }
}

TEST_F(Bench, AddResult) {
  const int sizes[] = {20, 500, 2000};
  for (const bool oneName : {true, false}) {
    UCResults list;
    std::vector<double> adds;
    QElapsedTimer timer;
    for (int n = 1; n <= sizes[2]; ++n) {
      Variant::ObjectRef result = CRecordTypes::Create(QStringLiteral("CResults"));
      result->Let(QStringLiteral("Name"), Variant(oneName ? QStringLiteral("Run") : QStringLiteral("Sample %1").arg(n)));
      timer.start();
      list.AddResult(result);
      adds.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (list.Grid()->NrRows() != sizes[2]) ADD_FAILURE() << "the list holds " << list.Grid()->NrRows() << " rows";
    // The median of the ten adds up to each size.
    const auto at = [&adds](int pSize) { return Median({adds.begin() + (pSize - 10), adds.begin() + pSize}); };
    std::printf("a result added to the list, %s\n", oneName ? "all of one name" : "each of its own name");
    for (const int size : sizes)
      std::printf("  %-52s %7.3f ms (%.2f x the add at %d)\n", qPrintable(QStringLiteral("the add at %1 results").arg(size)),
                  at(size), at(size) / at(sizes[0]), sizes[0]);
  }
}

// An acquisition module that shows a result of many items, and how one
// item of it is measured through the window: the module's entries, and the
// extension its spectrum export takes.
struct SLargeRun {
  const char* Name;
  const char* ID;
  const char* ProgID;
  const char* ClassName;
  std::vector<HostedModuleTest::SEntryValue> Entries;
  const char* SpectrumExtension;
};
const SLargeRun kLargeRuns[] = {
    {"a time drive (11 points an item)", "ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive",
     {{"KVEDuration", -1, 10}, {"KVEInterval", -1, 1}}, "td"},
    {"a wavelength scan (11 points an item)", "ZOLKWLScan", "ZOLKWLScan.UCWLScan", "UCWLScan",
     {{"KVEWLStart", -1, 300}, {"KVEWLEnd", -1, 305}, {"KVEWLSpeed", -1, 1500}}, "sp"},
    {"a 3D scan (a map of 3 x 3 points an item)", "ZOLKScan3D", "ZOLKScan3D.UCScan3D", "UCScan3D",
     {{"KVEWLStart", 1, 300}, {"KVEWLEnd", 1, 301}, {"KVEWLStart", 2, 250}, {"KVEWLEnd", 2, 254}, {"KVEWLStep", -1, 2},
      {"KVEWLSpeed", -1, 1200}},
     "sp"},
    {"a read (one reading an item)", "ZOLKRead", "ZOLKRead.UCRead", "UCRead", {}, "sp"},
};

// The window with the suite's sample preparation and an acquisition module
// on the simulated instrument: a result of pItems samples (one measured
// through the window, the others its copies under their own ids), loaded
// by Load Data and shown, the Samples tab open; with pCalcAndReport the
// installation's calculation and presentation modules show it too.
class LargeResultFixture : public HostedModuleTest {
 protected:
  void SetUp() override {
    HostedModuleTest::SetUp();
    // A dialog the bench did not foresee ends at once instead of waiting.
    mRunner = CModalDialog::SetRunner([](QDialog& pDialog) { pDialog.reject(); });
  }
  void TearDown() override {
    CModalDialog::SetRunner(mRunner);
    HostedModuleTest::TearDown();
  }
  void Open(const SLargeRun& pRun, int pItems, bool pCalcAndReport) {
    SetUpHosting(QLatin1String(pRun.ID), QLatin1String(pRun.ProgID), QStringLiteral("ZOLKSamplePrep.UCSamplePrep"));
    if (pCalcAndReport) AddCalcAndReportModules();
    if (HasFatalFailure()) return;
    mInstrument->Initialize({{QStringLiteral("SampleAcc"), Variant(QStringLiteral("{WPR}"))}});
    CAppServices::Wait(30);
    ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
    mWindow = std::make_unique<frmMain>();
    ModAppFct::State().MainWindow = mWindow.get();
    mWindow->Load();
    ModInst::InstrumentRef(1)->SetProp(QStringLiteral("SampleAcc"), Variant(QStringLiteral("WPR")));
    mWindow->OnInstConfigChanged();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetEntries(HostedModule(pRun.ClassName), pRun.Entries);
    if (pCalcAndReport) {
      ASSERT_EQ(mWindow->LoadCalcModule(QStringLiteral("KVCalc")), 0);
      ASSERT_EQ(mWindow->LoadReportModule(QStringLiteral("KVPresent")), 0);
    }
    // One sample in well A1, typed for the run.
    const auto method = std::dynamic_pointer_cast<CMethAcquis>(mWindow->WorkingProcess()->Entry(1)->Method());
    ASSERT_TRUE(method);
    method->SetParamValueOf(QStringLiteral("CalibType"), 4, Variant(QStringLiteral("None")));
    method->SetParamValueOf(QStringLiteral("StartOn"), 4, Variant(QStringLiteral("Keyboard")));
    CGenericList& table = *method->SampleTable();
    table.Clear();
    for (const char* id : {"SampleID", "SamplePos", "Required"})
      table.AddColumn(CParamDef::Make(QLatin1String(id), CParamDef::TypeText, QLatin1String(id), QString(), 1, QString(),
                                      QString(), QString(), true, 0, CParamDef::FlagEditable));
    table.SetRowCount(1);
    table.SetValue(1, 1, Variant(QStringLiteral("S1")));
    table.SetValue(2, 1, Variant(QStringLiteral("A1")));
    table.SetValue(3, 1, Variant(QStringLiteral("False")));
    ASSERT_EQ(mWindow->SamplePrep().LoadMethod(method), 0);
    mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
    const auto measured = mWindow->SelectedResult();
    ASSERT_TRUE(measured && measured->AcqData(1)->SampleCount() == 1 && measured->AcqData(1)->RecordCount() > 0)
        << CAppServices::ErrorShown().toStdString();

    const auto result = std::static_pointer_cast<CResults>(measured->CloneRecord());
    const auto data = result->AcqData(1);
    std::vector<CAcqRecord> points;
    for (int32_t r = 1; r <= data->RecordCount(); ++r) points.push_back(data->Record(r));
    for (int item = 2; item <= pItems; ++item) {
      CParamSet info;
      info.CopyFrom(*data->ItemInfo(CAcqData::ResSample, 1));
      info.SetValueOf(CDataServices::SampleIDKey(), Variant(QStringLiteral("S%1").arg(item)));
      const int32_t n = data->AddSample(info);
      CVector values;
      for (const CAcqRecord& point : points) {
        values.SetValues(point.Values);
        if (point.Point2 > 0)
          data->StoreMapValues(n, point.Point, point.Point2, CAcqData::ResSample, values);
        else
          data->StoreValues(n, point.Point, CAcqData::ResSample, values, point.Extra);
      }
      data->SetMeasured(CAcqData::ResSample, n, true);
    }
    mLoadPath = QDir(ModAppFct::ResultDirectory()).filePath(QStringLiteral("Items.res"));
    ASSERT_EQ(CDataServices::SaveRecordFile(mLoadPath, *result), 0);
    LoadData();
    ASSERT_EQ(mWindow->SelectedResult()->AcqData(1)->SampleCount(), pItems) << CAppServices::ErrorShown().toStdString();
    // The result's method names the modules, which show it.
    ASSERT_EQ(mWindow->DataCalc().Loaded(), pCalcAndReport);
    ASSERT_EQ(mWindow->Report().Loaded(), pCalcAndReport);
    mWindow->show();
    ClickTab(0);
  }
  // The item counts to measure: 96, 1000 and 3000, or those
  // TAVRIX_BENCH_ITEMS lists.
  static std::vector<int> Sizes() {
    std::vector<int> sizes;
    for (const QString& count : qEnvironmentVariable("TAVRIX_BENCH_ITEMS").split(QLatin1Char(' '), Qt::SkipEmptyParts))
      sizes.push_back(count.toInt());
    if (sizes.empty()) sizes = {96, 1000, 3000};
    return sizes;
  }
  // Load Data of the result of many items, from the main toolbar.
  void LoadData() {
    mPrompt.AnswerOpenFile(mLoadPath);
    mWindow->OnMainToolbar(QStringLiteral("LoadData"), QString());
  }
  KVSpread& SampleGrid() const {
    QWidget* module = mWindow->SamplePrep().Extender()->Control();
    KVSpread* grid = module ? module->findChild<KVSpread*>(QStringLiteral("KVSSample")) : nullptr;
    if (!grid) throw std::runtime_error("no sample grid");
    return *grid;
  }
  // The user clicks the tab of that number: 0 the Samples tab, 1 the
  // acquisition's, 3 the report's.
  void ClickTab(int pTab) const { mWindow->NavBar()->Strip()->SetCurrTab(pTab); }
  // The user types a new id for the first sample and leaves the cell.
  void EditFirstId() {
    KVSpread& grid = SampleGrid();
    const int id = grid.ColIndex(CDataServices::SampleIDKey());
    TypeIntoCell(grid, id, 1, QStringLiteral("E%1").arg(++mEdits), true);
  }
  // Save Data from the main toolbar, as a file named Saved with that
  // extension; answers the file's path.
  QString SaveData(const char* pExtension = "res") {
    const QString path = QDir(ModAppFct::ResultDirectory()).filePath(QStringLiteral("Saved.") + QLatin1String(pExtension));
    mPrompt.AnswerSaveFile(path);
    mWindow->OnMainToolbar(QStringLiteral("SaveData"), QString());
    if (!CAppServices::ErrorShown().isEmpty()) ADD_FAILURE() << CAppServices::ErrorShown().toStdString();
    return path;
  }
  QString SavedFirstId() const {
    std::shared_ptr<CRecord> read;
    if (CDataServices::LoadRecordFile(QDir(ModAppFct::ResultDirectory()).filePath(QStringLiteral("Saved.res")), read) != 0)
      return QString();
    return std::static_pointer_cast<CResults>(read)->AcqData(1)->SampleID(1);
  }
  // The medians of one thing, one a size.
  struct SRow {
    std::string Name;
    std::vector<double> Ms;
  };
  // The median of pRounds runs of pRun, wall time, as the next row's
  // figure at this size.
  template <class F> void Time(const std::string& pName, int pRounds, const F& pRun) {
    std::vector<double> times;
    QElapsedTimer timer;
    for (int round = 0; round < pRounds; ++round) {
      timer.start();
      pRun();
      times.push_back(timer.nsecsElapsed() / 1e6);
    }
    Figure(pName, Median(times));
  }
  void Figure(const std::string& pName, double pMs) {
    if (mNext == mRows.size()) mRows.push_back({pName, {}});
    mRows[mNext++].Ms.push_back(pMs);
  }
  void Print(const std::vector<int>& pSizes) const {
    int width = 58;
    for (const SRow& row : mRows) width = std::max(width, static_cast<int>(row.Name.size()));
    std::printf("  %-*s", width, "");
    for (const int size : pSizes) std::printf(" %8d items", size);
    std::printf("   last / first scaled\n");
    for (const SRow& row : mRows) {
      std::printf("  %-*s", width, row.Name.c_str());
      for (const double ms : row.Ms) std::printf(" %11.1f ms", ms);
      if (row.Ms.size() == pSizes.size() && pSizes.size() > 1 && row.Ms.front() > 0)
        std::printf("   %6.2f", row.Ms.back() / (row.Ms.front() * pSizes.back() / pSizes.front()));
      std::printf("\n");
    }
  }
  int mEdits = 0;
  QString mLoadPath;
  CModalDialog::Runner mRunner;
  std::vector<SRow> mRows;
  size_t mNext = 0;
};

class SamplesHandOverBench : public LargeResultFixture {};

TEST_F(SamplesHandOverBench, ResultsOf96To3000Items) {
  const std::vector<int> sizes = Sizes();
  constexpr int kRounds = 5;
  std::printf("the Samples tab's edits handed to a result of many items through the window, with each acquisition\n"
              "module alone and with the installation's calculation and presentation modules loaded (the method names\n"
              "them; the report's tab seen once, then left); median of %d rounds, wall time; last / first scaled: the\n"
              "figure at the last size over that at the first scaled to it (1 grows linearly); goal: the hand-over\n"
              "under 200 ms at 3000 items, growing linearly\n",
              kRounds);
  static const char* const kWith[] = {"", " (calc., report)"};
  for (const SLargeRun& run : kLargeRuns) {
    mRows.clear();
    for (const int items : sizes) {
      mNext = 0;
      // Each figure alone and with the modules, one beside the other.
      std::vector<std::pair<std::string, double>> figures[2];
      for (const bool modules : {false, true}) {
        TearDown();
        SetUp();
        Open(run, items, modules);
        if (HasFatalFailure()) return;
        // The user has looked at the report once: its page has its size.
        if (modules) {
          ClickTab(3);
          ClickTab(0);
        }
        std::vector<double> editSave, leave, tabSave, otherSave;
        QElapsedTimer timer;
        for (int round = 0; round < kRounds; ++round) {
          // Save Data right after an edit on the tab.
          EditFirstId();
          timer.start();
          SaveData();
          editSave.push_back(timer.nsecsElapsed() / 1e6);
          if (SavedFirstId() != QStringLiteral("E%1").arg(mEdits)) ADD_FAILURE() << "the save lacks the edit";
          // Leaving the tab after an edit.
          EditFirstId();
          timer.start();
          ClickTab(1);
          leave.push_back(timer.nsecsElapsed() / 1e6);
          // Save Data without an edit, with another tab shown and with the
          // Samples tab shown.
          timer.start();
          SaveData();
          otherSave.push_back(timer.nsecsElapsed() / 1e6);
          ClickTab(0);
          timer.start();
          SaveData();
          tabSave.push_back(timer.nsecsElapsed() / 1e6);
        }
        const std::string with = kWith[modules];
        figures[modules] = {
            {"Save Data right after an edit on the Samples tab" + with, Median(editSave)},
            {"  reference: Save Data, another tab shown, no edit" + with, Median(otherSave)},
            {"  the edit's hand-over (the difference)" + with, Median(editSave) - Median(otherSave)},
            {"leaving the Samples tab after an edit" + with, Median(leave)},
            {"Save Data, Samples tab shown, no edit, less the reference" + with,
             Median(tabSave) - Median(otherSave)},
        };
      }
      for (size_t row = 0; row < figures[0].size(); ++row)
        for (const auto& alone : figures) Figure(alone[row].first, alone[row].second);
    }
    std::printf("%s\n", run.Name);
    Print(sizes);
  }
}

// The other commands a lab user gives on a result of many items, through
// the window with each acquisition module, the installation's calculation
// and presentation modules loaded: each at every size, beside its figure at
// the first size scaled to the size (what it would cost growing linearly),
// and each Save Data beside a plain write of the bytes it wrote.
class LargeResultBench : public LargeResultFixture {
 protected:
  // The acquisition module's result graph.
  KVGraph* ResultGraph(const SLargeRun& pRun) const {
    return HostedModule(pRun.ClassName).findChild<KVGraph*>(QStringLiteral("KVGResult"));
  }
};

TEST_F(LargeResultBench, OtherPathsOf96To3000Items) {
  const std::vector<int> sizes = Sizes();
  constexpr int kRounds = 3;
  std::printf("a result of many items through the window, the calculation and presentation modules loaded; median of\n"
              "%d rounds, wall time; last / first scaled: the figure at the last size over that at the first scaled\n"
              "to it (1 grows linearly)\n",
              kRounds);
  for (const SLargeRun& run : kLargeRuns) {
    mRows.clear();
    for (const int items : sizes) {
      TearDown();
      SetUp();
      Open(run, items, true);
      if (HasFatalFailure()) return;
      CRecordingCalculator calculator;
      mNext = 0;
      const auto result = [this] { return mWindow->SelectedResult(); };
      // The acquisition tab shown, where the user sees the result.
      ClickTab(1);
      Time("Load Data: the result shown on every tab", kRounds, [&] { LoadData(); });
      if (result()->AcqData(1)->SampleCount() != items) ADD_FAILURE() << "Load Data lost items";
      Time("  the acquisition module shows it", kRounds, [&] {
        if (mWindow->DataAcq().LoadAcqData(result()->AcqData(1)) != 0) ADD_FAILURE() << "the module did not show it";
      });
      const ICalcModule calc = mWindow->DataCalc();
      const IPresentModule report = mWindow->Report();
      Time("  the calculation's statistics of every item", kRounds, [&] {
        if (calc.LoadAcqData(result()->AcqData(1)) != 0 || calc.ReCalculate() != 0) ADD_FAILURE() << "no statistics";
      });
      Time("  the report's table of the statistics", kRounds, [&] {
        if (report.LoadResult(result()) != 0 || report.LoadCalcData(calc.DataRef()) != 0 || report.GenerateReport() != 0)
          ADD_FAILURE() << "no report";
      });
      // Its tab makes the report anew and lays out its page.
      Time("  the report's tab shown and left", kRounds, [&] {
        ClickTab(3);
        ClickTab(1);
      });
      Time("  the report's table of the items, without a calculation", kRounds, [&] {
        if (report.LoadCalcData(Variant()) != 0 || report.GenerateReport() != 0) ADD_FAILURE() << "no report";
      });
      Time("Samples tab: leaving it after an edit", kRounds, [&] {
        ClickTab(0);
        EditFirstId();
        ClickTab(1);
      });
      Time("  reference: leaving it without an edit", kRounds, [&] {
        ClickTab(0);
        ClickTab(1);
      });
      for (const char* extension : {"txt", run.SpectrumExtension, "res"}) {
        QString path;
        Time(std::string("Save Data as .") + extension, kRounds, [&] { path = SaveData(extension); });
        QFile saved(path);
        saved.open(QIODevice::ReadOnly);
        const QByteArray bytes = saved.readAll();
        const QString plain = mDir.filePath(QStringLiteral("Plain.") + QLatin1String(extension));
        Time("  reference: its bytes written plainly", kRounds, [&] { WriteReference(plain, bytes, EWrite::Plain); });
      }
      // Send Curves from the acquisition tab, with one curve selected and
      // with every curve the graph lets the user select.
      mWindow->ShowTab(QStringLiteral("TabSetup"));
      KVGraph* graph = ResultGraph(run);
      for (const bool all : {false, true}) {
        const std::string name = all ? "Send Curves, every curve selected" : "Send Curves, one curve selected";
        if (!graph || graph->CurveCount() == 0) {
          Figure(name, std::nan(""));
          continue;
        }
        graph->SelectCurve(1);
        for (int c = 2; all && c <= graph->CurveCount(); ++c) graph->SelectCurve(c, true);
        const size_t sent = calculator.Sent().size();
        Time(name, kRounds, [&] { mWindow->SendCurvesToCalculator(); });
        if (calculator.Sent().size() != sent + kRounds || !CAppServices::ErrorShown().isEmpty())
          ADD_FAILURE() << "the curves were not sent: " << CAppServices::ErrorShown().toStdString();
      }
    }
    std::printf("%s\n", run.Name);
    Print(sizes);
  }
}

// A read result of many items measured item by item through the window
// (the test sample preparation hands them out, the simulated instrument
// reads each on the virtual clock), saved as a result file, loaded back and
// exported as text and as a spectrum file, all from the main toolbar: each
// a cost per item, beside its cost per item at the first size and each
// file's write or read beside a plain one of the same bytes.
class ReadResultBench : public HostedModuleTest {
 protected:
  // The item counts: 100, 1000 and 10000, or those
  // TAVRIX_BENCH_READ_ITEMS lists.
  static std::vector<int> Sizes() {
    std::vector<int> sizes;
    for (const QString& count :
         qEnvironmentVariable("TAVRIX_BENCH_READ_ITEMS").split(QLatin1Char(' '), Qt::SkipEmptyParts))
      sizes.push_back(count.toInt());
    if (sizes.empty()) sizes = {100, 1000, 10000};
    return sizes;
  }
  QString ResultFile(const QString& pName) const { return QDir(ModAppFct::ResultDirectory()).filePath(pName); }
  void SaveData(const QString& pPath) {
    mPrompt.AnswerSaveFile(pPath);
    mWindow->OnMainToolbar(QStringLiteral("SaveData"), QString());
    if (!CAppServices::ErrorShown().isEmpty()) ADD_FAILURE() << CAppServices::ErrorShown().toStdString();
  }
  void LoadData(const QString& pPath) {
    mPrompt.AnswerOpenFile(pPath);
    mWindow->OnMainToolbar(QStringLiteral("LoadData"), QString());
    if (!CAppServices::ErrorShown().isEmpty()) ADD_FAILURE() << CAppServices::ErrorShown().toStdString();
  }
};

TEST_F(ReadResultBench, MeasureSaveLoadExportOf100To10000Items) {
  const std::vector<int> sizes = Sizes();
  constexpr int kRounds = 3;
  // Per size: microseconds an item of each row, and the bytes an item of
  // each file.
  std::vector<std::pair<std::string, std::vector<double>>> rows;
  std::vector<std::pair<std::string, std::vector<double>>> bytes;
  const auto figure = [](std::vector<std::pair<std::string, std::vector<double>>>& pRows, size_t& pNext,
                         const std::string& pName, double pValue) {
    if (pNext == pRows.size()) pRows.push_back({pName, {}});
    pRows[pNext++].second.push_back(pValue);
  };
  for (const int items : sizes) {
    TearDown();
    SetUp();
    SetUpHosting(QStringLiteral("ZOLKRead"), QStringLiteral("ZOLKRead.UCRead"));
    OpenWindowWithModule("UCRead", 0, items);
    size_t row = 0;
    size_t file = 0;
    const auto perItem = [&](const std::string& pName, double pMs) { figure(rows, row, pName, 1000 * pMs / items); };
    QElapsedTimer timer;
    timer.start();
    mWindow->StartAcquisition();
    perItem("Start: every item measured and shown", timer.nsecsElapsed() / 1e6);
    const auto measured = mWindow->SelectedResult()->AcqData(1);
    if (measured->RecordCount() != items || !CAppServices::ErrorShown().isEmpty())
      ADD_FAILURE() << measured->RecordCount() << " of " << items
                    << " items measured: " << CAppServices::ErrorShown().toStdString();
    std::vector<CAcqValues> readings;
    for (int32_t r = 1; r <= measured->RecordCount(); ++r) readings.push_back(measured->Record(r).Values);

    // Each Save Data beside its bytes written plainly; Load Data of the
    // result file beside a plain read of it with its SHA-256, which a load
    // cannot do without.
    for (const char* extension : {"res", "txt", "sp"}) {
      const QString path = ResultFile(QStringLiteral("Read.") + QLatin1String(extension));
      STimes save, plain;
      for (int round = 0; round < kRounds; ++round) save.Add([&] { SaveData(path); });
      QFile saved(path);
      saved.open(QIODevice::ReadOnly);
      const QByteArray written = saved.readAll();
      const QString reference = mDir.filePath(QStringLiteral("Plain.") + QLatin1String(extension));
      for (int round = 0; round < kRounds; ++round) plain.Add([&] { WriteReference(reference, written, EWrite::Plain); });
      const std::string name = std::string("Save Data as .") + extension;
      perItem(name, Median(save.Wall));
      perItem("  reference: its bytes written plainly", Median(plain.Wall));
      figure(bytes, file, "." + std::string(extension), static_cast<double>(written.size()) / items);
    }
    const QString path = ResultFile(QStringLiteral("Read.res"));
    STimes load, read;
    QByteArray buffer(QFileInfo(path).size(), '\0');
    QByteArray sum(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    for (int round = 0; round < kRounds; ++round) {
      load.Add([&] { LoadData(path); });
      read.Add([&] { ReadReference(path, buffer, sum); });
    }
    perItem("Load Data of the .res, the result shown", Median(load.Wall));
    perItem("  reference: plain read of the file with its SHA-256", Median(read.Wall));
    // Every reading came back.
    const auto loaded = mWindow->SelectedResult()->AcqData(1);
    bool same = loaded->RecordCount() == items;
    for (int32_t r = 1; same && r <= items; ++r) same = loaded->Record(r).Values == readings[static_cast<size_t>(r - 1)];
    if (!same) ADD_FAILURE() << "Load Data did not give back every reading";
  }
  std::printf("a read result measured, saved, loaded and exported through the window, microseconds an item (wall\n"
              "time; saves and loads the median of %d rounds); last / first: the figure an item at the last size over\n"
              "that at the first (1: it grows linearly)\n",
              kRounds);
  const auto print = [&sizes](const char* pUnit, const std::vector<std::pair<std::string, std::vector<double>>>& pRows) {
    std::printf("  %-58s", pUnit);
    for (const int size : sizes) std::printf(" %8d items", size);
    std::printf("   last / first\n");
    for (const auto& [name, values] : pRows) {
      std::printf("  %-58s", name.c_str());
      for (const double value : values) std::printf(" %14.1f", value);
      if (values.size() == sizes.size() && values.front() > 0) std::printf("   %6.2f", values.back() / values.front());
      std::printf("\n");
    }
  };
  print("us an item", rows);
  print("bytes an item of the file", bytes);
}

// Load Experiment through the window: an experiment of 100 results, each a
// wavelength scan of 10 samples of 501 points measured through the window
// (one run, its result copied under other names), beside a plain read of
// the same file with its SHA-256, which a load cannot do without.
class LoadExperimentBench : public HostedModuleTest {};

TEST_F(LoadExperimentBench, HundredResults) {
  constexpr int kResults = 100;
  constexpr int kRounds = 15;
  SetUpHosting(QStringLiteral("ZOLKWLScan"), QStringLiteral("ZOLKWLScan.UCWLScan"));
  QWidget& module = OpenWindowWithModule("UCWLScan", 0, 10);
  SetEntries(module, {{"KVEWLStart", -1, 300}, {"KVEWLEnd", -1, 550}, {"KVEWLSpeed", -1, 1500}});
  mWindow->StartAcquisition();
  const auto measured = mWindow->SelectedResult();
  ASSERT_TRUE(measured && measured->AcqData(1)->RecordCount() == 10 * 501) << CAppServices::ErrorShown().toStdString();
  auto experiment = std::make_shared<CExperiment>();
  experiment->SetName(QStringLiteral("Bench"));
  for (int r = 1; r <= kResults; ++r) {
    const auto result = std::static_pointer_cast<CResults>(measured->CloneRecord());
    result->SetName(QStringLiteral("Result %1").arg(r));
    experiment->Add(result);
  }
  const QString path = QDir(ModAppFct::ResultDirectory()).filePath(QStringLiteral("Bench.exp"));
  ASSERT_EQ(ModAppFct::Store().ExportRecord(path, experiment), 0);

  // Wall and the thread's CPU time of each.
  STimes window, store, read;
  // The reference reads into memory it holds already: fresh pages would
  // cost it a fault each, more than the read itself on a virtual machine.
  QByteArray buffer(QFileInfo(path).size(), '\0');
  QByteArray sum(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
  for (int round = 0; round < kRounds; ++round) {
    mPrompt.AnswerOpenFile(path);
    window.Add([&] { mWindow->OnResultsToolbar(QStringLiteral("LoadExp"), QString()); });
    if (mWindow->ExpData()->Grid()->NrRows() != kResults || !CAppServices::ErrorShown().isEmpty())
      ADD_FAILURE() << "the load gave " << mWindow->ExpData()->Grid()->NrRows()
                    << " results: " << CAppServices::ErrorShown().toStdString();
    auto loaded = std::make_shared<CExperiment>();
    store.Add([&] {
      if (ModAppFct::Store().ImportRecord(path, loaded) != 0) ADD_FAILURE() << "the store did not load the file";
    });
    read.Add([&] { ReadReference(path, buffer, sum); });
  }
  std::printf("Load Experiment of %d results, %.1f MB, through the window (median of %d rounds; wall time, and the\n"
              "thread's CPU time, which a busy machine disturbs less)\n",
              kResults, QFileInfo(path).size() / 1e6, kRounds);
  const auto row = [](const char* pWhat, const STimes& pTimes) {
    std::printf("  %-58s %8.1f ms (CPU %6.1f)\n", pWhat, Median(pTimes.Wall), Median(pTimes.Cpu));
  };
  row("Load Experiment (results toolbar), the first result shown", window);
  row("the store's load of the file alone (ImportRecord)", store);
  row("reference: plain read of the file with its SHA-256", read);
  std::printf("  %-58s %8.2f (CPU %4.2f; goal at most 3)\n", "Load Experiment / reference",
              Median(window.Wall) / Median(read.Wall), Median(window.Cpu) / Median(read.Cpu));
}

// Notes, on the real clock, when a window is shown and when it or a
// control in it is first painted.
class CFirstPaint : public QObject {
 public:
  explicit CFirstPaint(QWidget& pWindow) : mWindow(pWindow) {
    mClock.start();
    qApp->installEventFilter(this);
  }
  ~CFirstPaint() override { qApp->removeEventFilter(this); }
  double Now() const { return mClock.nsecsElapsed() / 1e6; }
  double ShownAt = -1;
  double PaintedAt = -1;

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    auto* widget = qobject_cast<QWidget*>(pWatched);
    if (!widget || (widget != &mWindow && !mWindow.isAncestorOf(widget))) return false;
    if (pEvent->type() == QEvent::Show && widget == &mWindow && ShownAt < 0) ShownAt = Now();
    if (pEvent->type() == QEvent::Paint && PaintedAt < 0) PaintedAt = Now();
    return false;
  }

 private:
  QWidget& mWindow;
  QElapsedTimer mClock;
};

// Handles events until pDone, for five seconds at most.
template <class F> void HandleEventsUntil(F pDone) {
  QElapsedTimer waited;
  waited.start();
  while (!pDone() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The window on a fresh store as the program starts it: its modules from
// their libraries, the instrument through a lumserver program of its own
// that is not running yet, all on the real clock.
TEST_F(Bench, FirstPaint) {
  CAppClock::Install(nullptr);
  qputenv("TAVRIX_LUMSERVER_NAME", QByteArray("tavrix-wbbench-") + QByteArray::number(QCoreApplication::applicationPid()));
  qputenv("TAVRIX_LUMSERVER_GRACE_MS", "0");
  qputenv("LUMSIM_TIME_SCALE", "0.05");
  CInstrumentServerFactory::SetFactory({});
  std::vector<double> bare;
  for (int round = 0; round < 5; ++round) {
    QWidget window;
    window.resize(1024, 768);
    CFirstPaint paint(window);
    window.show();
    HandleEventsUntil([&] { return paint.PaintedAt >= 0; });
    bare.push_back(paint.PaintedAt - paint.ShownAt);
  }

  ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
  mWindow = std::make_unique<frmMain>();
  ModAppFct::State().MainWindow = mWindow.get();
  CFirstPaint paint(*mWindow);
  const double loadStart = paint.Now();
  mWindow->Load();
  const double loadEnd = paint.Now();
  HandleEventsUntil([&] { return paint.PaintedAt >= 0; });
  const double bareMs = Median(bare);
  std::printf("first paint on the %s platform\n", qPrintable(QGuiApplication::platformName()));
  std::printf("  %-52s %7.1f ms\n", "reference: a bare window, show to first paint", bareMs);
  std::printf("  %-52s %7.1f ms\n", "the workbench window, show to first paint", paint.PaintedAt - paint.ShownAt);
  std::printf("  %-52s %7.1f ms (its show at %.1f ms)\n", "the workbench window, start of Load to first paint",
              paint.PaintedAt - loadStart, paint.ShownAt - loadStart);
  std::printf("  %-52s %7.1f ms\n", "the workbench window, whole start-up (Load)", loadEnd - loadStart);
  std::printf("  %-52s %7.2f\n", "window / bare window, show to first paint", (paint.PaintedAt - paint.ShownAt) / bareMs);
  if (!CAppServices::ErrorShown().isEmpty()) std::printf("  (start-up error: %s)\n", qPrintable(CAppServices::ErrorShown()));
  mWindow.reset();
}

}  // namespace
