// Reports the duplicate-id check a run's Start makes over the sample list
// (10,000, 30,000 and 100,000 samples, all ids different, so every one is
// looked at), and the reading of a plate file of 181 x 181 wells listed
// from the bottom row up, each beside a reference measured in the same run:
// for the check, reading the same ids out of the grid into a hash set; for
// the plate, reading the same file's lines into numbers and sorting those.
// The ratios hold on any machine; the times do not.
// Run: QT_QPA_PLATFORM=offscreen sampleprep_bench
#include <algorithm>
#include <cstdio>
#include <vector>
#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QStringList>

#include "kvbase/CParamDef.h"
#include "kvbase/CStringList.h"
#include "kvcontrols/KVSpread.h"
#include "sampleprep/SamplePrepFct.h"
#include "holders/CHolder.h"

namespace {
double Ms(const QElapsedTimer& pTimer) { return pTimer.nsecsElapsed() / 1e6; }

void Report(const QString& pWhat, double pMs, double pReferenceMs) {
  std::printf("%-44s %10.1f ms   reference %8.1f ms   ratio %8.1f\n", qPrintable(pWhat), pMs, pReferenceMs,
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
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (const int rows : {10000, 30000, 100000}) DuplicateCheck(rows);
  PlateRead();
  return 0;
}
