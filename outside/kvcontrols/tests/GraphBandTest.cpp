/*
 * Tests the graph's limit bands. Bands are numbered from 1 apart from the curves, survive Clear
 * but not ClearBands, and draw a translucent fill behind the curves, with open bounds reaching the
 * plot edge. The host can add them by name with a colour whose low byte is red. A last test checks
 * that x and y vectors of unequal length draw only their common points. Colours are checked by
 * grabbing the widget and sampling the pixel at a data point's position in the frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <QImage>

#include "kvbase/CConvert.h"
#include "kvcontrols/KVGraph.h"

namespace {

// The missing-value number serves as an open band bound.
const double kOpen = CConvert::NoValue();
const QColor kBandColour(0, 192, 0);
const QColor kCurveColour(0, 0, 255);

// A graph over 0..10 (x) and 0..20 (y) with a flat curve at y = 10, drawn in
// a colour no band uses.
class GraphBands : public ::testing::Test {
 protected:
  void SetUp() override {
    mGraph.resize(500, 300);
    // Axis 1 ends at 10 and axis 2 at 20.
    for (int axis : {1, 2}) mGraph.SetAxisMax(axis, 10.0 * axis);
    mGraph.SetCurveColours({kCurveColour});
    mCurve = mGraph.AddCurve("Flat");
    mGraph.SetCurveData(mCurve, {0, 2, 4, 6, 8, 10}, std::vector<double>(6, 10.0));
  }
  // The colour drawn at a data point, after a fresh picture.
  QColor At(double pX, double pY) {
    const QImage picture = mGraph.grab().toImage();
    const KVPlotFrame frame = mGraph.Frame();
    // The frame maps data to pixels, and lround takes the nearest pixel.
    return picture.pixelColor(int(std::lround(frame.Px(pX))), int(std::lround(frame.Py(pY))));
  }
  QColor Background() const { return Qt::white; }

  KVGraph mGraph;
  int mCurve = 0;
};

TEST_F(GraphBands, BandsAreKeptApartFromTheCurves) {
  // The arguments are x1, x2, y1, y2 and colour, and the number returned counts bands from 1.
  // Band(2).Y2 reads back the fourth argument, 3.
  EXPECT_EQ(mGraph.AddBand(2, 4, kOpen, kOpen, kBandColour), 1);
  EXPECT_EQ(mGraph.AddBand(6, 7, 1, 3, Qt::red), 2);
  EXPECT_EQ(mGraph.BandCount(), 2);
  EXPECT_DOUBLE_EQ(mGraph.Band(2).Y2, 3);
  EXPECT_EQ(mGraph.Band(1).Colour, kBandColour);
  mGraph.Clear();
  EXPECT_EQ(mGraph.BandCount(), 2) << "clearing the curves keeps the limit bands";
  mGraph.ClearBands();
  EXPECT_EQ(mGraph.BandCount(), 0);
  EXPECT_EQ(mGraph.CurveCount(), 0);
}

TEST_F(GraphBands, ABandIsTranslucentBehindTheCurvesAndOpenBoundsReachThePlotEdge) {
  mGraph.AddBand(2, 4, kOpen, kOpen, kBandColour);  // open in y: the full height
  mGraph.AddBand(kOpen, 1, 15, 18, kBandColour);    // open on the left
  struct SPoint {
    const char* What;
    double X, Y;
    bool Tinted;
  };
  const SPoint points[] = {
      {"inside, low", 3, 1, true},       {"inside, near the top edge", 3, 19.8, true},
      {"right of the band", 5, 5, false}, {"open left reaches x = 0", 0.2, 16, true},
      {"below the second band", 0.5, 12, false},
  };
  for (const SPoint& p : points) {
    const QColor colour = At(p.X, p.Y);
    EXPECT_EQ(colour != Background(), p.Tinted) << p.What;
    if (p.Tinted) {
      EXPECT_GT(colour.green(), colour.red()) << p.What << ": green shows";
      // The band colour has no red, so red above zero shows the white background blending through.
      EXPECT_GT(colour.red(), 0) << p.What << ": the background shows through";
    }
  }
  // (3, 10) lies on the flat curve, inside the first band.
  EXPECT_EQ(At(3, 10), kCurveColour) << "the curve is drawn over the band";
  mGraph.ClearBands();
  EXPECT_EQ(At(3, 1), Background());
}

TEST_F(GraphBands, HostAddsBandsByNameWithTheWindowSystemsColour) {
  Args args{Variant(2.0), Variant(4.0), Variant(kOpen), Variant(kOpen), Variant(int32_t(0x0000FF))};
  EXPECT_EQ(mGraph.Call("AddBand", args).ToLong(), 1);
  EXPECT_EQ(mGraph.Band(1).Colour, QColor(255, 0, 0)) << "red in the low byte";
  EXPECT_EQ(mGraph.Get("BandCount").ToLong(), 1);
  mGraph.Call("ClearBands");
  EXPECT_EQ(mGraph.BandCount(), 0);
}

TEST_F(GraphBands, VectorsOfDifferentLengthsDrawTheirCommonPart) {
  struct SCase {
    const char* What;
    int NX, NY;
  };
  // X 0, 2, 4, ...; the curve stands at y = 10 where it is drawn.
  for (const SCase& c : {SCase{"x the whole grid, y grown to 3", 6, 3}, SCase{"y longer than x", 3, 6}}) {
    SCOPED_TRACE(c.What);
    std::vector<double> x, y(c.NY, 10.0);
    for (int i = 0; i < c.NX; ++i) x.push_back(2.0 * i);
    mGraph.SetCurveData(mCurve, x, y);
    // Only the common length is kept: the smaller of 6 and 3 gives 3 points at x = 0, 2 and 4.
    EXPECT_EQ(mGraph.Data().Curve(mCurve).Points(), 3);
    EXPECT_EQ(At(3, 10), kCurveColour);
    // x = 7 lies past the third point at x = 4, so nothing is drawn there.
    EXPECT_EQ(At(7, 10), Background()) << "nothing beyond the third point";
  }
}

}  // namespace
