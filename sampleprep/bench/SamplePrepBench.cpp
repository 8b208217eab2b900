// Reports what sample preparation costs where its lists grow, each beside a
// reference measured in the same run. The ratios hold on any machine; the
// times do not.
//
//   duplicate check  the duplicate-id check a run's Start makes over the
//                    sample list (10,000, 30,000 and 100,000 samples, all
//                    ids different, so every one is looked at), beside
//                    reading the same ids out of the grid into a hash set
//   plate file       reading a plate file of 181 x 181 wells listed from the
//                    bottom row up, beside reading the same file's lines into
//                    numbers and sorting those
//   No. Samples      a count typed into the cell holder's "No. Samples",
//                    which gives the sample list as many rows, beside the
//                    plain fill of a grid of the list's columns with the
//                    rows the list then holds (values made beforehand)
//   Load Sample Info a sample list of as many rows whose positions the plate
//                    lacks, loaded onto the plate reader (its message
//                    answered), beside the plain fill of the rows the list
//                    then holds; and the same rows loaded without positions
//   take beside      a take of one record from "SampleInfo.Txt" (kept in the
//                    journal, then held by an item) with what a member
//                    planted beside the file under journals' names: 20,000
//                    journals no program wrote with their owner files free,
//                    20,000 such journals without owner files, 20,000 owner
//                    files alone, a second batch of 20,000 pairs planted
//                    after some takes, and a sparse journal of 400 MB and
//                    one of 5 GB; the first take, the takes after it, and a
//                    take once the takes have set aside or removed all they
//                    will, with the most files one take set aside or
//                    removed; beside the same take with nothing beside the
//                    file
//   kept copies      the give-back of what an ended program held: its
//                    journal notes the crash copy as about to hold a
//                    record's item, a write that never came, so that the
//                    look for the item goes through every copy kept beside
//                    the crash copy: 5,000 of them, each at least as long
//                    as the note (so each is read), beside 5,000 of an
//                    account whose name begins as this one's; the look
//                    alone and the whole give-back, of one record and of
//                    a batch of 20 whose items all went into the crash
//                    copy (one look for them all), beside the same with
//                    nothing kept beside the crash copy (the files are in
//                    the system's cache, as right after they were written)
//   journal bytes    what a program's journal of held records writes for
//                    a batch of 20 and of 200 records of five columns: each
//                    take, the note of the crash copy as about to hold their
//                    items and each let-go, in bytes, beside the same
//                    journals without the room they keep for a note written
//                    in place, and the form before, which kept a room in
//                    each held entry; and how many such records a journal
//                    keeps in each form
//
// Run: sampleprep_bench [--gtest_filter=Bench.LoadSampleInfo]; the list's
// row counts are 1000, 8000 and 32,000, or those TAVRIX_BENCH_ROWS lists
// ("1000 4000"); each with the module hidden and then shown, as on the
// workbench's page (the sampler then draws its holder, a cost of a few
// milliseconds whatever the rows). The bench leaves the allocator as the
// program has it: the grid keeps freed memory for its next use itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>
#include <dirent.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include "holders/CHolder.h"
#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRights.h"
#include "kvbase/CStringList.h"
#include "kvbase/testsupport/BenchReport.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "platform/KeptCopies.h"
#include "platform/ProgIdRegistry.h"
#include "platform/SafeFile.h"
#include "platform/ScriptedUserPrompt.h"
#include "sampleprep/HeldRecords.h"
#include "sampleprep/ModMain.h"
#include "sampleprep/SampleInfoFile.h"
#include "sampleprep/SamplePrepFct.h"
#include "sampleprep/UCSampleList.h"
#include "sampleprep/UCSamplePrep.h"
#include "sampleprep/samplers/UCCellHolder.h"
#include "sampleprep/samplers/UCPlateReader.h"

