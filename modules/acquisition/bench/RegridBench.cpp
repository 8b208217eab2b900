// Reports the time a full time drive's result table takes to re-grid when
// the user changes its interval: 10,001 rows (1000 s at 0.1 s) and 10 item
// columns re-sampled onto 0.2 s and back. Beside it, the reference measured
// in the same run: filling the same table with the same number of cells
// from values at hand, the least any re-grid costs on this machine. The
// ratio of the two holds on any machine; the times do not.
// Run: QT_QPA_PLATFORM=offscreen regrid_bench
#include <cmath>
#include <cstdio>
#include <vector>
#include <QApplication>
#include <QElapsedTimer>

#include "kvbase/CAppServices.h"
#include "kvbase/CParamDef.h"
#include "kvbase/testsupport/BenchReport.h"
#include "kvcontrols/KVSpread.h"
#include "modules/acquisition/OneDimResultView.h"

namespace {
constexpr int kItems = 10;
constexpr double kDuration = 1000;  // s
constexpr double kFine = 0.1;       // s
constexpr double kCoarse = 0.2;     // s
constexpr int kRounds = 9;

// The grid column and one column per item, as the time drive lays them.
void Fill(KVSpread& pTable, double pStep) {
  const int rows = OneDimResultView::GridCount(kDuration, pStep);
  OneDimResultView::ResetGrid(pTable, 0, pStep, rows);
  for (int c = 1; c <= kItems; ++c) {
    const int col = pTable.AddColumn(CAppServices::NewParamDef(QStringLiteral("IntS%1").arg(c), CParamDef::TypeNumber,
                                                               QStringLiteral("Int(S%1)").arg(c), QString(), 1, QString(),
                                                               QString(), QString(), true, 0, 0),
                                     1300);
    for (int r = 1; r <= rows; ++r) pTable.SetCell(col, r, Variant(100 * c + std::sin(r * 0.01)));
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  KVSpread table;
  table.resize(900, 500);
  const int fineRows = OneDimResultView::GridCount(kDuration, kFine);
  const int coarseRows = OneDimResultView::GridCount(kDuration, kCoarse);

  // Re-grid and reference take turns, so a busy machine weighs on both
  // alike. Each re-grid starts from the full fine table.
  std::vector<double> coarser;
  std::vector<double> finer;
  std::vector<double> fill;
  QElapsedTimer timer;
  for (int round = 0; round < kRounds; ++round) {
    Fill(table, kFine);
    timer.start();
    OneDimResultView::RegridTable(table, 0, kCoarse, coarseRows);
    coarser.push_back(timer.nsecsElapsed() / 1e6);

    timer.start();
    OneDimResultView::RegridTable(table, 0, kFine, fineRows);
    finer.push_back(timer.nsecsElapsed() / 1e6);

    timer.start();
    Fill(table, kFine);
    fill.push_back(timer.nsecsElapsed() / 1e6);
  }

  std::printf("%d rows x %d items, re-gridded to %d rows and back\n", fineRows, kItems, coarseRows);
  Report("re-grid 0.1 s -> 0.2 s", coarser);
  Report("re-grid 0.2 s -> 0.1 s", finer);
  Report("reference, the table filled from values at hand", fill);
  std::printf("%-52s          %6.2f\n", "re-grid to 0.1 s / reference", Median(finer) / Median(fill));
  return 0;
}
