/*
 * Turns a KVGraphData into pixels through the data-to-widget mapping of a KVPlotFrame. A curve
 * goes through OutlineOf, which keeps a per-column thinned KVOutline inside the curve with x in
 * pixels and y in data units. DrawOutline then maps only y through ToPixels and draws each
 * unbroken run. Axes come from Ticks and TickText, limit bands from BandRect, and the colour map
 * samples each curve with ValueAt and colours the samples with MapColour in an offscreen image.
 */
#include "KVGraphPainter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include "KVText.h"
#include "kvbase/KvNoValue.h"

namespace {
// Far-off coordinates make the raster engine slow; nothing beyond this is
// visible anyway.
double Clamp(double pPixel) { return std::clamp(pPixel, -1.0e5, 1.0e5); }

// The missing-value marker is compared inline: this runs for every point.
bool Missing(double pX, double pY) {
  return pX == kNoValueNumber || pY == kNoValueNumber || !std::isfinite(pX) || !std::isfinite(pY);
}
}  // namespace

namespace KVGraphPainter {
// The rough step is range / pMaxTicks, rounded up to 1, 2, 5 or 10 times the power of ten below
// it. For 0..7 with 5 ticks: rough 1.4, power 1, step 2, ticks 0, 2, 4, 6. It returns nothing for
// an empty or NaN range.
std::vector<double> Ticks(double pLo, double pHi, int pMaxTicks) {
  std::vector<double> ticks;
  if (!(pHi > pLo) || pMaxTicks < 1) return ticks;
  const double rough = (pHi - pLo) / pMaxTicks;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= rough) break;
  }
  // The 1e-9 slack keeps an end that lies exactly on a step: with lo 2 and step 2, ceil(1 − 1e-9)
  // is 1, so 2 is included.
  const double first = std::ceil(pLo / step - 1e-9);
  for (double k = first; k * step <= pHi + step * 1e-9; k += 1) {
    // k * step keeps the error of one multiplication; nudging -0 to 0.
    const double value = k * step;
    ticks.push_back(std::abs(value) < step * 1e-9 ? 0.0 : value);
  }
  return ticks;
}

// Without a format it gives up to 10 significant digits in the current locale, with no group
// separators.
QString TickText(double pValue, const QString& pFormat) {
  if (!pFormat.isEmpty()) return KVText::FormatDisplay(pValue, pFormat);
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(pValue, 'g', 10);
}

void DrawAxes(QPainter& pPainter, const KVPlotFrame& pFrame, const KVAxis& pX, const KVAxis& pY, bool pGridLines,
              const QColor& pGridColour) {
  const QRect& plot = pFrame.Plot;
  const QFontMetrics metrics = pPainter.fontMetrics();
  const QColor text = pPainter.pen().color();
  // Allows one x tick per 80 px and one y tick per 40 px, at least 2; a plot 400 px wide allows 5.
  for (double tick : Ticks(pFrame.X0, pFrame.X1, std::max(2, plot.width() / 80))) {
    const double px = pFrame.Px(tick);
    if (pGridLines) {
      pPainter.setPen(pGridColour);
      pPainter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
    }
    // The text colour was read from the pen before any grid colour was set, so each label and tick
    // mark goes back to it.
    pPainter.setPen(text);
    pPainter.drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom() + 4));
    const QString label = TickText(tick, pX.Format);
    pPainter.drawText(QPointF(px - metrics.horizontalAdvance(label) / 2.0, plot.bottom() + 6 + metrics.ascent()), label);
  }
  for (double tick : Ticks(pFrame.Y0, pFrame.Y1, std::max(2, plot.height() / 40))) {
    const double py = pFrame.Py(tick);
    if (pGridLines) {
      pPainter.setPen(pGridColour);
      pPainter.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
    }
    pPainter.setPen(text);
    pPainter.drawLine(QPointF(plot.left() - 4, py), QPointF(plot.left(), py));
    const QString label = TickText(tick, pY.Format);
    pPainter.drawText(QPointF(plot.left() - 6 - metrics.horizontalAdvance(label), py + metrics.ascent() / 2.0 - 1), label);
  }
  pPainter.setPen(text);
  pPainter.drawRect(plot);
  const QString xTitle = pX.Title();
  pPainter.drawText(QPointF(plot.center().x() - metrics.horizontalAdvance(xTitle) / 2.0,
                            plot.bottom() + 8 + metrics.height() + metrics.ascent()),
                    xTitle);
  // save/restore keeps the rotation for the vertical y title from reaching later drawing.
  pPainter.save();
  pPainter.translate(metrics.ascent() + 2, plot.center().y());
  pPainter.rotate(-90);
  const QString yTitle = pY.Title();
  pPainter.drawText(QPointF(-metrics.horizontalAdvance(yTitle) / 2.0, 0), yTitle);
  pPainter.restore();
}