namespace {
double Ms(const QElapsedTimer& pTimer) { return pTimer.nsecsElapsed() / 1e6; }

void Report(const QString& pWhat, double pMs, double pReferenceMs) {
  std::printf("%-52s %10.1f ms   reference %8.1f ms   ratio %8.1f\n", qPrintable(pWhat), pMs, pReferenceMs,
              pMs / std::max(pReferenceMs, 1e-3));
}

void DuplicateCheck(int pRows) {
  KVSpread grid;
  auto def = std::make_shared<CParamDef>();
  def->SetID(QStringLiteral("SampleID"));
  def->SetDataType(4);
  grid.AddColumn(def, 0);
  grid.SetNrRows(pRows);
  for (int row = 1; row <= pRows; ++row) grid.SetCell(1, row, Variant(QStringLiteral("Sample %1").arg(row)));

  QElapsedTimer timer;
  timer.start();
  QSet<QString> seen;
  for (int row = 1; row <= pRows; ++row) seen.insert(grid.Cell(1, row).ToString());
  const double reference = Ms(timer);

  timer.start();
  const bool duplicate = SamplePrepFct::HasDuplicateInColumn(grid, 1);
  const double check = Ms(timer);
  if (duplicate || static_cast<int>(seen.size()) != pRows) std::printf("(the ids were not all different)\n");
  Report(QStringLiteral("duplicate check, %1 samples").arg(pRows), check, reference);
}

void PlateRead() {
  constexpr int kSide = 181;
  QStringList lines{QStringLiteral("plate"), QString::number(kSide), QString::number(kSide), QStringLiteral("3")};
  for (int row = kSide; row >= 1; --row)
    for (int col = 1; col <= kSide; ++col) lines << QStringLiteral("%1 %2 W%3_%4").arg(col * 4.5).arg(row * 4.5).arg(row).arg(col);
  const CStringList file(lines);

  QElapsedTimer timer;
  timer.start();
  std::vector<std::pair<double, double>> wells;
  wells.reserve(static_cast<size_t>(kSide) * kSide);
  for (qsizetype i = 4; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(QLatin1Char(' '));
    wells.emplace_back(fields[1].toDouble(), fields[0].toDouble());
  }
  std::stable_sort(wells.begin(), wells.end());
  const double reference = Ms(timer);

  CHolder plate;
  timer.start();
  const int32_t error = plate.ImportPlate(QStringLiteral("Big"), file);
  const double read = Ms(timer);
  if (error != 0 || plate.NrPos() != kSide * kSide) std::printf("(the plate did not read: %d)\n", error);
  Report(QStringLiteral("plate of %1 wells, bottom row first").arg(kSide * kSide), read, reference);
}

// The module is shown, as on the workbench's page, or hidden.
bool gShown = false;

Variant ObjectArg(const std::shared_ptr<CAutoObject>& pObject) { return Variant(Variant::ObjectRef(pObject)); }

// The module as the workbench sets it up for an instrument with the given
// sample accessory, on a scripted instrument object that answers nothing.
class CModule {
 public:
  explicit CModule(const char* pSampleAcc) : mScript(std::make_shared<ServerScript>()) {
    CInstrumentServerFactory::SetFactory([script = mScript] { return std::make_unique<ScriptedServer>(script); });
    Module = std::make_unique<UCSamplePrep>();
    Module->resize(900, 650);
    if (gShown) Module->show();
    auto rights = std::make_shared<CRights>();
    rights->SetRights(QStringLiteral("CProcess"), CRights::kAll);
    Module->Call(QStringLiteral("SetupModule"), Args{Variant(), ObjectArg(rights)});
    Module->Call(QStringLiteral("SetExchangeDir"), Args{Variant(mExchange.path())});
    auto info = std::make_shared<CInstInfo>();
    info->SetProp(QStringLiteral("SampleAcc"), Variant(QString::fromLatin1(pSampleAcc)));
    Module->Call(QStringLiteral("SetInstrument"), Args{Variant(int32_t(1)), ObjectArg(info)});
    Module->UpdateConfigDisplay();
  }
  ~CModule() {
    Module.reset();
    ModMain::ReleaseInstrumentProxy();
    CInstrumentServerFactory::SetFactory(nullptr);
  }
  UCSampleList& List() const { return *Module->List(); }

  std::unique_ptr<UCSamplePrep> Module;

