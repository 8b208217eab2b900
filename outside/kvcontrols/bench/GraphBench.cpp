// Reports the drawing time of a graph of 50 curves of 10,000 points each,
// beside a reference drawn in the same run: the same thinned curves drawn
// straight onto a picture of the same size with nothing else, which is the
// least a redraw can cost on this machine. The ratio of the two holds on
// any machine; the times do not. Also reports appending batches of points
// to a growing curve.
// Run: QT_QPA_PLATFORM=offscreen kvgraph_bench
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include "kvbase/testsupport/BenchReport.h"
#include "kvcontrols/KVGraph.h"

namespace {
constexpr int kCurves = 50;
constexpr int kPoints = 10000;
constexpr int kRounds = 15;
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

  // The first drawing thins every curve; the graph keeps the thinned curves
  // until their points or the x axis change, as a redraw finds them.
  QElapsedTimer timer;
  graph.SetRedraw(true);
  graph.Render();

  // The reference: the graph's own thinned curves, in pixels, drawn with
  // the same pens onto a picture of the same size.
  const KVPlotFrame frame = graph.Frame();
  std::vector<std::vector<QPointF>> lines(kCurves);
  for (int c = 0; c < kCurves; ++c)
    KVGraphPainter::ToPixels(frame, KVGraphPainter::OutlineOf(frame, graph.Data().Curve(c + 1)), lines[c]);
  QImage picture(graph.size(), QImage::Format_ARGB32_Premultiplied);

  // The graph and the reference take turns, so a busy machine weighs on
  // both alike.
  std::vector<double> full;
  std::vector<double> reference;
  for (int round = 0; round < kRounds; ++round) {
    timer.start();
    graph.SetRedraw(true);  // marks the whole picture for drawing
    graph.Render();
    full.push_back(timer.nsecsElapsed() / 1e6);

    timer.start();
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setClipRect(frame.Plot.adjusted(1, 1, 0, 0));
    for (int c = 0; c < kCurves; ++c) {
      painter.setPen(QPen(graph.CurveColour(c + 1), 1));
      painter.drawPolyline(lines[c].data(), static_cast<int>(lines[c].size()));
    }
    painter.end();
    reference.push_back(timer.nsecsElapsed() / 1e6);
  }

  // A new x range, as a zoom gives: every curve is thinned again.
  std::vector<double> rescaled;
  for (int round = 0; round < kRounds; ++round) {
    timer.start();
    graph.SetAxisMax(1, round % 2 ? kPoints : kPoints - 100);
    graph.Render();
    rescaled.push_back(timer.nsecsElapsed() / 1e6);
  }

  std::printf("%d curves x %d points, %d x %d pixels\n", kCurves, kPoints, graph.width(), graph.height());
  Report("graph, full redraw", full);
  Report("graph, full redraw after a new x range", rescaled);
  Report("reference, the thinned curves drawn directly", reference);
  std::printf("%-52s          %6.2f\n", "graph / reference", Median(full) / Median(reference));

  // A growing curve: the whole x grid known, y arriving in batches of 20.
  const int growing = graph.AddCurve("Growing");
  graph.Render();
  std::vector<double> y;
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