// Open bounds run to the plot's edges. QRect's right() and bottom() are its last pixels, hence the
// +1. Y1 is the lower bound and maps to the bottom. The intersection crops bounds that lie outside
// the shown range.
QRectF BandRect(const KVPlotFrame& pFrame, const KVBand& pBand) {
  const QRectF plot(pFrame.Plot);
  auto open = [](double pBound) { return KVText::IsNoValue(pBound) || !std::isfinite(pBound); };
  const double left = open(pBand.X1) ? plot.left() : pFrame.Px(pBand.X1);
  const double right = open(pBand.X2) ? plot.right() + 1 : pFrame.Px(pBand.X2);
  const double bottom = open(pBand.Y1) ? plot.bottom() + 1 : pFrame.Py(pBand.Y1);
  const double top = open(pBand.Y2) ? plot.top() : pFrame.Py(pBand.Y2);
  // Bounds given the other way round mark the same range.
  return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized().intersected(plot.adjusted(0, 0, 1, 1));
}

void DrawBand(QPainter& pPainter, const KVPlotFrame& pFrame, const KVBand& pBand) {
  QColor colour = pBand.Colour;
  // Only a fully opaque colour is set to alpha 64; a colour that is already translucent is kept.
  if (colour.alpha() == 255) colour.setAlpha(64);
  pPainter.fillRect(BandRect(pFrame, pBand), colour);
}

// Clears the outline first, then clamps pFirst and pLast to real indices, so OutlineOf may pass −1
// and n. An unsorted curve keeps every point and only splits runs at missing ones.
void Thin(const KVPlotFrame& pFrame, const KVCurve& pCurve, int pFirst, int pLast, KVOutline& pOutline) {
  pOutline.Points.clear();
  pOutline.Runs.clear();
  const int first = std::max(0, pFirst);
  const int last = std::min(pLast, pCurve.Points() - 1);
  if (first > last) return;
  const double* xs = pCurve.X.data();
  const double* ys = pCurve.Y.data();
  const double left = pFrame.Plot.left();
  const double scale = pFrame.Plot.width() / (pFrame.X1 - pFrame.X0);
  std::vector<QPointF>& points = pOutline.Points;
  bool inRun = false;
  auto startRun = [&] {
    if (!inRun) pOutline.Runs.push_back(static_cast<int>(points.size()));
    inRun = true;
  };
  if (!pCurve.Sorted) {
    points.reserve(static_cast<size_t>(last - first + 1));
    for (int i = first; i <= last; ++i) {
      if (Missing(xs[i], ys[i])) {
        inRun = false;
        continue;
      }
      startRun();
      points.emplace_back(Clamp(left + (xs[i] - pFrame.X0) * scale), ys[i]);
    }
    return;
  }
  // At most two points a column: room for them at once, not point by point.
  points.reserve(std::min<size_t>(static_cast<size_t>(last - first + 1),
                                  2 * static_cast<size_t>(std::max(0, pFrame.Plot.width()) + 4)));
  // The column being gathered: its lowest and highest point and which came
  // first.
  long column = LONG_MIN;
  double xLow = 0, yLow = 0, xHigh = 0, yHigh = 0;
  bool lowFirst = true;
  // A flat column gives one point; otherwise the low and high points go out in the order they
  // arrived. A new low sets lowFirst false, since the high came before it, and a new high sets it
  // true.
  auto closeColumn = [&] {
    if (column == LONG_MIN) return;
    if (yLow == yHigh) {
      points.emplace_back(xLow, yLow);
    } else if (lowFirst) {
      points.emplace_back(xLow, yLow);
      points.emplace_back(xHigh, yHigh);
    } else {
      points.emplace_back(xHigh, yHigh);
      points.emplace_back(xLow, yLow);
    }
    column = LONG_MIN;
  };
  for (int i = first; i <= last; ++i) {
    const double y = ys[i];
    // A missing point flushes the column and ends the run, so the next point starts a new polyline
    // and leaves a gap.
    if (Missing(xs[i], y)) {
      closeColumn();
      inRun = false;
      continue;
    }
    startRun();
    const double x = Clamp(left + (xs[i] - pFrame.X0) * scale);
    // Clamp keeps x within ±1e5, so the floor fits a long. Every point in the same integer pixel
    // column falls into one bucket.
    const long c = static_cast<long>(std::floor(x));
    if (c != column) {
      closeColumn();
      column = c;
      xLow = xHigh = x;
      yLow = yHigh = y;
      lowFirst = true;
    } else if (y < yLow) {
      xLow = x;
      yLow = y;
      lowFirst = false;
    } else if (y > yHigh) {
      xHigh = x;
      yHigh = y;
      lowFirst = true;
    }
  }
  closeColumn();
}