 private:
  std::shared_ptr<ServerScript> mScript;
  QTemporaryDir mExchange;
};

// The reference: the plain fill of a grid with the sample list's columns
// with the rows the list holds, every cell the list filled set to the
// value it holds, the values made before the clock starts, the grid told
// of the cells once (as the list tells its own grid), and the grid not
// shown. The least a list of those rows can cost.
double FillGrid(const UCSampleList& pList) {
  const KVSpread& sample = *pList.SampleGrid();
  KVSpread grid;
  for (int c = 1; c <= sample.NrCols(); ++c) grid.AddColumn(sample.Model().ColDef(c), 0);
  struct SCell {
    int Col, Row;
    Variant Value;
  };
  std::vector<SCell> cells;
  for (int r = 1; r <= sample.NrRows(); ++r)
    for (int c = 1; c <= sample.NrCols(); ++c)
      if (Variant value = sample.Cell(c, r); !value.IsEmpty()) cells.push_back({c, r, std::move(value)});
  QElapsedTimer timer;
  timer.start();
  {
    const KVSpreadModel::CBatch batch(grid.Model());
    grid.SetNrRows(sample.NrRows());
    for (const SCell& cell : cells) grid.SetCell(cell.Col, cell.Row, cell.Value);
  }
  const double ms = Ms(timer);
  for (int c = 1; c <= sample.NrCols(); ++c)
    for (int r = 1; r <= sample.NrRows(); r += std::max(1, sample.NrRows() / 7))
      if (!(grid.Cell(c, r) == sample.Cell(c, r))) std::printf("(the reference holds other rows)\n");
  return ms;
}

// Each figure is the median of kRounds rounds on a fresh module: a busy
// machine disturbs it least. A list of a thousand rows loads in about a
// millisecond, which five rounds left at the mercy of the machine.
constexpr int kRounds = 15;

std::pair<double, double> TypedCount(int pRows) {
  std::vector<double> typed, reference;
  for (int round = 0; round < kRounds; ++round) {
    CModule module("CellHolder;Stirrer");
    auto& holder = dynamic_cast<UCCellHolder&>(*module.Module->Sampler());
    QElapsedTimer timer;
    timer.start();
    holder.NrSamplesField().UserEdit(QString::number(pRows));
    typed.push_back(Ms(timer));
    if (module.List().NrSamples() != pRows) std::printf("(the list holds %d rows)\n", module.List().NrSamples());
    reference.push_back(FillGrid(module.List()));
  }
  Report(QStringLiteral("No. Samples typed, %1 rows").arg(pRows), Median(typed), Median(reference));
  return {Median(typed), Median(reference)};
}

// A list of pRows rows "S<row>", with pPositions at "Z<row>", as the
// exchange text gives it.
CGenericList SampleList(int pRows, bool pPositions) {
  CGenericList list;
  for (const char* column : {"Sample ID", "Pos"}) {
    if (!pPositions && QLatin1String(column) == QLatin1String("Pos")) continue;
    list.AddColumn(CParamDef::Make(QString::fromLatin1(column), CParamDef::TypeText, QString::fromLatin1(column), QString(),
                                   1, QString(), QString(), QString(), true, 0, CParamDef::FlagEditable));
  }
  list.SetRowCount(pRows);
  for (int r = 1; r <= pRows; ++r) {
    list.SetValue(1, r, Variant(QStringLiteral("S%1").arg(r)));
    if (pPositions) list.SetValue(2, r, Variant(QStringLiteral("Z%1").arg(r)));
  }
  return list;
}

// The load of pList onto a fresh plate reader's module, its message
// answered; pLines takes the message's lines.
double Load(const CGenericList& pList, int& pLines, double* pFillMs = nullptr) {
  CModule module("WPR");
  const Variant loadedList = ObjectArg(std::make_shared<CGenericList>(pList));
  CScriptedUserPrompt prompt([](const QString& pFailure) { std::printf("(%s)\n", qPrintable(pFailure)); });
  // Positions the plate lacks are reported.
  if (pList.ColCount() > 1) prompt.AnswerMessageBox(MsgAnswer::OK);
  QElapsedTimer timer;
  timer.start();
  module.Module->Call(QStringLiteral("ImportSampleList"), Args{loadedList});
  const double ms = Ms(timer);
  if (module.List().NrSamples() != pList.RowCount())
    std::printf("(the list holds %d rows)\n", module.List().NrSamples());
  const QStringList texts = prompt.MessageTexts();
  pLines = texts.isEmpty() ? 0 : static_cast<int>(texts.last().count(QLatin1Char('\n'))) + 1;
  if (pFillMs) *pFillMs = FillGrid(module.List());
  return ms;
}

std::pair<double, double> LoadedList(int pRows) {
  const CGenericList list = SampleList(pRows, true);
  const CGenericList withoutPositions = SampleList(pRows, false);
  std::vector<double> loaded, reference, plain, plainReference;
  int lines = 0;
  for (int round = 0; round < kRounds; ++round) {
    double fill = 0;
    loaded.push_back(Load(list, lines, &fill));
    reference.push_back(fill);
    int none = 0;
    plain.push_back(Load(withoutPositions, none, &fill));
    plainReference.push_back(fill);
  }
  Report(QStringLiteral("Load Sample Info, %1 rows (message %2 lines)").arg(pRows).arg(lines), Median(loaded),
         Median(reference));
  Report(QStringLiteral("  the same rows without positions"), Median(plain), Median(plainReference));
  return {Median(loaded), Median(reference)};
}

// What a member plants beside the sample-information file, under the
// names of journals of held records: journals no program wrote with their
// owner files (free, as an ended program's), such journals without owner
// files, or owner files alone.
enum class EPlant { Pairs, JournalsOnly, OwnersOnly };

void Put(const QString& pPath, const QByteArray& pBytes, qint64 pSparse = 0) {
  QFile file(pPath);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(pBytes);
  if (pSparse > 0 && ::ftruncate(file.handle(), pSparse) != 0) std::printf("no sparse file at %s\n", qPrintable(pPath));
}

// Takes of one record each from a file in a folder of its own, each with
// the file put there anew beforehand (outside the time), as an item takes
// it and then holds it; what lies beside the file is planted between them.
class CTakes {
 public:
  CTakes() : mPath(SampleInfoFile::Path(mFolder.path())) {
    mInfo.Add(CParamDef::Make("SampleID", 4, "Sample ID", "", 1, "", "", "", true, 3000, 0), Variant("S"));
  }
  // pCount of pPlant, named after pBatch. They reach the disk before the
  // next take, as the system's writeback takes them there within seconds:
  // the first write the take makes to the disk would else carry them.
  void Plant(EPlant pPlant, int pCount, const char* pBatch) {
    const QString journals = Beside(QStringLiteral(".SampleInfo.Held."));
    for (int i = 0; i < pCount; ++i) {
      const QString journal = journals + QStringLiteral("%1-%2").arg(QLatin1String(pBatch)).arg(i);
      if (pPlant != EPlant::OwnersOnly) Put(journal, "not a journal\n");
      if (pPlant != EPlant::JournalsOnly) Put(journal + QStringLiteral(".Owner"), QByteArray());
    }
    ::sync();
  }
  void PlantSparse() {
    for (const qint64 size : {qint64(400) << 20, qint64(5) << 30}) {
      const QString journal = Beside(QStringLiteral(".SampleInfo.Held.sparse-%1").arg(size));
      Put(journal, QByteArray(), size);
      Put(journal + QStringLiteral(".Owner"), QByteArray());
    }
  }
  // The time of one take (ms); pGone learns how many files beside the file
  // it set aside or removed (the journals it makes and removes itself
  // aside), pNamed how many of them the error panel named as set aside.
  double Take(int* pGone = nullptr, int* pNamed = nullptr) {
    Put(mPath, "[Samples]\r\nSample ID\r\nS1\r\nS2\r\n");
    const int64_t mark = CAppServices::PanelMark();
    const int before = pGone ? Planted() : 0;
    CParamSet taken;
    SampleInfoFile::ERecord record = SampleInfoFile::ERecord::NoneYet;
    SampleInfoFile::STakenRecord held;
    QElapsedTimer timer;
    timer.start();
    const int32_t error = SampleInfoFile::ReadSampleInfoRecord(mPath, QStringLiteral("[Samples]"), mInfo, taken,
                                                               record, {}, &held);
    SampleInfoFile::ItemHolds(mPath, held);
    const double ms = Ms(timer);
    if (error != 0 || record != SampleInfoFile::ERecord::Taken) std::printf("a take failed: %d\n", error);
    if (pGone) *pGone = before - Planted();
    if (pNamed) *pNamed = SetAsideSince(mark);
    return ms;
  }
  // The median of pCount takes, and that of as many takes of pReference,
  // each right after one of these, so that both meet the same load of the
  // machine; pMostGone learns the most files one of them set aside or
  // removed.
  std::pair<double, double> Takes(int pCount, CTakes& pReference, int* pMostGone = nullptr) {
    std::vector<double> ms;
    std::vector<double> reference;
    int most = 0;
    for (int i = 0; i < pCount; ++i) {
      int gone = 0;
      ms.push_back(Take(pMostGone ? &gone : nullptr));
      reference.push_back(pReference.Take());
      most = std::max(most, gone);
    }
    if (pMostGone) *pMostGone = most;
    return {Median(ms), Median(reference)};
  }
  // Takes until nothing planted is left beside the file to set aside:
  // how many, and their time in all (ms).
  std::pair<int, double> TakesUntilAllSetAside() {
    int takes = 0;
    double ms = 0;
    while (Planted(kOwnerFiles) > 0 && takes < 100000) {
      ms += Take();
      ++takes;
    }
    return {takes, ms};
  }

