#pragma once
#include <vector>
#include <QColor>
#include <QRect>

#include "KVGraphData.h"

class QPainter;
class QPen;

// Where the data's ranges lie on the widget.
struct KVPlotFrame {
  QRect Plot;
  double X0 = 0, X1 = 1, Y0 = 0, Y1 = 1;
  double Px(double pX) const { return Plot.left() + (pX - X0) / (X1 - X0) * Plot.width(); }
  double Py(double pY) const { return Plot.top() + Plot.height() - (pY - Y0) / (Y1 - Y0) * Plot.height(); }
  double DataX(double pPx) const { return X0 + (pPx - Plot.left()) / Plot.width() * (X1 - X0); }
  double DataY(double pPy) const { return Y0 + (Plot.top() + Plot.height() - pPy) / Plot.height() * (Y1 - Y0); }
  bool operator==(const KVPlotFrame&) const = default;
};

// Drawing of a graph's parts. Curves are thinned per pixel column (see
// KVOutline), so 10,000 points on a few hundred pixels cost a few hundred
// line pieces and look the same.
namespace KVGraphPainter {
// Tick values on nice steps (1, 2, 5 times a power of ten) within lo..hi.
std::vector<double> Ticks(double pLo, double pHi, int pMaxTicks);
QString TickText(double pValue, const QString& pFormat);
void DrawAxes(QPainter& pPainter, const KVPlotFrame& pFrame, const KVAxis& pX, const KVAxis& pY, bool pGridLines,
              const QColor& pGridColour);
// A limit band as a translucent rectangle; open bounds reach the plot's
// edges. An opaque colour is made translucent so the grid and the curves
// show through.
void DrawBand(QPainter& pPainter, const KVPlotFrame& pFrame, const KVBand& pBand);
// The band's rectangle in widget pixels, within the plot.
QRectF BandRect(const KVPlotFrame& pFrame, const KVBand& pBand);
// Thins points pFirst to pLast (0-based, both included) of a curve for the
// x mapping of pFrame into pOutline, reusing its memory. A curve whose x
// runs backwards somewhere is not thinned: every point is kept.
void Thin(const KVPlotFrame& pFrame, const KVCurve& pCurve, int pFirst, int pLast, KVOutline& pOutline);
// The curve's outline for pFrame: the one it keeps, made again only when
// its points or the x mapping changed. Only the visible points, with one
// beyond each side for the lines that leave the plot.
const KVOutline& OutlineOf(const KVPlotFrame& pFrame, const KVCurve& pCurve);
// The outline's points in widget pixels, into pPixels (its memory reused).
void ToPixels(const KVPlotFrame& pFrame, const KVOutline& pOutline, std::vector<QPointF>& pPixels);
// Draws an outline with the painter's pen, each unbroken run in one call
// (a curve without missing points in one). pPixels holds the points in
// widget pixels between calls, so that a redraw allocates nothing.
void DrawOutline(QPainter& pPainter, const KVPlotFrame& pFrame, const KVOutline& pOutline,
                 std::vector<QPointF>& pPixels);
// Every curve as a band of colour at its place on the y axis, the colour
// telling the value between the lowest and the highest of all curves.
void DrawColourMap(QPainter& pPainter, const KVPlotFrame& pFrame, const KVGraphData& pData);
// 0 blue, through cyan, green and yellow, to 1 red.
QColor MapColour(double pFraction);
// Value of a curve at x by linear interpolation between its points; false
// outside its points or next to a missing one.
bool ValueAt(const KVCurve& pCurve, double pX, double& pValue);
}  // namespace KVGraphPainter