// The cache is keyed only on the x mapping; y stays in data units, so a y-axis change reuses it.
// Outline is mutable, so a const curve can hold it. SetCurveData clears Valid when the points
// change.
const KVOutline& OutlineOf(const KVPlotFrame& pFrame, const KVCurve& pCurve) {
  KVOutline& outline = pCurve.Outline;
  if (outline.Valid && outline.X0 == pFrame.X0 && outline.X1 == pFrame.X1 && outline.Left == pFrame.Plot.left() &&
      outline.Width == pFrame.Plot.width())
    return outline;
  const int n = pCurve.Points();
  int first = 0;
  int last = n - 1;
  if (pCurve.Sorted) {
    const auto begin = pCurve.X.begin();
    // Takes one point beyond each side. With X = 0, 1, …, 9 and a shown range of 2.5..6.5,
    // lower_bound gives 3 and first becomes 2; upper_bound gives 7 and last stays 7.
    first = static_cast<int>(std::lower_bound(begin, begin + n, pFrame.X0) - begin) - 1;
    last = static_cast<int>(std::upper_bound(begin, begin + n, pFrame.X1) - begin);
  }
  Thin(pFrame, pCurve, first, last, outline);
  outline.Valid = true;
  outline.X0 = pFrame.X0;
  outline.X1 = pFrame.X1;
  outline.Left = pFrame.Plot.left();
  outline.Width = pFrame.Plot.width();
  ++outline.Made;
  return outline;
}

// x is already in pixels; only y is mapped, as in KVPlotFrame::Py, and clamped.
void ToPixels(const KVPlotFrame& pFrame, const KVOutline& pOutline, std::vector<QPointF>& pPixels) {
  const size_t n = pOutline.Points.size();
  pPixels.resize(n);
  const double bottom = pFrame.Plot.top() + pFrame.Plot.height();
  const double scale = pFrame.Plot.height() / (pFrame.Y1 - pFrame.Y0);
  for (size_t i = 0; i < n; ++i) {
    const QPointF& point = pOutline.Points[i];
    pPixels[i] = QPointF(point.x(), Clamp(bottom - (point.y() - pFrame.Y0) * scale));
  }
}

// A run ends where the next one starts, or at the last point. A run of one point is drawn as a
// dot, since a polyline needs two.
void DrawOutline(QPainter& pPainter, const KVPlotFrame& pFrame, const KVOutline& pOutline,
                 std::vector<QPointF>& pPixels) {
  ToPixels(pFrame, pOutline, pPixels);
  const size_t n = pPixels.size();
  for (size_t r = 0; r < pOutline.Runs.size(); ++r) {
    const size_t begin = static_cast<size_t>(pOutline.Runs[r]);
    const size_t end = r + 1 < pOutline.Runs.size() ? static_cast<size_t>(pOutline.Runs[r + 1]) : n;
    if (end - begin > 1)
      pPainter.drawPolyline(pPixels.data() + begin, static_cast<int>(end - begin));
    else if (end > begin)
      pPainter.drawPoint(pPixels[begin]);
  }
}

// Splits 0..1 into four segments between five stops; i is capped at 3, so 1.0 reaches red. For
// 0.6: scaled 2.4, i 2, f 0.4, between green and yellow, giving (102, 255, 0).
QColor MapColour(double pFraction) {
  const double t = std::clamp(pFraction, 0.0, 1.0);
  static const QColor stops[] = {QColor(0, 0, 255), QColor(0, 255, 255), QColor(0, 255, 0), QColor(255, 255, 0),
                                 QColor(255, 0, 0)};
  const double scaled = t * 4;
  const int i = std::min(3, static_cast<int>(scaled));
  const double f = scaled - i;
  const QColor& a = stops[i];
  const QColor& b = stops[i + 1];
  return QColor(int(a.red() + f * (b.red() - a.red())), int(a.green() + f * (b.green() - a.green())),
                int(a.blue() + f * (b.blue() - a.blue())));
}