 private:
  QString Beside(const QString& pName) const { return mFolder.filePath(pName); }
  // The names beside the file that a member planted (pOwnerFiles: only
  // owner files), by a plain listing.
  static constexpr bool kOwnerFiles = true;
  int Planted(bool pOwnerFiles = false) const {
    int count = 0;
    DIR* dir = ::opendir(QFile::encodeName(mFolder.path()).constData());
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir)) {
      const QByteArray name(entry->d_name);
      if (name.startsWith(".SampleInfo.Held.") && name.contains("-") && !name.startsWith(".SampleInfo.Held.sparse") &&
          (!pOwnerFiles || name.endsWith(".Owner")))
        ++count;
    }
    ::closedir(dir);
    return count;
  }
  // The files the error panel named as set aside since pMark.
  static int SetAsideSince(int64_t pMark) {
    int files = 0;
    for (const QString& text : CAppServices::ErrorsSince(pMark)) {
      const qsizetype colon = text.indexOf(QStringLiteral(": "));
      if (text.contains(QStringLiteral("were set aside")) && colon >= 0)
        files += static_cast<int>(text.mid(colon + 2).split(QStringLiteral(", ")).size());
    }
    return files;
  }

  QTemporaryDir mFolder;
  QString mPath;
  CParamSet mInfo;
};

