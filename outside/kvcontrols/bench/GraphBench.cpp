// Reports the drawing time of a graph of 50 curves of 10,000 points each,
// and of appending batches of points to a growing curve.
// Run: QT_QPA_PLATFORM=offscreen kvgraph_bench
#include <cmath>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>

#include "kvcontrols/KVGraph.h"

namespace {
constexpr int kCurves = 50;
constexpr int kPoints = 10000;

double Median(std::vector<double> pValues) {
  std::sort(pValues.begin(), pValues.end());
  return pValues[pValues.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  KVGraph graph;
  graph.resize(1200, 800);
  graph.SetLegendPosition(2);
  graph.SetAxisMin(1, 0);
  graph.SetAxisMax(1, kPoints);
  graph.SetAutoMax(2, true);
  std::vector<double> x(kPoints);
  for (int i = 0; i < kPoints; ++i) x[i] = i;
  graph.SetRedraw(false);
  for (int c = 0; c < kCurves; ++c) {
    std::vector<double> y(kPoints);
    for (int i = 0; i < kPoints; ++i) y[i] = 100 + c * 10 + 50 * std::sin(i * 0.01 + c) + (i * 7919 % 13);
    graph.SetCurveData(graph.AddCurve(QString("Curve %1").arg(c + 1)), x, std::move(y));
  }

  std::vector<double> full;
  for (int round = 0; round < 7; ++round) {
    QElapsedTimer timer;
    timer.start();
    graph.SetRedraw(true);
    graph.Render();
    full.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::printf("full redraw, %d curves x %d points, 1200 x 800: median %.1f ms (min %.1f, max %.1f)\n", kCurves, kPoints,
              Median(full), *std::min_element(full.begin(), full.end()), *std::max_element(full.begin(), full.end()));

  // A growing curve: the whole x grid known, y arriving in batches of 20.
  const int growing = graph.AddCurve("Growing");
  graph.Render();
  std::vector<double> y;
  QElapsedTimer timer;
  timer.start();
  int batches = 0;
  for (int i = 0; i < kPoints; ++i) {
    y.push_back(120 + 40 * std::cos(i * 0.02));
    if (y.size() % 20 == 0) {
      graph.SetCurveData(growing, x, y);
      graph.Render();
      ++batches;
    }
  }
  std::printf("growing curve: %d batches of 20 points in %.1f ms (%.3f ms a batch); %d whole and %d partial drawings\n",
              batches, timer.nsecsElapsed() / 1e6, timer.nsecsElapsed() / 1e6 / batches, graph.FullRenders(),
              graph.PartialRenders());
  return 0;
}