// Needs a sorted curve. lower_bound finds the first x ≥ pX; an exact hit returns its y. Otherwise
// it interpolates with the point before. With X {0, 10}, Y {0, 100} and pX 2.5, the value is 25.
// Beyond the last point, or before the first, it returns false.
bool ValueAt(const KVCurve& pCurve, double pX, double& pValue) {
  const int n = pCurve.Points();
  if (n == 0 || !pCurve.Sorted) return false;
  const auto begin = pCurve.X.begin();
  const int hi = static_cast<int>(std::lower_bound(begin, begin + n, pX) - begin);
  if (hi >= n) return false;
  if (pCurve.X[hi] == pX) {
    pValue = pCurve.Y[hi];
    return !Missing(pX, pValue);
  }
  if (hi == 0) return false;
  const double x0 = pCurve.X[hi - 1], x1 = pCurve.X[hi], y0 = pCurve.Y[hi - 1], y1 = pCurve.Y[hi];
  if (Missing(x0, y0) || Missing(x1, y1)) return false;
  pValue = y0 + (pX - x0) / (x1 - x0) * (y1 - y0);
  return true;
}

// Only curves with data become rows, and their joint y extent sets the colour scale. If all values
// are equal, span is 1 and every value maps to blue. Columns without a value stay transparent.
void DrawColourMap(QPainter& pPainter, const KVPlotFrame& pFrame, const KVGraphData& pData) {
  std::vector<const KVCurve*> rows;
  double vMin = 0, vMax = 0;
  for (int i = 1; i <= pData.CurveCount(); ++i) {
    const KVCurve& curve = pData.Curve(i);
    if (!curve.HasData) continue;
    vMin = rows.empty() ? curve.YMin : std::min(vMin, curve.YMin);
    vMax = rows.empty() ? curve.YMax : std::max(vMax, curve.YMax);
    rows.push_back(&curve);
  }
  if (rows.empty() || pFrame.Plot.width() <= 0 || pFrame.Plot.height() <= 0) return;
  // Rows are sorted by Z so that each one's neighbours above and below are known.
  std::sort(rows.begin(), rows.end(), [](const KVCurve* a, const KVCurve* b) { return a->Z < b->Z; });
  const double span = vMax > vMin ? vMax - vMin : 1;
  QImage image(pFrame.Plot.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const int width = image.width();
  const int height = image.height();
  for (size_t k = 0; k < rows.size(); ++k) {
    const double z = rows[k]->Z;
    // Each row reaches halfway to its neighbours.
    const double below = k > 0 ? (rows[k - 1]->Z + z) / 2 : (rows.size() > 1 ? z - (rows[1]->Z - z) / 2 : z - 0.5);
    const double above =
        k + 1 < rows.size() ? (rows[k + 1]->Z + z) / 2 : (rows.size() > 1 ? z + (z - rows[k - 1]->Z) / 2 : z + 0.5);
    // Py puts higher values higher on screen, so `above` gives the top. Floor and ceil make
    // neighbouring rows meet without a gap.
    const int top = std::clamp(static_cast<int>(std::floor(pFrame.Py(above) - pFrame.Plot.top())), 0, height);
    const int bottom = std::clamp(static_cast<int>(std::ceil(pFrame.Py(below) - pFrame.Plot.top())), 0, height);
    if (bottom <= top) continue;
    for (int col = 0; col < width; ++col) {
      double value = 0;
      // Each pixel column is sampled at its centre, converted back to data x.
      if (!ValueAt(*rows[k], pFrame.DataX(pFrame.Plot.left() + col + 0.5), value)) continue;
      const QRgb colour = MapColour((value - vMin) / span).rgb();
      // MapColour's colours are opaque, so writing them straight into the premultiplied image
      // needs no conversion.
      for (int row = top; row < bottom; ++row) reinterpret_cast<QRgb*>(image.scanLine(row))[col] = colour;
    }
  }
  pPainter.drawImage(pFrame.Plot.topLeft(), image);
}
}  // namespace KVGraphPainter