constexpr int kPlanted = 20000;
constexpr int kTakesAfter = 40;

void TakesBeside() {
  // The take with nothing beside the file, in a folder of its own.
  CTakes nothing;
  const auto report = [](const QString& pWhat, std::pair<double, double> pMs) {
    Report(pWhat, pMs.first, pMs.second);
  };
  // A single take, beside the median of a few takes with nothing beside
  // the file right after it.
  const auto single = [&nothing](double pMs) { return std::pair{pMs, nothing.Takes(5, nothing).first}; };
  report(QStringLiteral("take beside nothing"), nothing.Takes(kTakesAfter, nothing));
  const struct {
    const char* What;
    EPlant Plant;
  } plants[] = {
      {"20,000 pairs", EPlant::Pairs},
      {"20,000 journals without owner", EPlant::JournalsOnly},
      {"20,000 owner files alone", EPlant::OwnersOnly},
  };
  for (const auto& plant : plants) {
    CTakes takes;
    takes.Plant(plant.Plant, kPlanted, "a");
    int gone = 0;
    int named = 0;
    report(QStringLiteral("take beside %1, the first").arg(QLatin1String(plant.What)),
           single(takes.Take(&gone, &named)));
    int most = 0;
    report(QStringLiteral("  the takes after it"), takes.Takes(kTakesAfter, nothing, &most));
    std::printf("  (at most %d files set aside or removed a take; the first take named %d in the error panel)\n",
                std::max(gone, most), named);
    if (plant.Plant == EPlant::JournalsOnly) continue;
    const auto [count, ms] = takes.TakesUntilAllSetAside();
    std::printf("  (%d takes more cleared all, %.0f ms in all)\n", count, ms);
    report(QStringLiteral("  a take once all are cleared"), takes.Takes(kTakesAfter, nothing));
  }
  CTakes takes;
  takes.Plant(EPlant::Pairs, kPlanted, "a");
  takes.Takes(10, nothing);
  takes.Plant(EPlant::Pairs, kPlanted, "b");
  report(QStringLiteral("take after a second batch of pairs, the first"), single(takes.Take()));
  report(QStringLiteral("  the takes after it"), takes.Takes(kTakesAfter, nothing));
  CTakes sparse;
  sparse.PlantSparse();
  report(QStringLiteral("take beside 400 MB, 5 GB sparse, the first"), single(sparse.Take()));
  report(QStringLiteral("  the takes after it"), sparse.Takes(kTakesAfter, nothing));
}

