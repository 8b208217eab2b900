/*
 * Tests the thinning KVGraphPainter::Thin applies before drawing. Within each pixel column it
 * keeps the lowest and highest point in the order they come, starts a new run after a missing
 * value, and leaves curves not marked sorted whole. A second test draws a dense curve once thinned
 * and once point by point and compares the inked pixels within one pixel. A third reads
 * Outline.Made to see which changes make a curve be thinned again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <QImage>
#include <QPainter>

#include "kvbase/KvNoValue.h"
#include "kvcontrols/KVGraph.h"

// Readable failure messages for thinned points.
static void PrintTo(const QPointF& pPoint, std::ostream* pOut) { *pOut << '(' << pPoint.x() << ", " << pPoint.y() << ')'; }

namespace {
// A plot of 10 x 10 pixels at the widget's corner showing 0..10 on both
// axes: one pixel column per unit of x.
KVPlotFrame UnitFrame() {
  KVPlotFrame frame;
  frame.Plot = QRect(0, 0, 10, 10);
  frame.X0 = 0;
  frame.X1 = 10;
  frame.Y0 = 0;
  frame.Y1 = 10;
  return frame;
}

KVCurve CurveOf(std::vector<double> pX, std::vector<double> pY, bool pSorted = true) {
  KVCurve curve;
  curve.X = std::move(pX);
  curve.Y = std::move(pY);
  // Sorted false sends the curve down the path that keeps every point.
  curve.Sorted = pSorted;
  return curve;
}

// Grid(1001, 0, 0.1) gives 0 to 100 in steps of a tenth.
std::vector<double> Grid(int pCount, double pStart, double pStep) {
  std::vector<double> values(pCount);
  for (int i = 0; i < pCount; ++i) values[i] = pStart + i * pStep;
  return values;
}
}  // namespace

TEST(GraphThinning, EachColumnKeepsItsLowestAndHighestPointInTheirOrder) {
  // The missing-value number in y splits the curve into runs.
  const double gap = kNoValueNumber;
  struct Case {
    const char* Meaning;
    KVCurve Curve;
    std::vector<QPointF> Points;
    // Runs holds the index in Points where each run starts: {0, 1} in the gap case means the
    // second run begins at (2.5, 3).
    std::vector<int> Runs;
  } cases[] = {
      {"a point per column stays", CurveOf({0.5, 1.5, 2.5}, {1, 2, 3}), {{0.5, 1}, {1.5, 2}, {2.5, 3}}, {0}},
      {"the high before the low", CurveOf({0.1, 0.3, 0.5, 0.7, 1.5}, {2, 6, -1, 3, 4}),
       {{0.3, 6}, {0.5, -1}, {1.5, 4}}, {0}},
      {"the low before the high", CurveOf({0.1, 0.3, 0.5, 0.7, 1.5}, {2, -1, 6, 3, 4}),
       {{0.3, -1}, {0.5, 6}, {1.5, 4}}, {0}},
      {"a flat column is one point", CurveOf({0.1, 0.2, 0.3}, {5, 5, 5}), {{0.1, 5}}, {0}},
      {"a missing point ends a run", CurveOf({0.5, 1.5, 2.5, 3.5}, {1, gap, 3, 4}), {{0.5, 1}, {2.5, 3}, {3.5, 4}},
       {0, 1}},
      {"x running backwards keeps every point", CurveOf({0.1, 0.3, 0.2}, {1, 2, 3}, false),
       {{0.1, 1}, {0.3, 2}, {0.2, 3}}, {0}},
  };
  for (const Case& c : cases) {
    KVOutline outline;
    // Thin takes the first and last point index to cover, here the whole curve.
    KVGraphPainter::Thin(UnitFrame(), c.Curve, 0, c.Curve.Points() - 1, outline);
    EXPECT_EQ(outline.Points, c.Points) << c.Meaning;
    EXPECT_EQ(outline.Runs, c.Runs) << c.Meaning;
  }
}

// What the thinning leaves out must not show: drawn thinned, a dense noisy
// curve covers the pixels that drawing every one of its points covers, to
// within a pixel either way.
TEST(GraphThinning, AThinnedCurveLooksLikeEveryPointDrawn) {
  KVGraph graph;
  graph.resize(400, 300);
  graph.SetAxisMin(1, 0);
  graph.SetAxisMax(1, 1000);
  graph.SetAxisMin(2, -2);
  graph.SetAxisMax(2, 2);
  // 20000 points over 0..1000 on a plot narrower than 400 pixels give at least 50 points per
  // column.
  const std::vector<double> x = Grid(20000, 0, 0.05);
  std::vector<double> y(x.size());
  for (size_t i = 0; i < y.size(); ++i) y[i] = std::sin(x[i] * 0.02) + 0.3 * std::sin(x[i] * 7.3) * std::cos(i * 0.9);
  const int curve = graph.AddCurve("Noisy");
  graph.SetCurveData(curve, x, y);
  graph.Render();
  const QImage drawn = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);

  const KVPlotFrame frame = graph.Frame();
  QImage every(drawn.size(), QImage::Format_RGB32);
  every.fill(Qt::white);
  {
    QPainter painter(&every);
    // Clipped one pixel inside the plot's top and left, so the reference cuts the curve where the
    // graph's own drawing does.
    painter.setClipRect(frame.Plot.adjusted(1, 1, 0, 0));
    painter.setPen(QPen(graph.CurveColour(curve), 1));
    QPolygonF line;
    for (size_t i = 0; i < x.size(); ++i) line << QPointF(frame.Px(x[i]), frame.Py(y[i]));
    painter.drawPolyline(line);
  }
  const QRgb ink = graph.CurveColour(curve).rgb();
  auto inked = [&](const QImage& pPicture, int pX, int pY) { return pPicture.pixel(pX, pY) == ink; };
  // Ink anywhere in the 3x3 neighbourhood counts, which allows the two drawings to round a pixel
  // apart.
  auto nearInk = [&](const QImage& pPicture, int pX, int pY) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (inked(pPicture, pX + dx, pY + dy)) return true;
    return false;
  };
  int inkedPixels = 0;
  int strays = 0;
  // Two pixels in from the plot's edge, so the neighbourhood lookups stay inside the plot.
  const QRect inside = frame.Plot.adjusted(2, 2, -2, -2);
  for (int px = inside.left(); px <= inside.right(); ++px) {
    for (int py = inside.top(); py <= inside.bottom(); ++py) {
      if (inked(every, px, py)) ++inkedPixels;
      if ((inked(drawn, px, py) && !nearInk(every, px, py)) || (inked(every, px, py) && !nearInk(drawn, px, py)))
        ++strays;
    }
  }
  EXPECT_GT(inkedPixels, 5000) << "the curve fills its columns";
  EXPECT_EQ(strays, 0);
}

TEST(GraphThinning, ACurveIsThinnedAgainOnlyForNewPointsOrANewXRange) {
  KVGraph graph;
  graph.resize(600, 400);
  graph.SetAxisMin(1, 0);
  graph.SetAxisMax(1, 100);
  graph.SetAutoMax(2, true);
  const int curve = graph.AddCurve("C");
  graph.SetCurveData(curve, Grid(1001, 0, 0.1), Grid(1001, 0, 1));
  // Made counts how often the curve's outline has been built by thinning.
  auto made = [&] { return graph.Data().Curve(curve).Outline.Made; };
  graph.Render();
  ASSERT_EQ(made(), 1);
  struct Step {
    const char* Meaning;
    std::function<void()> Change;
    int Made;
  } steps[] = {
      {"a redraw", [&] { graph.SetRedraw(true); }, 1},
      {"a new y range", [&] { graph.SetAxisMax(2, 5000); }, 1},
      {"another curve", [&] { graph.SetCurveData(graph.AddCurve("D"), Grid(3, 0, 1), Grid(3, 0, 1)); }, 1},
      {"a new x range", [&] { graph.SetAxisMax(1, 50); }, 2},
      {"new points", [&] { graph.SetCurveData(curve, Grid(1001, 0, 0.1), Grid(1001, 1, 1)); }, 3},
      {"a wider plot", [&] { graph.resize(700, 400); }, 4},
  };
  // Steps build on each other: a redraw, a new y range and another curve reuse the outline, while
  // a new x range, new points or a wider plot rebuild it.
  for (const Step& step : steps) {
    step.Change();
    graph.Render();
    EXPECT_EQ(made(), step.Made) << step.Meaning;
  }
}