// A store's exchange folder and temporary folder, with a crash copy and
// copies kept beside it, and an ended program's journal that notes the
// crash copy as about to hold its record's item.
class CKeptBeside {
 public:
  explicit CKeptBeside(int pKept) {
    QDir().mkpath(Exchange());
    QDir().mkpath(Temp());
    Put(Copy(), QByteArray(64 << 10, 'c'));
    const QDateTime start(QDate(2026, 1, 5), QTime(7, 0, 0));
    const QString other = Temp() + QStringLiteral("/TempData_lab12.res");
    for (int i = 0; i < pKept; ++i) {
      Put(KeptCopies::Name(Copy(), start.addSecs(i / 3), i % 3 + 1), QByteArray(72 << 10, 'k'));
      Put(KeptCopies::Name(other, start.addSecs(i / 3), i % 3 + 1), "another account's");
    }
    ::sync();
    mNote.Path = Copy();
    mNote.Size = (64 << 10) + 4096;
    mNote.Tail = QByteArray(32, 't');
    mNote.KeptIn(Exchange());
  }
  // The time of one look for the noted item (ms).
  double Look() const {
    QElapsedTimer timer;
    timer.start();
    const SafeFile::EHolds holds = SafeFile::StillHolds(mNote, Exchange());
    const double ms = Ms(timer);
    if (holds != SafeFile::EHolds::No) std::printf("the look found %d\n", static_cast<int>(holds));
    return ms;
  }
  // The time of one give-back of the ended program's pRecords records, a
  // batch whose items all go into the crash copy (ms).
  double GiveBack(int pRecords) {
    const QString path = SampleInfoFile::Path(Exchange());
    Put(path, "[Samples]\r\nSample ID\r\nB\r\n");
    QList<HeldRecords::SEntry> entries;
    for (int i = 1; i <= pRecords; ++i) {
      HeldRecords::SEntry entry;
      entry.Id = static_cast<quint64>(i);
      entry.Header = QStringLiteral("[Samples]");
      entry.Captions = "Sample ID";
      entry.Line = i == 1 ? QByteArray("A") : "A" + QByteArray::number(i);
      entry.Into = mNote;
      entries.append(entry);
    }
    const QString journal = Exchange() + QStringLiteral("/.SampleInfo.Held.ended-1-a");
    Put(journal, HeldRecords::JournalText(entries));
    Put(journal + QStringLiteral(".Owner"), QByteArray());
    QElapsedTimer timer;
    timer.start();
    const int32_t error = SampleInfoFile::GiveBackAbandoned(path);
    const double ms = Ms(timer);
    QFile file(path);
    if (error != 0 || !file.open(QIODevice::ReadOnly) || !file.readAll().contains("\r\nA\r\n"))
      std::printf("the record did not go back: %d\n", error);
    return ms;
  }

 private:
  QString Exchange() const { return mFolder.filePath(QStringLiteral("Data/Exchange")); }
  QString Temp() const { return mFolder.filePath(QStringLiteral("System/Temp")); }
  QString Copy() const { return Temp() + QStringLiteral("/TempData_lab1.res"); }

  QTemporaryDir mFolder;
  SafeFile::SPublished mNote;
};

void KeptBeside() {
  constexpr int kKept = 5000;
  constexpr int kLooks = 11;
  CKeptBeside kept(kKept);
  CKeptBeside nothing(0);
  constexpr int kBatch = 20;
  std::vector<double> looks[2];
  std::vector<double> giveBacks[2];
  std::vector<double> batches[2];
  for (int i = 0; i < kLooks; ++i) {
    looks[0].push_back(kept.Look());
    looks[1].push_back(nothing.Look());
    giveBacks[0].push_back(kept.GiveBack(1));
    giveBacks[1].push_back(nothing.GiveBack(1));
    batches[0].push_back(kept.GiveBack(kBatch));
    batches[1].push_back(nothing.GiveBack(kBatch));
  }
  Report(QStringLiteral("look beside %1 kept copies").arg(kKept), Median(looks[0]), Median(looks[1]));
  Report(QStringLiteral("give-back beside %1 kept copies").arg(kKept), Median(giveBacks[0]), Median(giveBacks[1]));
  Report(QStringLiteral("  of a batch of %1 records").arg(kBatch), Median(batches[0]), Median(batches[1]));
}

// What a program's journal of held records writes for one batch of
// records of five columns taken from "SampleInfo.Txt" in a store's exchange
// folder, as a run takes them: each take, the note of the crash copy as
// about to hold the batch's items, and each let-go once it holds them; in
// bytes, beside the same journals without a room for a note, and in the
// form before the journal kept one room (a room of kEntryRoom bytes in each
// held entry without a note).
class CJournalBatch {
 public:
  // The bytes the form before kept in each held entry without a note:
  // " room " and 1024 blanks.
  static constexpr qint64 kEntryRoom = 1030;
  struct SBytes {
    qint64 Written = 0;
    qint64 WithoutRoom = 0;
    qint64 FormBefore = 0;
    // Of the held entries written: their bytes without room, and how many.
    qint64 HeldBytes = 0;
    qint64 Held = 0;
  };

  explicit CJournalBatch(int pRecords) {
    QDir().mkpath(Exchange());
    QDir().mkpath(mFolder.filePath(QStringLiteral("System/Temp")));
    QByteArray file = "[Samples]\r\nSample ID\tComment\tDilution\tVolume\tOperator\r\n";
    for (int i = 1; i <= pRecords; ++i)
      file += "S" + QByteArray::number(i).rightJustified(4, '0') + "\tsecond wash\t1.25\t200\tlab1\r\n";
    Put(Path(), file);
    mInfo.Add(CParamDef::Make("SampleID", 4, "Sample ID", "", 1, "", "", "", true, 3000, 0), Variant("S"));
    mRecords = pRecords;
  }

  SBytes Run() {
    SBytes bytes;
    const HeldRecords::FJournalHook before = HeldRecords::SetJournalHook([&](bool pOwn, bool pAfter) {
      if (pOwn && pAfter) Count(bytes);
    });
    QList<SampleInfoFile::STakenRecord> taken;
    for (int i = 0; i < mRecords; ++i) {
      CParamSet info;
      SampleInfoFile::ERecord record = SampleInfoFile::ERecord::NoneYet;
      SampleInfoFile::STakenRecord held;
      const int32_t error =
          SampleInfoFile::ReadSampleInfoRecord(Path(), QStringLiteral("[Samples]"), mInfo, info, record, {}, &held);
      if (error != 0 || record != SampleInfoFile::ERecord::Taken) std::printf("take %d failed: %d\n", i, error);
      taken.append(held);
    }
    const SafeFile::SPublished crashCopy{mFolder.filePath(QStringLiteral("System/Temp/TempData_lab1.res")),
                                         5 << 20, QByteArray(32, 't'), QString()};
    if (SampleInfoFile::ItemsGoInto(Path(), taken, crashCopy) != 0) std::printf("the note failed\n");
    for (const SampleInfoFile::STakenRecord& held : taken)
      if (SampleInfoFile::ItemHolds(Path(), held) != 0) std::printf("a let-go failed\n");
    HeldRecords::SetJournalHook(before);
    return bytes;
  }

 private:
  QString Exchange() const { return mFolder.filePath(QStringLiteral("Data/Exchange")); }
  QString Path() const { return SampleInfoFile::Path(Exchange()); }
  // The journal as just written, in each form.
  void Count(SBytes& pBytes) const {
    QStringList names = QDir(Exchange()).entryList({QStringLiteral(".SampleInfo.Held.*")}, QDir::Files | QDir::Hidden);
    names.removeIf([](const QString& pName) { return pName.endsWith(QLatin1String(".Owner")); });
    if (names.isEmpty()) return;
    QFile journal(QDir(Exchange()).filePath(names.first()));
    if (!journal.open(QIODevice::ReadOnly)) return;
    const QByteArray text = journal.readAll();
    QList<HeldRecords::SEntry> entries;
    if (!HeldRecords::ReadJournal(text, entries)) std::printf("a journal written does not read\n");
    const qint64 plain = HeldRecords::JournalText(entries).size();
    pBytes.Written += text.size();
    pBytes.WithoutRoom += plain;
    pBytes.FormBefore += plain;
    for (const HeldRecords::SEntry& entry : entries) {
      if (entry.Phase != HeldRecords::EPhase::Held) continue;
      if (entry.Into.Path.isEmpty()) pBytes.FormBefore += kEntryRoom;
      HeldRecords::SEntry bare = entry;
      bare.Into = {};
      pBytes.HeldBytes += HeldRecords::JournalText({bare}).size() - HeldRecords::JournalText({}).size();
      ++pBytes.Held;
    }
  }

  QTemporaryDir mFolder;
  CParamSet mInfo;
  int mRecords = 0;
};

void JournalBatches() {
  for (const int records : {20, 200}) {
    const CJournalBatch::SBytes bytes = CJournalBatch(records).Run();
    const auto kb = [](qint64 pBytes) { return double(pBytes) / 1024; };
    std::printf("journal written for a batch of %3d held records  %10.1f KB   without room %10.1f KB   ratio %5.2f\n",
                records, kb(bytes.Written), kb(bytes.WithoutRoom), double(bytes.Written) / bytes.WithoutRoom);
    std::printf("  the form before (a room in each held entry)     %10.1f KB   without room %10.1f KB   ratio %5.2f\n",
                kb(bytes.FormBefore), kb(bytes.WithoutRoom), double(bytes.FormBefore) / bytes.WithoutRoom);
    // A journal keeps held records up to its limit; the room gives way.
    const double entry = double(bytes.HeldBytes) / std::max<qint64>(bytes.Held, 1);
    const qint64 room = HeldRecords::kJournalLimit - HeldRecords::JournalText({}).size();
    std::printf("  held records of these a journal keeps: about %lld, the form before about %lld\n",
                static_cast<long long>(room / entry), static_cast<long long>(room / (entry + CJournalBatch::kEntryRoom)));
  }
}

// How a cost (and its reference) grows from the first row count to the
// others.
void Growth(const char* pWhat, const std::vector<int>& pRows, const std::vector<std::pair<double, double>>& pMs) {
  for (size_t i = 1; i < pRows.size(); ++i)
    std::printf("%s: %d rows cost %.1f x %d rows (the reference %.1f x; %.1f x the rows)\n", pWhat, pRows[i],
                pMs[i].first / std::max(pMs[0].first, 1e-3), pRows[0], pMs[i].second / std::max(pMs[0].second, 1e-3),
                double(pRows[i]) / pRows[0]);
}

// The row counts of the list's benches.
std::vector<int> RowCounts() {
  std::vector<int> rows;
  for (const QString& count : qEnvironmentVariable("TAVRIX_BENCH_ROWS").split(QLatin1Char(' '), Qt::SkipEmptyParts))
    rows.push_back(count.toInt());
  if (rows.empty()) rows = {1000, 8000, 32000};
  return rows;
}

class Bench : public ::testing::Test {
 protected:
  void SetUp() override {
    CProgIdRegistry& registry = CProgIdRegistry::Instance();
    UCSampleList::Register(registry);
    registry.RegisterControl(UCCellHolder::kProgID, [](QWidget* p) -> CAxControl* { return new UCCellHolder(p); });
    registry.RegisterControl(UCPlateReader::kProgID, [](QWidget* p) -> CAxControl* { return new UCPlateReader(p); });
  }
};

TEST_F(Bench, DuplicateCheck) {
  for (const int count : {10000, 30000, 100000}) DuplicateCheck(count);
}

TEST_F(Bench, PlateRead) { PlateRead(); }

TEST_F(Bench, TakeBeside) { TakesBeside(); }

TEST_F(Bench, KeptCopies) { KeptBeside(); }

TEST_F(Bench, JournalBytes) { JournalBatches(); }

// Each row count's figures with the page hidden and then shown, and how
// they grow.
void OnBothPages(const char* pWhat, std::pair<double, double> (*pBench)(int)) {
  const std::vector<int> rows = RowCounts();
  for (const bool shown : {false, true}) {
    gShown = shown;
    std::printf("the page %s\n", shown ? "shown" : "hidden");
    std::vector<std::pair<double, double>> ms;
    for (const int count : rows) ms.push_back(pBench(count));
    Growth(pWhat, rows, ms);
  }
  gShown = false;
}

TEST_F(Bench, NoSamplesTyped) { OnBothPages("No. Samples typed", TypedCount); }

TEST_F(Bench, LoadSampleInfo) { OnBothPages("Load Sample Info", LoadedList); }
}  // namespace
